//===- ExpressionCheck.cpp - Typing of expression nodes -------------------===//
#include "glsl/frontend/sema/ExpressionCheck.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/CallChecks.h"
#include "glsl/frontend/sema/ConstantFolding.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/InitialiserChecks.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StatementChecks.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/UniformFootprint.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace pxc {

namespace {

// The facts of one operand.
// An operand as the checks read it. Its text is only ever read as a
// string, so only its end is written when the operand is made or reset (an
// operand is read for nearly every expression); it is never copied.
struct ExprOperand {
  ParseTreeNode *node = nullptr;
  QualifiedType type = {};
  uint32_t lvalue = LVS_Assignable;
  uint32_t arrayKind = AK_None;
  bool missing = false;

  ExprOperand() { textBuffer[0] = '\0'; }
  ExprOperand(const ExprOperand &) = delete;
  ExprOperand &operator=(const ExprOperand &) = delete;
  void reset() {
    node = nullptr;
    type = {};
    lvalue = LVS_Assignable;
    arrayKind = AK_None;
    missing = false;
    textBuffer[0] = '\0';
    textPending = false;
  }
  // The operand's type as the messages write it, as it was read: written
  // out only when a message needs it.
  const char *text() const {
    if (textPending) {
      textPending = false;
      StrBuf Text;
      StrBufInitFixed(&Text, textBuffer, sizeof textBuffer);
      QualifiedType Shown = {};
      Shown.arrayDimensionCount = textWords[0];
      Shown.parameterQualifier = textWords[1];
      Shown.typeSpecifier = textWords[2];
      Shown.storageQualifier = textWords[3];
      AppendTypeText(&Text, &Shown);
    }
    return textBuffer;
  }
  void setText(const char *Text) {
    std::snprintf(textBuffer, sizeof textBuffer, "%s", Text);
    textPending = false;
  }
  // Keeps the words of the type that its text shows.
  void noteTextType() {
    textWords[0] = type.arrayDimensionCount;
    textWords[1] = type.parameterQualifier;
    textWords[2] = type.typeSpecifier;
    textWords[3] = type.storageQualifier;
    textPending = true;
  }
  void showStorage(uint32_t Storage) { textWords[3] = Storage; }

private:
  mutable char textBuffer[256];
  mutable bool textPending = false;
  uint32_t textWords[4] = {}; // array dimensions, parameter, specifier, storage
};

uint32_t exprBase(uint32_t T) { return TypeInfo(T).baseType; }
bool exprIntBased(uint32_t T) { return exprBase(T) == GTS_Int || exprBase(T) == GTS_Uint; }
bool exprFloatBased(uint32_t T) { return exprBase(T) == GTS_Float || exprBase(T) == GTS_Double; }
bool exprNumeric(uint32_t T) { return (T >= GTS_Double && T < GTS_Bool) || IsMatrixType(T); }
bool exprScalar(uint32_t T) { return T >= GTS_Double && T <= 21 && TypeInfo(T).rows == 0; }
bool exprVector(uint32_t T) { return T >= GTS_Double && T <= 21 && TypeInfo(T).rows == 1; }
bool exprOpaque(uint32_t T) {
  return IsSamplerType(T) || IsImageType(T) || T == GTS_AtomicUint || T == GTS_YuvCscStandard;
}
uint32_t exprColumns(uint32_t T) { return TypeInfo(T).columns; }
uint32_t exprRows(uint32_t T) { return TypeInfo(T).rows; }

GLSLCompilerState *exprState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

const char *exprTokenText(const ParseTreeNode *Node) {
  return Node && Node->token && Node->token->text ? Node->token->text : "";
}

bool exprSameShape(const QualifiedType &A, const QualifiedType &B) {
  if (A.arrayDimensionCount != B.arrayDimensionCount)
    return false;
  for (uint32_t I = 0; I < A.arrayDimensionCount; ++I)
    if (!A.arraySizes || !B.arraySizes || A.arraySizes[I] != B.arraySizes[I])
      return false;
  return true;
}

// A parenthesised expression or sequence whose last element is an error
// node stands for that error: it has no symbol, and its fault was reported.
bool exprStandsForError(const ParseTreeNode *Child) {
  while (Child && !Child->symbolId &&
         (Child->kind == PNK_Parenthesised || Child->kind == PNK_Sequence ||
          Child->kind == PNK_Declaration) &&
         Child->childCount)
    Child = Child->children[Child->childCount - 1];
  return !Child || Child->kind == PNK_Error;
}

// Reads the operand's facts from its symbol; false on an internal error.
bool exprReadOperand(ParseContext *Context, ParseTreeNode *Child, ExprOperand &Op) {
  Op.reset();
  Op.node = Child;
  if (exprStandsForError(Child)) {
    Op.missing = true;
    Op.type.typeSpecifier = GTS_Float;
    Op.type.storageQualifier = GSQ_None;
    Op.setText("float");
    return true;
  }
  if (!Child->symbolId) {
    Op.setText("no-symbol-id");
    return true;
  }
  uint32_t Before = Context->log ? Context->log->internalErrors : 0;
  GetSymbolType(exprState(Context), Context->programTable, Child->symbolId, Context->stage,
                &Op.type, &Op.lvalue, nullptr, &Op.arrayKind, nullptr);
  // A comma expression shares its last operand's symbol, not its l-value.
  if (Op.lvalue == LVS_Assignable && IsCommaExpression(Child))
    Op.lvalue = LVS_NotAssignable;
  Op.noteTextType();
  // The known value of a plain variable stands in for it: messages name
  // the variable's type, not the constant's.
  if ((Child->mark & kNodeVariableValue) && Op.type.storageQualifier == GSQ_Const)
    Op.showStorage(GSQ_None);
  return !Context->log || Context->log->internalErrors == Before;
}

// An operand in error, or a sequence ending in one: what made it so was
// reported where it stands.
bool exprUntyped(const ExprOperand &Op) { return Op.missing || !Op.node || !Op.node->symbolId; }

bool exprIsConstant(const ExprOperand &Op) {
  return Op.type.storageQualifier == GSQ_Const && Op.type.parameterQualifier == GPQ_None;
}

// A constant that is also a constant expression: the checks that the
// language asks for one judge by this, folding by exprIsConstant.
bool exprIsConstantExpression(const ExprOperand &Op) {
  return exprIsConstant(Op) && !(Op.node && (Op.node->mark & kNodeVariableValue));
}

// The operand is missing, or a result typed by a fallback after an error.
bool exprFromError(ParseContext *Context, const ExprOperand &Op) {
  if (Op.missing)
    return true;
  if (!Op.node || !Op.node->symbolId)
    return false;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Op.node->symbolId));
  return Record && Record->kind == SK_Variable && (Record->usageFlags & UF_ErrorValue);
}

// The operand messages are left out where an operand is in error: its type
// is a stand-in, and its fault was reported where it stands.
void exprTwoOperandError(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &L,
                         const ExprOperand &R) {
  if (exprFromError(Context, L) || exprFromError(Context, R))
    return;
  const char *Op = exprTokenText(Node);
  InfoLogAddErrorAtNode(Context->log, Node, DiagId::WrongOperandTypes, Op, Op, L.text(), R.text());
}

void exprOneOperandError(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &Op) {
  if (exprFromError(Context, Op))
    return;
  const char *Text = exprTokenText(Node);
  InfoLogAddErrorAtNode(Context->log, Node, DiagId::WrongOperandType, Text, Text, Op.text());
}

// How a kind reads its children: the count (-1 any), the written operand
// (-1 none) and the first read operand (-1 none).
struct ExprKindRule {
  int children;
  int written;
  int firstRead;
};

