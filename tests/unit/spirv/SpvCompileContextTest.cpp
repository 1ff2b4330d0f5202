// The compile context's slots over a fake driver's request and layout, and
// the lookups that must fail cleanly on numbers the layout does not cover.
#include "BilFakeDriver.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <cstring>
#include <functional>

using namespace pxc;
using namespace pxc::test;

namespace {

// The values serve both as the entry point's model and as bit positions in the request's
// stageMask. A mask of 0x19 has bits 0, 3 and 4 set, which are Vertex, Geometry and Fragment.
enum : uint32_t {
  Vertex = 0,
  TessControl = 1,
  TessEval = 2,
  Geometry = 3,
  Fragment = 4,
  Compute = 5
};

class SpvCompileContextTest : public ::testing::Test {
protected:
  SpvCompileContextTest() : Errors(Ctx) {}

  // A context over the driver's request whose module has one entry point
  // of Model (none for the Kernel model 6).
  SpvCompileContext &contextFor(uint32_t Model, int SetCount = -1) {
    // The request has to be built before the context is created over it. Each call replaces
    // Context, so a reference returned by an earlier call dangles afterwards; tests that switch
    // stages go through Context instead.
    Driver.build(SetCount);
    Context = std::make_unique<SpvCompileContext>(&Driver.Request, Ctx);
    auto Module = std::make_unique<SpvModule>();
    if (Model != 6) {
      SpvType *Void = Module->getVoidType();
      SpvType *Fn = Module->findOrAddType(SpvTypeFunction(Void, std::vector<SpvObject *>{}));
      Module->addEntity(new SpvEntryPoint(Model, Fn, 0), 0);
    }
    Context->adoptModule(std::move(Module));
    return *Context;
  }
  // The channel accumulates errors, so this reports whether one has arrived since the last
  // forgetErrors. Once true it stays true until that is called again.
  bool failed() const { return Errors.errors().size() > Seen; }
  void forgetErrors() { Seen = Errors.errors().size(); }

