//===- ConstructorFolding.cpp - Constant values of constructor calls ------===//
//
// Conversions never run a float-to-integer conversion out of range: values
// are truncated toward zero and saturated at the target's range, NaN gives
// 0. Conversions to bool give 1 or 0 from any source.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/ConstructorFolding.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

uint32_t ctorBase(uint32_t T) { return TypeInfo(T).baseType; }
uint32_t ctorWidth(uint32_t Base) { return Base == GTS_Double ? 8 : 4; }

// Counts scalar components, arrays included: a vec3 array of sizes 2 and 4 gives 3 * 2 * 4 = 24. A
// dimension without a positive size makes the count 0, so nothing is read from or written to such
// an array.
uint64_t ctorElements(const QualifiedType &Type) {
  uint64_t N = TypeInfo(Type.typeSpecifier).components;
  for (uint32_t D = 0; D < Type.arrayDimensionCount && Type.arraySizes; ++D)
    N *= Type.arraySizes[D] > 0 ? uint64_t(Type.arraySizes[D]) : 0;
  return N;
}

// One component read from its data, as the widest values it may hold.
struct CtorValue {
  // At most one of the two payloads is filled. A float widens to double exactly, so a single
  // floating member serves both source types, and isReal tells ctorWrite which payload to use.
  double real = 0;   // floating point sources
  uint32_t word = 0; // integer and bool sources
  bool isReal = false;
};

// Index counts components, not bytes. The copies go through memcpy because the data is a plain
// byte buffer with no alignment promised for a double or a float.
CtorValue ctorRead(const unsigned char *Data, uint32_t Base, uint64_t Index) {
  CtorValue V;
  if (Base == GTS_Double) {
    std::memcpy(&V.real, Data + Index * 8, 8);
    V.isReal = true;
  } else if (Base == GTS_Float) {
    float F;
    std::memcpy(&F, Data + Index * 4, 4);
    V.real = F;
    V.isReal = true;
  } else {
    std::memcpy(&V.word, Data + Index * 4, 4);
  }
  return V;
}

// The range tests come before the casts because casting an out-of-range double to an integer is
// undefined in C++. For example, -3.7 gives 0 unsigned and -3 signed, while 3e9 gives 3000000000
// unsigned and 0x7fffffff signed.
uint32_t ctorRealToInt(double D, bool Unsigned) {
  if (std::isnan(D))
    return 0;
  // Truncation comes first so that the limits are compared with whole numbers: -0.5 becomes zero
  // and 4294967295.9 becomes exactly the unsigned limit.
  D = std::trunc(D);
  if (Unsigned)
    return D <= 0 ? 0 : D >= 4294967295.0 ? 0xffffffffu : uint32_t(D);
  if (D <= -2147483648.0)
    return 0x80000000u;
  if (D >= 2147483647.0)
    return 0x7fffffffu;
  return uint32_t(int32_t(D));
}

// Writes V converted from base From to base To at element Index; false
// for a pair without a conversion.
bool ctorWrite(unsigned char *Out, uint32_t To, uint64_t Index, const CtorValue &V, uint32_t From) {
  unsigned char *At = Out + Index * ctorWidth(To);
  // From matters just for integer and bool sources, where it decides how the word is read:
  // 0xffffffff is -1.0 from int but 4294967295.0 from uint. A bool counts as 1.0 for any nonzero
  // word.
  double Real = V.isReal           ? V.real
                : From == GTS_Int  ? double(int32_t(V.word))
                : From == GTS_Uint ? double(V.word)
                                   : (V.word ? 1.0 : 0.0);
  switch (To) {
  case GTS_Double:
    std::memcpy(At, &Real, 8);
    return true;
  case GTS_Float: {
    float F = float(Real);
    std::memcpy(At, &F, 4);
    return true;
  }
  case GTS_Int:
  case GTS_Uint: {
    // Between int and uint the bit pattern is kept, so int -1 becomes uint 0xffffffff. A bool is
    // normalised to 1 or 0 first, whatever nonzero word stored it.
    uint32_t W = V.isReal           ? ctorRealToInt(V.real, To == GTS_Uint)
                 : From == GTS_Bool ? (V.word ? 1u : 0u)
                                    : V.word;
    std::memcpy(At, &W, 4);
    return true;
  }
  case GTS_Bool: {
    // The comparison is with zero and not a truncation, so 0.25 gives 1. NaN also gives 1, as it
    // compares unequal to zero.
    uint32_t W = V.isReal ? (V.real != 0 ? 1u : 0u) : (V.word ? 1u : 0u);
    std::memcpy(At, &W, 4);
    return true;
  }
  default:
    return false;
  }
}