bool exprKindRule(uint32_t Kind, ExprKindRule &Rule) {
  if (Kind == PNK_FieldSelection || Kind == PNK_Index)
    Rule = {2, -1, -1};
  else if (Kind == PNK_While || Kind == PNK_DoWhile)
    Rule = {2, -1, -1};
  else if (Kind == PNK_PostIncrement || Kind == PNK_PostDecrement || Kind == PNK_PreIncrement ||
           Kind == PNK_PreDecrement)
    Rule = {1, 0, 0};
  else if (Kind >= PNK_Negate && Kind <= PNK_BitwiseNot)
    Rule = {1, -1, 0};
  else if ((Kind >= PNK_Multiply && Kind <= PNK_ShiftRight) ||
           (Kind >= PNK_LogicalOr && Kind <= PNK_LogicalAnd))
    Rule = {2, -1, 0};
  else if ((Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
           (Kind >= PNK_MultiplyAssign && Kind <= PNK_SubtractAssign))
    Rule = {2, 0, 0};
  else if (Kind == PNK_Conditional)
    Rule = {3, -1, -1};
  else if (Kind == PNK_Assign)
    Rule = {2, 0, 1};
  else if (Kind == PNK_Continue || Kind == PNK_Break || Kind == PNK_Discard || Kind == PNK_Default)
    Rule = {0, -1, -1};
  else if (Kind == PNK_Leaf || Kind == PNK_Call || Kind == PNK_SubroutineCall ||
           Kind == PNK_Parenthesised || Kind == PNK_Sequence || Kind == PNK_Return ||
           Kind == PNK_If || Kind == PNK_Switch || Kind == PNK_Case || Kind == PNK_Declaration)
    Rule = {-1, -1, -1};
  else
    return false;
  return true;
}

bool exprConvertsOperands(uint32_t Kind) {
  return (Kind >= PNK_Multiply && Kind <= PNK_NotEqual) ||
         (Kind >= PNK_Assign && Kind <= PNK_SubtractAssign);
}

// GLSL 4.00 section 5.9: the bitwise operators take the implicit
// conversions too, which between integers make an int operand uint.
bool exprConvertsIntegers(uint32_t Kind, const ExprOperand &A, const ExprOperand &B) {
  bool Bitwise = (Kind >= PNK_BitwiseAnd && Kind <= PNK_BitwiseXor) ||
                 (Kind >= PNK_AndAssign && Kind <= PNK_XorAssign);
  return Bitwise && exprIntBased(A.type.typeSpecifier) && exprIntBased(B.type.typeSpecifier);
}

bool exprWritesFirst(uint32_t Kind) {
  return Kind == PNK_PostIncrement || Kind == PNK_PostDecrement || Kind == PNK_PreIncrement ||
         Kind == PNK_PreDecrement || (Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
         (Kind >= PNK_Assign && Kind <= PNK_SubtractAssign);
}

// The result being built.
struct ExprResult {
  QualifiedType type = {};
  uint32_t lvalue = LVS_NotAssignable;
  uint32_t arrayKind = AK_None;
  uint32_t builtinId = 0;
  bool error = false;
};

void exprTakeType(ExprResult &Result, const ExprOperand &Op) {
  Result.type = Op.type;
  Result.arrayKind = Op.arrayKind;
}

void exprSetScalar(ExprResult &Result, uint32_t Type) {
  Result.type = QualifiedType();
  Result.type.storageQualifier = GSQ_None;
  Result.type.typeSpecifier = Type;
  Result.arrayKind = AK_None;
}

// Kinds 12 to 16 and 23 to 25.
void exprArithmetic(ParseContext *Context, ParseTreeNode *Node, ExprOperand &L, ExprOperand &R,
                    ExprResult &Result) {
  uint32_t Kind = Node->kind;
  if (L.missing && R.missing) {
    exprSetScalar(Result, GTS_Float);
    return;
  }
  if (L.missing || R.missing) {
    ExprOperand &Missing = L.missing ? L : R, &Other = L.missing ? R : L;
    if (exprNumeric(Other.type.typeSpecifier) && !Other.type.arrayDimensionCount) {
      Missing.type = Other.type;
      Missing.arrayKind = Other.arrayKind;
    }
  }
  exprTakeType(Result, L);
  uint32_t A = L.type.typeSpecifier, B = R.type.typeSpecifier;
  bool Ok = !L.type.arrayDimensionCount && !R.type.arrayDimensionCount && exprNumeric(A) &&
            exprNumeric(B) && exprBase(A) == exprBase(B);
  bool Bitwise = Kind >= PNK_BitwiseAnd && Kind <= PNK_BitwiseXor;
  // The modulus and the bitwise operators take integers only; a product of
  // two matrices of one type is checked for its shape below (only square
  // ones multiply).
  if ((Kind == PNK_Modulo || Bitwise) && !exprIntBased(A))
    Ok = false;
  if (Ok && A == B && !(Kind == PNK_Multiply && IsMatrixType(A))) {
  } else if (Ok && exprIntBased(A)) {
    if (exprScalar(A) && (exprScalar(B) || exprVector(B)))
      exprTakeType(Result, R);
    else if (!(exprVector(A) && exprScalar(B)))
      Ok = false;
  } else if (Ok && !Bitwise && exprFloatBased(A)) {
    if (exprScalar(A))
      exprTakeType(Result, R);
    else if (exprScalar(B))
      ;
    else if (Kind != PNK_Multiply)
      Ok = false;
    else if (exprVector(A) && IsMatrixType(B) && exprColumns(A) == exprRows(B))
      Result.type.typeSpecifier = VectorTypeOf(exprBase(A), exprColumns(B));
    else if (IsMatrixType(A) && exprVector(B) && exprColumns(A) == exprColumns(B))
      Result.type.typeSpecifier = VectorTypeOf(exprBase(A), exprRows(A));
    else if (IsMatrixType(A) && IsMatrixType(B) && exprColumns(A) == exprRows(B))
      Result.type.typeSpecifier = MatrixTypeOf(exprBase(A), exprColumns(B), exprRows(A));
    else
      Ok = false;
  } else {
    Ok = false;
  }
  if (!Ok || !Result.type.typeSpecifier) {
    exprTwoOperandError(Context, Node, L, R);
    Result.error = true;
    exprTakeType(Result, L);
  }
}

// Shifts and compound shifts: the left integer, the right a scalar integer
// or an integer vector of the left's size.
bool exprShiftOperands(const ExprOperand &L, const ExprOperand &R) {
  uint32_t A = L.type.typeSpecifier, B = R.type.typeSpecifier;
  if (L.type.arrayDimensionCount || R.type.arrayDimensionCount || !exprIntBased(A) ||
      !exprIntBased(B))
    return false;
  return exprScalar(B) || (exprVector(A) && exprVector(B) && exprColumns(A) == exprColumns(B));
}

// Kinds 28 to 32 and 38 to 42.
bool exprCompoundOperands(uint32_t Kind, const ExprOperand &L, const ExprOperand &R) {
  uint32_t A = L.type.typeSpecifier, B = R.type.typeSpecifier;
  if (!exprNumeric(A) || !exprNumeric(B) || L.type.arrayDimensionCount ||
      R.type.arrayDimensionCount)
    return false;
  if (Kind == PNK_ShiftLeftAssign || Kind == PNK_ShiftRightAssign)
    return exprShiftOperands(L, R);
  bool Bitwise = Kind == PNK_AndAssign || Kind == PNK_OrAssign || Kind == PNK_XorAssign;
  if (exprBase(A) != exprBase(B) || ((Kind == PNK_ModuloAssign || Bitwise) && !exprIntBased(A)))
    return false;
  // m *= n is m = m * n: a non-square matrix times its own type has
  // neither the shape of m nor any at all.
  bool NonSquare = IsMatrixType(A) && exprColumns(A) != exprRows(A);
  if ((A == B && !(Kind == PNK_MultiplyAssign && NonSquare)) || (exprIntBased(A) && exprScalar(B)))
    return true;
  if (Bitwise)
    return false;
  if (exprFloatBased(A) && exprScalar(B))
    return true;
  if (Kind != PNK_MultiplyAssign || !IsMatrixType(B) || exprColumns(B) != exprRows(B))
    return false;
  return (exprVector(A) && exprColumns(A) == exprColumns(B)) ||
         (IsMatrixType(A) && exprColumns(A) == exprColumns(B));
}

// The flags of the structure an operand is (0 for other types).
uint32_t exprStructFlags(ParseContext *Context, const QualifiedType &T) {
  if (T.typeSpecifier != GTS_Struct)
    return 0;
  auto *Definition =
      static_cast<const StructDefinition *>(SymTabGetData(Context->programTable, T.structId));
  return Definition && Definition->kind == SK_StructDefinition ? Definition->flags : 0;
}

// GLSL ES 1.00 sections 5.8 and 5.9: a structure holding an array is
// neither assigned nor compared, as arrays themselves are not.
bool exprEs100ArrayHolder(ParseContext *Context, const QualifiedType &T) {
  return ContextApi(Context) == 1 && !ContextArrayValuesAvailable(Context) &&
         !ContextFeatureAvailable(Context, GLSLFeature::ArrayAssignment) &&
         (exprStructFlags(Context, T) & SF_HasArrayMember);
}

// Kinds 21 and 22.
void exprEquality(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &L,
                  const ExprOperand &R, bool ArraysAcceptable, ExprResult &Result) {
  bool EitherArray = L.type.arrayDimensionCount || R.type.arrayDimensionCount;
  if (ContextFeatureAvailable(Context, GLSLFeature::ArrayEquality) && !ArraysAcceptable &&
      EitherArray) {
    Result.error = true;
    if (!exprFromError(Context, L) && !exprFromError(Context, R))
      ASTReportOperandTypeError(Context->log, Node, L.text(), R.text(), L.type.arrayDimensionCount,
                                L.type.arraySizes, R.type.arrayDimensionCount, R.type.arraySizes);
  } else {
    uint32_t A = L.type.typeSpecifier, B = R.type.typeSpecifier;
    bool Same = A == B && (A != GTS_Struct || SameStructType(Context, &L.type, &R.type));
    // GLSL 3.30 section 4.1.7: samplers are operands of no operator, also
    // inside a structure.
    bool Opaque = exprStructFlags(Context, L.type) & SF_HasOpaque;
    if (ArraysAcceptable && Same && !IsSamplerType(A) && !IsImageType(A) && A != GTS_AtomicUint &&
        B != GTS_AtomicUint && !Opaque && !exprEs100ArrayHolder(Context, L.type)) {
      if (R.type.storageQualifier == GSQ_SubroutineUniform)
        InfoLogAddErrorAtNode(Context->log, Node, DiagId::SubroutineUniformCompared, R.text());
    } else {
      exprTwoOperandError(Context, Node, L, R);
      Result.error = true;
    }
  }
  exprSetScalar(Result, GTS_Bool);
}

// A compared array records its first size as its declared size.
void exprRecordDeclaredSize(ParseContext *Context, const ExprOperand &Op) {
  const QualifiedType &T = Op.type;
  if (!T.arrayDimensionCount || !T.arraySizes || T.arraySizes[0] < 1 || !Op.node ||
      !Op.node->symbolId)
    return;
  auto *Array =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Op.node->symbolId));
  if (Array && Array->kind == SK_Variable) {
    Array->arraySize = T.arraySizes[0];
    Array->arrayKind = AK_Sized;
  }
}

