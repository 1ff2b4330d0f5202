//===- InitialiserChecks.cpp - The rules of "=" and of initialisers -------===//
#include "glsl/frontend/sema/InitialiserChecks.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ExpressionCheck.h"
#include "glsl/frontend/sema/PositionPattern.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

namespace pxc {

namespace {

// Applies the rules of "=" to plain assignments and to initialisations, and stores on the
// variable's record what an accepted initialiser settles. ASTCheckAssignment judges the two
// operands and changes no array sizes. ASTNoteInitialiser then records the initialiser's symbol on
// the variable, and ASTSizeFromInitialiser copies the value's sizes into an unsized variable;
// ASTRecordInitialiser runs these two in that order. They meet in the variable's record in the
// program table, which is edited in place. An error goes to the log and makes the result false,
// but checking mostly goes on, so one "=" can report several errors.
FullySpecifiedType *initRecord(ParseContext *Context, SymbolId Id) {
  auto *Record = static_cast<FullySpecifiedType *>(
      Id && Context->programTable ? SymTabGetData(Context->programTable, Id) : nullptr);
  // Table data comes back untyped, so the kind is tested before the record is used as a variable;
  // a symbol of another kind gives null.
  return Record && Record->kind == SK_Variable ? Record : nullptr;
}

FullySpecifiedType *initRecord(ParseContext *Context, const ParseTreeNode *Node) {
  return Node ? initRecord(Context, Node->symbolId) : nullptr;
}

// The type of any typed value (a variable, a constant, a call's or a
// selection's result); false when the symbol has none.
bool initValueType(ParseContext *Context, SymbolId Id, QualifiedType &Type) {
  if (!Id || !Context->programTable)
    return false;
  // Cleared first, so that a specifier left by the caller cannot pass for an answer in the test
  // below.
  Type = QualifiedType();
  GetSymbolType(Context->compilerData ? Context->compilerData->state : nullptr,
                Context->programTable, Id, Context->stage, &Type, nullptr, nullptr, nullptr,
                nullptr);
  return Type.typeSpecifier != 0;
}

// An array with a positive first size records it as its declared size.
void initRecordDeclaredSize(FullySpecifiedType *Record) {
  // Sizes are signed and a negative one means unsized, so a dimension still open leaves arraySize
  // as it was.
  const QualifiedType &T = Record->type;
  if (T.arrayDimensionCount && T.arraySizes && T.arraySizes[0] > 0)
    Record->arraySize = T.arraySizes[0];
}

// The node names a variable declared at the program's global scope.
bool initGlobal(ParseContext *Context, const ParseTreeNode *Node) {
  uint32_t Level = 0;
  // Anything at or below the table's base scope counts as global, built-in scopes under it
  // included.
  return Node && Node->symbolId &&
         SymTabGetScopeLevel(Context->programTable, Node->symbolId, &Level) &&
         Level <= Context->programTable->baseScope;
}

// Local constants may take values known only when the code runs.
bool initNonConstantAllowed(ParseContext *Context) {
  // The version is asked first, so the extension is consulted only where the version alone does
  // not allow it.
  return ContextFeatureAvailable(Context, GLSLFeature::RuntimeConstInitialisers) ||
         CheckAndMarkExtension(EXT_ARB_shading_language_420pack, Context->enabledExtensions,
                               Context->usedExtensions);
}

// Storages that are written but never initialised: outputs, patch outputs
// included (GLSL 4.30 section 4.3.6), shared variables (4.3.8) and buffer
// variables (4.3.7).
// Inputs are read-only and are refused with the other read-only storages.
bool initStorageRefusesInitialiser(uint32_t Storage) {
  switch (Storage) {
  case GSQ_Shared:
  case GSQ_Buffer:
  case GSQ_VertexOut:
  case GSQ_FragmentOut:
  case GSQ_TessCtrlOut:
  case GSQ_TessConstData:
  case GSQ_FragmentInOut:
    return true;
  default:
    return false;
  }
}

// Exact equality in every dimension. Two non-arrays agree, having no dimension to compare; a
// dimension without a size list on either side does not.
bool initSameShape(const QualifiedType &A, const QualifiedType &B) {
  if (A.arrayDimensionCount != B.arrayDimensionCount)
    return false;
  for (uint32_t D = 0; D < A.arrayDimensionCount; ++D)
    if (!A.arraySizes || !B.arraySizes || A.arraySizes[D] != B.arraySizes[D])
      return false;
  return true;
}

// A missing size list counts as unsized in every dimension, while a non-array has no dimension and
// gives false.
bool initHasUnsizedDimension(const QualifiedType &T) {
  for (uint32_t D = 0; D < T.arrayDimensionCount; ++D)
    if (!T.arraySizes || T.arraySizes[D] < 0)
      return true;
  return false;
}

// Equal dimension counts, and every sized dimension of the variable
// equal to the value's.
bool initSizedDimensionsAgree(const QualifiedType &Variable, const QualifiedType &Value) {
  if (Variable.arrayDimensionCount != Value.arrayDimensionCount || !Variable.arraySizes)
    return false;
  // Unsized dimensions of the variable are skipped. For float[][3] the sizes are {-1, 3}: a value
  // of {2, 3} agrees, one of {2, 4} fails at D = 1.
  for (uint32_t D = 0; D < Variable.arrayDimensionCount; ++D)
    if (Variable.arraySizes[D] >= 0 &&
        (!Value.arraySizes || Variable.arraySizes[D] != Value.arraySizes[D]))
      return false;
  return true;
}

// A value known when the shader is compiled: a constant that is no
// parameter (a call of constants was folded into its constant), no
// sequence of several expressions and no value taken from a variable.
bool initConstantValue(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node || !Node->symbolId)
    return false;
  // Asked before the type, because a value taken from a variable may carry const storage and would
  // pass the test below.
  if (IsNotConstantExpression(Context, Node))
    return false;
  QualifiedType Type;
  return initValueType(Context, Node->symbolId, Type) && Type.storageQualifier == GSQ_Const &&
         Type.parameterQualifier == GPQ_None;
}

} // namespace

