//===- TypeTranslator.h - LLVM types of GLSL types ------------------------===//
//
// The code generator's one source of LLVM types for GLSL types. A type
// record becomes an LLVM type laid out as its storage and block layout
// demand (std140, std430, packed, shared), in 32-bit words: scalars and
// vectors stay themselves (bool is i32), matrices are named column structs
// ("m3x2", "m2x2std140", "dm2x3packed"), every array is one flat LLVM array
// of padded element structs, and structs and blocks are literal packed
// structs in which "pd" elements fill every gap.
//
// The first translation of a GLSL struct fixes its LLVM type and member
// order for every later use; member accesses map a GLSL member index to its
// LLVM element through that order (getMemberElementIndex).
//
// Samplers and images have no storage of their own: they become small named
// structs whose names say what they stand for (OpaqueTypes.cpp).
//
// A failure counts one internal error in the state's log and gives null;
// the caller fails the node it translates.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct GLSLCompilerState;

namespace llvm {
class LLVMContext;
class Module;
class StructType;
class Type;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;
struct FullySpecifiedType;
struct QualifiedType;
struct StructDefinition;
struct SymbolTable;

// What findStructElement and getMemberElementIndex give for a member that
// has no element.
constexpr uint32_t NoStructElement = 0xFFFFFFFF;

// Block layouts: the front end's layout qualifier ids.
enum BlockLayout : uint32_t {
  BL_Shared = 1,
  BL_Packed = 2,
  BL_Std140 = 3,
  BL_Std430 = 4,
};

// The translation of one GLSL struct.
struct StructLayoutRecord {
  // The members in layout order: (member type specifier << 32) | member index.
  llvm::SmallVector<uint64_t, 10> memberOrder;
  const StructDefinition *structRecord = nullptr;
  llvm::StructType *llvmType = nullptr; // without array dimensions
  uint8_t sorted = 0;                   // members reordered by type class
  uint8_t hasOpaqueMembers = 0;         // a member, or a nested one, is opaque
};

class TypeTranslator {
public:
  TypeTranslator(GLSLCompilerState *State, llvm::Module &M, SymbolTable *Table,
                 const TypeSizeInfo *Sizes);

  // The type of Record with the struct id, storage, block layout and outer
  // array size given. BlockFlag asks for the tail padding of a block.
  // HasOpaque (optional) is set when a struct holds samplers or images.
  llvm::Type *translateType(const FullySpecifiedType &Record, uint32_t StructId, uint32_t Storage,
                            uint32_t Layout, int32_t OuterArraySize, bool BlockFlag,
                            uint8_t *HasOpaque);
  llvm::Type *translateStructType(const FullySpecifiedType &Record, uint32_t StructId,
                                  uint32_t Storage, uint32_t Layout, int32_t OuterArraySize,
                                  bool BlockFlag, uint8_t *HasOpaque);
  // Element wrapped for Record's array dimensions (Element itself when it
  // has none).
  llvm::Type *translateArrayType(const FullySpecifiedType &Record, uint32_t Storage,
                                 uint32_t Layout, int32_t OuterArraySize, llvm::Type *Element);

  llvm::StructType *getMatrixType(uint32_t MatrixTypeSpecifier, bool Std140, bool Packed);
  // The matrix type of the same shape and element without either flag;
  // null for a type that is no matrix of 2 to 4 columns.
  llvm::StructType *getPlainMatrixType(llvm::Type *Matrix);
  llvm::StructType *getPadType();
  llvm::StructType *getDoublePadType();
  // [product of the sizes (1 for none) x { T }]; null when the product
  // does not fit 32 bits (an internal error).
  llvm::Type *getOpaqueArrayType(llvm::Type *T, const int32_t *Sizes, uint32_t Count);

  // The "samplerImagePairLocal" type of a local sampler or image value.
  // Either type specifier may be 0: it is then the other one's partner.
  // ExtraSuffix adds the 3D suffixes to the 2D forms.
  llvm::StructType *getLocalSamplerImagePairType(uint32_t SamplerType, uint32_t ImageType,
                                                 bool ExtraSuffix);
  // The container of the opaque members of a struct variable: a fresh
  // "samplerImagePair_container" type (wrapped for the variable's array
  // dimensions), or {} when there is nothing to hold.
  llvm::Type *getSamplerImagePairContainerType(const StructDefinition &Definition,
                                               const FullySpecifiedType &Variable);