// Kind 36; may convert operand 1 or 2.
void exprConditional(ParseContext *Context, ParseTreeNode *Node, ExprOperand *Ops,
                     ExprResult &Result) {
  const ExprOperand &C = Ops[0];
  // A condition in error was reported where it stands.
  if (exprUntyped(C)) {
    Result.error = true;
  } else if (C.type.typeSpecifier != GTS_Bool) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::BoolExpressionExpected);
    Result.error = true;
  } else if (C.type.arrayDimensionCount) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::NonArrayCondition);
    Result.error = true;
  } else if (ReadsWriteonlyUnreported(Context, C.node)) {
    // GLSL 4.30 section 4.10: the selection reads its condition.
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::ReadFromWriteonly);
    Result.error = true;
  }
  ExprOperand &A = Ops[1], &B = Ops[2];
  uint32_t TA = A.type.typeSpecifier, TB = B.type.typeSpecifier;
  bool Arrays = !A.type.arrayDimensionCount && !B.type.arrayDimensionCount;
  if (!Arrays && ContextFeatureAvailable(Context, GLSLFeature::ArraysInSelection))
    Arrays = exprSameShape(A.type, B.type);
  bool Same = TA == TB && (TA != GTS_Struct || SameStructType(Context, &A.type, &B.type));
  exprTakeType(Result, A);
  if (Same && !exprOpaque(TA) && Arrays)
    return;
  // GLSL 4.20 section 4.1.7: opaque values are operands of no operator
  // but indexing, member selection and parentheses.
  if (exprOpaque(TA) || exprOpaque(TB)) {
    if (!exprFromError(Context, A) && !exprFromError(Context, B))
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::ConditionalOperandTypes, A.text(),
                            B.text());
    Result.error = true;
    return;
  }
  // GLSL 4.30 section 4.1.10: arrays and structures convert to nothing, so
  // they match only their own type; an array's size is part of it.
  bool Aggregate = A.type.arrayDimensionCount || B.type.arrayDimensionCount || TA == GTS_Struct ||
                   TB == GTS_Struct;
  if (Aggregate && !(Same && exprSameShape(A.type, B.type))) {
    if (!exprFromError(Context, A) && !exprFromError(Context, B))
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::ConditionalOperandTypes, A.text(),
                            B.text());
    Result.error = true;
    return;
  }
  uint32_t Flags = GetImplicitConversionFlags(Context);
  if (IsImplicitlyConvertible(TA, TB, Flags)) {
    if (TA != TB && ASTInsertImplicitConversion(Context, Node, 1, 0, TB))
      A.type.typeSpecifier = TB;
    Result.type.typeSpecifier = TB;
  } else if (IsImplicitlyConvertible(TB, TA, Flags)) {
    if (ASTInsertImplicitConversion(Context, Node, 2, 0, TA))
      B.type.typeSpecifier = TA;
  } else {
    if (!exprFromError(Context, A) && !exprFromError(Context, B))
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::ConditionalOperandTypes, A.text(),
                            B.text());
    Result.error = true;
  }
}

// Kind 1: operand 0 the value, the name node's symbol the selection.
void exprFieldSelection(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &Value,
                        ExprResult &Result) {
  ParseTreeNode *Field = Node->childCount > 1 ? Node->children[1] : nullptr;
  const void *Record =
      Field && Field->symbolId ? SymTabGetData(Context->programTable, Field->symbolId) : nullptr;
  uint32_t Kind = Record ? *static_cast<const uint32_t *>(Record) : UINT32_MAX;
  exprTakeType(Result, Value);
  Result.lvalue = Value.lvalue;
  if (Value.node && Value.node->symbolId)
    if (FullySpecifiedType *Variable = ResolveSymbolRecord(Context, Value.node->symbolId, nullptr))
      Result.builtinId = Variable->builtinId;
  if (Value.type.arrayDimensionCount) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::DotOnArray);
    Result.error = true;
    return;
  }
  uint32_t T = Value.type.typeSpecifier;
  if (Kind == SK_ComponentSelection) {
    auto *Swizzle = static_cast<const ComponentSelectionRecord *>(Record);
    const char *Name = exprTokenText(Field);
    bool ScalarOk =
        exprScalar(T) && (ContextFeatureAvailable(Context, GLSLFeature::ScalarSwizzle) ||
                          ContextExtension(Context, EXT_ARB_shading_language_420pack));
    if (!exprVector(T) && !ScalarOk) {
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::SwizzleNeedsVector, Name);
      Result.error = true;
      return;
    }
    bool Repeated = false;
    for (uint32_t I = 0; I < Swizzle->count && I < 4; ++I) {
      if (Swizzle->components[I] >= exprColumns(T)) {
        InfoLogAddErrorAtNode(Context->log, Node, DiagId::SwizzleOutOfRange, Name);
        Result.error = true;
      }
      for (uint32_t J = 0; J < I; ++J)
        Repeated = Repeated || Swizzle->components[J] == Swizzle->components[I];
    }
    Result.type.typeSpecifier = VectorTypeOf(exprBase(T), Swizzle->count);
    if (Repeated && Result.lvalue == LVS_Assignable)
      Result.lvalue = LVS_RepeatedSwizzle;
    return;
  }
  if (Kind == SK_MemberSelection && T == GTS_Struct) {
    QualifiedType Member = {};
    uint32_t MemberArrayKind = AK_None;
    GetSymbolType(exprState(Context), Context->programTable, Field->symbolId, Context->stage,
                  &Member, &Result.lvalue, nullptr, &MemberArrayKind, nullptr);
    Result.type = Member;
    Result.arrayKind = MemberArrayKind;
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Value.type.structId));
    auto *Selection = static_cast<const MemberSelectionRecord *>(Record);
    if (Definition && Definition->members && Selection->memberIndex < Definition->memberCount) {
      StructMember &M = Definition->members[Selection->memberIndex];
      // The member of a readonly or writeonly structure is so too.
      Result.type.memoryQualifiers = Value.type.memoryQualifiers | M.type.type.memoryQualifiers;
      M.type.usageFlags |= UF_Read;
    }
    return;
  }
  InfoLogAddErrorAtNode(Context->log, Node, DiagId::DotOnType, Value.text());
  Result.error = true;
}

