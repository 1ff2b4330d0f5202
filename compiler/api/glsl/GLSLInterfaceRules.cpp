//===- GLSLInterfaceRules.cpp - Rules of the interface table --------------===//
#include "api/glsl/GLSLInterfaceRules.h"

#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

std::string undecorated(const char *Name) {
  if (!Name)
    return std::string();
  // The search starts at the second character, so "color@12" gives "color" while "@tmp" stays
  // whole. The test of Name[0] keeps Name + 1 from passing the terminator of an empty name.
  const char *At = Name[0] ? strchr(Name + 1, '@') : nullptr;
  return At ? std::string(Name, size_t(At - Name)) : std::string(Name);
}

// The array prefix of an element's name ("a[3]" -> "a"), or empty.
std::string elementPrefix(const char *Name) {
  if (!Name)
    return std::string();
  size_t Length = strlen(Name);
  if (!Length || Name[Length - 1] != ']')
    return std::string();
  // The last bracket is taken, so only the innermost index goes: "a[1][2]" gives "a[1]".
  const char *Open = strrchr(Name, '[');
  return Open ? std::string(Name, size_t(Open - Name)) : std::string();
}

// The result points into Entry.layouts and is stale once that array is reallocated. An item is
// returned even when its set field is zero.
GLSLLayoutItem *findLayout(GLSLInterfaceEntry &Entry, uint32_t Identifier) {
  for (uint32_t I = 0; I < Entry.layoutCount && Entry.layouts; ++I)
    if (Entry.layouts[I].identifier == Identifier)
      return &Entry.layouts[I];
  return nullptr;
}

bool hasLocation(GLSLInterfaceEntry &Entry) {
  GLSLLayoutItem *Item = findLayout(Entry, LQ_Location);
  return Item && Item->set;
}

uint64_t elementsOf(const GLSLInterfaceEntry &Entry) {
  uint64_t Elements = 1;
  for (uint32_t D = 0; D < Entry.dimensionCount && Entry.dimensions; ++D)
    Elements *= Entry.dimensions[D];
  return Elements;
}

bool isFragmentOutput(const GLSLInterfaceEntry &Entry) {
  return (Entry.storage == kStorageFragmentOut || Entry.storage == kStorageFragmentInOut) &&
         !Entry.builtIn;
}

} // namespace

std::string InterfaceEntryName(const char *SymbolName, uint32_t BuiltIn) {
  if (BuiltIn == kBuiltInPrimitiveId)
    return "gl_PrimitiveID";
  return undecorated(SymbolName);
}

void AppendElementIndex(std::string &Name, uint32_t Index, bool Innermost) {
  // The longest text is "[-2147483648]", 13 characters and a terminator, so it fits.
  char Text[24];
  if (Innermost)
    snprintf(Text, sizeof(Text), "[%u]", Index);
  else
    snprintf(Text, sizeof(Text), "[%i]", int(Index));
  Name += Text;
}

void AppendMemberName(std::string &Name, const char *MemberName) {
  Name += '.';
  Name += undecorated(MemberName);
}

// With Mask 0x5, Stride 4, FirstRegister 8 and two elements, four source values land at words 8,
// 10, 12 and 14.
uint32_t CopyMaskedComponents(const uint32_t *Source, uint32_t SourceCount, uint32_t Components,
                              uint32_t Mask, uint32_t Elements, uint32_t Stride,
                              uint32_t FirstRegister, uint32_t *Destination,
                              uint32_t DestinationWords) {
  uint32_t Used = 0;
  // The bound of 32 on C keeps the shift of Mask within its width, whatever Components is.
  for (uint32_t E = 0; E < Elements; ++E)
    for (uint32_t C = 0; C < Components && C < 32; ++C) {
      if (!(Mask >> C & 1))
        continue;
      if (Used == SourceCount)
        return Used;
      // The sum is formed in 64 bits so that a large register cannot wrap round to a word inside
      // Destination.
      uint64_t Word = uint64_t(FirstRegister) + uint64_t(E) * Stride + C;
      if (Word < DestinationWords)
        Destination[Word] = Source[Used];
      // A dropped value still counts as used, which keeps the later values matched to their own
      // components.
      ++Used;
    }
  return Used;
}