  // The LLVM element of GLSL member MemberIndex of struct StructId inside
  // T (the struct, or a pointer or array of it); WordOffset receives the
  // element's word offset. NoStructElement when there is none.
  uint32_t getMemberElementIndex(llvm::Type *T, uint32_t StructId, uint32_t MemberIndex,
                                 uint32_t *WordOffset = nullptr) const;
  // The index of the N-th element of T that is no padding, or
  // NoStructElement; WordOffset receives its word offset.
  uint32_t findStructElement(llvm::StructType *T, uint32_t N, uint32_t *WordOffset = nullptr) const;

  // Whether Record is an output before rasterisation or a fragment input
  // placed at a layout component of its own, or a fragment input array or
  // matrix the shader declares (not a built-in, nor a member of a
  // structure or named block): each of its array elements and matrix
  // columns then takes four words, one location of its own, from that
  // component on. Without one they follow one another, so that every
  // stage lays the variable by its declaration alone. The members of a
  // block laid at its members' components are placed so too, with or
  // without a component of their own.
  bool takesLocationsApart(const FullySpecifiedType &Record) const;
  // Set when a vertex input of the shader stands at a layout component:
  // the inputs at one location then share its attribute's register, so
  // every element of a vertex input array takes a register of its own
  // (two-component elements otherwise share one).
  void placeAttributesApart(bool Apart) { attributesApart = Apart; }
  // The geometry outputs (sorted symbol ids) that share a location with an
  // output at a component: each takes a location per element and column,
  // as at component 0.
  void placeBesideComponents(std::vector<uint32_t> Ids) { besideComponents = std::move(Ids); }

  std::map<uint32_t, StructLayoutRecord> structLayouts;
  std::map<llvm::StructType *, uint32_t> std430Alignments;
  // The alignment, in words, of every struct type built under the std140
  // layout: a vec4's at least, and a dvec3's where a member needs it.
  std::map<llvm::StructType *, uint32_t> std140Alignments;
  GLSLCompilerState *state;
  llvm::Module *module;
  llvm::LLVMContext *context;
  SymbolTable *symbolTable;
  const TypeSizeInfo *typeSizeInfo;

private:
  bool attributesApart = false;
  std::vector<uint32_t> besideComponents;
  llvm::Type *translateOpaqueType(const FullySpecifiedType &Record, int32_t OuterArraySize);
  llvm::Type *translateMatrixType(const FullySpecifiedType &Record, uint32_t Storage,
                                  uint32_t Layout, int32_t OuterArraySize);
  const FullySpecifiedType *memberRecord(const StructDefinition &Definition, uint32_t Index);
  const StructLayoutRecord *findLayoutRecord(llvm::StructType *T, uint32_t StructId) const;
  llvm::StructType *namedStruct(const char *Name) const;
  std::nullptr_t fail();

  // Set while the members of a block laid at their components are
  // translated.
  bool membersApart = false;
  // Set while the members of any structure or block are translated.
  bool inMembers = false;
};

// The type of a record: struct id, storage and layout from the record
// itself; the block flag for fragment-input blocks and the tessellation
// stage interfaces.
llvm::Type *translateTypeRecord(TypeTranslator &Translator, const FullySpecifiedType &Record,
                                int32_t OuterArraySize, uint8_t *HasOpaque = nullptr);

// Whether Record is of a struct type whose definition holds samplers or
// images (directly or in a nested struct).
bool structHoldsOpaqueMembers(SymbolTable *Table, const FullySpecifiedType &Record);

// The block layout a record's storage and layout entries demand.
uint32_t getBlockLayout(const FullySpecifiedType &Record);
// False for the stage interfaces, which are never padded.
bool isMemoryBackedQualifier(uint32_t Storage);

} // namespace pxc
