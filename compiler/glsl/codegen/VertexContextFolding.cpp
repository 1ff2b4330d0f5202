//===- VertexContextFolding.cpp - Outputs the driver need not compute -----===//
//
// With folding asked for, outputs whose value the driver can supply itself
// are marked in their symbol records: the clip-space position mapped to
// screen space (output kind 2), a plain copy of gl_Position (1), and an
// output written once with a constant (4, record kind 6 naming a constant
// symbol that holds its bytes) or with a (swizzled) uniform (4, record kind
// 7 with the swizzle code).
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/CoordinatePatterns.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cstdio>
#include <map>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Finds outputs whose value follows from the position, a constant or a uniform, and notes this in
// their symbol records, leaving the stores in place. findPositionDerivedOutputs starts from the
// single store to the position and compares the values stored elsewhere with it;
// foldConstantAndUniformOutputs looks at each output that has a single store. Both get from a
// global to its symbol through the decoded name and write the same codegen.outputKind, so for an
// output that both match, the later call decides.
constexpr uint32_t StructTypeSpecifier = 121;
constexpr unsigned OutputSpace = 13;
constexpr unsigned UniformSpace = 10;
constexpr uint32_t UniformFoldingFact = 0x2000;

constexpr uint32_t CopiesPosition = 1;
constexpr uint32_t ScreenSpacePosition = 2;
constexpr uint32_t FoldedOutput = 4;
constexpr uint32_t ConstantRecordKind = 6;
constexpr uint32_t UniformRecordKind = 7;
constexpr uint32_t ConstStorage = 2;
// Components 0, 1, 2, 3 at 3 bits each: 0 + (1 << 3) + (2 << 6) + (3 << 9) = 0x688, the code
// swizzleCode gives for the mask {0, 1, 2, 3}.
constexpr uint32_t IdentitySwizzle = 0x688;

// Records are keyed by the plain name, so the length prefix of the global's name is removed first.
TranslatedSymbol *foldedRecordOf(const TranslatedSymbolInfo &Info, const GlobalValue &G) {
  return Info.find(decodeLengthPrefixedName(G.getName()).str());
}

FullySpecifiedType *foldedSymbolOf(const TranslatedSymbolInfo &Info, const GlobalValue &G) {
  TranslatedSymbol *Record = foldedRecordOf(Info, G);
  return Record ? Record->symbol : nullptr;
}

// The swizzle code of a mask: 3 bits per component, undefined ones left 0.
uint32_t swizzleCode(ArrayRef<int> Mask) {
  uint32_t Code = 0;
  // Ten components take 30 bits, the most that fit in the 32-bit code. The mask {2, 1, 0} gives 2
  // + (1 << 3) + 0 = 0xA.
  for (unsigned K = 0; K < Mask.size() && K < 10; ++K)
    if (Mask[K] >= 0)
      Code |= uint32_t(Mask[K] & 7) << (3 * K);
  return Code;
}

} // namespace

// Requires the position to have exactly one use, a store to the whole variable. A second use, or
// access through an element pointer, ends the search with nothing marked.
void VertexContextUpdate::findPositionDerivedOutputs(Module &M) {
  GlobalVariable *Position = findResourceGlobal(M, *symbolInfo, PositionBuiltinId, nullptr);
  if (!Position || !Position->hasOneUse())
    return;
  auto *PositionStore = dyn_cast<StoreInst>(*Position->user_begin());
  if (!PositionStore || PositionStore->getPointerOperand() != Position)
    return;
  Value *P = PositionStore->getValueOperand();

  // Maps the vector that a two-component output was computed from to that output's record. It is
  // filled first, because the link to the position is only tested when the position's own store is
  // reached below.
  std::map<Value *, TranslatedSymbol *> BySource;
  // If nothing uses the half vector, the walk over the globals is skipped and BySource stays
  // empty.
  if (!getHalfVector2(M.getContext())->use_empty()) {
    for (GlobalVariable &G : M.globals()) {
      auto *Vector = dyn_cast<FixedVectorType>(G.getValueType());
      if (!Vector || Vector->getNumElements() != 2 || G.hasPrivateLinkage())
        continue;
      TranslatedSymbol *Record = foldedRecordOf(*symbolInfo, G);
      FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
      if (!Symbol || Symbol->builtinId != 0 || Symbol->type.storageQualifier != VaryingOutStorage)
        continue;
      for (User *U : G.users()) {
        auto *Store = dyn_cast<StoreInst>(U);
        Value *Source = nullptr;
        if (Store && Store->getPointerOperand() == &G &&
            matchHalfScaleAndBias(Store->getValueOperand(), M.getContext(), &Source))
          BySource[Source] = Record;
      }
    }
  }

  for (User *U : P->users()) {
    auto *Store = dyn_cast<StoreInst>(U);
    if (!Store || Store->getValueOperand() != P)
      continue;
    // The position's store is itself among the users of P. The screen-space test is made here, and
    // the other stores of P are treated as possible copies.
    if (Store == PositionStore) {
      Value *Source = nullptr;
      if (!BySource.empty() && matchPositionFromVec3(P, &Source)) {
        // The lookup compares IR values by identity: position and output must be computed from the
        // very same value, not just from equal ones.
        auto Found = BySource.find(Source);
        if (Found != BySource.end())
          Found->second->symbol->codegen.outputKind = ScreenSpacePosition;
      }
      continue;
    }
    auto *Output = dyn_cast<GlobalVariable>(Store->getPointerOperand());
    if (!Output || Output == Position || Output->getAddressSpace() != OutputSpace)
      continue;
    if (FullySpecifiedType *Symbol = foldedSymbolOf(*symbolInfo, *Output))
      Symbol->codegen.outputKind = CopiesPosition;
  }
}

