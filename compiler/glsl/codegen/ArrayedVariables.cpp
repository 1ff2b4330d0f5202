//===- ArrayedVariables.cpp - Per-vertex stage inputs and outputs ---------===//
//
// Geometry and tessellation shaders address their inputs, and the outputs
// of a tessellation control shader, per vertex. The hardware keeps these
// values in control-point memory rather than in variables, so such a
// variable only gets placeholder storage: an input-map slot for inputs, an
// element of the packed TessBase structure for outputs. An access computes
// the 32-bit word offset of the selected element from the access chain and
// moves the words through "VEM::" calls.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/ProgramResources.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

constexpr unsigned ControlPointSpace = 5;
constexpr unsigned TessBaseSpace = 18;
constexpr unsigned TessInputBaseSpace = 19;
constexpr unsigned PatchInputBaseSpace = 21;
constexpr uint32_t InputControlPointWords = 68;
constexpr uint32_t PerVertexInputBlock = 115; // gl_in
// The clip distances' run of varying slots (keys 82 to 89).
constexpr uint32_t ClipDistanceSlots = 8;
// The record flags of an arrayed variable: 0x40 placed in control-point
// memory, 0x01 used.
constexpr uint32_t ControlPointRecord = 0x40;
constexpr uint32_t UsedControlPointRecord = 0x41;
// Use flag of a variable indexed with a non-constant vertex index.
constexpr uint32_t IndexedByVertexValue = 0x2;
// Struct definition flag of a gl_in block the program redeclared.
constexpr uint32_t RedeclaredBlockFlag = 0x8;

uint32_t words(const AST_Translator &T, Type *Ty) { return T.typeSizeInfo->getNumDwords(Ty); }

// The words one element of a variable's outer dimension (a vertex, or a
// patch array's first index) takes: every element of the dimensions inside
// it, pads included, since the translated array is flat.
uint32_t outerElementWords(const AST_Translator &T, ArrayType *Flat, const QualifiedType &Q) {
  uint32_t Words = words(T, Flat->getElementType());
  for (uint32_t D = 1; D < Q.arrayDimensionCount; ++D)
    Words *= uint32_t(std::max(Q.arraySizes[D], 1));
  return Words;
}

// One element of the outermost of Type's dimensions in its flat array:
// the elements of the dimensions inside it.
ArrayType *innerArrayType(ArrayType *Flat, const QualifiedType &Type) {
  uint64_t Count = 1;
  for (uint32_t D = 1; D < Type.arrayDimensionCount; ++D)
    Count *= uint64_t(std::max(Type.arraySizes[D], 1));
  return ArrayType::get(Flat->getElementType(), Count);
}

// The u32 of a resource entry's own struct that follows its member slot
// total: its consumers read 0 for a per-vertex variable.
void clearStructWord(TranslatedSymbol &Record) {
  if (Record.resourceEntry && Record.resourceEntry->structEntry)
    Record.resourceEntry->structEntry->slotTailWord = 0;
}

bool isArrayedInputQualifier(uint32_t Q) {
  return Q == GSQ_GeometryIn || Q == GSQ_TessCtrlIn || Q == GSQ_TessEvalIn ||
         Q == GSQ_TessEvalConst;
}

constexpr const char *InputMapOverflow =
    "a shader reads more per-vertex inputs than its stage's input map holds";

constexpr const char *ClipVertexNotHandedOn =
    "gl_in[].gl_ClipVertex cannot be read: no slot hands it on from the stage before";

// Whether the input map Map (a pointer to its array) has an entry Slot.
bool inputMapHolds(Value *Map, uint32_t Slot) {
  auto *Entries = dyn_cast<ArrayType>(getPointerElementType(Map->getType()));
  return Entries && Slot < Entries->getNumElements();
}

// Index is gl_InvocationID's value or a load of its storage.
bool isInvocationIndex(AST_Translator &T, Value *Index) {
  Value *Invocation = T.findBuiltinValue(bivar::TessControlInvocationID);
  if (!Invocation || !Index)
    return false;
  if (Index == Invocation)
    return true;
  if (auto *Load = dyn_cast<LoadInst>(Index))
    return Load->getPointerOperand() == Invocation;
  return false;
}

} // namespace

GlobalVariable *GeometryTessASTTranslator::getBaseVariable(const char *Name, Type *T,
                                                           unsigned Space, bool Constant) {
  std::string Key = padToKeyLength(Name);
  std::string GlobalName = prefixI9(Key);
  if (GlobalVariable *Known = module->getNamedGlobal(GlobalName))
    return Known;
  auto *G = new GlobalVariable(*module, T, Constant, GlobalValue::ExternalLinkage, nullptr,
                               GlobalName, nullptr, GlobalValue::NotThreadLocal, Space);
  pointerPrecision[G] =
      PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
  symbolInfo->addInternalSymbol(Key, *module);
  return G;
}

