// Type and variable queries of the stage interface and of resources: on
// hand-built types where a case needs a shape no shader makes, and on
// modules glslang writes from our shaders.
#include "SpvModelFixture.h"
#include "SpvShaderModuleFixture.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"

using namespace pxc;
using namespace pxc::test;

namespace {

// Asks single types and variables about their shape, decorations, storage class and role in a
// stage, and compares the answers with known ones. The first fixture builds its types by hand and
// relies on equal types being the same object, so expected types are compared by pointer. Tests of
// stage-dependent queries create an entry point before asking. The second fixture, built only when
// a shader folder is defined, reads a compiled module and looks variables up by name, so the read
// has to come first.
class SpvTypeQueriesTest : public SpvModelTest {
protected:
  SpvType *vec(uint32_t N, SpvType *T) { return SpvType::getVectorOf(N, T); }
  SpvType *mat(uint32_t Columns, SpvType *Column) {
    return SpvType::getMatrixOf(Columns, Column, {});
  }
  SpvType *array(uint32_t Length, SpvType *Element) {
    // Length 0 passes no length constant and so builds a runtime array.
    return SpvType::getArrayOfLength(Length ? Uint32->getIntConstant(Length) : nullptr, Element,
                                     {});
  }
  SpvTypeStruct *structOf(std::vector<SpvObject *> Members,
                          std::vector<std::pair<uint32_t, int32_t>> MemberDecorations = {}) {
    SpvTypeStruct Template(Members);
    // Decorations go on the template first, so the type found or added already has them. The value
    // 0 plays no part; the queries used here ask only whether the decoration is present.
    for (auto [Member, Decoration] : MemberDecorations)
      Template.getMemberDecorations(Member).set(Decoration, {SpvOperand::literal(0)});
    return static_cast<SpvTypeStruct *>(M.findOrAddType(Template));
  }
  SpvEntryPoint *entryPoint(uint32_t Model) {
    return adopt(new SpvEntryPoint(Model, SpvType::getFunctionType(Void, {}), 0));
  }
};

TEST_F(SpvTypeQueriesTest, MatrixOrArrayMembers) {
  SpvType *Mat2 = mat(2, vec(2, Float32));
  EXPECT_FALSE(Mat2->findMatrixOrArrayMember()) << "its column vector is neither";
  EXPECT_TRUE(structOf({Float32, Mat2})->findMatrixOrArrayMember());
  EXPECT_TRUE(structOf({structOf({array(4, Float32)})})->findMatrixOrArrayMember());
  EXPECT_FALSE(structOf({Float32, vec(4, Float32)})->findMatrixOrArrayMember());
  // A pointer's pointee is not looked into.
  SpvType *Pointer = SpvType::getPointerTo(structOf({Mat2}), 5349);
  EXPECT_FALSE(structOf({Pointer})->findMatrixOrArrayMember());
  EXPECT_EQ(Mat2->getRowCount(), 2u);
  EXPECT_EQ(Mat2->getMatrixComponentType(), Float32);
}

TEST_F(SpvTypeQueriesTest, DecorationsDeep) {
  SpvTypeStruct *Inner = structOf({Float32, Int32}, {{1, SpvDecoration::Patch}});
  EXPECT_TRUE(Inner->hasDecorationDeep(SpvDecoration::Patch));
  // Patch is on member 1 of Inner, under a struct and an array, and still has to be found.
  EXPECT_TRUE(array(3, structOf({Inner}))->hasDecorationDeep(SpvDecoration::Patch));
  EXPECT_FALSE(
      SpvType::getPointerTo(Inner, StorageClassUniform)->hasDecorationDeep(SpvDecoration::Patch))
      << "pointers are not followed";
  EXPECT_FALSE(Inner->hasDecorationDeep(SpvDecoration::Block));
}

TEST_F(SpvTypeQueriesTest, StructThroughOneArray) {
  SpvTypeStruct *Block = structOf({Float32});
  // IsArray starts true, so the first call shows that it is written for a plain struct. Length
  // carries over from one call to the next, which the runtime array check below depends on.
  SpvObject *Length = nullptr;
  bool IsArray = true;
  SpvType *Found = nullptr;
  EXPECT_TRUE(Block->getStructThroughArray(IsArray, Length, Found));
  EXPECT_FALSE(IsArray);
  EXPECT_EQ(Found, Block);

  EXPECT_TRUE(array(5, Block)->getStructThroughArray(IsArray, Length, Found));
  EXPECT_TRUE(IsArray);
  EXPECT_EQ(Length, Uint32->getIntConstant(5));
  // A runtime array keeps the caller's length.
  EXPECT_TRUE(array(0, Block)->getStructThroughArray(IsArray, Length, Found));
  EXPECT_EQ(Length, Uint32->getIntConstant(5));
  EXPECT_FALSE(array(2, array(2, Block))->getStructThroughArray(IsArray, Length, Found))
      << "only one array level is crossed";
  // Found still held Block from the call before, so null shows that a failed query clears it.
  EXPECT_EQ(Found, nullptr);
}

TEST_F(SpvTypeQueriesTest, HostShareable) {
  SpvType *Pointer = SpvType::getPointerTo(Float32, 5349);
  // Pointers are shareable or not by the module's addressing model, so it has to be set before
  // each query.
  M.AddressingModel = 0; // Logical
  EXPECT_FALSE(Pointer->isHostShareable());
  EXPECT_FALSE(structOf({Float32, Pointer})->isHostShareable());
  M.AddressingModel = 2; // Physical64
  // The same struct shape was refused a moment ago; the answer follows the model at the time of
  // the call and cannot be stored with the type.
  EXPECT_TRUE(structOf({Float32, Pointer})->isHostShareable());
  EXPECT_TRUE(array(3, mat(2, vec(4, Float32)))->isHostShareable());
  EXPECT_FALSE(structOf({Bool, M.getSamplerType()})->isHostShareable());
}

TEST_F(SpvTypeQueriesTest, IndexedAndCompositeElementTypes) {
  SpvType *Vec3 = vec(3, Float32);
  SpvTypeStruct *S = structOf({Int32, array(4, Vec3)});
  // A second call to array(4, Vec3) has to return the object the struct already holds, or the
  // pointer comparison fails.
  EXPECT_EQ(S->getIndexedType(Uint32->getIntConstant(1)), array(4, Vec3));
  EXPECT_EQ(S->getIndexedType(Uint32->getIntConstant(2)), nullptr) << "past the members";
  EXPECT_EQ(S->getIndexedType(Float32->getFloatConstant(1.0)), nullptr);
  EXPECT_EQ(array(4, Vec3)->getIndexedType(Uint32->getIntConstant(3)), Vec3);
  SpvType *Pointer = SpvType::getPointerTo(S, StorageClassPrivate);
  // A pointer has only its pointee to give, so the index is not needed and may be null.
  EXPECT_EQ(Pointer->getIndexedType(nullptr), S);

  // OpCompositeExtract %float %value 1 2 0 on {int, vec3[4]}.
  SpvInstruction *Extract = instruction(81, Float32,
                                        {SpvOperand(S->getNullValue()), SpvOperand::literal(1),
                                         SpvOperand::literal(2), SpvOperand::literal(0)});
  // The operand range is half-open. From 1 to 4 the literals 1, 2, 0 lead to member 1, vec3[4],
  // then element 2, a vec3, then component 0, a float. Ending at 3 stops at the vec3.
  EXPECT_EQ(S->getCompositeElementType(*Extract, 1, 4), Float32);
  EXPECT_EQ(S->getCompositeElementType(*Extract, 1, 3), Vec3);
  EXPECT_EQ(Pointer->getCompositeElementType(*Extract, 0, 1), S) << "a pointer gives its pointee";
  SpvInstruction *Beyond = instruction(81, Float32, {SpvOperand::literal(7)});
  EXPECT_EQ(S->getCompositeElementType(*Beyond, 0, 1), nullptr);
}

TEST_F(SpvTypeQueriesTest, OpaqueTypes) {
  SpvType *Image = SpvType::getImageTypeFor(Float32, 1, 0, false, false, 1, 0, 0);
  SpvType *Sampled = SpvType::getSampledImageType(*Float32, Image);
  EXPECT_EQ(Sampled->getImageType(), Image);
  EXPECT_EQ(Image->getImageType(), Image);
  EXPECT_EQ(Float32->getImageType(), nullptr);
  EXPECT_TRUE(Sampled->isOpaque());
  // isOpaque judges the type itself and does not look into arrays; getOpaqueType on the variable
  // below does.
  EXPECT_FALSE(array(2, Sampled)->isOpaque());
  EXPECT_TRUE(array(2, Sampled)->isOpaqueOrArrayOfOpaque());
  SpvVariable *Textures = globalVariable(array(2, Sampled), 0);
  EXPECT_EQ(Textures->getOpaqueType(), Sampled);
  EXPECT_EQ(globalVariable(Float32)->getOpaqueType(), nullptr);
}

TEST_F(SpvTypeQueriesTest, StageInterfaceMembership) {
  entryPoint(2); // tessellation evaluation
  SpvVariable *Located = globalVariable(vec(4, Float32), StorageClassInput);
  Located->setDecoration(SpvDecoration::Location, {SpvOperand::literal(0)});
  SpvVariable *Unlocated = globalVariable(vec(4, Float32), StorageClassInput);
  // An input with a Location counts only once something uses it, while one without a Location
  // counts even when unused.
  EXPECT_FALSE(Located->isStageInterface()) << "unused, with a Location";
  EXPECT_TRUE(Unlocated->isStageInterface());
  Unlocated->setSuperseded(true);
  EXPECT_FALSE(Unlocated->isStageInterface());

  // Creating the load is enough to register a use of its operand, which the next line depends on.
  instruction(OpLoad, vec(4, Float32), {SpvOperand(Located)});
  EXPECT_TRUE(Located->isStageInterface()) << "used by an instruction";
  SpvVariable *Created = globalVariable(Float32, StorageClassOutput);
  Created->setDecoration(SpvDecoration::Location, {SpvOperand::literal(3)});
  // Again a Location and no use; being added to the extra interface objects makes up for the
  // missing use.
  EXPECT_FALSE(Created->isStageInterface());
  M.addExtraInterfaceObject(Created);
  EXPECT_TRUE(Created->isStageInterface());

  for (uint32_t Model = 0; Model < 7; ++Model)
    EXPECT_EQ(isArrayedIoModel(Model), Model >= 1 && Model <= 3) << Model;
}

TEST_F(SpvTypeQueriesTest, PatchIsReadFromMemberZeroOnly) {
  entryPoint(1); // tessellation control
  SpvVariable *Second =
      globalVariable(structOf({Float32, Int32}, {{1, SpvDecoration::Patch}}), StorageClassOutput);
  // Patch on member 1 alone does not count, so the block is taken as a per-vertex output.
  EXPECT_FALSE(Second->isPatch());
  EXPECT_TRUE(Second->isTessControlPerVertexOutput());
  SpvVariable *First = globalVariable(
      array(3, structOf({Int32, Float32}, {{0, SpvDecoration::Patch}})), StorageClassOutput);
  // The decoration on member 0 is found through the array, and a patch output is not per-vertex,
  // so the two answers are opposite.
  EXPECT_TRUE(First->isPatch());
  EXPECT_FALSE(First->isTessControlPerVertexOutput());
  SpvVariable *TessCoord = globalVariable(vec(3, Float32), StorageClassInput);
  TessCoord->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(13)});
  TessCoord->setDecoration(SpvDecoration::Patch, {});
  EXPECT_FALSE(TessCoord->isPatch());
}

