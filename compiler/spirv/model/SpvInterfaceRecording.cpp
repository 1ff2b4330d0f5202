//===- SpvInterfaceRecording.cpp - The stage interface in the program ------===//
//
// Describes where each 32-bit component of a stage input or output lives
// (register, location and component, interpolation, transform feedback,
// vertex stream) in the program record the driver links stages with.
//
// Locations, components, registers, offsets and streams all come from the
// shader, so every table write is checked against the table's size first;
// a variable that does not fit fails the compile instead of writing past
// the driver's record.
//
//===----------------------------------------------------------------------===//
#include "spirv/model/SpvCompileContext.h"

#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>
#include <cstring>

using llvm::Twine;

namespace pxc {

namespace {

// Breaks a variable down into 32-bit words and writes one program entry for each word recorded.
// recordInterfaceVariable checks the whole variable, merges its register range and then recurses
// by type through structs, elements and vectors until recordLeaf writes the entries. An
// SpvInterfacePart is copied at each level and carries the running location, component, register
// and capture offset, so parts that are skipped must still move these on. Leaves also fill the
// lookup tables and register flags, and output leaves go on to the stream masks. A part that fails
// stops the recursion, but entries written before it stay in the record.
enum : uint32_t {
  RecordInput = 1,
  RecordClassFlagsByQuad = 1,
  RecordClassInputRange = 11,
  RecordClassBank = 2,
  RecordClassFlagsByRegister = 12,
  RecordModelTessellationControl = 1,
  RecordModelGeometry = 3,
  RecordModelFragment = 4,
  RecordStreamNone = 0xFFFFFFFFu,
};

// A null map reads like one without the decoration.
const uint32_t *literalOf(const SpvDecorationMap *Map, int32_t D) {
  return Map ? SpvObject::findDecorationLiteral(*Map, D) : nullptr;
}

// D on the member's map, else on the variable's.
const uint32_t *memberOrVariableLiteral(const SpvInterfacePart &Part, int32_t D) {
  if (const uint32_t *Value = literalOf(Part.MemberDecorations, D))
    return Value;
  return literalOf(Part.VariableDecorations, D);
}

// Only the presence of D matters here; its operands are not read.
bool hasEither(const SpvDecorationMap &A, const SpvDecorationMap &B, int32_t D) {
  return A.count(D) || B.count(D);
}

// Register flags of the built-ins the driver places itself.
bool fixedBuiltInFlags(uint32_t BuiltIn, uint16_t &Flags) {
  switch (BuiltIn) {
  case 0: // Position
    Flags = 0x8;
    return true;
  case 1: // PointSize
    Flags = 0x400;
    return true;
  case 16: // PointCoord
    Flags = 0x20;
    return true;
  case 5587: // clip distance
    Flags = 0x4;
    return true;
  case 5588: // cull distance
    Flags = 0x200;
    return true;
  case 5601: // viewport index
    Flags = 0x800;
    return true;
  case 9: // Layer
    Flags = 0x1000;
    return true;
  case 4432: // PrimitiveShadingRate
    Flags = 0x8000;
    return true;
  default:
    return false;
  }
}

// The reserved location of a built-in recorded without one, or -1.
int32_t reservedBuiltInLocation(const uint32_t *BuiltIn) {
  if (!BuiltIn)
    return -1;
  // A reserved location leads to slots like any other: Layer at 277 starts at slot 1108. For the
  // rest, -1 makes recordLeaf write the entry but leave the lookup tables alone.
  switch (*BuiltIn) {
  case 0:
    return 256;
  case 1:
    return 257;
  case 9:
    return 277;
  default:
    return -1;
  }
}

// The empty map is static, so the returned reference stays valid after the call.
const SpvDecorationMap &decorationsOrNone(const SpvDecorationMap *Map) {
  static const SpvDecorationMap None;
  return Map ? *Map : None;
}

// A null node means no usage is known for the part, so it must be treated as used.
bool isUsed(const SpvUsageNode *Node) { return !Node || Node->Used; }

// Long and runtime arrays have one child for all their elements, so index 12 falls back to child
// 0. A node without children gives null, which isUsed takes as used.
const SpvUsageNode *childOf(const SpvUsageNode *Node, uint32_t Index) {
  if (!Node || Node->Children.empty())
    return nullptr;
  return Index < Node->Children.size() ? Node->Children[Index] : Node->Children[0];
}

// Locations past the tables stay just past them, so that a write there
// fails and no arithmetic wraps.
int32_t clampLocation(int64_t Location) {
  // Only the upper end is held, so callers must keep the -1 of an unknown location away from the
  // arithmetic and from this call.
  return static_cast<int32_t>(std::min<int64_t>(Location, SpvInterfaceLocationCount));
}

// Rounds up, so 6 bytes take 2 words. The sum is done in 64 bits, where adding 3 cannot wrap.
uint64_t wordsOf(const SpvType &Type) { return (uint64_t(Type.getSizeInBytes()) + 3) / 4; }

} // namespace

// Grows the list by one through a fresh allocation. List is changed only once the new array is
// filled, so a failed allocation leaves it as it was.
bool SpvCompileContext::appendRange(BilRangeList &List, uint32_t First, uint32_t End) {
  auto *Grown = static_cast<BilRegisterRange *>(
      allocate((uint64_t(List.count) + 1) * sizeof(BilRegisterRange)));
  if (!Grown)
    return fail("the driver gave no memory for an interface register range");
  if (List.count)
    std::memcpy(Grown, List.ranges, List.count * sizeof(BilRegisterRange));
  Grown[List.count] = {First, End};
  List.ranges = Grown;
  ++List.count;
  return true;
}

// Ranges are half open: Count registers from First end at First + Count. The first range that the
// new one overlaps is widened, so 2 to 6 merged into 0 to 4 gives 0 to 6. Ranges that merely touch
// stay separate entries.
bool SpvCompileContext::mergeInterfaceRange(uint32_t StorageClass, uint32_t First, uint32_t Count) {
  if (!Program)
    return fail("no program record to describe the interface in");
  if (Count == 0)
    return true; // an empty range covers nothing the driver must set up
  BilRangeList &List = StorageClass == RecordInput ? Program->inputRanges : Program->outputRanges;
  // ~First is the distance to 0xFFFFFFFF, so End stops there instead of wrapping: First 0xFFFFFFF0
  // with Count 0x20 ends at 0xFFFFFFFF.
  uint32_t End = First + std::min(Count, ~First);
  for (uint32_t I = 0; I < List.count; ++I) {
    BilRegisterRange &Range = List.ranges[I];
    if (First < Range.end && Range.first < End) {
      Range = {std::min(Range.first, First), std::max(Range.end, End)};
      return true;
    }
  }
  return appendRange(List, First, End);
}

// A bank keeps a single range that spans whatever is added, gaps included: 2 to 4 followed by 8 to
// 9 becomes 2 to 9. Highest is exclusive, as the caller passes the register after the last.
bool SpvCompileContext::widenUsedRange(uint32_t Bank, uint32_t Lowest, uint32_t Highest) {
  if (!Program)
    return fail("no program record to describe the interface in");
  if (Bank >= BIL_REGISTER_BANKS)
    return fail("register bank " + Twine(Bank) + " is outside the program record");
  BilRegisterBank &Record = Program->banks[Bank];
  BilRegisterRange &Pair = Program->bankRanges[Bank];
  if (Record.rangeCount) {
    Pair = {std::min(Pair.first, Lowest), std::max(Pair.end, Highest)};
    return true;
  }
  Record.rangeCount = 1;
  // The bank points at its pair in the program record, so later widening through Pair shows up
  // without touching the bank again.
  Record.ranges = &Pair;
  Pair = {Lowest, Highest};
  return true;
}

// False for a missing or unlisted BuiltIn tells the caller that the input is not a system value. A
// listed one gets its register noted in the slot for that value, and its registers are added to
// the input ranges or to its bank's range, depending on the register class.
bool SpvCompileContext::recordSystemValueInput(const SpvVariable &Variable, uint32_t RegisterClass,
                                               uint32_t Register, uint32_t RegisterCount,
                                               uint32_t Bank) {
  const uint32_t *BuiltIn = Variable.findDecorationLiteral(SpvDecoration::BuiltIn);
  if (!BuiltIn)
    return false;
  uint32_t Slot;
  switch (*BuiltIn) {
  case 5:  // VertexId
  case 42: // VertexIndex
    Slot = BIL_SV_VERTEX_INDEX;
    break;
  case 6:  // InstanceId
  case 43: // InstanceIndex
    Slot = BIL_SV_INSTANCE_INDEX;
    break;
  case 4424:
    Slot = BIL_SV_BASE_VERTEX;
    break;
  case 4425:
    Slot = BIL_SV_BASE_INSTANCE;
    break;
  case 4426:
    Slot = BIL_SV_DRAW_INDEX;
    break;
  case 24: // NumWorkgroups
    Slot = BIL_SV_WORKGROUP_COUNT;
    break;
  case 5589:
    Slot = BIL_SV_PRIVATE_5589;
    break;
  case 5597:
    Slot = BIL_SV_PRIMITIVE_ID_INPUT;
    break;
  case 5599:
    Slot = BIL_SV_PRIVATE_5599;
    break;
  case 5600:
    Slot = BIL_SV_PRIVATE_5600;
    break;
  case 4444:
    // Not an ordinary input either: the program record has no place for it.
    fail("the ShadingRateKHR input has no system-value record in the program");
    return true;
  default:
    return false;
  }
  // Checked after the switch, so a built-in that is no system value gets its answer even without a
  // program record.
  if (!Program)
    return fail("no program record to describe the interface in");
  Program->systemValues[Slot].present = 1;
  Program->systemValues[Slot].reg = Register;
  if (RegisterClass == RecordClassInputRange)
    mergeInterfaceRange(RecordInput, Register, RegisterCount);
  else if (RegisterClass == RecordClassBank)
    widenUsedRange(Bank, Register, Register + RegisterCount);
  return true;
}

// Combines one interpolation bit, an optional centroid or sample bit and a width bit. A flat
// 32-bit integer gives 0x40 | 0x1 = 0x41; a centroid 16-bit float with default interpolation gives
// 0x10 | 0x2000 | 0x2 = 0x2012.
uint16_t SpvCompileContext::getInterfaceFlags(const SpvType &Type,
                                              const SpvDecorationMap &VariableDecorations,
                                              const SpvDecorationMap &MemberDecorations) const {
  const uint32_t *BuiltIn =
      SpvObject::findDecorationLiteral(VariableDecorations, SpvDecoration::BuiltIn);
  if (!BuiltIn)
    BuiltIn = SpvObject::findDecorationLiteral(MemberDecorations, SpvDecoration::BuiltIn);
  uint16_t Flags = 0;
  // The flags of these built-ins are complete as they stand, so neither decorations nor type add
  // to them.
  if (BuiltIn && fixedBuiltInFlags(*BuiltIn, Flags))
    return Flags;
  // Exactly one of the three is chosen, and Flat wins over NoPerspective when both are present.
  if (hasEither(VariableDecorations, MemberDecorations, SpvDecoration::Flat))
    Flags = 0x40;
  else if (hasEither(VariableDecorations, MemberDecorations, SpvDecoration::NoPerspective))
    Flags = 0x20;
  else
    Flags = 0x10;
  // Centroid takes precedence over per-sample shading, which matters only in a fragment stage with
  // more than one sample.
  if (hasEither(VariableDecorations, MemberDecorations, SpvDecoration::Centroid))
    Flags |= 0x2000;
  else if (Module && Module->getExecutionModel() == RecordModelFragment && getSampleCount() > 1 &&
           Module->isSampleRateShading())
    Flags |= 0x4000;
  // Vectors, matrices and arrays take the width of their scalar. Structs are not opened, so one
  // gets no width bit.
  const SpvType *Scalar = &Type;
  while (Scalar && (Scalar->getKind() == SpvObjectKind::TypeVector ||
                    Scalar->getKind() == SpvObjectKind::TypeMatrix ||
                    Scalar->getKind() == SpvObjectKind::TypeArray))
    Scalar = Scalar->getSubType(0);
  if (!Scalar)
    return Flags;
  uint32_t Bits = 0;
  if (const auto *Int = spvDynCast<SpvTypeInt>(Scalar))
    Bits = Int->getWidth();
  else if (const auto *Float = spvDynCast<SpvTypeFloat>(Scalar))
    Bits = Float->getValue();
  // The 16-bit interface request applies to integers and floats of any width, but not to bools or
  // pointers, whose Bits stay 0.
  if (Bits && (Bits == 16 || (Request && Request->interface16Bit)))
    Flags |= 0x2;
  else if (Bits || Scalar->getKind() == SpvObjectKind::TypeBool ||
           Scalar->getKind() == SpvObjectKind::TypePointer)
    Flags |= 0x1;
  return Flags;
}

bool SpvCompileContext::recordInterfaceVariable(const SpvInterfacePart &Part, const SpvType &Type,
                                                const SpvUsageNode *Usage, bool TopLevel) {
  if (!Program)
    return fail("no program record to describe the interface in");
  uint64_t Words = wordsOf(Type);
  if (TopLevel) {
    // Refuse what no table can hold before walking it leaf by leaf.
    uint64_t Locations = Type.getLocationCount();
    if (Locations > SpvInterfaceLocationCount)
      return fail("an interface variable takes " + Twine(Locations) + " locations, more than " +
                  Twine(SpvInterfaceLocationCount));
    if (Words > BIL_INTERFACE_REGISTERS)
      return fail("an interface variable takes " + Twine(Words) + " registers, more than " +
                  Twine(BIL_INTERFACE_REGISTERS));
    // The range of the whole variable is merged once, unused parts included; nested calls pass
    // TopLevel as false and skip this. The check on Words above also ensures that the cast loses
    // nothing.
    if (!mergeInterfaceRange(Part.StorageClass, Part.Register, static_cast<uint32_t>(Words)))
      return false;
  }
  // A type without size has no words to record, and the functions below can count on at least one.
  if (Words == 0)
    return true;
  switch (Type.getKind()) {
  case SpvObjectKind::TypeStruct:
    return recordStructMembers(Part, Type, Usage);
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray:
    return recordElements(Part, Type, static_cast<uint32_t>(Words), Usage);
  case SpvObjectKind::TypeVector:
    return recordVectorComponents(Part, Type, static_cast<uint32_t>(Words), Usage, TopLevel);
  default:
    return recordLeaf(Part, Type, static_cast<uint32_t>(Words));
  }
}

bool SpvCompileContext::recordStructMembers(const SpvInterfacePart &Part, const SpvType &Type,
                                            const SpvUsageNode *Usage) {
  const auto &Struct = static_cast<const SpvTypeStruct &>(Type);
  int64_t Location = Part.Location;
  // Location runs on from member to member: after a member at location 3 that takes 2 locations,
  // one without its own Location starts at 5. A decorated member restarts the count from its own
  // value.
  for (uint32_t I = 0, E = Struct.getMemberCount(); I < E; ++I) {
    const SpvType *Member = Struct.getSubType(I);
    if (!Member)
      continue;
    const SpvDecorationMap &Decorations = Struct.getMemberDecorations(I);
    SpvInterfacePart MemberPart = Part;
    uint32_t Offset = Struct.getMemberOffset(I);
    if (const uint32_t *L = literalOf(&Decorations, SpvDecoration::Location))
      Location = *L;
    const uint32_t *Component = literalOf(&Decorations, SpvDecoration::Component);
    // The component is not inherited from the member before or from the enclosing part; without a
    // decoration it starts at 0.
    MemberPart.Component = Component ? *Component : 0;
    if (const uint32_t *Buffer = literalOf(&Decorations, SpvDecoration::XfbBuffer))
      MemberPart.XfbBuffer = static_cast<int32_t>(*Buffer);
    // recordLeaf takes an offset with the top bit set as "not captured". A member's own offset
    // clears that bit from the base, so base 0x80000000 with own offset 16 gives 16, while the
    // branch below keeps the bit and the member stays uncaptured.
    if (const uint32_t *Own = literalOf(&Decorations, SpvDecoration::PrivateXfbOffset))
      MemberPart.XfbOffset = *Own + (Part.XfbOffset & 0x7FFFFFFFu);
    else
      MemberPart.XfbOffset = Part.XfbOffset + Offset;
    // Member offsets are in bytes and registers are 4 bytes wide, so offset 16 lies 4 registers
    // on.
    MemberPart.Register = Part.Register + Offset / 4;
    MemberPart.MemberDecorations = &Decorations;
    MemberPart.Location = Location == -1 ? -1 : clampLocation(Location);
    const SpvUsageNode *Child = Usage ? childOf(Usage, I) : nullptr;
    // An unused member is left out, but Location still moves past it below, so the members after
    // it keep their places.
    if (isUsed(Child) && !recordInterfaceVariable(MemberPart, *Member, Child, false))
      return false;
    if (Location != -1)
      Location =
          clampLocation(Location + int64_t(std::min<uint64_t>(Member->getLocationCount(),
                                                              SpvInterfaceLocationCount + 1)));
  }
  return true;
}

// Handles array elements and matrix columns alike. For three vec4 elements from register 0 the
// parts start at registers 0, 4 and 8, with the location rising by 1 and the capture offset by 16
// each time.
bool SpvCompileContext::recordElements(const SpvInterfacePart &Part, const SpvType &Type,
                                       uint32_t Words, const SpvUsageNode *Usage) {
  uint32_t Count = Type.getElementCount();
  const SpvType *Element = Type.getElementType(0);
  if (!Count || !Element)
    return true;
  uint32_t ElementWords = Words / Count;
  bool BlockArray = Type.getKind() == SpvObjectKind::TypeArray &&
                    Element->hasDecorationDeep(SpvDecoration::Block);
  uint64_t ElementLocations = Element->getLocationCount();
  SpvInterfacePart ElementPart = Part;
  for (uint32_t I = 0; I < Count; ++I) {
    if (BlockArray && Part.XfbBuffer != -1) {
      // Each block of the array captures into the next buffer.
      ElementPart.XfbBuffer = Part.XfbBuffer + static_cast<int32_t>(I);
      ElementPart.XfbOffset = Part.XfbOffset;
    }
    // Skipping an unused element must not skip the steps below, or the later elements would land
    // at the wrong location and register.
    const SpvUsageNode *Child = childOf(Usage, I);
    if (isUsed(Child) && !recordInterfaceVariable(ElementPart, *Element, Child, false))
      return false;
    if (ElementPart.Location != -1)
      ElementPart.Location = clampLocation(
          int64_t(ElementPart.Location) +
          int64_t(std::min<uint64_t>(ElementLocations, SpvInterfaceLocationCount + 1)));
    ElementPart.Register += ElementWords;
    // Elements that share one buffer follow each other in it; blocks with their own buffer keep
    // the same starting offset.
    if (!BlockArray)
      ElementPart.XfbOffset += 4 * ElementWords;
  }
  return true;
}

bool SpvCompileContext::recordVectorComponents(const SpvInterfacePart &Part, const SpvType &Type,
                                               uint32_t Words, const SpvUsageNode *Usage,
                                               bool TopLevel) {
  uint32_t Count = Type.getElementCount();
  const SpvType *Component = Type.getElementType(0);
  if (!Count || !Component)
    return true;
  uint32_t ComponentWords = Words / Count;
  // A vector that is a whole variable has the flags of its full register span set up front, before
  // its components are looked at and even if none is used.
  if (TopLevel &&
      !fillRegisterFlags(Part,
                         getInterfaceFlags(Type, decorationsOrNone(Part.VariableDecorations),
                                           decorationsOrNone(Part.MemberDecorations)),
                         Words, false))
    return false;
  SpvInterfacePart ComponentPart = Part;
  for (uint32_t I = 0; I < Count; ++I) {
    // The test is on the vector's own node, so a vector is recorded whole as soon as one component
    // is used.
    if (isUsed(Usage)) {
      // recordLeaf writes a componentCount of 1, so the entries added since this point are
      // corrected afterwards. A 64-bit component adds two entries, and both get Count.
      uint32_t Before = Program->entryCount;
      if (!recordInterfaceVariable(ComponentPart, *Component, nullptr, false))
        return false;
      // The entries just written belong to a vector of Count components.
      for (uint32_t E = Before; E < Program->entryCount; ++E)
        Program->entries[E].componentCount = Count;
    }
    ComponentPart.Component += ComponentWords;
    ComponentPart.Register += ComponentWords;
    ComponentPart.XfbOffset += 4 * ComponentWords;
    // Components past 3 carry into the next location. A vector of three 64-bit floats from
    // component 0 has its parts at components 0 and 2, then at component 0 of the next location.
    if (ComponentPart.Component > 3) {
      ComponentPart.Component -= 4;
      if (ComponentPart.Location != -1)
        ++ComponentPart.Location;
    }
  }
  return true;
}

// Writes one entry per word, so a 64-bit scalar gives two with consecutive registers, slots and
// capture offsets. The bounds are checked before each entry is claimed, and the lookup tables then
// point into Program->entries, so entries must not be moved afterwards.
bool SpvCompileContext::recordLeaf(const SpvInterfacePart &Part, const SpvType &Type,
                                   uint32_t Words) {
  uint16_t Flags = getInterfaceFlags(Type, decorationsOrNone(Part.VariableDecorations),
                                     decorationsOrNone(Part.MemberDecorations));
  const uint32_t *Stride = memberOrVariableLiteral(Part, SpvDecoration::XfbStride);
  const uint32_t *Stream = memberOrVariableLiteral(Part, SpvDecoration::Stream);
  int32_t Location = Part.Location;
  if (Location == -1)
    Location = reservedBuiltInLocation(memberOrVariableLiteral(Part, SpvDecoration::BuiltIn));
  bool IsInput = Part.StorageClass == RecordInput;
  uint32_t Offset = Part.XfbOffset;
  for (uint32_t J = 0; J < Words; ++J, Offset += 4) {
    if (Program->entryCount >= BIL_INTERFACE_ENTRIES)
      return fail("the stage interface needs more than " + Twine(BIL_INTERFACE_ENTRIES) +
                  " components");
    uint64_t Register = uint64_t(Part.Register) + J;
    if (Register >= BIL_INTERFACE_REGISTERS)
      return fail("interface register " + Twine(Register) + " is outside the program's tables");
    uint64_t Slot = 0;
    if (Location != -1) {
      // Location 2, component 1 gives slot 9 for the first word and slot 10 for a second.
      Slot = uint64_t(Location) * 4 + Part.Component + J;
      if (Location < 0 || Slot >= BIL_INTERFACE_SLOTS)
        return fail("interface location " + Twine(Location) + " component " +
                    Twine(Part.Component + J) + " is outside the program's tables");
    }
    BilInterfaceEntry &Entry = Program->entries[Program->entryCount++];
    const SpvVariable *Source = Part.Source ? Part.Source->flattenedFrom() : nullptr;
    Entry.sourceId = Source ? Source->getId() : 0;
    Entry.location = Location;
    Entry.valid = 1;
    Entry.reg = static_cast<uint32_t>(Register);
    Entry.component = Part.Component + J;
    Entry.componentCount = 1;
    Entry.xfbBuffer = Part.XfbBuffer;
    // A negative offset, meaning the top bit is set, is stored as -1 for a word that is not
    // captured.
    Entry.xfbOffset = static_cast<int32_t>(Offset) < 0 ? -1 : static_cast<int32_t>(Offset);
    Entry.xfbStride = Stride ? static_cast<int32_t>(*Stride) : -1;
    Entry.stream = Stream ? *Stream : 0;
    Entry.isOutput = IsInput ? 0 : 1;
    // Without a location there is no slot, so the entry stands alone and neither lookup table
    // refers to it.
    if (Location == -1)
      continue;
    if (IsInput) {
      if (!Part.IsPatch) {
        // The location table keeps the first entry to claim a slot, while the register table takes
        // the latest one.
        if (!Program->inputByLocation[Slot])
          Program->inputByLocation[Slot] = &Entry;
        Program->inputByRegister[Register] = &Entry;
      }
      // Patch inputs stay out of the lookup tables above, yet their slots are still marked as
      // read, with the patch flag passed along.
      markInputSlotRead(static_cast<uint32_t>(Slot / 4), static_cast<uint32_t>(Slot % 4),
                        Part.IsPatch);
    } else if (!Part.IsPatch) {
      if (!Program->outputByLocation[Slot])
        Program->outputByLocation[Slot] = &Entry;
      Program->outputByRegister[Register] = &Entry;
    }
  }
  if (!fillRegisterFlags(Part, Flags, Words, true))
    return false;
  // Inputs are finished here; only outputs have stream masks to fill.
  return IsInput || markStreamOutputs(Part, Words);
}

bool SpvCompileContext::fillRegisterFlags(const SpvInterfacePart &Part, uint16_t Flags,
                                          uint32_t Count, bool WholeQuad) {
  // Other register classes have no flags to fill, which counts as success.
  if (Part.RegisterClass != RecordClassFlagsByRegister &&
      Part.RegisterClass != RecordClassFlagsByQuad)
    return true;
  uint64_t First = Part.Register;
  uint64_t Fill = Count;
  // A leaf flags the rest of its register quad as well.
  if (WholeQuad)
    Fill = std::max<uint64_t>((First + Count + 3) / 4 * 4 - First, Count);
  // Here the table has one flag per quad, so register 5 with a fill of 3 becomes quad 1 with a
  // fill of 1.
  if (Part.RegisterClass == RecordClassFlagsByQuad) {
    First /= 4;
    Fill = (Fill + 3) / 4;
  }
  if (First + Fill > BIL_INTERFACE_REGISTERS)
    return fail("interface register " + Twine(First + Fill - 1) +
                " is outside the program's flag table");
  for (uint64_t R = First; R < First + Fill; ++R)
    Program->registerFlags[R] = Flags;
  return true;
}

// Sets the mask bits of an output's registers for its vertex stream. Outputs whose part has no
// location, and those of a stage with none after it, skip the check against what is read and are
// marked regardless.
bool SpvCompileContext::markStreamOutputs(const SpvInterfacePart &Part, uint32_t Words) {
  const uint32_t Next =
      Module ? Module->nextPipelineStage(Module->getExecutionModel()) : SpvNoNextStage;
  if (Part.Location != -1 && Module) {
    if (Next != SpvNoNextStage) {
      // Two words from component 1 give 0b11 << 1 = 0b110. Bits that pass the fourth component are
      // dropped by the 0xF in the test below.
      uint32_t Wanted = ((1u << std::min(Words, 4u)) - 1) << (Part.Component & 3);
      uint32_t Read =
          Module->getLocationComponentMask(static_cast<uint32_t>(Part.Location), Part.IsPatch);
      if (!(Read & Wanted & 0xF))
        return true; // the following stage reads none of it
    }
  }
  const uint32_t *Stream = memberOrVariableLiteral(Part, SpvDecoration::Stream);
  uint32_t *Mask = Program->streamOutputMask0;
  // Stream 0, no stream and the "none" value share streamOutputMask0; streams 1 to 3 use entries 0
  // to 2 of the other table.
  if (Stream && *Stream != 0 && *Stream != RecordStreamNone) {
    if (*Stream > 3)
      return fail("vertex stream " + Twine(*Stream) + " is outside the four streams");
    Mask = Program->streamOutputMasks[*Stream - 1];
  }
  uint64_t End = uint64_t(Part.Register) + Words;
  if (End > BIL_INTERFACE_REGISTERS)
    return fail("interface register " + Twine(End - 1) + " is outside the program's masks");
  // Register 37 is bit 5 of word 1.
  auto SetBit = [](uint32_t *Bits, uint64_t R) { Bits[R / 32] |= 1u << (R % 32); };
  // Ahead of tessellation control or geometry the mask has no gap below the output: register 4
  // with 2 words sets bits 0 to 5.
  if (Next == RecordModelTessellationControl || Next == RecordModelGeometry)
    for (uint64_t R = 0; R < Part.Register; ++R)
      SetBit(Mask, R);
  for (uint64_t R = Part.Register; R < End; ++R) {
    SetBit(Mask, R);
    // Only the output's own registers become invariant, not the lower ones filled in above.
    if (Part.Invariant)
      SetBit(Program->invariantOutputMask, R);
  }
  return true;
}

} // namespace pxc