  // Destruction runs upwards through these fields: Context goes before the Driver whose request it
  // points to, and Errors before the Ctx it was built on.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  std::unique_ptr<SpvCompileContext> Context;
  size_t Seen = 0;
};

TEST_F(SpvCompileContextTest, AttachmentSlots) {
  Driver.Request.depthAttachmentIndex = 7;
  Driver.Request.stencilAttachmentIndex = 8;
  Driver.Request.tileAttachmentIndex = 3;
  // Colour attachment E answers to input index 100 + E. Attachment 5 alone has a nonzero second
  // field, which is what makes its integer read fail below.
  for (uint32_t E = 0; E < 8; ++E)
    Driver.Request.colorAttachments[E] = {100 + E, E == 5 ? 2u : 0u};
  SpvCompileContext &C = contextFor(Fragment);
  // Depth and stencil indices are found but have no colour location, so they answer 0xFFFFFFFF,
  // the same value as the unknown index 42. Callers must look at Found to tell them apart. The
  // reverse also occurs: an integer read of 105 reports its location 5 with Found false.
  struct Case {
    uint32_t Index;
    bool IntegerRead;
    uint32_t Result;
    bool Found;
  } Cases[] = {
      {7, false, 0xFFFFFFFF, true},   {8, true, 0xFFFFFFFF, true}, {102, false, 2, true},
      {105, false, 5, true},          {105, true, 5, false},       {104, true, 4, true},
      {42, false, 0xFFFFFFFF, false},
  };
  for (const Case &K : Cases) {
    // Starting from the opposite of the expected value proves that the call writes the flag in
    // both outcomes.
    bool Found = !K.Found;
    EXPECT_EQ(C.getInputAttachmentLocation(K.Index, K.IntegerRead, Found), K.Result) << K.Index;
    EXPECT_EQ(Found, K.Found) << K.Index;
  }
  // The index compared here is tileAttachmentIndex, which is 3, and not depthAttachmentIndex,
  // which is 7.
  EXPECT_TRUE(C.isDepthAttachmentIndex(3));
  EXPECT_FALSE(C.isDepthAttachmentIndex(7));
  EXPECT_FALSE(failed());
}

TEST_F(SpvCompileContextTest, OptionSlotsAndStageGating) {
  Driver.Request.viewIndex = 1;
  Driver.Request.primitiveIdVarying = 1;
  Driver.Request.viewportIndexInput = 1;
  Driver.Request.zSliceMode = 1;
  Driver.Request.topology = 0;
  // The request switches these options on, but a compute context must answer 0 for them. The
  // fragment context below sees the same request and reports them.
  EXPECT_EQ(contextFor(Compute).needsPrimitiveIdVarying(), 0);
  EXPECT_EQ(Context->needsViewIndex(), 0);
  EXPECT_EQ(Context->getFragmentFlag(), 0u);
  EXPECT_EQ(contextFor(Fragment).needsPrimitiveIdVarying(), 1);
  EXPECT_EQ(Context->needsViewportIndexInput(), 1);
  EXPECT_EQ(Context->getFragmentFlag(), 32u);
  EXPECT_TRUE(Context->needsVertexPointSize());
  EXPECT_EQ(Context->getTriStateOption(), 1u);
  // The request is changed without building a new context. The context holds a pointer to it and
  // so must see the new value at once.
  Driver.Request.zSliceVariant = 1;
  EXPECT_EQ(Context->getTriStateOption(), 2u) << "the variant wins whatever the mode";
  Driver.Request.zSliceMode = 0;
  EXPECT_EQ(Context->getTriStateOption(), 2u);
  EXPECT_FALSE(failed());
}

TEST_F(SpvCompileContextTest, SpecialisationValues) {
  SpvCompileContext &C = contextFor(Vertex);
  FakeSpecialization Spec;
  Spec.add(1, 0xAB, 1)
      .add(2, 0x1122334455667788ull, 8)
      .add(3, 0xBEEF, 2)
      .add(1, 0xCD, 1) // a later entry of the same id is not taken
      .add(4, 7, 0)    // size 0, then a usable entry of the same id
      .add(4, 0x12345678, 4)
      .add(5, 1, 9) // wider than any scalar
      .add(6, 0x42, 4);
  // With its size of 4 this offset adds up to 2^32, which wraps to 0 in 32 bits. A range check on
  // such a sum would accept the entry, so the lookup has to compare without overflow.
  Spec.Entries.back().offset = 0xFFFFFFFC; // past the data block
  std::vector<uint32_t> Words;
  EXPECT_FALSE(C.getSpecConstantValue(1, Words)) << "no information set";

  C.setSpecializationInfo(Spec.build());
  struct Case {
    uint32_t Id;
    bool Found;
    std::vector<uint32_t> Words;
  };
  // Values come back as 32-bit words with the low word first, so the eight-byte value of id 2
  // yields 0x55667788 and then 0x11223344. The shorter values of ids 1 and 3 are widened with
  // zeros to one word.
  const Case Cases[] = {
      {1, true, {0xAB}},   {2, true, {0x55667788, 0x11223344}},
      {3, true, {0xBEEF}}, {4, true, {0x12345678}},
      {5, false, {}},      {6, false, {}},
      {99, false, {}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Id);
    Words.assign(3, 0xFFFFFFFF); // the answer sizes and clears the vector
    EXPECT_EQ(C.getSpecConstantValue(K.Id, Words), K.Found);
    // The vector is compared just for ids that were found, so its content after a failed lookup is
    // left open.
    if (K.Found) {
      EXPECT_EQ(Words, K.Words);
    }
  }

  // Values beyond the announced data size are absent.
  C.setSpecializationInfo(Spec.build(9));
  // The one byte of id 1 and the eight bytes of id 2 fill a size of 9 exactly. Id 2 is therefore
  // still readable, while id 3 starts behind the end.
  EXPECT_TRUE(C.getSpecConstantValue(2, Words));
  EXPECT_FALSE(C.getSpecConstantValue(3, Words));
  FakeSpecialization Empty;
  C.setSpecializationInfo(Empty.build());
  EXPECT_FALSE(C.getSpecConstantValue(1, Words));
  C.setSpecializationInfo(nullptr);
  EXPECT_FALSE(C.getSpecConstantValue(1, Words));
  // A missing or unusable specialisation value is an ordinary answer and must not fail the
  // compile.
  EXPECT_FALSE(failed());
}

TEST_F(SpvCompileContextTest, StageMaskOutsideItsRangeFails) {
  Driver.Request.stageMask = 0x19; // vertex, geometry, fragment
  SpvCompileContext &C = contextFor(Vertex);
  EXPECT_TRUE(C.isFeatureEnabled(0));
  EXPECT_FALSE(C.isFeatureEnabled(1));
  EXPECT_TRUE(C.isFeatureEnabled(4));
  EXPECT_FALSE(failed());
  // A stage whose bit is clear, such as 1, is a plain false. Stage 9 lies outside the range, so it
  // answers false and also reports an error.
  EXPECT_FALSE(C.isFeatureEnabled(9));
  EXPECT_TRUE(failed());
}

TEST_F(SpvCompileContextTest, VaryingSlots) {
  SpvCompileContext &C = contextFor(Fragment);
  // Several built-ins share a slot, for example 5571 and 5572 at 256. The number 0 gets 266 like
  // 5581. The gaps from 258 to 266 and from 266 to 274 are eight slots wide.
  const std::pair<uint32_t, uint32_t> Cases[] = {{5571, 256}, {5572, 256}, {5576, 257}, {5579, 258},
                                                 {5580, 258}, {5581, 266}, {5584, 266}, {5591, 274},
                                                 {5595, 275}, {5603, 276}, {0, 266}};
  for (const auto &K : Cases)
    EXPECT_EQ(C.getBuiltInVaryingSlot(K.first), K.second) << K.first;
  EXPECT_EQ(C.getInterfaceLocationCount(), 278u);
}

TEST_F(SpvCompileContextTest, ComponentTablesStayInBounds) {
  SpvCompileContext &C = contextFor(Fragment);
  // A slot takes four bits, one per component, so a word holds eight slots. Slot 9 component 2 is
  // bit 9 x 4 + 2 = 38, which is word 1, bit 6. Reading the slot back gives just its four bits,
  // here 1 << 2 = 0x4.
  C.markInputSlotRead(9, 2, false);
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][1], 1u << 6);
  EXPECT_EQ(C.getStageSlotFormat(Fragment, 9, false), 0x4u);
  // Slot 277 is the last of the 278 interface locations. Its component 3 is bit 1111, which is
  // word 34, bit 23.
  C.markInputSlotRead(277, 3, false);
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][34], 1u << 23);
  EXPECT_FALSE(failed());

  // Beyond the table: nothing written past it, the compile fails.
  auto SameTables = [&](const BILCompileRequest &Before) {
    return std::memcmp(Before.componentTables, Driver.Request.componentTables,
                       sizeof(Before.componentTables)) == 0;
  };
  // The snapshot is a copy taken after the valid marks, so whatever differs later was written by
  // the calls that follow.
  BILCompileRequest Before = Driver.Request;
  // Slot 280 would begin at bit 1120, the start of word 35, just behind the word used for slot
  // 277.
  C.markInputSlotRead(280, 0, false);
  EXPECT_TRUE(failed());
  // Component 4 does not exist. Unchecked, slot 4 would yield bit 20, which is inside the table
  // but belongs to slot 5, component 0.
  C.markInputSlotRead(4, 4, false);
  C.markInputSlotRead(0xFFFFFFFF, 0, false);
  EXPECT_TRUE(SameTables(Before));
  EXPECT_EQ(C.getStageSlotFormat(Fragment, 280, false), 0u);
  EXPECT_EQ(C.getStageSlotFormat(Fragment, 0xFFFFFFFF, false), 0u);

  // Tessellation evaluation's two tables; a vertex shader writes none.
  contextFor(TessEval).markInputSlotRead(1, 0, true);
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_TESS_EVAL_PATCH][0], 1u << 4);
  EXPECT_EQ(Context->getStageSlotFormat(TessEval, 1, true), 1u);
  EXPECT_EQ(Context->getStageSlotFormat(TessEval, 1, false), 0u);
  Before = Driver.Request;
  contextFor(Vertex).markInputSlotRead(1, 0, false);
  EXPECT_TRUE(SameTables(Before));
}

