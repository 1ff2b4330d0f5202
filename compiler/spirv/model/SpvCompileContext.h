//===- SpvCompileContext.h - What a SPIR-V compile asks the driver -*- C++ -*-===//
//
// The context of one Vulkan compile: the driver's request and descriptor
// layout, the module being compiled, and the compile's error channel (that
// of its LLVMContext). The transformation steps and the translator learn
// everything that is not in the module through the query slots below.
//
// The request is the driver's memory and the numbers asked about (sets,
// bindings, locations, components) come from an application's shader, so
// every lookup is bounded: one that the layout or the tables do not cover
// answers "not found" (0 or false) and reports the failure on the error
// channel, which fails the compile. Nothing here aborts.
//
// Each slot carries, in its comment, the name of the same query in the
// descriptions that list the slots by algorithm rather than by contract.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "bil_compiler.h"

#include "llvm/ADT/Twine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace llvm {
class LLVMContext;
class Module;
template <typename T> class ArrayRef;
} // namespace llvm

struct ComputeKernel;
struct PolyvexInst;

namespace pxc {

class SpvDecorationMap;
class SpvModule;
class SpvObject;
class SpvType;
class SpvVariable;
struct SpvBindingInfo;
struct SpvUsageNode;

// Where the recording of one part of an interface variable stands: the
// values that the walk of the variable's type carries down and advances.
struct SpvInterfacePart {
  uint32_t StorageClass = 0;
  uint32_t RegisterClass = 0;
  uint32_t Register = 0;
  int32_t Location = -1;
  uint32_t Component = 0;
  bool IsPatch = false;
  int32_t XfbBuffer = -1;
  // Bit 31 set: no offset.
  uint32_t XfbOffset = 0x80000000u;
  const SpvDecorationMap *VariableDecorations = nullptr;
  const SpvDecorationMap *MemberDecorations = nullptr;
  const SpvVariable *Source = nullptr;
  bool Invariant = false;
};

// Interface locations 256-277 are reserved for built-ins.
constexpr uint32_t SpvInterfaceLocationCount = 278;

// The binding entry of a binding list: binding n is entry n without a
// binding-number array, else found by binary search. Null when absent.
const BilBindingEntry *lookupIdRecord(const BilBindingList &List, uint32_t Binding);

// Where a tool may look into a compile. A hook that answers false ends the
// compile there, without a program and without an error.
struct SpvCompileHooks {
  // After the transformation steps.
  std::function<bool(const SpvModule &)> AfterSteps;
  // After translation, with the module the pipeline is about to get.
  std::function<bool(const llvm::Module &)> AfterTranslation;
  // The steps to run, by table index; empty runs them all. A step left
  // out is not run, and a step not built that is left out is not tested.
  std::vector<bool> StepSelection;
};

class SpvCompileContext {
public:
  // Request may be null only in tests of the module alone.
  SpvCompileContext(BILCompileRequest *Request, llvm::LLVMContext &Ctx);
  // What a driver call without a compile request hands the context (entry-
  // point extraction): its allocation callback and the two extra pointers.
  struct DriverPointers {
    BILAllocateCallback Allocate = nullptr;
    void *AllocUserData = nullptr;
    void *Extra0 = nullptr;
    void *Extra1 = nullptr;
  };
  SpvCompileContext(const DriverPointers &Driver, llvm::LLVMContext &Ctx);
  virtual ~SpvCompileContext();
  SpvCompileContext(const SpvCompileContext &) = delete;
  SpvCompileContext &operator=(const SpvCompileContext &) = delete;

