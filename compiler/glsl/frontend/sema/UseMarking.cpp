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
  kIdPosition = 1,
  kIdPointSize = 2,
  kIdClipVertex = 3,
  kIdFragCoord = 4,
  kIdFragColor = 6,
  kIdFragData = 7,
  kIdFragDepth = 8,
  kIdFrontColor = 61,
  kIdBackColor = 62,
  kIdFrontSecondaryColor = 63,
  kIdBackSecondaryColor = 64,
  kIdTexCoord = 65,
  kIdFogFragCoord = 66,
  kIdPrimitiveId = 106,
  kIdPrimitiveIdIn = 107,
  kIdPositionPerVertex = 108,
  kIdClipDistance = 113,
  kIdInvocationId = 128,
  kIdSampleId = 157,
  kIdSamplePosition = 158,
  kIdSampleMaskIn = 159,
  kIdSampleMask = 160,
  kIdLastFragData = 169,
};

constexpr uint32_t kFragmentOutputBits = kWritesFragColor | kWritesFragData | kWritesFragmentOutput;

uint32_t writeBitOf(uint32_t BuiltInId) {
  switch (BuiltInId) {
  case kIdPosition:
  case kIdPositionPerVertex:
    return kWritesPosition;
  case kIdPointSize:
    return kWritesPointSize;
  case kIdClipVertex:
    return kWritesClipVertex;
  case kIdFrontColor:
    return kWritesFrontColor;
  case kIdBackColor:
    return kWritesBackColor;
  case kIdFrontSecondaryColor:
    return kWritesFrontSecondaryColor;
  case kIdBackSecondaryColor:
    return kWritesBackSecondaryColor;
  case kIdTexCoord:
    return kWritesTexCoord;
  case kIdFragColor:
    return kWritesFragColor;
  case kIdFragData:
    return kWritesFragData;
  case kIdFragDepth:
    return kWritesFragDepth;
  case kIdFogFragCoord:
    return kWritesFogFragCoord;
  case kIdClipDistance:
    return kWritesClipDistance;
  case kIdSampleMask:
    return kWritesSampleMask;
  default:
    return 0;
  }
}

GLSLCompilerState *markingState(ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->state : nullptr;
}

// The variable behind the node's symbol; result symbols of expressions
// (compiler-made) are not variables the rules concern.
FullySpecifiedType *markingVariable(ParseContext *Context, const ParseTreeNode *Node) {
  if (!Node || !Node->symbolId)
    return nullptr;
  FullySpecifiedType *Record = ResolveSymbolRecord(Context, Node->symbolId, nullptr);
  return Record && !(Record->usageFlags & kUsageCompilerMade) ? Record : nullptr;
}

const char *markingName(ParseContext *Context, const ParseTreeNode *Node) {
  SymbolId Id = 0;
  ResolveSymbolRecord(Context, Node->symbolId, &Id);
  const char *Name = SymTabGetSymbolName(Context->programTable, Id);
  return Name ? Name : "";
}

bool childMayBeMissing(uint32_t Kind, uint32_t Index) {
  return Kind == kNodeFor || Kind == kNodeIf || Kind == kNodeStatementList ||
         ((Kind == kNodeWhile || Kind == kNodeDoWhile) && Index == 1);
}

// The read rules of one identifier or call: false when one failed.
bool markRead(ParseContext *Context, ParseTreeNode *Node) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record)
    return true;
  WarnUninitialisedUse(Context, Node, Record);
  Record->usageFlags |= kUsageRead;
  GLSLCompilerState *State = markingState(Context);
  if (Context->stage == kStageCompute && State && Node->symbolId == State->workGroupSizeSymbolId &&
      State->workGroupSizeSymbolId && !State->localSizeDeclared[0] &&
      !State->localSizeDeclared[1] && !State->localSizeDeclared[2]) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::WorkGroupSizeBeforeDeclared);
    return false;
  }
  if (Node->kind == kNodeLeaf && Record->builtinId == kIdFragCoord &&
      Context->compilerData && Context->compilerData->languageProfile == 0 &&
      Record->declaringShader >= 0 && Node->token &&
      Record->declaringShader != static_cast<int32_t>(Node->token->unitIndex)) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::FragCoordNotRedeclaredHere);
    return false;
  }
  return CheckBuiltInWrite(Context, Node, false) && CheckFragmentOutputWrite(Context, Node, false);
}

} // namespace

void InfoLogAddErrorAtNode(GLSLInfoLog *Log, const ParseTreeNode *Node, DiagId Id, ...) {
  va_list Args;
  va_start(Args, Id);
  InfoLogAddDiagAtV(Log, Node ? Node->token : nullptr, Id, Args);
  va_end(Args);
}

void ReportLValueError(GLSLInfoLog *Log, const ParseTreeNode *Node, uint32_t Kind,
                       uint32_t Storage, const char *Text) {
  if (Kind == kLValueNotAssignable) {
    if (Storage == kStorageConst || Storage == kStorageUniform ||
        Storage == kStoragePixelLocalIn || Storage == kStorageVertexIn)
      InfoLogAddErrorAtNode(Log, Node, DiagId::LValueRequiredStorage, Text,
                            StorageQualifierText(Storage));
    else
      InfoLogAddErrorAtNode(Log, Node, DiagId::LValueRequired, Text);
  } else if (Kind == kLValueRepeatedSwizzle) {
    InfoLogAddErrorAtNode(Log, Node, DiagId::LValueDuplicateSwizzle, Text);
  } else {
    CountInternalError(Log);
  }
}