TEST_F(SpvCompileContextTest, StageColumns) {
  // Geometry depends on the mask: with bit 2, the TessEval bit, set it gets column 1, otherwise
  // column 0. The mask 0x5 has bit 2 but neither bit 1 nor bit 3, so TessControl and the geometry
  // bit itself play no part.
  const struct {
    uint32_t Model, StageMask, Column;
  } Cases[] = {{Vertex, 0, 0},      {TessControl, 0x7, 0}, {TessEval, 0x7, 1},
               {Geometry, 0x19, 0}, {Geometry, 0x1F, 1},   {Geometry, 0x5, 1},
               {Fragment, 0, 2},    {Compute, 0, 3},       {6, 0, 0}};
  for (const auto &K : Cases) {
    // The mask belongs to the request and is set before the context for this case is created.
    Driver.Request.stageMask = K.StageMask;
    EXPECT_EQ(contextFor(K.Model).getStageIndex(), K.Column) << K.Model << " " << K.StageMask;
  }
}

TEST_F(SpvCompileContextTest, BindingSlots) {
  FakeBinding Buffer;
  Buffer.Binding = 0;
  Buffer.Type = 7;
  Buffer.Count = 2;
  // Index 2 is the fragment column, the one this test asks through. The three bindings below start
  // as copies of Buffer and so inherit the fields they do not override.
  Buffer.Slot[2] = 11;
  Buffer.SecondarySlot[2] = 13;
  Buffer.RecordIndex[2] = 1;
  FakeBinding Image = Buffer;
  Image.Binding = 1;
  Image.Type = BIL_DESCRIPTOR_STORAGE_IMAGE;
  Image.Slot[2] = 20;
  Image.RecordIndex[2] = 0;
  FakeBinding Dynamic = Buffer;
  Dynamic.Binding = 2;
  Dynamic.Type = BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER;
  FakeBinding Unsized = Buffer;
  Unsized.Binding = 3;
  Unsized.NoDescriptors = true;
  Unsized.Type = BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER;
  Driver.Sets.emplace_back().Bindings = {Buffer, Image, Dynamic, Unsized};
  Driver.Columns[2].SetBase[0] = 1;
  // Records are found by adding the set's base in this column to the binding's record index.
  // Buffer gives 1 + 1 = 2 and thus 0x33; Image gives 1 + 0 = 1 and thus 0x5A.
  Driver.Columns[2].Records = {{9, 0, 0, 0}, {1, 0, 0x5A, 64}, {0, 0, 0x33, 0}, {2, 0, 0, 0}};
  Driver.Columns[2].DynamicList = {0, 3};
  SpvCompileContext &C = contextFor(Fragment);

  EXPECT_EQ(C.getDescriptorSlot(0, 0), 11u);
  EXPECT_EQ(C.getSamplerSlot(0, 0), 11u);
  EXPECT_EQ(C.getDescriptorSlot(0, 1), 20u);
  EXPECT_EQ(C.getSamplerSlot(0, 1), 21u) << "a storage image's sampler is the next slot";
  // This offset comes from SecondarySlot, not from Slot, which holds 11 for the same binding.
  EXPECT_EQ(C.getZSliceOffset(0, 0), 13u);
  // The next two answers are both 20 for different reasons. This one is Image's own slot; the
  // other belongs to set 1, which the one-set layout does not have, and is computed as 5 x 4.
  EXPECT_EQ(C.getDescriptorOffset(0, 1), 20u);
  EXPECT_EQ(C.getDescriptorOffset(1, 5), 20u) << "at the set count: binding x 4";
  EXPECT_EQ(C.getBindingCount(0, 0), 2u);
  // Unsized inherited a count of 2, but a binding without descriptors must report 0.
  EXPECT_EQ(C.getBindingCount(0, 3), 0u);
  EXPECT_EQ(C.getDescriptorTableValue(0, 0), 0x33u) << "record base 1 + index 1";
  EXPECT_EQ(C.getDescriptorTableValue(0, 1), 0x5Au);
  EXPECT_EQ(C.getDescriptorTableValue(0, 2), 0u) << "dynamic buffers have none";
  EXPECT_TRUE(C.isDynamicBinding(0, 2));
  EXPECT_TRUE(C.isZSliceView(0, 3));
  EXPECT_FALSE(C.isZSliceView(0, 0));
  // The result is a position in the dynamic list, not a record number. The list {0, 3} names
  // record 3 second, and that record begins with binding 2 and set 0, so the answer is 1.
  EXPECT_EQ(C.getDescriptorIndex(0, 2), 1u);
  EXPECT_FALSE(failed());
}