bool GeometryTessASTTranslator::buildTessBase() {
  // gl_out lives in the built-in table, which the declaration pass does
  // not walk: a program that uses it has it noted here.
  SymbolId BlockId = 0;
  auto *Block =
      static_cast<FullySpecifiedType *>(SymTabFindByName(symbolTable, "gl_out", &BlockId, false));
  if (Block && BlockId && Block->kind == SK_Variable &&
      Block->type.storageQualifier == GSQ_TessCtrlOut)
    noteArrayedOutput(BlockId, Block);
  SmallVector<Type *, 8> Members;
  uint32_t Words = 0;
  for (auto &[Id, Slot] : arrayedOutputs) {
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetDataNoCheck(state, symbolTable, Id));
    if (!Record || Record->kind != SK_Variable) {
      failWithInternalError();
      return false;
    }
    int32_t Outer = Record->type.arrayDimensionCount ? Record->type.arraySizes[0] : 0;
    Type *T = translateTypeRecord(*Record, Outer, nullptr);
    if (!T)
      return false;
    uint32_t Cursor = 0;
    TranslatedSymbol *Symbol = createResourceEntries(
        *symbolInfo, *module, typeTranslator, T, Id, makeSymbolKey(Id, false, false), Record,
        GSQ_TessCtrlOut, nullptr, 0, 0, 0, Id, Cursor, 0);
    if (!Symbol) {
      failWithInternalError();
      return false;
    }
    Symbol->flags |= ControlPointRecord;
    Slot.elementIndex = uint32_t(Members.size());
    Slot.wordOffset = Words;
    // A control point holds one vertex's elements of each output.
    auto *PerVertex = dyn_cast<ArrayType>(T);
    Words += PerVertex ? outerElementWords(*this, PerVertex, Record->type) : words(*this, T);
    Members.push_back(T);
  }
  outputControlPointWords = Words;
  tessBaseVariable = getBaseVariable(
      "TessBase", StructType::get(*context, Members, /*isPacked=*/true), TessBaseSpace, true);
  return true;
}

Value *GeometryTessASTTranslator::translateArrayedVariable(uint32_t SymbolId,
                                                           FullySpecifiedType *Record,
                                                           bool DeclareOnly) {
  if (!Record) {
    failWithInternalError();
    return nullptr;
  }
  uint32_t Q = Record->type.storageQualifier;
  if (Q == GSQ_TessCtrlOut) {
    if (!tessBaseVariable && !buildTessBase())
      return nullptr;
    auto Known = arrayedOutputs.find(SymbolId);
    if (Known == arrayedOutputs.end())
      return nullptr;
    Constant *Indices[] = {builder.getInt32(0), builder.getInt32(Known->second.elementIndex)};
    Constant *Element = ConstantExpr::getInBoundsGetElementPtr(tessBaseVariable->getValueType(),
                                                               tessBaseVariable, Indices);
    return copyPrecisionState(tessBaseVariable, Element);
  }
  if (!isArrayedInputQualifier(Q)) {
    failWithInternalError();
    return nullptr;
  }

  std::string Key = makeSymbolKey(SymbolId, false, false);
  uint32_t Builtin = Record->builtinId;
  if (DeclareOnly) {
    bool Plain = !Builtin;
    if (Builtin == PerVertexInputBlock) {
      auto *Definition =
          static_cast<StructDefinition *>(SymTabGetData(symbolTable, Record->type.structId));
      Plain = Definition && Definition->kind == 5 && (Definition->flags & RedeclaredBlockFlag);
    }
    if (Plain && !(Record->usageFlags & IndexedByVertexValue) && !symbolInfo->find(Key)) {
      uint32_t Cursor = 0;
      createResourceEntries(*symbolInfo, *module, typeTranslator, builder.getInt32Ty(), SymbolId,
                            Key, Record, Q, nullptr, 0, 0, 0, 0, Cursor, 0);
    }
    return UndefValue::get(builder.getInt32Ty());
  }

  TranslatedSymbol *Symbol = symbolInfo->find(Key);
  if (!Symbol) {
    uint32_t Slot = 0;
    if (Record->usageFlags & IndexedByVertexValue) {
      auto Entered = indirectInputMap.emplace(SymbolId, nextInputMapSlot());
      Slot = Entered.first->second;
    }
    Type *T = translateTypeRecord(*Record, 0, nullptr);
    if (!T)
      return nullptr;
    uint32_t Cursor = 0;
    Symbol = createResourceEntries(*symbolInfo, *module, typeTranslator, T, SymbolId, Key, Record,
                                   Q, nullptr, 0, 0, 0, 0, Cursor, 0);
    if (!Symbol) {
      failWithInternalError();
      return nullptr;
    }
    Symbol->flags |= UsedControlPointRecord;
    Symbol->memberOrdinal = uint16_t(Slot);
    Symbol->driverWord1 = 0;
    Symbol->registerType = InputMapRegister;
    clearStructWord(*Symbol);
    if (Builtin == PerVertexInputBlock) {
      // Its members' records name no input-map entry until one is read
      // through an entry of its own.
      perVertexInputRecord = Symbol;
      auto *Definition =
          static_cast<StructDefinition *>(SymTabGetData(symbolTable, Record->type.structId));
      for (uint32_t M = 0;
           Definition && Definition->kind == SK_StructDefinition && M < Definition->memberCount;
           ++M)
        if (TranslatedSymbol *Member = memberRecordOf(Symbol, uint16_t(M)))
          Member->memberOrdinal = 0;
    }
  }
  uint32_t Slot = Symbol->memberOrdinal;

  Value *Result = nullptr;
  if (inputMapBuiltin) {
    Value *Map = findOrDeclareBuiltin(inputMapBuiltin);
    if (!Map || !Map->getType()->isPointerTy())
      return nullptr;
    if (!inputMapHolds(Map, Slot))
      return failArrayedAccess(InputMapOverflow);
    Value *Indices[] = {builder.getInt32(0), builder.getInt32(Slot), builder.getInt32(0)};
    Result = emitRecordedInstruction(Map, Indices, "");
  } else {
    Result = builder.getInt32(Slot * 4 - 4);
  }
  if (Record->type.typeSpecifier != GTS_Struct && !Record->type.arrayDimensionCount)
    accessChain.push_back(AccessStep{0, builder.getInt32(0), SymbolId, 0});
  if (Builtin) {
    readBuiltinThroughIntrinsic(Builtin, Result, Record);
    builtinValues[Builtin] = BuiltinValueEntry{Result, Record};
  }
  return Result;
}

