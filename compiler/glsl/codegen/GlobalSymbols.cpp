//===- GlobalSymbols.cpp - The storage of program symbols -----------------===//
//
// translateGlobalSymbol gives a symbol its storage once, by its storage
// qualifier, records it in symbolValues and describes it through the
// resource entries. Everything later asks for the same symbol again gets
// the stored value back, after the builder took the symbol's precision.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GlobalSymbols.h"

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/DataConstants.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeClasses.h"
#include "glsl/codegen/VariablePrecision.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <iterator>
#include <string>

using namespace llvm;

namespace pxc {

// Gives program symbols their storage as constants, globals, function arguments or addresses
// inside a block's global. translateGlobalSymbol answers constants first, then sets the builder's
// precision and returns known storage, then tries the special forms of the storage qualifier and
// falls back to declareOrdinaryGlobal. symbolValues holds what was made and pointerPrecision the
// precision of each pointer. New storage is described by records under a key from makeSymbolKey,
// and later steps, such as marking a block member used, find those records by the same key.
uint32_t addressSpaceForQualifier(uint32_t Storage, uint32_t Memory) {
  switch (Storage) {
  case GSQ_None:
    return addrspace::Private;
  case GSQ_Const:
    return addrspace::ShaderConstant;
  case GSQ_Shared:
    return addrspace::Local;
  case GSQ_PixelLocal:
  case GSQ_PixelLocalIn:
  case GSQ_PixelLocalOut:
    // Pixel-local qualifiers keep their distance from GSQ_PixelLocal: that one gives space 7, and
    // a qualifier numbered one higher gives 8.
    return 7 + (Storage - GSQ_PixelLocal);
  case GSQ_Uniform:
    return addrspace::Resource;
  case GSQ_Buffer:
    // Either of the two lowest memory-qualifier bits moves a buffer from the global space to the
    // buffer space.
    return (Memory & 3) ? addrspace::Buffer : addrspace::Global;
  case GSQ_VertexIn:
  case GSQ_GeometryIn:
    return addrspace::VertexInput;
  case GSQ_VertexOut:
    return addrspace::VertexOutput;
  case GSQ_FragmentIn:
    return addrspace::FragmentInput;
  case GSQ_FragmentOut:
    return addrspace::FragmentOutput;
  case GSQ_Immediate:
    return addrspace::Immediate;
  default:
    // Qualifiers in this range are numbered two below their address space; anything else that
    // reaches the default gets 39.
    if (Storage >= GSQ_TessCtrlIn && Storage <= GSQ_SpecTemp)
      return Storage + 2;
    return 39;
  }
}

// Symbols with these qualifiers get their storage from translateArrayedVariable. GSQ_TessCtrlOut
// goes there too, but translateGlobalSymbol tests for it separately.
bool isArrayedStageQualifier(uint32_t Storage) {
  return Storage == GSQ_GeometryIn || Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn ||
         Storage == GSQ_TessEvalConst;
}

namespace {

// The container part of a variable whose type holds samplers or images,
// with its slot among the sampler container's parts; an id keeps its first
// slot, so that the slots stay 0 to n - 1. False when the container type
// cannot be made.
bool addHiddenContainerSlot(AST_Translator &T, uint32_t SymbolId, const FullySpecifiedType &R) {
  Type *Container = T.declareContainerSymbol(SymbolId, R);
  if (!Container)
    return false;
  if (!T.hiddenArgumentSlots.count(SymbolId)) {
    // The size is read before the insertion adds to it: with two ids stored, the new one gets slot
    // 2.
    uint32_t Slot = uint32_t(T.hiddenArgumentSlots.size());
    T.hiddenArgumentSlots[SymbolId] = HiddenArgumentSlot{Slot, Container};
  }
  return true;
}

// Bits that translateGlobalSymbol sets in the module's factFlags when it meets a uniform or a
// buffer symbol.
constexpr uint32_t UniformFact = 0x2000, BufferFact = 0x8000;

// "name.0001": the name of element I > 0 of a split uniform array.
std::string elementName(const std::string &Name, uint64_t I) {
  // The index is padded to at least four digits: 12 becomes 0012, while 12345 is kept whole.
  std::string Digits = std::to_string(I);
  return Name + "." + std::string(Digits.size() < 4 ? 4 - Digits.size() : 0, '0') + Digits;
}

} // namespace

// Computes a state without applying it, so a caller can keep it for a pointer while the builder
// stays as it is.
PrecisionState AST_Translator::symbolPrecisionState(const FullySpecifiedType &Record) {
  PrecisionState S = {0, 0, nullptr};
  const GLSLCompilerData *Data = state ? state->owner : nullptr;
  // Without compiler data the last two inputs are 0.
  VariablePrecisionInputs Inputs = {
      scannedSymbols,
      noInfs != 0,
      noNaNs != 0,
      builder.getFastMathFlags(),
      Data ? uint32_t(Data->builtInLimits[80]) : 0,
      Data ? Data->layout.tessControlVertices : 0,
  };
  computePrecisionState(*context, Record, Inputs, S);
  return S;
}

// Sets the builder's flags, its inserter and the translator's own mediumPrecision together, so
// that the three agree for the instructions created next.
void AST_Translator::applyPrecisionState(const PrecisionState &S) {
  builder.setFastMathFlags(PrecisionInserter::fastMathFlags(S.fastMathFlags));
  mediumPrecision = S.mediumPrecision;
  builder.getInserter().MediumPrecision = S.mediumPrecision != 0;
  builder.getInserter().FastMathWord = S.fastMathFlags;
}

// Creates the resource entries of a whole variable, with the cursor starting at 0. Parent is the
// block's id for a block, the structure's id for a structure holding opaque members, and 0 for
// other variables.
TranslatedSymbol *AST_Translator::describeVariable(Type *T, uint32_t SymbolId,
                                                   const std::string &Key,
                                                   FullySpecifiedType *Record, uint32_t Parent) {
  uint32_t Cursor = 0;
  return createResourceEntries(*symbolInfo, *module, typeTranslator, T, SymbolId, Key, Record,
                               Record->type.storageQualifier, nullptr, 0, 0, 0, Parent, Cursor, 0);
}

// Returns the symbol's value or address. Null alone does not mean failure: it is also the answer
// for a void symbol and where no storage is wanted, so callers must look at hasError to tell the
// cases apart.
Value *AST_Translator::translateGlobalSymbol(uint32_t SymbolId, bool DeclareOnly) {
  auto *R = static_cast<FullySpecifiedType *>(SymTabGetDataNoCheck(state, symbolTable, SymbolId));
  if (!R || R->kind != SK_Variable) {
    hasError = 1;
    return nullptr;
  }
  // The return value of a void function (every program has main's) has no
  // storage to make.
  if (R->type.typeSpecifier == GTS_Void && !R->type.arrayDimensionCount)
    return nullptr;
  uint32_t Storage = R->type.storageQualifier;
  uint32_t Builtin = R->builtinId;
  // Without a current function there is no body to hold instructions, so the request is treated
  // like a bare declaration.
  bool NoStorage = DeclareOnly || !currentFunction;

  // 1. Constants, and immediates where storage is wanted.
  if (Storage == GSQ_Const || Storage == GSQ_Immediate) {
    if (Storage == GSQ_Immediate && NoStorage)
      return nullptr;
    // A known constant is returned before any precision is applied, so asking for it leaves the
    // builder's flags alone.
    auto Known = symbolValues.find(SymbolId);
    if (Known != symbolValues.end())
      return Known->second;
    Type *T = translateTypeRecord(*R, 0, nullptr);
    if (!T)
      return nullptr;
    // A value the front end already worked out becomes an LLVM constant and needs no variable.
    if (R->constantValue) {
      Constant *C = constantFromData(T, R->constantValue, 0, isBoolType(R->type.typeSpecifier),
                                     typeTranslator, R->type.structId);
      if (!C) {
        failWithInternalError();
        return nullptr;
      }
      symbolValues[SymbolId] = C;
      return C;
    }
    if (currentFunction)
      return declareVariable(SymbolId, R, 0, false);
    // A private global needs an initialiser to be valid IR.
    auto *G = new GlobalVariable(*module, T, false, GlobalValue::PrivateLinkage, UndefValue::get(T),
                                 internalVariableName(SymbolId));
    pointerPrecision[G] = symbolPrecisionState(*R);
    describeVariable(T, SymbolId, makeSymbolKey(SymbolId, false, false), R, 0);
    symbolValues[SymbolId] = G;
    return G;
  }

  // 2-4. The symbol's precision, its use by the function, a known storage.
  PrecisionState S = symbolPrecisionState(*R);
  // This comes before the return of known storage, because the expression that uses the symbol
  // again still needs its precision in the builder.
  applyPrecisionState(S);
  uint32_t Level = 0;
  // Notes an assigned symbol of the table's base scope under the function that refers to it. Done
  // ahead of the known-storage return, it also catches a second function that uses the same
  // symbol.
  if ((R->usageFlags & UF_Assigned) && SymTabGetScopeLevel(symbolTable, SymbolId, &Level) &&
      Level == symbolTable->baseScope)
    functionGlobalUses[currentFunction].insert(SymbolId);
  auto Known = symbolValues.find(SymbolId);
  if (Known != symbolValues.end() && Known->second)
    return Known->second;

  // 5. By storage qualifier.
  uint32_t Parent = 0;
  Value *Storage8 = nullptr; // the storage step 8 describes
  // A case that returns has finished the symbol. One that breaks either leaves its storage for
  // step 8 or leaves Storage8 null, which sends the symbol to step 7.
  switch (Storage) {
  case GSQ_Shared:
    break;
  case GSQ_PixelLocal:
  case GSQ_PixelLocalIn:
  case GSQ_PixelLocalOut:
    if (Value *P = translatePixelLocalVariable(SymbolId, R, NoStorage)) {
      // A pixel-local built-in still has to be described and registered in step 8; a program
      // variable is complete.
      if (!Builtin)
        return P;
      Storage8 = P;
    }
    break;
  case GSQ_Uniform:
  case GSQ_Buffer: {
    moduleFlags->factFlags |= Storage == GSQ_Uniform ? UniformFact : BufferFact;
    uint32_t Space = addressSpaceForQualifier(Storage, R->type.memoryQualifiers);
    if (R->type.blockMember) {
      if (Value *Member = translateBlockMember(SymbolId, R, Space, NoStorage))
        return Member;
      if (hasError)
        return nullptr;
      break;
    }
    if (structHoldsOpaqueMembers(symbolTable, *R)) {
      // The access chains take an array of such structures one level deep.
      if (R->type.arrayDimensionCount >= 2) {
        const char *Name = SymTabGetSymbolName(symbolTable, SymbolId);
        InfoLogAddErrorAt(state ? state->infoLog : nullptr, expressionToken,
                          "'%s' : arrays of arrays of structures holding samplers are not "
                          "supported by this compiler\n",
                          Name ? Name : "");
        hasError = 1;
        return nullptr;
      }
      // Parent is set even if the split below does not happen, so that step 8 describes the
      // variable with its structure's id.
      Parent = R->type.structId;
      Type *T = translateTypeRecord(*R, R->arraySize, nullptr);
      if (!T)
        return nullptr;
      auto *AT = dyn_cast<ArrayType>(T);
      // Only an array with elements is split into separate globals. A single structure, or an
      // array of length 0, goes on to step 7.
      if (AT && AT->getNumElements()) {
        std::string Name = internalVariableName(SymbolId);
        PrecisionState ElementPrecision = symbolPrecisionState(*R);
        GlobalVariable *First = nullptr;
        // The writer lays a uniform array's elements out as one array, so
        // it needs their count where unread ones are gone.
        if (Storage == GSQ_Uniform) {
          LLVMContext &Context = module->getContext();
          module->getOrInsertNamedMetadata("GLSL.SplitUniformArrays")
              ->addOperand(MDNode::get(
                  Context, {MDString::get(Context, Name),
                            MDString::get(Context, std::to_string(AT->getNumElements()))}));
        }
        // Element 0 keeps the plain name and later ones get a suffix: three elements of a variable
        // named v become v, v.0001 and v.0002.
        for (uint64_t I = 0; I < AT->getNumElements(); ++I) {
          auto *G = new GlobalVariable(*module, AT->getElementType(), Storage == GSQ_Uniform,
                                       GlobalValue::ExternalLinkage, nullptr,
                                       I ? elementName(Name, I) : Name, nullptr,
                                       GlobalValue::NotThreadLocal, Space);
          pointerPrecision[G] = ElementPrecision;
          if (!First)
            First = G;
        }
        describeVariable(T, SymbolId, makeSymbolKey(SymbolId, false, false), R, Parent);
        // The elements' opaque members stay together in one container part
        // of the whole array, as an unsplit array's do.
        if (!addHiddenContainerSlot(*this, SymbolId, *R))
          return nullptr;
        // One symbol has one entry, so the first element's global stands for the whole array.
        symbolValues[SymbolId] = First;
        return First;
      }
    }
    break;
  }
  default: {
    // 5a. Built-ins that a stage intrinsic reads.
    StageIntrinsic Found = symbolInfo->findStageIntrinsic(Builtin, SymbolId);
    if (Found.found) {
      bool Private;
      // Main takes the form the intrinsic asks for, though a private copy needs a current
      // function. Another function takes a private copy. Outside both, only the form without a
      // private copy can be made.
      if (inMainFunction) {
        if (Found.privateCopy && !currentFunction)
          return nullptr;
        Private = Found.privateCopy;
      } else if (currentFunction) {
        Private = true;
      } else {
        if (Found.privateCopy)
          return nullptr;
        Private = false;
      }
      Value *P = declareVariable(SymbolId, R, Builtin, Private);
      if (!P) {
        // Unless an error was raised, the symbol goes on to step 7 as one without a qualifier,
        // which places it in the private address space.
        Storage = GSQ_None;
        break;
      }
      if (!Builtin)
        return P;
      Storage8 = P;
      break;
    }
    if ((Builtin == bivar::QZMLayer || Builtin == bivar::QZMViewportIndex) && shaderType == 3) {
      // The record is changed along with the local copy, because describeVariable reads the
      // qualifier from the record in step 8.
      R->type.storageQualifier = Storage = GSQ_VertexOut;
    } else {
      if (Builtin == bivar::Position && shaderType == 0)
        R->codegen.qualifierFlags |= 1;
      if (Storage == GSQ_None) {
        Value *P = declareVariable(SymbolId, R, Builtin, false);
        if (P && !Builtin)
          return P;
        if (P)
          Storage8 = P;
        break;
      }
      if (Storage == GSQ_TessCtrlOut)
        return translateArrayedVariable(SymbolId, R, NoStorage);
    }
    if (isArrayedStageQualifier(Storage))
      return translateArrayedVariable(SymbolId, R, NoStorage);
    break;
  }
  }
  if (hasError)
    return nullptr;

  // 7. An ordinary global variable.
  if (!Storage8) {
    bool Done = false;
    // Done marks the result as final even when it is null; without it, a non-null result goes on
    // to step 8.
    Storage8 = declareOrdinaryGlobal(SymbolId, R, Storage, NoStorage, S, Done);
    if (Done || !Storage8)
      return Storage8;
  }

  // 8. Records and built-ins.
  Type *E = Storage8->getType()->isPointerTy() ? getPointerElementType(Storage8->getType())
                                               : Storage8->getType();
  describeVariable(E, SymbolId, makeSymbolKey(SymbolId, false, false), R, Parent);
  if (R->type.typeSpecifier == GTS_AtomicUint && (R->usageFlags & 3))
    noteAtomicCounter(R, Storage8);
  if (!Builtin)
    return Storage8;
  readBuiltinThroughIntrinsic(Builtin, Storage8, R);
  if (hasError)
    return nullptr;
  // The built-in is registered only after its read through the intrinsic raised no error, so a
  // failed one gets no entry here.
  builtinValues[Builtin] = BuiltinValueEntry{Storage8, R};
  if (isa<GlobalVariable>(Storage8))
    pointerPrecision[Storage8] = S;
  return Storage8;
}

// An output member of a per-vertex or patch block without an instance
// name or locations is a variable of its own, which the writer would
// place wherever it places separate outputs. The block with the name
// lies in one run of words, a location per member, and the next stage
// reads either form from the block's first word on: so the member is
// listed with its word in the block and the words the block takes, and
// the writer lays the block's members there, unused members' words kept.
void AST_Translator::noteUnlocatedBlockMember(uint32_t SymbolId, const FullySpecifiedType &R,
                                              GlobalVariable &G) {
  const uint32_t Storage = R.type.storageQualifier;
  if ((Storage != GSQ_VertexOut && Storage != GSQ_TessConstData) || !R.type.blockMember)
    return;
  // The block's words are the same for each of its members.
  auto [Block, Added] = unlocatedBlockWords.try_emplace(R.type.blockMember);
  // try_emplace tells whether the block is new, so its words are worked out for the first member
  // met and reused for the others.
  if (Added)
    Block->second = UnlocatedBlockWordsOf(symbolTable, R.type.blockMember);
  uint32_t Word = 0, BlockWords = 0;
  // A member without such a word gets no entry.
  if (!UnlocatedBlockMemberWord(symbolTable, SymbolId, R, Block->second, &Word, &BlockWords))
    return;
  LLVMContext &Ctx = module->getContext();
  // An entry holds the global, then block id, word and block size as decimal text: a member at
  // word 4 of block 57, which takes 12 words, gives the global, 57, 4 and 12.
  Metadata *Entry[] = {
      ConstantAsMetadata::get(&G), MDString::get(Ctx, std::to_string(R.type.blockMember)),
      MDString::get(Ctx, std::to_string(Word)), MDString::get(Ctx, std::to_string(BlockWords))};
  module->getOrInsertNamedMetadata("GLSL.BlockMemberWords")->addOperand(MDNode::get(Ctx, Entry));
}

// Finds or makes the plain storage of step 7. Done is set with null when no global is made, and
// with the value for an unqualified variable that is no built-in; in the other cases the caller
// goes on to describe the storage.
Value *AST_Translator::declareOrdinaryGlobal(uint32_t SymbolId, FullySpecifiedType *R,
                                             uint32_t Storage, bool NoStorage,
                                             const PrecisionState &S, bool &Done) {
  uint32_t Builtin = R->builtinId;
  std::string Name = internalVariableName(SymbolId);
  // A function other than main reaches a global through a hidden argument.
  if (currentFunction && !inMainFunction)
    for (Argument &A : currentFunction->args())
      if (A.getName() == Name) {
        // The argument becomes the symbol's storage, so no global is made on this path.
        pointerPrecision[&A] = S;
        symbolValues[SymbolId] = &A;
        Done = Storage == GSQ_None && !Builtin;
        return &A;
      }
  // A vertex input gets its global only where it is used.
  if (NoStorage && !Builtin && Storage == GSQ_VertexIn) {
    Done = true;
    return nullptr;
  }
  uint32_t Space = addressSpaceForQualifier(Storage, R->type.memoryQualifiers);
  bool Constant = Storage == GSQ_Uniform || Storage == GSQ_VertexIn || Storage == GSQ_FragmentIn;
  int32_t Size = R->arraySize;
  // These overrides follow the choice by qualifier and so win over it. Patch vertex counts and
  // atomic counters change only their address space, while tessellation levels keep theirs and
  // drop the recorded array size.
  if (Builtin == bivar::TessControlPatchVerticesIn || Builtin == bivar::TessEvalPatchVerticesIn)
    Space = addrspace::Resource;
  else if (Builtin == bivar::TessLevelOuter || Builtin == bivar::TessLevelInner)
    Size = 0;
  else if (R->type.typeSpecifier == GTS_AtomicUint)
    Space = addrspace::Wide;
  uint8_t HasOpaque = 0;
  Type *T = translateTypeRecord(*R, Size, &HasOpaque);
  if (!T) {
    Done = true;
    return nullptr;
  }
  if (HasOpaque) {
    if (!addHiddenContainerSlot(*this, SymbolId, *R)) {
      Done = true;
      return nullptr;
    }
    // A structure of nothing but samplers or images may have no data of its own beside the
    // container, so an i32 gives the global a size.
    if (typeSizeInfo->getNumDwords(T) == 0)
      T = Type::getInt32Ty(*context);
  }
  auto *G = new GlobalVariable(*module, T, Constant, GlobalValue::ExternalLinkage, nullptr, Name,
                               nullptr, GlobalValue::NotThreadLocal, Space);
  pointerPrecision[G] = S;
  noteUnlocatedBlockMember(SymbolId, *R, *G);
  uint32_t TS = R->type.typeSpecifier;
  if (IsSamplerType(TS) || IsImageType(TS)) {
    // A single sampler or image adds one slot and an array adds its first dimension: one sampler
    // and an array of 4 give 5 slots, and the array also clears opaqueUniformsScalar.
    uint32_t Count = 1;
    if (R->type.arrayDimensionCount && R->type.arraySizes) {
      Count = uint32_t(R->type.arraySizes[0]);
      opaqueUniformsScalar = 0;
    }
    opaqueUniformSlots += Count;
  }
  symbolValues[SymbolId] = G;
  noteGlobalVariable(Storage, SymbolId, G);
  Done = Storage == GSQ_None && !R->builtinId;
  return G;
}

// Reaches a member through one global for the whole block, named after the block's id. The first
// member met makes that global with its symbol and records, and later members find it by name.
// With NoStorage the block's global itself is returned and symbolValues is left alone, so a later
// use in a function still builds the member's address.
Value *AST_Translator::translateBlockMember(uint32_t SymbolId, FullySpecifiedType *R,
                                            uint32_t Space, bool NoStorage) {
  uint32_t BlockId = R->type.blockMember;
  auto *Block = static_cast<StructDefinition *>(
      SymTabGetCheckedData(state, symbolTable, BlockId, true, SK_StructDefinition));
  if (!Block) {
    hasError = 1;
    return nullptr;
  }
  uint32_t Storage = R->type.storageQualifier;
  std::string Key = makeSymbolKey(BlockId, true, false);
  std::string Name = prefixI9(Key);
  // The second argument lets the lookup find a global with local linkage as well.
  GlobalVariable *G = module->getGlobalVariable(Name, true);
  if (!G) {
    FullySpecifiedType Copy = *R;
    // Usage and constant value belong to the member the copy was taken from, not to the block.
    Copy.usageFlags = 0;
    Copy.constantValue = nullptr;
    // This replaces the whole type, so the structure id, storage and block id have to be set after
    // it.
    Copy.type = Block->blockQualifiers;
    Copy.type.typeSpecifier = GTS_Struct;
    Copy.type.structId = BlockId;
    Copy.type.storageQualifier = Storage;
    Copy.type.blockMember = BlockId;
    uint32_t NewId = 0;
    if (!ASTAddVariableSymbol(state, symbolTable, Name.c_str(), &Copy, &NewId)) {
      failWithInternalError();
      return nullptr;
    }
    declaredBuiltins.push_back(DeclaredBuiltin{0, 3, 0, NewId});
    // The type and the records are made from the table's own record, since the local copy ends
    // with this scope.
    auto *Own = static_cast<FullySpecifiedType *>(SymTabGetData(symbolTable, NewId));
    Type *T = Own ? translateTypeRecord(*Own, 0, nullptr) : nullptr;
    if (!T) {
      hasError = 1;
      return nullptr;
    }
    G = new GlobalVariable(*module, T, Storage == GSQ_Uniform, GlobalValue::ExternalLinkage,
                           nullptr, Name, nullptr, GlobalValue::NotThreadLocal, Space);
    // The block takes the state now in the builder, which translateGlobalSymbol has just set from
    // the member's symbol.
    pointerPrecision[G] =
        PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
    describeVariable(T, 0, Key, Own, BlockId);
  }
  if (NoStorage)
    return G;
  uint32_t Index = 0, Matched = 0;
  int32_t Passed = 0;
  findBlockMember(Block, SymbolId, Index, Passed, Matched);
  TranslatedSymbol *BlockRecord = symbolInfo->find(Key);
  auto Member = BlockRecord ? BlockRecord->memberRecords.find(uint16_t(Index))
                            : std::map<uint16_t, TranslatedSymbol *>::iterator();
  if (!BlockRecord || Member == BlockRecord->memberRecords.end()) {
    // Every member of a block gets its record with the block's.
    failWithInternalError();
    return nullptr;
  }
  // A member's index in the block need not be its element number in the LLVM structure, so it is
  // mapped first.
  uint32_t Element = typeTranslator.getMemberElementIndex(G->getValueType(), BlockId, Index);
  if (Element == NoStructElement) {
    failWithInternalError();
    return nullptr;
  }
  // The first index stays on the block itself and the second picks the member's element.
  Value *P = builder.CreateInBoundsGEP(G->getValueType(), G,
                                       {builder.getInt32(0), builder.getInt32(Element)});
  copyPrecisionState(G, P);
  // Only the member addressed is marked here, not the block as a whole.
  Member->second->flags |= TSF_Used;
  symbolValues[SymbolId] = P;
  return P;
}

// Whether member M is the variable MemberSymbolId: by the id it records,
// or, for members of the program's own blocks, which record none, by name.
static bool isMemberVariable(SymbolTable *Table, const StructMember &M, uint32_t MemberSymbolId) {
  // A recorded id settles the matter; names are compared only for a member that has none.
  if (M.memberSymbolId)
    return M.memberSymbolId == MemberSymbolId;
  const char *Name = SymTabGetSymbolName(Table, MemberSymbolId);
  return Name && M.name && StringRef(Name) == M.name;
}

// Searches the members in order, going down into nested structures, and returns the definition
// that holds the match, with Index counted in that definition. Passed counts the non-structure
// members stepped over at every depth. In a block of a, a structure s of b and c, and d, looking
// for c gives s's definition, Index 1 and Passed 2. Matched is added to, so it must start at 0,
// and it stays 0 when nothing is found.
StructDefinition *AST_Translator::findBlockMember(StructDefinition *Definition,
                                                  uint32_t MemberSymbolId, uint32_t &Index,
                                                  int32_t &Passed, uint32_t &Matched) {
  uint32_t I = 0;
  for (; Definition->members && I < Definition->memberCount; ++I) {
    const StructMember &M = Definition->members[I];
    if (M.type.type.typeSpecifier == GTS_Struct) {
      if (isMemberVariable(symbolTable, M, MemberSymbolId)) {
        Index = I;
        ++Matched;
        return Definition;
      }
      auto *Nested = static_cast<StructDefinition *>(SymTabGetCheckedData(
          state, symbolTable, M.type.type.structId, true, SK_StructDefinition));
      if (!Nested) {
        // The error is noted, but the search goes on with the next member.
        hasError = 1;
        continue;
      }
      uint32_t InnerIndex = 0, InnerMatched = 0;
      StructDefinition *Holder =
          findBlockMember(Nested, MemberSymbolId, InnerIndex, Passed, InnerMatched);
      // The nested definition is returned with the index, because the index means nothing in the
      // outer one.
      if (InnerMatched && InnerIndex < Holder->memberCount) {
        Index = InnerIndex;
        Matched += InnerMatched;
        return Holder;
      }
      continue;
    }
    if (isMemberVariable(symbolTable, M, MemberSymbolId)) {
      ++Matched;
      break;
    }
    ++Passed;
  }
  Index = I;
  return Definition;
}

// Declares a symbol for the container of a variable's samplers and images and returns the
// container's type, or null with hasError set. Record must name a structure through structId,
// since the container is built from that definition.
Type *AST_Translator::declareContainerSymbol(uint32_t SymbolId, const FullySpecifiedType &Record) {
  std::string Key = makeSymbolKey(SymbolId, false, true);
  std::string Name = prefixI9(Key);
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(state, symbolTable, Record.type.structId, true, SK_StructDefinition));
  if (!Definition) {
    hasError = 1;
    return nullptr;
  }
  FullySpecifiedType Copy = Record;
  // The container takes over the variable's type, but not its parameter qualifier, usage or
  // constant value.
  Copy.type.parameterQualifier = 0;
  Copy.usageFlags = 0;
  Copy.constantValue = nullptr;
  uint32_t NewId = 0;
  // A second container for the same variable keeps the first symbol.
  ASTAddVariableSymbol(state, symbolTable, Name.c_str(), &Copy, &NewId);
  declaredBuiltins.push_back(DeclaredBuiltin{0, 3, 0, NewId});
  Type *Container = typeTranslator.getSamplerImagePairContainerType(*Definition, Record);
  if (!Container) {
    hasError = 1;
    return nullptr;
  }
  // Only a uniform's container gets resource entries here, with the variable's own id as their
  // parent.
  if (Record.type.storageQualifier == GSQ_Uniform) {
    auto *Own = static_cast<FullySpecifiedType *>(SymTabGetData(symbolTable, NewId));
    uint32_t Cursor = 0;
    createResourceEntries(*symbolInfo, *module, typeTranslator, Container, NewId, Key,
                          Own ? Own : const_cast<FullySpecifiedType *>(&Record), GSQ_Uniform,
                          nullptr, 0, 0, 0, SymbolId, Cursor, 0);
  }
  return Container;
}