TEST_F(SpvTypeQueriesTest, PerVertexArrayedInputs) {
  entryPoint(3); // geometry
  // In a geometry stage an input array has one element per vertex, unless its built-in belongs to
  // the whole primitive, as PrimitiveId and Layer do.
  struct Case {
    int64_t BuiltIn; // -1: none
    bool Arrayed;
  } Cases[] = {{-1, true}, {0, true},    {1, true},    {3, true},
               {4, true},  {5571, true}, {5595, true}, {15, false} /* PrimitiveId */,
               {9, false} /* Layer */};
  for (const Case &C : Cases) {
    SpvVariable *V = globalVariable(array(3, vec(4, Float32)), StorageClassInput);
    if (C.BuiltIn >= 0)
      V->setDecoration(SpvDecoration::BuiltIn, {SpvOperand::literal(uint32_t(C.BuiltIn))});
    EXPECT_EQ(V->isPerVertexArrayed(), C.Arrayed) << C.BuiltIn;
  }
  EXPECT_FALSE(globalVariable(array(3, Float32), StorageClassOutput)->isPerVertexArrayed());
}

TEST_F(SpvTypeQueriesTest, StorageBufferAndBindingClasses) {
  SpvTypeStruct Template(std::vector<SpvObject *>{Float32});
  // A storage buffer comes in two forms: a BufferBlock struct in the Uniform class, and a struct
  // in storage class 12. The first is told from a uniform buffer only by the decoration, which has
  // to be found through the array as well.
  Template.setDecoration(SpvDecoration::BufferBlock, {});
  SpvType *BufferBlock = M.findOrAddType(Template);
  SpvVariable *Ssbo = globalVariable(array(2, BufferBlock), StorageClassUniform);
  SpvVariable *Ubo = globalVariable(structOf({Float32}), StorageClassUniform);
  SpvVariable *Storage = globalVariable(structOf({Float32}), 12);
  EXPECT_TRUE(Ssbo->isStorageBuffer());
  EXPECT_FALSE(Ubo->isStorageBuffer());
  EXPECT_TRUE(Storage->isStorageBuffer());

  int Marker = 0;
  SpvBindingInfo Info(&Marker, Storage);
  EXPECT_EQ(Info.Class, 0u) << "storage buffers are not in the buffer class";
  EXPECT_EQ(Info.Pointer, &Marker);
  EXPECT_EQ(Info.Variable, Storage);
  EXPECT_EQ(SpvBindingInfo(nullptr, Ubo).Class, 4u);
  EXPECT_EQ(SpvBindingInfo(nullptr, globalVariable(Float32, 9)).Class, 4u);
  EXPECT_EQ(SpvBindingInfo(nullptr, globalVariable(Float32, 5343)).Class, 4u);
  EXPECT_EQ(SpvBindingInfo(nullptr, globalVariable(Float32, StorageClassPrivate)).Class, 0u);
}

