//===- ArraySizes.cpp - Array sizes, subroutine lists, gl_PerVertex -------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace pxc {

namespace {

// Turns the dimensions and names the parser hands over into size lists, subroutine lists,
// side-effect nodes and parameter lists, and judges gl_PerVertex redeclarations and layout
// qualifier names. Plain arrays and block instance arrays go through the same tests: a size must
// be a known constant of at least 1, and one whose expression already failed gets no second
// message. ASTKeepSizeEffects gathers statements under a holder node of the declared type, and
// ASTMergeSizeEffects joins such holders. Messages go to the context's log, and new records and
// nodes are made through the context.
struct LayoutQualifierRow {
  uint32_t id;
  uint8_t standalone;
  const char *name;
};

const LayoutQualifierRow LayoutQualifierRows[] = {
#define GLSL_LAYOUT_QUALIFIER(Id, Ident, Name, Standalone) {Id, Standalone, Name},
#include "glsl/frontend/support/LayoutQualifiers.def"
};

// A size expression whose own error was reported already: nothing more
// is said about it.
bool arraySizeReported(const ParseTreeNode *Size) {
  // A null expression counts as reported too, so callers need no null test of their own before
  // asking.
  return !Size || Size->kind == PNK_Error || !Size->symbolId;
}

bool arraysOfArraysAvailable(ParseContext *Context) {
  const GLSLCompilerData *Data = Context->compilerData;
  // Without compiler data the feature counts as missing, and ASTCheckArraySizes then depends on
  // the extension alone.
  return Data && isFeatureAvailable(Data->languageProfile, Context->languageVersion,
                                    Data->deprecationVersion, GLSLFeature::ArraysOfArrays);
}

} // namespace

// ES compares names with their case, desktop without it. Both outputs are written only when a row
// matches.
bool LookupLayoutQualifier(const GLSLCompilerData *Data, const char *Name, uint32_t *IdOut,
                           uint8_t *StandaloneOut) {
  // Null Data is treated as desktop, so the whole table is searched and case is ignored.
  bool Es = Data && Data->languageProfile == 1;
  // The order of the rows matters: in ES the first row with an id of LQ_Component or above ends
  // the search, so an ES qualifier placed after such a row would never be found.
  for (const LayoutQualifierRow &Row : LayoutQualifierRows)
    if (Es && Row.id >= LQ_Component)
      break; // the desktop-only ids end the table
    else if (Es ? !std::strcmp(Row.name, Name) : !strcasecmp(Row.name, Name)) {
      *IdOut = Row.id;
      *StandaloneOut = Row.standalone;
      return true;
    }
  return false;
}

const char *LayoutQualifierName(uint32_t Id) {
  for (const LayoutQualifierRow &Row : LayoutQualifierRows)
    if (Row.id == Id)
      return Row.name;
  return nullptr;
}