// Kind 2: operand 0 the value, operand 1 the index.
void exprIndex(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &Value,
               const ExprOperand &Index, ExprResult &Result) {
  const char *IndexText = exprTokenText(Index.node);
  bool ConstantIndex = exprIsConstantExpression(Index);
  uint32_t I = Index.type.typeSpecifier;
  exprTakeType(Result, Value);
  Result.lvalue = Value.lvalue;
  // An index in error was reported where it stands.
  if (exprUntyped(Index)) {
    Result.error = true;
  } else if (Index.type.arrayDimensionCount || (I != GTS_Int && I != GTS_Uint)) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::IndexNotInteger, IndexText);
    Result.error = true;
  }
  uint32_t T = Value.type.typeSpecifier;
  if (Value.type.arrayDimensionCount) {
    uint32_t Storage = Value.type.storageQualifier;
    bool Gpu5 = ContextExtension(Context, EXT_ARB_gpu_shader5) ||
                ContextExtension(Context, EXT_EXT_gpu_shader5) ||
                ContextExtension(Context, EXT_OES_gpu_shader5);
    bool Block = Value.type.blockFlags & 1;
    if (!ConstantIndex) {
      DiagId Id = DiagId::IndexNotInteger;
      bool Bad = false;
      if ((Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut) &&
          !ContextFeatureAvailable(Context, GLSLFeature::DynamicFragmentOutputIndex))
        Bad = true, Id = DiagId::FragmentOutputIndexNotConstant;
      else if (IsSamplerType(T) &&
               !ContextFeatureAvailable(Context, GLSLFeature::DynamicSamplerIndex) &&
               !ContextFeatureAvailable(Context, GLSLFeature::DynamicSamplerIndexEs100) && !Gpu5)
        Bad = true, Id = DiagId::SamplerArrayIndexNotConstant;
      else if (IsImageType(T) &&
               !ContextFeatureAvailable(Context, GLSLFeature::DynamicImageIndex) &&
               !ContextExtension(Context, EXT_ARB_gpu_shader5))
        Bad = true, Id = DiagId::ImageArrayIndexNotConstant;
      else if (Block && Storage == GSQ_Uniform &&
               !ContextFeatureAvailable(Context, GLSLFeature::DynamicUniformBlockIndex) && !Gpu5)
        Bad = true, Id = DiagId::UniformBlockArrayIndexNotConstant;
      else if (Block && Storage == GSQ_Buffer &&
               !ContextFeatureAvailable(Context, GLSLFeature::DynamicBufferBlockIndex) &&
               !ContextExtension(Context, EXT_ARB_gpu_shader5))
        Bad = true, Id = DiagId::BufferBlockArrayIndexNotConstant;
      if (Bad) {
        InfoLogAddErrorAtNode(Context->log, Node, Id, IndexText);
        Result.error = true;
      }
    }
    // The element: the value without its first dimension.
    Result.type.arrayDimensionCount = Value.type.arrayDimensionCount - 1;
    Result.type.arraySizes = Result.type.arrayDimensionCount && Value.type.arraySizes
                                 ? Value.type.arraySizes + 1
                                 : nullptr;
    if (!Result.type.arraySizes)
      Result.type.arrayDimensionCount = 0;
    Result.arrayKind = Result.type.arrayDimensionCount ? AK_Sized : AK_None;
  } else if ((exprNumeric(T) && exprColumns(T) >= 2) || (T >= 19 && T <= 21)) {
    Result.type.typeSpecifier =
        IsMatrixType(T) ? VectorTypeOf(exprBase(T), exprRows(T)) : exprBase(T);
  } else {
    // A value in error was reported where it stands.
    if (!exprFromError(Context, Value))
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::IndexedNotArrayOrVector,
                            exprTokenText(Value.node));
    Result.error = true;
    return;
  }
  if (Value.type.storageQualifier == GSQ_Const && !ConstantIndex)
    Result.type.storageQualifier = GSQ_None;
}

// The member of a uniform or buffer block that a selection names (b.m,
// b[i].m), or null for any other value.
StructMember *exprSelectedMember(ParseContext *Context, const ParseTreeNode *Node) {
  const ParseTreeNode *Field = Node && Node->kind == PNK_FieldSelection && Node->childCount > 1
                                   ? Node->children[1]
                                   : nullptr;
  const auto *Selection = static_cast<const MemberSelectionRecord *>(
      Field && Field->symbolId ? SymTabGetData(Context->programTable, Field->symbolId) : nullptr);
  if (!Selection || Selection->kind != SK_MemberSelection)
    return nullptr;
  QualifiedType Base = {};
  GetSymbolType(exprState(Context), Context->programTable, Selection->baseId, Context->stage, &Base,
                nullptr, nullptr, nullptr, nullptr);
  auto *Definition = static_cast<StructDefinition *>(
      Base.structId ? SymTabGetData(Context->programTable, Base.structId) : nullptr);
  if (!Definition || Definition->kind != SK_StructDefinition || !Definition->members ||
      Selection->memberIndex >= Definition->memberCount)
    return nullptr;
  return &Definition->members[Selection->memberIndex];
}

// Whether a uniform outside blocks sized Size by an index would no longer
// fit; the index is then reported and the size stays.
bool refusedUniformGrowth(ParseContext *Context, const ParseTreeNode *Node,
                          const ParseTreeNode *Array, const FullySpecifiedType &Variable,
                          int32_t Size) {
  const QualifiedType &Type = Variable.type;
  if (Type.storageQualifier != GSQ_Uniform || Type.blockMember || (Type.blockFlags & 1))
    return false;
  const char *Name = SymTabGetSymbolName(Context->programTable, Array->symbolId);
  return !CheckDefaultUniformFits(Context, nullptr, Node, Name, Type,
                                  UniformElementCount(Type, Size));
}

// An array without a size takes one past the highest constant index At
// of the index node Node: the variable or block member that Array names,
// through parentheses, sequences and both sides of a selection.
void exprGrowImplicitSize(ParseContext *Context, ParseTreeNode *Node, ParseTreeNode *Array,
                          int32_t At) {
  while (Array && (Array->kind == PNK_Parenthesised || Array->kind == PNK_Sequence) &&
         Array->childCount)
    Array = Array->children[Array->childCount - 1];
  if (!Array)
    return;
  if (Array->kind == PNK_Conditional) {
    for (uint32_t I = 1; I < 3 && I < Array->childCount; ++I)
      exprGrowImplicitSize(Context, Node, Array->children[I], At);
    return;
  }
  const int32_t Size = At < INT32_MAX ? At + 1 : INT32_MAX;
  if (Array->kind == PNK_FieldSelection) {
    // Through any instance of the block.
    StructMember *Member = exprSelectedMember(Context, Array);
    if (Member && Member->type.arrayKind == AK_Unsized && Size > Member->type.arraySize)
      Member->type.arraySize = Size;
    return;
  }
  FullySpecifiedType *Variable = Array->kind == PNK_Leaf && Array->symbolId
                                     ? ResolveSymbolRecord(Context, Array->symbolId, nullptr)
                                     : nullptr;
  if (!Variable || Variable->arrayKind != AK_Unsized)
    return;
  // gl_TexCoord and gl_ClipDistance sized by their indices may grow no
  // larger than a redeclaration could make them.
  const int32_t *Limits = Context->compilerData ? Context->compilerData->builtInLimits : nullptr;
  const bool BuiltIn = Variable->usageFlags & UF_BuiltIn;
  if (BuiltIn && Variable->builtinId == 65 &&
      At >= (Limits ? Limits[GLSL_LIMIT_MAX_TEXTURE_COORDS] : 0))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::TexCoordIndexOutOfBounds, int(At));
  else if (BuiltIn && Variable->builtinId == 113 && Limits &&
           At >= Limits[GLSL_LIMIT_MAX_CLIP_DISTANCES])
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::IndexTooLarge, "gl_ClipDistance");
  else if (Size > Variable->arraySize &&
           refusedUniformGrowth(Context, Node, Array, *Variable, Size))
    return;
  else if (Size > Variable->arraySize)
    Variable->arraySize = Size;
}

// The constant-index checks of an index node.
void exprConstantIndex(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &Value,
                       const ExprOperand &Index) {
  int32_t At = 0;
  bool Known = exprIsConstantExpression(Index) && Index.node &&
               GetConstantIntValue(Context, Index.node, &At);
  if (!Known) {
    if (Value.type.arrayDimensionCount && Value.arrayKind == AK_Unsized &&
        !(Value.type.storageQualifier >= GSQ_GeometryIn &&
          Value.type.storageQualifier <= GSQ_TessEvalIn)) {
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::UnsizedArrayIndexedByVariable);
    } else if (Value.type.arrayDimensionCount &&
               ContextGeometryInputsUnsized(Context, Value.type.storageQualifier)) {
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::GeometryInputNotYetSized,
                            "indexed with a variable");
    }
    return;
  }
  if (At < 0) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::IndexNegative, int(At));
    return;
  }
  if (Value.type.arrayDimensionCount) {
    int32_t Size = Value.type.arraySizes ? Value.type.arraySizes[0] : -1;
    if (Value.arrayKind == AK_Sized && Size > 0) {
      if (At >= Size)
        InfoLogAddErrorAtNode(Context->log, Node, DiagId::IndexOutOfBounds, int(At), int(Size));
    } else if (Value.arrayKind == AK_Unsized) {
      exprGrowImplicitSize(Context, Node, Value.node, At);
    }
    return;
  }
  uint32_t T = Value.type.typeSpecifier;
  if (exprColumns(T) && uint32_t(At) >= exprColumns(T))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::VectorIndexOutOfRange, int(At));
}