// --- On glslang's modules ------------------------------------------------------------

#ifdef SPV_QUERY_SHADER_DIR

class SpvInterfaceShaderTest : public SpvShaderModuleTest {};

TEST_F(SpvInterfaceShaderTest, BindingClassesOfResources) {
  read("resources.frag");
  // Classes act as bits: the combined image sampler has 3, the sampler bit 1 and the image bit 2
  // together. attachments is a subpass input and still counts as an image.
  struct Case {
    const char *Name;
    uint32_t Class;
    bool SamplerOrImage, Buffer, InputOrOutput;
  } Cases[] = {
      {"combined", 3, true, false, false},     {"plainSampler", 1, true, false, false},
      {"plainTexture", 2, true, false, false}, {"attachments", 2, true, false, false},
      {"color", 32, false, false, true},
  };
  for (const Case &C : Cases) {
    SpvVariable *V = variable(C.Name);
    ASSERT_TRUE(V) << C.Name;
    SpvBindingInfo Info(nullptr, V);
    EXPECT_EQ(Info.Class, C.Class) << C.Name;
    EXPECT_EQ(Info.isSamplerOrImage(), C.SamplerOrImage) << C.Name;
    EXPECT_EQ(Info.isBuffer(), C.Buffer) << C.Name;
    EXPECT_EQ(Info.isInputOrOutput(), C.InputOrOutput) << C.Name;
  }
  // The uniform block and the (Uniform, BufferBlock) storage block.
  unsigned Buffers = 0, StorageBuffers = 0;
  for (SpvVariable *V : Context.getModule()->getGlobalVariables())
    if (V->getStorageClass() == StorageClassUniform) {
      ++Buffers;
      StorageBuffers += V->isStorageBuffer();
      EXPECT_TRUE(SpvBindingInfo(nullptr, V).isBuffer());
    }
  EXPECT_EQ(Buffers, 2u);
  EXPECT_EQ(StorageBuffers, 1u);
}

