// The module translation on glslang's modules: the frame of the LLVM module
// (layout, metadata, entry functions), the layout of translated types, and
// the failures that must end a compile with a message.
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "target/Analysis/APIKind.h"
#include "target/Analysis/SpvDecorations.h"
#include "target/ZYTDataLayouts.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;

namespace pxc::test {
namespace {

// Translates shader modules and examines the resulting LLVM module as objects: metadata,
// attributes, globals, struct layouts and the instructions of single blocks, with text searches
// where names suffice. A typical test reads and names a module with readShader, may then change a
// decoration or the driver's request, creates a translator on it and calls translate, which also
// verifies the output and parses its printout again. Such changes have to come before the
// translation. The translated module is reached through the translator, which must outlive the
// references taken from it. The last two tests check static helpers and need no shader.
std::string print(const Type *T) {
  std::string Text;
  raw_string_ostream OS(Text);
  T->print(OS);
  return OS.str();
}

// Serves two ends: the text goes into failure messages and, in translate, through the IR parser.
std::string print(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return OS.str();
}

// Reading and translating are separate helpers so that a test can alter the module in between, for
// instance to give a variable another built-in.
class TranslateModuleTest : public SpvShaderModuleTest {
protected:
#ifdef SPV_TRANSLATE_SHADER_DIR
  // Reads a module of shaders/ and gives every object its default name, as
  // the compile driver does before the steps.
  SpvModule &readShader(const std::string &Name) {
    SpvModule &M = readFile(std::string(SPV_TRANSLATE_SHADER_DIR) + "/" + Name + ".spv");
    // Sorted first, so that the default names follow the serial order and not the order of the
    // set.
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    std::sort(Objects.begin(), Objects.end(), SpvSerialOrder());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    return M;
  }
#endif

