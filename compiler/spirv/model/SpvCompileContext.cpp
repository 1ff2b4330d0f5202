// The option, attachment and interface-slot queries of the compile context.
// The descriptor-layout ones are in SpvDescriptorLookups.cpp.
#include "spirv/model/SpvCompileContext.h"

#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"

#include "llvmcompat/CompileErrors.h"

#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

enum : uint32_t {
  ModelTessellationControl = 1,
  ModelTessellationEvaluation = 2,
  ModelGeometry = 3,
  ModelFragment = 4,
  // Returned both for depth or stencil inputs and for a failed lookup; the Found result tells the
  // two apart.
  NoAttachment = 0xFFFFFFFF,
  IntegerFormatClass = 2,
};

// An all-zero request answers for a context built without one.
const BILCompileRequest &zeroRequest() {
  static const BILCompileRequest Zero{};
  return Zero;
}

} // namespace

// The request is kept by pointer, not copied, so it must outlive the context; later queries read
// it and markInputSlotRead writes into its component tables.
SpvCompileContext::SpvCompileContext(BILCompileRequest *Request, LLVMContext &Ctx)
    : Request(Request), Ctx(Ctx) {
  if (Request) {
    Allocate = Request->allocate;
    AllocUserData = Request->allocUserData;
    Extra0 = Request->extra0;
    Extra1 = Request->extra1;
  }
}

// Without a request the option queries answer from the zero request and there are no component
// tables, but allocation still goes through the driver's callback.
SpvCompileContext::SpvCompileContext(const DriverPointers &Driver, LLVMContext &Ctx)
    : Request(nullptr), Ctx(Ctx), Allocate(Driver.Allocate), AllocUserData(Driver.AllocUserData),
      Extra0(Driver.Extra0), Extra1(Driver.Extra1) {}

SpvCompileContext::~SpvCompileContext() = default;

// The module gets a pointer back to this context so that it can ask the queries below. After a
// null NewModule, the stage queries answer as for a kernel.
void SpvCompileContext::adoptModule(std::unique_ptr<SpvModule> NewModule) {
  Module = std::move(NewModule);
  if (Module)
    Module->setCompileContext(this);
}

// Records the failure as well as reporting it. The constant false result lets a bool query end
// with "return fail(...)".
bool SpvCompileContext::fail(const Twine &Message) const {
  Failed = true;
  reportCompileError(Ctx, Message);
  return false;
}

uint32_t SpvCompileContext::getExecutionModel() const {
  return Module ? Module->getExecutionModel() : SpvExecutionModelKernel;
}

bool SpvCompileContext::isGraphicsStage() const { return Module && Module->isGraphicsStage(); }

const BILCompileRequest &SpvCompileContext::request() const {
  return Request ? *Request : zeroRequest();
}

// Returns null when the driver gave no allocator, so callers must check the result.
void *SpvCompileContext::allocate(size_t Size) const {
  return Allocate ? Allocate(AllocUserData, Size) : nullptr;
}

// --- Attachments -------------------------------------------------------------------------

uint32_t SpvCompileContext::getInputAttachmentCount() const {
  return request().inputAttachmentCount;
}

// The returned location is the position of the first color attachment whose input index matches:
// if entry 5 holds index 3, asking for 3 gives 5. Depth and stencil are tested first and give
// NoAttachment with Found true.
uint32_t SpvCompileContext::getInputAttachmentLocation(uint32_t Index, bool IntegerRead,
                                                       bool &Found) const {
  const BILCompileRequest &R = request();
  if (Index == R.depthAttachmentIndex || Index == R.stencilAttachmentIndex) {
    Found = true;
    return NoAttachment;
  }
  for (uint32_t Entry = 0; Entry < 8; ++Entry) {
    const BILColorAttachment &Attachment = R.colorAttachments[Entry];
    if (Attachment.inputAttachmentIndex != Index)
      continue;
    // The entry is still returned when Found is false here, so callers must look at Found before
    // using the location.
    Found = !(IntegerRead && Attachment.formatClass == IntegerFormatClass);
    return Entry;
  }
  Found = false;
  return NoAttachment;
}