// Puts the new dimensions in front of the sizes already there: with *Sizes {4} and new dimensions
// [2][3] the result is {2, 3, 4} and a count of 3. A size of -1 stands for an unsized dimension. A
// result of 0 is no sure sign of failure, since a call without old or new dimensions returns it
// too.
uint32_t ASTCheckArraySizes(ParseContext *Context, const ScannerToken *Name,
                            const ArraySpecifierValue *Dimensions, bool SizeRequired,
                            uint32_t *Count, int32_t **Sizes, ParseTreeNode *SideNode) {
  GLSLInfoLog *Log = Context->log;
  const ArrayDimensionNode *First = Dimensions ? Dimensions->first : nullptr;
  const ScannerToken *At = First ? First->token : Name;
  if (SizeRequired)
    for (uint32_t I = 0; I < *Count; ++I)
      if ((*Sizes)[I] < 0) {
        // The unsized entry becomes 1 in the caller's own array, so the work goes on with a usable
        // size after the message.
        InfoLogAddDiagAt(Log, At, DiagId::ArraySizeMustBeDeclared);
        (*Sizes)[I] = 1;
      }
  uint32_t New = Dimensions ? Dimensions->count : 0;
  // One old and one new dimension already make two and need the feature or the extension. The
  // message does not end the call, and the sizes are still merged. The sum is taken in 64 bits so
  // that it cannot wrap.
  if (!arraysOfArraysAvailable(Context) &&
      !CheckAndMarkExtension(EXT_ARB_arrays_of_arrays, Context->enabledExtensions,
                             Context->usedExtensions) &&
      uint64_t(*Count) + New > 1)
    InfoLogAddDiagAt(Log, At, DiagId::MultiDimensionalArrays);
  if (!New)
    return *Count;
  auto *Merged = static_cast<int32_t *>(
      AllocParserRecord(Context, (size_t(New) + *Count + 2) * sizeof(int32_t)));
  if (!Merged)
    return 0;
  const char *Text = Name && Name->text ? Name->text : nullptr;
  uint32_t Made = 0;
  // Made is both the next slot to fill and the number of sizes accepted so far, which the early
  // return below relies on.
  for (const ArrayDimensionNode *D = First; D; D = D->next, ++Made) {
    int32_t Size = -1;
    if (D->size) {
      // Constant expressions were folded as they were built: a size
      // without a value is no constant expression, nor one whose value
      // came from a variable.
      int32_t Value = 0;
      bool Known = !IsNotConstantExpression(Context, D->size) &&
                   GetConstantIntValue(Context, D->size, &Value);
      // A known 0 or negative value gets the message, and so does an expression without a constant
      // value unless its own error was reported. In that last case the loop goes on with a
      // substitute size.
      if ((Known && Value < 1) || (!Known && !arraySizeReported(D->size))) {
        if (Text)
          InfoLogAddDiagAt(Log, D->token, DiagId::ArraySizeNotPositive, Text);
        else
          InfoLogAddDiagAt(Log, D->token, DiagId::ArraySizeNotPositiveUnnamed);
        *Sizes = Merged;
        *Count = Made;
        // The caller is left with the sizes accepted before the bad one, without the old ones:
        // [2][0] gives {2} and 1, and a bad first dimension gives a count of 0.
        return Made;
      }
      Size = Known ? Value : (SizeRequired ? 1 : -1);
      // A folded size's side statements run before the declaration.
      ParseTreeNode *Expression = D->size;
      // Only a leaf whose single child is a folded group carries such statements. Without a
      // SideNode the group stays where it is.
      if (SideNode && Expression->kind == PNK_Leaf && Expression->childCount == 1 &&
          Expression->children[0] && Expression->children[0]->kind == PNK_FoldedGroup) {
        ParseTreeNode *Group = TakeChildAt(Context, Expression, 0);
        if (!Group || !ASTAddChild(Log, SideNode, Group))
          return 0;
      }
    } else if (SizeRequired) {
      InfoLogAddDiagAt(Log, D->token, DiagId::ArraySizeMustBeDeclared);
      // Unlike an old unsized entry, an empty new dimension ends the call, and the merged list is
      // not handed to the caller.
      return 0;
    }
    Merged[Made] = Size;
  }
  // The old sizes move up behind the new ones, so New must still be the number of slots filled by
  // the loop above.
  for (uint32_t I = 0; I < *Count; ++I)
    Merged[New + I] = (*Sizes)[I];
  *Sizes = Merged;
  *Count += New;
  return *Count;
}

// Adds Effects to the type's holder, which is made on the first call and reused later, so the
// effects of several calls gather in one node. The holder takes its token and symbol id from the
// first dimension whose size is a leaf with a symbol; a call without such a dimension is an
// internal error.
bool ASTKeepSizeEffects(ParseContext *Context, DeclaredType *Type, const ArraySpecifierValue *Array,
                        ParseTreeNode *Effects) {
  const ParseTreeNode *Size = nullptr;
  for (const ArrayDimensionNode *D = Array ? Array->first : nullptr; D && !Size; D = D->next)
    if (D->size && D->size->kind == PNK_Leaf && D->size->symbolId)
      Size = D->size;
  if (!Size)
    return CountInternalError(Context->log);
  ParseTreeNode *Holder = Type->sizeEffects;
  if (!Holder) {
    Holder = ASTCreateNode(Context, PNK_Leaf, Size->token);
    if (!Holder)
      return false;
    Holder->symbolId = Size->symbolId;
    Type->sizeEffects = Holder;
  }
  return ASTAddChild(Context->log, Holder, Effects);
}

// The first holder becomes *Into itself, not a copy, so later merges add to that same node.
// Merging A and then B leaves *Into at A, with B's children moved there.
bool ASTMergeSizeEffects(ParseContext *Context, ParseTreeNode **Into, ParseTreeNode *Holder) {
  if (!Holder)
    return true;
  if (!*Into) {
    *Into = Holder;
    return true;
  }
  return MoveFirstChildren(Context->log, Holder, Holder->childCount, *Into);
}

