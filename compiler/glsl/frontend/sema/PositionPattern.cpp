//===- PositionPattern.cpp - Recognise the vertex position transform ------===//
//
// Most vertex shaders write gl_Position once, at the top of main, as a
// mat4 uniform times a vec4 built from an attribute and constants. The
// pattern is recorded so that the code generation can treat that transform
// specially; any other write of gl_Position makes it unrecognised.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/PositionPattern.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>

namespace pxc {

namespace {

// Stands for mat4 only as long as mat4 is the last matrix enumerator; a type added after it would
// break isMat4Uniform.
constexpr uint32_t kTypeMat4 = GTS_LastMatrix;

// Gives null for any node that is not a leaf naming a variable, so callers can pass operands and
// arguments unchecked and test only the result.
FullySpecifiedType *patternVariable(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node || Node->kind != PNK_Leaf || !Node->symbolId)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  return Record && Record->kind == SK_Variable ? Record : nullptr;
}

// An array of mat4 uniforms does not count, since a pattern holds one matrix id and no index.
bool isMat4Uniform(const FullySpecifiedType *Record) {
  return Record && Record->type.storageQualifier == GSQ_Uniform &&
         Record->type.typeSpecifier == kTypeMat4 && !Record->type.arrayDimensionCount;
}

// A vec4 constructor call of an attribute (or a variable holding one with
// constants) followed by float constants.
PositionPattern classifyConstructor(ParseContext *Context, const ParseTreeNode *Call) {
  // The initialisers run kind, matrix id, attribute id, constant count, constants; the braces in
  // classifyValue follow the same order.
  PositionPattern None = {PK_None, 0, 0, 0, {0, 0, 0, 0}};
  if (!Call || Call->kind != PNK_Call || !Call->childCount)
    return None;
  // The call node names a result record, and that record in turn names the function called, so the
  // callee takes two lookups.
  auto *Result = static_cast<TypedRecord *>(SymTabGetData(Context->programTable, Call->symbolId));
  auto *Callee = Result && Result->kind == SK_CallResult
                     ? static_cast<FunctionRecord *>(
                           SymTabGetData(Context->programTable, Result->calledFunctionId))
                     : nullptr;
  if (!Callee || Callee->kind != SK_Function || Callee->functionKind != 2 ||
      Callee->returnType.typeSpecifier != GTS_Vec4)
    return None;
  // An argument may arrive as a sequence with one child; one such level is removed, a longer
  // sequence stays and fails the variable test.
  auto Unwrap = [](const ParseTreeNode *Node) {
    return Node && Node->kind == PNK_Sequence && Node->childCount == 1 ? Node->children[0] : Node;
  };
  const ParseTreeNode *First = Unwrap(Call->children[0]);
  FullySpecifiedType *Source = patternVariable(Context, First);
  if (!Source)
    return None;
  PositionPattern P = {PK_Constructed, 0, 0, 0, {0, 0, 0, 0}};
  uint32_t Type = Source->type.typeSpecifier;
  // PK_Unassigned means no assignment has been recorded for the variable. One that was assigned
  // something unrecognised holds PK_None and falls through to the refusal.
  if (Source->positionPattern.kind == PK_Unassigned &&
      Source->type.storageQualifier == GSQ_VertexIn && Type >= GTS_Float && Type <= GTS_Vec4) {
    P.attributeId = First->symbolId;
  } else if (Source->positionPattern.kind == PK_Constructed) {
    // The source's constants come along, so the loop below appends after them: vec4(a, 1.0) kept
    // in v and then used as vec4(v) still has one constant.
    P = Source->positionPattern;
  } else {
    return None;
  }
  // Each further argument must be a float constant with a known value. For vec4(a, 1.0) the loop
  // runs once and leaves constantCount at 1. The limit of four also counts the constants inherited
  // from the source.
  for (uint32_t I = 1; I < Call->childCount; ++I) {
    FullySpecifiedType *Constant = patternVariable(Context, Unwrap(Call->children[I]));
    if (!Constant || Constant->type.storageQualifier != GSQ_Const ||
        Constant->type.typeSpecifier != GTS_Float || !Constant->constantValue ||
        Constant->constantSize < 4 || P.constantCount >= 4)
      return None;
    std::memcpy(&P.constants[P.constantCount++], Constant->constantValue, 4);
  }
  return P;
}

// Classifies by the form of the value: a variable passes on what was recorded for it, a call may
// be a constructor, and a product may be the whole transform.
PositionPattern classifyValue(ParseContext *Context, const ParseTreeNode *Value) {
  PositionPattern None = {PK_None, 0, 0, 0, {0, 0, 0, 0}};
  switch (Value->kind) {
  case PNK_Leaf: {
    FullySpecifiedType *Record = patternVariable(Context, Value);
    if (!Record)
      return None;
    // Asked before the storage tests, so an assigned variable answers with its recorded pattern,
    // PK_None included.
    if (Record->positionPattern.kind != PK_Unassigned)
      return Record->positionPattern;
    if (Record->type.storageQualifier == GSQ_VertexIn)
      return {PK_Constructed, 0, Value->symbolId, 0, {0, 0, 0, 0}};
    if (isMat4Uniform(Record))
      return {PK_Matrix, Value->symbolId, 0, 0, {0, 0, 0, 0}};
    return None;
  }
  case PNK_Call:
    return classifyConstructor(Context, Value);
  case PNK_Multiply: {
    if (Value->childCount != 2)
      return None;
    const ParseTreeNode *Left = Value->children[0];
    // The matrix must be the left operand. It is either the uniform itself or a variable that was
    // assigned the uniform, and then the uniform's id is the one recorded.
    FullySpecifiedType *Matrix = patternVariable(Context, Left);
    SymbolId MatrixId = 0;
    if (isMat4Uniform(Matrix))
      MatrixId = Left->symbolId;
    else if (Matrix && Matrix->positionPattern.kind == PK_Matrix &&
             isMat4Uniform(static_cast<FullySpecifiedType *>(
                 SymTabGetData(Context->programTable, Matrix->positionPattern.matrixId))))
      MatrixId = Matrix->positionPattern.matrixId;
    if (!MatrixId)
      return None;
    // The right operand must itself be a constructor call: M * vec4(a, 1.0) matches, while M * v
    // does not, even when v holds a constructed pattern.
    PositionPattern Vector = classifyConstructor(Context, Value->children[1]);
    if (Vector.kind != PK_Constructed)
      return None;
    Vector.kind = PK_Transform;
    Vector.matrixId = MatrixId;
    return Vector;
  }
  default:
    return None;
  }
}

// Whether the parse is at the top scope of the entry function's body,
// outside every loop.
bool atTopOfMain(GLSLCompilerState *State, ParseContext *Context) {
  // A nested block raises the table's level above baseScope + 1, so a write inside one fails the
  // test, as does a write inside a loop.
  auto *Function =
      static_cast<FunctionRecord *>(SymTabGetData(Context->programTable, Context->currentFunction));
  const char *Entry = State->entryName ? State->entryName : "main";
  return Function && Function->kind == SK_Function && Function->name &&
         !std::strcmp(Function->name, Entry) && !Context->loopDepth &&
         Context->programTable->level == Context->programTable->baseScope + 1;
}

} // namespace