TEST_F(SpvCompileContextTest, LookupIdRecordBinarySearch) {
  FakeBinding B;
  FakeSet Set;
  Set.Sparse = true;
  // The binding numbers must ascend for the binary search to work. The gaps at 1, 3 and 4 let the
  // lookups miss between entries as well as behind the last one.
  for (uint32_t Binding : {0u, 2u, 5u}) {
    B.Binding = Binding;
    Set.Bindings.push_back(B);
  }
  Driver.Sets.push_back(Set);
  Driver.build();
  const BilBindingList &List = *Driver.Request.descriptorLayout->sets[0].bindings;
  const std::pair<uint32_t, int> Cases[] = {{0, 0},  {2, 1},  {5, 2},          {3, -1},
                                            {1, -1}, {6, -1}, {0xFFFFFFFF, -1}};
  for (const auto &K : Cases) {
    const BilBindingEntry *Entry = lookupIdRecord(List, K.first);
    EXPECT_EQ(Entry ? int(Entry - List.entries) : -1, K.second) << K.first;
  }
  // Without binding numbers the number itself is the index, so 2 selects the entry that the sparse
  // list found under binding 5. The copy shares its entries with List, which is why the addresses
  // can be compared.
  BilBindingList Dense = List;
  Dense.bindingNumbers = nullptr;
  EXPECT_EQ(lookupIdRecord(Dense, 2), &List.entries[2]);
  EXPECT_EQ(lookupIdRecord(Dense, 3), nullptr) << "n at the count";
  BilBindingList Empty = List;
  // An empty list must answer null before an entry is touched; a search starting at count - 1
  // would begin below zero.
  Empty.count = 0;
  EXPECT_EQ(lookupIdRecord(Empty, 0), nullptr);
}

