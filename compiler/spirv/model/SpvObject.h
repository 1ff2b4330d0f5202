//===- SpvObject.h - Root of the SPIR-V module model -----------*- C++ -*-===//
//
// Every id-bearing thing of a SPIR-V module is an SpvObject of one class,
// identified by its kind. Objects refer to one another by pointer; every
// such reference is matched by a use record linked into the target's use
// list (SpvUse.h), so that any object can list and re-point everything
// that refers to it.
//
// Every object takes a serial number at construction, copy or clone from
// one process-wide counter; sets whose order matters are ordered by it, so
// walks visit objects in creation order.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvArena.h"
#include "spirv/model/SpvOperand.h"
#include "spirv/model/SpvUse.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pxc {

class SpvInstruction;
class SpvModule;
class SpvString;
class SpvType;

enum class SpvObjectKind : uint32_t {
  String = 0,
  TypeVoid = 1,
  TypeBool = 2,
  TypeInt = 3,
  TypeFloat = 4,
  TypeVector = 5,
  TypeMatrix = 6,
  TypeArray = 7,
  TypeStruct = 8,
  TypeSampler = 9,
  TypeImage = 10,
  TypeSampledImage = 11,
  TypePointer = 12,
  TypeForwardPointer = 13,
  TypeFunction = 14,
  TypeEvent = 15,
  TypeReserveId = 16,
  TypeQueue = 17,
  TypePipe = 18,
  TypeAccelerationStructure = 19,
  TypeRayQuery = 20,
  ForwardRef = 21,
  ConstantBool = 22,
  ConstantInt = 23,
  ConstantFloat = 24,
  ConstantComposite = 25,
  ConstantSampler = 26,
  ConstantNull = 27,
  Undef = 28,
  SpecConstantOp = 29,
  Variable = 30,
  Function = 31,
  EntryPoint = 32,
  FunctionParameter = 33,
  Block = 34,
  Instruction = 35,
  ExtInstImport = 36,
  DecorationGroup = 37,
};

inline bool isTypeKind(SpvObjectKind K) {
  return K >= SpvObjectKind::TypeVoid && K <= SpvObjectKind::TypeRayQuery;
}
inline bool isConstantKind(SpvObjectKind K) {
  return K >= SpvObjectKind::ConstantBool && K <= SpvObjectKind::SpecConstantOp;
}
// Targets that operands of spec-constant operations and execution modes
// track with a record: forward references up to extended-instruction imports.
inline bool isTrackedListTargetKind(SpvObjectKind K) {
  return K >= SpvObjectKind::ForwardRef && K <= SpvObjectKind::ExtInstImport;
}

// The OpLine position an object was read at; no file means none.
struct SpvSourceLocation {
  SpvString *File = nullptr;
  uint32_t Line = 0;
  uint32_t Column = 0;
};

// The next value of the process-wide serial counter (one atomic step).
uint64_t takeSpvSerialNumber();
// The value the next object will take, for tests.
uint64_t peekSpvSerialNumber();

class SpvObject {
public:
  SpvObject &operator=(const SpvObject &) = delete;
  virtual ~SpvObject();
  // From the arena of the module being read or cut out, if any (SpvArena.h).
  static void *operator new(size_t Size) { return allocateSpvMemory(Size); }
  static void operator delete(void *Memory) { releaseSpvMemory(Memory); }

  SpvObjectKind getKind() const { return Kind; }
  SpvModule *getModule() const { return Module; }
  uint32_t getId() const { return Id; }
  bool isDying() const { return Dying; }
  // Destructors of a dying object free what it owns and touch nothing else.
  void setDying() { Dying = true; }
  uint64_t getSerial() const { return Serial; }

  const std::string &getName() const { return Name; }
  void setName(std::string NewName) { Name = std::move(NewName); }
  // The external name a few objects are exported under.
  const std::string &getLinkName() const { return LinkName; }
  void setLinkName(std::string NewName) { LinkName = std::move(NewName); }

  const SpvSourceLocation &getSourceLocation() const { return Location; }
  void setSourceLocation(const SpvSourceLocation &NewLocation) { Location = NewLocation; }

  // --- Uses ---------------------------------------------------------------
  SpvUse *getFirstUse() const { return FirstUse; }
  SpvUse *getLastUse() const { return LastUse; }
  // Appends U at the tail of this object's list; a linked record stays put.
  void linkUse(SpvUse &U);
  // Removes U from this object's list; an unlinked record stays as it is.
  void unlinkUse(SpvUse &U);
  // Puts the unlinked record New into Old's place in this object's list.
  void replaceLinkedUse(SpvUse &Old, SpvUse &New);
  // The role-1 records, oldest first.
  SpvUseIterator instructionUses() const;
  bool hasInstructionUse() const;
  // Re-points every role-1 record to New; other references stay.
  void replaceInstructionUsesWith(SpvObject *New);
  // Re-points every record to New; this object's list ends empty.
  void replaceAllUsesWith(SpvObject *New);
  // The instructions among the role-1 users that lie in one of Functions,
  // each with the slot it reads this object in (-1: result type).
  std::vector<std::pair<SpvInstruction *, int32_t>>
  collectInstructionUsers(const std::set<SpvObject *> &Functions) const;

