// Rewrites of the access chains that read a pointer: storage-class
// propagation and the redirection of flattened interface blocks.
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include <algorithm>

using namespace llvm;

namespace pxc {
namespace {

bool isAccessChain(const SpvInstruction &Inst) {
  return Inst.getOpcode() == SpvOpAccessChain || Inst.getOpcode() == SpvOpInBoundsAccessChain;
}

// The type a chain reaches: the base's pointee, stepped into by each index.
// Null when an index does not select a member of the type it steps into.
SpvType *getIndexedType(const SpvInstruction &Chain) {
  if (Chain.getOperandCount() == 0)
    return nullptr;
  auto *Current = spvDynCast<SpvType>(getSpvPointeeOf(Chain.getOperand(0).getObject()));
  for (uint32_t Slot = 1; Current && Slot < Chain.getOperandCount(); ++Slot) {
    if (Current->getKind() != SpvObjectKind::TypeStruct) {
      Current = Current->getElementType(0);
      continue;
    }
    const auto *Index = spvDynCast<SpvConstantInt>(Chain.getOperand(Slot).getObject());
    if (!Index || Index->getBits() >= Current->getElementCount())
      return nullptr;
    Current = Current->getElementType(static_cast<uint32_t>(Index->getBits()));
  }
  return Current;
}

// Pattern element K against path element K + 1.
bool matchesPatternElement(uint32_t Wanted, const SpvObject *Index) {
  if (Wanted == 0xFFFFFFFFu)
    return true;
  const auto *Constant = spvDynCast<SpvConstantInt>(Index);
  return Constant && static_cast<uint32_t>(Constant->getBits()) == Wanted;
}

} // namespace

void SpvObject::forEachReadingInstruction() {
  const auto *Pointer = spvDynCast<SpvTypePointer>(getType());
  if (!Pointer)
    return;
  uint32_t StorageClass = Pointer->getStorageClass();
  // Re-typing a chain adds a record to the new pointer type, never to this
  // object, so the list can be walked while chains change.
  for (SpvUse *U = getFirstUse(); U; U = U->getNext()) {
    auto *Chain = spvDynCast<SpvInstruction>(U->getOwner());
    if (U->getRole() != SpvUseRole::Instruction || U->getIndex() < 0 || !Chain ||
        !isAccessChain(*Chain))
      continue;
    SpvType *Reached = getIndexedType(*Chain);
    const auto *Result = spvDynCast<SpvTypePointer>(Chain->getType());
    if (!Reached || (Result && Result->getSubTypeReference() == Reached &&
                     Result->getStorageClass() == StorageClass))
      continue;
    Chain->setResultType(SpvType::getPointerTo(Reached, StorageClass));
    Chain->forEachReadingInstruction();
  }
}

void SpvModule::redirectFlattenedAccessChains(SpvObject *Base, std::vector<SpvObject *> &Path,
                                              SpvObject *Replacement, ArrayRef<uint32_t> Pattern,
                                              std::vector<SpvInstruction *> &Dead) {
  // Gather the chains first: the walk below re-points uses of Base's users.
  std::vector<SpvInstruction *> Chains;
  for (SpvUse *U = Base->getFirstUse(); U; U = U->getNext())
    if (U->getRole() == SpvUseRole::Instruction && U->getIndex() == 0)
      if (auto *Chain = spvDynCast<SpvInstruction>(U->getOwner()))
        if (isAccessChain(*Chain))
          Chains.push_back(Chain);

  for (SpvInstruction *Chain : Chains) {
    size_t Length = Path.size();
    for (uint32_t Slot = 1; Slot < Chain->getOperandCount(); ++Slot)
      Path.push_back(Chain->getOperand(Slot).getObject());
    bool Matched = false, Prefix = false;
    for (size_t K = 0;; ++K) {
      if (K == Pattern.size()) {
        Matched = true;
        break;
      }
      if (K + 1 >= Path.size()) {
        Prefix = true;
        break;
      }
      if (!matchesPatternElement(Pattern[K], Path[K + 1]))
        break;
    }
    if (Matched) {
      if (Path.size() == 2) {
        Chain->replaceInstructionUsesWith(Replacement);
      } else {
        SpvOperandList Operands{SpvOperand(Replacement)};
        for (size_t J = 1; J < Path.size(); ++J)
          if (J != Pattern.size())
            Operands.emplace_back(Path[J]);
        SpvInstruction *New = createInstruction(Chain->getOpcode(), Chain->getType(), Operands);
        SpvInstruction::insertBefore(Chain, New);
        Chain->replaceInstructionUsesWith(New);
      }
      Dead.push_back(Chain);
    } else if (Prefix) {
      redirectFlattenedAccessChains(Chain, Path, Replacement, Pattern, Dead);
      Dead.erase(std::remove(Dead.begin(), Dead.end(), Chain), Dead.end());
      Dead.push_back(Chain);
    }
    Path.resize(Length);
  }
}

bool SpvModule::hasInstructionsWithOpcodes(ArrayRef<uint32_t> Opcodes) const {
  return std::any_of(Opcodes.begin(), Opcodes.end(),
                     [&](uint32_t Opcode) { return !instructionsWithOpcode(Opcode).empty(); });
}

// --- Integer conversion ---------------------------------------------------------------

namespace {

// The bit width of an int or float type, or of a vector of them; 0 for any
// other type.
uint32_t getValueBitWidth(const SpvObject *Type) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(Type))
    return Int->getWidth();
  if (const auto *Float = spvDynCast<SpvTypeFloat>(Type))
    return Float->getValue();
  if (const auto *Vector = spvDynCast<SpvTypeVector>(Type))
    return Vector->getElementCount() * getValueBitWidth(Vector->getSubTypeReference());
  return 0;
}

} // namespace

SpvObject *SpvType::getConversionOpcode(SpvInstruction *Anchor, SpvType *Target, SpvObject *Value) {
  SpvObject *Source = Value->getType();
  if (Source == Target)
    return Value;
  const auto *TargetInt = spvDynCast<SpvTypeInt>(Target);
  bool Signed = TargetInt && TargetInt->isSigned();
  uint32_t Opcode;
  if (Source && Source->getKind() == SpvObjectKind::TypeFloat)
    Opcode = Signed ? SpvOpConvertFToS : SpvOpConvertFToU;
  else if (TargetInt && TargetInt->getWidth() == getValueBitWidth(Source))
    Opcode = SpvOpBitcast;
  else
    Opcode = Signed ? SpvOpSConvert : SpvOpUConvert;
  return SpvInstruction::insertBefore1(Anchor, Opcode, Target, SpvOperand(Value));
}

} // namespace pxc