bool ASTCheckAssignment(ParseContext *Context, ParseTreeNode *Assign, const AssignOperand &Target,
                        const AssignOperand &Value, bool Arrays, bool IsInitialisation) {
  if (!Context || !Assign || !Target.type || !Value.type)
    return Context ? CountInternalError(Context->log) : false;
  GLSLInfoLog *Log = Context->log;
  const QualifiedType &VT = *Target.type, &IT = *Value.type;
  ParseTreeNode *TargetNode = Assign->childCount > 0 ? Assign->children[0] : nullptr;
  bool Ok = true;
  bool ShapeReported = false;

  // Array shapes.
  if (!Arrays && !Value.missing && ContextFeatureAvailable(Context, GLSLFeature::ArrayAssignment)) {
    bool Agree;
    // Only an initialisation may leave dimensions open: float a[] = float[3](...) compares an
    // unsized dimension with 3 and agrees. A plain assignment needs equal shapes throughout.
    if (IsInitialisation && VT.arrayDimensionCount && initHasUnsizedDimension(VT))
      Agree = (initSameShape(VT, IT) &&
               ContextFeatureAvailable(Context, GLSLFeature::ImplicitlySizedArrays)) ||
              initSizedDimensionsAgree(VT, IT);
    else
      Agree = initSameShape(VT, IT);
    // Setting Arrays keeps the type check at the end from refusing an array that is about to be
    // sized.
    if (IsInitialisation && Agree && initHasUnsizedDimension(VT))
      Arrays = true; // sized by the initialiser below
    if (!Agree) {
      ASTReportOperandTypeError(Log, Assign, Target.text(), Value.text(), VT.arrayDimensionCount,
                                VT.arraySizes, IT.arrayDimensionCount, IT.arraySizes);
      // Remembered so that the type check does not report the same mismatch again; it still
      // reports when the base types differ too.
      ShapeReported = true;
      Ok = false;
    }
  }

  // What may be written or initialised.
  uint32_t Storage = VT.storageQualifier;
  // Chooses only the wording of the type error below, not whether there is one.
  bool ConstRules = IsInitialisation && Storage == GSQ_Const;
  // These storages can be assigned to, so the lvalue status alone would let their initialisation
  // through.
  if (IsInitialisation && Target.lvalue == LVS_Assignable &&
      initStorageRefusesInitialiser(Storage)) {
    InfoLogAddErrorAtNode(Log, Assign, DiagId::CannotInitialiseQualifier,
                          StorageQualifierText(Storage));
    Ok = false;
  } else if (Target.lvalue != LVS_Assignable) {
    // A plain assignment to something not assignable always fails. An initialisation goes on,
    // because const variables, and uniforms where the version allows it, get their value this way
    // and no other.
    if (!IsInitialisation) {
      ReportLValueError(Log, Assign, Target.lvalue, Storage, "assign");
      Ok = false;
    } else if (Storage != GSQ_Const &&
               !(Storage == GSQ_Uniform &&
                 ContextFeatureAvailable(Context, GLSLFeature::UniformInitialisers))) {
      InfoLogAddErrorAtNode(Log, Assign, DiagId::CannotInitialiseQualifier,
                            StorageQualifierText(Storage));
      Ok = false;
    } else if (!Value.missing &&
               (!initNonConstantAllowed(Context) || initGlobal(Context, TargetNode))) {
      // Reached for const and uniform targets whose value must be constant: all of them where
      // runtime values are not allowed, otherwise only global ones. A local const float x = y;
      // therefore skips these tests once runtime initialisers are available.
      ParseTreeNode *ValueNode = Assign->childCount > 1 ? Assign->children[1] : nullptr;
      // A const parameter has const storage, yet its value is known only at the call, so it is
      // refused ahead of the constant tests and with its own message.
      if (IT.storageQualifier == GSQ_Const && IT.parameterQualifier != GPQ_None) {
        InfoLogAddErrorAtNode(Log, Assign, DiagId::ConstInitialisedWithParameter);
        Ok = false;
      } else if (IT.storageQualifier != GSQ_Const && !initConstantValue(Context, ValueNode)) {
        // IT is the type after conversion and may have lost its const storage, so the value's own
        // symbol is asked before it is refused.
        InfoLogAddErrorAtNode(Log, Assign, DiagId::ConstInitialisedWithNonConst, Value.text());
        Ok = false;
      } else if (IsNotConstantExpression(Context, ValueNode)) {
        // A value the compiler took from a variable is shown as the
        // variable's type, not as the constant it holds.
        char Shown[256];
        StrBuf Text;
        StrBufInitFixed(&Text, Shown, sizeof Shown);
        QualifiedType Unqualified = IT;
        // Without this the text would name the value as const, contradicting the message.
        Unqualified.storageQualifier = GSQ_None;
        AppendTypeText(&Text, &Unqualified);
        InfoLogAddErrorAtNode(Log, Assign, DiagId::ConstInitialisedWithNonConst, Shown);
        Ok = false;
      }
    }
  }
  // Stands apart from the chain above, so a readonly target is refused for initialisations too,
  // even when another error was already reported.
  if (VT.memoryQualifiers & 8) {
    InfoLogAddErrorAtNode(Log, Assign, DiagId::WriteToReadonlyVariable);
    Ok = false;
  }

  // The types, after the value's conversion.
  bool Identical = VT.typeSpecifier == IT.typeSpecifier &&
                   (VT.typeSpecifier != GTS_Struct || SameStructType(Context, &VT, &IT));
  // Reports differing types, and also arrays that are not acceptable here, unless the shape error
  // has already covered them. With equal types, Arrays false and no shape error, this is the only
  // report the operands get.
  if (!Value.missing && (!Identical || (!Arrays && !ShapeReported))) {
    if (ConstRules && !initNonConstantAllowed(Context))
      InfoLogAddErrorAtNode(Log, Assign, DiagId::ConstInitialiserTypes);
    else
      InfoLogAddErrorAtNode(Log, Assign, DiagId::AssignCannotConvert, Value.text(), Target.text());
    Ok = false;
  }

  // Initialisations are not shown to the recogniser, and the child count guards the two accesses.
  if (!IsInitialisation && Assign->childCount == 2)
    RecordPositionPattern(Context->compilerData ? Context->compilerData->state : nullptr, Context,
                          Assign->children[0], Assign->children[1]);
  return Ok;
}