  // --- Virtual operations ---------------------------------------------------
  // Result type of a value; null for the classes without one.
  virtual SpvObject *getType() const { return nullptr; }
  // Re-points the reference that U stands for to New.
  virtual void replaceUse(SpvUse &U, SpvObject *New);
  // Links every record of a freshly built owner, each once.
  virtual void attachUses();
  // Equality for uniquing: kind, decorations and the class's own content.
  virtual bool isEqual(const SpvObject &Other) const;
  // A new heap object of the same class with a fresh serial number, not in
  // any module.
  virtual SpvObject *clone() const = 0;

  // --- Decorations ----------------------------------------------------------
  bool hasObjectDecorationOperands() const { return HasObjectDecorationOperands; }
  const SpvDecorationMap &getDecorations() const { return Decorations; }
  // Replaces decoration N; every non-null object operand gets a linked record.
  void setDecoration(int32_t N, llvm::ArrayRef<SpvOperand> Operands);
  void removeDecoration(int32_t N);
  SpvDecorationMap::iterator eraseDecorationNode(SpvDecorationMap::iterator Position);
  // Makes this object's decorations a copy of Source, with fresh records.
  void initCopy(const SpvDecorationMap &Source);
  // The 32-bit value of N's first operand; null when N is absent or its
  // first operand is missing or not a literal.
  static const uint32_t *findDecorationLiteral(const SpvDecorationMap &Map, int32_t N);
  const uint32_t *findDecorationLiteral(int32_t N) const {
    return findDecorationLiteral(Decorations, N);
  }

  // Copies XfbBuffer, XfbStride, Offset and the rewritten transform-feedback
  // offset from Source where Source has them.
  void copyTransformFeedbackDecorations(const SpvObject &Source);
  // The driver's descriptor-table flag of the object's binding; 0 without
  // DescriptorSet and Binding or without a compile context.
  uint32_t queryResourceBinding() const;

  // --- Names ------------------------------------------------------------------
  // Gives an unnamed object its kind's prefix, "-" and its id, and names the
  // unnamed members of a struct after the struct.
  void assignDefaultName();

  // Gives the access chains based on this pointer-typed object the storage
  // class of its type, re-typing each chain whose result type disagrees and
  // following that chain's own chains.
  void forEachReadingInstruction();

  // The sampler, image or sampled image behind the object's type, through
  // arrays and pointers; null when there is none.
  SpvType *getOpaqueType() const;

  // The constant behind a chain of OpCopyObject instructions, or null.
  SpvObject *getConstantThroughCopies();

protected:
  explicit SpvObject(SpvObjectKind Kind);
  // The root part of a copy: fresh serial, no module, own decoration records.
  SpvObject(const SpvObject &Source);

  // Re-points an embedded reference: unlink U from the old target, store,
  // link U into the new target's list.
  template <typename T> void repoint(SpvUse &U, T *&Field, T *New) {
    if (Field)
      Field->unlinkUse(U);
    Field = New;
    if (New)
      New->linkUse(U);
    noteUniquingKeyChanged();
  }
  // Unlinks U from Target unless this object is dying.
  void detachUse(SpvUse &U, SpvObject *Target) {
    if (Target && !Dying)
      Target->unlinkUse(U);
  }
  // A type or constant of a module changed content its module hashes.
  void noteUniquingKeyChanged();
  // SpvModule::unregisterObject for this object; concrete destructors call it.
  void unregisterFromModule();

private:
  friend class SpvModule;
  void replaceDecorationUse(SpvIndexedUse &U, SpvObject *New);

  SpvObjectKind Kind;
  SpvModule *Module = nullptr;
  uint32_t Id = 0;
  bool Dying = false;
  bool HasObjectDecorationOperands = false;
  uint64_t Serial;
  std::string Name;
  std::string LinkName;
  SpvDecorationMap Decorations;
  SpvSourceLocation Location;
  SpvUse *FirstUse = nullptr;
  SpvUse *LastUse = nullptr;
};

// Downcasts by kind; null when Object is null or of another class.
template <typename T> T *spvDynCast(SpvObject *Object) {
  return Object && T::classof(Object) ? static_cast<T *>(Object) : nullptr;
}
template <typename T> const T *spvDynCast(const SpvObject *Object) {
  return Object && T::classof(Object) ? static_cast<const T *>(Object) : nullptr;
}

struct SpvSerialOrder {
  bool operator()(const SpvObject *A, const SpvObject *B) const {
    return A->getSerial() < B->getSerial();
  }
};

// Objects ordered by address (membership only), and by serial number (walks
// in creation order, the same on every run).
using SpvObjectSet = std::set<SpvObject *>;
using SpvObjectSerialSet = std::set<SpvObject *, SpvSerialOrder>;

// An object operand whose target kind is tracked in spec-constant and
// execution-mode operand lists.
inline bool isTrackedListOperand(const SpvOperand &Operand) {
  SpvObject *Target = Operand.getObject();
  return Target && isTrackedListTargetKind(Target->getKind());
}

// The default name prefix of a kind.
const char *getSpvDefaultNamePrefix(SpvObjectKind Kind);

} // namespace pxc
