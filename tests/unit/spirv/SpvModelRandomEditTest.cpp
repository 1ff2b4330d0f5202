// Random edit sequences from fixed seeds: types and constants through the
// getters, variables, blocks and instructions, re-pointing, clones,
// decorations and destruction in varied orders, then the whole module.
// The checker runs after every step; the sanitizer build (scripts/
// sanitize-spirv.sh) catches what the checker cannot see.

#include "SpvModelFixture.h"

#include <algorithm>
#include <random>

using namespace pxc;
using namespace pxc::test;

namespace {

// Applies a random run of edits to one module and has the model checked after each. The module
// holds the objects, while the lists at the end of the class are plain pointers from which later
// steps draw their operands, so whatever destroys an object must take it out of its list first.
// The first three types are fixed and outlive the edits, since the scalar picks depend on them.
// Random choices go through one generator, which lets a seed replay its sequence.
class RandomEditor {
public:
  explicit RandomEditor(uint32_t Seed) : Random(Seed) {}

  void run(unsigned Steps) {
    auto Module = std::make_unique<SpvModule>();
    M = Module.get();
    // These three stay at indices 0 to 2 for the whole run: someScalarType draws from them and
    // destroySomething refuses to delete them.
    Types = {M->getIntType(32, true), M->getFloatType(32), M->getBoolType()};
    Fn = new SpvFunction(
        M->findOrAddType(SpvTypeFunction(M->getVoidType(), std::vector<SpvObject *>{})), 0);
    M->addEntity(Fn, 0);
    for (unsigned Step = 0; Step < Steps; ++Step) {
      // Nine values for eight edits: 3 and 4 both add an instruction, which makes that edit twice
      // as likely as the others.
      unsigned Action = pick(9);
      SCOPED_TRACE("step " + std::to_string(Step) + ", action " + std::to_string(Action));
      switch (Action) {
      case 0:
        addType();
        break;
      case 1:
        addConstant();
        break;
      case 2:
        addVariable();
        break;
      case 3:
      case 4:
        addInstruction();
        break;
      case 5:
        repoint();
        break;
      case 6:
        cloneSomething();
        break;
      case 7:
        decorate();
        break;
      case 8:
        destroySomething();
        break;
      }
      // Checking at each step ties a failure to the edit that caused it, which the trace names.
      // The ASSERT also stops the run, so later edits don't pile up on a broken model.
      ASSERT_TRUE(checkSpvModel(*M));
    }
    // The module is destroyed with whatever uses still link its objects, so teardown is part of
    // what the run exercises.
    M = nullptr;
    Module.reset();
  }

private:
  // N must not be zero, since it is a divisor. pickFrom tests for an empty list before it calls
  // this.
  unsigned pick(size_t N) { return static_cast<unsigned>(Random() % N); }
  // Gives null for an empty list, so callers must either handle null or know that the list has
  // entries.
  template <typename T> T *pickFrom(const std::vector<T *> &List) {
    return List.empty() ? nullptr : List[pick(List.size())];
  }
  SpvType *someType() { return pickFrom(Types); }
  SpvType *someScalarType() { return Types[pick(3)]; }

  void addType() {
    SpvType *T = nullptr;
    switch (pick(5)) {
    case 0:
      // Widths of 8, 16 or 32 bits, signed or not.
      T = M->getIntType(8u << pick(3), pick(2));
      break;
    case 1:
      T = SpvType::getVectorOf(2 + pick(3), someScalarType());
      break;
    case 2:
      T = SpvType::getPointerTo(someType(), 1 + pick(6));
      break;
    case 3: {
      SpvDecorationMap Stride;
      if (pick(2))
        Stride.set(SpvDecoration::ArrayStride, {SpvOperand::literal(4 << pick(3))});
      // Half of the arrays have no length and the others have 1 to 4 elements. The stride, when
      // set, is 4, 8 or 16 and takes no account of the element's size.
      T = SpvType::getArrayOfLength(pick(2) ? M->getUintConstant(1 + pick(4)) : nullptr, someType(),
                                    Stride);
      break;
    }
    case 4: {
      std::vector<SpvObject *> Members;
      // Zero to three members, so empty structs occur, and the same type may appear more than
      // once.
      for (unsigned I = 0, N = pick(4); I < N; ++I)
        Members.push_back(someType());
      T = M->findOrAddType(SpvTypeStruct(Members));
      break;
    }
    }
    // The getters return the existing object for a type already made. Listing it once keeps it
    // from being picked more often.
    if (!llvm::is_contained(Types, T))
      Types.push_back(T);
  }

