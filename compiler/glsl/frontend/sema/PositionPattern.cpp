//===- PositionPattern.cpp - Recognise the vertex position transform ------===//
//
// Most vertex shaders write gl_Position once, at the top of main, as a
// mat4 uniform times a vec4 built from an attribute and constants. The
// pattern is recorded so that the code generation can treat that transform
// specially; any other write of gl_Position makes it unrecognised.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/PositionPattern.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>

namespace pxc {

namespace {

constexpr uint32_t kTypeMat4 = kTypeLastMatrix;

FullySpecifiedType *patternVariable(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node || Node->kind != kNodeLeaf || !Node->symbolId)
    return nullptr;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  return Record && Record->kind == kSymbolVariable ? Record : nullptr;
}

bool isMat4Uniform(const FullySpecifiedType *Record) {
  return Record && Record->type.storageQualifier == kStorageUniform &&
         Record->type.typeSpecifier == kTypeMat4 && !Record->type.arrayDimensionCount;
}

// A vec4 constructor call of an attribute (or a variable holding one with
// constants) followed by float constants.
PositionPattern classifyConstructor(ParseContext *Context, const ParseTreeNode *Call) {
  PositionPattern None = {kPatternNone, 0, 0, 0, {0, 0, 0, 0}};
  if (!Call || Call->kind != kNodeCall || !Call->childCount)
    return None;
  auto *Result = static_cast<TypedRecord *>(SymTabGetData(Context->programTable, Call->symbolId));
  auto *Callee = Result && Result->kind == kSymbolCallResult
                     ? static_cast<FunctionRecord *>(
                           SymTabGetData(Context->programTable, Result->calledFunctionId))
                     : nullptr;
  if (!Callee || Callee->kind != kSymbolFunction || Callee->functionKind != 2 ||
      Callee->returnType.typeSpecifier != kTypeVec4)
    return None;
  auto Unwrap = [](const ParseTreeNode *Node) {
    return Node && Node->kind == kNodeSequence && Node->childCount == 1 ? Node->children[0]
                                                                        : Node;
  };
  const ParseTreeNode *First = Unwrap(Call->children[0]);
  FullySpecifiedType *Source = patternVariable(Context, First);
  if (!Source)
    return None;
  PositionPattern P = {kPatternConstructed, 0, 0, 0, {0, 0, 0, 0}};
  uint32_t Type = Source->type.typeSpecifier;
  if (Source->positionPattern.kind == kPatternUnassigned &&
      Source->type.storageQualifier == kStorageVertexIn && Type >= kTypeFloat &&
      Type <= kTypeVec4) {
    P.attributeId = First->symbolId;
  } else if (Source->positionPattern.kind == kPatternConstructed) {
    P = Source->positionPattern;
  } else {
    return None;
  }
  for (uint32_t I = 1; I < Call->childCount; ++I) {
    FullySpecifiedType *Constant = patternVariable(Context, Unwrap(Call->children[I]));
    if (!Constant || Constant->type.storageQualifier != kStorageConst ||
        Constant->type.typeSpecifier != kTypeFloat || !Constant->constantValue ||
        Constant->constantSize < 4 || P.constantCount >= 4)
      return None;
    std::memcpy(&P.constants[P.constantCount++], Constant->constantValue, 4);
  }
  return P;
}

PositionPattern classifyValue(ParseContext *Context, const ParseTreeNode *Value) {
  PositionPattern None = {kPatternNone, 0, 0, 0, {0, 0, 0, 0}};
  switch (Value->kind) {
  case kNodeLeaf: {
    FullySpecifiedType *Record = patternVariable(Context, Value);
    if (!Record)
      return None;
    if (Record->positionPattern.kind != kPatternUnassigned)
      return Record->positionPattern;
    if (Record->type.storageQualifier == kStorageVertexIn)
      return {kPatternConstructed, 0, Value->symbolId, 0, {0, 0, 0, 0}};
    if (isMat4Uniform(Record))
      return {kPatternMatrix, Value->symbolId, 0, 0, {0, 0, 0, 0}};
    return None;
  }
  case kNodeCall:
    return classifyConstructor(Context, Value);
  case kNodeMultiply: {
    if (Value->childCount != 2)
      return None;
    const ParseTreeNode *Left = Value->children[0];
    FullySpecifiedType *Matrix = patternVariable(Context, Left);
    SymbolId MatrixId = 0;
    if (isMat4Uniform(Matrix))
      MatrixId = Left->symbolId;
    else if (Matrix && Matrix->positionPattern.kind == kPatternMatrix &&
             isMat4Uniform(static_cast<FullySpecifiedType *>(
                 SymTabGetData(Context->programTable, Matrix->positionPattern.matrixId))))
      MatrixId = Matrix->positionPattern.matrixId;
    if (!MatrixId)
      return None;
    PositionPattern Vector = classifyConstructor(Context, Value->children[1]);
    if (Vector.kind != kPatternConstructed)
      return None;
    Vector.kind = kPatternTransform;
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
  auto *Function = static_cast<FunctionRecord *>(
      SymTabGetData(Context->programTable, Context->currentFunction));
  const char *Entry = State->entryName ? State->entryName : "main";
  return Function && Function->kind == kSymbolFunction && Function->name &&
         !std::strcmp(Function->name, Entry) && !Context->loopDepth &&
         Context->programTable->level == Context->programTable->baseScope + 1;
}

} // namespace

void RecordPositionPattern(GLSLCompilerState *State, ParseContext *Context,
                           ParseTreeNode *Target, ParseTreeNode *Value) {
  if (!State || Context->stage != kStageVertex || !Target || !Value || Target->kind == kNodeError ||
      Value->kind == kNodeError)
    return;
  // A write to a part of gl_Position (a component, an element) names it
  // through the first operand of selections and indexings.
  const ParseTreeNode *Base = Target;
  while ((Base->kind == kNodeFieldSelection || Base->kind == kNodeIndex) && Base->childCount &&
         Base->children[0])
    Base = Base->children[0];
  bool Position = State->positionSymbolId && Base->kind == kNodeLeaf &&
                  Base->symbolId == State->positionSymbolId;
  FullySpecifiedType *Record = Base == Target ? patternVariable(Context, Target) : nullptr;
  PositionPattern Pattern = {kPatternNone, 0, 0, 0, {0, 0, 0, 0}};
  if (Position && Context->positionPatternDecided) {
    Context->positionPattern.kind = kPatternNone;
    return;
  }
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