// Looks the name up in its internal form and appends the symbol id at the tail, which keeps the
// written order. A name listed twice gets two nodes.
bool ASTAddSubroutineToList(ParseContext *Context, TypeQualifierSet *Qualifier,
                            const ScannerToken *Name) {
  const char *Text = Name && Name->text ? Name->text : "";
  char *Internal = MakeSubroutineTypeName(Text);
  if (!Internal)
    return CountOutOfMemory(Context->log);
  SymbolId Id = 0;
  void *Record = SymTabFindByName(Context->programTable, Internal, &Id, false);
  // The internal name is needed for the lookup alone; freeing it before the result is tested
  // covers the failing paths too.
  std::free(Internal);
  if (!Record || !Id) {
    InfoLogAddDiagAt(Context->log, Name, DiagId::NotASubroutine, Text);
    return false;
  }
  auto *Node =
      static_cast<SubroutineListNode *>(AllocParserRecord(Context, sizeof(SubroutineListNode)));
  if (!Node)
    return false;
  // Only the id is set here: the tail walk needs the record's next to be null as allocated.
  Node->id = Id;
  SubroutineListNode **Tail = &Qualifier->subroutineTypes;
  while (*Tail)
    Tail = &(*Tail)->next;
  *Tail = Node;
  return true;
}

// The size of an instance array of one dimension. A size that is no
// positive constant integer gets the message a plain array's size gets
// and sets Refused; without one sized dimension, or for a size whose
// expression reported its own error, the result is false alone (the
// redeclaration's own message follows, so no refusal goes unsaid).
static bool constantInstanceSize(ParseContext *Context, const ScannerToken *InstanceName,
                                 const ArraySpecifierValue *InstanceArray, int32_t *Size,
                                 bool *Refused) {
  *Refused = false;
  const ArrayDimensionNode *Dimension = InstanceArray ? InstanceArray->first : nullptr;
  // An array of arrays ends here without a message and with Refused false, so the caller's own
  // message is the one given.
  if (!Dimension || !Dimension->size || InstanceArray->count != 1)
    return false;
  bool Known = !IsNotConstantExpression(Context, Dimension->size) &&
               GetConstantIntValue(Context, Dimension->size, Size);
  if (Known && *Size > 0)
    return true;
  if (!Known && arraySizeReported(Dimension->size))
    return false;
  const char *Name = InstanceName && InstanceName->text ? InstanceName->text : "";
  InfoLogAddDiagAt(Context->log, Dimension->token, DiagId::ArraySizeNotPositive, Name);
  *Refused = true;
  return false;
}