  void addConstant() {
    // The value is -1, 0, 1 or 2. A null result, for a type that yields no such constant, is
    // dropped.
    SpvConstant *C = someType()->getConstantOfValue(static_cast<int32_t>(pick(4)) - 1);
    if (C && !llvm::is_contained(Constants, C))
      Constants.push_back(C);
  }

  void addVariable() {
    SpvType *Pointer = SpvType::getPointerTo(someType(), 6);
    // The storage class is 6 in both the pointer type and the variable, as SPIR-V wants the two to
    // agree. The initializer may be null and its type isn't matched to the variable's.
    auto *Var = new SpvVariable(Pointer, 6, nullptr, pick(2) ? pickFrom(Constants) : nullptr);
    M->addEntity(Var, 0);
    Values.push_back(Var);
  }

  // An empty list of constants or instructions falls through to the variables. With no variables
  // either the result is null, so callers have to cope with that.
  SpvObject *someValue() {
    unsigned Which = pick(3);
    if (Which == 0 && !Constants.empty())
      return pickFrom(Constants);
    if (Which == 1 && !Instructions.empty())
      return pickFrom(Instructions);
    return pickFrom(Values);
  }

  void addInstruction() {
    // The first call makes a block without drawing a number, since the emptiness test comes first.
    // pickFrom(Blocks) below can therefore not return null.
    if (Blocks.empty() || pick(4) == 0) {
      auto *Block = new SpvBlock(Fn);
      M->addEntity(Block, 0);
      Blocks.push_back(Block);
    }
    bool HasResult = pick(3) != 0;
    unsigned N = pick(5);
    // The last argument is N or N + 1 while N operands are appended, so the two need not agree.
    // Opcode, types and operands are not matched to each other either: the uses matter here, not
    // valid SPIR-V.
    auto *Inst = new SpvInstruction(HasResult ? OpIAdd : OpStore, HasResult ? someType() : nullptr,
                                    N + pick(2));
    for (unsigned I = 0; I < N; ++I)
      Inst->appendOperand(pick(3) ? SpvOperand(someValue()) : SpvOperand::literal(I));
    M->addEntity(Inst, 0);
    // About one instruction in four stays outside any block. Only those can be deleted on their
    // own in destroyValue.
    if (pick(4))
      pickFrom(Blocks)->append(Inst);
    Instructions.push_back(Inst);
  }

  void repoint() {
    switch (pick(3)) {
    case 0: { // variables stand for each other everywhere
      // X and Y may be the same variable, so replacing an object by itself is covered too.
      SpvObject *X = pickFrom(Values), *Y = pickFrom(Values);
      if (X)
        X->replaceAllUsesWith(Y);
      break;
    }
    case 1: { // instructions read another value
      // Y may be null while X is not, in which case the instructions lose the operand's object.
      SpvObject *X = someValue(), *Y = someValue();
      if (X)
        X->replaceInstructionUsesWith(Y);
      break;
    }
    case 2: { // one operand of one instruction
      SpvInstruction *Inst = pickFrom(Instructions);
      // The index may equal the operand count, so setOperand is also called one past the last
      // operand.
      if (Inst && Inst->getOperandCount())
        Inst->setOperand(pick(Inst->getOperandCount() + 1), SpvOperand(someValue()));
      break;
    }
    }
  }

  void cloneSomething() {
    SpvObject *Source = pick(2) ? static_cast<SpvObject *>(pickFrom(Types)) : someValue();
    if (!Source)
      return;
    std::unique_ptr<SpvObject> Clone(Source->clone());
    // The clone is not yet in the module, but it may use objects that are. It is handed to the
    // checker as an extra object so that those uses can be accounted for.
    SpvObject *Extra[] = {Clone.get()};
    SpvCheckOptions Options;
    Options.Extra = Extra;
    ASSERT_TRUE(checkSpvModel(*M, Options));
    // Only variables are entered into the module. Any other clone is destroyed on return, and the
    // check after the step then sees the model without it.
    if (auto *Var = spvDynCast<SpvVariable>(Clone.get())) {
      M->addEntity(Var, 0);
      Values.push_back(Var);
      // Ownership has passed to the module, so the pointer must be let go or the variable would be
      // deleted here.
      Clone.release();
    }
  }

