/*
 * Checks that cloning a SPIR-V model object yields a detached copy: content and operands carry
 * over, while module, id, users and membership of a function or block do not. The tests build
 * objects around the fixture's module M, clone them and compare the use counts of shared operands
 * before and after, because a clone must register use records of its own. Clones and stack objects
 * sit outside M, so they are handed to checkSpvModel through Options.Extra while they are alive.
 * The later tests cover default names, which are built from an object's kind and id and so depend
 * on the id it has at that moment.
 */
#include "SpvModelFixture.h"

#include <memory>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvCloneTest : public SpvModelTest {};

// Every concrete class: the clone has the source's kind, name and content,
// a larger serial number, no module and no id, and its own records.
TEST_F(SpvCloneTest, EveryClassClonesWithFreshLinkedRecords) {
  SpvConstant *Four = Int32->getIntConstant(4);
  SpvType *Vec = SpvType::getVectorOf(4, Int32);
  SpvVariable *Counter = globalVariable(Uint32);
  SpvFunction *Fn = function();
  auto *EP = adopt(new SpvEntryPoint(5, Fn->getType(), 0));
  EP->addInterface(Counter);
  EP->setExecutionMode(17, {SpvOperand(Four), SpvOperand(Int32)});
  SpvBlock *Block = adopt(new SpvBlock(Fn));
  SpvInstruction *Inst =
      instruction(OpIAdd, Int32, {SpvOperand(Four), SpvOperand::literal(5)}, Block);
  Inst->setSourceLocation({nullptr, 3, 4});
  auto *Spec = adopt(new SpvSpecConstantOp(Int32, OpIAdd));
  Spec->setOperands({SpvOperand(Four), SpvOperand::string("s")});
  auto *Composite = static_cast<SpvConstantComposite *>(Vec->getConstantOfValue(4));
  SpvTypeStruct *Struct = static_cast<SpvTypeStruct *>(
      M.findOrAddType(SpvTypeStruct(std::vector<SpvObject *>{Int32, Vec})));
  Struct->getMemberNames() = {"x"};
  Struct->getMemberDecorations(1).set(SpvDecoration::Offset, {SpvOperand::literal(4)});
  SpvVariable *WithInit = globalVariable(Int32);
  WithInit->setInitialiser(Four);
  auto *Local = adopt(new SpvVariable(SpvType::getPointerTo(Int32, SpvStorageClassFunction),
                                      SpvStorageClassFunction, Fn, nullptr));

  std::vector<SpvObject *> Sources = {Int32,
                                      Float32,
                                      Bool,
                                      Void,
                                      Vec,
                                      SpvType::getMatrixOf(2, Vec, {}),
                                      SpvType::getArrayOfLength(Four, Int32, {}),
                                      SpvType::getArrayOfLength(nullptr, Int32, {}),
                                      Struct,
                                      M.getSamplerType(),
                                      SpvType::getImageTypeFor(Float32, 1, 0, true, false, 1, 0, 2),
                                      SpvType::getPointerTo(Vec, StorageClassOutput),
                                      Fn->getType(),
                                      M.getRayQueryType(),
                                      adopt(new SpvTypeForwardPointer(StorageClassPrivate)),
                                      adopt(new SpvTypeEvent(1)),
                                      adopt(new SpvTypePipe(0)),
                                      adopt(new SpvTypeReserveId()),
                                      adopt(new SpvTypeQueue()),
                                      adopt(new SpvTypeAccelerationStructure()),
                                      Four,
                                      Float32->getFloatConstant(1.5),
                                      Bool->getBoolConstant(true),
                                      Composite,
                                      adopt(new SpvConstantSampler(M.getSamplerType(), 2, 1, 1)),
                                      adopt(new SpvConstantNull(Vec)),
                                      adopt(new SpvUndef(Vec)),
                                      Spec,
                                      Counter,
                                      WithInit,
                                      Local,
                                      Fn,
                                      EP,
                                      adopt(new SpvFunctionParameter(Int32, Fn)),
                                      adopt(new SpvBlock(nullptr)),
                                      Inst,
                                      adopt(new SpvString("file.glsl")),
                                      adopt(new SpvExtInstImport("NonSemantic.Debug")),
                                      adopt(new SpvDecorationGroup()),
                                      adopt(new SpvForwardRef())};
  // The suffix gives the sources a name that differs from the default, and the decoration gives
  // them an operand whose use records can be counted. Counter is itself a source, so it ends up
  // decorated with a reference to itself.
  for (SpvObject *Source : Sources) {
    Source->setName(Source->getName() + "!");
    Source->setDecoration(SpvDecoration::CounterBuffer, {SpvOperand(Counter)});
  }
  // The model has to be consistent before the first clone, otherwise a failure inside the loop
  // could not be blamed on cloning.
  ASSERT_TRUE(checkSpvModel(M));

  for (SpvObject *Source : Sources) {
    // Both values must be read before clone() runs. They are taken anew in each round because the
    // previous clone has been destroyed by then and its records are gone again.
    size_t CounterUses = useCount(Counter);
    uint64_t Next = peekSpvSerialNumber();
    std::unique_ptr<SpvObject> Clone(Source->clone());
    SCOPED_TRACE(Source->getName());
    EXPECT_EQ(Clone->getKind(), Source->getKind());
    EXPECT_EQ(Clone->getName(), Source->getName());
    EXPECT_GE(Clone->getSerial(), Next);
    EXPECT_EQ(Clone->getModule(), nullptr);
    EXPECT_EQ(Clone->getId(), 0u);
    // The source may have many users, but nothing refers to the new object yet, so its own use
    // list has to start empty.
    EXPECT_EQ(Clone->getFirstUse(), nullptr);
    EXPECT_TRUE(Clone->getDecorations().matches(Source->getDecorations()));
    // This is a lower bound because some sources refer to Counter more than once: the entry point
    // also lists it in its interface, so its clone can add a record for that as well as one for
    // the decoration.
    EXPECT_GE(useCount(Counter), CounterUses + 1) << "one decoration record, at least";
    EXPECT_TRUE(Clone->isEqual(*Source));
    SpvCheckOptions Options;
    SpvObject *Extra[] = {Clone.get()};
    // The clone belongs to no module, yet its records hang on operands inside M, so the checker
    // has to be told about it.
    Options.Extra = Extra;
    ASSERT_TRUE(checkSpvModel(M, Options));
  }
  // By now the clones have been destroyed and none is passed as an extra, so a record left behind
  // on a shared operand would have no known owner.
  ASSERT_TRUE(checkSpvModel(M)) << "every clone took its records along";
}

