// Counterpart lookups of the cloners: what the plain cloner recorded, and
// the merging cloner's equivalent types, equal constants and shared
// interface variables, between two modules.
#include "BilFakeDriver.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace pxc;
using namespace pxc::test;

namespace {

// A Length of 0 becomes a null length object, which the tests use as the runtime array. Any other
// Length is taken as a uint constant of M, so the call can bring that constant into M along with
// the array type.
SpvType *arrayOf(SpvModule &M, uint32_t Length, SpvType *Element) {
  return SpvType::getArrayOfLength(Length ? M.getUintConstant(Length) : nullptr, Element, {});
}

// Builds the struct as a local template and returns the module's own type for it, so the template
// may end with the call. SecondOffset goes on member 1 and therefore needs at least two members.
// The default of -1 leaves the offset out, while 0 is a real offset.
SpvType *structOf(SpvModule &M, std::vector<SpvObject *> Members, int64_t SecondOffset = -1) {
  SpvTypeStruct Template(Members);
  if (SecondOffset >= 0)
    Template.getMemberDecorations(1).set(SpvDecoration::Offset,
                                         {SpvOperand::literal(uint32_t(SecondOffset))});
  return M.findOrAddType(Template);
}

// Both modules are filled by hand between the lookups, so the order of the statements is part of
// the test: each expectation holds for what Target contains at that point.
TEST(SpvMergingClonerTest, TypesAcrossHandBuiltModules) {
  SpvModule Source, Target;
  // Made while Target is still empty. The later hits depend on the cloner looking at Target's
  // current types and not at a list taken here.
  SpvMergingCloner Cloner(Target);
  SpvType *SourceFloat = Source.getFloatType(32);
  SpvType *SourceVec4 = SpvType::getVectorOf(4, SourceFloat);
  // Has to run before Target gets its float and vec4. The same SourceVec4 is asked for again below
  // and must then be found, so a miss must not be remembered.
  EXPECT_EQ(Cloner.findEquivalentType(SourceVec4, false), nullptr) << "an empty target";
  SpvType *TargetFloat = Target.getFloatType(32);
  SpvType *TargetVec4 = SpvType::getVectorOf(4, TargetFloat);
  EXPECT_EQ(Cloner.findEquivalentType(SourceFloat, false), TargetFloat);
  EXPECT_EQ(Cloner.findEquivalentType(SourceVec4, false), TargetVec4);
  // For a type, the general lookup gives the same counterpart as the search for an equivalent
  // type.
  EXPECT_EQ(Cloner.lookup(SourceVec4), TargetVec4);

  SpvType *Four = arrayOf(Target, 4, TargetFloat);
  // The result is dropped on purpose. With a second array in Target, finding Four shows that the
  // length was compared and not just the element type.
  arrayOf(Target, 8, TargetFloat);
  EXPECT_EQ(Cloner.findEquivalentType(arrayOf(Source, 4, SourceFloat), false), Four);
  // Length 16 exists in Source only, and neither the 4 nor the 8 in Target may stand in for it.
  EXPECT_EQ(Cloner.findEquivalentType(arrayOf(Source, 16, SourceFloat), false), nullptr);
  EXPECT_FALSE(Cloner.areTypesEquivalent(arrayOf(Source, 0, SourceFloat), Four, false))
      << "a runtime array is never a sized one";
  // Target does hold an array of 8, but this call compares just the two types it is given, 8
  // against 4.
  EXPECT_FALSE(Cloner.areTypesEquivalent(arrayOf(Source, 8, SourceFloat), Four, false));

  // Layout decorations of the type itself may be ignored; member offsets
  // always count, as type equivalence decides.
  auto Strided = [](SpvModule &M, SpvType *Element, uint32_t Stride) {
    // The length is 2 on every call, so two results differ only in their element type and stride.
    // With equivalent elements, the stride alone decides.
    SpvDecorationMap Decorations;
    Decorations.set(SpvDecoration::ArrayStride, {SpvOperand::literal(Stride)});
    return SpvType::getArrayOfLength(M.getUintConstant(2), Element, Decorations);
  };
  SpvType *TargetStrided = Strided(Target, TargetVec4, 32);
  SpvType *SourceStrided = Strided(Source, SourceVec4, 16);
  // The strides are 16 and 32. The last argument asks for layout to be ignored, so this pair is
  // equal with true and unequal with false on the next line.
  EXPECT_TRUE(Cloner.areTypesEquivalent(SourceStrided, TargetStrided, true)) << "layout ignored";
  EXPECT_FALSE(Cloner.areTypesEquivalent(SourceStrided, TargetStrided, false));
  SpvType *TargetStruct = structOf(Target, {TargetFloat, TargetVec4}, 16);
  EXPECT_TRUE(Cloner.areTypesEquivalent(structOf(Source, {SourceFloat, SourceVec4}, 16),
                                        TargetStruct, false));
  // Offset 4 against 16 on the second member keeps the structs apart even with true, while the
  // equal offsets of 16 above matched with false.
  EXPECT_FALSE(Cloner.areTypesEquivalent(structOf(Source, {SourceFloat, SourceVec4}, 4),
                                         TargetStruct, true));

  // A constant is found only through an equivalent type, and the probe
  // made to look for it stays out of both modules.
  size_t SourceObjects = Source.getObjectCount(), TargetObjects = Target.getObjectCount();
  SpvConstant *TargetOne = TargetFloat->getFloatConstant(1.0);
  // Counted again because creating TargetOne may itself add an object. From here on, the three
  // constant searches must leave Target's count as it is.
  TargetObjects = Target.getObjectCount();
  EXPECT_EQ(Cloner.findEquivalentConstant(SourceFloat->getFloatConstant(1.0)), TargetOne);
  // The float type has a counterpart, but no 2.0 was made in Target, so the search ends in null
  // and must not create the constant.
  EXPECT_EQ(Cloner.findEquivalentConstant(SourceFloat->getFloatConstant(2.0)), nullptr);
  EXPECT_EQ(Cloner.findEquivalentConstant(Source.getIntType(16, true)->getIntConstant(1)), nullptr)
      << "no 16-bit int type in the target";
  EXPECT_EQ(Target.getObjectCount(), TargetObjects);
  // Only a lower bound can be asked of Source, since the arguments of the searches above create
  // constants and a 16-bit type there after the count was taken.
  EXPECT_GE(Source.getObjectCount(), SourceObjects);
}

// Target's variables are set up first. Each source variable is then made inside the lookup call,
// so that every case differs from its target candidate in one property: location, binding, storage
// class or initialiser.
TEST(SpvMergingClonerTest, VariablesAndRecordedCounterparts) {
  SpvModule Source, Target;
  SpvMergingCloner Merging(Target);
  SpvModuleCloner Plain(Target);
  auto Variable = [](SpvModule &M, uint32_t StorageClass, SpvObject *Initialiser,
                     std::vector<std::pair<int32_t, uint32_t>> Decorations) {
    // The pointer type and the variable must name the same storage class, so both take it from one
    // parameter. The pointee is a 32-bit float in every case, which keeps the type from deciding a
    // result.
    auto *V = new SpvVariable(SpvType::getPointerTo(M.getFloatType(32), StorageClass), StorageClass,
                              nullptr, Initialiser);
    // The module takes over the new variable, and the test never deletes it. Id 0 asks the module
    // to choose an id.
    M.addEntity(V, 0);
    for (auto [N, Value] : Decorations)
      V->setDecoration(N, {SpvOperand::literal(Value)});
    return V;
  };
  SpvVariable *TargetInput = Variable(Target, 1, nullptr, {{SpvDecoration::Location, 2}});
  // This variable is never looked at again, but it gives the Private lookup below a candidate with
  // equal type and no decorations. The null there thus comes from the storage class and not from
  // an empty target.
  Variable(Target, 6, nullptr, {});
  SpvVariable *TargetBuffer = Variable(Target, 2, nullptr, {{SpvDecoration::Binding, 0}});
  SpvVariable *TargetOutput = Variable(Target, 3, Target.getFloatType(32)->getFloatConstant(1.0),
                                       {{SpvDecoration::Location, 0}});

  EXPECT_EQ(Merging.lookup(Variable(Source, 1, nullptr, {{SpvDecoration::Location, 2}})),
            TargetInput);
  // Same type and storage class as TargetInput, but location 3 against 2, so the interface does
  // not match.
  EXPECT_EQ(Merging.lookup(Variable(Source, 1, nullptr, {{SpvDecoration::Location, 3}})), nullptr);
  EXPECT_EQ(Merging.lookup(Variable(Source, 6, nullptr, {})), nullptr) << "Private is not shared";
  EXPECT_EQ(Merging.lookup(Variable(Source, 2, nullptr, {{SpvDecoration::Binding, 0}})),
            TargetBuffer);
  // Binding 1 against TargetBuffer's 0: the binding has to agree before a buffer is shared.
  EXPECT_EQ(Merging.lookup(Variable(Source, 2, nullptr, {{SpvDecoration::Binding, 1}})), nullptr);
  SpvType *SourceFloat = Source.getFloatType(32);
  // The initialisers are constants of two modules and can't be the same object. The match works
  // because Source's 1.0 has an equal constant in Target.
  EXPECT_EQ(Merging.lookup(Variable(Source, 3, SourceFloat->getFloatConstant(1.0),
                                    {{SpvDecoration::Location, 0}})),
            TargetOutput);
  // Location 0 matches TargetOutput again, but 3.0 was never created in Target, so the variable as
  // a whole has no counterpart.
  EXPECT_EQ(Merging.lookup(Variable(Source, 3, SourceFloat->getFloatConstant(3.0),
                                    {{SpvDecoration::Location, 0}})),
            nullptr)
      << "the initialiser has no counterpart";

  // What a cloner recorded wins; the plain cloner knows nothing else.
  SpvVariable *Copied = Variable(Source, 6, nullptr, {});
  // Target holds an equal float type, yet the plain cloner answers null, because it reports
  // recorded pairs and does not compare types.
  EXPECT_EQ(Plain.lookup(SourceFloat), nullptr);
  // The pair is unlike on purpose: a Private variable and an input with a location. No comparison
  // would join them, so a hit can come only from the record.
  Plain.recordCounterpart(Copied, TargetInput);
  Merging.recordCounterpart(Copied, TargetInput);
  EXPECT_EQ(Plain.lookup(Copied), TargetInput);
  EXPECT_EQ(Merging.lookup(Copied), TargetInput);
  // Uses an object that is neither a type, a constant nor a variable, to show that the merging
  // lookup answers null for it.
  auto *Function = new SpvFunction(SpvType::getFunctionType(Source.getVoidType(), {}), 0);
  Source.addEntity(Function, 0);
  EXPECT_EQ(Merging.lookup(Function), nullptr) << "functions are copied";
}

#ifdef SPV_QUERY_SHADER_DIR

// Reads compiled shaders into a target and a source context. Both contexts share one driver
// request and one LLVM context, so the modules differ only by the files read into them.
class SpvMergedShadersTest : public ::testing::Test {
protected:
  SpvMergedShadersTest()
      : Errors(Ctx), TargetContext(&Driver.Request, Ctx), SourceContext(&Driver.Request, Ctx) {}