// Blocks of another name pass at once. For gl_PerVertex the storage decides which instance name
// and array form are allowed, and a sized gl_out also leaves its size in the context.
bool ASTCheckPerVertexRedeclaration(ParseContext *Context, uint32_t Stage,
                                    const ScannerToken *BlockName, uint32_t Storage,
                                    const ScannerToken *InstanceName,
                                    const ArraySpecifierValue *InstanceArray) {
  if (!BlockName || !BlockName->text || std::strcmp(BlockName->text, "gl_PerVertex"))
    return true;
  // GLSL 4.10 section 7.1 (and GL_ARB_separate_shader_objects) brought the
  // redeclaration of the built-in blocks; before it they are fixed.
  if (ContextApi(Context) == 0 &&
      !ContextFeatureAvailable(Context, GLSLFeature::SeparateShaderObjects) &&
      !ContextExtension(Context, EXT_ARB_separate_shader_objects)) {
    InfoLogAddDiagAt(Context->log, BlockName, DiagId::PerVertexRedeclarationVersion,
                     static_cast<int>(versionWordFirst(
                         getFeatureVersionWord(0, GLSLFeature::SeparateShaderObjects))));
    return false;
  }
  const char *Instance = InstanceName && InstanceName->text ? InstanceName->text : nullptr;
  auto Named = [&](const char *Text) { return Instance && !std::strcmp(Instance, Text); };
  const ArrayDimensionNode *Dimension = InstanceArray ? InstanceArray->first : nullptr;
  // Only a single pair of empty brackets counts: gl_in[] is unsized in this sense, gl_in[][] is
  // not.
  bool Unsized = Dimension && !Dimension->size && InstanceArray->count == 1;
  DiagId Error;
  switch (Storage) {
  case GSQ_VertexOut:
    // Without an instance name the block is accepted, and so is a named one in a stage other than
    // these three, which have messages of their own.
    if (!Instance || (Stage != 0 && Stage != 3 && Stage != 5))
      return true;
    Error = Stage == 0   ? DiagId::PerVertexOutVertex
            : Stage == 3 ? DiagId::PerVertexOutGeometry
                         : DiagId::PerVertexOutEvaluation;
    break;
  case GSQ_TessCtrlOut: {
    if (Named("gl_out") && Unsized)
      return true;
    // GLSL 4.10 sections 4.3.6 and 7.1: gl_out may also be sized, to the
    // vertices layout's count (declared before or after it).
    int32_t Size = 0;
    bool Refused = false;
    // The name is tested first, so a wrongly named instance gets the message about the control
    // output and none about its size.
    if (Named("gl_out") && Context->compilerData &&
        constantInstanceSize(Context, InstanceName, InstanceArray, &Size, &Refused)) {
      if (!CheckTessControlOutputSize(Context, InstanceName, Instance, Size))
        return false;
      // Stored only after the check has accepted the size; gl_out[] returns earlier and leaves the
      // field as it was.
      Context->tessControlOutputBlockSize = Size;
      return true;
    }
    // The size already has its message, so the general one is left out.
    if (Refused)
      return false;
    Error = DiagId::PerVertexOutControl;
    break;
  }
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn: {
    if (!Named("gl_in")) {
      Error = DiagId::PerVertexInTessellationName;
      break;
    }
    // gl_in stays the array it is built in: unsized, or sized by
    // gl_MaxPatchVertices, written as the constant or as its value (as any
    // input array of these stages).
    if (Unsized)
      return true;
    int32_t Value = 0;
    bool Refused = false;
    bool Sized = Context->compilerData &&
                 constantInstanceSize(Context, InstanceName, InstanceArray, &Value, &Refused);
    // With a limit of 32, gl_in[32] passes, gl_in[16] gets the tessellation size message below,
    // and gl_in[0] was already refused as not positive.
    if (Sized && Value == Context->compilerData->builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES])
      return true;
    if (Refused)
      return false;
    Error = DiagId::PerVertexInTessellationSize;
    break;
  }
  case GSQ_GeometryIn: {
    if (Named("gl_in") && Unsized)
      return true;
    // GLSL 1.50 section 4.3.8.1: a size must be the input primitive's
    // vertex count, checked as that of any sized geometry input array.
    int32_t Size = 0;
    bool Refused = false;
    if (Named("gl_in") && Context->compilerData &&
        constantInstanceSize(Context, InstanceName, InstanceArray, &Size, &Refused))
      return CheckGeometryInputSize(Context, InstanceName, Instance, Size);
    if (Refused)
      return false;
    Error = DiagId::PerVertexInGeometry;
    break;
  }
  // Other storages have no rule here, so the redeclaration passes.
  default:
    return true;
  }
  InfoLogAddDiagAt(Context->log, InstanceName ? InstanceName : BlockName, Error);
  return false;
}

} // namespace pxc

namespace pxc {

// Appends a parameter at the tail of the header's list and counts it. A lone unnamed void adds
// nothing, so f(void) keeps a count of 0.
bool ASTAddFunctionParameter(ParseContext *Context, FunctionHeader *Header, ScannerToken *Name,
                             const FullySpecifiedType &Type) {
  GLSLInfoLog *Log = Context->log;
  if (Type.type.typeSpecifier == GTS_Void) {
    if (Name) {
      // A named void gets two messages, one at its name and one at the function, and is still
      // appended.
      InfoLogAddDiagAt(Log, Name, DiagId::IllegalVoid, Name->text ? Name->text : "");
      InfoLogAddDiagAt(Log, Header->name, DiagId::VoidArgument);
    } else if (!Header->parameterCount) {
      return true; // f(void)
    } else {
      // Reached by f(int, void): the count is already 1, so this void is an error, yet it joins
      // the list as a parameter.
      InfoLogAddDiagAt(Log, Header->name, DiagId::VoidArgument);
    }
  }
  auto *Parameter =
      static_cast<ParameterRecord *>(AllocParserRecord(Context, sizeof(ParameterRecord)));
  if (!Parameter)
    return false;
  Parameter->type = Type;
  Parameter->name = Name;
  if (Header->last)
    Header->last->next = Parameter;
  else
    Header->first = Parameter;
  Header->last = Parameter;
  ++Header->parameterCount;
  return true;
}

} // namespace pxc
