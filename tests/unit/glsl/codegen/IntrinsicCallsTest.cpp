/*
 * Checks the intrinsic table and the functions that turn its rows into declarations and calls. An
 * id selects a row, which gives a name and a set of function attributes; a suffix from the caller
 * is appended to that name. The declaring functions then look the full name up in the module: the
 * same name and type share one function, another type yields null, and a flag forces a new
 * function instead. The tests of declarations and calls build into an open block of glsl_main and
 * end with finish(), which closes the block and verifies the module.
 */
#include "glsl/codegen/IntrinsicCalls.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pxc;
using namespace llvm;

namespace {

// The table as the compiler's later passes know it: name and attribute set
// (N nounwind, R readnone, O readonly, A alwaysinline), by id.
const std::pair<const char *, const char *> ExpectedRows[] = {
    {"VEM::Alpha2CoveragePackInst", "NR"},
    {"VEM::AnchorPtr", "N"},
    {"VEM::AnchorVal", "N"},
    {"VEM::ComputeLocalInvocationID", "NRA"},
    {"VEM::ComputeWorkGroupID", "NRA"},
    {"VEM::ComputeGlobalInvocationID", "NRA"},
    {"VEM::ComputeLocalInvocationIndex", "NRA"},
    {"VEM::EmuTessGeomCoreID", "NRA"},
    {"VEM::fast_round", "NR"},
    {"VEM::FragmentSizeLog2", "NR"},
    {"VEM::GenerateZOutput", "N"},
    {"VEM::GetAutoPLSMapping", "NOA"},
    {"VEM::GetConstantTexData", "NOA"},
    {"VEM::GetConstantTexMask", "NOA"},
    {"VEM::GetFragCoord", "NR"},
    {"VEM::GetFragDepth", "NR"},
    {"VEM::GetFrontFacing", "NO"},
    {"VEM::GetHelperInvocation", "NO"},
    {"VEM::GetImageFormat", "NRA"},
    {"VEM::GetLastFragData", "NR"},
    {"VEM::GetLocalWorkgroupSize", "NRA"},
    {"VEM::GetPointSpriteCoord", "NO"},
    {"VEM::GetQZMLayer", "NR"},
    {"VEM::GetPrimitiveID", "NRA"},
    {"VEM::GetSampleFragCoord", "NRA"},
    {"VEM::GetSamplerIDFromIndex", "NR"},
    {"VEM::GetSamplerIndex", "NR"},
    {"VEM::GetTessEvalTessCoord", "NR"},
    {"VEM::GetVertexInvocationID", "NR"},
    {"VEM::GetVertexID", "NR"},
    {"VEM::HasAutoPLSMapping", "NRA"},
    {"VEM::HasConstantTexData", "NRA"},
    {"VEM::HasScreenSpaceCoords", "NRA"},
    {"VEM::HasFilterEmulation", "NRA"},
    {"VEM::ImageDim", "NRA"},
    {"VEM::MOVVI", "NO"},
    {"VEM::Normalize", "NR"},
    {"packHalf2x16", "NR"},
    {"VEM::PixelPack", "N"},
    {"VEM::PixelUnpack", "NO"},
    {"VEM::ProgPack", "NR"},
    {"VEM::SampleDim", "NR"},
    {"VEM::SaveFragDepth", "N"},
    {"VEM::SaveSampleMask", "N"},
    {"VEM::TexDataDepthComp", "NRA"},
    {"VEM::UAlength", "NR"},
    {"unpackHalf2x16", "N"},
    {"VEM::UpdateSamplePosition", "N"},
    {"VEM::GetLastFragStencil", "NR"},
    {"VEM::GetLastFragDepth", "NR"},
    {"VEM::GetSampleID", "NR"},
    {"VEM::TessBarrier", "N"},
    {"VEM::TessCtrlLevelOuter", "NR"},
    {"VEM::TessCtrlLevelInner", "NR"},
    {"VEM::GetDriverConstantBuffer", "NR"},
    {"VEM::GetPRGIsProtected", "NO"},
    {"VEM::EndPrimitive", "N"},
    {"VEM::EmitVertex", "N"},
    {"VEM::EmitStreamVertex", "N"},
    {"VEM::GetColorGLSL", "NOA"},
    {"VEM::GetSecondaryColorGLSL", "NOA"},
    {"VEM::GetQZMTessEmuPrimID", "NA"},
    {"VEM::GetQZMTessEmuPrimIDTmp", "NA"},
    {"VEM::EmuTessVTXIn", "NA"},
    {"VEM::EmuTessQZMCurAddrConsts", "NA"},
    {"VEM::EmuTessQZMCurAddrPData", "NA"},
    {"VEM::EmuTessQZMCurIterAddrPData", "NA"},
    {"VEM::EmuTessQZMTessDMAOut", "NA"},
    {"VEM::EmuTessQZMTessAtomAdd", "NA"},
    {"VEM::GetTessConstGlobalRegNum", "NRA"},
    {"", "N"},
    {"VEM::GetSubgroupSize", "NOA"},
    {"VEM::GetSubgroupInvocationID", "NOA"},
    {"VEM::GetNumSubGroups", "NOA"},
    {"VEM::GetSubgroupID", "NOA"},
    {"VEM::GetSubgroupEqMask", "NOA"},
    {"VEM::GetSubgroupGtMask", "NOA"},
    {"VEM::GetSubgroupLtMask", "NOA"},
    {"VEM::GetSubgroupLeMask", "NOA"},
    {"VEM::GetSubgroupGeMask", "NOA"},
};
// A row's position is its id, so a row inserted or moved shifts the expectation of each id after
// it. The bound of 80 is repeated in the loop over the table.
static_assert(std::size(ExpectedRows) == 80, "one row per intrinsic id");

// Letters come out in the fixed order N, R, O, A, and the strings in ExpectedRows must use it too:
// "NRA" matches, "RNA" would not. Other attribute kinds leave no letter, which is why the table
// test also compares the number of attributes.
std::string attributeLetters(const AttributeList &Attributes) {
  std::string Letters;
  const std::pair<Attribute::AttrKind, char> Kinds[] = {{Attribute::NoUnwind, 'N'},
                                                        {Attribute::ReadNone, 'R'},
                                                        {Attribute::ReadOnly, 'O'},
                                                        {Attribute::AlwaysInline, 'A'}};
  for (const auto &[Kind, Letter] : Kinds)
    if (Attributes.hasFnAttr(Kind))
      Letters += Letter;
  return Letters;
}

TEST(IntrinsicTable, EveryRowsNameAndAttributes) {
  LLVMContext Ctx;
  for (uint8_t Id = 0; Id < 80; ++Id) {
    // A fresh list for each id, because getIntrinsicName adds to the list it is given and
    // attributes of earlier rows would pile up.
    AttributeList Attributes;
    std::string Name = getIntrinsicName(Ctx, Id, Attributes);
    // The cast makes the message show a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(Name, ExpectedRows[Id].first) << unsigned(Id);
    EXPECT_EQ(attributeLetters(Attributes), ExpectedRows[Id].second) << unsigned(Id);
    // Nothing but those kinds.
    EXPECT_EQ(Attributes.getFnAttrs().getNumAttributes(),
              std::string(ExpectedRows[Id].second).size())
        << unsigned(Id);
    // Fatal, because the next line dereferences the result.
    ASSERT_NE(getIntrinsicInfo(Id), nullptr);
    EXPECT_EQ(getIntrinsicInfo(Id)->id, Id);
  }
}

// The attributes already in the caller's list survive, and asking twice changes nothing: NoInline
// stays and the letters are still "NR" after the second call.
TEST(IntrinsicTable, NamesAddToTheGivenListAndRepeat) {
  LLVMContext Ctx;
  AttributeList Attributes;
  Attributes = Attributes.addFnAttribute(Ctx, Attribute::NoInline);
  EXPECT_EQ(getIntrinsicName(Ctx, vem::GetFragCoord, Attributes), "VEM::GetFragCoord");
  EXPECT_EQ(getIntrinsicName(Ctx, vem::GetFragCoord, Attributes), "VEM::GetFragCoord");
  EXPECT_TRUE(Attributes.hasFnAttr(Attribute::NoInline));
  EXPECT_EQ(attributeLetters(Attributes), "NR");
  // Ids are row positions, so these three values tie the enumerators to the table: 14 is the row
  // of VEM::GetFragCoord, 70 the row with the empty name, and 79 the last one.
  EXPECT_EQ(vem::GetFragCoord, 14);
  EXPECT_EQ(vem::Named, 70);
  EXPECT_EQ(vem::GetSubgroupGeMask, 79);

  // Outside the table: no name, nothing added.
  AttributeList None;
  // 80 is the first id past the table and 255 the largest a uint8_t can hold.
  EXPECT_EQ(getIntrinsicName(Ctx, 80, None), "");
  EXPECT_EQ(getIntrinsicName(Ctx, 255, None), "");
  EXPECT_FALSE(None.hasFnAttrs());
  EXPECT_EQ(getIntrinsicInfo(80), nullptr);
}

// The context is declared first because the module and the builder refer to it. Members are
// destroyed in reverse order, so it outlives both.
struct IntrinsicModule : ::testing::Test {
  LLVMContext ctx;
  Module module{"glsl", ctx};
  // Owned by the module, which Function::Create inserts it into.
  Function *main = nullptr;
  GLSLIRBuilder builder{ctx};

