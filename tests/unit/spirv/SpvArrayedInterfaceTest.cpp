// rewriteArrayedInputsAndOutputs, rewriteWorkItemBuiltins,
// rewritePatchConstantAccesses and initTessLevels.
#include "SpvInterfaceStepFixture.h"

#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include <set>

using namespace pxc;
using namespace pxc::test;

namespace {

enum : uint32_t { OpFunctionCall = 57, OpPtrAccessChain = 67, OpIMul = 132 };

// Runs the interface rewrites on small shaders and reads the result back from the instructions:
// which base function is called, for which vertex, at which word offset.
class SpvArrayedInterfaceTest : public SpvInterfaceStepTest {
protected:
  SpvArrayedInterfaceTest() {
    // A pipeline with tessellation by default; the geometry tests replace the mask before they run
    // a rewrite.
    Driver.Request.stageMask = StageVertex | StageTessControl | StageTessEval | StageFragment;
  }
  // One vertex-record access: the base function's vertex argument, the
  // word offset and the type loaded or stored.
  struct RecordAccess {
    std::string Function;
    SpvObject *Vertex;
    SpvObject *Offset;
    SpvObject *Type;
    // Tells the two forms apart: for a store Type is the type of the value written, for a load it
    // is the result type.
    bool Store;
  };
  // The record accesses in block order of the entry point.
  std::vector<RecordAccess> recordAccesses() {
    // Works backwards from each load and store: pointer, optional bitcast, OpPtrAccessChain, then
    // the call that yields the record's base. Loads and stores whose pointer has another shape,
    // such as a plain variable, are skipped, so the counts in the tests cover record accesses
    // only.
    std::vector<RecordAccess> Accesses;
    for (SpvBlock *Block : Context.getModule()->getEntryPoints().front()->getBlocks())
      for (SpvInstruction *I = Block->getFirstInstruction(); I; I = I->getNext()) {
        if (I->getOpcode() != SpvOpLoad && I->getOpcode() != SpvOpStore)
          continue;
        SpvObject *Pointer = I->getOperand(0).getObject();
        auto *Cast = spvDynCast<SpvInstruction>(Pointer);
        // A bitcast may stand between the access and its chain; step over it. Without one, Cast
        // already is the candidate chain.
        if (Cast && Cast->getOpcode() == SpvOpBitcast)
          Cast = spvDynCast<SpvInstruction>(Cast->getOperand(0).getObject());
        if (!Cast || Cast->getOpcode() != OpPtrAccessChain)
          continue;
        // The chain's operand 0 is the base call and its operand 1 the word offset; the call's
        // operand 0 is the callee and its operand 1 the vertex. The call is used without a null
        // check, so each chain that gets here has to start at a call.
        auto *Call = spvDynCast<SpvInstruction>(Cast->getOperand(0).getObject());
        auto *Callee = spvDynCast<SpvFunction>(Call->getOperand(0).getObject());
        bool Store = I->getOpcode() == SpvOpStore;
        Accesses.push_back({Callee->getName(), Call->getOperand(1).getObject(),
                            Cast->getOperand(1).getObject(),
                            Store ? I->getOperand(1).getObject()->getType() : I->getType(), Store});
      }
    return Accesses;
  }
  // Returns -1 for anything but an integer constant, so an expected -1 below means a value known
  // only at run time.
  static int64_t constantOf(const SpvObject *Object) {
    const auto *Int = spvDynCast<SpvConstantInt>(Object);
    return Int ? int64_t(Int->getBits()) : -1;
  }
};

TEST_F(SpvArrayedInterfaceTest, EvaluationInputsArePackedPerVertex) {
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "layout(location = 0) in vec4 a[];\nlayout(location = 1) in vec2 b[];\n"
                      "void main() { gl_Position = a[0] + vec4(b[1].y); }\n",
                      "tese");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(rewriteArrayedInputsAndOutputs(*M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  // Every declared component is in the record, read or not.
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_TESS_EVAL_VERTEX][0], 0x3Fu);
  // Six components of 4 bytes: a fills bits 0 to 3 of the mask and b bits 4 and 5, which gives
  // 0x3F and 6 * 4 = 24.
  EXPECT_EQ(M->perVertexInputStride(), 24u);
  std::vector<RecordAccess> Accesses = recordAccesses();
  // Each component read is a load of its own: offsets 0 to 3 for a[0], then one load for b[1].y at
  // 4 + 1 = 5.
  ASSERT_EQ(Accesses.size(), 5u); // a[0] whole, b[1].y
  for (unsigned I = 0; I < 4; ++I) {
    EXPECT_EQ(Accesses[I].Function, "VEM::GETOCPBASE");
    EXPECT_EQ(constantOf(Accesses[I].Vertex), 0);
    EXPECT_EQ(constantOf(Accesses[I].Offset), I);
  }
  EXPECT_EQ(constantOf(Accesses[4].Vertex), 1);
  EXPECT_EQ(constantOf(Accesses[4].Offset), 5); // the vec2's second component
  // The rewrite must leave no instruction on the original arrays.
  EXPECT_FALSE(variable("a")->hasInstructionUse());
  EXPECT_FALSE(variable("b")->hasInstructionUse());
}

