//===- UseMarking.cpp - Reads, writes and the output-write rules ----------===//
#include "glsl/frontend/sema/UseMarking.h"
#include "glsl/frontend/support/ShaderStages.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdarg>
#include <vector>

namespace pxc {

namespace {

// Built-in ids of the variables these rules name.
enum : uint32_t {
  // These are compared with the builtinId of symbol records, so each value must stay equal to the
  // one the built-in's declaration carries.
  IdPosition = 1,
  IdPointSize = 2,
  IdClipVertex = 3,
  IdFragCoord = 4,
  IdFragColor = 6,
  IdFragData = 7,
  IdFragDepth = 8,
  IdFrontColor = 61,
  IdBackColor = 62,
  IdFrontSecondaryColor = 63,
  IdBackSecondaryColor = 64,
  IdTexCoord = 65,
  IdFogFragCoord = 66,
  IdPrimitiveId = 106,
  IdPrimitiveIdIn = 107,
  IdPositionPerVertex = 108,
  IdClipDistance = 113,
  IdInvocationId = 128,
  IdSampleId = 157,
  IdSamplePosition = 158,
  IdSampleMaskIn = 159,
  IdSampleMask = 160,
  IdLastFragData = 169,
};

// The kinds of fragment output that exclude each other. CheckFragmentOutputWrite reports a shader
// that sets more than one of these bits.
constexpr uint32_t kFragmentOutputBits = BIWB_FragColor | BIWB_FragData | BIWB_FragmentOutput;

// Maps a built-in to the bit that records its writes. Both position ids share one bit, and an
// untracked built-in gives 0, which can be or-ed into the write set without effect.
uint32_t writeBitOf(uint32_t BuiltInId) {
  switch (BuiltInId) {
  case IdPosition:
  case IdPositionPerVertex:
    return BIWB_Position;
  case IdPointSize:
    return BIWB_PointSize;
  case IdClipVertex:
    return BIWB_ClipVertex;
  case IdFrontColor:
    return BIWB_FrontColor;
  case IdBackColor:
    return BIWB_BackColor;
  case IdFrontSecondaryColor:
    return BIWB_FrontSecondaryColor;
  case IdBackSecondaryColor:
    return BIWB_BackSecondaryColor;
  case IdTexCoord:
    return BIWB_TexCoord;
  case IdFragColor:
    return BIWB_FragColor;
  case IdFragData:
    return BIWB_FragData;
  case IdFragDepth:
    return BIWB_FragDepth;
  case IdFogFragCoord:
    return BIWB_FogFragCoord;
  case IdClipDistance:
    return BIWB_ClipDistance;
  case IdSampleMask:
    return BIWB_SampleMask;
  default:
    return 0;
  }
}

// Null when the context has no compiler data; callers then skip whatever they would have recorded
// in the state.
GLSLCompilerState *markingState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

// The variable behind the node's symbol; result symbols of expressions
// (compiler-made) are not variables the rules concern.
FullySpecifiedType *markingVariable(ParseContext *Context, const ParseTreeNode *Node,
                                    SymbolId *IdOut = nullptr) {
  if (!Node || !Node->symbolId)
    return nullptr;
  FullySpecifiedType *Record = ResolveSymbolRecord(Context, Node->symbolId, IdOut);
  return Record && !(Record->usageFlags & UF_CompilerMade) ? Record : nullptr;
}

// Node must not be null. A symbol without a name gives an empty string, because the result goes
// straight into a message.
const char *markingName(ParseContext *Context, const ParseTreeNode *Node) {
  SymbolId Id = 0;
  ResolveSymbolRecord(Context, Node->symbolId, &Id);
  const char *Name = SymTabGetSymbolName(Context->programTable, Id);
  return Name ? Name : "";
}

// Tells MarkVariableUses which null children are legal: any child of a for, an if or a statement
// list, but only the second child of a while or do-while.
bool childMayBeMissing(uint32_t Kind, uint32_t Index) {
  return Kind == PNK_For || Kind == PNK_If || Kind == PNK_StatementList ||
         ((Kind == PNK_While || Kind == PNK_DoWhile) && Index == 1);
}

// The read rules of one identifier or call: false when one failed.
bool markRead(ParseContext *Context, ParseTreeNode *Node) {
  SymbolId Id = 0;
  FullySpecifiedType *Record = markingVariable(Context, Node, &Id);
  if (!Record)
    return true;
  WarnUninitialisedUse(Context, Node, Record);
  MarkUsedInShader(Context, Id, Record, UF_Read);
  // Under profile 0, a gl_FragCoord record tied to one shader may be read only from that shader.
  // Declared in shader 0 and read by a token of unit 1, it is an error; a negative declaring
  // shader exempts the record.
  if (Node->kind == PNK_Leaf && Record->builtinId == IdFragCoord && Context->compilerData &&
      Context->compilerData->languageProfile == 0 && Record->declaringShader >= 0 && Node->token &&
      Record->declaringShader != static_cast<int32_t>(Node->token->unitIndex)) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::FragCoordNotRedeclaredHere);
    return false;
  }
  // For a read, the first call still notes the built-in's id, the use of the primitive id and a
  // missing extension, while the second returns at once.
  return CheckBuiltInWrite(Context, Node, false) && CheckFragmentOutputWrite(Context, Node, false);
}

} // namespace