bool ASTNoteInitialiser(ParseContext *Context, ParseTreeNode *Assign, bool CheckGlobals) {
  if (!Context || !Assign || Assign->kind != PNK_Assign || Assign->childCount != 2)
    return Context ? CountInternalError(Context->log) : false;
  GLSLInfoLog *Log = Context->log;
  ParseTreeNode *Target = Assign->children[0], *Source = Assign->children[1];
  FullySpecifiedType *Variable = initRecord(Context, Target);
  QualifiedType Value;
  if (!Variable || !Source || !initValueType(Context, Source->symbolId, Value))
    return true; // an untyped operand was reported where it failed
  bool Ok = true;
  const char *Name = Target->token && Target->token->text ? Target->token->text : "";
  // Noting the same symbol again is no error, so this may run twice for one initialiser.
  if (Variable->initializerSymbol && Variable->initializerSymbol != Source->symbolId) {
    InfoLogAddErrorAtNode(Log, Assign, DiagId::InitialiserRedefined, Name);
    Ok = false;
  }
  // Stored even after the error above, so the record holds the latest initialiser.
  Variable->initializerSymbol = Source->symbolId;

  // Global initialisers must be constant where the language has no
  // others.
  uint32_t Storage = Variable->type.storageQualifier;
  // Only globals without a storage qualifier or with const are judged here. The extension is asked
  // last, so it is consulted only for an initialiser that nothing else permits.
  if (CheckGlobals && initGlobal(Context, Target) &&
      (Storage == GSQ_None || Storage == GSQ_Const) && !initConstantValue(Context, Source) &&
      !ContextFeatureAvailable(Context, GLSLFeature::NonConstantGlobalInitialisers) &&
      !CheckAndMarkExtension(EXT_EXT_shader_non_constant_global_initializers,
                             Context->enabledExtensions, Context->usedExtensions)) {
    InfoLogAddErrorAtNode(Log, Assign,
                          Storage == GSQ_Const ? DiagId::GlobalConstInitialiserNotConstant
                                               : DiagId::GlobalInitialiserNotConstant);
    Ok = false;
  }
  return Ok;
}

