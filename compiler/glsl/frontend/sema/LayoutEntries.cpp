//===- LayoutEntries.cpp - A declaration's layout entries -----------------===//
//
// Every declaration kind and storage has its own arrangement of entries, so
// that later stages find a value at a known place: an image uniform has
// [format, binding, location], a uniform block [packing, matrix order,
// align, binding], and so on. Defaults come first, the written qualifiers
// then overwrite them in order.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/LayoutEntries.h"
#include "glsl/frontend/support/ShaderStages.h"

#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SemanticSupport.h"

#include <cstring>

namespace pxc {

namespace {

enum : uint32_t {
  kEntryShared = 1,
  kEntryStd140 = 3,
  kEntryStd430 = 4,
  kEntryRowMajor = 5,
  kEntryColumnMajor = 6,
  kEntryLocation = 7,
  kEntryIndex = 8,
  kEntryBinding = 9,
  kEntryOffset = 10,
  kEntryAlign = 11,
  kEntryOriginUpperLeft = 27,
  kEntryPixelCenterInteger = 28,
  kEntryStream = 35,
  kEntryFirstFormat = 36,
  kEntryLastFormat = 80,
  kEntryImplementationDefined = 82,
  kEntryYuv = 100,
};

bool isFormat(uint32_t Id) { return Id >= kEntryFirstFormat && Id <= kEntryLastFormat; }

bool isInputStorage(uint32_t S) {
  return S == kStorageVertexIn || S == kStorageFragmentIn || S == kStorageGeometryIn ||
         S == kStorageTessCtrlIn || S == kStorageTessEvalIn || S == kStorageTessEvalConst;
}

bool isOutputStorage(uint32_t S) {
  return S == kStorageVertexOut || S == kStorageTessCtrlOut || S == kStorageTessConstData;
}

bool isPixelLocalStorage(uint32_t S) { return S >= 4 && S <= 6; }

// The entry of Id among the first Count entries, or null.
LayoutEntry *entryOf(LayoutEntry *Entries, uint32_t Count, uint32_t Id) {
  for (uint32_t I = 0; I < Count; ++I)
    if (Entries[I].layoutId == Id)
      return &Entries[I];
  return nullptr;
}

// Sets the entry of a value-taking id written on the declaration.
void takeValue(LayoutEntry *Entries, uint32_t Count, const LayoutListElement &Node) {
  if (LayoutEntry *Entry = entryOf(Entries, Count, Node.id)) {
    Entry->set = 1;
    Entry->value = Node.value;
  }
}

// The arrangement of a declaration: ids in order and which are preset.
struct Arrangement {
  uint32_t count = 0;
  uint32_t ids[4] = {};
  uint8_t preset[4] = {};
  int32_t values[4] = {};
  void add(uint32_t Id, bool Preset = false, int32_t Value = 0) {
    ids[count] = Id;
    preset[count] = Preset;
    values[count] = Value;
    ++count;
  }
};

Arrangement arrangementOf(const ParseContext *Context, uint32_t Kind, uint32_t Storage,
                          uint32_t Type, const char *Name) {
  Arrangement A;
  bool Geometry = Context->stage == kStageGeometry;
  if (Kind == kLayoutKindVariable) {
    if (Storage == kStorageSubroutine) {
      A.add(kEntryIndex);
    } else if (Storage == kStorageUniform || Storage == kStorageSubroutineUniform) {
      if (IsImageType(Type)) {
        A.add(0);
        A.add(kEntryBinding);
        A.add(kEntryLocation);
      } else if (IsSamplerType(Type)) {
        A.add(kEntryBinding);
        A.add(kEntryLocation);
      } else if (Type == kTypeAtomicUint) {
        A.add(kEntryBinding);
        A.add(kEntryOffset);
      } else {
        A.add(kEntryLocation);
      }
    } else if (isOutputStorage(Storage)) {
      A.add(kEntryLocation);
      if (Geometry)
        A.add(kEntryStream, true, Context->defaultStream);
    } else if (Storage == kStorageFragmentOut || Storage == kStorageFragmentInOut) {
      A.add(kEntryLocation);
      A.add(kEntryIndex);
      A.add(kEntryImplementationDefined, true);
    } else if (isInputStorage(Storage)) {
      if (Name && !std::strcmp(Name, "gl_FragCoord")) {
        A.add(kEntryOriginUpperLeft);
        A.add(kEntryPixelCenterInteger);
      } else {
        A.add(kEntryLocation);
      }
    }
    return A;
  }
  if (Kind == kLayoutKindBlock || Kind == kLayoutKindBlockMember) {
    if (Storage == kStorageUniform || Storage == kStorageBuffer) {
      bool Buffer = Storage == kStorageBuffer;
      A.add(Buffer ? Context->bufferPacking : Context->uniformPacking, true);
      A.add(Buffer ? Context->bufferMatrixOrder : Context->uniformMatrixOrder, true);
      A.add(kEntryAlign);
      if (Kind == kLayoutKindBlock)
        A.add(kEntryBinding);
    } else if (isPixelLocalStorage(Storage)) {
      A.add(Context->pixelLocalFormat, true);
    } else if (isInputStorage(Storage)) {
      A.add(kEntryLocation);
    } else if (isOutputStorage(Storage)) {
      A.add(kEntryLocation);
      if (Geometry)
        A.add(kEntryStream, true, Context->defaultStream);
    }
    return A;
  }
  if (Kind != kLayoutKindTypeOnly && Storage == kStorageSubroutine)
    A.add(kEntryIndex);
  return A;
}

bool pixelLocalStorage2(ParseContext *Context) {
  return CheckAndMarkExtension(EXT_EXT_shader_pixel_local_storage2, Context->enabledExtensions,
                               Context->usedExtensions);
}

// Every fragment output of a shader has an explicit format, or none has.
bool checkFragmentOutputMode(ParseContext *Context, const ScannerToken *Token, uint32_t Format) {
  bool Implementation = Format == kEntryImplementationDefined || Format == kEntryYuv;
  if (!Context->fragmentOutputSeen) {
    Context->fragmentOutputSeen = 1;
    if (!Implementation) {
      Context->fragmentOutputsExplicit = 1;
      return true;
    }
    if (Context->pixelLocalStorageDeclared && pixelLocalStorage2(Context)) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::OutputImplementationDefinedWithLocalStorage);
      return false;
    }
    return true;
  }
  if (Context->fragmentOutputsExplicit && Format == kEntryImplementationDefined) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::OutputFormatsMustAllBeExplicit);
    return false;
  }
  if (!Context->fragmentOutputsExplicit && !Implementation) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::OutputAlreadyImplementationDefined);
    return false;
  }
  return true;
}