TEST_F(SpvCompileContextTest, RemapsAndRemappedLookups) {
  FakeBinding Target;
  Target.Slot[0] = 77;
  Target.Slot[2] = 88;
  FakeSet Set;
  Set.Bindings.resize(3);
  // The remaps are entered for the fragment column alone. Each names a binding, then the set and
  // binding it moves to: binding 1 goes to set 4, binding 9.
  Set.Remaps[2] = {{1, 4, 9, Target}, {3, 5, 0, Target}};
  Driver.Sets.push_back(Set);
  SpvCompileContext &C = contextFor(Fragment);
  // The result packs the set into the low 32 bits and the binding into the high 32 bits. Bindings
  // without a remap, including 4, which the set does not contain, keep their own numbers.
  const struct {
    uint32_t Binding;
    uint64_t Result;
  } Cases[] = {{0, 0 | (0ull << 32)},
               {1, 4 | (9ull << 32)},
               {2, 0 | (2ull << 32)},
               {3, 5 | (0ull << 32)},
               {4, 0 | (4ull << 32)}};
  for (const auto &K : Cases)
    EXPECT_EQ(C.remapBinding(0, K.Binding), K.Result) << K.Binding;
  // A set beyond the layout's is found through the current column only.
  EXPECT_EQ(C.getDescriptorSlot(4, 9), 88u);
  EXPECT_FALSE(failed());
  // Column 0 has no remap to set 4, so the lookup fails here. Target's slot 77 for that column
  // must not be returned.
  EXPECT_EQ(contextFor(Vertex).getDescriptorSlot(4, 9), 0u);
  EXPECT_TRUE(failed());
}

