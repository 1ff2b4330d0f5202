//===- PXDebugEntries.h - The writer's tree of debug entries ----*- C++ -*-===//
//
// When a compile asks for debug information the writer turns the module's
// debug metadata into a tree of its own entries: compile units, scopes,
// subprograms, variables, types with their register layout, and the
// operands that hold each variable. The builder (PXDebugInfoBuilder) owns
// every entry; entries refer to each other by plain pointers. Each entry
// prints itself on one line, and dump() prints a whole subtree, which is
// how developers read the tree.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/Support/Casting.h"

#include <cstdint>
#include <string>
#include <vector>

struct PolyvexDebugDie;

namespace pxc {

class PXInstList;
struct PXOperand;

enum PXDebugKind : uint32_t {
  PXDK_CompileUnit = 1,
  PXDK_Variable = 2,
  PXDK_Type = 3,
  PXDK_Subrange = 4,
  PXDK_Enumerator = 5,
  PXDK_Argument = 6,
  PXDK_Subprogram = 7,
  PXDK_Namespace = 8,
  PXDK_File = 9,
  PXDK_LexicalBlock = 10,
  PXDK_Operand = 11,
  PXDK_KernelInfo = 12,
};

// Subkinds of type entries.
enum PXDebugTypeKind : uint32_t {
  PXTS_Base = 1,
  PXTS_Derived = 2,
  PXTS_Subroutine = 3,
};

class PXDebugEntry {
public:
  explicit PXDebugEntry(uint32_t Kind) : kind(Kind) {}
  virtual ~PXDebugEntry() = default;
  PXDebugEntry &operator=(const PXDebugEntry &) = delete;

  // The entry's one-line text (its kind-specific fields after the base
  // part).
  virtual std::string print();
  // The entry and its subtree, each line led by its indent; children are
  // separated by an empty line.
  std::string dump(const std::string &Indent);
  // Appends Child to the children and makes this its parent.
  void attach(PXDebugEntry *Child);

  std::vector<PXDebugEntry *> children;
  PXDebugEntry *parent = nullptr;
  uint32_t kind;
  std::string cachedText;
  std::string cachedIndent;
  PolyvexDebugDie *die = nullptr;

protected:
  // Copies are made by the builder only (cloneEntry), which resets what a
  // copy does not keep.
  PXDebugEntry(const PXDebugEntry &) = default;
  std::string printBase() const;
};

struct PXDebugCompileUnit : PXDebugEntry {
  PXDebugCompileUnit() : PXDebugEntry(PXDK_CompileUnit) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_CompileUnit; }

  std::string fileName, directory, producer;
  uint32_t sourceLanguage = 0;
};

struct PXDebugOperand;
struct PXDebugBaseType;

struct PXDebugVariable : PXDebugEntry {
  PXDebugVariable() : PXDebugEntry(PXDK_Variable) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Variable; }

  std::string name, fileName, directory;
  bool isExtern = false;
  bool isDeclared = false;
  uint32_t line = 0;
  uint32_t dwarfTag = 0;
  PXDebugEntry *type = nullptr;
  std::vector<PXDebugOperand *> aliases;
};

struct PXDebugBaseType : PXDebugEntry {
  explicit PXDebugBaseType(uint32_t Subkind = PXTS_Base)
      : PXDebugEntry(PXDK_Type), subkind(Subkind) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Type; }
  // Copies the fields every type subkind has.
  void copyTypeFields(const PXDebugBaseType &From);

  uint32_t subkind;
  std::string name;
  uint32_t dwarfTag = 0;
  uint32_t encoding = 0;
  uint32_t size = 0;         // bits
  uint32_t declaredSize = 0; // bits, as the metadata says
  uint32_t memorySize = 0;   // bits
  uint32_t registerSize = 0; // bits
  uint32_t bitFieldSize = 0;
  uint32_t bitFieldOffset = 0;
  uint32_t memberOffset = 0; // bits
  uint32_t memoryMemberOffset = 0;
  uint32_t registerMemberOffset = 0;
  bool isForwardDeclaration = false;
  std::string fileName, directory;
  uint32_t line = 0;
};

struct PXDebugDerivedType : PXDebugBaseType {
  PXDebugDerivedType() : PXDebugBaseType(PXTS_Derived) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) {
    return E->kind == PXDK_Type && static_cast<const PXDebugBaseType *>(E)->subkind == PXTS_Derived;
  }

  PXDebugEntry *derivedFrom = nullptr;
  uint32_t addressSpace = 7;
  const PXOperand *locationOperand = nullptr;
  uint32_t memoryBank = 0;
  uint32_t elementRegisterCount = 1;
};