uint32_t GeometryTessASTTranslator::nextInputMapSlot() const {
  return uint32_t(indirectInputMap.size() + perVertexMemberSlots.size() + 1);
}

bool GeometryTessASTTranslator::perVertexMemberWord(const QualifiedType &Block, uint32_t Member,
                                                    Value *BlockWord, Value *&Word) {
  Word = nullptr;
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(state, symbolTable, Block.structId, true, SK_StructDefinition));
  if (!Definition || Member >= Definition->memberCount || !Definition->members[Member].name)
    return true;
  // The member's name without a decoration.
  std::string Name = Definition->members[Member].name;
  Name = Name.substr(0, Name.find('@'));
  // The driver fills the block's entry with the position's own word,
  // wherever a redeclared block places it.
  if (Name == "gl_Position") {
    Word = BlockWord;
    return true;
  }
  // The stages before clip by their gl_ClipVertex and hand on the clip
  // distances alone: no slot holds it.
  if (Name == "gl_ClipVertex") {
    failArrayedAccess(ClipVertexNotHandedOn, /*Internal=*/false);
    return false;
  }
  auto Entered = perVertexMemberSlots.emplace(Name, nextInputMapSlot());
  const uint32_t Slot = Entered.first->second;
  // The member's record keeps the entry for the interface table.
  if (TranslatedSymbol *Record = memberRecordOf(perVertexInputRecord, uint16_t(Member)))
    Record->memberOrdinal = uint16_t(Slot);
  if (!inputMapBuiltin) {
    Word = builder.getInt32(Slot * 4 - 4);
    return true;
  }
  Value *Map = findOrDeclareBuiltin(inputMapBuiltin);
  if (!Map || !Map->getType()->isPointerTy())
    return false;
  if (!inputMapHolds(Map, Slot)) {
    failArrayedAccess(InputMapOverflow);
    return false;
  }
  Value *Indices[] = {builder.getInt32(0), builder.getInt32(Slot), builder.getInt32(0)};
  Word = loadBuiltin(*this, emitRecordedInstruction(Map, Indices, ""));
  return true;
}