TEST_F(SpvArrayedInterfaceTest, DynamicIndexInsideTheVertexScalesByTheElement) {
  // The outer dimension of w selects the vertex and the inner one an element in that vertex's
  // record. Only the constant 2 may end up as the call's vertex; p.k has to go into the offset.
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "layout(location = 0) in float w[][3];\n"
                      "layout(push_constant) uniform P { int k; } p;\n"
                      "void main() { gl_Position = vec4(w[2][p.k]); }\n",
                      "tese");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(rewriteArrayedInputsAndOutputs(*M));
  std::vector<RecordAccess> Accesses = recordAccesses();
  ASSERT_EQ(Accesses.size(), 1u);
  EXPECT_EQ(constantOf(Accesses[0].Vertex), 2);
  // 0 + k * 1: one read component per element.
  auto *Sum = spvDynCast<SpvInstruction>(Accesses[0].Offset);
  // A dynamic offset is built as a constant start plus index times element size, in words. Here
  // the start is 0 and the size 1.
  ASSERT_NE(Sum, nullptr);
  EXPECT_EQ(constantOf(Sum->getOperand(0).getObject()), 0);
  auto *Product = spvDynCast<SpvInstruction>(Sum->getOperand(1).getObject());
  ASSERT_NE(Product, nullptr);
  EXPECT_EQ(Product->getOpcode(), OpIMul);
  EXPECT_EQ(constantOf(Product->getOperand(1).getObject()), 1);
  // Three float elements of one component each: 3 * 4 bytes.
  EXPECT_EQ(M->perVertexInputStride(), 12u);
}

