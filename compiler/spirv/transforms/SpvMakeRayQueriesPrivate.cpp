/*
 * Moves local variables that contain ray queries out of their functions into module-level Private
 * variables, and returns whether it moved any. Uses are redirected first; afterwards function
 * parameters that point to ray queries change from Function to Private storage, so that calls
 * passing the moved variables still match in type.
 */
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {

bool makeAllRayQueriesPrivate(SpvModule &Module) {
  bool Moved = false;
  for (SpvFunction *Function : std::vector<SpvFunction *>(Module.getFunctions())) {
    for (SpvVariable *Local : std::vector<SpvVariable *>(Function->getLocalVariables())) {
      if (Local->superseded() || !countSpvRayQueries(Local->getDataType()))
        continue;
      // The new variable keeps the local's name, type, initialiser and decorations; only the
      // storage class differs.
      SpvVariable *Global =
          Module.createVariable(Local->getName(), SpvStorage::Private, Local->getDataType(),
                                nullptr, Local->getInitialiser(), Local->getDecorations());
      Local->replaceInstructionUsesWith(Global);
      Global->forEachReadingInstruction();
      // The local is flagged, not deleted, and the test above skips it on a later run.
      Local->setSuperseded(true);
      Moved = true;
    }
  }
  if (!Moved)
    return false;
  // The functions that took the local queries by pointer now take Private
  // pointers.
  for (SpvFunction *Function : Module.getFunctions()) {
    for (SpvFunctionParameter *Parameter :
         std::vector<SpvFunctionParameter *>(Function->getParameters())) {
      const auto *Pointer = spvDynCast<SpvTypePointer>(Parameter->getType());
      if (!Pointer || Pointer->getStorageClass() != SpvStorage::Function ||
          !countSpvRayQueries(Pointer->getSubType(0)))
        continue;
      Function->setParameterType(
          Parameter->getPosition(),
          SpvType::getPointerTo(Pointer->getSubType(0), SpvStorage::Private));
      // Access chains based on the parameter must take over its new storage class.
      Parameter->forEachReadingInstruction();
    }
  }
  return true;
}

} // namespace pxc