  void SetUp() override {
    main = Function::Create(FunctionType::get(Type::getVoidTy(ctx), false),
                            GlobalValue::ExternalLinkage, "glsl_main", module);
    // Calls are emitted at the builder's insertion point, so the block has to exist before a test
    // body runs.
    builder.SetInsertPoint(BasicBlock::Create(ctx, "entry", main));
  }
  // Call it last, since nothing may follow the terminator it adds. verifyModule returns true when
  // the module is broken, hence EXPECT_FALSE, and the stream carries the reasons.
  void finish() {
    builder.CreateRetVoid();
    std::string Errors;
    raw_string_ostream Stream(Errors);
    EXPECT_FALSE(verifyModule(module, &Stream)) << Stream.str();
  }
  FunctionType *voidType() { return FunctionType::get(Type::getVoidTy(ctx), false); }
};

TEST_F(IntrinsicModule, SharedDeclarationsAndAlwaysNewOnes) {
  // The last argument chooses between sharing and a new function. With false, the second request
  // below returns this same pointer.
  Function *First = declareIntrinsic(module, vem::EmitVertex, voidType(), "", false);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->getName(), "VEM::EmitVertex");
  EXPECT_TRUE(First->hasFnAttribute(Attribute::NoUnwind));
  EXPECT_EQ(declareIntrinsic(module, vem::EmitVertex, voidType(), "", false), First);

