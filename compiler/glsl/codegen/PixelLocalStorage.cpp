//===- PixelLocalStorage.cpp - Pixel-local-storage variables --------------===//
//
// A pixel-local-storage variable lives in an alloca of main. Its contents
// come from the hardware's pixel-local words at the start of main
// ("VEM::PixelUnpack") and go back at the end of main's body
// ("VEM::PixelPack"), word by word in declaration order; the compiler state
// records which of the 16 words the shader reads and writes.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/SymbolKeys.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Gives each pixel-local variable a stack slot and emits the calls that move its value to or from
// the hardware words. translatePixelLocalVariable files the slot under inputs, outputs or both by
// storage qualifier. transferPixelLocalStorage later walks one of these maps, so a variable must
// be translated before the transfer that is to cover it. For each variable, block member or array
// element, the layout format selects a word count from FormatBytes and a packing row from
// TransferRows; one intrinsic call is then made per word, and the compiler state's slots are
// filled alongside.
constexpr uint32_t FirstFormat = LQ_Rgba32f;
// Bytes of one value per format, by layout id from FirstFormat on; every
// other id holds 0.
constexpr uint8_t FormatBytes[] = {16, 8, 4, 16, 8, 4, 4, 16, 8, 4, 4, 0, 4, 4, 4, 4, 4, 4, 8, 0,
                                   0,  4, 4, 8,  4, 4, 4, 8,  4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4};

// How a format moves between a value and one word: Q components a word,
// and the arguments that name the packing.
struct TransferRow {
  uint32_t format;
  // Lanes of the value that one word carries, not lanes of the whole format: LQ_Rgba32f has 1 here
  // and spreads over four words.
  uint32_t components;
  uint32_t r;
  uint32_t code;
  uint32_t flag;
  const char *suffix;
};

// Formats that differ only in their number of words have equal rows, as LQ_Rgba32f and LQ_R32f do;
// the word count comes from FormatBytes alone.
const TransferRow TransferRows[] = {
    {LQ_Rgba32f, 1, 0, 10, 1, ""},    {LQ_R32f, 1, 0, 10, 1, ""},
    {LQ_Rg32f, 1, 0, 10, 1, ""},      {LQ_Rgba16f, 2, 1, 9, 1, ""},
    {LQ_Rg16f, 2, 1, 9, 1, ""},       {LQ_Rg16, 2, 1, 9, 1, ""},
    {LQ_Rgba8, 4, 1, 0, 1, ""},       {LQ_R11fG11fB10f, 3, 1, 8, 0, ""},
    {LQ_Rgb10A2, 4, 1, 6, 1, ""},     {LQ_Rgb10A2ui, 4, 1, 6, 0, "A2UI"},
    {LQ_Rgba32ui, 1, 5, 5, 1, "Int"}, {LQ_R32ui, 1, 5, 5, 1, "Int"},
    {LQ_Rg32ui, 1, 5, 5, 1, "Int"},   {LQ_Rgba16ui, 2, 7, 5, 1, "Int"},
    {LQ_Rg16ui, 2, 7, 5, 1, "Int"},   {LQ_Rgba8ui, 4, 10, 5, 1, "Int"},
    {LQ_Rgba32i, 1, 4, 4, 1, "Int"},  {LQ_R32i, 1, 4, 4, 1, "Int"},
    {LQ_Rg32i, 1, 4, 4, 1, "Int"},    {LQ_Rgba16i, 2, 6, 4, 1, "Int"},
    {LQ_Rg16i, 2, 6, 4, 1, "Int"},    {LQ_Rgba8i, 4, 9, 4, 1, "Int"},
};

// The format of a variable's layout (0 for none).
uint32_t formatOf(const QualifiedType &Type) {
  // The first layout entry whose id falls in the format range wins; entries with other ids are
  // passed over.
  for (uint32_t I = 0; I < Type.layoutEntryCount; ++I) {
    uint32_t Id = Type.layoutEntries[I].layoutId;
    if (Id >= FirstFormat && Id < FirstFormat + sizeof(FormatBytes))
      return Id;
  }
  return 0;
}

// Four bytes make a word, so the 16 bytes of LQ_Rgba32f give 4. Ids outside the table, and those
// holding 0, need no words.
uint32_t wordsOf(uint32_t Format) {
  return Format >= FirstFormat && Format < FirstFormat + sizeof(FormatBytes)
             ? FormatBytes[Format - FirstFormat] / 4
             : 0;
}

const TransferRow *transferRow(uint32_t Format) {
  for (const TransferRow &Row : TransferRows)
    if (Row.format == Format)
      return &Row;
  return nullptr;
}

// One variable or block member to transfer.
struct PixelLocalItem {
  Value *storage; // null: words reserved for a member without storage
  const QualifiedType *type;
};

} // namespace

