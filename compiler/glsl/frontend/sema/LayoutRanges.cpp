//===- LayoutRanges.cpp - Layout values against the driver's limits -------===//
//
// Bindings, locations, alignments and atomic-counter offsets of a
// declaration checked against the limits the driver supplied. Every range
// is computed in 64 bits: a binding near 2^31 on an array, or an array of
// 2^32 elements, must not wrap into the valid range.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

// The bytes one atomic counter declaration takes in its binding's buffer.
struct AtomicCounterRange {
  AtomicCounterRange *next;
  uint32_t unit;
  int32_t binding;
  int64_t first;
  int64_t end;
};

namespace {

// Ends of the image format ids, and the last format images may declare.
enum : uint32_t {
  FirstFormat = LQ_Rgba32f,
  LastFormat = LQ_R8Snorm,
  LastSupportedFormat = LQ_Rgba8Snorm,
};

LayoutEntry *rangeEntry(QualifiedType &Type, uint32_t Id) {
  return FindEntryByKey(Id, Type.layoutEntryCount, Type.layoutEntries, true);
}

// A binding b of Count elements must lie in [0, Limit).
bool rangeBinding(GLSLInfoLog *Log, const ScannerToken *Token, QualifiedType &Type, uint64_t Count,
                  int64_t Limit, DiagId Message) {
  const LayoutEntry *Binding = rangeEntry(Type, LQ_Binding);
  if (!Binding)
    return true;
  int64_t First = Binding->value;
  int64_t Last = First + int64_t(Count) - 1;
  if (First >= 0 && Last < Limit)
    return true;
  InfoLogAddDiagAt(Log, Token, Message, static_cast<long long>(Limit - 1),
                   static_cast<long long>(First), static_cast<long long>(Last));
  return false;
}

// The uniform location rule: Count locations of Rows each from l.
bool rangeLocation(ParseContext *Context, const ScannerToken *Token, QualifiedType &Type,
                   uint64_t Count) {
  const LayoutEntry *Location = rangeEntry(Type, LQ_Location);
  if (!Location)
    return true;
  int64_t Limit = Context->compilerData->driverWords[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS];
  uint64_t Rows = 1;
  if (Type.typeSpecifier == GTS_Struct) {
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
    if (!Definition || Definition->kind != SK_StructDefinition) {
      if (Limit > 0)
        return true;
      InfoLogAddDiagAt(Context->log, Token, DiagId::UniformLocationRange,
                       static_cast<long long>(Limit - 1), 0LL, 0LL);
      return false;
    }
    Rows = Definition->elementCount;
  }
  int64_t First = Location->value;
  int64_t Last = First + int64_t(Count * Rows) - 1;
  if (First >= 0 && Last < Limit)
    return true;
  InfoLogAddDiagAt(Context->log, Token, DiagId::UniformLocationRange,
                   static_cast<long long>(Limit - 1), static_cast<long long>(First),
                   static_cast<long long>(Last));
  return false;
}

// The interfaces of the geometry and tessellation stages lay a location l
// at register 4 x l in 32 bits: a location from the varying limit on would
// wrap onto another declaration's registers.
bool rangeStageLocation(ParseContext *Context, const ScannerToken *Token, QualifiedType &Type) {
  switch (Type.storageQualifier) {
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
  case GSQ_TessCtrlOut:
  case GSQ_TessConstData:
  case GSQ_TessEvalConst:
    break;
  default:
    return true;
  }
  const LayoutEntry *Location = rangeEntry(Type, LQ_Location);
  if (!Location || Location->value < 0)
    return true;
  const uint64_t Count = InterfaceLocationCount(Context, Type, Type.blockMember);
  return CheckVaryingLocationRange(Context, Token, Location->value, Count ? Count : 1);
}

} // namespace