// The precision a result keeps, and the operands converted to it.
uint32_t exprResultPrecision(ParseContext *Context, ParseTreeNode *Node, ExprOperand *Ops,
                             uint32_t Count) {
  uint32_t Kind = Node->kind;
  if (Count == 0)
    return 0;
  if (Count == 1 || Kind == PNK_Index)
    return Ops[0].type.precision;
  if (Kind == PNK_FieldSelection)
    return 0xffffffffu; // the selection's own
  uint32_t First = Count == 3 ? 1 : 0;
  ExprOperand &A = Ops[First], &B = Ops[First + 1];
  uint32_t P;
  if (Kind >= PNK_Assign && Kind <= PNK_SubtractAssign) {
    P = A.type.precision;
    if (P && B.type.precision && B.type.precision != P && A.type.typeSpecifier != GTS_Struct)
      ASTInsertImplicitConversion(Context, Node, First + 1, P, 0);
    return P;
  }
  P = A.type.precision > B.type.precision ? A.type.precision : B.type.precision;
  if (Count == 3 && !P) {
    uint32_t T = A.type.typeSpecifier;
    if (T >= GTS_Float && T <= GTS_Vec4)
      P = Context->floatPrecision;
    else if (T >= GTS_Int && T <= 17)
      P = Context->intPrecision;
  }
  // Operands without a precision (literals) take it when folded.
  if (A.type.precision && A.type.precision < P)
    ASTInsertImplicitConversion(Context, Node, First, P, 0);
  if (B.type.precision && B.type.precision < P)
    ASTInsertImplicitConversion(Context, Node, First + 1, P, 0);
  return P;
}

// Adds the result symbol and stores its id in the node.
bool exprAddResult(ParseContext *Context, ParseTreeNode *Node, ExprResult &Result, bool FromError) {
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = Result.type;
  Record.type.layoutEntryCount = 0;
  Record.type.layoutEntries = nullptr;
  Record.type.subroutineTypeCount = 0;
  Record.type.subroutineTypes = nullptr;
  if (!Record.type.storageQualifier)
    Record.type.storageQualifier = GSQ_None;
  Record.arrayKind = Result.arrayKind;
  Record.arraySize =
      Record.type.arrayDimensionCount && Record.type.arraySizes ? Record.type.arraySizes[0] : 0;
  Record.lvalueStatus = Result.lvalue;
  Record.builtinId = Result.builtinId;
  Record.usageFlags = UF_CompilerMade | (FromError ? uint32_t(UF_ErrorValue) : 0u);
  Record.declaringShader = -1;
  if (Record.type.typeSpecifier == GTS_Struct && !Record.type.structId)
    return CountInternalError(Context->log);
  SymbolId Id = AddResultSymbol(Context, &Record);
  if (!Id)
    return CountInternalError(Context->log);
  Node->symbolId = Id;
  return true;
}

// Kinds 43, 44 and 58 stand for their last element.
bool exprCheckSequence(ParseContext *Context, ParseTreeNode *Node) {
  (void)Context;
  ParseTreeNode *Last = Node->childCount ? Node->children[Node->childCount - 1] : nullptr;
  if (Last && Last->kind != PNK_Error) {
    Node->symbolId = Last->symbolId;
    Node->mark |= Last->mark & kNodeVariableValue;
  }
  return true;
}

// Operands that keep naming their variable: the written or selected
// operand 0 of some kinds, and a case label's value.
bool exprKeepsOperand(uint32_t Kind, uint32_t Index) {
  if (Kind == PNK_Case)
    return true;
  if (Index)
    return false;
  return (Kind >= PNK_FieldSelection && Kind <= PNK_PostDecrement) || Kind == PNK_PreIncrement ||
         Kind == PNK_PreDecrement || (Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
         (Kind >= PNK_Assign && Kind <= PNK_Parenthesised);
}

// The constant last assigned to the variable a leaf names, or 0.
SymbolId exprKnownValue(ParseContext *Context, const ParseTreeNode *Leaf) {
  if (!Leaf || Leaf->kind != PNK_Leaf || !Leaf->symbolId)
    return 0;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Leaf->symbolId));
  return Record && Record->kind == SK_Variable ? Record->knownValueSymbol : 0;
}

// Outside loops an operand naming a variable of known value names that
// value instead (a parenthesised or comma operand only when each of its
// elements does), marked as no constant expression.
void exprSubstituteKnownValues(ParseContext *Context, ParseTreeNode *Node, uint32_t Count) {
  if (Context->loopDepth)
    return;
  for (uint32_t I = 0; I < Count && I < Node->childCount; ++I) {
    ParseTreeNode *Child = Node->children[I];
    if (!Child || exprKeepsOperand(Node->kind, I))
      continue;
    if (SymbolId Known = exprKnownValue(Context, Child)) {
      Child->symbolId = Known;
      Child->mark |= kNodeVariableValue;
      continue;
    }
    if ((Child->kind != PNK_Parenthesised && Child->kind != PNK_Sequence) || Child->childCount < 2)
      continue;
    bool Every = true;
    for (uint32_t E = 0; E < Child->childCount && Every; ++E)
      Every = exprKnownValue(Context, Child->children[E]) != 0;
    if (!Every)
      continue;
    for (uint32_t E = 0; E < Child->childCount; ++E) {
      Child->children[E]->symbolId = exprKnownValue(Context, Child->children[E]);
      Child->children[E]->mark |= kNodeVariableValue;
    }
    Child->symbolId = Child->children[Child->childCount - 1]->symbolId;
    Child->mark |= kNodeVariableValue;
  }
}

// A plain local assigned a constant in its own scope outside loops knows
// that value; any other write forgets it.
void exprTrackWrite(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &Value) {
  ParseTreeNode *Target = Node->children[0];
  ParseTreeNode *Leaf = Target;
  while (Leaf && Leaf->kind != PNK_Leaf && Leaf->childCount)
    Leaf = Leaf->children[0];
  if (!Leaf || Leaf->kind != PNK_Leaf || !Leaf->symbolId)
    return;
  SymbolTable *Table = Context->programTable;
  auto *Variable = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Leaf->symbolId));
  if (!Variable || Variable->kind != SK_Variable)
    return;
  uint32_t Level = 0;
  bool Known = Node->kind == PNK_Assign && Target == Leaf && Node->childCount == 2 &&
               Node->children[1] && Node->children[1]->symbolId && exprIsConstant(Value) &&
               Variable->type.storageQualifier == GSQ_None &&
               Variable->type.parameterQualifier == GPQ_None && !Context->loopDepth &&
               SymTabGetScopeLevel(Table, Leaf->symbolId, &Level) && Level > Table->baseScope &&
               Level == Table->level;
  // Only a value the compiler holds (a literal or a folded constant) is
  // worth knowing.
  if (Known) {
    auto *Constant =
        static_cast<FullySpecifiedType *>(SymTabGetData(Table, Node->children[1]->symbolId));
    Known = Constant && Constant->kind == SK_Variable && Constant->constantValue;
  }
  Variable->knownValueSymbol = Known ? Node->children[1]->symbolId : 0;
}

// The operator kinds folded when every operand is constant: the unary
// operators but the post-increments, the binary ones, ?: and the "=" that
// gives a const variable its value.
bool exprFoldsOperator(uint32_t Kind) {
  return (Kind >= PNK_PreIncrement && Kind <= PNK_ShiftRight) ||
         (Kind >= PNK_LogicalOr && Kind <= PNK_Assign);
}

// Every operand, as the node holds it now (conversions included), is a
// constant and no call.
bool exprOperandsConstant(ParseContext *Context, ParseTreeNode *Node, const ExprOperand *Ops,
                          uint32_t Count, uint32_t First = 0) {
  for (uint32_t I = First; I < Count; ++I) {
    ParseTreeNode *Child = Node->children[I];
    if (!exprIsConstant(Ops[I]) || !Child || Child->kind == PNK_Call ||
        Child->kind == PNK_SubroutineCall || !Child->symbolId)
      return false;
    ExprOperand Now;
    if (!exprReadOperand(Context, Child, Now) || !exprIsConstant(Now))
      return false;
  }
  return true;
}

