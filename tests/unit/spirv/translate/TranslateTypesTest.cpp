// Types, constants and named built-in calls on types built through the
// model's getters, in a Kernel module (no entry point) and in a fragment
// module.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc::test {
namespace {

// Builds SPIR-V types, constants and variables by hand, translates them one at a time and compares
// the LLVM results, often as printed text. Each test first fills a module, then makes a translator
// and runs translateModule on it, and only then asks for single types, constants, globals or
// built-in calls. That order matters where a test compares the translator's pipeline flags or its
// count of reserved temporaries before and after such a request. Most modules are empty Kernel
// ones; the built-in calls use a fragment shader read from a file.
std::string printType(const Type *T) {
  std::string Text;
  raw_string_ostream OS(Text);
  T->print(OS);
  return OS.str();
}

class TranslateTypesTest : public SpvShaderModuleTest {
protected:
  // An empty module of no entry point: a Kernel module.
  SpvModule &kernelModule() {
    // The context takes ownership of the new module, so the reference returned below is good only
    // while the context keeps it.
    Context.adoptModule(std::make_unique<SpvModule>());
    return *Context.getModule();
  }
};

TEST_F(TranslateTypesTest, KernelHandlesAndSamplerConstant) {
  SpvModule &M = kernelModule();
  SpvType *Float = M.getFloatType(32);
  SpvType *Image = SpvType::getImageTypeFor(Float, /*2D*/ 1, 0, /*Arrayed*/ true, false, 0, 0, 0);
  SpvType *Sampler = M.getSamplerType();
  // ClampToEdge (1), normalised, Linear (1).
  SpvConstant *SamplerConstant = M.findOrAddConstant(SpvConstantSampler(Sampler, 1, 1, 1));
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(T.translateModule()) << Errors.text();
  EXPECT_TRUE(T.getLlvmModule()->named_metadata_empty());
  // The Arrayed argument above is what turns the name into image2d_array_t.
  EXPECT_EQ(printType(T.translateType(Image)), "%opencl.image2d_array_t addrspace(1)*");
  EXPECT_EQ(printType(T.translateType(Sampler)), "i32");
  auto *Word = dyn_cast<ConstantInt>(T.translateConstant(SamplerConstant));
  ASSERT_NE(Word, nullptr);
  // The enumerants are recoded into OpenCL's sampler bits and not copied: 0x01 for normalised
  // coordinates, 0x02 for clamp to edge and 0x20 for linear filtering make 0x23.
  EXPECT_EQ(Word->getZExtValue(), 0x23u);
}

TEST_F(TranslateTypesTest, NarrowMembersMatricesAndSelfReference) {
  SpvModule &M = kernelModule();
  SpvType *Byte = M.getIntType(8, false);
  SpvType *Uint = M.getIntType(32, false);
  SpvType *Half = M.getFloatType(16);

  // A 2x2 matrix of 16-bit floats with a 4-byte column stride.
  SpvDecorationMap Stride;
  // Two 2-byte components fill a column of 4 bytes, so this stride leaves no gap between columns.
  Stride.set(SpvDecoration::MatrixStride, {SpvOperand::literal(4)});
  SpvType *HalfMatrix = SpvType::getMatrixOf(2, SpvType::getVectorOf(2, Half), Stride);

  // struct Node { uint8_t tag; Node *next; } through a physical pointer.
  auto *Node = static_cast<SpvTypeStruct *>(
      M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Byte, Uint})));
  // The struct has to exist before a pointer to it can be made, so it starts with Uint as its
  // second member, and setSubType puts the pointer in that place afterwards.
  Node->setName("Node");
  SpvType *NodePointer = SpvType::getPointerTo(Node, /*PhysicalStorageBuffer*/ 5349);
  Node->getMemberDecorations(0).set(SpvDecoration::Offset, {SpvOperand::literal(0)});
  Node->getMemberDecorations(1).set(SpvDecoration::Offset, {SpvOperand::literal(8)});
  Node->setSubType(1, NodePointer);

  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(T.translateModule()) << Errors.text();
  // Read after translateModule but before the types are asked for, so that the flag found at the
  // end is known to come from the translateType calls.
  const uint32_t Before = T.getPipelineFlags();
  EXPECT_EQ(Before & PipelineFeature::PackSubDwordTypes, 0u);

  auto *Matrix = dyn_cast_or_null<StructType>(T.translateType(HalfMatrix));
  ASSERT_NE(Matrix, nullptr);
  EXPECT_TRUE(Matrix->getName().startswith("m2x2")) << Matrix->getName().str();
  EXPECT_TRUE(Matrix->getName().endswith("Dh")) << Matrix->getName().str();

  auto *LlvmNode = dyn_cast_or_null<StructType>(T.translateType(Node));
  ASSERT_NE(LlvmNode, nullptr) << Errors.text();
  EXPECT_EQ(printType(LlvmNode->getElementType(0)), "i8");
  // The tag ends at byte 1 and the pointer starts at byte 8, so padding may stand between them;
  // taking the last element avoids counting it.
  auto *Next = dyn_cast<PointerType>(LlvmNode->elements().back());
  ASSERT_NE(Next, nullptr);
  // Compares identity: the pointer must lead back to this very struct and not to a second copy.
  // Translation therefore has to stop when it meets Node again inside itself.
  EXPECT_EQ(Next->getPointerElementType(), LlvmNode);
  EXPECT_NE(T.getPipelineFlags() & PipelineFeature::PackSubDwordTypes, 0u);
}