TEST_F(SpvCompileContextTest, LookupFaultsAnswerNotFoundAndFail) {
  FakeBinding Sampled;
  Sampled.Count = 2;
  Sampled.ImmutableSamplers = {7, 2};
  Driver.Sets.emplace_back().Bindings = {Sampled};
  SpvCompileContext &C = contextFor(Fragment);
  SpvModule &M = *C.getModule();
  SpvVariable *Variable =
      new SpvVariable(SpvType::getPointerTo(M.getSamplerType(), 0), 0, nullptr, nullptr);
  M.addEntity(Variable, 0);
  // The sampler query takes a variable, and these two decorations tie it to the layout: 34 carries
  // the set and 33 the binding.
  Variable->setDecoration(34, {SpvOperand::literal(0)});
  Variable->setDecoration(33, {SpvOperand::literal(0)});

  using Query = std::function<uint64_t()>;
  // A faulty lookup must do both: answer 0 and report an error. The set count itself is a fault
  // for getBindingCount, whereas getDescriptorOffset accepts it and computes a value.
  const struct {
    const char *What;
    Query Ask;
  } Cases[] = {
      {"unknown set", [&] { return C.getDescriptorSlot(7, 0); }},
      {"unknown binding", [&] { return C.getDescriptorSlot(0, 5); }},
      {"direct lookup at the set count", [&] { return C.getBindingCount(1, 0); }},
      {"set beyond every table", [&] { return C.getDescriptorTableValue(0xFFFFFFFF, 0); }},
      {"empty dynamic list", [&] { return C.getDescriptorIndex(0, 0); }},
      {"conversion model 7", [&] { return C.getSamplerConversionKind(*Variable, 0); }},
      {"sampler beyond the count", [&] { return C.getSamplerConversionKind(*Variable, 2); }},
      {"stage 9", [&] { return uint64_t(C.isFeatureEnabled(9)); }},
      {"reserved slot", [&] { return uint64_t(C.unsupportedQuery()); }},
      {"table of model 5", [&] { return uint64_t(C.getStageSlotFormat(5, 0, false)); }},
  };
  for (const auto &K : Cases) {
    // Errors accumulate, so without this the first fault would make failed() true for all later
    // cases.
    forgetErrors();
    EXPECT_EQ(K.Ask(), 0u) << K.What;
    EXPECT_TRUE(failed()) << K.What;
  }
  forgetErrors();
  // The second immutable sampler has conversion model 2, which is known and maps to 3. The same
  // variable therefore succeeds here after failing for elements 0 and 2.
  EXPECT_EQ(C.getSamplerConversionKind(*Variable, 1), 3u);
  EXPECT_FALSE(failed());
}

} // namespace