// A GSQ_PixelLocal variable enters both maps with the same slot, so the value unpacked at the
// start, as changed by the shader, is what gets packed at the end. The in and out forms enter one
// map each. A null record or an untranslatable type returns null and registers nothing.
Value *FragmentASTTranslator::translatePixelLocalVariable(uint32_t SymbolId,
                                                          FullySpecifiedType *Record, bool) {
  if (!Record)
    return nullptr;
  uint32_t Storage = Record->type.storageQualifier;
  bool Readable = Storage == GSQ_PixelLocal || Storage == GSQ_PixelLocalIn;
  bool Writable = Storage == GSQ_PixelLocal || Storage == GSQ_PixelLocalOut;
  Type *T = translateTypeRecord(*Record, 0, nullptr);
  if (!T)
    return nullptr;
  AllocaInst *Slot = createEntryAlloca(T, false, internalVariableName(SymbolId), nullptr);
  if (Writable)
    pixelLocalOutputs[SymbolId] = Slot;
  if (Readable)
    pixelLocalInputs[SymbolId] = Slot;
  symbolValues[SymbolId] = Slot;
  globalScopeValues[SymbolId] = Slot;
  return Slot;
}

// Packs the outputs when Store is true and unpacks the inputs otherwise, emitting at the builder's
// current position. An early return leaves the state's word count as it was, because that is
// written only after the last item.
void FragmentASTTranslator::transferPixelLocalStorage(bool Store) {
  std::map<uint32_t, Value *> &Variables = Store ? pixelLocalOutputs : pixelLocalInputs;
  if (Variables.empty() || !state)
    return;
  PixelLocalSlot *Slots = Store ? state->plsOutputSlots : state->plsInputSlots;
  uint32_t &WordCount = Store ? state->plsOutputWordCount : state->plsInputWordCount;

  SmallVector<PixelLocalItem, 8> Items;
  // Members are expanded only when a single variable is registered and its storage is a struct;
  // otherwise each variable is one item.
  Value *Only = Variables.size() == 1 ? Variables.begin()->second : nullptr;
  Type *OnlyType = Only ? getPointerElementType(Only->getType()) : nullptr;
  if (OnlyType && OnlyType->isStructTy()) {
    // A block: its members, in order, are the variables.
    auto *Block = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(state, symbolTable, Variables.begin()->first, false, 0));
    auto *Definition =
        Block ? static_cast<StructDefinition *>(SymTabGetCheckedData(
                    state, symbolTable, Block->type.structId, true, SK_StructDefinition))
              : nullptr;
    if (!Definition) {
      failWithInternalError();
      return;
    }
    for (uint32_t I = 0; I < Definition->memberCount; ++I) {
      // A member's position in the definition need not be its position in the LLVM struct, so the
      // element index is looked up rather than taken from I.
      uint32_t Element = typeTranslator.getMemberElementIndex(OnlyType, Block->type.structId, I);
      // A member the block's type does not hold cannot be transferred.
      if (Element == NoStructElement) {
        failWithInternalError();
        return;
      }
      Value *Indices[] = {builder.getInt32(0), builder.getInt32(Element)};
      Items.push_back(
          {builder.CreateInBoundsGEP(OnlyType, Only, Indices), &Definition->members[I].type.type});
    }
  } else {
    // The map iterates by ascending symbol id, and that order decides which words each variable
    // gets.
    for (auto &[Id, Storage] : Variables) {
      const QualifiedType *Type = getSymbolType(Id);
      if (!Type)
        return;
      Items.push_back({Storage, Type});
    }
  }

  // The next free word, shared by all items, so each one starts where the previous one ended.
  uint32_t Word = 0;
  // Checks that the next Words words fit without advancing Word. With 14 words taken, a four-word
  // value would end at 18 and is refused with a logged error.
  auto Claim = [&](uint32_t Words) {
    // Each word has one of the 16 slots; more cannot be stored.
    if (Word + Words <= kPixelLocalSlotCount)
      return true;
    InfoLogAddError(state->infoLog, "Pixel Local Storage needs more than %u words.\n",
                    kPixelLocalSlotCount);
    hasError = 1;
    return false;
  };
  for (const PixelLocalItem &Item : Items) {
    uint32_t Format = formatOf(*Item.type);
    uint32_t Words = wordsOf(Format);
    uint32_t Elements = 1;
    // Only the first dimension is counted. A size of zero or less makes the item take no words, so
    // the next item starts at the same word.
    if (Item.type->arrayDimensionCount && Item.type->arraySizes) {
      int32_t Size = Item.type->arraySizes[0];
      if (Size <= 0)
        continue;
      Elements = uint32_t(Size);
    }
    if (!Item.storage) {
      if (!Claim(Words * Elements))
        return;
      for (uint32_t K = 0; K < Words * Elements; ++K, ++Word)
        Slots[Word] = PixelLocalSlot{4, 0, 0, kPixelLocalSlotCount - Word};
      continue;
    }
    // Null for a format without a packing row: its words are still claimed and recorded, but no
    // call is emitted and the storage is left untouched.
    const TransferRow *Row = transferRow(Format);
    for (uint32_t J = 0; J < Elements; ++J) {
      if (!Claim(Words))
        return;
      Value *P = Item.storage;
      Type *Pointee = getPointerElementType(P->getType());
      // Peels the storage down to the value itself: first array element J, then the first field if
      // that element is a struct. An array of one-field structs thus goes from array to struct to
      // field.
      if (Pointee->isArrayTy()) {
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(J)};
        P = builder.CreateInBoundsGEP(Pointee, P, Indices);
        Pointee = Pointee->getArrayElementType();
      }
      if (Pointee->isStructTy()) {
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(0)};
        P = builder.CreateInBoundsGEP(Pointee, P, Indices);
        Pointee = Pointee->getStructElementType(0);
      }
      SmallVector<Value *, 4> Parts;
      for (uint32_t K = 0; K < Words; ++K) {
        // The last value counts down as words are used: 16 for word 0, 1 for word 15.
        Slots[Word + K] = PixelLocalSlot{4, ~0ull, ~0ull, kPixelLocalSlotCount - (Word + K)};
        if (!Row)
          continue;
        SmallVector<Value *, 5> Args = {builder.getInt32(Word + K), builder.getInt32(Row->r),
                                        builder.getInt32(Row->code), builder.getInt32(Row->flag)};
        auto *Vector = dyn_cast<FixedVectorType>(Pointee);
        if (Store) {
          Value *V = builder.CreateLoad(Pointee, P);
          // Picks the lanes that belong to word K. With one component per word, word 2 takes lane
          // 2; with two, word 1 takes lanes 2 and 3. A vector that already has the row's lane
          // count is passed whole.
          if (Vector && Vector->getNumElements() != Row->components) {
            if (Row->components == 1) {
              V = builder.CreateExtractElement(V, uint64_t(K));
            } else {
              SmallVector<int, 4> Lanes;
              for (uint32_t C = 0; C < Row->components; ++C)
                Lanes.push_back(int(K * Row->components + C));
              V = builder.CreateShuffleVector(V, UndefValue::get(V->getType()), Lanes);
            }
          }
          Args.push_back(V);
          if (!emitIntrinsicCall(builder, *module, vem::PixelPack, builder.getVoidTy(), Args.data(),
                                 Args.size(), Row->suffix, true)) {
            failWithInternalError();
            return;
          }
        } else {
          Type *Result = Pointee;
          // A vector is read in pieces as wide as one word's components, or as scalars when that
          // is one, and the call gets the component count as an extra argument. A scalar variable
          // is read in its own type without that argument.
          if (Vector) {
            if (Row->components != 1)
              Result = FixedVectorType::get(Vector->getElementType(), Row->components);
            else
              Result = Vector->getElementType();
            Args.push_back(builder.getInt32(Row->components & 7));
          }
          CallInst *Read = emitIntrinsicCall(builder, *module, vem::PixelUnpack, Result,
                                             Args.data(), Args.size(), Row->suffix, true);
          if (!Read) {
            failWithInternalError();
            return;
          }
          Parts.push_back(Read);
        }
      }
      // Joins the words read into one value so that the variable is stored once. A single word
      // that already has the variable's type skips both branches below.
      if (!Store && Row && !Parts.empty()) {
        Value *Whole = Parts.front();
        auto *WholeVector = dyn_cast<FixedVectorType>(Whole->getType());
        auto *Target = dyn_cast<FixedVectorType>(Pointee);
        if (Words == 1 && WholeVector && Target && WholeVector != Target) {
          // One word unpacked to more or fewer lanes than the variable has.
          SmallVector<int, 4> Lanes;
          // Lanes the word did not supply get mask index -1 and stay undefined; three lanes read
          // into a four-lane variable give the mask 0, 1, 2, -1.
          for (uint32_t C = 0; C < Target->getNumElements(); ++C)
            Lanes.push_back(C < WholeVector->getNumElements() ? int(C) : -1);
          Whole = builder.CreateShuffleVector(Whole, UndefValue::get(WholeVector), Lanes);
        } else if (Words != 1 || Whole->getType() != Pointee) {
          // Fills lanes in word order, taking at most two from each part: four scalars land in
          // lanes 0 to 3, and two pairs land in 0, 1 and 2, 3. Surplus parts are dropped once the
          // vector is full.
          Whole = UndefValue::get(Pointee);
          uint32_t Lane = 0;
          auto *Vector = dyn_cast<FixedVectorType>(Pointee);
          for (Value *Part : Parts) {
            auto *PartVector = dyn_cast<FixedVectorType>(Part->getType());
            uint32_t Count = PartVector ? std::min(2u, PartVector->getNumElements()) : 1;
            for (uint32_t C = 0; C < Count && Vector && Lane < Vector->getNumElements(); ++C)
              Whole = builder.CreateInsertElement(
                  Whole, PartVector ? builder.CreateExtractElement(Part, uint64_t(C)) : Part,
                  uint64_t(Lane++));
          }
        }
        builder.CreateStore(Whole, P);
      }
      // Advances only after the whole element is done, since the slot and argument indices above
      // are all relative to its first word.
      Word += Words;
    }
  }
  WordCount = Word;
}

} // namespace pxc