// Hands its arguments on as a va_list, since a variadic call cannot forward them directly. A null
// Node reports without a token.
void InfoLogAddErrorAtNode(GLSLInfoLog *Log, const ParseTreeNode *Node, DiagId Id, ...) {
  va_list Args;
  va_start(Args, Id);
  InfoLogAddDiagAtV(Log, Node ? Node->token : nullptr, Id, Args);
  va_end(Args);
}

// Turns an lvalue status into its message. Four storage qualifiers are named in the text, other
// unassignable values get the general wording, and a status with no message here counts as an
// internal error.
void ReportLValueError(GLSLInfoLog *Log, const ParseTreeNode *Node, uint32_t Kind, uint32_t Storage,
                       const char *Text) {
  if (Kind == LVS_NotAssignable) {
    if (Storage == GSQ_Const || Storage == GSQ_Uniform || Storage == GSQ_PixelLocalIn ||
        Storage == GSQ_VertexIn)
      InfoLogAddErrorAtNode(Log, Node, DiagId::LValueRequiredStorage, Text,
                            StorageQualifierText(Storage));
    else
      InfoLogAddErrorAtNode(Log, Node, DiagId::LValueRequired, Text);
  } else if (Kind == LVS_RepeatedSwizzle) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::LValueDuplicateSwizzle, Text);
  } else {
    CountInternalError(Log);
  }
}

namespace {

// A stack of nodes whose first kLocal entries need no allocation.
class PendingNodes {
public:
  bool empty() const { return Count == 0; }
  void push(ParseTreeNode *Node) {
    if (Count < kLocal)
      Local[Count] = Node;
    else
      Spilled.push_back(Node);
    // Count covers both stores, so the 33rd entry, at index 32, is the first to go to Spilled.
    ++Count;
  }
  // The stack must not be empty. Decrementing first turns the count into the index of the top
  // entry: from 33 it becomes 32 and the entry comes from Spilled, from 32 it becomes 31 and comes
  // from Local. Spilled is therefore empty whenever 32 or fewer entries are held.
  ParseTreeNode *pop() {
    --Count;
    if (Count < kLocal)
      return Local[Count];
    ParseTreeNode *Node = Spilled.back();
    Spilled.pop_back();
    return Node;
  }

private:
  static constexpr size_t kLocal = 32;
  // Left uninitialised to keep construction cheap; only slots below Count are read.
  ParseTreeNode *Local[kLocal];
  std::vector<ParseTreeNode *> Spilled;
  size_t Count = 0;
};

} // namespace

