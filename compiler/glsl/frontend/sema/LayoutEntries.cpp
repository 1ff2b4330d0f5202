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

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstring>

namespace pxc {

namespace {

// Layout ids as this builder stores and compares them. ASTBuildLayoutEntries asks arrangementOf
// for the slots of a declaration, copies them into a record and lets the written list overwrite
// them. Some slots are then reached by id through entryOf, others by fixed position, so a change
// of order in arrangementOf must be matched by the Entries[0], Entries[1] and Entries[2] writes.
// The last step compares fragment outputs and pixel local storage with what the context remembers
// of earlier declarations.
enum : uint32_t {
  EntryShared = 1,
  EntryStd140 = 3,
  EntryStd430 = 4,
  EntryRowMajor = 5,
  EntryColumnMajor = 6,
  EntryLocation = 7,
  EntryIndex = 8,
  EntryBinding = 9,
  EntryOffset = 10,
  EntryAlign = 11,
  EntryOriginUpperLeft = 27,
  EntryPixelCenterInteger = 28,
  EntryStream = 35,
  EntryFirstFormat = 36,
  EntryLastFormat = 80,
  EntryImplementationDefined = 82,
  EntryYuv = 100,
  EntryComponent = 107,
};

bool isFormat(uint32_t Id) { return Id >= EntryFirstFormat && Id <= EntryLastFormat; }

// Fragment outputs are in neither this group nor the output group below: arrangementOf gives them
// index and format slots of their own before it asks about inputs.
bool isInputStorage(uint32_t S) {
  return S == GSQ_VertexIn || S == GSQ_FragmentIn || S == GSQ_GeometryIn || S == GSQ_TessCtrlIn ||
         S == GSQ_TessEvalIn || S == GSQ_TessEvalConst;
}

// Geometry outputs are stored as GSQ_VertexOut too, which is why callers look at the stage before
// they add a stream slot.
bool isOutputStorage(uint32_t S) {
  return S == GSQ_VertexOut || S == GSQ_TessCtrlOut || S == GSQ_TessConstData;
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
  // An id without a slot in the arrangement is dropped silently. When a qualifier is written twice
  // the later value stays, since both find the same entry.
  if (LayoutEntry *Entry = entryOf(Entries, Count, Node.id)) {
    Entry->set = 1;
    Entry->value = Node.value;
  }
}

// The arrangement of a declaration: ids in order and which are preset.
struct Arrangement {
  // Four slots are enough for the fullest cases: a uniform block has packing, matrix order, align
  // and binding, and a fragment output has location, index and format plus a written component.
  uint32_t count = 0;
  uint32_t ids[4] = {};
  uint8_t preset[4] = {};
  int32_t values[4] = {};
  void add(uint32_t Id, bool Preset = false, int32_t Value = 0) {
    // A fifth slot would be ignored without a message, so a longer arrangement needs larger arrays
    // and a new limit here.
    if (count == 4)
      return;
    ids[count] = Id;
    preset[count] = Preset;
    values[count] = Value;
    ++count;
  }
};

Arrangement arrangementOf(const ParseContext *Context, uint32_t Kind, uint32_t Storage,
                          uint32_t Type, const char *Name) {
  Arrangement A;
  bool Geometry = Context->stage == BIS_Geometry;
  if (Kind == LDK_Variable) {
    if (Storage == GSQ_Subroutine) {
      A.add(EntryIndex);
    } else if (Storage == GSQ_Uniform || Storage == GSQ_SubroutineUniform) {
      if (IsImageType(Type)) {
        // The format slot starts with id 0 and unset. A written format replaces the whole entry,
        // so an image without one keeps id 0 here while binding and location stay at positions 1
        // and 2.
        A.add(0);
        A.add(EntryBinding);
        A.add(EntryLocation);
      } else if (IsSamplerType(Type)) {
        A.add(EntryBinding);
        A.add(EntryLocation);
      } else if (Type == GTS_AtomicUint) {
        A.add(EntryBinding);
        A.add(EntryOffset);
      } else {
        A.add(EntryLocation);
      }
    } else if (isOutputStorage(Storage)) {
      A.add(EntryLocation);
      // The stream is preset from the context. After layout(stream = 1) out; a geometry output
      // that writes no stream of its own still gets a set stream entry of value 1.
      if (Geometry)
        A.add(EntryStream, true, Context->defaultStream);
    } else if (Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut) {
      A.add(EntryLocation);
      A.add(EntryIndex);
      // Slot 2 counts as set from the start: an output without a written format is
      // implementation-defined, and checkFragmentOutputMode reads that id as its mode.
      A.add(EntryImplementationDefined, true);
    } else if (isInputStorage(Storage)) {
      if (Name && !std::strcmp(Name, "gl_FragCoord")) {
        A.add(EntryOriginUpperLeft);
        A.add(EntryPixelCenterInteger);
      } else {
        A.add(EntryLocation);
      }
    }
    return A;
  }
  if (Kind == LDK_Block || Kind == LDK_BlockMember) {
    if (Storage == GSQ_Uniform || Storage == GSQ_Buffer) {
      bool Buffer = Storage == GSQ_Buffer;
      // Packing and matrix order start from the defaults that interface-wide qualifiers left in
      // the context. After layout(std140) uniform; entry 0 of a later uniform block starts with id
      // 3, and a packing written on the block itself replaces it.
      A.add(Buffer ? Context->bufferPacking : Context->uniformPacking, true);
      A.add(Buffer ? Context->bufferMatrixOrder : Context->uniformMatrixOrder, true);
      A.add(EntryAlign);
      if (Kind == LDK_Block)
        A.add(EntryBinding);
    } else if (isPixelLocalStorage(Storage)) {
      // A member or block without a written format takes the context's pixel local format, and
      // checkPixelLocalFormat tests that one just like a written one.
      A.add(Context->pixelLocalFormat, true);
    } else if (isInputStorage(Storage)) {
      A.add(EntryLocation);
    } else if (isOutputStorage(Storage)) {
      A.add(EntryLocation);
      if (Geometry)
        A.add(EntryStream, true, Context->defaultStream);
    }
    return A;
  }
  if (Kind != LDK_TypeOnly && Storage == GSQ_Subroutine)
    A.add(EntryIndex);
  return A;
}

bool pixelLocalStorage2(ParseContext *Context) {
  return CheckAndMarkExtension(EXT_EXT_shader_pixel_local_storage2, Context->enabledExtensions,
                               Context->usedExtensions);
}

// Every fragment output of a shader has an explicit format, or none has.
bool checkFragmentOutputMode(ParseContext *Context, const ScannerToken *Token, uint32_t Format) {
  // A yuv output counts as implementation-defined when it comes first, yet it is also accepted
  // after explicit formats, because the test further down refuses just EntryImplementationDefined
  // there.
  bool Implementation = Format == EntryImplementationDefined || Format == EntryYuv;
  // The first output fixes the mode for the rest of the shader. If it has format 36, a later
  // output without a format arrives with id 82 and is refused; if the first has none, a later
  // explicit format is refused.
  if (!Context->fragmentOutputSeen) {
    Context->fragmentOutputSeen = 1;
    if (!Implementation) {
      Context->fragmentOutputsExplicit = 1;
      return true;
    }
    // The conflict with pixel local storage is reported by whichever declaration comes second;
    // checkPixelLocalFormat holds the other half. The extension is asked last, so it is looked up
    // and marked just when the two really meet.
    if (Context->pixelLocalStorageDeclared && pixelLocalStorage2(Context)) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::OutputImplementationDefinedWithLocalStorage);
      return false;
    }
    return true;
  }
  if (Context->fragmentOutputsExplicit && Format == EntryImplementationDefined) {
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
  // A structure has no single type to compare with a format, so it skips the match but still takes
  // part in the conflict test below.
  if (Type != GTS_Struct && !ImageFormatMatchesType(Format, Type)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PixelLocalFormatMismatch);
    return false;
  }
  if (Context->fragmentOutputSeen && !Context->fragmentOutputsExplicit &&
      pixelLocalStorage2(Context)) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::PixelLocalNoSpaceLeft);
    return false;
  }
  // Reached after both tests pass, so a refused declaration does not make later fragment outputs
  // conflict with it.
  Context->pixelLocalStorageDeclared = 1;
  return true;
}

