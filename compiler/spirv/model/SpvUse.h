//===- SpvUse.h - Use records of the SPIR-V module model -------*- C++ -*-===//
//
// A reference from one model object (the owner) to another (the target) is
// carried by a use record that belongs to the owner and sits in a doubly
// linked list held by the target. The record names the owner and the kind
// of reference (its role); the owner holds the target itself, in the field
// that role and index designate.
//
// Three record forms: SpvUse (no index, 40 bytes), SpvIndexedUse (group and
// index, 48 bytes) and SpvListUse (adds an execution mode, 56 bytes).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pxc {

class SpvObject;

// Which reference of its owner a use record stands for.
enum class SpvUseRole : uint32_t {
  Decoration = 0,           // object operand of a decoration: group = number, index = position
  Instruction = 1,          // operand slot (index = slot) or result type (index -1)
  VectorComponent = 2,      //
  MatrixColumn = 3,         //
  ArrayPart = 4,            // length constant (index 0) or element type (index 1)
  StructMember = 5,         // index = member
  ImageSampledType = 6,     //
  SampledImageImage = 7,    //
  PointerPointee = 8,       //
  FunctionTypePart = 9,     // return type (index -1) or parameter type (index = position)
  ConstantType = 10,        // result type of a constant
  CompositeElement = 11,    // index = element position
  SpecConstantOperand = 12, // index = operand position
  VariablePart = 13,        // pointer type (index 0) or initialiser (index 1)
  FunctionType = 14,        //
  ListElement = 15,         // entry point: interface (group 0) or execution-mode operand (group 1)
  ParameterType = 16,       //
};

class SpvUse {
public:
  SpvUse(SpvUseRole Role, SpvObject *Owner) : Role(Role), Owner(Owner) {}
  SpvUse(const SpvUse &) = delete;
  SpvUse &operator=(const SpvUse &) = delete;
  // Destroy-and-free through this frees the record's own size.
  virtual ~SpvUse() = default;
  static void *operator new(size_t Size) { return allocateSpvMemory(Size); }
  static void operator delete(void *Memory) { releaseSpvMemory(Memory); }

  SpvUse *getNext() const { return Next; }
  SpvUse *getPrevious() const { return Previous; }
  SpvUseRole getRole() const { return Role; }
  SpvObject *getOwner() const { return Owner; }
  bool isLinked() const { return Linked; }
  // Group and index of the indexed forms; 0 for the plain record.
  virtual uint32_t getGroup() const { return 0; }
  virtual int32_t getIndex() const { return 0; }

private:
  friend class SpvObject;
  SpvUse *Next = nullptr;
  SpvUse *Previous = nullptr;
  SpvUseRole Role;
  bool Linked = false; // in some target's list; a record is never linked twice
  SpvObject *Owner;
};

class SpvIndexedUse : public SpvUse {
public:
  SpvIndexedUse(SpvUseRole Role, SpvObject *Owner, uint32_t Group, int32_t Index)
      : SpvUse(Role, Owner), Group(Group), Index(Index) {}
  uint32_t getGroup() const override { return Group; }
  int32_t getIndex() const override { return Index; }
  void setIndex(int32_t NewIndex) { Index = NewIndex; }

private:
  uint32_t Group;
  int32_t Index;
};

class SpvListUse : public SpvIndexedUse {
public:
  SpvListUse(SpvObject *Owner, uint32_t Group, int32_t Index, uint32_t ExecutionMode)
      : SpvIndexedUse(SpvUseRole::ListElement, Owner, Group, Index), ExecutionMode(ExecutionMode) {}
  uint32_t getExecutionMode() const { return ExecutionMode; }

private:
  uint32_t ExecutionMode;
};

// Names of the record forms by where they live.
using SpvInstructionTypeUse = SpvIndexedUse;
using SpvOperandSlotUse = SpvIndexedUse;
using SpvArrayTypeUse = SpvIndexedUse;
using SpvStructMemberUse = SpvIndexedUse;
using SpvFunctionTypeUse = SpvIndexedUse;
using SpvCompositeElementUse = SpvIndexedUse;
using SpvSpecConstantOpUse = SpvIndexedUse;
using SpvDecorationUse = SpvIndexedUse;

// Adds records of Role owned by Owner until there are Count, the record at
// index I standing for the owner's sub-object I.
inline void growIndexedUses(std::vector<std::unique_ptr<SpvIndexedUse>> &Uses, SpvUseRole Role,
                            SpvObject *Owner, size_t Count) {
  Uses.reserve(Count);
  while (Uses.size() < Count)
    Uses.push_back(
        std::make_unique<SpvIndexedUse>(Role, Owner, 0, static_cast<int32_t>(Uses.size())));
}

static_assert(sizeof(void *) != 8 || sizeof(SpvUse) == 40, "plain use record is 40 bytes");
static_assert(sizeof(void *) != 8 || sizeof(SpvIndexedUse) == 48, "indexed use record is 48 bytes");
static_assert(sizeof(void *) != 8 || sizeof(SpvListUse) == 56, "list use record is 56 bytes");

// Walks the records of one list from Current up to End.
struct SpvUseIterator {
  SpvUse *Current;
  SpvUse *End;
  // Advances Current until it is End or a record of role 1.
  void skipToInstructionUse() {
    while (Current != End && Current->getRole() != SpvUseRole::Instruction)
      Current = Current->getNext();
  }
};

} // namespace pxc