namespace {

TEST_F(SpvCompileContextTest, ResourceVariablesInTheLayout) {
  FakeBinding Buffer;
  Buffer.Type = 7;
  Buffer.RecordIndex[3] = 0;
  FakeBinding Unsized = Buffer;
  Unsized.Binding = 1;
  Unsized.NoDescriptors = true;
  FakeBinding Dynamic = Buffer;
  Dynamic.Binding = 2;
  // The count is 0 on purpose: even so, a dynamic uniform buffer must not be reported as absent.
  Dynamic.Count = 0;
  Dynamic.Type = BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER;
  Driver.Sets.emplace_back().Bindings = {Buffer, Unsized, Dynamic};
  Driver.Columns[3].Records = {{0, 0, 0x7, 0}};
  SpvCompileContext &C = contextFor(Compute);
  SpvModule &M = *C.getModule();
  SpvType *Uint = M.getIntType(32, false);
  // A negative binding leaves both decorations off, which gives a variable that the layout cannot
  // know about.
  auto Variable = [&](uint32_t StorageClass, int Binding) {
    auto *V =
        new SpvVariable(SpvType::getPointerTo(Uint, StorageClass), StorageClass, nullptr, nullptr);
    M.addEntity(V, 0);
    if (Binding >= 0) {
      V->setDecoration(34, {SpvOperand::literal(0)});
      V->setDecoration(33, {SpvOperand::literal(uint32_t(Binding))});
    }
    return V;
  };
  SpvVariable *Sized = Variable(12, 0);
  EXPECT_FALSE(Sized->isAbsentFromLayout());
  // The queries take no context, but the variable's module was adopted by one, whose layout
  // supplies the answer. Record 0 of column 3, the compute column, holds 0x7.
  EXPECT_EQ(Sized->queryResourceBinding(), 0x7u);
  EXPECT_TRUE(Variable(12, 1)->isAbsentFromLayout()) << "no descriptors";
  EXPECT_FALSE(Variable(2, 2)->isAbsentFromLayout()) << "dynamic uniform buffers never are";
  EXPECT_FALSE(Variable(12, -1)->isAbsentFromLayout()) << "no binding";
  // A variable without a binding answers 0 and is not treated as a lookup fault, as the check
  // below confirms.
  EXPECT_EQ(Variable(12, -1)->queryResourceBinding(), 0u);
  EXPECT_FALSE(failed());

  // Memory handed back to the driver comes from its callback.
  size_t Before = Driver.allocatedBlocks();
  EXPECT_NE(C.allocate(48400), nullptr);
  EXPECT_EQ(Driver.allocatedBlocks(), Before + 1);
}

// The driver's pointers reach the context from a compile request (880 and
// 896) and, without one, from what an extraction call hands it.
TEST_F(SpvCompileContextTest, DriverPointersWithAndWithoutARequest) {
  int First = 0, Second = 0;
  Driver.build();
  Driver.Request.extra0 = &First;
  Driver.Request.extra1 = &Second;
  SpvCompileContext FromRequest(&Driver.Request, Ctx);
  EXPECT_EQ(FromRequest.getExtraPointer(0), &First);
  EXPECT_EQ(FromRequest.getExtraPointer(1), &Second);

  // A stand-alone allocator that records its calls. The callback is static and receives the
  // instance through the user pointer. It returns the same 64 bytes each time, so it suits a
  // single small request.
  struct Counter {
    size_t Calls = 0;
    size_t Bytes = 0;
    alignas(8) unsigned char Memory[64];
    static void *allocate(void *User, size_t Size) {
      auto *Self = static_cast<Counter *>(User);
      ++Self->Calls;
      Self->Bytes += Size;
      return Self->Memory;
    }
  } Memory;
  SpvCompileContext::DriverPointers Pointers;
  Pointers.Allocate = &Counter::allocate;
  Pointers.AllocUserData = &Memory;
  // The two pointers are swapped compared with the request above, so values taken from there would
  // be noticed.
  Pointers.Extra0 = &Second;
  Pointers.Extra1 = &First;
  SpvCompileContext WithoutRequest(Pointers, Ctx);
  EXPECT_EQ(WithoutRequest.getRequest(), nullptr);
  EXPECT_EQ(WithoutRequest.getExtraPointer(0), &Second);
  EXPECT_EQ(WithoutRequest.getExtraPointer(1), &First);
  // The context must pass the size on unchanged and return the callback's own pointer.
  EXPECT_EQ(WithoutRequest.allocate(24), Memory.Memory);
  EXPECT_EQ(Memory.Calls, 1u);
  EXPECT_EQ(Memory.Bytes, 24u);
  // With no callback set, allocation has to return null instead of calling through an empty
  // pointer.
  EXPECT_EQ(SpvCompileContext(SpvCompileContext::DriverPointers(), Ctx).allocate(8), nullptr);
}

} // namespace