  // Reads every stream into a module of its own and compiles the first
  // (the second is an intersection shader's any-hit shader). Stores Options
  // and leaves the compiled module in the context. Null on failure, with
  // the reason on the error channel; a query that failed marks the compile
  // failed too.
  BilProgram *compile(llvm::ArrayRef<BILStream> Streams, const uint32_t *Options);
  // Runs steps First to Last of the transformation table on the module, in
  // table order; a step not built yet whose trigger fires fails the compile.
  bool runTransformSteps(uint32_t First, uint32_t Last);
  // Appends the fragment program's epilogue after the writer's
  // instructions; Index is the kernel's epilogue index (-1: none). A caller
  // that has just counted the list passes its last record, with the count
  // in the program's instructionCount; otherwise the list is walked here.
  bool addFragmentEpilogue(BilProgram &Program, int32_t Index, PolyvexInst *Last = nullptr);
  const uint32_t *getOptions() const { return Options; }
  // Null: none. The hooks must outlive the compile.
  void setHooks(const SpvCompileHooks *NewHooks) { Hooks = NewHooks; }
  const SpvCompileHooks *getHooks() const { return Hooks; }
  ComputeKernel *getKernel() const { return Kernel; }
  void setKernel(ComputeKernel *NewKernel) { Kernel = NewKernel; }
  // The resource descriptors the compile collects; owned.
  std::vector<SpvBindingInfo> &getDescriptors() { return Descriptors; }

  // The context owns the module and the module answers through it.
  void adoptModule(std::unique_ptr<SpvModule> NewModule);
  SpvModule *getModule() const { return Module.get(); }
  BILCompileRequest *getRequest() const { return Request; }
  llvm::LLVMContext &getLLVMContext() const { return Ctx; }
  // Memory handed back to the driver, from its allocation callback; null
  // without one.
  void *allocate(size_t Size) const;
  // The two driver pointers the context keeps for the compile.
  void *getExtraPointer(unsigned Index) const { return Index == 0 ? Extra0 : Extra1; }
  // Reports Message on the compile's error channel and marks the compile
  // failed; returns false.
  bool fail(const llvm::Twine &Message) const;
  bool hasFailed() const { return Failed; }

  // --- Slots 2-8: attachments ----------------------------------------------------------
  virtual uint32_t getInputAttachmentCount() const;
  // findColorAttachmentForInput: colour attachment 0-7 or 0xFFFFFFFF.
  virtual uint32_t getInputAttachmentLocation(uint32_t Index, bool IntegerRead, bool &Found) const;
  virtual uint32_t getDepthAttachmentIndex() const;          // getDepthInputAttachment
  virtual uint32_t getStencilAttachmentIndex() const;        // getStencilInputAttachment
  virtual bool isDepthAttachmentIndex(uint32_t Index) const; // isTileDependentInputAttachment
  virtual uint32_t getColorAttachmentCount() const;
  virtual uint32_t getDepthAttachmentFormat() const;

  // --- Slot 9: specialisation ---------------------------------------------------------------
  // The value of SpecId in the current specialisation information: Words
  // becomes (size + 3) / 4 words, the last cleared, and the value's bytes
  // are copied to its start. False without current information or without
  // a usable entry of that id; an entry of size 0 or above 8, or whose
  // value lies past the data block, counts as absent.
  virtual bool getSpecConstantValue(uint32_t SpecId, std::vector<uint32_t> &Words) const;
  // Info is a BilSpecializationInfo, or null for none.
  void setSpecializationInfo(const void *Info) { SpecializationInfo = Info; }

  // --- Slots 10-24: options --------------------------------------------------------------
  // Byte options are answered as the driver wrote them: their consumers
  // decide what a value means.
  virtual uint8_t isStorageBufferOption() const;  // useBoundedStorageBufferPointers
  virtual uint8_t needsImageBoundsChecks() const; // rewriteImageQueries
  virtual uint8_t getImageWriteModeFlag() const;  // getImageStoreConversionOption
  virtual uint8_t forcesFrontFacing() const;      // getFrontFaceFlip
  // The next three answer 0 outside graphics stages.
  virtual uint8_t needsViewIndex() const;                    // isMultiview
  virtual uint8_t needsPrimitiveIdVarying() const;           // pipelineReadsPrimitiveId
  virtual uint8_t needsViewportIndexInput() const;           // fragmentReadsViewportIndex
  virtual bool swapsFrontFacingForView(uint32_t View) const; // getFixedFrontFacing
  virtual uint32_t getDualSourceOffset() const;              // getSecondaryOutputLocationOffset
  virtual bool swapsFrontFacing() const;                     // hasFrontFacingInput
  virtual uint32_t getSubgroupSize() const;
  virtual bool needsVertexPointSize() const; // isPointTopology
  virtual uint32_t getTriStateOption() const;
  virtual uint8_t preservesSignedZeroInfNan() const; // forceSignedZeroInfNanPreserve
  // Stage 0-5 of the pipeline; another number fails.
  virtual bool isFeatureEnabled(uint32_t Stage) const;