// layout(binding = b, offset = o) uniform atomic_uint; moves the next free
// offset of binding b. Only bindings the table has are written.
void setDefaultAtomicOffsets(ParseContext *Context, const LayoutListElement *Written) {
  int32_t Binding = 0;
  for (const LayoutListElement *Node = Written; Node; Node = Node->next) {
    if (Node->id == EntryBinding)
      Binding = Node->value;
    else if (Node->id == EntryOffset && Context->atomicOffsets && Binding >= 0 &&
             uint32_t(Binding) < Context->atomicBindingCount)
      Context->atomicOffsets[Binding] = Node->value;
  }
}

} // namespace

bool ASTBuildLayoutEntries(ParseContext *Context, const ScannerToken *Token, uint32_t Kind,
                           uint32_t Storage, const LayoutListElement *Written, QualifiedType *Type,
                           const char *Name) {
  // Cleared before any return, so a declaration without slots or a failed allocation leaves no
  // entries from earlier use of Type.
  Type->layoutEntryCount = 0;
  Type->layoutEntries = nullptr;
  if (Kind == LDK_TypeOnly) {
    if (Storage == GSQ_Uniform && Type->typeSpecifier == GTS_AtomicUint)
      setDefaultAtomicOffsets(Context, Written);
    return true;
  }
  Arrangement A = arrangementOf(Context, Kind, Storage, Type->typeSpecifier, Name);
  // A component goes last, and only where written, so that the entries of
  // every other declaration stay as they were.
  bool HasLocation = false;
  // A component is given a slot just where a location slot exists. Elsewhere the written component
  // finds no entry in takeValue and has no effect.
  for (uint32_t I = 0; I < A.count; ++I)
    HasLocation |= A.ids[I] == EntryLocation;
  for (const LayoutListElement *Node = Written; Node && HasLocation; Node = Node->next)
    if (Node->id == EntryComponent) {
      A.add(EntryComponent);
      // One slot is enough for a repeated component: the loop that applies the list writes each
      // value to the same entry, and the last one stays.
      break;
    }
  // So does a block member's offset.
  bool MemoryBlockMember =
      Kind == LDK_BlockMember && (Storage == GSQ_Uniform || Storage == GSQ_Buffer);
  for (const LayoutListElement *Node = Written; Node && MemoryBlockMember; Node = Node->next)
    if (Node->id == EntryOffset) {
      A.add(EntryOffset);
      break;
    }
  if (!A.count)
    return true;
  auto *Entries =
      static_cast<LayoutEntry *>(AllocParserRecord(Context, A.count * sizeof(LayoutEntry)));
  if (!Entries)
    return CountInternalError(Context->log);
  // All slots are filled before the written list is applied, because the record must not be read
  // with unset ids by entryOf.
  for (uint32_t I = 0; I < A.count; ++I) {
    Entries[I].layoutId = A.ids[I];
    Entries[I].set = A.preset[I];
    Entries[I].value = A.values[I];
  }
  Type->layoutEntries = Entries;
  Type->layoutEntryCount = A.count;

  bool Block = Kind == LDK_Block || Kind == LDK_BlockMember;
  bool Uniform = Block && Storage == GSQ_Uniform;
  bool Buffer = Block && Storage == GSQ_Buffer;
  bool Pixel = Block && isPixelLocalStorage(Storage);
  bool FragmentOut =
      Kind == LDK_Variable && (Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut);
  bool Image = Kind == LDK_Variable && IsImageType(Type->typeSpecifier) &&
               (Storage == GSQ_Uniform || Storage == GSQ_SubroutineUniform);
  for (const LayoutListElement *Node = Written; Node; Node = Node->next) {
    uint32_t Id = Node->id;
    if (Uniform || Buffer) {
      // The upper end differs because std430 belongs to buffer blocks. On a uniform block id 4
      // matches none of these cases and leaves entry 0 at its default.
      if (Id >= EntryShared && Id <= (Buffer ? EntryStd430 : EntryStd140)) {
        Entries[0] = {1, Id, 0};
      } else if (Id == EntryRowMajor || Id == EntryColumnMajor) {
        Entries[1] = {1, Id, 0};
      } else if (Id == EntryAlign || Id == EntryBinding || Id == EntryOffset) {
        takeValue(Entries, A.count, *Node);
      }
    } else if (Pixel) {
      // A pixel local block has one slot, the format, so whatever id is written lands there and
      // the last one wins.
      Entries[0] = {1, Id, 0};
    } else if (Image && isFormat(Id)) {
      Entries[0] = {1, Id, 0};
    } else if (FragmentOut && (isFormat(Id) || Id == EntryYuv)) {
      Entries[2] = {1, Id, 0};
    } else if (Id == EntryOriginUpperLeft || Id == EntryPixelCenterInteger) {
      if (LayoutEntry *Entry = entryOf(Entries, A.count, Id))
        Entry->set = 1;
    } else {
      takeValue(Entries, A.count, *Node);
    }
  }
  // Both checks read the entry after the whole list is applied, so they judge the final format and
  // not one that a later qualifier replaced.
  if (FragmentOut)
    return checkFragmentOutputMode(Context, Token, Entries[2].layoutId);
  if (Pixel)
    return checkPixelLocalFormat(Context, Token, Entries[0].layoutId, Type->typeSpecifier);
  return true;
}

} // namespace pxc