uint32_t CountOutputRegisters(uint32_t Count, const GLSLInterfaceEntry *Entries, bool Packed) {
  if (!Count || !Entries)
    return 4;
  uint64_t Largest = 0;
  for (uint32_t I = 0; I < Count; ++I) {
    const GLSLInterfaceEntry &Entry = Entries[I];
    if (Entry.storage != kStorageVertexOut)
      continue;
    uint64_t End;
    if (Entry.flags & GLSL_ENTRY_INACTIVE)
      End = 4;
    else if (Entry.elementCount < 2)
      End = uint64_t(Entry.firstRegister) + Entry.registerStride;
    else
      End = uint64_t(Entry.firstRegister) + uint64_t(Entry.elementCount) * Entry.typeWords[1];
    if (End > Largest)
      Largest = End;
  }
  if (!Largest)
    return 4;
  // Rounds up to whole groups of four: an end of 13 becomes 16, and 16 stays.
  if (!Packed)
    Largest = (Largest + 3) & ~uint64_t(3);
  // The ends are summed in 64 bits, so an oversized one is clamped here instead of wrapping to a
  // small count.
  return Largest > UINT32_MAX ? UINT32_MAX : uint32_t(Largest);
}

std::vector<LocationRange> EntryLocationRanges(const GLSLInterfaceEntry &Entry) {
  std::vector<LocationRange> Ranges;
  auto rangeOf = [](uint32_t FirstRegister, uint64_t Words) {
    return LocationRange{FirstRegister / 4 + 1, uint32_t((Words + 3) / 4)};
  };
  const GLSLInterfaceEntry *Members = Entry.members;
  // The first member alone decides: unless its name ends in an index, the entry gets one range for
  // all its registers.
  if (!Members || !Entry.memberCount || elementPrefix(Members[0].name).empty()) {
    Ranges.push_back(
        rangeOf(Entry.firstRegister, uint64_t(Entry.registerStride) * Entry.elementCount));
    return Ranges;
  }
  for (uint32_t I = 0; I < Entry.memberCount;) {
    std::string Prefix = elementPrefix(Members[I].name);
    uint32_t End = I + 1;
    // Only neighbours with the same prefix join a group. The test for an empty prefix keeps
    // adjacent members without an index apart, each with its own range.
    while (End < Entry.memberCount && !Prefix.empty() && elementPrefix(Members[End].name) == Prefix)
      ++End;
    // The group's length is its first member's stride times its size: "b[0]" and "b[1]" from
    // register 4 with stride 4 give {2, 2}.
    Ranges.push_back(
        rangeOf(Members[I].firstRegister, uint64_t(Members[I].registerStride) * (End - I)));
    I = End;
  }
  return Ranges;
}

void MarkLayerEntries(uint32_t ShaderKind, uint32_t Count, GLSLInterfaceEntry *Entries) {
  uint32_t Storage = ShaderKind == 3 ? kStorageVertexOut : kStorageFragmentIn;
  // The choice above treats every kind but 3 as a fragment shader, so other kinds must leave
  // before an entry is marked.
  if (ShaderKind != 1 && ShaderKind != 3)
    return;
  for (uint32_t I = 0; I < Count; ++I)
    if (Entries[I].name && !strcmp(Entries[I].name, "gl_Layer") && Entries[I].storage == Storage)
      Entries[I].builtIn = kBuiltInLayer;
}