  // With true, a function is made although the name is taken. LLVM keeps names unique by adding to
  // them, so just the prefix is checked, and the table's attributes must still be applied to the
  // renamed function.
  Function *New1 = declareIntrinsic(module, vem::EmitVertex, voidType(), "", true);
  Function *New2 = declareIntrinsic(module, vem::EmitVertex, voidType(), "", true);
  EXPECT_NE(New1, First);
  EXPECT_NE(New2, New1);
  EXPECT_TRUE(New2->getName().startswith("VEM::EmitVertex"));
  EXPECT_NE(New2->getName(), New1->getName());
  EXPECT_TRUE(New2->hasFnAttribute(Attribute::NoUnwind));

  // The suffix is appended; the same name with another type is refused.
  Function *Typed = declareIntrinsic(
      module, vem::GetFragCoord,
      FunctionType::get(FixedVectorType::get(Type::getFloatTy(ctx), 4), false), ".v4f32", false);
  ASSERT_NE(Typed, nullptr);
  EXPECT_EQ(Typed->getName(), "VEM::GetFragCoord.v4f32");
  EXPECT_TRUE(Typed->hasFnAttribute(Attribute::ReadNone));
  // The name already belongs to a function returning a vector of four floats, so asking for it as
  // void() gives null, not a function of the wrong type.
  EXPECT_EQ(declareIntrinsic(module, vem::GetFragCoord, voidType(), ".v4f32", false), nullptr);
  // The row of vem::Named has an empty name, so the suffix is the whole name. It finds the
  // fixture's own main, as a function with a body is shared like a declaration; with an i32 result
  // the same name is refused.
  EXPECT_EQ(declareIntrinsic(module, vem::Named, voidType(), "glsl_main", false), main);
  EXPECT_EQ(declareIntrinsic(module, vem::Named, FunctionType::get(Type::getInt32Ty(ctx), false),
                             "glsl_main", false),
            nullptr);
  finish();
}