bool CheckLayoutRanges(ParseContext *Context, const ScannerToken *Token, const char *Name,
                       QualifiedType &Type, uint32_t BuiltInId, uint64_t Count) {
  GLSLInfoLog *Log = Context->log;
  const GLSLCompilerData *Data = Context->compilerData;
  uint32_t T = Type.typeSpecifier;
  uint32_t Storage = Type.storageQualifier;
  bool Block = T == GTS_Struct && (Type.blockFlags & 1);
  // Range errors are reported and the declaration goes on; only an atomic
  // counter without a binding or beyond its buffer is refused.
  if (IsImageType(T)) {
    // The format is the first entry of an image.
    const LayoutEntry *Format =
        Type.layoutEntryCount && Type.layoutEntries[0].set ? &Type.layoutEntries[0] : nullptr;
    if (Format && Format->layoutId >= FirstFormat && Format->layoutId <= LastFormat) {
      uint32_t F = Format->layoutId;
      if (Data->languageProfile == 1 && !(Type.memoryQualifiers & (8 | 16 | 32)) && F != LQ_R32f &&
          F != LQ_R32i && F != LQ_R32ui) {
        InfoLogAddDiagAt(Log, Token, DiagId::ImageNeedsMemoryQualifier, TypeKeyword(T));
      }
      if (F > LastSupportedFormat) {
        InfoLogAddDiagAt(Log, Token, DiagId::UnsupportedImageFormat);
      }
    }
    rangeBinding(Log, Token, Type, Count, Data->builtInLimits[45], DiagId::ImageBindingRange);
    rangeLocation(Context, Token, Type, Count);
  } else if (IsSamplerType(T)) {
    rangeBinding(Log, Token, Type, Count, Data->builtInLimits[16], DiagId::SamplerBindingRange);
    rangeLocation(Context, Token, Type, Count);
  } else if (Block && (Storage == GSQ_Uniform || Storage == GSQ_Buffer)) {
    bool Uniform = Storage == GSQ_Uniform;
    rangeBinding(Log, Token, Type, Count,
                 Data->driverWords[Uniform ? GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS
                                           : GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS],
                 Uniform ? DiagId::UniformBlockBindingRange : DiagId::StorageBlockBindingRange);
  } else if (Storage == GSQ_Uniform && T != GTS_AtomicUint) {
    rangeLocation(Context, Token, Type, Count);
  } else {
    rangeStageLocation(Context, Token, Type);
  }
  // Alignments of blocks and their members.
  if ((Storage == GSQ_Uniform || Storage == GSQ_Buffer) && (Block || Type.blockMember)) {
    if (const LayoutEntry *Align = rangeEntry(Type, LQ_Align)) {
      bool Std = rangeEntry(Type, LQ_Std140) || rangeEntry(Type, LQ_Std430);
      if (!Std) {
        InfoLogAddDiagAt(Log, Token, DiagId::AlignNeedsStd140, Name);
      } else if (Align->value <= 0 || (Align->value & (Align->value - 1))) {
        InfoLogAddDiagAt(Log, Token, DiagId::AlignNotPowerOfTwo, static_cast<int>(Align->value));
      }
    }
  }
  if (T != GTS_AtomicUint)
    return true;
  // Atomic counters: a binding, and an offset that fits the buffer.
  if (BuiltInId)
    return CountInternalError(Log);
  LayoutEntry *Binding = rangeEntry(Type, LQ_Binding);
  if (!Binding) {
    InfoLogAddDiagAt(Log, Token, DiagId::AtomicBindingMissing);
    return false;
  }
  int32_t Bindings = Data->builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS];
  bool BindingRefused = Binding->value < 0 || Binding->value >= Bindings ||
                        uint32_t(Binding->value) >= Context->atomicBindingCount;
  if (BindingRefused) {
    InfoLogAddDiagAt(Log, Token, DiagId::AtomicBindingTooLarge, static_cast<int>(Binding->value),
                     static_cast<int>(Bindings));
    Binding->value = 0;
    if (!Context->atomicBindingCount || !Context->atomicOffsets)
      return false; // no binding at all to fall back to
  }
  LayoutEntry *Offset = FindEntryByKey(LQ_Offset, Type.layoutEntryCount, Type.layoutEntries, false);
  int32_t &Next = Context->atomicOffsets[Binding->value];
  int64_t At = Offset && Offset->set ? Offset->value : Next;
  if (Offset && !Offset->set) {
    Offset->set = 1;
    Offset->value = Next;
  }
  if (At < 0 || At % 4)
    InfoLogAddDiagAt(Log, Token, DiagId::AtomicOffsetInvalid, static_cast<int>(At));
  // The whole array must fit the buffer, not only its first counter.
  int64_t Size = Data->builtInLimits[42];
  int64_t End = At + 4 * int64_t(Count);
  if (At >= Size || End > Size) {
    InfoLogAddDiagAt(Log, Token, DiagId::AtomicOffsetTooLarge, static_cast<int>(At),
                     static_cast<int>(Size));
    return false;
  }
  // A counter whose binding was refused holds no words of binding 0: the
  // counters really declared there must not be found to overlap it.
  if (BindingRefused)
    return true;
  // Counters of one binding must not share words: within one shader no
  // link can make two of them one. A counter declared again in another
  // unit of the compile is the same counter.
  uint32_t Unit = Token ? Token->unitIndex : 0;
  for (const AtomicCounterRange *R = Context->atomicRanges; R; R = R->next)
    if (R->unit == Unit && R->binding == Binding->value && At < R->end && R->first < End) {
      InfoLogAddDiagAt(Log, Token, DiagId::AtomicCounterOverlap, Name,
                       static_cast<int>(Binding->value), static_cast<int>(At));
      return false;
    }
  auto *Range =
      static_cast<AtomicCounterRange *>(AllocParserRecord(Context, sizeof(AtomicCounterRange)));
  if (!Range)
    return false; // counted where it failed
  *Range = {Context->atomicRanges, Unit, Binding->value, At, End};
  Context->atomicRanges = Range;
  Next = int32_t(End);
  return true;
}

} // namespace pxc