TEST_F(SpvInterfaceShaderTest, InputAttachmentRanges) {
  read("resources.frag");
  for (const char *Name : {"attachments", "combined", "color"})
    ASSERT_TRUE(variable(Name)) << Name;
  // The low 32 bits hold the first attachment index and the high 32 bits the count: index 1, count
  // 3. Without an index the low half is all ones and the count 0.
  EXPECT_EQ(variable("attachments")->getInputAttachmentRange(), 1u | uint64_t(3) << 32);
  EXPECT_EQ(variable("combined")->getInputAttachmentRange(), 0xFFFFFFFFu) << "not a subpass input";
  EXPECT_EQ(variable("color")->getInputAttachmentRange(), 0xFFFFFFFFu);

  // A runtime array covers the request's attachments from its first index.
  SpvVariable *Sized = variable("attachments");
  auto *Array = static_cast<SpvTypeArray *>(Sized->getDataType());
  SpvType *Runtime = SpvType::getArrayOfLength(nullptr, Array->getElementType(0), {});
  // Replacing the variable's type turns the sized array into a runtime one, a case with no count
  // in the type.
  Sized->setType(SpvType::getPointerTo(Runtime, 0));
  Sized->setDecoration(SpvDecoration::InputAttachmentIndex, {SpvOperand::literal(2)});
  Driver.Request.inputAttachmentCount = 5;
  EXPECT_EQ(Sized->getInputAttachmentRange(), 2u | uint64_t(3) << 32);
  // 1 - 2 in unsigned arithmetic would give 0xFFFFFFFF, so the count has to be held at 0 and only
  // the index 2 remains.
  Driver.Request.inputAttachmentCount = 1;
  EXPECT_EQ(Sized->getInputAttachmentRange(), 2u) << "no attachment left, not a wrapped count";
}