// Gives the variable record an argument node names, or null when the node names no symbol or a
// symbol of another kind. The caller still has to check that the record holds a value.
FullySpecifiedType *ctorArgument(ParseContext *Context, ParseTreeNode *Child) {
  if (!Child || !Child->symbolId)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Child->symbolId));
  return Record && Record->kind == SK_Variable ? Record : nullptr;
}

} // namespace

bool FoldConstructor(ParseContext *Context, ParseTreeNode *Call,
                     const FullySpecifiedType *Constructed, uint32_t Kind, uint32_t ValueSize,
                     bool SingleScalar, uint32_t Precision) {
  // The value is built in three stages: a zeroed byte buffer is sized, the arguments are converted
  // into it in order, and a constant symbol made from it replaces the call. Failures return before
  // the call is touched; most are counted as internal errors, since the caller promises constant
  // arguments.
  if (!Context || !Call || !Constructed || !Context->programTable)
    return false;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  SymbolTable *Table = Context->programTable;
  GLSLInfoLog *Log = Context->log;
  const QualifiedType &Type = Constructed->type;
  uint32_t Result = Type.typeSpecifier;
  uint32_t ToBase = ctorBase(Result);
  bool IsArray = Type.arrayDimensionCount != 0;
  const StructDefinition *Struct = nullptr;
  if (Kind == CK_Struct) {
    Struct = static_cast<const StructDefinition *>(
        Type.structId ? SymTabGetData(Table, Type.structId) : nullptr);
    if (!Struct)
      return false;
  }
  uint64_t TypeBytes = GetTypeSizeInBytes(State, Table, &Type, true);
  // The larger size wins, so the constant has at least ValueSize bytes. The buffer starts zeroed,
  // hence bytes that no argument fills, such as struct padding, read as 0.
  uint64_t Bytes = TypeBytes > ValueSize ? TypeBytes : ValueSize;
  // The upper limit also keeps the later narrowing of Bytes to 32 bits exact.
  if (!Bytes || Bytes > (uint64_t(1) << 31))
    return CountInternalError(Log) && false;
  std::vector<unsigned char> Value(Bytes, 0);

  uint64_t Total = Kind == CK_Struct ? 0 : ctorElements(Type);
  if (Kind != CK_Struct && Total * ctorWidth(ToBase) > Bytes)
    return CountInternalError(Log) && false;
  // Next is the write position across arguments. It counts components for basic types but bytes
  // for arrays of structs.
  uint64_t Next = 0;
  for (uint32_t I = 0; I < Call->childCount; ++I) {
    FullySpecifiedType *Arg = ctorArgument(Context, Call->children[I]);
    if (!Arg || !Arg->constantValue)
      return CountInternalError(Log) && false;
    // The argument's own initialiser already failed, so folding stops without counting an internal
    // error.
    if (Arg->usageFlags & UF_InitError)
      return false;
    const auto *Data = static_cast<const unsigned char *>(Arg->constantValue);
    const QualifiedType &AT = Arg->type;
    uint32_t FromBase = ctorBase(AT.typeSpecifier);
    uint64_t Count = ctorElements(AT);
    if (Kind == CK_Struct && !IsArray) {
      // Member I takes the argument as it stands.
      if (I >= Struct->memberCount)
        return CountInternalError(Log) && false;
      const StructMember &Member = Struct->members[I];
      const QualifiedType &MT = Member.type.type;
      if (MT.typeSpecifier != AT.typeSpecifier || MT.arrayDimensionCount != AT.arrayDimensionCount)
        return CountInternalError(Log) && false;
      uint64_t Size = GetTypeSizeInBytes(State, Table, &AT, true);
      // Both ends of the copy are checked: the member must fit in the buffer and the argument must
      // really hold Size bytes.
      if (Member.byteOffset + Size > Bytes || Size > Arg->constantSize)
        return CountInternalError(Log) && false;
      std::memcpy(Value.data() + Member.byteOffset, Data, Size);
      continue;
    }
    if (Kind == CK_Struct) {
      // An array of structs: elements copied whole.
      uint64_t Size = GetTypeSizeInBytes(State, Table, &AT, true);
      if (Next + Size > Bytes || Size > Arg->constantSize)
        return CountInternalError(Log) && false;
      std::memcpy(Value.data() + Next, Data, Size);
      Next += Size;
      continue;
    }
    if (Count * ctorWidth(FromBase) > Arg->constantSize)
      return CountInternalError(Log) && false;
    if (SingleScalar) {
      if (Count != 1)
        return CountInternalError(Log) && false;
      CtorValue V = ctorRead(Data, FromBase, 0);
      if (IsMatrixType(Result) && !IsArray) {
        // Writes the diagonal of a column-major matrix and leaves the rest zero. With 3 columns
        // and 3 rows the slots are 0, 4 and 8; with 2 columns of 3 rows they are 0 and 4.
        uint32_t Columns = TypeInfo(Result).columns, Rows = TypeInfo(Result).rows;
        for (uint32_t C = 0; C < Columns && C < Rows; ++C)
          if (!ctorWrite(Value.data(), ToBase, uint64_t(C) * Rows + C, V, FromBase))
            return CountInternalError(Log) && false;
      } else {
        for (uint64_t E = 0; E < Total; ++E)
          if (!ctorWrite(Value.data(), ToBase, E, V, FromBase))
            return CountInternalError(Log) && false;
      }
      Next = Total;
      continue;
    }
    // Matrix from a matrix of another shape. Matrices of equal shape but different base type match
    // element by element and take the plain copy at the end of the loop.
    if (IsMatrixType(Result) && IsMatrixType(AT.typeSpecifier) && !IsArray &&
        !AT.arrayDimensionCount && Result != AT.typeSpecifier &&
        !(TypeInfo(Result).columns == TypeInfo(AT.typeSpecifier).columns &&
          TypeInfo(Result).rows == TypeInfo(AT.typeSpecifier).rows)) {
      uint32_t RC = TypeInfo(Result).columns, RR = TypeInfo(Result).rows;
      uint32_t AC = TypeInfo(AT.typeSpecifier).columns, AR = TypeInfo(AT.typeSpecifier).rows;
      CtorValue One;
      One.real = 1;
      One.isReal = true;
      // The identity goes in first, because the shared part is then written over it. For a mat3
      // from a mat2, ones land in slots 0, 4 and 8, the argument fills slots 0, 1, 3 and 4, and
      // slot 8 keeps its 1.
      for (uint32_t C = 0; C < RC && C < RR; ++C)
        ctorWrite(Value.data(), ToBase, uint64_t(C) * RR + C, One, GTS_Double);
      for (uint32_t C = 0; C < RC && C < AC; ++C)
        for (uint32_t R = 0; R < RR && R < AR; ++R)
          if (!ctorWrite(Value.data(), ToBase, uint64_t(C) * RR + R,
                         ctorRead(Data, FromBase, uint64_t(C) * AR + R), FromBase))
            return CountInternalError(Log) && false;
      Next = Total;
      continue;
    }
    // Arguments are laid end to end, and components beyond Total are dropped. For a vec3 from two
    // vec2 values, the second gives its first component to slot 2 and its other one is ignored.
    for (uint64_t E = 0; E < Count && Next < Total; ++E, ++Next)
      if (!ctorWrite(Value.data(), ToBase, Next, ctorRead(Data, FromBase, E), FromBase))
        return CountInternalError(Log) && false;
  }

  SymbolId Id = 0;
  int Made = 0;
  // Scalar float and int constants have their own makers; other types, arrays and structs go
  // through a full record.
  if (!IsArray && Result == GTS_Float && Kind == CK_Basic) {
    float F;
    std::memcpy(&F, Value.data(), 4);
    Made = AddFloatConstantSymbol(State, Table, Precision, &Id, F);
  } else if (!IsArray && Result == GTS_Int && Kind == CK_Basic) {
    int32_t W;
    std::memcpy(&W, Value.data(), 4);
    Made = AddIntConstantSymbol(State, Table, W, Precision, &Id);
  } else {
    FullySpecifiedType Record;
    ASTInitFullySpecifiedType(&Record);
    Record.type.storageQualifier = GSQ_Const;
    Record.type.typeSpecifier = Result;
    Record.type.structId = Type.structId;
    Record.type.arrayDimensionCount = Type.arrayDimensionCount;
    Record.type.arraySizes = Type.arraySizes;
    Record.type.precision = Kind == CK_Basic ? Precision : 0;
    Record.lvalueStatus = LVS_NotAssignable;
    Record.usageFlags = UF_CompilerMade | UF_Assigned;
    Record.declaringShader = -1;
    Record.arrayKind = IsArray ? AK_Sized : AK_None;
    Record.arraySize = IsArray && Type.arraySizes ? Type.arraySizes[0] : 0;
    Record.constantSize = uint32_t(Bytes);
    // The record points at the local buffer, which lives until this function returns.
    Record.constantValue = Value.data();
    Id = AddResultSymbol(Context, &Record);
    Made = Id != 0;
  }
  if (!Made || !Id)
    return CountInternalError(Log) && false;
  return ReplaceFoldedWithSymbol(Context, Call, Id);
}

} // namespace pxc