// Applies the read rules to the identifiers and calls below Node. They run on children as these
// are met, so Node itself is not judged: a lone identifier passed as the root gets no read mark
// here. A failed rule makes the result false, but the walk goes on so that later faults are
// reported too.
bool MarkVariableUses(ParseContext *Context, ParseTreeNode *Node) {
  if (!Node)
    return true;
  bool Ok = true;
  // Walks the subtree with an explicit stack; subtrees marked before are
  // not entered again. Every expression is marked, most from a handful of
  // nodes: the stack's first slots are local.
  PendingNodes Pending;
  Pending.push(Node);
  GLSLCompilerState *State = markingState(Context);
  uint64_t *Visits = State ? State->useMarkingVisits : nullptr;
  while (!Pending.empty()) {
    ParseTreeNode *Parent = Pending.pop();
    if (Visits)
      ++*Visits;
    // The first child of an assignment is its target, which is written and not read. It is skipped
    // with everything below it, so for a[i] = b only b is visited here.
    uint32_t First = Parent->kind == PNK_Assign ? 1 : 0;
    // The test comes before the decrement, so the unsigned index cannot wrap inside the body: with
    // three children and First at 1 it visits 2, then 1. Pushing from the right makes the leftmost
    // child the next one popped.
    for (uint32_t I = Parent->childCount; I-- > First;) {
      ParseTreeNode *Child = Parent->children[I];
      if (!Child) {
        // A hole anywhere else means a malformed tree: the walk stops and Node stays unmarked.
        if (!childMayBeMissing(Parent->kind, I))
          return CountInternalError(Context->log);
        continue;
      }
      if (Child->mark & kNodeUsesMarked)
        continue;
      if ((Child->kind == PNK_Leaf || Child->kind == PNK_Call) && !markRead(Context, Child))
        Ok = false;
      Pending.push(Child);
    }
  }
  // Only the root is marked, and also after a failed rule. A later walk from an enclosing
  // expression then skips this subtree and does not repeat its messages.
  Node->mark |= kNodeUsesMarked;
  return Ok;
}

// Follows a written expression through its first children down to the variable: for v[i].x the
// member selection, the index, then v. Each variable met is marked assigned. TargetJudged leaves
// out only the rule checks of the top level, not its marking.
bool MarkWrittenChain(ParseContext *Context, ParseTreeNode *Target, bool TargetJudged) {
  bool Ok = true;
  GLSLCompilerState *State = markingState(Context);
  const ParseTreeNode *Parent = nullptr;
  // Parent trails one level behind, so that the check of gl_FragData in gl_FragData[3] receives
  // the index node above it.
  for (ParseTreeNode *Level = Target; Level;
       Parent = Level, Level = Level->childCount ? Level->children[0] : nullptr) {
    SymbolId Id = 0;
    if (FullySpecifiedType *Record = markingVariable(Context, Level, &Id)) {
      MarkUsedInShader(Context, Id, Record, UF_Assigned);
      uint32_t Storage = Record->type.storageQualifier;
      // Only writes to stage outputs matter here; a precise local does not set the flag.
      if (Record->type.precise && State &&
          (Storage == GSQ_VertexOut || Storage == GSQ_FragmentOut || Storage == GSQ_TessCtrlOut))
        State->preciseOutput = 1;
    }
    if (!(TargetJudged && Level == Target)) {
      // Each check stands before "&& Ok" so that it runs even after an earlier one failed. The
      // built-in check must come first, because it sets the write bits that the next two read.
      Ok = CheckBuiltInWrite(Context, Level, true) && Ok;
      Ok = CheckFragmentOutputWrite(Context, Level, true, Parent) && Ok;
      Ok = CheckPixelLocalStorageWrite(Context, Level, true) && Ok;
      Ok = CheckPerVertexOutputWrite(Context, Level, true) && Ok;
    }
    // A failed rule makes the write an error: the levels below are not
    // judged again.
    if (!Ok || (Level->kind != PNK_FieldSelection && Level->kind != PNK_Index))
      break;
  }
  return Ok;
}