uint32_t SpvCompileContext::getDepthAttachmentIndex() const {
  return request().depthAttachmentIndex;
}
uint32_t SpvCompileContext::getStencilAttachmentIndex() const {
  return request().stencilAttachmentIndex;
}
bool SpvCompileContext::isDepthAttachmentIndex(uint32_t Index) const {
  return Index == request().tileAttachmentIndex;
}
uint32_t SpvCompileContext::getColorAttachmentCount() const {
  return request().colorAttachmentCount;
}
uint32_t SpvCompileContext::getDepthAttachmentFormat() const {
  return request().depthAttachmentFormat;
}

// --- Specialisation ------------------------------------------------------------------------

bool SpvCompileContext::getSpecConstantValue(uint32_t SpecId, std::vector<uint32_t> &Words) const {
  // Looks up the driver's override of a specialisation constant. Words is written just before
  // returning true; on false it is unchanged, so a default already in it survives.
  const auto *Info = static_cast<const BilSpecializationInfo *>(SpecializationInfo);
  if (!Info || !Info->entryCount || !Info->entries || !Info->data)
    return false;
  for (uint32_t I = 0; I < Info->entryCount; ++I) {
    const BilSpecializationMapEntry &Entry = Info->entries[I];
    // An entry with the right id but an unusable size or range is skipped, and a later one with
    // the same id may still answer. With 8 data bytes, offset 6 and size 4 fail because 2 bytes
    // remain; testing the offset first keeps that subtraction from wrapping.
    if (Entry.constantId != SpecId)
      continue;
    // A scalar value is 1 to 8 bytes and lies inside the data block.
    if (Entry.size == 0 || Entry.size > 8 || Entry.offset > Info->dataSize ||
        Entry.size > Info->dataSize - Entry.offset)
      continue;
    // Rounds up to whole words: 2 bytes take one word, 8 take two. The zero fill defines the bytes
    // a narrow value does not cover.
    Words.assign((Entry.size + 3) / 4, 0);
    std::memcpy(Words.data(), static_cast<const char *>(Info->data) + Entry.offset, Entry.size);
    return true;
  }
  return false;
}

// --- Options -------------------------------------------------------------------------------

uint8_t SpvCompileContext::isStorageBufferOption() const {
  return request().boundedStorageBufferPointers;
}
uint8_t SpvCompileContext::needsImageBoundsChecks() const { return request().imageBoundsChecks; }
uint8_t SpvCompileContext::getImageWriteModeFlag() const { return request().imageWriteMode; }
uint8_t SpvCompileContext::forcesFrontFacing() const { return request().frontFacing; }
// Zero outside graphics stages whatever the request says, and also before a module is adopted.
uint8_t SpvCompileContext::needsViewIndex() const {
  return isGraphicsStage() ? request().viewIndex : 0;
}
uint8_t SpvCompileContext::needsPrimitiveIdVarying() const {
  return isGraphicsStage() ? request().primitiveIdVarying : 0;
}
uint8_t SpvCompileContext::needsViewportIndexInput() const {
  return isGraphicsStage() ? request().viewportIndexInput : 0;
}
// The front-facing value never comes from a private driver input here.
bool SpvCompileContext::swapsFrontFacingForView(uint32_t) const { return false; }
uint32_t SpvCompileContext::getDualSourceOffset() const { return request().dualSourceOffset; }
bool SpvCompileContext::swapsFrontFacing() const { return false; }
uint32_t SpvCompileContext::getSubgroupSize() const { return request().subgroupSize; }
// A context without a request answers true, since the zero request's topology is 0.
bool SpvCompileContext::needsVertexPointSize() const { return request().topology == 0; }
uint32_t SpvCompileContext::getTriStateOption() const {
  const BILCompileRequest &R = request();
  // A set zSliceVariant overrides zSliceMode, which is otherwise passed on unchanged.
  return R.zSliceVariant ? 2 : R.zSliceMode;
}
uint8_t SpvCompileContext::preservesSignedZeroInfNan() const {
  return request().preserveSignedZeroInfNan;
}

// Bit N of the mask stands for stage N, so a mask of 0x12 enables stages 1 and 4. A stage above 5
// fails the whole compile, not just the query.
bool SpvCompileContext::isFeatureEnabled(uint32_t Stage) const {
  if (Stage > 5)
    return fail("pipeline stage " + Twine(Stage) + " is not one of 0-5");
  return (request().stageMask >> Stage) & 1;
}

// The 0 merely lets the caller carry on; the compile is already marked as failed.
uint32_t SpvCompileContext::unsupportedQuery() const {
  fail("the compile asked an unsupported driver query");
  return 0;
}

