// The invariants of the SPIR-V module model, checked after every edit of a
// model test:
// - every reference an owner holds to a tracked target is matched by its
//   own record, linked into the target's list, and every other record of
//   the owner is unlinked;
// - every linked record's owner, through role and index, names the list's
//   object;
// - lists are consistent in both directions, and no record is in two lists;
// - every object of a module is in its kind's container and every listed
//   object belongs to the module;
// - types and constants are unique.
#pragma once

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pxc::test {

// One reference an owner holds: its record, the target it names (maybe
// null), and whether a non-null target must carry the record in its list.
struct SpvReference {
  // Null only when an operand names an object without holding a record, which checkSpvModel()
  // reports.
  const SpvUse *Record;
  SpvObject *Target;
  bool Tracked;
};

// Passes F the object operands of one list. With TrackedKindsOnly false every object operand
// counts as tracked, as for decorations; with true isTrackedListOperand() decides, as for
// spec-constant operations and execution modes.
inline void forEachOperandReference(const SpvOperandList &Operands, bool TrackedKindsOnly,
                                    const std::function<void(const SpvReference &)> &F) {
  for (const SpvOperand &Operand : Operands) {
    if (!Operand.isObject())
      continue;
    SpvObject *Target = Operand.getObject();
    bool Tracked = !TrackedKindsOnly || isTrackedListOperand(Operand);
    // An untracked operand that has a record is passed on so that checkSpvModel() can insist the
    // record is unlinked; a tracked target without a record is passed on so that the gap is
    // reported.
    if (Operand.getRecord() || (Target && Tracked))
      F({Operand.getRecord(), Target, Tracked});
  }
}

// Every record Owner holds, with the reference it stands for.
inline void forEachReference(const SpvObject &Owner,
                             const std::function<void(const SpvReference &)> &F) {
  // Decorations are read for any kind of owner; the chain below adds the references of the owner's
  // own kind. A new kind of reference must be added here, or its linked record is reported as
  // standing for nothing. F receives a temporary and must copy what it keeps.
  for (const SpvDecorationEntry &Entry : Owner.getDecorations())
    forEachOperandReference(Entry.second, false, F);
  if (const auto *V = spvDynCast<SpvTypeVector>(&Owner))
    F({&V->getSubTypeUse(), V->getSubTypeReference(), true});
  else if (const auto *M = spvDynCast<SpvTypeMatrix>(&Owner))
    F({&M->getSubTypeUse(), M->getSubTypeReference(), true});
  else if (const auto *Image = spvDynCast<SpvTypeImage>(&Owner))
    F({&Image->getSubTypeUse(), Image->getSubTypeReference(), true});
  else if (const auto *SI = spvDynCast<SpvTypeSampledImage>(&Owner))
    F({&SI->getSubTypeUse(), SI->getSubTypeReference(), true});
  else if (const auto *P = spvDynCast<SpvTypePointer>(&Owner))
    F({&P->getSubTypeUse(), P->getSubTypeReference(), true});
  else if (const auto *A = spvDynCast<SpvTypeArray>(&Owner)) {
    F({&A->getLengthUse(), A->getLength(), true});
    F({&A->getElementUse(), A->getElementReference(), true});
  } else if (const auto *S = spvDynCast<SpvTypeStruct>(&Owner)) {
    for (uint32_t I = 0; I < S->getMemberCount(); ++I)
      F({&S->getMemberUse(I), S->getMemberReferences()[I], true});
  } else if (const auto *FT = spvDynCast<SpvTypeFunction>(&Owner)) {
    F({&FT->getReturnUse(), FT->getReturnReference(), true});
    for (uint32_t I = 0; I < FT->getParameterCount(); ++I)
      F({&FT->getParameterUse(I), FT->getParameterReferences()[I], true});
  } else if (const auto *C = spvDynCast<SpvConstant>(&Owner)) {
    F({&C->getTypeUse(), C->getType(), true});
    if (const auto *CC = spvDynCast<SpvConstantComposite>(&Owner)) {
      // Runs over the records, not the elements: with 4 records and 3 elements, record 3 is passed
      // with a null target, so a leftover link in it is found.
      for (uint32_t I = 0; I < CC->getElementRecordCount(); ++I)
        F({&CC->getElementUse(I), I < CC->getElements().size() ? CC->getElements()[I] : nullptr,
           true});
    } else if (const auto *Op = spvDynCast<SpvSpecConstantOp>(&Owner)) {
      forEachOperandReference(Op->getOperands(), true, F);
    }
  } else if (const auto *Var = spvDynCast<SpvVariable>(&Owner)) {
    F({&Var->getTypeUse(), Var->getType(), true});
    F({&Var->getInitialiserUse(), Var->getInitialiser(), true});
  } else if (const auto *Fn = spvDynCast<SpvFunction>(&Owner)) {
    F({&Fn->getTypeUse(), Fn->getType(), true});
    if (const auto *EP = spvDynCast<SpvEntryPoint>(&Owner)) {
      for (uint32_t I = 0; I < EP->getInterface().size(); ++I)
        F({&EP->getInterfaceUse(I), EP->getInterface()[I], true});
      for (const SpvDecorationEntry &Mode : EP->getExecutionModes())
        forEachOperandReference(Mode.second, true, F);
    }
  } else if (const auto *Param = spvDynCast<SpvFunctionParameter>(&Owner)) {
    F({&Param->getTypeUse(), Param->getType(), true});
  } else if (const auto *Inst = spvDynCast<SpvInstruction>(&Owner)) {
    F({&Inst->getTypeUse(), Inst->getType(), true});
    // Covers the slots up to the capacity: with a capacity of 4 and 2 operands, slots 2 and 3 go
    // out with a null target and must be unlinked.
    for (uint32_t I = 0; I < Inst->getCapacity(); ++I)
      F({&Inst->getSlotUse(I),
         I < Inst->getOperandCount() ? Inst->getOperand(I).getObject() : nullptr, true});
  }
}

// The object the record's owner names through the record's role and index.
inline SpvObject *referencedThrough(const SpvUse &U) {
  // Finds the record by its address among the owner's references. The result is null both for a
  // record the owner does not hold and for a held one without a target.
  SpvObject *Found = nullptr;
  bool Seen = false;
  forEachReference(*U.getOwner(), [&](const SpvReference &R) {
    if (R.Record == &U) {
      Found = R.Target;
      Seen = true;
    }
  });
  return Seen ? Found : nullptr;
}

// Tells whether a record's role fits the kind of its owner. It has to agree with
// forEachReference(): a new role needs a case here, or each listed record that carries it is
// reported.
inline bool roleMatchesOwner(const SpvUse &U) {
  SpvObjectKind K = U.getOwner()->getKind();
  switch (U.getRole()) {
  case SpvUseRole::Decoration:
    return true;
  case SpvUseRole::Instruction:
    return K == SpvObjectKind::Instruction;
  case SpvUseRole::VectorComponent:
    return K == SpvObjectKind::TypeVector;
  case SpvUseRole::MatrixColumn:
    return K == SpvObjectKind::TypeMatrix;
  case SpvUseRole::ArrayPart:
    return K == SpvObjectKind::TypeArray;
  case SpvUseRole::StructMember:
    return K == SpvObjectKind::TypeStruct;
  case SpvUseRole::ImageSampledType:
    return K == SpvObjectKind::TypeImage;
  case SpvUseRole::SampledImageImage:
    return K == SpvObjectKind::TypeSampledImage;
  case SpvUseRole::PointerPointee:
    return K == SpvObjectKind::TypePointer;
  case SpvUseRole::FunctionTypePart:
    return K == SpvObjectKind::TypeFunction;
  case SpvUseRole::ConstantType:
    return isConstantKind(K);
  case SpvUseRole::CompositeElement:
    return K == SpvObjectKind::ConstantComposite;
  case SpvUseRole::SpecConstantOperand:
    return K == SpvObjectKind::SpecConstantOp;
  case SpvUseRole::VariablePart:
    return K == SpvObjectKind::Variable;
  case SpvUseRole::FunctionType:
    return K == SpvObjectKind::Function || K == SpvObjectKind::EntryPoint;
  case SpvUseRole::ListElement:
    return K == SpvObjectKind::EntryPoint;
  case SpvUseRole::ParameterType:
    return K == SpvObjectKind::FunctionParameter;
  }
  return false;
}

// An outside object that refers into the module must be in Extra, or its record in the target's
// list is reported as having an unknown owner. Extra is only a view, so the array behind it must
// live until the check returns.
struct SpvCheckOptions {
  // Objects outside the module that own records or are targets (templates,
  // clones not adopted).
  llvm::ArrayRef<SpvObject *> Extra = {};
  // A module read from a binary may list equal declarations twice.
  bool RequireUniqueTypesAndConstants = true;
};

// Every object the checker looks at: the module's and the extra ones.
inline std::vector<SpvObject *> collectCheckedObjects(const SpvModule *M,
                                                      llvm::ArrayRef<SpvObject *> Extra) {
  // An object may be in the object set, the opcode index and Extra at once. Checked twice, its
  // records would be reported as standing for two references.
  llvm::DenseSet<SpvObject *> Seen;
  std::vector<SpvObject *> Objects;
  auto Add = [&](SpvObject *O) {
    if (O && Seen.insert(O).second)
      Objects.push_back(O);
  };
  if (M) {
    for (SpvObject *O : M->getObjectSet())
      Add(O);
    for (const auto &Entry : M->getOpcodeIndex())
      for (SpvInstruction *Inst : Entry.second)
        Add(Inst);
  }
  for (SpvObject *O : Extra)
    Add(O);
  // Objects grows inside this loop, so it goes by index and reads the size again each time. This
  // brings in instructions reached only through their block, such as those of a block in Extra.
  for (size_t I = 0; I < Objects.size(); ++I)
    if (auto *Block = spvDynCast<SpvBlock>(Objects[I]))
      for (SpvInstruction *Inst = Block->getFirstInstruction(); Inst; Inst = Inst->getNext())
        Add(Inst);
  return Objects;
}

// Checks both directions: an object of the set must be in the container of its kind, and a listed
// object must name this module. The list searches are linear, which suits the small modules of
// tests.
inline void checkContainers(const SpvModule &M, std::ostringstream &Errors) {
  auto Listed = [](const auto &List, const SpvObject *O) { return llvm::is_contained(List, O); };
  for (SpvObject *O : M.getObjectSet()) {
    if (O->getModule() != &M)
      Errors << "object " << O->getName() << " in the object set names another module\n";
    SpvObjectKind K = O->getKind();
    bool Ok = true;
    // The != in two branches is an exclusive or: a variable of Function storage must be missing
    // from the global list and any other must be in it; likewise only an entry point may be in the
    // entry-point list, though the function list holds both kinds. A kind without a branch, such
    // as a function parameter, passes.
    if (isTypeKind(K))
      Ok = Listed(M.getTypes(), O);
    else if (isConstantKind(K))
      Ok = Listed(M.getConstants(), O);
    else if (auto *Var = spvDynCast<SpvVariable>(O))
      Ok = (Var->getStorageClass() == SpvStorageClassFunction) != Listed(M.getGlobalVariables(), O);
    else if (K == SpvObjectKind::Function || K == SpvObjectKind::EntryPoint)
      Ok = Listed(M.getFunctions(), O) &&
           (K == SpvObjectKind::Function) != Listed(M.getEntryPoints(), O);
    else if (K == SpvObjectKind::String)
      Ok = Listed(M.getStrings(), O);
    else if (K == SpvObjectKind::ExtInstImport)
      Ok = Listed(M.getExtInstImports(), O);
    else if (K == SpvObjectKind::DecorationGroup)
      Ok = Listed(M.getDecorationGroups(), O);
    else if (auto *Inst = spvDynCast<SpvInstruction>(O))
      Ok = Listed(M.instructionsWithOpcode(Inst->getOpcode()), O);
    if (!Ok)
      Errors << "object " << O->getName() << " of kind " << static_cast<unsigned>(K)
             << " is not in its kind's container\n";
  }
  auto CheckMembers = [&](const char *What, auto &List) {
    // A new set for each list, since an entry point rightly stands in both the function and the
    // entry-point list.
    llvm::DenseSet<const SpvObject *> Once;
    for (const SpvObject *O : List) {
      if (!M.contains(O) || O->getModule() != &M)
        Errors << What << " lists an object outside the module\n";
      if (!Once.insert(O).second)
        Errors << What << " lists " << O->getName() << " twice\n";
    }
  };
  CheckMembers("the type list", M.getTypes());
  CheckMembers("the constant list", M.getConstants());
  CheckMembers("the global-variable list", M.getGlobalVariables());
  CheckMembers("the function list", M.getFunctions());
  CheckMembers("the entry-point list", M.getEntryPoints());
  CheckMembers("the string list", M.getStrings());
  // Catches an instruction still filed under an opcode it no longer has.
  for (const auto &Entry : M.getOpcodeIndex())
    for (const SpvInstruction *Inst : Entry.second)
      if (Inst->getModule() != &M || Inst->getOpcode() != Entry.first)
        Errors << "the opcode index lists a stray instruction\n";
}

// Compares each pair in both directions, so an equality that only one side sees is found too; 4
// types make 6 pairs.
inline void checkUnique(const std::vector<SpvObject *> &List, const char *What,
                        std::ostringstream &Errors) {
  for (size_t I = 0; I < List.size(); ++I)
    for (size_t J = I + 1; J < List.size(); ++J)
      if (List[I]->isEqual(*List[J]) || List[J]->isEqual(*List[I]))
        Errors << What << " " << List[I]->getName() << " and " << List[J]->getName()
               << " are equal\n";
}

// Gathers what each owner's records stand for, walks the targets' lists against that, then goes
// back over the records for those that no list holds. Errors are collected to the end, so one
// failure shows all the damage found. M may be null; then only Extra is checked.
inline ::testing::AssertionResult checkSpvModel(const SpvModule *M,
                                                const SpvCheckOptions &Options = {}) {
  std::ostringstream Errors;
  std::vector<SpvObject *> Objects = collectCheckedObjects(M, Options.Extra);
  llvm::DenseSet<SpvObject *> Known(Objects.begin(), Objects.end());

  // What each owner's records stand for.
  llvm::DenseMap<const SpvUse *, SpvReference> Owned;
  for (SpvObject *Owner : Objects)
    forEachReference(*Owner, [&](const SpvReference &R) {
      if (!R.Record) {
        Errors << Owner->getName() << " holds an object operand without a record\n";
        return;
      }
      if (R.Record->getOwner() != Owner)
        Errors << Owner->getName() << " holds a record of another owner\n";
      // On a repeat the map keeps the first reference, and the later steps judge the record by
      // that one.
      if (!Owned.try_emplace(R.Record, R).second)
        Errors << Owner->getName() << " holds one record for two references\n";
    });

  // Every list, both directions; each record once.
  llvm::DenseSet<const SpvUse *> InLists;
  for (SpvObject *Target : Objects) {
    const SpvUse *Previous = nullptr;
    for (const SpvUse *U = Target->getFirstUse(); U; Previous = U, U = U->getNext()) {
      // InLists spans all targets, so a repeat means two lists or a cycle. The break is what ends
      // a cycle: in A, B, A the walk stops at the second A with Previous at B.
      if (!InLists.insert(U).second) {
        Errors << "a record is in two lists, or a list of " << Target->getName() << " loops\n";
        break;
      }
      if (U->getPrevious() != Previous || !U->isLinked())
        Errors << "the list of " << Target->getName() << " is broken\n";
      if (!roleMatchesOwner(*U))
        Errors << "a record of role " << static_cast<unsigned>(U->getRole()) << " in the list of "
               << Target->getName() << " has an owner of kind "
               << static_cast<unsigned>(U->getOwner()->getKind()) << "\n";
      // An unknown owner's records were not gathered in Owned, so the lookup below would only
      // report the same record again.
      if (!Known.count(U->getOwner())) {
        Errors << "the list of " << Target->getName() << " holds a record of an unknown owner\n";
        continue;
      }
      // Rejects a record that no owner reports, one whose owner now names another target, and one
      // that should not be tracked.
      auto It = Owned.find(U);
      if (It == Owned.end() || It->second.Target != Target || !It->second.Tracked)
        Errors << "a record of role " << static_cast<unsigned>(U->getRole()) << " owned by "
               << U->getOwner()->getName() << " in the list of " << Target->getName()
               << " does not stand for a reference to it\n";
    }
    // For an empty list Previous is still null, so the last use must be null as well.
    if (Target->getLastUse() != Previous)
      Errors << "the last use of " << Target->getName() << " is not the list's tail\n";
  }
  // The map is keyed by address, so the order of these messages can differ between runs.
  for (const auto &Entry : Owned) {
    const SpvReference &R = Entry.second;
    bool ShouldBeLinked = R.Target && R.Tracked;
    if (ShouldBeLinked && !InLists.count(R.Record) && Known.count(R.Target))
      Errors << R.Record->getOwner()->getName() << " refers to " << R.Target->getName()
             << " without a linked record\n";
    // The list of a target outside the checked objects was not walked, so the record's own
    // isLinked() is all that can be tested.
    if (ShouldBeLinked && !Known.count(R.Target) && !R.Record->isLinked())
      Errors << R.Record->getOwner()->getName() << " has an unlinked record\n";
    // Covers spare slots, null references and untracked operands.
    if (!ShouldBeLinked && R.Record->isLinked())
      Errors << R.Record->getOwner()->getName() << " has a linked record without a target\n";
  }

  if (M) {
    checkContainers(*M, Errors);
    if (Options.RequireUniqueTypesAndConstants) {
      checkUnique(M->getTypes(), "types", Errors);
      checkUnique(M->getConstants(), "constants", Errors);
    }
  }
  std::string Text = Errors.str();
  if (Text.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Text;
}

inline ::testing::AssertionResult checkSpvModel(const SpvModule &M,
                                                const SpvCheckOptions &Options = {}) {
  return checkSpvModel(&M, Options);
}

} // namespace pxc::test