  // Gives the context a new module and overwrites its word buffer. After a second read into the
  // same context, work with the newly returned reference and a new cloner, as the last test does.
  SpvModule &read(SpvCompileContext &Into, const std::string &Name) {
    std::ifstream In(std::string(SPV_QUERY_SHADER_DIR) + "/" + Name + ".spv", std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The context's address selects the buffer, so each of the two modules keeps its own words
    // while the other is being read.
    std::vector<uint32_t> &Words = &Into == &TargetContext ? TargetWords : SourceWords;
    // The word count rounds down and the copy uses the rounded size: 22 bytes would give 5 words
    // and a copy of 20 bytes, never a write past the buffer.
    Words.assign(Bytes.size() / 4, 0);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    // The context adopts the module while it is still empty, so the reader fills a module that
    // already belongs to its context.
    Into.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Into.getModule(), Words, Ctx);
    EXPECT_TRUE(Reader.read()) << Name << ": " << Errors.text();
    return *Into.getModule();
  }
  // Returns the first global variable with this name, or null. Callers that pass the result on to
  // a lookup check it first.
  static SpvVariable *variable(SpvModule &M, const std::string &Name) {
    for (SpvVariable *V : M.getGlobalVariables())
      if (V->getName() == Name)
        return V;
    return nullptr;
  }
  // The scalar constants of Target equal to C by kind, width and value.
  static bool hasScalarTwin(const SpvModule &Target, const SpvObject *C) {
    // The first number tells signed int (1), unsigned int (2) and float (3) apart. A signed and an
    // unsigned 32-bit type give {1, 32} and {2, 32}, so equal bits alone don't make a twin.
    auto Shape = [](const SpvObject *Type) -> std::pair<int, uint32_t> {
      if (const auto *Int = spvDynCast<SpvTypeInt>(Type))
        return {Int->isSigned() ? 1 : 2, Int->getWidth()};
      if (const auto *Float = spvDynCast<SpvTypeFloat>(Type))
        return {3, Float->getValue()};
      return {0, 0};
    };
    // Whatever is not an int constant is cast to a float constant without a check, so only these
    // two kinds may be passed in.
    auto Bits = [](const SpvObject *X) -> uint64_t {
      if (const auto *Int = spvDynCast<SpvConstantInt>(X))
        return Int->getBits();
      return static_cast<const SpvConstantFloat *>(X)->getBits();
    };
    // The kind is compared first, and the short circuit keeps Bits away from composites and other
    // constants in Target that the cast could not handle.
    for (const SpvObject *X : Target.getConstants())
      if (X->getKind() == C->getKind() && Shape(X->getType()) == Shape(C->getType()) &&
          Bits(X) == Bits(C))
        return true;
    return false;
  }