Value *GeometryTessASTTranslator::getControlPointBase(bool Output, Value *Vertex) {
  auto &Cache = Output ? outputControlPointBases : inputControlPointBases;
  bool Cached = isa<Instruction>(Vertex);
  if (Cached) {
    auto Known = Cache.find(Vertex);
    if (Known != Cache.end())
      return Known->second;
  }
  uint32_t Words = Output ? outputControlPointWords : InputControlPointWords;
  Type *Base = PointerType::get(ArrayType::get(builder.getInt32Ty(), Words), ControlPointSpace);
  const char *Name = Output ? "VEM::GETOCPBASE" : "VEM::GETICPBASE";
  AttributeList Attributes = AttributeList()
                                 .addFnAttribute(*context, Attribute::NoUnwind)
                                 .addFnAttribute(*context, Attribute::ReadNone);
  FunctionCallee Callee = module->getOrInsertFunction(
      Name, FunctionType::get(Base, {builder.getInt32Ty()}, false), Attributes);
  auto *F = dyn_cast<Function>(Callee.getCallee());
  if (!F || F->getFunctionType() != Callee.getFunctionType()) {
    failWithInternalError();
    return nullptr;
  }
  if (Vertex->getType() != builder.getInt32Ty())
    Vertex = builder.CreateSExtOrTrunc(Vertex, builder.getInt32Ty());
  CallInst *Call = builder.CreateCall(Callee, {Vertex});
  pointerPrecision[Call] =
      PrecisionState{builder.getInserter().FastMathWord, mediumPrecision, nullptr};
  if (Cached)
    Cache[Vertex] = Call;
  return Call;
}

Value *GeometryTessASTTranslator::copyAggregateThroughWords(bool Store, Value *V, Value *Base,
                                                            uint32_t &Counter) {
  Type *T = V->getType();
  Type *Scalar = T->getScalarType();
  if (Scalar->isFloatingPointTy() || Scalar->isIntegerTy()) {
    Value *Indices[] = {builder.getInt32(0), builder.getInt32(Counter)};
    Value *P = builder.CreateInBoundsGEP(getPointerElementType(Base->getType()), Base, Indices);
    Counter += words(*this, T);
    Value *Typed = builder.CreatePointerCast(P, PointerType::get(T, ControlPointSpace));
    if (!Store)
      return builder.CreateLoad(T, Typed);
    builder.CreateStore(V, Typed);
    return V;
  }
  if (auto *Struct = dyn_cast<StructType>(T)) {
    Value *Result = V;
    for (unsigned I = 0; I < Struct->getNumElements(); ++I) {
      if (isPaddingType(Struct->getElementType(I))) {
        ++Counter;
        continue;
      }
      Value *Part =
          copyAggregateThroughWords(Store, builder.CreateExtractValue(V, I), Base, Counter);
      if (!Part)
        return nullptr;
      if (!Store)
        Result = builder.CreateInsertValue(Result, Part, I);
    }
    return Result;
  }
  if (auto *Array = dyn_cast<ArrayType>(T)) {
    Value *Result = V;
    for (unsigned I = 0; I < Array->getNumElements(); ++I) {
      Value *Part =
          copyAggregateThroughWords(Store, builder.CreateExtractValue(V, I), Base, Counter);
      if (!Part)
        return nullptr;
      if (!Store)
        Result = builder.CreateInsertValue(Result, Part, I);
    }
    return Result;
  }
  failWithInternalError();
  return nullptr;
}

Value *GeometryTessASTTranslator::wordArrayPointer(Value *Base, Value *Offset, Type *T) {
  Value *Indices[] = {builder.getInt32(0), Offset};
  Value *P = builder.CreateInBoundsGEP(getPointerElementType(Base->getType()), Base, Indices);
  Type *Words = ArrayType::get(builder.getInt32Ty(), words(*this, T));
  return builder.CreatePointerCast(P, PointerType::get(Words, ControlPointSpace));
}

Value *GeometryTessASTTranslator::loadArrayedElement(Type *T, uint32_t Q, Value *Vertex,
                                                     Value *Offset, Value *Extra) {
  if (Q == GSQ_TessEvalIn) {
    GlobalVariable *G =
        getBaseVariable("TessInBse", builder.getInt32Ty(), TessInputBaseSpace, false);
    Value *P = builder.CreateGEP(builder.getInt32Ty(), G, Offset);
    return builder.CreateLoad(
        T, builder.CreatePointerCast(P, PointerType::get(T, TessInputBaseSpace)));
  }
  Value *Base = nullptr;
  if (Q == GSQ_TessCtrlOut) {
    Base = getControlPointBase(true, Vertex);
    if (Extra)
      Offset = builder.CreateAdd(Offset, Extra);
  } else {
    Base = getControlPointBase(false, Vertex);
  }
  if (!Base)
    return nullptr;
  uint32_t Counter = 0;
  return copyAggregateThroughWords(false, UndefValue::get(T), wordArrayPointer(Base, Offset, T),
                                   Counter);
}

