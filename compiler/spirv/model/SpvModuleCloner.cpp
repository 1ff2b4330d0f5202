//===- SpvModuleCloner.cpp - Counterparts of objects across modules ------===//
#include "spirv/model/SpvModuleCloner.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>
#include <memory>

namespace pxc {

namespace {

// SPIR-V storage class numbers, kept local to this file. isSharedInterface() accepts these classes
// without looking at decorations.
enum : uint32_t {
  ClonerInput = 1,
  ClonerOutput = 3,
  ClonerCallableData = 5329,
  ClonerHitAttribute = 5339,
  ClonerRayPayload = 5342,
  ClonerShaderRecordBuffer = 5343,
};

constexpr int32_t LinkageAttributes = 41;

// Variables the two merged shaders share when they match: stage inputs
// and outputs, resources, linked objects and the ray-tracing interface.
bool isSharedInterface(const SpvVariable &Variable) {
  switch (Variable.getStorageClass()) {
  case ClonerInput:
  case ClonerOutput:
  case ClonerCallableData:
  case ClonerHitAttribute:
  case ClonerRayPayload:
  case ClonerShaderRecordBuffer:
    return true;
  default:
    break;
  }
  // Any other storage class has to carry a descriptor set, a binding or linkage. A private
  // variable with none of these is not shared, so findEquivalentVariable() returns null and the
  // variable is copied.
  const SpvDecorationMap &D = Variable.getDecorations();
  return D.count(SpvDecoration::DescriptorSet) || D.count(SpvDecoration::Binding) ||
         D.count(LinkageAttributes);
}

// The same decoration numbers with pairwise equal operands.
bool sameDecorations(const SpvDecorationMap &A, const SpvDecorationMap &B) {
  // Equal sizes let the loop test only ItA for the end while ItB advances with it.
  if (A.size() != B.size())
    return false;
  for (auto ItA = A.begin(), ItB = B.begin(); ItA != A.end(); ++ItA, ++ItB) {
    // The operand counts must agree before std::equal runs, because that form reads as many
    // operands from B as A has.
    if (ItA->first != ItB->first || ItA->second.size() != ItB->second.size())
      return false;
    if (!std::equal(ItA->second.begin(), ItA->second.end(), ItB->second.begin()))
      return false;
  }
  return true;
}

} // namespace

SpvObject *SpvModuleCloner::lookup(SpvObject *Source) { return findRecorded(Source); }

SpvObject *SpvMergingCloner::lookup(SpvObject *Source) {
  if (!Source)
    return nullptr;
  // A recorded counterpart wins over any search. Matches found below are not entered in the map
  // here, so asking again for the same object repeats the search.
  if (SpvObject *Recorded = findRecorded(Source))
    return Recorded;
  // Types reused in their own right must also agree in layout. Only the variable search passes
  // IgnoreLayout as true.
  if (const auto *Type = spvDynCast<SpvType>(Source))
    return findEquivalentType(Type, false);
  if (const auto *Constant = spvDynCast<SpvConstant>(Source))
    return findEquivalentConstant(Constant);
  if (const auto *Variable = spvDynCast<SpvVariable>(Source))
    return findEquivalentVariable(*Variable);
  // Everything else is copied.
  return nullptr;
}

bool SpvMergingCloner::areTypesEquivalent(const SpvType *A, const SpvType *B, bool IgnoreLayout) {
  if (!A || !B)
    return A == B;
  // Without this test a struct holding a pointer to itself would recurse forever: struct, pointer,
  // then the same struct again. The outer comparison still checks the remaining members.
  if (std::find(ComparisonStack.begin(), ComparisonStack.end(), A) != ComparisonStack.end())
    return true;
  if (!A->isEquivalent(*B, IgnoreLayout))
    return false;
  if (const auto *ArrayA = spvDynCast<SpvTypeArray>(A)) {
    // The cast relies on isEquivalent() having turned down a B of another kind.
    const auto *ArrayB = static_cast<const SpvTypeArray *>(B);
    // The negations compare presence only: an array with a length never matches one without.
    if (!ArrayA->getLength() != !ArrayB->getLength())
      return false;
    if (ArrayA->getLength()) {
      // The length is looked up on a stack of its own.
      std::vector<const SpvType *> Saved;
      // The nested search compares types with other candidates of the target. An entry left on the
      // stack would make its type match whichever candidate came first.
      Saved.swap(ComparisonStack);
      const SpvConstant *Length =
          findEquivalentConstant(spvDynCast<SpvConstant>(ArrayA->getLength()));
      Saved.swap(ComparisonStack);
      // Both lengths are objects of the target here, so comparing addresses decides. A length with
      // no equal in the target makes the arrays differ.
      if (!Length || Length != ArrayB->getLength())
        return false;
    }
  }
  if (A->getSubTypeCount() == 0)
    return true;
  // A stays on the stack only while its subtypes are compared. The loop leaves by break, not
  // return, so that the pop below is reached.
  ComparisonStack.push_back(A);
  bool Result = true;
  for (uint32_t I = 0; I < A->getSubTypeCount(); ++I) {
    if (I >= B->getSubTypeCount() ||
        !areTypesEquivalent(A->getSubType(I), B->getSubType(I), IgnoreLayout)) {
      Result = false;
      break;
    }
  }
  ComparisonStack.pop_back();
  return Result;
}

SpvType *SpvMergingCloner::findEquivalentType(const SpvType *Type, bool IgnoreLayout) {
  if (!Type)
    return nullptr;
  for (SpvObject *Candidate : getTarget().getTypes()) {
    auto *Target = spvDynCast<SpvType>(Candidate);
    if (Target && areTypesEquivalent(Type, Target, IgnoreLayout))
      return Target;
  }
  return nullptr;
}

SpvConstant *SpvMergingCloner::findEquivalentConstant(const SpvConstant *Constant) {
  if (!Constant)
    return nullptr;
  // Without a counterpart of its type in the target, the constant cannot have one either, and the
  // scan is skipped.
  SpvType *Type = findEquivalentType(spvDynCast<SpvType>(Constant->getType()), false);
  if (!Type)
    return nullptr;
  // A probe of the target's type; it never enters a module.
  std::unique_ptr<SpvConstant> Probe(static_cast<SpvConstant *>(Constant->clone()));
  // The candidates belong to the target, so the probe takes the target's type before it is
  // compared with them.
  Probe->setType(Type);
  for (SpvObject *Candidate : getTarget().getConstants())
    if (Candidate->isEqual(*Probe))
      return static_cast<SpvConstant *>(Candidate);
  return nullptr;
}

SpvVariable *SpvMergingCloner::findEquivalentVariable(const SpvVariable &Variable) {
  if (!isSharedInterface(Variable))
    return nullptr;
  const SpvType *Type =
      findEquivalentType(spvDynCast<SpvType>(Variable.getType()), /*IgnoreLayout=*/true);
  if (!Type)
    return nullptr;
  SpvObject *Initialiser = nullptr;
  if (Variable.getInitialiser()) {
    // An initialiser without a counterpart rules out every candidate. With no initialiser,
    // Initialiser stays null and matches only candidates that have none.
    Initialiser = lookup(Variable.getInitialiser());
    if (!Initialiser)
      return nullptr;
  }
  for (SpvVariable *Candidate : getTarget().getGlobalVariables()) {
    // Type is merely the first match in the target, and the target may hold several types that
    // differ only in layout. The candidate's type is therefore compared by structure, not by
    // address.
    if (Candidate->getStorageClass() == Variable.getStorageClass() &&
        areTypesEquivalent(spvDynCast<SpvType>(Candidate->getType()), Type, true) &&
        Candidate->getInitialiser() == Initialiser &&
        sameDecorations(Candidate->getDecorations(), Variable.getDecorations()))
      return Candidate;
  }
  return nullptr;
}

} // namespace pxc