TEST_F(SpvCloneTest, ClassFieldsAreCopied) {
  SpvConstant *Four = Int32->getIntConstant(4);
  SpvInstruction Inst(OpIAdd, Int32, 2);
  Inst.appendOperand(SpvOperand(Four));
  Inst.appendOperand(SpvOperand::literal(5));
  Inst.setSourceLocation({nullptr, 7, 1});
  // Inst already uses Four once at this point, so the clone must raise the count by exactly one.
  // The literal 5 is no object and adds no record.
  size_t Before = useCount(Four);
  std::unique_ptr<SpvInstruction> Copy(static_cast<SpvInstruction *>(Inst.clone()));
  EXPECT_EQ(Copy->getOperandCount(), 2u);
  EXPECT_EQ(Copy->getOperand(1).getLiteral(), 5u);
  EXPECT_EQ(Copy->getBlock(), nullptr);
  EXPECT_EQ(Copy->getSourceLocation().Line, 0u);
  ASSERT_EQ(useCount(Four), Before + 1);
  // New records go to the end of the operand's use list, so the last use of Four is the copy's
  // slot 0, not the slot of Inst.
  EXPECT_EQ(Four->getLastUse(), &Copy->getSlotUse(0));
  EXPECT_EQ(Four->getLastUse()->getIndex(), 0);

  SpvFunction *Fn = function();
  // Passing Fn enters Var in the function's list of local variables, which the check on
  // getLocalVariables relies on. The copy gets no function, so that list must still hold Var
  // alone.
  SpvVariable Var(SpvType::getPointerTo(Int32, SpvStorageClassFunction), SpvStorageClassFunction,
                  Fn, Four);
  Var.setSuperseded(true);
  Var.setSplitElement(2, 3);
  std::unique_ptr<SpvVariable> VarCopy(static_cast<SpvVariable *>(Var.clone()));
  EXPECT_EQ(VarCopy->getFunction(), nullptr);
  EXPECT_EQ(Fn->getLocalVariables(), std::vector<SpvVariable *>{&Var});
  EXPECT_EQ(VarCopy->getInitialiser(), Four);
  EXPECT_TRUE(VarCopy->superseded());
  // An unsplit variable names itself as its origin, so copying that pointer as it is would make
  // the copy point at Var. The self-reference has to be redirected to the copy.
  EXPECT_EQ(VarCopy->flattenedFrom(), VarCopy.get()) << "an unsplit copy names itself";
  EXPECT_EQ(VarCopy->getSplitElementIndex(), 2u);
  EXPECT_EQ(VarCopy->getSplitArrayLength(), 3u);
  SpvVariable Split(Var.getType(), SpvStorageClassFunction, nullptr, nullptr);
  // Here the origin is another variable, so the copy must keep it: Split and SplitCopy both name
  // Var.
  Split.setFlattenedFrom(&Var);
  std::unique_ptr<SpvVariable> SplitCopy(static_cast<SpvVariable *>(Split.clone()));
  EXPECT_EQ(SplitCopy->flattenedFrom(), &Var);

  auto *Param = adopt(new SpvFunctionParameter(Int32, Fn));
  auto *Param2 = adopt(new SpvFunctionParameter(Float32, Fn));
  // Param takes position 0 and Param2 position 1. The copy keeps position 1 although it has no
  // function, and the parameter list of Fn does not grow.
  std::unique_ptr<SpvFunctionParameter> ParamCopy(
      static_cast<SpvFunctionParameter *>(Param2->clone()));
  EXPECT_EQ(ParamCopy->getFunction(), nullptr);
  EXPECT_EQ(ParamCopy->getPosition(), 1u);
  EXPECT_EQ(Fn->getParameters(), (std::vector<SpvFunctionParameter *>{Param, Param2}));

  SpvExtInstImport Glsl("GLSL.std.450"), Debug("NonSemantic.Shader.DebugInfo.100");
  std::unique_ptr<SpvExtInstImport> GlslCopy(static_cast<SpvExtInstImport *>(Glsl.clone()));
  EXPECT_EQ(GlslCopy->getSetKind(), 1u);
  EXPECT_FALSE(GlslCopy->isNonSemantic());
  EXPECT_TRUE(Debug.isNonSemantic());
  EXPECT_EQ(Debug.getSetKind(), 0u);
  // These objects live outside M but hold operands inside it or refer to one another, so they are
  // listed for the checker together.
  SpvObject *Extra[] = {&Inst,  Copy.get(),      &Var,           VarCopy.get(),
                        &Split, SplitCopy.get(), ParamCopy.get()};
  SpvCheckOptions Options;
  Options.Extra = Extra;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

TEST_F(SpvCloneTest, DefaultNamesByKind) {
  const struct {
    SpvObject *Object;
    const char *Prefix;
  } Cases[] = {
      {new SpvString("s"), "String"},
      {new SpvTypeInt(8, false), "Type"},
      {new SpvForwardRef(), "R"},
      {new SpvConstantNull(Int32), "Const"},
      {new SpvVariable(nullptr, StorageClassPrivate, nullptr, nullptr), "Var"},
      {new SpvFunction(nullptr, 0), "Func"},
      {new SpvEntryPoint(0, nullptr, 0), "EntryPoint"},
      {new SpvFunctionParameter(Int32, nullptr), "Arg"},
      {new SpvBlock(nullptr), "L"},
      {new SpvInstruction(OpIAdd, Int32, 0), "R"},
      {new SpvExtInstImport("OpenCL.std"), "ExtInstSet"},
      {new SpvDecorationGroup(), "Unknown"},
  };
  uint32_t Id = 40;
  for (const auto &Case : Cases) {
    // The id is chosen here because the default name contains it. The first three objects become
    // String-40, Type-41 and R-42; the instruction, ten places into the list, shares the R prefix
    // and becomes R-49.
    M.addEntity(Case.Object, Id);
    Case.Object->assignDefaultName();
    EXPECT_EQ(Case.Object->getName(), std::string(Case.Prefix) + "-" + std::to_string(Id));
    // A default only fills an empty name, so a second call must leave "kept" alone.
    Case.Object->setName("kept");
    Case.Object->assignDefaultName();
    EXPECT_EQ(Case.Object->getName(), "kept");
    ++Id;
  }
  ASSERT_TRUE(checkSpvModel(M));
}

TEST_F(SpvCloneTest, StructMembersAreNamedAfterTheStruct) {
  SpvTypeStruct Template(std::vector<SpvObject *>{Int32, Float32});
  // Cloning the stack template gives a heap object without an owner. This one is handed to the
  // module, whereas the two further clones stay outside and must be deleted by hand.
  auto *Struct = static_cast<SpvTypeStruct *>(Template.clone());
  M.addEntity(Struct, 12);
  Struct->assignDefaultName();
  EXPECT_EQ(Struct->getName(), "Type-12");
  EXPECT_EQ(Struct->getMemberNames(), (std::vector<std::string>{"Type-12.0", "Type-12.1"}));

  auto *Named = static_cast<SpvTypeStruct *>(Template.clone());
  Named->setName("S");
  // One name for two members: the missing one is filled in from the struct's name and the member
  // index, giving S.1, and the name already present stays.
  Named->getMemberNames() = {"first"};
  Named->assignDefaultName();
  EXPECT_EQ(Named->getMemberNames(), (std::vector<std::string>{"first", "S.1"}));
  delete Named;

  auto *Unadopted = static_cast<SpvTypeStruct *>(Template.clone());
  // Without a module the id is still 0, and the default name is built from it all the same.
  Unadopted->assignDefaultName();
  EXPECT_EQ(Unadopted->getName(), "Type-0");
  delete Unadopted;
  // The template still refers to Int32 and Float32, so it has to be listed for the check. The
  // deleted clones must have taken their records along.
  SpvObject *Extra[] = {&Template};
  SpvCheckOptions Options;
  Options.Extra = Extra;
  ASSERT_TRUE(checkSpvModel(M, Options));
}

TEST_F(SpvCloneTest, AdoptedTypesAndConstantsAreNamed) {
  // Nobody calls assignDefaultName here: objects obtained through these getters already carry a
  // name that matches their id.
  SpvType *Vec = SpvType::getVectorOf(3, Float32);
  EXPECT_EQ(Vec->getName(), "Type-" + std::to_string(Vec->getId()));
  SpvConstant *C = Int32->getIntConstant(3);
  EXPECT_EQ(C->getName(), "Const-" + std::to_string(C->getId()));
}

} // namespace