TEST_F(SpvInterfaceShaderTest, CapturedOutputs) {
  read("capture.vert");
  for (const char *Name : {"captured", "plain", "blk"})
    ASSERT_TRUE(variable(Name)) << Name;
  SpvVariable *PerVertex = nullptr;
  for (SpvVariable *V : Context.getModule()->getGlobalVariables())
    if (V->getDataType() && V->getDataType()->getName() == "gl_PerVertex")
      PerVertex = V;
  ASSERT_TRUE(PerVertex);
  EXPECT_TRUE(variable("captured")->isCapturedOutput()) << "XfbBuffer and Offset";
  EXPECT_FALSE(variable("plain")->isCapturedOutput()) << "XfbBuffer without an offset";
  EXPECT_TRUE(variable("blk")->isCapturedOutput()) << "the member's Offset";
  EXPECT_FALSE(PerVertex->isCapturedOutput()) << "gl_PerVertex: no member offset";
  // plain already has an XfbBuffer, so an offset under the private decoration completes the
  // capture. This is the form rewriteXfbOffsets leaves behind.
  variable("plain")->setDecoration(SpvDecoration::PrivateXfbOffset, {SpvOperand::literal(16)});
  EXPECT_TRUE(variable("plain")->isCapturedOutput());
}

TEST_F(SpvInterfaceShaderTest, TessellationControlInterface) {
  read("patch.tesc");
  for (const char *Name : {"inColor", "outColor", "patchData", "gl_InvocationID"})
    ASSERT_TRUE(variable(Name)) << Name;
  EXPECT_TRUE(variable("inColor")->isPerVertexArrayed());
  EXPECT_TRUE(variable("outColor")->isTessControlPerVertexOutput());
  EXPECT_TRUE(variable("patchData")->isPatch());
  EXPECT_FALSE(variable("patchData")->isTessControlPerVertexOutput());
  EXPECT_FALSE(variable("gl_InvocationID")->isPerVertexArrayed()) << "a built-in of its own";
  for (const char *Name : {"inColor", "outColor", "patchData", "gl_InvocationID"})
    EXPECT_TRUE(variable(Name)->isStageInterface()) << Name;
}

TEST_F(SpvInterfaceShaderTest, SelfReferencingStructTerminates) {
  // Node has a pointer to its own type. Queries that followed pointers would never return, so the
  // test passes by coming to an end as well as by its answers.
  read("linked_list.comp");
  const SpvType *Node = nullptr;
  for (SpvObject *T : Context.getModule()->getTypes())
    if (T->getName() == "Node")
      Node = static_cast<SpvType *>(T);
  ASSERT_TRUE(Node);
  EXPECT_FALSE(Node->findMatrixOrArrayMember());
  EXPECT_FALSE(Node->hasDecorationDeep(SpvDecoration::Patch));
  EXPECT_EQ(Node->getLocationCount(), 2u) << "the pointer member counts as one location";
  EXPECT_FALSE(Node->isHostShareable()) << "PhysicalStorageBuffer64 addressing";
}

#endif

} // namespace