  // --- Slots 25-38, 50: descriptor layout --------------------------------------------------
  // getImmutableSamplerConversion: 0, or the conversion model + 1.
  virtual uint32_t getSamplerConversionKind(const SpvObject &Object, uint32_t Element) const;
  // Slot 26 has no query behind it; it fails if ever asked.
  virtual uint32_t unsupportedQuery() const;
  virtual uint8_t useHandlePointerArrays() const; // useIndirectDescriptorArrays
  virtual uint32_t getDescriptorOffset(uint32_t Set, uint32_t Binding) const;
  virtual uint32_t getDescriptorIndex(uint32_t Set,
                                      uint32_t Binding) const; // getDynamicOffsetIndex
  // Slots 30, 32 and 33.
  virtual uint32_t getDescriptorSlot(uint32_t Set, uint32_t Binding) const;
  virtual uint32_t getSamplerSlot(uint32_t Set, uint32_t Binding) const; // getSamplerDescriptorSlot
  virtual uint32_t getBindingCount(uint32_t Set, uint32_t Binding) const; // getDescriptorCount
  virtual uint32_t getZSliceOffset(uint32_t Set,
                                   uint32_t Binding) const; // getDescriptorSecondarySlot
  virtual uint32_t getDescriptorTableValue(uint32_t Set,
                                           uint32_t Binding) const;    // isDescriptorSpilled
  virtual bool isZSliceView(uint32_t Set, uint32_t Binding) const;     // isCombinedImageSampler
  virtual bool isDynamicBinding(uint32_t Set, uint32_t Binding) const; // isDynamicUniformBuffer

  // --- Slots 39-49: samples, patches, interface slots -----------------------------------------
  virtual uint32_t getDefaultSamplerWord() const; // getPointSamplerIndex
  virtual uint32_t getSampleCount() const;
  virtual uint32_t getCoverageMaskFilter() const;  // getSampleMask
  virtual uint8_t forcesSampleRateShading() const; // forceSampleRateShading
  virtual uint32_t getPatchVertexCount() const;    // getPatchControlPoints
  virtual uint8_t needsPatchVerticesIn() const;    // hasDynamicPatchControlPoints
  virtual uint32_t getBuiltInVaryingSlot(uint32_t BuiltIn) const;
  // The 4-bit component mask of Location in the input table of the stage
  // of ExecutionModel 1-4 (PatchTable: tessellation evaluation's second).
  virtual uint32_t getStageSlotFormat(uint32_t ExecutionModel, uint32_t Location,
                                      bool PatchTable) const;
  // setStageSlotComponent: marks Component of Location read in the table
  // of the module's own stage; a location or component outside the table
  // fails and writes nothing.
  virtual void markInputSlotRead(uint32_t Location, uint32_t Component, bool PatchTable);
  virtual uint32_t getInterfaceLocationCount() const; // getStageSlotCount
  virtual void onSpecialisationFinished();            // constantsFinalised
  // New set in the low half, new binding in the high half.
  virtual uint64_t remapBinding(uint32_t Set, uint32_t Binding) const;
  virtual uint32_t getFragmentFlag() const;