// Gives a counter's binding and offset, with 0 for one its layout leaves out: binding 2 without an
// offset gives {2, 0}.
std::pair<uint32_t, uint32_t> AST_Translator::counterPlace(const QualifiedType &T) {
  const LayoutEntry *Binding =
      FindEntryByKey(LQ_Binding, T.layoutEntryCount, T.layoutEntries, true);
  const LayoutEntry *Offset = FindEntryByKey(LQ_Offset, T.layoutEntryCount, T.layoutEntries, true);
  return {Binding ? uint32_t(Binding->value) : 0, Offset ? uint32_t(Offset->value) : 0};
}

// Marks the buffer's record used and places it by its binding's position in atomicCounterBuffers.
// The binding must already be entered there, since an absent one would give the container's size.
// A buffer without a record changes nothing, but the position is still returned.
uint32_t AST_Translator::useCounterBuffer(GlobalVariable &Buffer, uint32_t Binding) {
  uint32_t Position =
      uint32_t(std::distance(atomicCounterBuffers.begin(), atomicCounterBuffers.find(Binding)));
  StringRef Key = decodeLengthPrefixedName(Buffer.getName());
  if (TranslatedSymbol *Record = symbolInfo->findByName(Key.data(), Key.size())) {
    Record->flags |= TSF_Used;
    Record->memberOrdinal = 0;
    Record->registerType = NoRegisterType;
    // Each position takes two steps of the offset: the third binding, at position 2, gets offset
    // 4.
    Record->registerOffset = 2 * Position;
    if (Record->resourceEntry)
      Record->resourceEntry->unwrittenWord = 0;
  }
  return Position;
}

void AST_Translator::noteAtomicCounter(FullySpecifiedType *R, Value *Storage) {
  auto *G = dyn_cast<GlobalVariable>(Storage);
  auto [Binding, Offset] = counterPlace(R->type);
  // The subscripts enter a new binding and offset with an empty slot, so useCounterBuffer can find
  // the binding.
  auto &Slot = atomicCounterBuffers[Binding][Offset];
  // Counters that share a binding and offset share the first one's
  // register: it becomes a used member of its binding's buffer.
  if (Slot)
    useCounterBuffer(*Slot, Binding);
  // The newest global at this place takes the slot; storage that is not a global leaves the
  // earlier one there.
  if (G)
    Slot = G;
}

} // namespace pxc