// Arrays as operands: ArrayValues (relaxed by the driver), ArrayEquality or
// ArrayAssignment.
bool exprArraysAsOperands(const ParseContext *Context) {
  return ContextArrayValuesAvailable(Context) ||
         ContextFeatureAvailable(Context, GLSLFeature::ArrayEquality) ||
         ContextFeatureAvailable(Context, GLSLFeature::ArrayAssignment);
}

// The variable a written chain ends in (the first children followed down).
FullySpecifiedType *exprWrittenVariable(ParseContext *Context, const ParseTreeNode *Target) {
  while (Target && Target->kind != PNK_Leaf && Target->childCount)
    Target = Target->children[0];
  if (!Target || Target->kind != PNK_Leaf || !Target->symbolId)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Target->symbolId));
  return Record && Record->kind == SK_Variable ? Record : nullptr;
}

// "=" (PNK_Assign): the operand rules, and for an initialisation what the
// initialiser tells about its variable before it is folded.
void exprAssign(ParseContext *Context, ParseTreeNode *Node, const ExprOperand &L,
                const ExprOperand &R, bool ArraysAcceptable, bool IsInitialisation,
                ExprResult &Result) {
  exprTakeType(Result, L);
  // An operand whose error was reported is not judged again.
  bool TargetBad = exprFromError(Context, L), ValueBad = exprFromError(Context, R);
  auto TextOf = [](const void *Op) { return static_cast<const ExprOperand *>(Op)->text(); };
  AssignOperand Target = {&L.type, L.lvalue, L.arrayKind, TargetBad, TextOf, &L};
  AssignOperand Value = {&R.type, R.lvalue, R.arrayKind, ValueBad, TextOf, &R};
  if (TargetBad)
    return;
  if (!IsInitialisation && !ValueBad && exprEs100ArrayHolder(Context, L.type)) {
    exprTwoOperandError(Context, Node, L, R);
    Result.error = true;
    return;
  }
  if (!ASTCheckAssignment(Context, Node, Target, Value, ArraysAcceptable, IsInitialisation))
    Result.error = true;
  // A refused initialiser was reported once; the global rule adds nothing.
  if (IsInitialisation && !ValueBad && !ASTNoteInitialiser(Context, Node, !Result.error))
    Result.error = true;
}

// Folds the node when its operands are constants: operators, indexes of
// constant values and selections of constants, and the "=" that gives a
// const variable (or an initialised uniform) its value.
bool exprFolds(ParseContext *Context, ParseTreeNode *Node, const ExprOperand *Ops, uint32_t Count,
               uint32_t Precision, bool IsInitialisation) {
  uint32_t Kind = Node->kind;
  SymbolId Folded = 0;
  const ExprOperand &L = Ops[0];
  bool CallFree = L.node && L.node->kind != PNK_Call && L.node->kind != PNK_SubroutineCall;
  if (Kind == PNK_FieldSelection)
    return CallFree && exprIsConstant(L) && ASTFoldConstantField(Context, Node, &Folded);
  if (Kind == PNK_Index)
    return L.type.arrayDimensionCount <= 1 && exprOperandsConstant(Context, Node, Ops, Count) &&
           ASTFoldConstantIndex(Context, Node, &Folded);
  if (!exprFoldsOperator(Kind))
    return false;
  // A const variable initialised from a plain variable's value (where
  // the version allows it) is no constant expression: it keeps no value.
  if (Kind == PNK_Assign && Count == 2 && Ops[1].node && (Ops[1].node->mark & kNodeVariableValue))
    return false;
  bool Constant = exprOperandsConstant(Context, Node, Ops, Count);
  if (!Constant && Kind == PNK_Assign && IsInitialisation && Count == 2 &&
      L.lvalue != LVS_Assignable && L.type.storageQualifier == GSQ_Uniform &&
      ContextFeatureAvailable(Context, GLSLFeature::UniformInitialisers))
    Constant = exprOperandsConstant(Context, Node, Ops, Count, 1);
  return Constant && ASTFoldConstantExpression(Context, Node, Precision, &Folded);
}