uint8_t SpvCompileContext::useHandlePointerArrays() const {
  return request().indirectDescriptorArrays;
}

// --- Samples, patches, interface slots ---------------------------------------------------------

uint32_t SpvCompileContext::getDefaultSamplerWord() const { return request().defaultSamplerWord; }
uint32_t SpvCompileContext::getSampleCount() const { return request().sampleCount; }
uint32_t SpvCompileContext::getCoverageMaskFilter() const { return request().coverageMaskFilter; }
uint8_t SpvCompileContext::forcesSampleRateShading() const {
  return request().forceSampleRateShading;
}
uint32_t SpvCompileContext::getPatchVertexCount() const { return request().patchVertexCount; }
uint8_t SpvCompileContext::needsPatchVerticesIn() const { return request().patchVerticesIn; }

// Both numbers of a pair share one slot, as 5575 and 5576 both give 257. An unlisted number is not
// an error and lands on 266.
uint32_t SpvCompileContext::getBuiltInVaryingSlot(uint32_t BuiltIn) const {
  switch (BuiltIn) {
  case 5571: // position varying input and output
  case 5572:
    return 256;
  case 5575: // point size
  case 5576:
    return 257;
  case 5579: // clip distances
  case 5580:
    return 258;
  case 5590:
  case 5591:
    return 274;
  case 5595: // primitive ID
  case 5596:
    return 275;
  case 5602: // viewport index
  case 5603:
    return 276;
  default: // cull distances and every other private built-in
    return 266;
  }
}

// Points into the caller's request, so writes through it are visible to the driver. PatchTable
// matters for tessellation evaluation alone; the other stages have a single table.
uint32_t *SpvCompileContext::findComponentTable(uint32_t ExecutionModel, bool PatchTable) const {
  if (!Request)
    return nullptr;
  switch (ExecutionModel) {
  case ModelFragment:
    return Request->componentTables[BIL_COMPONENTS_FRAGMENT];
  case ModelGeometry:
    return Request->componentTables[BIL_COMPONENTS_GEOMETRY];
  case ModelTessellationEvaluation:
    return Request->componentTables[PatchTable ? BIL_COMPONENTS_TESS_EVAL_PATCH
                                               : BIL_COMPONENTS_TESS_EVAL_VERTEX];
  case ModelTessellationControl:
    return Request->componentTables[BIL_COMPONENTS_TESS_CONTROL];
  default:
    return nullptr;
  }
}

// Returns the four component bits of one location, eight locations to a word: location 10 is in
// word 1, bits 8 to 11. A missing request or a location past the table gives 0 quietly, whereas a
// stage without a table fails the compile.
uint32_t SpvCompileContext::getStageSlotFormat(uint32_t ExecutionModel, uint32_t Location,
                                               bool PatchTable) const {
  if (ExecutionModel < ModelTessellationControl || ExecutionModel > ModelFragment) {
    fail("no input component table for execution model " + Twine(ExecutionModel));
    return 0;
  }
  const uint32_t *Table = findComponentTable(ExecutionModel, PatchTable);
  if (!Table || Location >= BIL_COMPONENT_TABLE_LOCATIONS)
    return 0;
  return (Table[Location / 8] >> (4 * (Location % 8))) & 0xF;
}

// Sets one bit in the layout getStageSlotFormat reads, for the current module's stage. A stage
// without a table is ignored before the range check.
void SpvCompileContext::markInputSlotRead(uint32_t Location, uint32_t Component, bool PatchTable) {
  uint32_t *Table = findComponentTable(getExecutionModel(), PatchTable);
  if (!Table)
    return;
  // A component above 3 would set a bit belonging to the next location.
  if (Location >= BIL_COMPONENT_TABLE_LOCATIONS || Component > 3) {
    fail("input location " + Twine(Location) + " component " + Twine(Component) +
         " is outside the driver's component table");
    return;
  }
  // Location 10, component 2 is bit 42, which is bit 10 of word 1.
  uint32_t Bit = Location * 4 + Component;
  Table[Bit / 32] |= 1u << (Bit % 32);
}

uint32_t SpvCompileContext::getInterfaceLocationCount() const { return SpvInterfaceLocationCount; }

void SpvCompileContext::onSpecialisationFinished() {}

uint32_t SpvCompileContext::getFragmentFlag() const {
  return getExecutionModel() == ModelFragment ? 32 : 0;
}

} // namespace pxc