bool GeometryTessASTTranslator::findArrayedOutput(Value *P, uint32_t &SymbolId,
                                                  ArrayedOutputSlot &Slot) {
  // Element steps, and the casts that narrow an inner array, lead back to
  // the output's TessBase element.
  for (;;) {
    if (auto *GEP = dyn_cast<GetElementPtrInst>(P))
      P = GEP->getPointerOperand();
    else if (auto *Cast = dyn_cast<BitCastOperator>(P))
      P = Cast->getOperand(0);
    else
      break;
  }
  auto *Expression = dyn_cast<ConstantExpr>(P);
  // A cast of the first element's address folds to one of the variable.
  int64_t Element = P == tessBaseVariable ? 0 : -1;
  if (Expression && Expression->getOpcode() == Instruction::GetElementPtr &&
      Expression->getNumOperands() > 2)
    if (auto *Index = dyn_cast<ConstantInt>(Expression->getOperand(2)))
      if (Index->getValue().isIntN(32))
        Element = int64_t(Index->getZExtValue());
  for (const auto &[Id, Known] : arrayedOutputs)
    if (int64_t(Known.elementIndex) == Element) {
      SymbolId = Id;
      Slot = Known;
      return true;
    }
  failWithInternalError();
  return false;
}

void GeometryTessASTTranslator::markArrayedOutput(uint32_t SymbolId, uint32_t WordOffset) {
  TranslatedSymbol *Record = symbolInfo->find(makeSymbolKey(SymbolId, false, false));
  if (!Record || (Record->flags & 1))
    return;
  Record->flags |= 1;
  Record->memberOrdinal = uint16_t(WordOffset);
  Record->driverWord1 = 0;
  Record->registerType = ControlPointOutputRegister;
  Record->registerOffset = WordOffset;
  clearStructWord(*Record);
}

bool GeometryTessASTTranslator::isClipDistanceMember(const QualifiedType &Block,
                                                     uint32_t Member) const {
  auto *Definition = static_cast<const StructDefinition *>(
      SymTabGetCheckedData(state, symbolTable, Block.structId, true, SK_StructDefinition));
  if (!Definition || Member >= Definition->memberCount || !Definition->members[Member].name)
    return false;
  // A member's name may carry a suffix after '@'; only the part before it
  // names the member.
  const StringRef Name = StringRef(Definition->members[Member].name).split('@').first;
  return Name == "gl_ClipDistance";
}

bool GeometryTessASTTranslator::clipDistanceIndexHeld(Type *Distances, Value *Index) {
  // The next stage's slots hold that many distances whatever a driver's
  // gl_MaxClipDistances, which sizes the member: an index past them would
  // read or write the varyings after theirs. Without an index the whole
  // member is accessed.
  auto *Array = dyn_cast<ArrayType>(Distances);
  auto *Constant = dyn_cast_or_null<ConstantInt>(Index);
  if (!Array || (Constant ? Constant->getValue().ult(ClipDistanceSlots)
                          : Array->getNumElements() <= ClipDistanceSlots))
    return true;
  const std::string Message = "Shader uses more than " + std::to_string(ClipDistanceSlots) +
                              " clip distances, more than the varying slots hold.";
  failArrayedAccess(Message.c_str(), /*Internal=*/false);
  return false;
}

Value *GeometryTessASTTranslator::failArrayedAccess(const char *Message, bool Internal) {
  accessChain.clear();
  if (state && state->infoLog)
    InfoLogAddErrorAt(state->infoLog, expressionToken, "%s\n", Message);
  if (Internal)
    failWithInternalError();
  else
    hasError = 1;
  return nullptr;
}

Value *GeometryTessASTTranslator::readWholePerVertexVariable(FullySpecifiedType *Variable,
                                                             Value *Base) {
  const QualifiedType &Declared = Variable->type;
  int32_t Vertices =
      Declared.arrayDimensionCount && Declared.arraySizes ? Declared.arraySizes[0] : 0;
  Type *Whole = Vertices > 0 ? translateTypeRecord(*Variable, Vertices, nullptr) : nullptr;
  auto *Flat = dyn_cast_or_null<ArrayType>(Whole);
  if (!Flat || Flat->getNumElements() % uint64_t(Vertices)) {
    accessChain.clear();
    failWithInternalError();
    return nullptr;
  }
  // The translated array is flat: a vertex's element of a variable of more
  // dimensions is a run of its elements. An element is read as the value
  // its wrapper holds.
  uint64_t PerVertex = Flat->getNumElements() / uint64_t(Vertices);
  Type *Wrapper = Flat->getElementType();
  Type *Held = getArrayElementValueType(Wrapper);
  Value *Result = UndefValue::get(Flat);
  auto Insert = [&](Value *Element, unsigned At) {
    if (Element->getType() == Wrapper)
      Result = builder.CreateInsertValue(Result, Element, At);
    else if (Element->getType() == Held)
      Result = builder.CreateInsertValue(Result, Element, {At, 0u});
    else
      return false;
    return true;
  };
  for (int32_t V = 0; V < Vertices; ++V) {
    Value *Element = translateArrayedAccess(Variable, true, true, Base, builder.getInt32(V));
    if (!Element)
      return nullptr;
    unsigned First = unsigned(uint64_t(V) * PerVertex);
    auto *Run = dyn_cast<ArrayType>(Element->getType());
    bool Read = false;
    if (Run && Run->getElementType() == Wrapper && Run->getNumElements() == PerVertex) {
      Read = true;
      for (unsigned K = 0; K < PerVertex && Read; ++K)
        Read = Insert(builder.CreateExtractValue(Element, K), First + K);
    } else if (PerVertex == 1) {
      Read = Insert(Element, First);
    }
    if (!Read) {
      failWithInternalError();
      return nullptr;
    }
  }
  return Result;
}