bool exprCheckOperator(ParseContext *Context, ParseTreeNode *Node, const ExprKindRule &Rule,
                       bool IsInitialisation) {
  uint32_t Kind = Node->kind;
  uint32_t Count = Rule.children < 0 ? 0 : uint32_t(Rule.children);
  if (Node->childCount != Count)
    CountInternalError(Context->log);
  if (Node->childCount < Count)
    Count = Node->childCount;
  exprSubstituteKnownValues(Context, Node, Count);
  ExprOperand Ops[3];
  bool SequenceNotConstant = ContextFeatureAvailable(Context, GLSLFeature::SequenceNotConstant);
  bool AnyArray = false, AllSized = true, SameShape = true, SameBase = true, SameType = true;
  for (uint32_t I = 0; I < Count; ++I) {
    ParseTreeNode *Child = Node->children[I];
    if (Kind == PNK_FieldSelection && I == 1)
      break;
    if (!exprReadOperand(Context, Child, Ops[I]))
      return false;
    ExprOperand &Op = Ops[I];
    if (SequenceNotConstant && Op.type.storageQualifier == GSQ_Const && Child &&
        (Child->kind == PNK_Parenthesised || Child->kind == PNK_Sequence) && Child->childCount > 1)
      Op.type.storageQualifier = GSQ_None;
    // "=" reports a readonly target with its own rules.
    if (int(I) == Rule.written && (Op.type.memoryQualifiers & 8) && Kind != PNK_Assign)
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::WriteToReadonly);
    if (Rule.firstRead >= 0 && int(I) >= Rule.firstRead && (Op.type.memoryQualifiers & 16))
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::ReadFromWriteonly);
    if (Op.type.arrayDimensionCount) {
      AnyArray = true;
      AllSized = AllSized && Op.type.arraySizes && Op.type.arraySizes[0] > 0;
    }
    if (I) {
      SameShape = SameShape && exprSameShape(Ops[I - 1].type, Op.type);
      SameBase =
          SameBase && exprBase(Ops[I - 1].type.typeSpecifier) == exprBase(Op.type.typeSpecifier);
      SameType = SameType && Ops[I - 1].type.typeSpecifier == Op.type.typeSpecifier &&
                 (Op.type.typeSpecifier != GTS_Struct ||
                  SameStructType(Context, &Ops[I - 1].type, &Op.type));
    }
  }
  // A result made from an operand in error carries the mark on.
  bool OperandFromError = false;
  for (uint32_t I = 0; I < Count && !OperandFromError; ++I)
    OperandFromError = !(Kind == PNK_FieldSelection && I == 1) && exprFromError(Context, Ops[I]);
  bool ArrayFeature = exprArraysAsOperands(Context);
  bool ArraysAcceptable = ArrayFeature ? SameShape && AllSized : !AnyArray;

  // Implicit conversion of the last two operands.
  uint32_t Flags = GetImplicitConversionFlags(Context);
  if (!AnyArray && !SameBase && Flags && Count >= 2 &&
      (exprConvertsOperands(Kind) || exprConvertsIntegers(Kind, Ops[Count - 2], Ops[Count - 1]))) {
    ExprOperand &A = Ops[Count - 2], &B = Ops[Count - 1];
    uint32_t TA = A.type.typeSpecifier, TB = B.type.typeSpecifier;
    uint32_t BA = exprBase(TA), BB = exprBase(TB);
    uint32_t Target = (BA == GTS_Double || BB == GTS_Double) ? GTS_Double
                      : (BA == GTS_Float || BB == GTS_Float) ? GTS_Float
                      : (BA == GTS_Uint || BB == GTS_Uint)   ? GTS_Uint
                                                             : GTS_Int;
    bool ConvertA = BB == Target;
    // An assignment never converts the operand it writes.
    bool LeftFixed = exprWritesFirst(Kind);
    if (LeftFixed)
      ConvertA = false;
    ExprOperand &Op = ConvertA ? A : B;
    uint32_t From = Op.type.typeSpecifier;
    uint32_t To = IsMatrixType(From) ? MatrixTypeOf(GTS_Double, exprColumns(From), exprRows(From))
                                     : VectorTypeOf(Target, exprColumns(From));
    bool Allowed = To && !(LeftFixed && !ConvertA && exprBase(From) == Target) &&
                   (ConvertA ? BA != Target : BB != Target);
    if (Allowed && IsImplicitlyConvertible(From, To, Flags) &&
        ASTInsertImplicitConversion(Context, Node, Count - (ConvertA ? 2 : 1), 0, To)) {
      Op.type.typeSpecifier = To;
      SameBase = true;
    }
  }

  ExprResult Result;
  ExprOperand &L = Ops[0], &R = Ops[1];
  switch (Kind) {
  case PNK_PostIncrement:
  case PNK_PostDecrement:
  case PNK_PreIncrement:
  case PNK_PreDecrement:
    exprTakeType(Result, L);
    if (L.type.arrayDimensionCount || !exprNumeric(L.type.typeSpecifier)) {
      exprOneOperandError(Context, Node, L);
      exprSetScalar(Result, GTS_Float);
      Result.error = true;
    }
    if (L.lvalue != LVS_Assignable) {
      ReportLValueError(Context->log, Node, L.lvalue, L.type.storageQualifier, exprTokenText(Node));
      Result.error = true;
    }
    break;
  case PNK_Negate:
  case PNK_UnaryPlus:
    exprTakeType(Result, L);
    if (Kind == PNK_UnaryPlus)
      Result.lvalue = L.lvalue;
    if (L.type.arrayDimensionCount || !exprNumeric(L.type.typeSpecifier)) {
      exprOneOperandError(Context, Node, L);
      exprSetScalar(Result, GTS_Float);
      Result.error = true;
    }
    break;
  case PNK_LogicalNot:
    if (L.type.arrayDimensionCount || L.type.typeSpecifier != GTS_Bool) {
      exprOneOperandError(Context, Node, L);
      Result.error = true;
    }
    exprSetScalar(Result, GTS_Bool);
    break;
  case PNK_BitwiseNot:
    exprTakeType(Result, L);
    if (L.type.arrayDimensionCount || !exprIntBased(L.type.typeSpecifier) ||
        IsMatrixType(L.type.typeSpecifier)) {
      exprOneOperandError(Context, Node, L);
      Result.error = true;
    }
    break;
  case PNK_ShiftLeft:
  case PNK_ShiftRight:
    exprTakeType(Result, L);
    if (!exprShiftOperands(L, R)) {
      exprTwoOperandError(Context, Node, L, R);
      Result.error = true;
    }
    break;
  case PNK_Less:
  case PNK_Greater:
  case PNK_LessEqual:
  case PNK_GreaterEqual: {
    uint32_t A = L.type.typeSpecifier;
    if (L.type.arrayDimensionCount || R.type.arrayDimensionCount || A != R.type.typeSpecifier ||
        !(A == GTS_Float || A == GTS_Double || A == GTS_Int || A == GTS_Uint)) {
      exprTwoOperandError(Context, Node, L, R);
      Result.error = true;
    }
    exprSetScalar(Result, GTS_Bool);
    break;
  }
  case PNK_Equal:
  case PNK_NotEqual:
    exprEquality(Context, Node, L, R, ArraysAcceptable, Result);
    exprRecordDeclaredSize(Context, L);
    exprRecordDeclaredSize(Context, R);
    break;
  case PNK_LogicalOr:
  case PNK_LogicalXor:
  case PNK_LogicalAnd:
    if (L.type.arrayDimensionCount || R.type.arrayDimensionCount ||
        L.type.typeSpecifier != GTS_Bool || R.type.typeSpecifier != GTS_Bool) {
      exprTwoOperandError(Context, Node, L, R);
      Result.error = true;
    }
    exprSetScalar(Result, GTS_Bool);
    break;
  case PNK_Conditional:
    exprConditional(Context, Node, Ops, Result);
    break;
  case PNK_FieldSelection:
    exprFieldSelection(Context, Node, L, Result);
    break;
  case PNK_Index:
    exprIndex(Context, Node, L, R, Result);
    break;
  case PNK_Assign:
    exprAssign(Context, Node, L, R, ArraysAcceptable, IsInitialisation, Result);
    break;
  default:
    if (Kind >= PNK_Multiply && Kind <= PNK_BitwiseXor) {
      exprArithmetic(Context, Node, L, R, Result);
    } else {
      exprTakeType(Result, L);
      if (L.lvalue != LVS_Assignable) {
        ReportLValueError(Context->log, Node, L.lvalue, L.type.storageQualifier, "assign");
        Result.error = true;
      } else if (!exprCompoundOperands(Kind, L, R)) {
        exprTwoOperandError(Context, Node, L, R);
        Result.error = true;
      }
    }
    break;
  }
  (void)SameType;

  if (exprWritesFirst(Kind) && !Result.error && Node->childCount)
    exprTrackWrite(Context, Node, Count > 1 ? Ops[1] : Ops[0]);

  // Conversions may have replaced operand nodes.
  for (uint32_t I = 0; I < Count; ++I)
    Ops[I].node = Node->children[I];

  uint32_t Precision = exprResultPrecision(Context, Node, Ops, Count);
  if (Precision != 0xffffffffu)
    Result.type.precision = Precision;
  uint32_t T = Result.type.typeSpecifier;
  if (!exprNumeric(T) && !IsSamplerType(T) && !IsImageType(T))
    Result.type.precision = 0;

  // A refused initialiser leaves its variable marked, which keeps
  // constructors from folding it.
  if (Kind == PNK_Assign && IsInitialisation && Result.error)
    if (FullySpecifiedType *Variable = exprWrittenVariable(Context, L.node))
      Variable->usageFlags |= UF_InitError;

  // A node whose operands are all constants becomes the constant holding
  // its value; it needs no result of its own then. An initialised uniform
  // takes its constant value too.
  SymbolId Initialised = Kind == PNK_Assign && L.node ? L.node->symbolId : 0;
  SymbolId Initialiser = Kind == PNK_Assign && R.node ? R.node->symbolId : 0;
  if (!Result.error && Count &&
      exprFolds(Context, Node, Ops, Count, Result.type.precision, IsInitialisation)) {
    if (IsInitialisation)
      ASTSizeFromInitialiser(Context, Node, Initialised, Initialiser);
    return true;
  }

  if (Kind == PNK_Index && !Result.error)
    exprConstantIndex(Context, Node, L, R);

  if (!exprAddResult(Context, Node, Result, Result.error || OperandFromError))
    return false;
  // A refused initialiser sizes nothing (its error was reported).
  if (Kind == PNK_Assign && IsInitialisation && !Result.error)
    ASTSizeFromInitialiser(Context, Node, Initialised, Initialiser);

  // Reads, then the written chain.
  bool Marked = MarkVariableUses(Context, Node);
  if (exprWritesFirst(Kind) && Node->childCount && Node->children[0])
    Marked = MarkWrittenChain(Context, Node->children[0]) && Marked;
  (void)Marked;
  return true;
}

} // namespace

void ASTReportOperandTypeError(GLSLInfoLog *Log, const ParseTreeNode *Node, const char *LeftText,
                               const char *RightText, uint32_t LeftDimensions,
                               const int32_t *LeftSizes, uint32_t RightDimensions,
                               const int32_t *RightSizes) {
  const char *Op = exprTokenText(Node);
  if (!LeftDimensions || !RightDimensions || !LeftSizes || !RightSizes) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::WrongOperandTypes, Op, Op, LeftText, RightText);
  } else if (LeftDimensions != RightDimensions) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::ArrayDimensionMismatch, Op, int(LeftDimensions),
                          int(RightDimensions));
  } else if (LeftSizes[0] < 0 || RightSizes[0] < 0) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::ArraySizesUndeclared, Op);
  } else {
    for (uint32_t I = 0; I < LeftDimensions; ++I)
      if (LeftSizes[I] > 0 && RightSizes[I] > 0 && LeftSizes[I] != RightSizes[I])
        InfoLogAddErrorAtNode(Log, Node, DiagId::ArraySizeMismatch, Op, int(I + 1),
                              int(LeftSizes[I]), int(RightSizes[I]));
  }
}

uint32_t VectorTypeOf(uint32_t Base, uint32_t Count) {
  if (Count < 1 || Count > 4 ||
      !(Base == GTS_Double || Base == GTS_Float || Base == GTS_Int || Base == GTS_Uint ||
        Base == GTS_Bool))
    return 0;
  return Base + Count - 1;
}

uint32_t MatrixTypeOf(uint32_t Base, uint32_t Columns, uint32_t Rows) {
  for (uint32_t T = GTS_FirstMatrix; T <= GTS_LastMatrix; ++T)
    if (exprBase(T) == Base && exprColumns(T) == Columns && exprRows(T) == Rows)
      return T;
  return 0;
}