  // Only objects that are not uniqued: a type or a constant whose
  // decorations change after the fact could come to equal another.
  void decorate() {
    SpvObject *Target = someValue();
    if (!Target || isConstantKind(Target->getKind()))
      return;
    // One time in three the decoration is removed, whether or not the target has it.
    if (pick(3) == 0) {
      Target->removeDecoration(SpvDecoration::CounterBuffer);
      return;
    }
    SpvObject *Operand = someValue();
    // The operand can be null or the target itself, so an object that refers to itself through a
    // decoration does occur.
    Target->setDecoration(SpvDecoration::CounterBuffer,
                          {SpvOperand(Operand), SpvOperand::literal(pick(9))});
  }

  // Compares addresses only. An object that is not in the list leaves it as it was, which lets
  // callers try more than one list.
  template <typename T> static void erase(std::vector<T *> &List, const SpvObject *O) {
    List.erase(std::remove(List.begin(), List.end(), O), List.end());
  }

  void destroySomething() {
    switch (pick(4)) {
    case 0:
      if (SpvInstruction *Inst = pickFrom(Instructions))
        destroyValue(Inst, pickFrom(Instructions));
      break;
    case 1:
      if (SpvVariable *Var = pickFrom(Values))
        destroyValue(Var, nullptr);
      break;
    case 2:
      if (SpvBlock *Block = pickFrom(Blocks)) {
        // The uses are cleared over the whole block first, so that no operand elsewhere still
        // points at an instruction when the block takes them down with it.
        for (SpvInstruction *I = Block->getFirstInstruction(); I; I = I->getNext())
          I->replaceAllUsesWith(nullptr);
        // The links between instructions are needed for this walk, so it has to come before the
        // block is deleted.
        for (SpvInstruction *I = Block->getFirstInstruction(); I; I = I->getNext())
          erase(Instructions, I);
        erase(Blocks, Block);
        delete Block;
      }
      break;
    case 3: // a type or constant nothing refers to
      // Both candidates are drawn before either is deleted. Deleting the constant may free the
      // type of its last use, and the test below then sees that.
      for (SpvObject *Candidate : {static_cast<SpvObject *>(pickFrom(Constants)),
                                   static_cast<SpvObject *>(pickFrom(Types))}) {
        // An object with a use is kept, and so are the three fixed types. While only those three
        // are listed, constants are kept as well.
        if (!Candidate || Candidate->getFirstUse() || Types.size() <= 3 || Candidate == Types[0] ||
            Candidate == Types[1] || Candidate == Types[2])
          continue;
        erase(Constants, Candidate);
        erase(Types, Candidate);
        delete Candidate;
      }
      break;
    }
  }

  // Moves every use of Value to Substitute, then destroys Value.
  template <typename T> void destroyValue(T *Value, SpvObject *Substitute) {
    // Moving the uses to the object itself would leave them on something about to be deleted.
    if (Substitute == Value)
      Substitute = nullptr;
    Value->replaceAllUsesWith(Substitute);
    if (auto *Inst = spvDynCast<SpvInstruction>(Value)) {
      // A block owns its instructions: those go with their block.
      if (Inst->getBlock())
        return;
      // The pointer leaves the list before the delete, or a later pick would return a destroyed
      // object.
      erase(Instructions, Inst);
    } else {
      erase(Values, Value);
    }
    delete Value;
  }

  std::mt19937 Random;
  SpvModule *M = nullptr;
  SpvFunction *Fn = nullptr;
  std::vector<SpvType *> Types;
  std::vector<SpvConstant *> Constants;
  std::vector<SpvVariable *> Values;
  std::vector<SpvInstruction *> Instructions;
  std::vector<SpvBlock *> Blocks;
};

TEST(SpvModelRandomEditTest, EditSequencesKeepTheModelConsistent) {
  // Each seed gets a new editor and a new module. A failure ends only that editor's run, and the
  // remaining seeds still go through their 250 steps.
  for (uint32_t Seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    RandomEditor(Seed).run(250);
  }
}

} // namespace