bool checkPixelLocalFormat(ParseContext *Context, const ScannerToken *Token, uint32_t Format,
                           uint32_t Type) {
  if (Type != kTypeStruct && !ImageFormatMatchesType(Format, Type)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PixelLocalFormatMismatch);
    return false;
  }
  if (Context->fragmentOutputSeen && !Context->fragmentOutputsExplicit &&
      pixelLocalStorage2(Context)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PixelLocalNoSpaceLeft);
    return false;
  }
  Context->pixelLocalStorageDeclared = 1;
  return true;
}

// layout(binding = b, offset = o) uniform atomic_uint; moves the next free
// offset of binding b. Only bindings the table has are written.
void setDefaultAtomicOffsets(ParseContext *Context, const LayoutListElement *Written) {
  int32_t Binding = 0;
  for (const LayoutListElement *Node = Written; Node; Node = Node->next) {
    if (Node->id == kEntryBinding)
      Binding = Node->value;
    else if (Node->id == kEntryOffset && Context->atomicOffsets && Binding >= 0 &&
             uint32_t(Binding) < Context->atomicBindingCount)
      Context->atomicOffsets[Binding] = Node->value;
  }
}

} // namespace

bool ASTBuildLayoutEntries(ParseContext *Context, const ScannerToken *Token, uint32_t Kind,
                           uint32_t Storage, const LayoutListElement *Written,
                           QualifiedType *Type, const char *Name) {
  Type->layoutEntryCount = 0;
  Type->layoutEntries = nullptr;
  if (Kind == kLayoutKindTypeOnly) {
    if (Storage == kStorageUniform && Type->typeSpecifier == kTypeAtomicUint)
      setDefaultAtomicOffsets(Context, Written);
    return true;
  }
  Arrangement A = arrangementOf(Context, Kind, Storage, Type->typeSpecifier, Name);
  if (!A.count)
    return true;
  auto *Entries = static_cast<LayoutEntry *>(AllocParserRecord(Context, A.count * sizeof(LayoutEntry)));
  if (!Entries)
    return CountInternalError(Context->log);
  for (uint32_t I = 0; I < A.count; ++I) {
    Entries[I].layoutId = A.ids[I];
    Entries[I].set = A.preset[I];
    Entries[I].value = A.values[I];
  }
  Type->layoutEntries = Entries;
  Type->layoutEntryCount = A.count;

  bool Block = Kind == kLayoutKindBlock || Kind == kLayoutKindBlockMember;
  bool Uniform = Block && Storage == kStorageUniform;
  bool Buffer = Block && Storage == kStorageBuffer;
  bool Pixel = Block && isPixelLocalStorage(Storage);
  bool FragmentOut = Kind == kLayoutKindVariable &&
                     (Storage == kStorageFragmentOut || Storage == kStorageFragmentInOut);
  bool Image = Kind == kLayoutKindVariable && IsImageType(Type->typeSpecifier) &&
               (Storage == kStorageUniform || Storage == kStorageSubroutineUniform);
  for (const LayoutListElement *Node = Written; Node; Node = Node->next) {
    uint32_t Id = Node->id;
    if (Uniform || Buffer) {
      if (Id >= kEntryShared && Id <= (Buffer ? kEntryStd430 : kEntryStd140)) {
        Entries[0] = {1, Id, 0};
      } else if (Id == kEntryRowMajor || Id == kEntryColumnMajor) {
        Entries[1] = {1, Id, 0};
      } else if (Id == kEntryAlign || Id == kEntryBinding) {
        takeValue(Entries, A.count, *Node);
      }
    } else if (Pixel) {
      Entries[0] = {1, Id, 0};
    } else if (Image && isFormat(Id)) {
      Entries[0] = {1, Id, 0};
    } else if (FragmentOut && (isFormat(Id) || Id == kEntryYuv)) {
      Entries[2] = {1, Id, 0};
    } else if (Id == kEntryOriginUpperLeft || Id == kEntryPixelCenterInteger) {
      if (LayoutEntry *Entry = entryOf(Entries, A.count, Id))
        Entry->set = 1;
    } else {
      takeValue(Entries, A.count, *Node);
    }
  }
  if (FragmentOut)
    return checkFragmentOutputMode(Context, Token, Entries[2].layoutId);
  if (Pixel)
    return checkPixelLocalFormat(Context, Token, Entries[0].layoutId, Type->typeSpecifier);
  return true;
}

} // namespace pxc