  // Members are constructed in this order. Ctx and Driver must stay ahead of the error channel and
  // the contexts, whose constructors take them.
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
  FakeDriver Driver;
  SpvCompileContext TargetContext, SourceContext;
  std::vector<uint32_t> TargetWords, SourceWords;
};

TEST_F(SpvMergedShadersTest, IntersectionAndAnyHit) {
  SpvModule &Target = read(TargetContext, "merge.rint");
  SpvModule &Source = read(SourceContext, "merge.rahit");
  SpvMergingCloner Cloner(Target);

  unsigned Found = 0;
  // Types without a counterpart are skipped, as the shaders need not agree on everything. What is
  // found must belong to Target and be of the same kind.
  for (SpvObject *Object : Source.getTypes()) {
    auto *Type = static_cast<SpvType *>(Object);
    SpvType *Counterpart = Cloner.findEquivalentType(Type, false);
    if (!Counterpart)
      continue;
    ++Found;
    EXPECT_TRUE(Target.contains(Counterpart)) << Type->getName();
    EXPECT_EQ(Counterpart->getKind(), Type->getKind()) << Type->getName();
  }
  // Without a minimum, the loop would also pass if no type were ever matched.
  EXPECT_GE(Found, 8u) << "void, the function type, float, vec2, vec4, int, the blocks...";
  for (SpvObject *Object : Source.getConstants()) {
    // hasScalarTwin reads only int and float constants, so composites and other kinds must be left
    // out before it is called.
    if (Object->getKind() != SpvObjectKind::ConstantInt &&
        Object->getKind() != SpvObjectKind::ConstantFloat)
      continue;
    SpvConstant *Counterpart = Cloner.findEquivalentConstant(static_cast<SpvConstant *>(Object));
    // Checks both directions against a separate scan of Target: a constant that was missed fails
    // as much as one found without an equal.
    EXPECT_EQ(Counterpart != nullptr, hasScalarTwin(Target, Object)) << Object->getName();
    if (Counterpart) {
      EXPECT_TRUE(Target.contains(Counterpart));
    }
  }

  // Asserted before the lookups, so a renamed variable stops the test here and no null pointer
  // reaches the cloner.
  for (const char *Name : {"attribs", "params", "other", "scratch", "payload"})
    ASSERT_TRUE(variable(Source, Name)) << Name;
  EXPECT_EQ(Cloner.lookup(variable(Source, "attribs")), variable(Target, "attribs"));
  EXPECT_EQ(Cloner.lookup(variable(Source, "params")), variable(Target, "params"));
  EXPECT_EQ(Cloner.lookup(variable(Source, "other")), nullptr) << "another binding";
  EXPECT_EQ(Cloner.lookup(variable(Source, "scratch")), nullptr) << "Private";
  EXPECT_EQ(Cloner.lookup(variable(Source, "payload")), nullptr) << "only the any-hit has it";
}

// Each shader is read twice into separate modules, so a counterpart must exist for every input and
// for the struct, and names are enough to tell whether the right one was chosen.
TEST_F(SpvMergedShadersTest, StageInputsAndSelfReferencingStructs) {
  SpvModule &Target = read(TargetContext, "locations.frag");
  SpvModule &Source = read(SourceContext, "locations.frag");
  SpvMergingCloner Cloner(Target);
  for (SpvVariable *V : Source.getGlobalVariables())
    if (V->getStorageClass() == 1) {
      SpvObject *Counterpart = Cloner.lookup(V);
      ASSERT_TRUE(Counterpart) << V->getName();
      EXPECT_EQ(Counterpart->getName(), V->getName());
    }

  // These reads give the two contexts new modules, so a new cloner is made for the new target and
  // the first one is not used again.
  SpvModule &ListTarget = read(TargetContext, "linked_list.comp");
  SpvModule &ListSource = read(SourceContext, "linked_list.comp");
  SpvMergingCloner ListCloner(ListTarget);
  unsigned Nodes = 0;
  // Nodes is raised inside the condition, after the name test, so it counts matching types only.
  // The incremented value is never 0 and doesn't affect the branch.
  for (SpvObject *Object : ListSource.getTypes())
    if (Object->getName() == "Node" && ++Nodes) {
      // The struct leads back to itself, so the comparison has to come to an end in spite of the
      // cycle.
      SpvType *Counterpart = ListCloner.findEquivalentType(static_cast<SpvType *>(Object), false);
      ASSERT_TRUE(Counterpart);
      EXPECT_EQ(Counterpart->getName(), "Node");
    }
  // Shows that the loop body ran exactly once. With no type called Node, the assertions inside
  // would have been skipped unnoticed.
  EXPECT_EQ(Nodes, 1u);
}

#endif

} // namespace
