// Initialisers the translator does not take as they are become stores at
// the start of the code that runs first.
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {
namespace {

// Puts one store of the initialiser before each start. The initialiser is read from the variable
// here, so callers clear it only afterwards.
void storeInitialiserAt(const std::vector<SpvInstruction *> &Starts, SpvVariable &Variable) {
  for (SpvInstruction *Start : Starts)
    SpvInstruction::insertStoreBefore(Start, SpvOperand(&Variable), Variable.getInitialiser());
}

// True only when the initialiser is itself a variable, that is, an address; constants stay as
// initialisers.
bool hasAddressInitialiser(const SpvVariable &Variable) {
  return !Variable.superseded() && spvDynCast<SpvVariable>(Variable.getInitialiser());
}

} // namespace

// A global gets its store at each entry point's start, since any of them may be the one that runs,
// whereas a local needs just one, at the start of its own function.
bool rewriteVariableAdconInitialisers(SpvModule &Module) {
  bool Changed = false;
  std::vector<SpvInstruction *> EntryStarts = getEntryPointStarts(Module);
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (!hasAddressInitialiser(*Variable))
      continue;
    storeInitialiserAt(EntryStarts, *Variable);
    Variable->setInitialiser(nullptr);
    Changed = true;
  }
  for (SpvFunction *Function : Module.getFunctions()) {
    SpvInstruction *Start = getFunctionStart(*Function);
    for (SpvVariable *Variable : Function->getLocalVariables()) {
      if (!hasAddressInitialiser(*Variable))
        continue;
      // A function with no start instruction has nowhere to take a store; its variables still lose
      // the initialiser and count as a change.
      if (Start)
        storeInitialiserAt({Start}, *Variable);
      Variable->setInitialiser(nullptr);
      Changed = true;
    }
  }
  return Changed;
}

// Takes any initialiser of a live output, constant or address, unlike the address rewrite.
bool rewriteOutputInitialisers(SpvModule &Module) {
  bool Changed = false;
  std::vector<SpvInstruction *> EntryStarts = getEntryPointStarts(Module);
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (Variable->getStorageClass() != SpvStorage::Output || Variable->superseded() ||
        !Variable->getInitialiser())
      continue;
    // The initialiser stays: the store and it agree.
    storeInitialiserAt(EntryStarts, *Variable);
    Changed = true;
  }
  return Changed;
}

} // namespace pxc