struct PXDebugSubroutineType : PXDebugBaseType {
  PXDebugSubroutineType() : PXDebugBaseType(PXTS_Subroutine) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) {
    return E->kind == PXDK_Type &&
           static_cast<const PXDebugBaseType *>(E)->subkind == PXTS_Subroutine;
  }

  PXDebugEntry *returnType = nullptr;
  bool isExplicit = false;
  bool isPrototype = false;
};

struct PXDebugSubrange : PXDebugEntry {
  PXDebugSubrange() : PXDebugEntry(PXDK_Subrange) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Subrange; }

  PXDebugEntry *indexType = nullptr;
  uint32_t lowerBound = 0;
  uint32_t upperBound = 0;
};

struct PXDebugEnumType : PXDebugEntry {
  PXDebugEnumType() : PXDebugEntry(PXDK_Enumerator) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Enumerator; }

  std::string name;
  uint32_t value = 0;
};

struct PXDebugArgument : PXDebugEntry {
  PXDebugArgument() : PXDebugEntry(PXDK_Argument) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Argument; }

  bool isSpecified = false;
  PXDebugEntry *type = nullptr;
  uint32_t dwarfTag = 0;
};

struct PXDebugSubprogram : PXDebugEntry {
  PXDebugSubprogram() : PXDebugEntry(PXDK_Subprogram) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Subprogram; }

  std::vector<PXDebugSubprogram *> inlinedInstances;
  PXInstList *instList = nullptr;
  PXDebugEntry *declaration = nullptr;
  PXDebugEntry *origin = nullptr;
  PXDebugEntry *returnType = nullptr;
  std::string linkageName, name, fileName, directory;
  uint32_t label = 0;
  uint32_t line = 0;
  bool isPrototype = false;
  bool isDefinition = false;
  bool isNotStatic = false;
  bool isExplicit = false;
  bool isInlined = false;
};

struct PXDebugNamespace : PXDebugEntry {
  PXDebugNamespace() : PXDebugEntry(PXDK_Namespace) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Namespace; }

  std::string name, fileName, directory;
  uint32_t line = 0;
};

struct PXDebugFile : PXDebugEntry {
  PXDebugFile() : PXDebugEntry(PXDK_File) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_File; }

  std::string fileName, directory;
};

struct PXDebugLexicalBlock : PXDebugEntry {
  PXDebugLexicalBlock() : PXDebugEntry(PXDK_LexicalBlock) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_LexicalBlock; }

  std::string fileName, directory;
  uint32_t line = 0;
};

struct PXDebugOperand : PXDebugEntry {
  PXDebugOperand() : PXDebugEntry(PXDK_Operand) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_Operand; }

  const PXOperand *operand = nullptr;
  uint32_t offset = 0;
  std::string name;
};

struct PXDebugKernelInfo : PXDebugEntry {
  PXDebugKernelInfo() : PXDebugEntry(PXDK_KernelInfo) {}
  std::string print() override;
  static bool classof(const PXDebugEntry *E) { return E->kind == PXDK_KernelInfo; }

  PXDebugEntry *kernelSubprogram = nullptr;
  std::vector<PXDebugEntry *> calledSubprograms;
  std::vector<PXDebugEntry *> usedGlobals;
};

// DWARF tags and attribute values the writer reads.
namespace dwarf_tag {
constexpr uint32_t ArrayType = 0x01;
constexpr uint32_t Class = 0x02;
constexpr uint32_t Enumeration = 0x04;
constexpr uint32_t FormalParameter = 0x05;
constexpr uint32_t Member = 0x0d;
constexpr uint32_t Pointer = 0x0f;
constexpr uint32_t Structure = 0x13;
constexpr uint32_t SubroutineType = 0x15;
constexpr uint32_t Typedef = 0x16;
constexpr uint32_t Union = 0x17;
constexpr uint32_t UnspecifiedParameters = 0x18;
constexpr uint32_t BaseType = 0x24;
constexpr uint32_t Const = 0x26;
constexpr uint32_t Variable = 0x34;
constexpr uint32_t Volatile = 0x35;
constexpr uint32_t Restrict = 0x37;
constexpr uint32_t Unspecified = 0x3b;
} // namespace dwarf_tag

namespace dwarf_encoding {
constexpr uint32_t Float = 4;
constexpr uint32_t Signed = 5;
constexpr uint32_t Unsigned = 7;
} // namespace dwarf_encoding

// T with typedef, const, volatile and restrict layers stepped through.
PXDebugEntry *stripTypeQualifiers(PXDebugEntry *T);
// Bits rounded up to whole 32-bit registers.
uint32_t roundUpTo32(uint32_t Bits);
// The names of OpenCL's image types as debug information spells them.
bool isOpenCLImageTypeName(const std::string &Name);

} // namespace pxc