bool MarkVariableUses(ParseContext *Context, ParseTreeNode *Node) {
  if (!Node)
    return true;
  bool Ok = true;
  // Walks the subtree with an explicit stack; subtrees marked before are
  // not entered again.
  std::vector<ParseTreeNode *> Pending;
  Pending.push_back(Node);
  GLSLCompilerState *State = markingState(Context);
  uint64_t *Visits = State ? State->useMarkingVisits : nullptr;
  while (!Pending.empty()) {
    ParseTreeNode *Parent = Pending.back();
    Pending.pop_back();
    if (Visits)
      ++*Visits;
    uint32_t First = Parent->kind == kNodeAssign ? 1 : 0;
    for (uint32_t I = Parent->childCount; I-- > First;) {
      ParseTreeNode *Child = Parent->children[I];
      if (!Child) {
        if (!childMayBeMissing(Parent->kind, I))
          return CountInternalError(Context->log);
        continue;
      }
      if (Child->mark & kNodeUsesMarked)
        continue;
      if ((Child->kind == kNodeLeaf || Child->kind == kNodeCall) && !markRead(Context, Child))
        Ok = false;
      Pending.push_back(Child);
    }
  }
  Node->mark |= kNodeUsesMarked;
  return Ok;
}

bool MarkWrittenChain(ParseContext *Context, ParseTreeNode *Target, bool TargetJudged) {
  bool Ok = true;
  GLSLCompilerState *State = markingState(Context);
  for (ParseTreeNode *Level = Target; Level;
       Level = Level->childCount ? Level->children[0] : nullptr) {
    if (FullySpecifiedType *Record = markingVariable(Context, Level)) {
      Record->usageFlags |= kUsageAssigned;
      uint32_t Storage = Record->type.storageQualifier;
      if (Record->type.precise && State &&
          (Storage == kStorageVertexOut || Storage == kStorageFragmentOut ||
           Storage == kStorageTessCtrlOut))
        State->preciseOutput = 1;
    }
    if (!(TargetJudged && Level == Target)) {
      Ok = CheckBuiltInWrite(Context, Level, true) && Ok;
      Ok = CheckFragmentOutputWrite(Context, Level, true) && Ok;
      Ok = CheckPixelLocalStorageWrite(Context, Level, true) && Ok;
      Ok = CheckPerVertexOutputWrite(Context, Level, true) && Ok;
    }
    // A failed rule makes the write an error: the levels below are not
    // judged again.
    if (!Ok || (Level->kind != kNodeFieldSelection && Level->kind != kNodeIndex))
      break;
  }
  return Ok;
}

bool MarkLValue(ParseContext *Context, ParseTreeNode *Node, uint32_t ParameterQualifier) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record)
    return true;
  Record->usageFlags |= kUsageWritten;
  bool Write = false;
  switch (ParameterQualifier) {
  case kParamOut:
    Record->usageFlags |= kUsageAssigned;
    Write = true;
    break;
  case kParamInOut:
    Record->usageFlags |= kUsageAssigned | kUsageRead;
    for (uint32_t I = 0; I < Node->childCount; ++I) {
      ParseTreeNode *Child = Node->children[I];
      FullySpecifiedType *ChildRecord = Child && Child->symbolId
                                            ? ResolveSymbolRecord(Context, Child->symbolId, nullptr)
                                            : nullptr;
      if (!ChildRecord)
        return CountInternalError(Context->log);
      uint32_t Storage = ChildRecord->type.storageQualifier;
      if (Storage >= kStoragePixelLocal && Storage <= kStoragePixelLocalOut &&
          !CheckPixelLocalStorageWrite(Context, Child, true))
        return false;
    }
    Write = true;
    break;
  case kParamIn:
    WarnUninitialisedUse(Context, Node, Record);
    Record->usageFlags |= kUsageRead;
    break;
  default:
    CountInternalError(Context->log);
    break;
  }
  if (Record->arrayKind == kArraySized && Record->type.arrayDimensionCount &&
      Record->type.arraySizes)
    Record->arraySize = Record->type.arraySizes[0];
  bool Ok = CheckBuiltInWrite(Context, Node, Write);
  Ok = CheckFragmentOutputWrite(Context, Node, Write) && Ok;
  Ok = CheckPixelLocalStorageWrite(Context, Node, Write) && Ok;
  return CheckPerVertexOutputWrite(Context, Node, Write) && Ok;
}

int CheckBuiltInWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record || !(Record->usageFlags & kUsageBuiltIn))
    return 1;
  GLSLCompilerState *State = markingState(Context);
  SymbolId Id = 0;
  ResolveSymbolRecord(Context, Node->symbolId, &Id);
  if (State && !SymbolIdListAppend(&State->builtInIds, Id))
    return CountOutOfMemory(Context->log);
  uint32_t BuiltIn = Record->builtinId;
  if (!Write && State && (BuiltIn == kIdPrimitiveId || BuiltIn == kIdPrimitiveIdIn))
    State->primitiveIdRead = 1;
  if (BuiltIn == kIdLastFragData && !ContextExtension(Context, EXT_EXT_shader_framebuffer_fetch))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::NeedsExtensionNamed,
                          markingName(Context, Node),
                          getExtensionName(EXT_EXT_shader_framebuffer_fetch));
  if (!Write)
    return 1;
  if (BuiltIn == kIdSampleId || BuiltIn == kIdSamplePosition || BuiltIn == kIdSampleMaskIn) {
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::WriteToInputVariable,
                          markingName(Context, Node));
    return 1;
  }
  uint32_t Bit = writeBitOf(BuiltIn);
  if ((Bit == kWritesClipVertex && (Context->builtInWrites & kWritesClipDistance)) ||
      (Bit == kWritesClipDistance && (Context->builtInWrites & kWritesClipVertex)))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::ClipVertexAndClipDistance);
  Context->builtInWrites |= Bit;
  return 1;
}

int CheckFragmentOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  if (!Record || !Write)
    return 1;
  uint32_t Storage = Record->type.storageQualifier;
  if (Storage == kStorageFragmentOut && !(Record->usageFlags & kUsageBuiltIn))
    Context->builtInWrites |= kWritesFragmentOutput;
  uint32_t Outputs = Context->builtInWrites & kFragmentOutputBits;
  if (Outputs & (Outputs - 1))
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::MoreThanOneFragmentOutput);
  if (Record->builtinId == kIdFragData || Record->builtinId == kIdLastFragData) {
    const GLSLCompilerData *Data = Context->compilerData;
    uint32_t Count = 1;
    if (Data && (isFeatureAvailable(Data->languageProfile, Context->languageVersion,
                                    Data->deprecationVersion, GLSLFeature::FragDataSizedByDrawBuffers) ||
                 ContextExtension(Context, EXT_EXT_draw_buffers)))
      Count = static_cast<uint32_t>(Data->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS]);
    if (Record->type.arrayDimensionCount && Record->type.arraySizes &&
        Record->type.arraySizes[0] > 0 && static_cast<uint32_t>(Record->type.arraySizes[0]) > Count)
      InfoLogAddErrorAtNode(Context->log, Node, DiagId::DrawBufferArrayTooLarge,
                            markingName(Context, Node),
                            static_cast<unsigned>(Record->type.arraySizes[0]), Count);
  }
  if (Storage == kStorageBuffer)
    if (GLSLCompilerState *State = markingState(Context))
      State->bufferWritten = 1;
  return 1;
}

int CheckPixelLocalStorageWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  FullySpecifiedType *Record = markingVariable(Context, Node);
  GLSLCompilerState *State = markingState(Context);
  if (!Record || !Write || !State)
    return 1;
  bool OutputWritten = Context->builtInWrites & kFragmentOutputBits;
  uint32_t Storage = Record->type.storageQualifier;
  if (Storage == kStoragePixelLocal || Storage == kStoragePixelLocalOut) {
    State->plsWritten = 1;
    if (!OutputWritten)
      State->plsWrittenFirst = 1;
  }
  if (!OutputWritten)
    return 1;
  if (ContextExtension(Context, EXT_EXT_shader_pixel_local_storage2))
    State->plsWrittenFirst = 0;
  else if (State->plsWrittenFirst)
    InfoLogAddErrorAtNode(Context->log, Node, DiagId::PixelLocalStorageAndOutputs);
  return 1;
}

int CheckPerVertexOutputWrite(ParseContext *Context, ParseTreeNode *Node, bool Write) {
  if (!Write)
    return 1;
  for (ParseTreeNode *Level = Node; Level;
       Level = Level->childCount ? Level->children[0] : nullptr) {
    if (Level->kind != kNodeLeaf)
      continue;
    FullySpecifiedType *Record = markingVariable(Context, Level);
    ParseTreeNode *Parent = Level->parent;
    if (!Record || Record->type.storageQualifier != kStorageTessCtrlOut || !Parent ||
        Parent->kind != kNodeIndex || Parent->childCount < 2 || Parent->children[0] != Level)
      return 1;
    ParseTreeNode *Index = Parent->children[1];
    while (Index && (Index->kind == kNodeParenthesised || Index->kind == kNodeSequence) &&
           Index->childCount == 1)
      Index = Index->children[0];
    if (!Index || !Index->symbolId)
      return 1;
    FullySpecifiedType *IndexRecord = ResolveSymbolRecord(Context, Index->symbolId, nullptr);
    if (!IndexRecord)
      return 1;
    if (Index->kind == kNodeLeaf && IndexRecord->builtinId == kIdInvocationId &&
        (IndexRecord->usageFlags & kUsageBuiltIn))
      return 1;
    InfoLogAddErrorAtNode(Context->log, Level, DiagId::PerVertexOutputIndex);
    return 0;
  }
  return 1;
}

} // namespace pxc
