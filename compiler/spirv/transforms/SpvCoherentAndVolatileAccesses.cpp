/*
 * Moves the coherent and volatile decorations of global variables onto the memory and image
 * accesses that reach them. rewriteCoherentAndVolatileDecorations runs one CoherenceMarker per
 * decorated variable, and the marker follows uses from the variable through derived pointers,
 * loaded images and call arguments until it meets loads, stores, atomics and image operations. The
 * markers share the Erase list and the Replaced set, because two variables can reach the same
 * access through a common function parameter. Replaced instructions stay in their blocks until the
 * last variable is done and are then erased together.
 */
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryModelRewrites.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include "llvm/ADT/DenseSet.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace pxc {
namespace {

enum : int32_t { VolatileDecoration = 21, CoherentDecoration = 23 };

// Built-ins that carry the decorations without being memory.
bool isRegisterBuiltIn(const SpvVariable &Variable) {
  const uint32_t *BuiltIn = Variable.findDecorationLiteral(SpvDecoration::BuiltIn);
  if (!BuiltIn)
    return false;
  static constexpr uint32_t Skipped[] = {36, 41, 4416, 4417, 4418, 4419, 4420, 5598};
  return std::find(std::begin(Skipped), std::end(Skipped), *BuiltIn) != std::end(Skipped);
}

// The decoration may sit on the variable or inside its data type; either way it is applied to the
// variable as a whole, not to single members.
bool holdsDecoration(const SpvVariable &Variable, int32_t Decoration) {
  if (Variable.getDecorations().count(Decoration))
    return true;
  const SpvType *Pointee = Variable.getDataType();
  return Pointee && Pointee->hasDecorationDeep(Decoration);
}

bool isImageAccess(uint32_t Opcode) {
  return Opcode == SpvStepOp::ImageRead || Opcode == SpvStepOp::ImageWrite ||
         Opcode == SpvStepOp::ImageSparseRead;
}

class CoherenceMarker {
public:
  CoherenceMarker(bool Coherent, bool Volatile, std::vector<SpvInstruction *> &Erase,
                  llvm::DenseSet<SpvInstruction *> &Replaced)
      : Coherent(Coherent), Volatile(Volatile), Erase(Erase), Replaced(Replaced),
        Synced(Erase.size()) {}

  // Marks the accesses reachable from Root; true when one was marked.
  bool run(SpvObject *Root) {
    pushUses(Root);
    while (!Work.empty()) {
      SpvUse *U = Work.back();
      Work.pop_back();
      // A parameter fed from several call sites is reached several times; its uses are handled
      // once, which also ends the walk on a cycle of calls.
      if (!Seen.insert(U).second)
        continue;
      visit(*U);
    }
    return Marked;
  }

private:
  void pushUses(SpvObject *Value) {
    for (SpvUse *U = Value->getFirstUse(); U; U = U->getNext())
      if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
        Work.push_back(U);
  }

  void visit(SpvUse &U) {
    auto *User = spvDynCast<SpvInstruction>(U.getOwner());
    // An access another variable's walk rebuilt already is only waiting
    // to be erased.
    if (!User || !User->getBlock() || Replaced.count(User))
      return;
    uint32_t Opcode = User->getOpcode();
    if (Opcode == SpvStepOp::Load) {
      const SpvType *Loaded = spvDynCast<SpvType>(User->getType());
      // Loading an image reads its handle, not its texels, so the walk goes on to the image
      // operations that use it.
      if (Loaded && Loaded->getImageType())
        pushUses(User);
      else if (Coherent)
        mark(markAccessVisible(User, Erase));
    } else if (Opcode == SpvStepOp::Store) {
      if (Coherent)
        mark(markAccessAvailable(User, Erase));
    } else if (isSpvAtomicOpcode(Opcode)) {
      // Atomics take part in coherence only: a variable that is just volatile leaves them as they
      // are. A read-modify-write both reads and writes, so it is made visible first and the
      // resulting instruction available.
      if (!Coherent)
        return;
      if (Opcode == SpvStepOp::AtomicStore)
        mark(markAccessAvailable(User, Erase));
      else if (Opcode == SpvStepOp::AtomicLoad)
        mark(markAccessVisible(User, Erase));
      else
        mark(markAccessAvailable(markAccessVisible(User, Erase), Erase));
    } else if (isImageAccess(Opcode)) {
      SpvInstruction *Access = User;
      if (Coherent)
        Access = Opcode == SpvStepOp::ImageWrite ? markAccessAvailable(User, Erase)
                                                 : markAccessVisible(User, Erase);
      if (Volatile)
        Access = markVolatile(Access);
      mark(Access);
    } else if (Opcode == SpvStepOp::FunctionCall) {
      auto *Callee = spvDynCast<SpvFunction>(User->getOperand(0).getObject());
      // Operand 0 is the callee, so operand 2 leads to parameter 1.
      uint32_t Position = static_cast<uint32_t>(U.getIndex());
      if (Callee && Position >= 1 && Position - 1 < Callee->getParameters().size())
        pushUses(Callee->getParameters()[Position - 1]);
    } else if (User->getType()) {
      pushUses(User);
    }
  }

  SpvInstruction *markVolatile(SpvInstruction *Access) {
    SpvImageOperands Operands = getImageOperands(*Access);
    Operands.VolatileTexel = true;
    SpvInstruction *Replacement = Operands.applyTo(*Access);
    if (!Replacement)
      return Access;
    SpvInstruction::insertBefore(Access, Replacement);
    if (Access->getType())
      Access->replaceInstructionUsesWith(Replacement);
    Erase.push_back(Access);
    return Replacement;
  }

  void mark(SpvInstruction *) {
    Marked = true;
    // Synced starts at the size Erase had when this marker was made and catches up here: with 3
    // old entries and 2 new ones it goes from 3 to 5.
    for (; Synced < Erase.size(); ++Synced)
      Replaced.insert(Erase[Synced]);
  }

  bool Coherent;
  bool Volatile;
  std::vector<SpvInstruction *> &Erase;
  llvm::DenseSet<SpvInstruction *> &Replaced;
  size_t Synced; // Erase's entries already in Replaced
  std::vector<SpvUse *> Work;
  llvm::DenseSet<SpvUse *> Seen;
  bool Marked = false;
};

} // namespace

bool rewriteCoherentAndVolatileDecorations(SpvModule &Module) {
  // Erasing waits until after the loop, since Replaced holds raw pointers that later walks compare
  // against.
  std::vector<SpvInstruction *> Erase;
  llvm::DenseSet<SpvInstruction *> Replaced;
  bool Marked = false;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    bool Coherent = holdsDecoration(*Variable, CoherentDecoration);
    bool Volatile = holdsDecoration(*Variable, VolatileDecoration);
    if ((!Coherent && !Volatile) || isRegisterBuiltIn(*Variable))
      continue;
    Marked |= CoherenceMarker(Coherent, Volatile, Erase, Replaced).run(Variable);
  }
  // Every replaced access handed its uses on already.
  SpvInstruction::eraseAll(Erase);
  return Marked;
}

} // namespace pxc