// Marks an argument by the qualifier of the parameter it is passed to. The record is flagged as
// written for every qualifier, including in; the switch then decides whether it also counts as
// assigned, read or both. A node without a variable, such as an expression's result, passes with
// no check.
bool MarkLValue(ParseContext *Context, ParseTreeNode *Node, uint32_t ParameterQualifier) {
  SymbolId Id = 0;
  FullySpecifiedType *Record = markingVariable(Context, Node, &Id);
  if (!Record)
    return true;
  MarkUsedInShader(Context, Id, Record, UF_Written);
  bool Write = false;
  switch (ParameterQualifier) {
  case GPQ_Out:
    Record->usageFlags |= UF_Assigned;
    Write = true;
    break;
  case GPQ_InOut:
    Record->usageFlags |= UF_Assigned | UF_Read;
    // An inout argument needs a resolvable symbol on each direct child; one that is missing counts
    // as an internal error and ends the marking early.
    for (uint32_t I = 0; I < Node->childCount; ++I) {
      ParseTreeNode *Child = Node->children[I];
      FullySpecifiedType *ChildRecord = Child && Child->symbolId
                                            ? ResolveSymbolRecord(Context, Child->symbolId, nullptr)
                                            : nullptr;
      if (!ChildRecord)
        return CountInternalError(Context->log);
      uint32_t Storage = ChildRecord->type.storageQualifier;
      // Relies on the pixel local qualifiers being contiguous in the enumeration.
      if (Storage >= GSQ_PixelLocal && Storage <= GSQ_PixelLocalOut &&
          !CheckPixelLocalStorageWrite(Context, Child, true))
        return false;
    }
    Write = true;
    break;
  case GPQ_In:
    WarnUninitialisedUse(Context, Node, Record);
    Record->usageFlags |= UF_Read;
    break;
  default:
    CountInternalError(Context->log);
    break;
  }
  // Brings the record's size in line with its outermost dimension: sizes of 4 and 2 give 4.
  if (Record->arrayKind == AK_Sized && Record->type.arrayDimensionCount && Record->type.arraySizes)
    Record->arraySize = Record->type.arraySizes[0];
  bool Ok = CheckBuiltInWrite(Context, Node, Write);
  Ok = CheckFragmentOutputWrite(Context, Node, Write) && Ok;
  Ok = CheckPixelLocalStorageWrite(Context, Node, Write) && Ok;
  return CheckPerVertexOutputWrite(Context, Node, Write) && Ok;
}

// Records a use of a built-in and, for a write, applies its rules. It is called for reads as well.
// Broken rules are reported in the log while the result stays 1, so callers cannot learn of them
// from the return value; only a failure to extend the id list returns early with another result.
int CheckBuiltInWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record || !(Record->usageFlags & UF_BuiltIn))
    return 1;
  GLSLCompilerState *State = markingState(Context);
  SymbolId Id = 0;
  ResolveSymbolRecord(Context, Node->symbolId, &Id);
  if (State && !SymbolIdListAppend(&State->builtInIds, Id))
    return CountOutOfMemory(Context->log);
  uint32_t BuiltIn = Record->builtinId;
  if (!Write && State && (BuiltIn == IdPrimitiveId || BuiltIn == IdPrimitiveIdIn))
    State->primitiveIdRead = 1;
  // Stands before the test of Write because reading the variable needs the extension too.
  if (BuiltIn == IdLastFragData && !ContextExtension(Context, EXT_EXT_shader_framebuffer_fetch))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::NeedsExtensionNamed,
                          markingName(Context, Node),
                          getExtensionName(EXT_EXT_shader_framebuffer_fetch));
  if (!Write)
    return 1;
  // These are inputs, so the write is reported and leaves the set of written built-ins untouched.
  if (BuiltIn == IdSampleId || BuiltIn == IdSamplePosition || BuiltIn == IdSampleMaskIn) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::WriteToInputVariable,
                          markingName(Context, Node));
    return 1;
  }
  uint32_t Bit = writeBitOf(BuiltIn);
  // Tested against the bits of earlier writes, before this one is added. Checking both directions
  // makes the order of the two writes irrelevant.
  if ((Bit == BIWB_ClipVertex && (Context->builtInWrites & BIWB_ClipDistance)) ||
      (Bit == BIWB_ClipDistance && (Context->builtInWrites & BIWB_ClipVertex)))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::ClipVertexAndClipDistance);
  Context->builtInWrites |= Bit;
  return 1;
}