// Edits the variable's sizes through a reference into its record, so later lookups of the symbol
// see them. Must run once the value's symbol is final, since the sizes come from that symbol's
// type.
bool ASTSizeFromInitialiser(ParseContext *Context, const ParseTreeNode *At, SymbolId VariableId,
                            SymbolId ValueId) {
  if (!Context)
    return false;
  GLSLInfoLog *Log = Context->log;
  FullySpecifiedType *Variable = initRecord(Context, VariableId);
  QualifiedType IT;
  if (!Variable || !initValueType(Context, ValueId, IT))
    return true; // an untyped operand was reported where it failed
  bool Ok = true;
  QualifiedType &VT = Variable->type;
  if (Variable->arrayKind == AK_Unsized && VT.arraySizes) {
    // Both size lists are indexed by one counter below, so differing dimension counts stop here,
    // before anything is copied.
    if (VT.arrayDimensionCount != IT.arrayDimensionCount) {
      InfoLogAddErrorAtNode(Log, At, DiagId::InitialiserDimensionCount, int(VT.arrayDimensionCount),
                            int(IT.arrayDimensionCount));
      return false;
    }
    // A constructor left unsized reported why itself.
    bool Reported = !initRecord(Context, ValueId);
    for (uint32_t D = 0; D < VT.arrayDimensionCount && IT.arraySizes; ++D) {
      // An open dimension of the value cannot size anything; it makes the result false even when
      // the message is held back.
      if (IT.arraySizes[D] < 0) {
        if (!Reported)
          InfoLogAddErrorAtNode(Log, At, DiagId::InitialiserUnsizedDimension, int(D));
        Ok = false;
      } else if (VT.arraySizes[D] < 0) {
        // Fills only the open dimensions: a variable of {-1, 3} with a value of {2, 3} becomes {2,
        // 3}. Sizes that were declared are never overwritten.
        VT.arraySizes[D] = IT.arraySizes[D];
      }
    }
    // Recomputed from the sizes, because a dimension the value left open keeps the whole array
    // unsized.
    Variable->arrayKind = initHasUnsizedDimension(VT) ? AK_Unsized : AK_Sized;
  }
  // Comes after the copy, so a size just taken from the initialiser is recorded as well.
  initRecordDeclaredSize(Variable);
  // A value that is no variable, such as a call's result, has no such record and is skipped.
  if (FullySpecifiedType *Value = initRecord(Context, ValueId))
    initRecordDeclaredSize(Value);
  return Ok;
}

bool ASTRecordInitialiser(ParseContext *Context, ParseTreeNode *Assign) {
  if (!Context || !Assign || Assign->kind != PNK_Assign || Assign->childCount != 2)
    return Context ? CountInternalError(Context->log) : false;
  // Kept rather than returned at once, so a refused initialiser still sizes its array and later
  // uses of the variable see a sized one.
  bool Noted = ASTNoteInitialiser(Context, Assign, true);
  ParseTreeNode *Target = Assign->children[0], *Source = Assign->children[1];
  if (!Target || !Source)
    return Noted;
  // The sizing call stands left of the &&, so it runs even when Noted is false; swapping the
  // operands would skip it.
  return ASTSizeFromInitialiser(Context, Assign, Target->symbolId, Source->symbolId) && Noted;
}

} // namespace pxc