TEST_F(TranslateTypesTest, RayQueryInitialisers) {
  SpvModule &M = kernelModule();
  SpvType *Queries = SpvType::getArrayOfLength(M.getUintConstant(2), M.getRayQueryType(), {});
  auto *Variable =
      new SpvVariable(SpvType::getPointerTo(Queries, /*Private*/ 6), 6, nullptr, nullptr);
  M.addEntity(Variable, 0);
  Variable->setName("queries");
  // The location shows up as the first field, 3, in both elements of the initialiser expected
  // below, while the second field counts the elements, 0 and 1.
  Variable->setDecoration(SpvDecoration::Location, {SpvOperand::literal(3)});
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(T.translateModule()) << Errors.text();
  GlobalVariable *G = T.translateGlobalVariable(Variable);
  ASSERT_NE(G, nullptr);
  ASSERT_TRUE(G->hasInitializer());
  std::string Text;
  raw_string_ostream OS(Text);
  G->getInitializer()->print(OS);
  EXPECT_EQ(OS.str(), "[2 x %\"VEM::RayQueryType\"] [%\"VEM::RayQueryType\" { i32 3, i32 0, "
                      "i8 addrspace(1)* undef }, %\"VEM::RayQueryType\" { i32 3, i32 1, i8 "
                      "addrspace(1)* undef }]");
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

#ifdef SPV_TRANSLATE_SHADER_DIR

TEST_F(TranslateTypesTest, NamedBuiltinCalls) {
  SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/empty.frag.spv");
  SpvType *Float = M.getFloatType(32);
  SpvType *Vec2 = SpvType::getVectorOf(2, Float);
  SpvType *Image = SpvType::getImageTypeFor(Float, 1, 0, false, false, 1, 0, 0);
  SpvType *SampledImage = SpvType::getSampledImageType(*Float, Image);
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(T.translateModule()) << Errors.text();
  Module &L = *T.getLlvmModule();
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 GlobalValue::ExternalLinkage, "calls", L);
  // callBuiltin inserts its calls through this builder, so it needs a block. The function is never
  // verified, which is why it can go without a terminator.
  T.getBuilder().SetInsertPoint(BasicBlock::Create(Ctx, "", F));
  Type *Handle = T.translateType(SampledImage);
  Type *Coordinate = T.translateType(Vec2);
  Type *Texel = FixedVectorType::get(Type::getFloatTy(Ctx), 4);
  // Undefined values are enough, since only the callee's name, its attributes and the translator's
  // records are checked.
  Value *Arguments[] = {UndefValue::get(Handle), UndefValue::get(Coordinate)};

  const struct {
    bool Mangle, Relaxed;
    const char *Prefix;
  } Cases[] = {
      {true, true, "_Z9l:texture"},
      {true, false, "_Z7texture"},
      {false, true, "texture"},
  };
  // The number in a mangled name is the length of what follows: "texture" gives 7, and the relaxed
  // form "l:texture" gives 9. Without mangling the relaxed flag has no effect on the name.
  for (const auto &C : Cases) {
    CallInst *Call =
        T.callBuiltin("texture", Arguments, {SampledImage, Vec2}, Texel, 5, C.Mangle, C.Relaxed);
    ASSERT_NE(Call, nullptr);
    const StringRef Name = Call->getCalledFunction()->getName();
    // Only the start is compared, as a mangled name goes on after the prefix; the unmangled one
    // must match in full.
    EXPECT_TRUE(Name.startswith(C.Prefix)) << Name.str();
    if (!C.Mangle) {
      EXPECT_EQ(Name, "texture");
    }
    EXPECT_TRUE(Call->getCalledFunction()->hasFnAttribute(Attribute::ReadOnly));
  }
  const uint32_t Lowering = PipelineFeature::LowerBuiltins |
                            PipelineFeature::InterproceduralInline | PipelineFeature::OptimiseLoops;
  // Masked so that other flags may be set too, while all three of these must be.
  EXPECT_EQ(T.getPipelineFlags() & Lowering, Lowering);

  // The count is a running total, so these checks depend on the order of the calls: the texture
  // calls leave it at 0, and each of the next two adds 4, whether its name is mangled or not.
  EXPECT_EQ(T.getReservedTemporaries(), 0u);
  T.callBuiltin("VEM::PatchConstLoad", {}, {}, Type::getInt32Ty(Ctx), 1, true, false);
  EXPECT_EQ(T.getReservedTemporaries(), 4u);
  T.callBuiltin("VEM::GETOCPValue", {}, {}, Type::getInt32Ty(Ctx), 1, false, false);
  EXPECT_EQ(T.getReservedTemporaries(), 8u);
}

#endif

} // namespace
} // namespace pxc::test