// Applies the rules for fragment outputs to a write and has no effect for a read. Call it after
// CheckBuiltInWrite on the same node, which supplies the bits for gl_FragColor and gl_FragData.
int CheckFragmentOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write,
                             const ParseTreeNode *Indexing) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record || !Write)
    return 1;
  uint32_t Storage = Record->type.storageQualifier;
  // All user-declared outputs share one bit, so writing several of them is not a conflict; mixing
  // them with a built-in output is.
  if (Storage == GSQ_FragmentOut && !(Record->usageFlags & UF_BuiltIn))
    Context->builtInWrites |= BIWB_FragmentOutput;
  uint32_t Outputs = Context->builtInWrites & kFragmentOutputBits;
  // Subtracting 1 and masking removes the lowest set bit, so the result is nonzero only when two
  // or more kinds were written. For example, 6 & 5 leaves 4, while 4 & 3 leaves 0.
  if (Outputs & (Outputs - 1))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::MoreThanOneFragmentOutput);
  if (Record->builtinId == IdFragData || Record->builtinId == IdLastFragData) {
    const GLSLCompilerData *Data = Context->compilerData;
    // One buffer unless the language version or the extension sizes the array by the draw buffer
    // limit.
    uint32_t Count = 1;
    if (Data &&
        (isFeatureAvailable(Data->languageProfile, Context->languageVersion,
                            Data->deprecationVersion, GLSLFeature::FragDataSizedByDrawBuffers) ||
         ContextExtension(Context, EXT_EXT_draw_buffers)))
      Count = static_cast<uint32_t>(Data->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS]);
    // The array is declared with the driver's draw buffers; what a write
    // makes active is up to its constant index. Without one the write may
    // stay within the supported buffers.
    int32_t Index = 0;
    // The message gives the size the index would need: index 3 with one buffer reports 4 against
    // 1.
    if (Indexing && Indexing->kind == PNK_Index && Indexing->childCount == 2 &&
        GetConstantIntValue(Context, Indexing->children[1], &Index) && Index >= 0 &&
        uint32_t(Index) >= Count)
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::DrawBufferArrayTooLarge,
                            markingName(Context, Node), static_cast<unsigned>(Index) + 1, Count);
  }
  if (Storage == GSQ_Buffer)
    if (GLSLCompilerState *State = markingState(Context))
      State->bufferWritten = 1;
  return 1;
}

// Tracks whether pixel local storage was written before any fragment output. It reads the output
// bits, so it has to follow the two checks that set them for the same node.
int CheckPixelLocalStorageWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  GLSLCompilerState *State = markingState(Context);
  if (!Record || !Write || !State)
    return 1;
  bool OutputWritten = Context->builtInWrites & kFragmentOutputBits;
  uint32_t Storage = Record->type.storageQualifier;
  if (Storage == GSQ_PixelLocal || Storage == GSQ_PixelLocalOut) {
    State->plsWritten = 1;
    // Set only while no output has been written. A storage write followed by an output write is
    // therefore reported below, whereas the reverse order leaves the flag clear.
    if (!OutputWritten)
      State->plsWrittenFirst = 1;
  }
  if (!OutputWritten)
    return 1;
  // With the extension the mix is allowed, and clearing the flag also drops the earlier storage
  // write from later checks.
  if (ContextExtension(Context, EXT_EXT_shader_pixel_local_storage2))
    State->plsWrittenFirst = 0;
  else if (State->plsWrittenFirst)
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::PixelLocalStorageAndOutputs);
  return 1;
}