Value *GeometryTessASTTranslator::translateArrayedAccess(FullySpecifiedType *Variable,
                                                         bool WantValue, bool VertexIndexed,
                                                         Value *Base, Value *Index) {
  if (!Variable || !Base || (!Index && !WantValue)) {
    accessChain.clear();
    failWithInternalError();
    return nullptr;
  }
  uint32_t Q = Variable->type.storageQualifier;
  // Without an index the variable is read whole: a patch input from its
  // words (no first step), a per-vertex one vertex by vertex.
  if (!Index && Q != GSQ_TessEvalConst)
    return readWholePerVertexVariable(Variable, Base);
  Value *Cursor = nullptr;
  Value *Offset = nullptr;
  if (Q == GSQ_TessCtrlOut) {
    Cursor = Base;
    Offset = builder.getInt32(0);
    if (VertexIndexed && !WantValue && !isInvocationIndex(*this, Index))
      return failArrayedAccess("a tessellation control shader writes a per-vertex output only "
                               "through gl_InvocationID");
  } else {
    Type *T = translateTypeRecord(*Variable, 0, nullptr);
    if (!T)
      return nullptr;
    Cursor = createEntryAlloca(T, true, "", nullptr);
    Offset = Base->getType()->isPointerTy() ? loadBuiltin(*this, Base) : Base;
    if (VertexIndexed && WantValue && Q == GSQ_GeometryIn)
      if (auto *Constant = dyn_cast<ConstantInt>(Index)) {
        const GLSLCompilerData *Data = compilerData(*this);
        uint32_t Limit = Data ? Data->driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] : 0;
        // A driver that sets no limit (0) asks for no check.
        if (Limit && (!Constant->getValue().isIntN(32) || Constant->getZExtValue() >= Limit))
          return failArrayedAccess("a geometry shader input is read at a vertex index "
                                   "beyond the input primitive");
      }
  }
  if (Index && Index->getType() != builder.getInt32Ty())
    Index = builder.CreateSExtOrTrunc(Index, builder.getInt32Ty());

  // Where an index leaves the cursor on the flat array of more dimensions,
  // the value so far is one element of them: the inner array.
  ArrayType *InnerArray = nullptr;
  // The first step: the vertex, or a member of a block.
  if (!Index) {
    // The whole variable: the cursor stays on it.
  } else if (VertexIndexed) {
    Type *T = getPointerElementType(Cursor->getType());
    // A patch array's first index steps over a whole element of it.
    auto *Flat = dyn_cast<ArrayType>(T);
    if (T->isArrayTy()) {
      if (Variable->type.arrayDimensionCount < 2) {
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(0), builder.getInt32(0)};
        Cursor = builder.CreateInBoundsGEP(T, Cursor, Indices);
      } else {
        InnerArray = innerArrayType(Flat, Variable->type);
      }
    } else {
      Type *Inner = T->getNumContainedTypes() ? T->getContainedType(0) : nullptr;
      Type *E = Inner && Inner->getNumContainedTypes() ? Inner->getContainedType(0) : nullptr;
      if (!E) {
        accessChain.clear();
        failWithInternalError();
        return nullptr;
      }
      if (isa<AllocaInst>(Cursor)) {
        Cursor = createEntryAlloca(E, true, "", nullptr);
      } else {
        unsigned Space = Cursor->getType()->getPointerAddressSpace();
        Value *Cast = builder.CreatePointerCast(Cursor, PointerType::get(E, Space));
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(0)};
        Cursor = builder.CreateInBoundsGEP(E, Cast, Indices);
      }
    }
    if (Q == GSQ_TessEvalConst)
      Index = builder.CreateMul(
          Index, builder.getInt32(Flat ? outerElementWords(*this, Flat, Variable->type)
                                       : words(*this, getPointerElementType(Cursor->getType()))));
  } else if (auto *Struct = Variable->type.typeSpecifier == GTS_Struct
                                ? dyn_cast<StructType>(getPointerElementType(Cursor->getType()))
                                : nullptr) {
    // A variable of another type (a matrix too) has only the placeholder
    // step its reference left: the cursor stays on the whole variable.
    auto *Constant = dyn_cast<ConstantInt>(Index);
    uint32_t Member = Constant && Constant->getValue().isIntN(32)
                          ? uint32_t(Constant->getZExtValue())
                          : 0xFFFFFFFFu;
    uint32_t Word = 0;
    // The member number is the declared one; the structure may be laid in
    // another order.
    uint32_t Element =
        typeTranslator.getMemberElementIndex(Struct, Variable->type.structId, Member, &Word);
    if (Element == NoStructElement) {
      accessChain.clear();
      failWithInternalError();
      return nullptr;
    }
    Value *Indices[] = {builder.getInt32(0), builder.getInt32(Element)};
    Cursor = builder.CreateInBoundsGEP(Struct, Cursor, Indices);
    Index = builder.getInt32(Word);
  }

  // gl_in's members are not where the block's entry names plus their
  // place in the block: the stage before writes each at slots of its own,
  // and the position at the word the block's entry names. The first
  // member step reads the member's own word.
  bool MemberOfPerVertexInput = Variable->builtinId == PerVertexInputBlock && VertexIndexed;
  // The step after a gl_ClipDistance member indexes the clip distances.
  bool ClipDistances = false;

  // The remaining steps, each adding its words to the offset.
  while (!accessChain.empty()) {
    AccessStep S = accessChain.back();
    accessChain.pop_back();
    InnerArray = nullptr;
    Type *E = getPointerElementType(Cursor->getType());
    Value *Add = nullptr;
    const bool IndexesClipDistances = ClipDistances && S.kind != 0;
    ClipDistances = false;
    if (IndexesClipDistances && !clipDistanceIndexHeld(E, S.step))
      return nullptr;
    if (S.kind == 0) {
      uint32_t Word = 0;
      // The member belongs to the structure the step selects from, a
      // nested one below the variable's own; a step from anything else is
      // a reference's placeholder and selects nothing.
      const QualifiedType *Selected = getSymbolType(S.symbolId);
      if (!Selected) {
        accessChain.clear();
        failWithInternalError();
        return nullptr;
      }
      auto *Struct = dyn_cast<StructType>(E);
      if (Struct && Selected->typeSpecifier == GTS_Struct) {
        auto *Member = dyn_cast<ConstantInt>(S.step);
        uint32_t Element = typeTranslator.getMemberElementIndex(
            Struct, Selected->structId, Member ? uint32_t(Member->getZExtValue()) : 0, &Word);
        if (Element == NoStructElement) {
          accessChain.clear();
          failWithInternalError();
          return nullptr;
        }
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(Element)};
        Cursor = builder.CreateInBoundsGEP(Struct, Cursor, Indices);
        ClipDistances = Member && isClipDistanceMember(*Selected, uint32_t(Member->getZExtValue()));
        Value *Own = nullptr;
        if (MemberOfPerVertexInput && Member &&
            !perVertexMemberWord(*Selected, uint32_t(Member->getZExtValue()), Offset, Own))
          return nullptr;
        if (Own) {
          Offset = Own;
          Word = 0;
        }
      }
      MemberOfPerVertexInput = false;
      Add = builder.getInt32(Word);
    } else {
      Value *V = S.step;
      if (V->getType() != builder.getInt32Ty())
        V = builder.CreateSExtOrTrunc(V, builder.getInt32Ty());
      uint32_t Words = 1;
      if (isMatrixStructType(E)) {
        // A column's pads count: a matrix laid a location per column has
        // them.
        Type *Column = E->getContainedType(0)->getContainedType(0);
        Words = words(*this, Column);
        Value *Indices[] = {builder.getInt32(0), builder.getInt32(0), V, builder.getInt32(0)};
        Cursor = builder.CreateInBoundsGEP(E, Cursor, Indices);
      } else if (auto *Array = dyn_cast<ArrayType>(E)) {
        const QualifiedType *StepType = getSymbolType(S.symbolId);
        if (!StepType)
          return nullptr;
        if (StepType->arrayDimensionCount < 2) {
          Value *Indices[] = {builder.getInt32(0), V, builder.getInt32(0)};
          Cursor = builder.CreateInBoundsGEP(E, Cursor, Indices);
        } else {
          InnerArray = innerArrayType(Array, *StepType);
        }
        // The step's type keeps the dimensions from this index on, and the
        // translated array is flat: one index steps over every element of
        // the dimensions after it.
        Words = outerElementWords(*this, Array, *StepType);
      } else {
        // A vector's component: a double takes two words.
        if (E->isVectorTy())
          Words = words(*this, E->getScalarType());
        Value *Indices[] = {builder.getInt32(0), V};
        Cursor = builder.CreateInBoundsGEP(E, Cursor, Indices);
      }
      Add = builder.CreateMul(V, builder.getInt32(Words));
    }
    Offset = builder.CreateAdd(Add, Offset);
  }
  // The access ends at the gl_ClipDistance member: the whole array is read
  // or written, every distance the member holds.
  if (ClipDistances && !clipDistanceIndexHeld(getPointerElementType(Cursor->getType()), nullptr))
    return nullptr;

  Type *T = InnerArray ? InnerArray : getPointerElementType(Cursor->getType());
  switch (Q) {
  case GSQ_TessCtrlOut: {
    if (!WantValue) {
      pendingOutputVertex = Index;
      pendingOutputOffset = Offset;
      if (InnerArray)
        return builder.CreatePointerCast(
            Cursor, PointerType::get(InnerArray, Cursor->getType()->getPointerAddressSpace()));
      return Cursor;
    }
    uint32_t Id = 0;
    ArrayedOutputSlot Slot{};
    if (!findArrayedOutput(Base, Id, Slot))
      return nullptr;
    markArrayedOutput(Id, Slot.wordOffset);
    return loadArrayedElement(T, Q, Index, Offset, builder.getInt32(Slot.wordOffset));
  }
  case GSQ_GeometryIn: {
    Value *Args[] = {Index, builder.CreateAdd(Offset, builder.getInt32(0))};
    CallInst *Call = emitIntrinsicCall(builder, *module, vem::MOVVI, T, Args, 2, "", true);
    if (!Call)
      failWithInternalError();
    return Call;
  }
  case GSQ_TessCtrlIn:
    return loadArrayedElement(T, Q, Index, Offset, nullptr);
  case GSQ_TessEvalIn: {
    Value *Size = findOrDeclareBuiltin(176);
    if (!Size)
      return nullptr;
    Value *N = loadBuiltin(*this, Size);
    return loadArrayedElement(T, Q, nullptr, builder.CreateAdd(builder.CreateMul(N, Index), Offset),
                              nullptr);
  }
  case GSQ_TessEvalConst: {
    GlobalVariable *G =
        getBaseVariable("CnstInBse", builder.getInt32Ty(), PatchInputBaseSpace, false);
    Value *P = builder.CreateGEP(builder.getInt32Ty(), G,
                                 Index ? builder.CreateAdd(Index, Offset) : Offset);
    return builder.CreateLoad(
        T, builder.CreatePointerCast(P, PointerType::get(T, PatchInputBaseSpace)));
  }
  default:
    accessChain.clear();
    failWithInternalError();
    return nullptr;
  }
}