void RecordPositionPattern(GLSLCompilerState *State, ParseContext *Context, ParseTreeNode *Target,
                           ParseTreeNode *Value) {
  if (!State || Context->stage != BIS_Vertex || !Target || !Value || Target->kind == PNK_Error ||
      Value->kind == PNK_Error)
    return;
  // A write to a part of gl_Position (a component, an element) names it
  // through the first operand of selections and indexings.
  const ParseTreeNode *Base = Target;
  // Walks from gl_Position.x or gl_Position[0] down to the leaf, so that a partial write counts as
  // a write of gl_Position too.
  while ((Base->kind == PNK_FieldSelection || Base->kind == PNK_Index) && Base->childCount &&
         Base->children[0])
    Base = Base->children[0];
  bool Position = State->positionSymbolId && Base->kind == PNK_Leaf &&
                  Base->symbolId == State->positionSymbolId;
  FullySpecifiedType *Record = Base == Target ? patternVariable(Context, Target) : nullptr;
  PositionPattern Pattern = {PK_None, 0, 0, 0, {0, 0, 0, 0}};
  // A second write cancels whatever the first recorded. The decided flag stays set, so no later
  // write can bring a pattern back.
  if (Position && Context->positionPatternDecided) {
    Context->positionPattern.kind = PK_None;
    return;
  }
  // For gl_Position, a partial write or one outside the top scope of the entry function skips the
  // classification and is recorded as PK_None.
  if (!Position || (Base == Target && atTopOfMain(State, Context)))
    Pattern = classifyValue(Context, Value);
  if (Record)
    Record->positionPattern = Pattern;
  if (Position) {
    Context->positionPattern = Pattern;
    Context->positionPatternDecided = 1;
  }
}

} // namespace pxc