// A geometry shader reads the position of a dynamic vertex through the
// position varying at location 256.
TEST_F(SpvArrayedInterfaceTest, GeometryPositionThroughTheVaryingRecord) {
  // The record holds colour (4 words), position (4), point size (1), one clip distance (1) and one
  // cull distance (1): 11 words, or 44 bytes.
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "layout(points, max_vertices = 1) out;\n"
                      "layout(location = 0) in vec4 col[];\n"
                      "layout(push_constant) uniform P { int i; } p;\n"
                      "void main() { gl_Position = gl_in[p.i].gl_Position + col[0]; "
                      "EmitVertex(); }\n",
                      "geom");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  // The order of the steps matters: gl_in is a block, so it is flattened first, then its built-ins
  // become varyings, and only then can the record rewrite pack them beside col.
  flattenInputOutputBlocks(*M);
  rewriteVertexBuiltinsAsVaryings(*M);
  EXPECT_TRUE(rewriteArrayedInputsAndOutputs(*M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  std::vector<RecordAccess> Accesses = recordAccesses();
  // Four loads for the position and four for the colour. The position is the left operand of the
  // sum, so its loads come first in block order although it lies second in the record.
  ASSERT_EQ(Accesses.size(), 8u);
  for (unsigned I = 0; I < 4; ++I) {
    const RecordAccess &Position = Accesses[I];
    EXPECT_EQ(Position.Function, "VEM::GetGeomBase");
    EXPECT_EQ(constantOf(Position.Vertex), -1); // the pushed index
    // The colour's four components come first in the record.
    EXPECT_EQ(constantOf(Position.Offset), 4 + I);
    EXPECT_EQ(Position.Type, M->getFloatType(32));
  }
  // Colour and position, and the point size and one clip and cull distance
  // that gl_in declares beside the position.
  EXPECT_EQ(M->perVertexInputStride(), 44u);
}

TEST_F(SpvArrayedInterfaceTest, ControlPointStoresKeepWhatEvaluationReads) {
  SpvModule *M = glsl("#version 450\nlayout(vertices = 3) out;\n"
                      "layout(location = 0) out vec4 o[];\n"
                      "void main() { o[gl_InvocationID] = vec4(1.0, 2.0, 3.0, 4.0); }\n",
                      "tesc");
  REQUIRE_MODULE(M);
  // Has to be set before the rewrite, which drops stores of components that the evaluation stage
  // does not read. Mask 0x3 keeps x and y, so of the vec4's four stores those of z and w
  // disappear.
  setInputComponents(BIL_COMPONENTS_TESS_EVAL_VERTEX, 0, 0x3); // .xy
  EXPECT_TRUE(rewriteArrayedInputsAndOutputs(*M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  std::vector<RecordAccess> Accesses = recordAccesses();
  ASSERT_EQ(Accesses.size(), 2u);
  for (unsigned I = 0; I < 2; ++I) {
    EXPECT_TRUE(Accesses[I].Store);
    EXPECT_EQ(Accesses[I].Function, "VEM::GETOCPBASE");
    EXPECT_EQ(constantOf(Accesses[I].Offset), I);
    // The vertex is the invocation's own index, loaded at run time, so constantOf cannot be used
    // on it.
    auto *Vertex = spvDynCast<SpvInstruction>(Accesses[I].Vertex);
    ASSERT_NE(Vertex, nullptr);
    EXPECT_EQ(Vertex->getOpcode(), SpvOpLoad); // gl_InvocationID
  }
  // Only the two kept components take up room: 2 * 4 bytes, not the 16 of the declared vec4.
  EXPECT_EQ(M->perVertexOutputStride(), 8u);
}

// The common head of the geometry shaders below; each test appends its own main.
const char *ColourGeometry = "#version 450\nlayout(triangles) in;\n"
                             "layout(points, max_vertices = 1) out;\n"
                             "layout(location = 0) in vec4 col[];\n"
                             "layout(location = 0) out vec4 o;\n";

// A whole-array load whose element 2 is extracted reads vertex 2 only.
TEST_F(SpvArrayedInterfaceTest, ExtractFromAWholeArrayLoadReadsOneVertex) {
  SpvModule *M =
      glsl(std::string(ColourGeometry) + "void main() { o = col[0]; EmitVertex(); }\n", "geom");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  // o = col[2], read as a whole array and an extract.
  SpvVariable *Colours = variable("col");
  // The store to o is the anchor: the new load and extract go in front of it, in the order they
  // depend on each other.
  SpvInstruction *Store = storesInto(*M, variable("o")).front();
  SpvInstruction *Whole = SpvInstruction::insertLoadBefore(Store, Colours);
  // Typed like the value stored so far, a vec4, with literal index 2 selecting the vertex.
  SpvInstruction *Element = SpvInstruction::insertExtractBefore(
      Store, Store->getOperand(1).getObject()->getType(), SpvOperand(Whole), 2);
  // The store now takes the extract. The shader's own load of col[0] stays in the block without a
  // reader and is still rewritten, which is why four accesses to vertex 0 are expected as well.
  Store->setOperand(1, SpvOperand(Element));

  EXPECT_TRUE(rewriteArrayedInputsAndOutputs(*M));
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
  EXPECT_FALSE(Colours->hasInstructionUse());
  std::vector<int64_t> Vertices;
  for (const RecordAccess &Access : recordAccesses())
    Vertices.push_back(constantOf(Access.Vertex));
  // col[0] from the shader, then col[2] from the extract.
  EXPECT_EQ(Vertices, (std::vector<int64_t>{0, 0, 0, 0, 2, 2, 2, 2}));
}

// Any other use of a whole per-vertex array has no record to read from.
TEST_F(SpvArrayedInterfaceTest, WholeArrayCopiedElsewhereFails) {
  // Copying col into a local array needs the array as one value, which accesses to single vertices
  // cannot supply. The outcome is judged by the first reported error, which must name the
  // variable.
  SpvModule *M = glsl(std::string(ColourGeometry) +
                          "void main() { vec4 c[3] = col; o = c[1]; EmitVertex(); }\n",
                      "geom");
  REQUIRE_MODULE(M);
  Driver.Request.stageMask = StageVertex | StageGeometry | StageFragment;
  rewriteArrayedInputsAndOutputs(*M);
  EXPECT_EQ(Errors.firstError(),
            "the per-vertex array 'col' is loaded whole and used other than by element");
}

// Loads the whole three-component id, then uses only component 0. The load carries an alignment,
// so the test can see whether the rewrite keeps memory operands.
const char *GlobalIdKernel = R"(
OpCapability Addresses
OpCapability Kernel
OpCapability Int64
OpMemoryModel Physical64 OpenCL
OpEntryPoint Kernel %k "k" %gid
OpName %gid "__spirv_BuiltInGlobalInvocationId"
OpDecorate %gid BuiltIn GlobalInvocationId
OpDecorate %gid Constant
%ulong = OpTypeInt 64 0
%v3 = OpTypeVector %ulong 3
%p = OpTypePointer Input %v3
%gid = OpVariable %p Input
%void = OpTypeVoid
%uint = OpTypeInt 32 0
%pg = OpTypePointer CrossWorkgroup %uint
%fn = OpTypeFunction %void %pg
%k = OpFunction %void None %fn
%out = OpFunctionParameter %pg
%l = OpLabel
%v = OpLoad %v3 %gid Aligned 32
%x = OpCompositeExtract %ulong %v 0
%x32 = OpUConvert %uint %x
OpStore %out %x32 Aligned 4
OpReturn
OpFunctionEnd
)";

TEST_F(SpvArrayedInterfaceTest, KernelGlobalIdBecomesCalls) {
  SpvModule *M = assemble(GlobalIdKernel);
  REQUIRE_MODULE(M);
  EXPECT_TRUE(rewriteWorkItemBuiltins(*M));
  // 28 is the SPIR-V number of GlobalInvocationId, which %gid is decorated with; after the rewrite
  // no object may carry it.
  EXPECT_EQ(M->findBuiltInObject(28), nullptr);
  SpvFunction *Kernel = M->getEntryPoints().front();
  ASSERT_EQ(Kernel->getLocalVariables().size(), 1u);
  SpvVariable *Temporary = Kernel->getLocalVariables()[0];
  // The temporary takes the built-in variable's name plus ".temp0".
  EXPECT_EQ(Temporary->getName(), "__spirv_BuiltInGlobalInvocationId.temp0");
  std::vector<int64_t> Dimensions;
  for (SpvInstruction *Call : M->instructionsWithOpcode(OpFunctionCall)) {
    EXPECT_EQ(spvDynCast<SpvFunction>(Call->getOperand(0).getObject())->getName(), "get_global_id");
    Dimensions.push_back(constantOf(Call->getOperand(1).getObject()));
  }
  // One call per dimension, though the kernel extracts only x: the load reads the full vector, so
  // all three components have to be filled in.
  EXPECT_EQ(Dimensions, (std::vector<int64_t>{0, 1, 2}));
  // The load now reads the temporary, filled before it.
  SpvInstruction *Load = M->instructionsWithOpcode(SpvOpLoad).back();
  EXPECT_EQ(Load->getOperand(0).getObject(), Temporary);
  EXPECT_EQ(Load->getOperand(1).getLiteral(), 2u); // Aligned 32 kept
  // The three results reach the temporary as one store of the whole vector, directly before the
  // load that reads it.
  ASSERT_EQ(storesInto(*M, Temporary).size(), 1u);
  EXPECT_EQ(storesInto(*M, Temporary)[0]->getNext(), Load);
}

// An OpenCL C kernel through clang and the SPIR-V translator: every
// work-item built-in it reads becomes calls into a ".temp" variable.
TEST_F(SpvArrayedInterfaceTest, OpenCLKernelWorkItemQueries) {
  using namespace llvm;
  // Both tools are looked up on the path, and the test is skipped, not failed, when either is
  // missing.
  ErrorOr<std::string> Clang = sys::findProgramByName("clang-14");
  ErrorOr<std::string> Translator = sys::findProgramByName("llvm-spirv-14");
  if (!Clang || !Translator)
    GTEST_SKIP() << "clang-14 or llvm-spirv-14 is not installed";
  SmallString<64> Source, Bitcode, Module;
  sys::fs::createTemporaryFile("kernel", "cl", Source);
  sys::fs::createTemporaryFile("kernel", "bc", Bitcode);
  sys::fs::createTemporaryFile("kernel", "spv", Module);
  {
    // The inner scope closes the stream, and so flushes the source to disk, before clang opens the
    // file.
    std::error_code EC;
    raw_fd_ostream OS(Source, EC);
    OS << "kernel void k(global uint *out) {\n"
          "  size_t i = get_global_id(0);\n"
          "  out[i] = (uint)(get_local_size(1) + get_sub_group_size() +\n"
          "                  get_sub_group_local_id());\n"
          "}\n";
  }
  // The frontend is run directly with -cc1, so what the driver would add has to be spelled out:
  // the header that declares the OpenCL built-ins and the subgroup extension the kernel calls.
  std::vector<StringRef> CompileArgs{*Clang,
                                     "-cc1",
                                     "-triple",
                                     "spir64-unknown-unknown",
                                     "-cl-std=CL2.0",
                                     "-finclude-default-header",
                                     "-cl-ext=+cl_khr_subgroups",
                                     "-emit-llvm-bc",
                                     StringRef(Source),
                                     "-o",
                                     StringRef(Bitcode)};
  std::vector<StringRef> TranslateArgs{*Translator, StringRef(Bitcode), "-o", StringRef(Module)};
  ASSERT_EQ(sys::ExecuteAndWait(*Clang, CompileArgs), 0);
  ASSERT_EQ(sys::ExecuteAndWait(*Translator, TranslateArgs), 0);
  SpvModule &M = readFile(std::string(Module));
  // The module is already in memory here, so the files on disk are no longer needed.
  for (const SmallString<64> &Path : {Source, Bitcode, Module})
    sys::fs::remove(Path);

  EXPECT_TRUE(rewriteWorkItemBuiltins(M));
  // Only functions declared by the compiler count. That leaves out the call from the translator's
  // entry point to the kernel's own function.
  std::set<std::string> Called;
  for (SpvInstruction *Call : M.instructionsWithOpcode(OpFunctionCall))
    if (spvDynCast<SpvFunction>(Call->getOperand(0).getObject())->declaredByCompiler())
      Called.insert(spvDynCast<SpvFunction>(Call->getOperand(0).getObject())->getName());
  EXPECT_EQ(Called, (std::set<std::string>{"get_global_id", "get_local_size", "get_sub_group_size",
                                           "get_sub_group_local_id"}));
  std::set<std::string> Temporaries;
  // In the kernel's function, which the translator's entry point calls.
  for (SpvFunction *Function : M.getFunctions())
    for (SpvVariable *Local : Function->getLocalVariables())
      if (StringRef(Local->getName()).contains(".temp"))
        Temporaries.insert(Local->getName());
  // In the loop that follows, 28, 25, 36 and 41 are SPIR-V's GlobalInvocationId, WorkgroupSize,
  // SubgroupSize and SubgroupLocalInvocationId, the four built-ins behind the kernel's queries.
  EXPECT_TRUE(Temporaries.count("__spirv_BuiltInGlobalInvocationId.temp0"));
  EXPECT_TRUE(Temporaries.count("__spirv_BuiltInSubgroupSize.temp0"));
  for (uint32_t BuiltIn : {28u, 25u, 36u, 41u})
    EXPECT_EQ(M.findBuiltInObject(BuiltIn), nullptr) << BuiltIn;
}

TEST_F(SpvArrayedInterfaceTest, PatchConstantsArePacked) {
  SpvModule *M = glsl("#version 450\nlayout(triangles) in;\n"
                      "layout(location = 0) patch in vec4 pc;\n"
                      "void main() { gl_Position = pc * gl_TessLevelOuter[0]; }\n",
                      "tese");
  REQUIRE_MODULE(M);
  // The shader mentions only the outer levels. This step has to run before the packing so that the
  // struct gets its third member.
  addExtraHWSymbols(*M); // brings in the inner levels
  EXPECT_TRUE(rewritePatchConstantAccesses(*M));
  SpvVariable *Packed = variable("VEM::TessConstIn");
  ASSERT_NE(Packed, nullptr);
  EXPECT_TRUE(Packed->getDecorations().count(SpvDecoration::Patch));
  const auto *Struct = spvDynCast<SpvTypeStruct>(Packed->getDataType());
  ASSERT_NE(Struct, nullptr);
  ASSERT_EQ(Struct->getMemberCount(), 3u);
  std::vector<uint32_t> Offsets;
  for (uint32_t I = 0; I < 3; ++I)
    Offsets.push_back(
        *SpvObject::findDecorationLiteral(Struct->getMemberDecorations(I), SpvDecoration::Offset));
  // Four outer levels take bytes 0 to 15, two inner levels 16 to 23, and pc starts at 24.
  EXPECT_EQ(Offsets, (std::vector<uint32_t>{0, 16, 24}));
  EXPECT_EQ(Struct->getMemberNames()[2], "pc");
  // The members end at 24 + 16 = 40; the expected size is the next multiple of 16.
  EXPECT_EQ(M->patchConstantSize(), 48u);
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_TESS_EVAL_PATCH][0], 0xFu);
  // The variable itself remains in the module, marked as superseded and with no instruction
  // reading it.
  EXPECT_TRUE(variable("pc")->superseded());
  EXPECT_FALSE(variable("pc")->hasInstructionUse());
  // 11 is the SPIR-V number of TessLevelOuter, whose accesses now go through the packed struct as
  // well.
  EXPECT_EQ(M->findBuiltInObject(11), nullptr);
}