Value *GeometryTessASTTranslator::storeStageVariable(unsigned AddressSpace, Value *Destination,
                                                     Value *V) {
  // Patch outputs are ordinary variables. Either way the result is the
  // value stored, the value of the assignment (a = gl_out[i].x = v).
  if (AddressSpace == 20) {
    storeValue(V, Destination, false);
    return V;
  }
  if (AddressSpace != TessBaseSpace)
    return nullptr;
  uint32_t Id = 0;
  ArrayedOutputSlot Slot{};
  // The store follows the access that addressed the element.
  if (!pendingOutputVertex || !pendingOutputOffset) {
    failWithInternalError();
    return nullptr;
  }
  if (!findArrayedOutput(Destination, Id, Slot))
    return nullptr;
  markArrayedOutput(Id, Slot.wordOffset);
  Value *Base = getControlPointBase(true, pendingOutputVertex);
  if (!Base)
    return nullptr;
  Value *Offset = builder.CreateAdd(pendingOutputOffset, builder.getInt32(Slot.wordOffset));
  uint32_t Counter = 0;
  return copyAggregateThroughWords(true, V, wordArrayPointer(Base, Offset, V->getType()), Counter);
}

void GeometryTessASTTranslator::printStageMaps(raw_ostream &Out) {
  if (indirectInputMap.empty())
    return;
  Out << "\n===-------------------------------------------------------------------------===\n"
      << "                       ... Indirect Input Map ...\n"
      << "===-------------------------------------------------------------------------===\n";
  for (const auto &[Id, Slot] : indirectInputMap)
    Out << "      " << format_hex_no_prefix(Id, 1) << " : " << format_hex_no_prefix(Slot, 1)
        << "\n";
}

} // namespace pxc