TEST_F(IntrinsicModule, CallsThroughThePrecisionInserter) {
  // The inserter's state is set before anything is emitted, because it acts on instructions as
  // they are inserted. It stays on for both calls below, but the i32 result gets no
  // mediumPrecision mark and the float one does.
  builder.getInserter().MediumPrecision = true;
  // 0x41 is 0x40 plus 0x1, two flags. On the float call they show up as reassociation and
  // approximate functions, while no-NaNs stays off.
  builder.getInserter().FastMathWord = 0x41;
  // With no arguments, a null pointer and a count of 0 are passed. The function type is put
  // together from the result type and the arguments, here i32().
  CallInst *Plain = emitIntrinsicCall(builder, module, vem::GetSampleID, Type::getInt32Ty(ctx),
                                      nullptr, 0, "", false);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Plain->getFunctionType(), FunctionType::get(Type::getInt32Ty(ctx), false));
  EXPECT_FALSE(Plain->hasName());
  EXPECT_EQ(Plain->getMetadata("mediumPrecision"), nullptr);

  // An i32 and a float, so the callee's type becomes float(i32, float), with two parameters.
  Value *Args[] = {Plain, ConstantFP::get(Type::getFloatTy(ctx), 1.0)};
  CallInst *Float = emitIntrinsicCall(builder, module, vem::FastRound, Type::getFloatTy(ctx), Args,
                                      2, ".f32", true);
  ASSERT_NE(Float, nullptr);
  // A new declaration was asked for, but the name was still free, so it carries no added number.
  EXPECT_EQ(Float->getCalledFunction()->getName(), "VEM::fast_round.f32");
  EXPECT_EQ(Float->getFunctionType()->getNumParams(), 2u);
  EXPECT_NE(Float->getMetadata("mediumPrecision"), nullptr);
  EXPECT_TRUE(Float->getFastMathFlags().allowReassoc());
  EXPECT_TRUE(Float->getFastMathFlags().approxFunc());
  EXPECT_FALSE(Float->getFastMathFlags().noNaNs());

  // This variant takes a complete function type instead of deriving one, and the module comes
  // before the builder. The name again comes wholly from the suffix.
  CallInst *Barrier = emitIntrinsicCallWithType(module, builder, vem::Named, voidType(), nullptr, 0,
                                                "VEM::SPVBarrier", false);
  ASSERT_NE(Barrier, nullptr);
  Function *Callee = Barrier->getCalledFunction();
  EXPECT_EQ(Callee->getName(), "VEM::SPVBarrier");
  EXPECT_TRUE(Callee->hasFnAttribute(Attribute::NoUnwind));
  // The vem::Named row contributes nounwind and nothing else, so an intrinsic named by its caller
  // makes no promise about memory.
  EXPECT_EQ(Callee->getAttributes().getFnAttrs().getNumAttributes(), 1u);

  // A clash emits nothing.
  size_t Before = builder.GetInsertBlock()->size();
  EXPECT_EQ(emitIntrinsicCallWithType(module, builder, vem::Named,
                                      FunctionType::get(Type::getInt32Ty(ctx), false), nullptr, 0,
                                      "VEM::SPVBarrier", false),
            nullptr);
  // The block's instruction count is unchanged, so the refusal leaves no partial call behind and
  // finish() can still verify the module.
  EXPECT_EQ(builder.GetInsertBlock()->size(), Before);
  finish();
}

} // namespace