// Declares the constant symbol "%x_data" that holds K's bytes, with the
// output's type made constant; its name, or null on failure.
const char *VertexContextUpdate::declareOutputConstant(const FullySpecifiedType &Output,
                                                       Constant *K) {
  char Name[32];
  // Symbol 0x2a yields "2a_data". Eight hex digits, the suffix and the terminator need 14
  // characters at most.
  std::snprintf(Name, sizeof(Name), "%x_data", Output.symbolId);
  uint32_t Size = 4 * typeSizeInfo->getNumDwords(K->getType());
  // The symbol is declared with zeros of the right size; the bytes of K are written afterwards
  // through the pointer held by the table's record.
  std::vector<uint8_t> Bytes(Size, 0);
  FullySpecifiedType Folded = Output;
  Folded.type.storageQualifier = ConstStorage;
  Folded.type.arrayDimensionCount = 0;
  Folded.type.arraySizes = nullptr;
  Folded.arraySize = -1;
  Folded.constantSize = Size;
  Folded.constantValue = Size ? Bytes.data() : nullptr;
  SymbolId Id = 0;
  if (!ASTAddVariableSymbol(state, moduleResult->symbolTable, Name, &Folded, &Id) || !Id)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetDataNoCheck(state, moduleResult->symbolTable, Id));
  if (!Record)
    return nullptr;
  // The record was declared from a copy of the output's, so its own id has to replace the copied
  // one.
  Record->symbolId = Id;
  if (Record->constantValue && Size) {
    auto *Data = static_cast<uint8_t *>(Record->constantValue);
    writeConstantBytes(K, Data, Data + Size, *typeSizeInfo);
  }
  // Name is a local array and ends with this call, so the table's string is returned instead.
  return SymTabGetSymbolName(moduleResult->symbolTable, Id);
}

// Only outputs with a single use are considered, so one store accounts for all that is written to
// them. Built-ins, structs and arrays are left out.
void VertexContextUpdate::foldConstantAndUniformOutputs(Module &M) {
  for (GlobalVariable &G : M.globals()) {
    Type *Ty = G.getValueType();
    if (!G.hasOneUse() || G.getAddressSpace() != OutputSpace || Ty->isStructTy() || Ty->isArrayTy())
      continue;
    TranslatedSymbol *Record = foldedRecordOf(*symbolInfo, G);
    FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
    if (!Symbol || Symbol->builtinId != 0 || Symbol->type.typeSpecifier == StructTypeSpecifier)
      continue;
    auto *Store = dyn_cast<StoreInst>(*G.user_begin());
    if (!Store || Store->getPointerOperand() != &G)
      continue;
    Value *V = Store->getValueOperand();
    if (auto *K = dyn_cast<Constant>(V)) {
      Symbol->codegen.outputKind = FoldedOutput;
      const char *Name = declareOutputConstant(*Symbol, K);
      // A failed declaration ends the whole walk; outputs marked before it stay marked.
      if (!Name) {
        failWithInternalError();
        return;
      }
      mergeSymbolRecordKind(Record, ConstantRecordKind, const_cast<char *>(Name), 0);
      continue;
    }
    // Constants are folded without this fact; only uniforms depend on it.
    if (!(moduleFlags->factFlags & UniformFoldingFact))
      continue;
    uint32_t Code = IdentitySwizzle;
    auto *Load = dyn_cast<LoadInst>(V);
    if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(V)) {
      // An undefined second operand means that the defined components all come from the first one.
      // If that is not a load, Load becomes null and the output is skipped below.
      Load = isa<UndefValue>(Shuffle->getOperand(1)) ? dyn_cast<LoadInst>(Shuffle->getOperand(0))
                                                     : nullptr;
      Code = swizzleCode(Shuffle->getShuffleMask());
    }
    // The load must read the uniform global directly; an address computed from it, such as a
    // member's, does not match.
    auto *Uniform = Load ? dyn_cast<GlobalVariable>(Load->getPointerOperand()) : nullptr;
    if (!Uniform || Uniform->getAddressSpace() != UniformSpace)
      continue;
    TranslatedSymbol *UniformRecord = foldedRecordOf(*symbolInfo, *Uniform);
    const char *Name = UniformRecord
                           ? SymTabGetSymbolName(moduleResult->symbolTable, UniformRecord->symbolId)
                           : nullptr;
    if (!Name)
      continue;
    // Set only once the uniform's name is known, so an output skipped above keeps its previous
    // kind.
    Symbol->codegen.outputKind = FoldedOutput;
    mergeSymbolRecordKind(Record, UniformRecordKind, const_cast<char *>(Name), Code);
  }
}

} // namespace pxc