namespace {

// A node of one child that names the value its child names.
bool isWrapper(const ParseTreeNode *Node) {
  // The child is tested for null here so that callers can step into it without a test of their
  // own.
  return Node && (Node->kind == PNK_Parenthesised || Node->kind == PNK_Sequence) &&
         Node->childCount == 1 && Node->children[0];
}

// The table returns untyped data, so the kind is checked before the variable's flags are read.
bool namesErrorValue(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node->symbolId)
    return false;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Node->symbolId));
  return Record && Record->kind == SK_Variable && (Record->usageFlags & UF_ErrorValue);
}

// Whether a write reaching the per-vertex output named by Leaf picks its
// vertex by gl_InvocationID: the leaf must be the operand of an index by
// that very identifier. A write of the whole array has no vertex index.
// Not judged: an index whose symbol does not resolve, and a use of the
// whole array whose fault was reported already (an operation typed after
// an error).
bool writtenAtInvocation(ParseContext *Context, const ParseTreeNode *Leaf) {
  const ParseTreeNode *Operand = Leaf;
  const ParseTreeNode *Parent = Leaf->parent;
  // Operand climbs along with Parent, because in (v)[i] the first child of the index is the
  // parenthesised node and not the leaf.
  while (isWrapper(Parent))
    Operand = Parent, Parent = Parent->parent;
  // Reached by a whole-array use, and also when the leaf is not the indexed operand, for instance
  // inside another array's index.
  if (!Parent || Parent->kind != PNK_Index || !Parent->childCount || Parent->children[0] != Operand)
    return Parent && namesErrorValue(Context, Parent);
  if (Parent->childCount < 2)
    return true;
  const ParseTreeNode *Index = Parent->children[1];
  while (isWrapper(Index))
    Index = Index->children[0];
  if (!Index || !Index->symbolId)
    return true;
  FullySpecifiedType *IndexRecord = ResolveSymbolRecord(Context, Index->symbolId, nullptr);
  // The index must be the identifier itself, parentheses aside. A resolvable expression such as
  // gl_InvocationID + 0 is not a leaf and is refused, even if its value is the same.
  return !IndexRecord || (Index->kind == PNK_Leaf && IndexRecord->builtinId == IdInvocationId &&
                          (IndexRecord->usageFlags & UF_BuiltIn));
}

} // namespace

// Finds the variable under Node by itself, whatever level it is given. It returns 0 for a broken
// rule, which makes MarkWrittenChain stop; without that, a bad v[0].x would be reported again at
// each level below.
int CheckPerVertexOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  if (!Write)
    return 1;
  // Down the written chain (members, indexes, parentheses) to the variable.
  ParseTreeNode *Level = Node;
  while (Level &&
         (Level->kind == PNK_FieldSelection || Level->kind == PNK_Index || isWrapper(Level)) &&
         Level->childCount)
    Level = Level->children[0];
  // A chain that does not end in an identifier names no per-vertex output, so there is nothing to
  // judge.
  if (!Level || Level->kind != PNK_Leaf)
    return 1;
  FullySpecifiedType *Record = markingVariable(Context, Level);
  if (!Record || Record->type.storageQualifier != GSQ_TessCtrlOut ||
      writtenAtInvocation(Context, Level))
    return 1;
  InfoLogAddErrorAtNode(Context->log, Level, DiagId::PerVertexOutputIndex);
  return 0;
}

} // namespace pxc