  // --- The stage interface in the program record -------------------------------------------
  // The record the interface recording writes; null until the compile
  // driver sets it.
  BilProgram *getProgram() const { return Program; }
  void setProgram(BilProgram *NewProgram) { Program = NewProgram; }
  // Appends {First, End} to List in a new array from the allocation
  // callback. The old array stays with the client, whose allocator has no
  // free; callers merge first so that appends stay few.
  bool appendRange(BilRangeList &List, uint32_t First, uint32_t End);
  // Merges [First, First + Count) into the input ranges for Input (1),
  // else into the output ranges.
  bool mergeInterfaceRange(uint32_t StorageClass, uint32_t First, uint32_t Count);
  // Widens register bank Bank to cover [Lowest, Highest].
  bool widenUsedRange(uint32_t Bank, uint32_t Lowest, uint32_t Highest);
  // Records a built-in the driver feeds as a system value; false when the
  // variable is none.
  bool recordSystemValueInput(const SpvVariable &Variable, uint32_t RegisterClass,
                              uint32_t Register, uint32_t RegisterCount, uint32_t Bank);
  // The register flags of an interface value of Type.
  uint16_t getInterfaceFlags(const SpvType &Type, const SpvDecorationMap &VariableDecorations,
                             const SpvDecorationMap &MemberDecorations) const;
  // Records every used 32-bit component of Type, placed at Part, into the
  // program's interface entries, tables, flags and masks. Every index comes
  // from the shader: a write that the tables cannot hold fails the compile
  // (false, reported) and nothing is written past them.
  bool recordInterfaceVariable(const SpvInterfacePart &Part, const SpvType &Type,
                               const SpvUsageNode *Usage, bool TopLevel);

  // --- Layout helpers ------------------------------------------------------------------------
  // Binding-table column 0-3 of the module's execution model.
  uint32_t getStageIndex() const;
  // The binding entry of (Set, Binding), through the remap entries of the
  // current column for a set at or beyond the set count; null (reported)
  // when the layout does not describe it.
  const BilBindingEntry *findDescriptor(uint32_t Set, uint32_t Binding,
                                        const BilSetRecord **SetOut = nullptr) const;
  // The same lookup for a caller that only asks: a miss is not reported.
  const BilBindingEntry *lookupDescriptor(uint32_t Set, uint32_t Binding,
                                          const BilSetRecord **SetOut = nullptr) const;

private:
  const BILCompileRequest &request() const;
  uint32_t getExecutionModel() const;
  bool isGraphicsStage() const;
  const BilDescriptorLayout *getLayout() const;
  // Set record Set of the layout, or null (reported).
  const BilSetRecord *findSet(uint32_t Set) const;
  // The binding entry of Set itself, without remapping; null (reported).
  const BilBindingEntry *lookupDirect(uint32_t Set, uint32_t Binding) const;
  // The component table of ExecutionModel, or null.
  uint32_t *findComponentTable(uint32_t ExecutionModel, bool PatchTable) const;
  bool recordStructMembers(const SpvInterfacePart &Part, const SpvType &Type,
                           const SpvUsageNode *Usage);
  bool recordElements(const SpvInterfacePart &Part, const SpvType &Type, uint32_t Words,
                      const SpvUsageNode *Usage);
  bool recordVectorComponents(const SpvInterfacePart &Part, const SpvType &Type, uint32_t Words,
                              const SpvUsageNode *Usage, bool TopLevel);
  bool recordLeaf(const SpvInterfacePart &Part, const SpvType &Type, uint32_t Words);
  bool fillRegisterFlags(const SpvInterfacePart &Part, uint16_t Flags, uint32_t Count,
                         bool WholeQuad);
  bool markStreamOutputs(const SpvInterfacePart &Part, uint32_t Words);

  BILCompileRequest *Request;
  llvm::LLVMContext &Ctx;
  BILAllocateCallback Allocate = nullptr;
  void *AllocUserData = nullptr;
  void *Extra0 = nullptr;
  void *Extra1 = nullptr;
  // Set by fail(): queries answer the steps, and the compile ends null.
  mutable bool Failed = false;
  const uint32_t *Options = nullptr;
  const SpvCompileHooks *Hooks = nullptr;
  const void *SpecializationInfo = nullptr;
  BilProgram *Program = nullptr;
  ComputeKernel *Kernel = nullptr;
  std::unique_ptr<SpvModule> Module;
  std::vector<SpvBindingInfo> Descriptors;
};

} // namespace pxc