bool ASTCheckExpression(ParseContext *Context, ParseTreeNode *Node, bool IsInitialisation) {
  if (!Context || !Node)
    return Context ? CountInternalError(Context->log) : false;
  // A call arrives with the result its resolution made.
  if (Node->symbolId && Node->kind != PNK_Call && Node->kind != PNK_SubroutineCall)
    return CountInternalError(Context->log);
  ExprKindRule Rule;
  if (!exprKindRule(Node->kind, Rule)) {
    // Nodes that are not expressions: nothing to type.
    return true;
  }
  switch (Node->kind) {
  case PNK_Parenthesised:
  case PNK_Sequence:
  case PNK_Declaration:
    return exprCheckSequence(Context, Node);
  case PNK_Leaf:
  case PNK_Return:
  case PNK_Continue:
  case PNK_Break:
  case PNK_Default:
    return true;
  case PNK_Discard:
    return ASTCheckDiscard(Context, Node);
  case PNK_If:
  case PNK_While:
  case PNK_DoWhile:
    MarkVariableUses(Context, Node);
    return ASTCheckCondition(Context, Node);
  case PNK_Switch:
    MarkVariableUses(Context, Node);
    return ASTCheckSwitch(Context, Node);
  case PNK_Case:
    MarkVariableUses(Context, Node);
    return ASTCheckCaseLabel(Context, Node);
  case PNK_Call:
  case PNK_SubroutineCall:
    return ASTCheckFunctionCall(Context, Node);
  default:
    return exprCheckOperator(Context, Node, Rule, IsInitialisation && Node->kind == PNK_Assign);
  }
}

bool ASTInsertImplicitConversion(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index,
                                 uint32_t Precision, uint32_t Type) {
  if (!Parent || Index >= Parent->childCount || !Parent->children[Index])
    return CountInternalError(Context->log);
  ParseTreeNode *Child = Parent->children[Index];
  // An operand in error (a conditional's, converted in place) stays as it is.
  if (!Child->symbolId)
    return exprStandsForError(Child) ? false : CountInternalError(Context->log);
  QualifiedType Own = {};
  uint32_t ArrayKind = AK_None;
  GetSymbolType(exprState(Context), Context->programTable, Child->symbolId, Context->stage, &Own,
                nullptr, nullptr, &ArrayKind, nullptr);
  bool PrecisionChange = Precision && Precision != Own.precision;
  if (PrecisionChange) {
    if (!Type)
      Type = Own.typeSpecifier;
  } else {
    if (!Type || Type == Own.typeSpecifier)
      return false;
    Precision = Own.precision;
  }
  // Parentheses and sequences stand for their last element: the value to
  // convert.
  ParseTreeNode *Outer = Parent;
  uint32_t OuterIndex = Index;
  while ((Child->kind == PNK_Parenthesised || Child->kind == PNK_Sequence) && Child->childCount &&
         Child->children[Child->childCount - 1]) {
    Parent = Child;
    Index = Child->childCount - 1;
    Child = Child->children[Index];
  }
  SymbolTable *Table = Context->programTable;
  if (PrecisionChange && Type == Own.typeSpecifier && Child->kind == PNK_Conditional &&
      Child->childCount == 3) {
    auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Child->symbolId));
    if (Record && Record->kind == SK_Variable)
      Record->type.precision = Precision;
    ASTInsertImplicitConversion(Context, Child, 1, Precision, 0);
    ASTInsertImplicitConversion(Context, Child, 2, Precision, 0);
    return true;
  }
  if (PrecisionChange && Type == Own.typeSpecifier && Child->kind == PNK_Call) {
    auto *Call = static_cast<TypedRecord *>(SymTabGetData(Table, Child->symbolId));
    auto *Callee = Call && Call->kind == SK_CallResult
                       ? static_cast<FunctionRecord *>(SymTabGetData(Table, Call->calledFunctionId))
                       : nullptr;
    if (Callee && Callee->kind == SK_Function && Callee->functionKind == 2) {
      bool InPlace = !exprIntBased(Type) || Child->childCount == 0;
      if (!InPlace) {
        InPlace = true;
        for (uint32_t I = 0; I < Child->childCount && InPlace; ++I) {
          ParseTreeNode *Argument = Child->children[I];
          QualifiedType ArgumentType = {};
          if (Argument && Argument->symbolId)
            GetSymbolType(exprState(Context), Table, Argument->symbolId, Context->stage,
                          &ArgumentType, nullptr, nullptr, nullptr, nullptr);
          InPlace = Argument && Argument->symbolId && ArgumentType.typeSpecifier == Type;
        }
      }
      if (InPlace) {
        Call->type.precision = Precision;
        return true;
      }
    }
  }
  // A call of the type's constructor over the child.
  ParseTreeNode *Conversion = ASTCreateNode(Context, PNK_Call, Child->token);
  if (!Conversion)
    return false;
  Parent->children[Index] = Conversion;
  Conversion->parent = Parent;
  if (!ASTAddChild(Context->log, Conversion, Child))
    return false;
  if (Parent->depth < Conversion->depth + 1)
    Parent->depth = Conversion->depth + 1;
  char Name[128];
  std::snprintf(Name, sizeof Name, "@constructor@%s", TypeKeyword(Type));
  SymbolId Constructor = 0;
  if (!SymTabLookupName(Table, Name, &Constructor, false, true)) {
    Conversion->kind = PNK_Error;
    return CountInternalError(Context->log);
  }
  TypedRecord Result = {};
  Result.kind = SK_CallResult;
  Result.type = Own;
  Result.type.typeSpecifier = Type;
  Result.type.precision = Precision;
  Result.type.storageQualifier = GSQ_None;
  Result.type.layoutEntryCount = 0;
  Result.type.layoutEntries = nullptr;
  Result.type.subroutineTypeCount = 0;
  Result.type.subroutineTypes = nullptr;
  Result.arrayKind = ArrayKind;
  Result.calledFunctionId = Constructor;
  Result.loopDepth = Context->loopDepth;
  Result.conditionalDepth = Context->conditionalDepth;
  char CallName[256];
  bool Whole = MakeCallResultName(CallName, sizeof CallName, "@@", TypeKeyword(Type),
                                  TypeKeyword(Type), Context->resultCounter++);
  SymbolId Id = 0;
  if (!(Whole ? AddUnlistedTypedSymbol(exprState(Context), Table, CallName, &Result, &Id)
              : AddTypedSymbol(exprState(Context), Table, CallName, &Result, &Id)))
    return CountInternalError(Context->log);
  Conversion->symbolId = Id;
  MarkVariableUses(Context, Conversion);
  // A converted constant is a constant.
  FoldConversionOfConstant(Context, Conversion);
  // The parentheses and sequences looked through now stand for the
  // converted value.
  ParseTreeNode *Converted = Parent->children[Index];
  for (ParseTreeNode *Wrapper = Outer->children[OuterIndex]; Wrapper && Wrapper != Converted;
       Wrapper = Wrapper->children[Wrapper->childCount - 1])
    Wrapper->symbolId = Converted->symbolId;
  return true;
}

bool IsCommaExpression(const ParseTreeNode *Node) {
  // A member, component or element of the sequence's value is no l-value
  // either: the base decides.
  while (Node && Node->childCount) {
    if (Node->kind == PNK_FieldSelection || Node->kind == PNK_Index) {
      Node = Node->children[0];
      continue;
    }
    if (Node->kind != PNK_Parenthesised && Node->kind != PNK_Sequence)
      return false;
    if (Node->childCount != 1)
      return true;
    Node = Node->children[0];
  }
  return false;
}

bool ReadsWriteonlyUnreported(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node)
    return false;
  switch (Node->kind) {
  case PNK_Parenthesised:
  case PNK_Sequence:
    // A sequence yields its last operand; the others are not its value.
    return Node->childCount &&
           ReadsWriteonlyUnreported(Context, Node->children[Node->childCount - 1]);
  case PNK_Conditional:
    return Node->childCount == 3 && (ReadsWriteonlyUnreported(Context, Node->children[1]) ||
                                     ReadsWriteonlyUnreported(Context, Node->children[2]));
  case PNK_Leaf:
  case PNK_Index:
  case PNK_FieldSelection:
    break;
  default:
    return false; // an operator or a call judged its own reads
  }
  if (!Node->symbolId || !Context->programTable)
    return false;
  QualifiedType Type = QualifiedType();
  GetSymbolType(exprState(Context), Context->programTable, Node->symbolId, Context->stage, &Type,
                nullptr, nullptr, nullptr, nullptr);
  return (Type.memoryQualifiers & 16) != 0;
}

} // namespace pxc