  // Translates; a translated module must verify, and its printed form must
  // read back through the IR parser (no triple, typed attributes).
  bool translate(SpvToLlvmTranslator &T) {
    // A failed translation is passed on as false without looking at the module; the tests assert
    // on the result. Problems found in a translated module are recorded as test failures but do
    // not change the answer.
    const bool Translated = T.translateModule();
    if (Translated) {
      std::string Problems;
      raw_string_ostream OS(Problems);
      EXPECT_FALSE(verifyModule(*T.getLlvmModule(), &OS)) << OS.str();
      // A context of its own keeps the parsed struct types from meeting those of the same name in
      // Ctx, where they would be renamed. It is declared before Read, so it is destroyed after the
      // module that lives in it.
      LLVMContext ReadCtx;
      SMDiagnostic Diagnostic;
      std::unique_ptr<Module> Read =
          parseAssemblyString(print(*T.getLlvmModule()), Diagnostic, ReadCtx);
      EXPECT_NE(Read, nullptr) << Diagnostic.getMessage().str();
      // The parser drops debug information whose version flag is absent or different and still
      // succeeds. The comparison of compile units below catches that loss.
      if (Read) {
        EXPECT_FALSE(verifyModule(*Read, &errs()));
        // Debug information survives the reading.
        EXPECT_EQ(Read->debug_compile_units().empty(),
                  T.getLlvmModule()->debug_compile_units().empty());
      }
    }
    return Translated;
  }
};

#ifdef SPV_TRANSLATE_SHADER_DIR

// Follows the smallest compute shader through the whole frame. Its single block shows that a main
// with nothing to hand over gets no separate exit block.
TEST_F(TranslateModuleTest, ComputeModuleFrame) {
  SpvModule &M = readShader("empty.comp");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Module &L = *T.getLlvmModule();
  EXPECT_EQ(L.getName(), "SpvModule");
  EXPECT_EQ(L.getDataLayoutStr(), GraphicsDataLayout);
  EXPECT_TRUE(L.getTargetTriple().empty());
  // Compared for equality, so a flag set without need fails the test as well as a missing one.
  EXPECT_EQ(T.getPipelineFlags(),
            PipelineFeature::VulkanModule | PipelineFeature::TessControlCleanup);

  // The entry point is exported under its mangled name, in which 4 is the length of "main".
  const Function *Main = L.getFunction("_Z4main");
  ASSERT_NE(Main, nullptr) << print(L);
  EXPECT_EQ(Main->getLinkage(), GlobalValue::ExternalLinkage);
  EXPECT_TRUE(Main->hasFnAttribute(Attribute::NoUnwind));
  ASSERT_EQ(Main->size(), 1u);
  EXPECT_TRUE(isa<ReturnInst>(Main->getEntryBlock().getTerminator()));

  EXPECT_NE(L.getNamedMetadata("SPV.API.talq"), nullptr);
  EXPECT_EQ(getAPIKind(L), API_Vulkan);
  // The three sizes are stored as decimal strings in the order x, y, z, not as integer constants.
  const NamedMDNode *Size = L.getNamedMetadata("GLSL.API.work_group_size");
  ASSERT_NE(Size, nullptr);
  const MDNode *XYZ = Size->getOperand(0);
  ASSERT_EQ(XYZ->getNumOperands(), 3u);
  EXPECT_EQ(cast<MDString>(XYZ->getOperand(0))->getString(), "8");
  EXPECT_EQ(cast<MDString>(XYZ->getOperand(1))->getString(), "1");
  EXPECT_EQ(cast<MDString>(XYZ->getOperand(2))->getString(), "4");

  const NamedMDNode *Entries = L.getNamedMetadata("SPV.EntryPoints");
  ASSERT_NE(Entries, nullptr);
  ASSERT_EQ(Entries->getNumOperands(), 1u);
  // Operand 0 of an entry is the function itself; operand 1 is a pair of the key "ExeModel" and
  // the name of the execution model.
  const MDNode *Entry = Entries->getOperand(0);
  EXPECT_EQ(cast<ValueAsMetadata>(Entry->getOperand(0))->getValue(), Main);
  const auto *Model = cast<MDNode>(Entry->getOperand(1));
  EXPECT_EQ(cast<MDString>(Model->getOperand(0))->getString(), "ExeModel");
  EXPECT_EQ(cast<MDString>(Model->getOperand(1))->getString(), "GLCompute");

  // The patch size and the reserved temporaries must be absent from this module, while the mediump
  // packing node is written for a compute shader too.
  EXPECT_EQ(L.getNamedMetadata("SPV.API.output_patch_size"), nullptr);
  EXPECT_NE(L.getNamedMetadata("pack_mediump_vertexoutput"), nullptr);
  EXPECT_EQ(L.getNamedMetadata("Temporaries.reserved"), nullptr);
}

TEST_F(TranslateModuleTest, KernelModelWritesNoMetadata) {
  // A module without entry point reads as a Kernel module.
  SpvModule &M = readShader("empty.comp");
  // A graphics module first, for contrast: it allows reassociation, which the Kernel module below
  // must not.
  SpvToLlvmTranslator Graphics(M, Ctx);
  EXPECT_EQ(Graphics.getBuilder().getFastMathFlags().allowReassoc(), true);

  // Built in memory and without an entry point, which is what makes it read as a Kernel module.
  SpvModule Empty;
  SpvToLlvmTranslator T(Empty, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  // None of the API, entry point or work-group nodes of a graphics module may be written.
  EXPECT_TRUE(T.getLlvmModule()->named_metadata_empty());
  // Contraction is the one relaxation checked as allowed; reassociation and the assumption that no
  // NaN occurs must be off.
  const FastMathFlags Flags = T.getBuilder().getFastMathFlags();
  EXPECT_TRUE(Flags.allowContract());
  EXPECT_FALSE(Flags.allowReassoc());
  EXPECT_FALSE(Flags.noNaNs());
}

TEST_F(TranslateModuleTest, FragmentModuleMetadata) {
  SpvModule &M = readShader("empty.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Module &L = *T.getLlvmModule();
  const MDNode *Entry = L.getNamedMetadata("SPV.EntryPoints")->getOperand(0);
  EXPECT_EQ(cast<MDString>(cast<MDNode>(Entry->getOperand(1))->getOperand(1))->getString(),
            "Fragment");
  // The work-group size is written for a fragment shader too, with "1" in x.
  const MDNode *Size = L.getNamedMetadata("GLSL.API.work_group_size")->getOperand(0);
  EXPECT_EQ(cast<MDString>(Size->getOperand(0))->getString(), "1");
  // The driver's fragment flag is what "StaticConst.reserved" carries.
  const uint32_t Flag = Context.getFragmentFlag();
  const NamedMDNode *Reserved = L.getNamedMetadata("StaticConst.reserved");
  if (Flag) {
    ASSERT_NE(Reserved, nullptr);
    const auto *Value =
        cast<ConstantAsMetadata>(Reserved->getOperand(0)->getOperand(0))->getValue();
    EXPECT_EQ(cast<ConstantInt>(Value)->getZExtValue(), Flag);
  } else {
    EXPECT_EQ(Reserved, nullptr);
  }
}

// A descriptor the pipeline layout lacks fails the translation: the lookup
// reports to the channel and answers 0, and success would hide that.
TEST_F(TranslateModuleTest, DescriptorsMissingFromTheLayoutFailTheTranslation) {
  SpvModule &M = readShader("layout.vert");
  // The sets are emptied after the shader has been read, and the layout is built anew before the
  // translator is created, so the module asks for descriptors that the layout no longer has.
  Driver.Sets.clear();
  Driver.build();
  SpvToLlvmTranslator T(M, Ctx);
  EXPECT_FALSE(T.translateModule());
  // Asserted, because the loop below would pass without checking anything if no error had been
  // reported.
  ASSERT_TRUE(Errors.hasErrors());
  for (const std::string &Error : Errors.errors())
    EXPECT_NE(Error.find("is not in the pipeline layout"), std::string::npos) << Error;
}

// Checks that members land at the byte offsets the shader demands. Gaps are filled with explicit
// i32 elements, so a member number and an element number differ, and getStructElementIndex maps
// the first to the second.
TEST_F(TranslateModuleTest, LaidOutTypesAndBody) {
  SpvModule &M = readShader("layout.vert");
  SpvToLlvmTranslator T(M, Ctx);
  // The fake layout covers the module's descriptors: nothing complains.
  EXPECT_TRUE(translate(T)) << Errors.text();
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();

  const Module &L = *T.getLlvmModule();
  const GlobalVariable *Ubo = nullptr, *Ssbo = nullptr, *Color = nullptr;
  // The names are matched by their beginning, which holds the length and name of the variable;
  // more of the linkage name follows it.
  for (const GlobalVariable &G : L.globals()) {
    if (G.getName().startswith("_I3ubo"))
      Ubo = &G;
    else if (G.getName().startswith("_I4ssbo"))
      Ssbo = &G;
    else if (G.getName().startswith("_I5color"))
      Color = &G;
  }
  ASSERT_NE(Ubo, nullptr) << print(L);
  ASSERT_NE(Ssbo, nullptr) << print(L);
  ASSERT_NE(Color, nullptr) << print(L);
  EXPECT_EQ(Ubo->getAddressSpace(), 10u);
  // Both buffers share one address space, so the constant flag is what tells the read-only one
  // from the writable one.
  EXPECT_TRUE(Ubo->isConstant());
  EXPECT_EQ(Ssbo->getAddressSpace(), 10u); // a BufferBlock of Uniform storage
  EXPECT_FALSE(Ssbo->isConstant());
  EXPECT_EQ(Color->getAddressSpace(), 13u);

  // { float a; vec3 b } at 0 and 16, float[3] of stride 16 at 32, a mat3 of
  // stride 16 at 80 and a row-major mat2x3 of stride 16 at 128.
  const auto *Std140 = cast<StructType>(Ubo->getValueType());
  EXPECT_EQ(print(Std140->getElementType(0)), "float");
  EXPECT_EQ(print(Std140->getElementType(1)), "i32");
  EXPECT_EQ(print(Std140->getElementType(4)), "<3 x float>");
  // The float fills bytes 0 to 3 and three i32 fill 4 to 15, so the vec3 at byte 16 is element 4
  // although it is member 1.
  EXPECT_EQ(T.getStructElementIndex(const_cast<StructType *>(Std140), 1), 4u);
  const uint32_t Strided = T.getStructElementIndex(const_cast<StructType *>(Std140), 2);
  // A stride of 16 for a 4-byte float leaves 12 bytes, which become the three i32 behind it.
  EXPECT_EQ(print(Std140->getElementType(Strided)), "[3 x { float, i32, i32, i32 }]");
  const uint32_t M33 = T.getStructElementIndex(const_cast<StructType *>(Std140), 3);
  // Three columns of 12 bytes, each followed by 4 bytes of padding to reach the stride of 16.
  EXPECT_EQ(Std140->getElementType(M33)->getStructName(), "m3x3p4");
  EXPECT_EQ(print(cast<StructType>(Std140->getElementType(M33))->getElementType(0)),
            "[3 x { <3 x float>, i32 }]");
  const uint32_t M23 = T.getStructElementIndex(const_cast<StructType *>(Std140), 4);
  // A row-major matrix is stored by rows, so the two columns of three become three vectors of two
  // floats. Each takes 8 bytes and 8 more of padding.
  EXPECT_EQ(Std140->getElementType(M23)->getStructName(), "m3x2p8");
  EXPECT_EQ(print(cast<StructType>(Std140->getElementType(M23))->getElementType(0)),
            "[3 x { <2 x float>, i32, i32 }]");
  const DataLayout &DL = L.getDataLayout();
  // The right elements could still sit at wrong places if the data layout added alignment of its
  // own, so the offsets are asked for too. They follow from the strides: 32 + 3 * 16 = 80 and 80 +
  // 3 * 16 = 128.
  const StructLayout *Layout = DL.getStructLayout(const_cast<StructType *>(Std140));
  EXPECT_EQ(Layout->getElementOffset(Strided), 32u);
  EXPECT_EQ(Layout->getElementOffset(M33), 80u);
  EXPECT_EQ(Layout->getElementOffset(M23), 128u);

  const auto *Runtime = cast<StructType>(Ssbo->getValueType());
  // A runtime array has no length in the type, so it becomes an array of zero elements and has to
  // be the last one of its struct.
  EXPECT_EQ(print(Runtime->elements().back()), "[0 x <4 x float>]");
  EXPECT_EQ(DL.getStructLayout(const_cast<StructType *>(Runtime))
                ->getElementOffset(Runtime->getNumElements() - 1),
            16u);
}

#ifdef SPV_TRANSLATE_ASSEMBLED

std::string printFunction(const Function &F) {
  std::string Text;
  raw_string_ostream OS(Text);
  F.print(OS);
  return OS.str();
}

// The entry block's instructions, one per line, without value names.
std::vector<std::string> opcodesOf(const BasicBlock &Block) {
  std::vector<std::string> Opcodes;
  for (const Instruction &I : Block)
    Opcodes.push_back(I.getOpcodeName());
  return Opcodes;
}

// Runs one shader with three sub-group sizes. The lane is 0 for size 1, the instance number modulo
// 32 for size 32 and the whole instance number for size 128, so number 70 is lane 6 in the second
// case and lane 70 in the third.
TEST_F(TranslateModuleTest, WorkItemBuiltInsAndLaneMasks) {
  const struct {
    uint32_t SubgroupSize;
    bool LoadsInstance;   // the lane is the instance number, or a part of it
    const char *MaskBits; // the mask integer type
  } Cases[] = {{1, false, "i32"}, {32, true, "i32"}, {128, true, "i128"}};
  for (const auto &C : Cases) {
    Driver.Request.subgroupSize = C.SubgroupSize;
    // Read again in each round, since the decoration is changed below and the request differs.
    SpvModule &M = readShader("builtins.comp");
    SpvVariable *Instance = variable("instance");
    ASSERT_NE(Instance, nullptr);
    // The decoration is replaced first and then registered with the module; both happen before the
    // translator is created.
    Instance->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(5598)});
    M.registerBuiltInsOf(Instance, true);
    SpvToLlvmTranslator T(M, Ctx);
    ASSERT_TRUE(translate(T)) << Errors.text();
    const Module &L = *T.getLlvmModule();
    const Function *Main = L.getFunction("_Z4main");
    ASSERT_NE(Main, nullptr);
    const std::string Text = printFunction(*Main);
    // Attaches the function's text to the failures that follow in this round.
    SCOPED_TRACE(Text);

    // One call per lane of LocalInvocationId, with the work-group size as
    // range, and the index x + z * 8 (y has size 1 and is skipped).
    std::vector<uint64_t> Ranges;
    for (const Instruction &I : Main->getEntryBlock())
      if (const auto *Call = dyn_cast<CallInst>(&I))
        if (Call->getCalledFunction()->getName().startswith("llvm.zyt.ugetlocalid")) {
          const MDNode *Range = Call->getMetadata(LLVMContext::MD_range);
          ASSERT_NE(Range, nullptr);
          // Operand 1 of a range is its exclusive upper bound, so a work-group size of 8 stands
          // for the ids 0 to 7.
          Ranges.push_back(mdconst::extract<ConstantInt>(Range->getOperand(1))->getZExtValue());
        }
    // The exact list also pins the order x, y, z and that each lane is fetched just once.
    EXPECT_EQ(Ranges, (std::vector<uint64_t>{8, 1, 4}));
    EXPECT_NE(Text.find("extractelement <3 x i32> %"), std::string::npos);
    EXPECT_EQ(Text.find("extractelement <3 x i32> %7, i64 1"), std::string::npos)
        << "lane y is read";
    // The index multiplies z by the x size: x = 3 and z = 2 give 3 + 2 * 8 = 19.
    EXPECT_NE(Text.find("mul i32 %"), std::string::npos);
    EXPECT_NE(Text.find(", 8\n"), std::string::npos);

    EXPECT_NE(Text.find("::VEM::GetInstanceNum"), std::string::npos);
    EXPECT_NE(Text.find("!range"), std::string::npos);
    // With one lane per sub-group the masks fold to constants.
    EXPECT_EQ(Text.find(std::string("shl ") + C.MaskBits + " 1") != std::string::npos,
              C.SubgroupSize > 1);
    // A remainder is needed for 32 lanes alone: with one lane the result is the constant 0, and
    // with 128 the instance number is already the lane.
    EXPECT_EQ(Text.find("urem i32") != std::string::npos, C.SubgroupSize == 32);
    if (C.SubgroupSize == 1) {
      EXPECT_NE(Text.find("store i32 0, i32* @_I4lanej"), std::string::npos);
      // Lane 0 has bit 0 in its equality mask, hence 1 in the first component and 0 in the others.
      EXPECT_NE(Text.find("store <4 x i32> <i32 1, i32 0, i32 0, i32 0>, <4 x i32>* @_I7eq_mask"),
                std::string::npos);
    }
    // Masks past the sub-group's lanes keep their upper components 0.
    EXPECT_EQ(Text.find("lshr " + std::string(C.MaskBits)) != std::string::npos,
              C.SubgroupSize > 32);
  }
}

// The return in main's body is turned into a branch to a block named "Epilog", which loads the
// depth the shader wrote and passes it to the link-out call before returning.
TEST_F(TranslateModuleTest, EpilogueHandsOverTheDepth) {
  SpvModule &M = readShader("epilog.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Function *Main = T.getLlvmModule()->getFunction("_Z4main");
  ASSERT_NE(Main, nullptr);
  ASSERT_EQ(Main->size(), 2u) << printFunction(*Main);
  const BasicBlock &Epilog = Main->back();
  EXPECT_EQ(Epilog.getName(), "Epilog");
  EXPECT_EQ(opcodesOf(Epilog), (std::vector<std::string>{"load", "call", "ret"}));
  // The block begins with the load, so the instruction after it is the call.
  const auto *Call = cast<CallInst>(Epilog.getFirstNonPHI()->getNextNode());
  EXPECT_EQ(Call->getCalledFunction()->getName(), "_Z25VEM::SaveLinkOutFragDepthf");
  const auto *Branch = dyn_cast<BranchInst>(Main->front().getTerminator());
  ASSERT_NE(Branch, nullptr);
  EXPECT_EQ(Branch->getSuccessor(0), &Epilog);
}

// With early fragment tests the depth is decided before the shader runs and a written depth has no
// effect, so main keeps its return and gets no second block.
TEST_F(TranslateModuleTest, NoEpilogueWithEarlyFragmentTests) {
  SpvModule &M = readShader("epilog_early.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Function *Main = T.getLlvmModule()->getFunction("_Z4main");
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(Main->size(), 1u) << printFunction(*Main);
  EXPECT_TRUE(isa<ReturnInst>(Main->front().getTerminator()));
}

// The scopes a list names, by name.
std::vector<std::string> scopeNames(const MDNode *List) {
  // A missing list gives no names, so a comparison with an expected scope fails cleanly instead of
  // reading through a null pointer.
  std::vector<std::string> Names;
  if (!List)
    return Names;
  // A named scope is !{!"name", domain}.
  for (const MDOperand &Scope : List->operands())
    Names.push_back(cast<MDString>(cast<MDNode>(Scope)->getOperand(0))->getString().str());
  return Names;
}

// Adds a function of its own to the translated module and emits accesses into it, which gives full
// control over the pointer object each access is attributed to.
TEST_F(TranslateModuleTest, StorageBufferAliasScopes) {
  SpvModule &M = readShader("buffers.comp");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(T.translateModule()) << Errors.text();
  Module &L = *T.getLlvmModule();
  // Looks through the instructions of two opcodes and then the constants, because a searched name
  // may belong to either kind. A name found in neither gives null, which the assertion below
  // catches.
  auto chain = [&](const std::string &Name) -> SpvObject * {
    for (uint32_t Opcode : {65u, 1u})
      for (SpvInstruction *Inst : M.instructionsWithOpcode(Opcode))
        if (Inst->getName() == Name)
          return Inst;
    for (SpvObject *Constant : M.getConstants())
      if (Constant->getName() == Name)
        return Constant;
    return nullptr;
  };
  SpvObject *PlainChain = chain("plain_chain");
  SpvObject *LoadedChain = chain("loaded_chain");
  SpvObject *Unknown = chain("unknown");
  ASSERT_TRUE(PlainChain && LoadedChain && Unknown);
  GlobalVariable *Plain = cast<GlobalVariable>(L.getNamedValue(variable("plain")->getLinkName()));

  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 GlobalValue::ExternalLinkage, "accesses", L);
  // loadWithAccess and storeWithAccess emit through the translator's own builder, so that builder
  // has to be moved into the new block first.
  T.getBuilder().SetInsertPoint(BasicBlock::Create(Ctx, "", F));
  Type *I32 = Type::getInt32Ty(Ctx);
  // The three accesses share this address on purpose: the scopes must follow from the SPIR-V
  // object passed last, not from the LLVM pointer.
  Value *Address = T.getBuilder().CreateConstInBoundsGEP2_32(Plain->getValueType(), Plain, 0, 1);
  LoadInst *FromPlain = T.loadWithAccess(I32, Address, {}, PlainChain);
  StoreInst *ToShared = T.storeWithAccess(FromPlain, Address, {}, LoadedChain);
  StoreInst *ToUnknown = T.storeWithAccess(FromPlain, Address, {}, Unknown);
  T.getBuilder().CreateRetVoid();
  std::string Problems;
  raw_string_ostream OS(Problems);
  EXPECT_FALSE(verifyFunction(*F, &OS)) << OS.str();

  // A buffer addressed directly has a scope of its own and is declared not to alias the scope
  // shared by the aliased buffers. The access through a loaded pointer carries the same two lists
  // the other way round.
  EXPECT_EQ(scopeNames(FromPlain->getMetadata(LLVMContext::MD_alias_scope)),
            (std::vector<std::string>{"AliasScopeplain"}));
  EXPECT_EQ(scopeNames(FromPlain->getMetadata(LLVMContext::MD_noalias)),
            (std::vector<std::string>{"AliasScopeAliasedSSBO"}));
  EXPECT_EQ(scopeNames(ToShared->getMetadata(LLVMContext::MD_alias_scope)),
            (std::vector<std::string>{"AliasScopeAliasedSSBO"}));
  EXPECT_EQ(scopeNames(ToShared->getMetadata(LLVMContext::MD_noalias)),
            (std::vector<std::string>{"AliasScopeplain"}));
  // One list per set of scopes.
  EXPECT_EQ(FromPlain->getMetadata(LLVMContext::MD_alias_scope),
            ToShared->getMetadata(LLVMContext::MD_noalias));
  // When the origin of the pointer cannot be told, the access carries neither list, and LLVM must
  // assume that it may alias any other.
  EXPECT_EQ(ToUnknown->getMetadata(LLVMContext::MD_alias_scope), nullptr);
  EXPECT_EQ(ToUnknown->getMetadata(LLVMContext::MD_noalias), nullptr);
}

// The helper's attributes come from its SPIR-V declaration, and the calls also have to switch on
// the inlining flags of the pipeline.
TEST_F(TranslateModuleTest, ExportedFunctionAttributes) {
  SpvModule &M = readShader("functions.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  // The linkage name is kept as it stands.
  const Function *Helper = T.getLlvmModule()->getFunction("helper_export");
  ASSERT_NE(Helper, nullptr) << print(*T.getLlvmModule());
  EXPECT_EQ(Helper->getLinkage(), GlobalValue::ExternalLinkage);
  EXPECT_TRUE(Helper->hasFnAttribute(Attribute::AlwaysInline));
  EXPECT_TRUE(Helper->hasFnAttribute(Attribute::ReadOnly));
  EXPECT_FALSE(Helper->hasFnAttribute(Attribute::NoInline));
  // By value with its pointee type, and the alignment of the decoration.
  ASSERT_NE(Helper->getParamByValType(0), nullptr);
  // The pointee type is recorded with the attribute, since a by-value parameter needs it to know
  // how much is copied.
  EXPECT_EQ(Helper->getParamByValType(0)->getStructName(), "Pair");
  EXPECT_EQ(Helper->getParamAlign(0), MaybeAlign(16));
  EXPECT_TRUE(Helper->hasParamAttribute(1, Attribute::ZExt));
  EXPECT_EQ(Helper->getArg(0)->getName(), "byval");
  const uint32_t Inlining = PipelineFeature::InlineCalls | PipelineFeature::InterproceduralInline;
  // Compared with the whole mask, so both flags must be set; a test against zero would be content
  // with one.
  EXPECT_EQ(T.getPipelineFlags() & Inlining, Inlining);
}

TEST_F(TranslateModuleTest, SourceTextGivesDebugInformation) {
  SpvModule &M = readShader("debug.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Module &L = *T.getLlvmModule();
  const Function *Main = L.getFunction("_Z4main");
  ASSERT_NE(Main, nullptr);
  const DISubprogram *Subprogram = Main->getSubprogram();
  ASSERT_NE(Subprogram, nullptr);
  EXPECT_EQ(Subprogram->getName(), "main");
  EXPECT_EQ(Subprogram->getLinkageName(), "_Z4main");
  EXPECT_TRUE(Subprogram->isDefinition());
  EXPECT_EQ(Subprogram->getUnit()->getProducer(), "spvcompiler");
  EXPECT_EQ(Subprogram->getFile()->getFilename(), "shader.frag");
  // The location is read from the terminator, which shows that even the return carries the line
  // and column given in the module.
  const DebugLoc &Location = Main->getEntryBlock().getTerminator()->getDebugLoc();
  ASSERT_TRUE(Location);
  EXPECT_EQ(Location.getLine(), 5u);
  EXPECT_EQ(Location.getCol(), 7u);
  // The scope is compared by address: it has to be the very subprogram attached to main.
  EXPECT_EQ(Location->getScope(), Subprogram);

  // The helper's parameter points to S, whose members carry their names
  // and offsets.
  const Function *Helper = L.getFunction("helper");
  ASSERT_NE(Helper, nullptr);
  ASSERT_NE(Helper->getSubprogram(), nullptr);
  // Element 0 of a subroutine's type list is the return type, so the first parameter is element 1.
  // The list may hold null for void, hence the casts below that accept null.
  DITypeRefArray Types = Helper->getSubprogram()->getType()->getTypeArray();
  ASSERT_EQ(Types.size(), 2u);
  const auto *Pointer = dyn_cast_or_null<DIDerivedType>(Types[1]);
  ASSERT_NE(Pointer, nullptr);
  const auto *Struct = dyn_cast_or_null<DICompositeType>(Pointer->getBaseType());
  ASSERT_NE(Struct, nullptr);
  EXPECT_EQ(Struct->getName(), "S");
  ASSERT_EQ(Struct->getElements().size(), 2u);
  const auto *Next = cast<DIDerivedType>(Struct->getElements()[1]);
  EXPECT_EQ(Next->getName(), "next");
  // Debug information counts in bits, so a member at byte 4 has offset 32.
  EXPECT_EQ(Next->getOffsetInBits(), 32u);
}

// The counterpart of the test above: without source text neither a function nor an instruction may
// carry debug information.
TEST_F(TranslateModuleTest, NoSourceTextNoDebugInformation) {
  SpvModule &M = readShader("functions.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  for (const Function &F : *T.getLlvmModule()) {
    EXPECT_EQ(F.getSubprogram(), nullptr);
    for (const BasicBlock &Block : F)
      for (const Instruction &I : Block)
        EXPECT_FALSE(I.getDebugLoc());
  }
}

// Covers initialisers, address spaces and alignment of module variables, and the clamp applied to
// the point size in the epilogue.
TEST_F(TranslateModuleTest, GlobalVariablesAndThePointSizeClamp) {
  SpvModule &M = readShader("variables.vert");
  SpvVariable *PointSize = variable("point_size");
  ASSERT_NE(PointSize, nullptr);
  // As with the instance number, the built-in is set by its number and then registered, before the
  // translator exists.
  PointSize->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(5574)});
  M.registerBuiltInsOf(PointSize, true);
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Module &L = *T.getLlvmModule();
  // The LLVM global bears the variable's link name, so the lookup goes through the SPIR-V
  // variable.
  auto global = [&](const char *Name) { return L.getNamedGlobal(variable(Name)->getLinkName()); };
  // Workgroup memory keeps only a null initialiser.
  const GlobalVariable *Value = global("shared_value");
  ASSERT_NE(Value, nullptr);
  EXPECT_EQ(Value->getAddressSpace(), 3u);
  // The variable itself is still created; just its value is left out.
  EXPECT_FALSE(Value->hasInitializer());
  const GlobalVariable *Null = global("shared_null");
  ASSERT_NE(Null, nullptr);
  ASSERT_TRUE(Null->hasInitializer());
  EXPECT_TRUE(Null->getInitializer()->isNullValue());
  // A private 16-bit variable is aligned to 4 bytes.
  const GlobalVariable *Narrow = global("narrow");
  ASSERT_NE(Narrow, nullptr);
  EXPECT_EQ(Narrow->getAddressSpace(), 0u);
  EXPECT_TRUE(Narrow->hasInternalLinkage());
  // Two bytes would be enough for the type, so the alignment has to be set explicitly.
  EXPECT_EQ(Narrow->getAlign(), MaybeAlign(4));
  EXPECT_NE(T.getPipelineFlags() & PipelineFeature::PackSubDwordTypes, 0u);

  // The point size is clamped to 511 on the way out.
  const GlobalVariable *Size = global("point_size");
  ASSERT_NE(Size, nullptr);
  EXPECT_EQ(Size->getAddressSpace(), 13u);
  const Function *Main = L.getFunction("_Z4main");
  ASSERT_NE(Main, nullptr);
  const BasicBlock &Epilog = Main->back();
  ASSERT_EQ(Epilog.getName(), "Epilog");
  EXPECT_EQ(opcodesOf(Epilog),
            (std::vector<std::string>{"load", "fcmp", "select", "store", "ret"}));
  // The load is first in the block and the compare second. A size of 600 is greater than 511 and
  // gets replaced, while 511 itself passes unchanged. The compare is ordered, so it is false for a
  // NaN.
  const auto *Compare = cast<FCmpInst>(Epilog.front().getNextNode());
  EXPECT_EQ(Compare->getPredicate(), CmpInst::FCMP_OGT);
  EXPECT_EQ(cast<ConstantFP>(Compare->getOperand(1))->getValueAPF().convertToFloat(), 511.0f);
}

TEST_F(TranslateModuleTest, TessellationControlFlagsAndPatchSize) {
  SpvModule &M = readShader("patch.tesc");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  using namespace PipelineFeature;
  // Equality again, so the flags of this stage are pinned as a complete set.
  EXPECT_EQ(T.getPipelineFlags(),
            VulkanModule | TessControlCleanup | TessControlLoops | EmulateDoubles);
  const NamedMDNode *PatchSize = T.getLlvmModule()->getNamedMetadata("SPV.API.output_patch_size");
  ASSERT_NE(PatchSize, nullptr);
  // Written as decimal text like the work-group size, and unsigned: 2^32 - 1 must not appear as
  // -1.
  EXPECT_EQ(cast<MDString>(PatchSize->getOperand(0)->getOperand(0))->getString(), "4294967295");
}

// Two variables, one of them initialised: the allocas stand together at the start of the entry
// block and the initialising store follows them.
TEST_F(TranslateModuleTest, FunctionVariablesAndTheirInitialisers) {
  SpvModule &M = readShader("locals.frag");
  SpvToLlvmTranslator T(M, Ctx);
  ASSERT_TRUE(translate(T)) << Errors.text();
  const Function *Main = T.getLlvmModule()->getFunction("_Z4main");
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(opcodesOf(Main->getEntryBlock()),
            (std::vector<std::string>{"alloca", "alloca", "store", "ret"}));
  const auto &Pair = cast<AllocaInst>(Main->getEntryBlock().front());
  EXPECT_EQ(Pair.getName(), "pair");
  EXPECT_EQ(Pair.getAllocatedType()->getStructName(), "Pair");
  // Skips the second alloca to reach the store, which writes the whole struct as one constant and
  // not member by member.
  const auto *Store = cast<StoreInst>(Pair.getNextNode()->getNextNode());
  EXPECT_EQ(Store->getPointerOperand(), &Pair);
  EXPECT_TRUE(isa<ConstantStruct>(Store->getValueOperand()));
  EXPECT_NE(T.getPipelineFlags() & PipelineFeature::PromoteReadOnlyAllocas, 0u);
}

// Two opposite settings of the request go through the same shader. What one case must contain is
// largely what the other must not, so an option that has no effect fails in one of them. Forced
// front facing does not remove the built-in's value but combines it with true.
TEST_F(TranslateModuleTest, FragmentInputsAndTheSampleMask) {
  const struct {
    uint8_t ForceFrontFacing, ForceSampleRate;
    uint32_t SampleCount, CoverageFilter;
    // Part of the function's text that must occur, and part that must not.
    std::vector<const char *> Present, Absent;
  } Cases[] = {
      {0,
       0,
       0,
       0,
       {"@\"VEM::GetFragCoord\"", "call i1 @\"VEM::GetFrontFacing\"",
        "VEM::SaveSampleMask.PixelRate", "@\"_Z26VEM::SaveLinkOutSampleMaski\""},
       {"GetSampleFragCoord", "or i1 true", ", 1\n", "SampleRate"}},
      // Forced front facing, per-sample shading and a coverage filter.
      {1,
       1,
       4,
       1,
       {"@\"VEM::GetSampleFragCoord\"", "or i1 true", "VEM::SaveSampleMask.SampleRate", ", 1\n"},
       {"@\"VEM::GetFragCoord\"", "PixelRate"}},
  };
  for (const auto &C : Cases) {
    // The four options are set anew in each round, so nothing carries over from the case before.
    Driver.Request.frontFacing = C.ForceFrontFacing;
    Driver.Request.forceSampleRateShading = C.ForceSampleRate;
    Driver.Request.sampleCount = C.SampleCount;
    Driver.Request.coverageMaskFilter = C.CoverageFilter;
    SpvModule &M = readShader("fragment_inputs.frag");
    SpvToLlvmTranslator T(M, Ctx);
    ASSERT_TRUE(translate(T)) << Errors.text();
    const Function *Main = T.getLlvmModule()->getFunction("_Z4main");
    ASSERT_NE(Main, nullptr);
    const std::string Text = printFunction(*Main);
    SCOPED_TRACE(Text);
    for (const char *Part : C.Present)
      EXPECT_NE(Text.find(Part), std::string::npos) << Part;
    for (const char *Part : C.Absent)
      EXPECT_EQ(Text.find(Part), std::string::npos) << Part;
    // The sample mask is an output, so both settings need the exit block.
    EXPECT_EQ(Main->back().getName(), "Epilog");
  }
}

#endif // SPV_TRANSLATE_ASSEMBLED
#endif // SPV_TRANSLATE_SHADER_DIR

// Scope names are registered per context, and asking twice for a name gives the same number. The
// expected values can therefore be taken from Ctx before the translator's function sees it.
TEST(TranslatorSyncScope, ScopesAsTheWriterKnowsThem) {
  LLVMContext Ctx;
  const SyncScope::ID WorkGroup = Ctx.getOrInsertSyncScopeID("work_group");
  const struct {
    uint32_t Scope;
    SyncScope::ID Expected;
  } Cases[] = {
      {0, Ctx.getOrInsertSyncScopeID("all_svm_devices")},
      {1, SyncScope::System},
      {2, WorkGroup},
      // Sub-group operations keep their ordering between invocations.
      {3, WorkGroup},
      {4, SyncScope::SingleThread},
      {5, SyncScope::System},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(SpvToLlvmTranslator::getSyncScope(Ctx, C.Scope), C.Expected) << C.Scope;
}

// The answer is the largest power of two that divides the value, its lowest set bit: 20 is 16 + 4
// and gives 4, while 3 is odd and gives 1. Zero has no set bit and is answered with 1, so the
// result stays usable as an alignment.
TEST(TranslatorQueries, PowerOfTwoAlignment) {
  const std::pair<uint32_t, uint32_t> Cases[] = {{4, 4},  {20, 4},  {3, 1},
                                                 {12, 4}, {16, 16}, {0, 1}};
  for (const auto &[Value, Expected] : Cases)
    EXPECT_EQ(getPowerOfTwoAlignment(Value), Expected) << Value;
}

} // namespace
} // namespace pxc::test