// Works in two passes: the first counts the outputs and may give a lone one its location, the
// second tests each located output against the limit and the components already taken. Limit and
// collision errors are only logged and do not change the result.
bool CheckFragmentOutputs(GLSLInfoLog *Log, uint32_t Count, GLSLInterfaceEntry *Entries,
                          int32_t MaxDrawBuffers) {
  uint32_t Outputs = 0;
  bool MissingLocation = false;
  GLSLInterfaceEntry *Single = nullptr;
  for (uint32_t I = 0; I < Count; ++I)
    if (isFragmentOutput(Entries[I])) {
      ++Outputs;
      Single = &Entries[I];
      MissingLocation |= !hasLocation(Entries[I]);
    }
  // Whether several outputs need locations is the front end's verdict
  // (GLSL ES); desktop leaves outputs without one to the application.
  if (Outputs == 1 && MissingLocation) {
    GLSLLayoutItem *Item = findLayout(*Single, LQ_Location);
    if (!Item) {
      // The new pointer is held apart until it is checked, so on failure the entry still owns its
      // old array and an unchanged count.
      auto *Layouts = static_cast<GLSLLayoutItem *>(
          realloc(Single->layouts, (size_t(Single->layoutCount) + 1) * sizeof(GLSLLayoutItem)));
      if (!Layouts)
        return CountInternalError(Log) != 0;
      Single->layouts = Layouts;
      Item = &Layouts[Single->layoutCount++];
      // realloc does not clear the added item, so its identifier, set and value are all written
      // here and below.
      Item->identifier = LQ_Location;
    }
    Item->set = 1;
    Item->value = 0;
  }
  // The components of each location taken so far, within the limit
  // (outputs beyond it are reported there); outputs at disjoint components
  // of one location share it.
  uint32_t Limit = MaxDrawBuffers > 0 ? uint32_t(MaxDrawBuffers) : 0;
  std::vector<uint8_t> Taken(Limit > 4096 ? 4096 : Limit, 0);
  for (uint32_t I = 0; I < Count; ++I) {
    GLSLInterfaceEntry &Entry = Entries[I];
    if (!isFragmentOutput(Entry) || !hasLocation(Entry))
      continue;
    uint32_t Location = findLayout(Entry, LQ_Location)->value;
    uint64_t Elements = elementsOf(Entry);
    const char *Name = Entry.name ? Entry.name : "";
    // The sum is 64-bit so a huge location cannot wrap. With a limit of 8, two elements at
    // location 6 fit and three are reported; a reported output takes no components.
    if (uint64_t(Location) + Elements > Limit) {
      InfoLogAddError(Log,
                      "Fragment shader output %s at location %d with array size %d uses "
                      "locations greater than the MAX_DRAW_BUFFERS (%d).\n",
                      Name, int(Location), int(Elements), int(MaxDrawBuffers));
      continue;
    }
    const GLSLLayoutItem *Component = findLayout(Entry, LQ_Component);
    const uint32_t First =
        Component && Component->set && Component->value < 4 ? Component->value : 0;
    // An entry with no component bits is taken to fill the whole location.
    const uint32_t Own = Entry.componentMask & 0xF ? Entry.componentMask & 0xF : 0xF;
    // The entry's mask counts from bit 0 and is moved to its first component: 0x3 at component 2
    // becomes 0xC, which can share a location with 0x3 at component 0.
    const uint8_t Mask = uint8_t((Own << First) & 0xF);
    bool Collides = false;
    for (uint64_t L = Location; L < Location + Elements && L < Taken.size(); ++L) {
      // The test must come before the output's own bits are added, or it would collide with
      // itself. Collides gathers over all locations, so an output is reported once however many
      // overlap.
      Collides |= (Taken[L] & Mask) != 0;
      Taken[L] |= Mask;
    }
    if (Collides)
      InfoLogAddError(Log,
                      "Fragment output %s at location %d with array size %d has location "
                      "collision.\n",
                      Name, int(Location), int(Elements));
  }
  return true;
}

} // namespace pxc