TEST_F(SpvArrayedInterfaceTest, ControlShaderLevelsStartAtZero) {
  SpvModule *M = glsl("#version 450\nlayout(vertices = 3) out;\n"
                      "void main() { gl_TessLevelOuter[0] = 2.0; gl_TessLevelInner[0] = 3.0; }\n",
                      "tesc");
  REQUIRE_MODULE(M);
  EXPECT_TRUE(initTessLevels(*M));
  SpvInstruction *First = M->getEntryPoints().front()->getBlocks().front()->getFirstInstruction();
  std::vector<std::pair<uint32_t, uint32_t>> Stored; // BuiltIn, element
  // Scans the entry point's first block up to its return and notes the zero stores in the order
  // they occur.
  for (SpvInstruction *I = First; I && I->getOpcode() != SpvOpReturn; I = I->getNext()) {
    if (I->getOpcode() != SpvOpStore)
      continue;
    auto *Chain = spvDynCast<SpvInstruction>(I->getOperand(0).getObject());
    // The chain's opcode separates the stores of initTessLevels, made through in-bounds chains,
    // from the shader's own 2.0 and 3.0, which would fail the check for zero.
    if (Chain->getOpcode() != SpvOpInBoundsAccessChain)
      continue;
    EXPECT_EQ(floatValue(I->getOperand(1).getObject()), 0.0f);
    Stored.emplace_back(*builtInOf(Chain->getOperand(0).getObject()),
                        Chain->getOperand(1).getUintValue());
  }
  // BuiltIn 12 is TessLevelInner and 11 TessLevelOuter: zeros are expected for both inner elements
  // first, then for outer elements 2 and 3.
  EXPECT_EQ(Stored,
            (std::vector<std::pair<uint32_t, uint32_t>>{{12, 0}, {12, 1}, {11, 2}, {11, 3}}));
}

} // namespace
