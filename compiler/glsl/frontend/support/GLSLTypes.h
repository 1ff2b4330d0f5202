//===- GLSLTypes.h - Types, qualifiers and symbol records -----------------===//
//
// The front end's vocabulary for declared things: type specifiers, storage
// qualifiers, precisions, qualified types and the symbol records.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl_compiler.h"

#include <cstddef>
#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct SymbolTable;
struct StrBuf;

// GLSLTypeSpecifier: the row of asGLSLTypeSpecifierInfoTable.
enum GLSLTypeSpecifier : uint32_t {
  kTypeInvalid = 0,
  kTypeVoid = 1,
  kTypeDouble = 2,
  kTypeFloat = 6,
  kTypeVec4 = 9,
  kTypeInt = 10,
  kTypeUint = 14,
  kTypeBool = 18,
  kTypeFirstMatrix = 22,
  kTypeMat2x3 = 32,
  kTypeLastMatrix = 39,
  kTypeFirstSampler = 40,
  kTypeLastSampler = 84,
  kTypeYuvCscStandard = 85,
  kTypeFirstImage = 86,
  kTypeLastImage = 118,
  kTypeAtomicUint = 119,
  kTypeThis = 120,
  kTypeStruct = 121,
  kTypeSubroutine = 122,
  kTypeSpecifierCount = 123,
};

// Every type specifier by name, in the rows of GLSLTypeSpecifiers.def
// (ty::Vec3, ty::ISampler2D, ty::Mat4x4, ...), for the tables that list
// many types.
namespace ty {
enum : uint32_t {
#define GLSL_TYPE(id, ...) id,
#include "glsl/frontend/support/GLSLTypeSpecifiers.def"
#undef GLSL_TYPE
};
constexpr uint32_t Mat2 = Mat2x2, Mat3 = Mat3x3, Mat4 = Mat4x4;
constexpr uint32_t DMat2 = DMat2x2, DMat3 = DMat3x3, DMat4 = DMat4x4;
} // namespace ty
constexpr bool sameTypeRow(uint32_t Name, uint32_t Row) { return Name == Row; }
static_assert(sameTypeRow(ty::Float, kTypeFloat) && sameTypeRow(ty::Vec4, kTypeVec4) &&
                  sameTypeRow(ty::Mat2x3, kTypeMat2x3) &&
                  sameTypeRow(ty::Sampler1D, kTypeFirstSampler) &&
                  sameTypeRow(ty::SamplerExternal2DY2YEXT, kTypeLastSampler) &&
                  sameTypeRow(ty::YuvCscStandardEXT, kTypeYuvCscStandard) &&
                  sameTypeRow(ty::Image2D, kTypeFirstImage) &&
                  sameTypeRow(ty::UImage2DMS, kTypeLastImage) &&
                  sameTypeRow(ty::Subroutine + 1, kTypeSpecifierCount),
              "type names follow the type table");

enum GLSLStorageQualifier : uint32_t {
  kStorageInvalid = 0,
  kStorageNone = 1,
  kStorageConst = 2,
  kStorageShared = 3,
  kStoragePixelLocal = 4,
  kStoragePixelLocalIn = 5,
  kStoragePixelLocalOut = 6,
  kStorageUniform = 7,
  kStorageBuffer = 8,
  kStorageVertexIn = 9,
  kStorageVertexOut = 10,
  kStorageFragmentIn = 11,
  kStorageFragmentOut = 12,
  kStorageImmediate = 13,
  kStorageGeometryIn = 14,
  kStorageTessCtrlIn = 15,
  kStorageTessCtrlOut = 16,
  kStorageTessEvalIn = 17,
  kStorageTessConstData = 18,
  kStorageTessEvalConst = 19,
  kStorageFragmentInOut = 20,
  kStorageComputeIn = 21,
  kStorageSubroutine = 22,
  kStorageSubroutineUniform = 23,
  kStorageSubroutineType = 24,
  kStorageSpecTemp = 25,
  kStorageQualifierCount = 26,
};

enum GLSLPrecision : uint32_t {
  kPrecisionNone = 0,
  kPrecisionLow = 1,
  kPrecisionMedium = 2,
  kPrecisionHigh = 3,
  kPrecisionNotRecorded = 4, // memberPrecision only
};

enum GLSLParameterQualifier : uint32_t {
  kParamNone = 0,
  kParamIn = 1,
  kParamOut = 2,
  kParamInOut = 3,
};

enum SymbolKind : uint32_t {
  kSymbolVariable = 0,
  kSymbolFunction = 1,
  kSymbolCallResult = 2,
  kSymbolComponentSelection = 3,
  kSymbolMemberSelection = 4,
  kSymbolStructDefinition = 5,
  kSymbolDefaultPrecision = 6,
  kSymbolSubroutineCallResult = 7,
};

enum ArrayKind : uint32_t {
  kArrayNone = 1,
  kArrayUnsized = 2,
  kArraySized = 3,
  kArrayRuntimeSized = 4,
};

enum LValueStatus : uint32_t {
  kLValueNotAssignable = 1,
  kLValueRepeatedSwizzle = 2,
  kLValueAssignable = 3,
};

enum UsageFlag : uint32_t {
  kUsageAssigned = 0x1,
  kUsageRead = 0x2,
  kUsageReadMarked = 0x4,
  kUsageWritten = 0x8,
  kUsageUninitialisedWarned = 0x10,
  kUsageSizedSubroutineArray = 0x20,
  kUsageCompilerMade = 0x40,
  kUsageInitError = 0x100,
  kUsageBuiltIn = 0x200,
  kUsageBuiltInRedeclared = 0x400,
  // A compiler-made result typed by a fallback after an error in its
  // operands: what uses it reports nothing more about its type.
  kUsageErrorValue = 0x800,
};

struct LayoutEntry {
  uint8_t set;       // 1 when the declaration or a default supplies the value
  uint32_t layoutId; // LayoutQualifierId (for formats the format's id)
  int32_t value;
};
static_assert(sizeof(LayoutEntry) == 12, "LayoutEntry layout");

struct QualifiedType {
  uint32_t parameterQualifier;
  uint32_t precision;
  uint32_t memberPrecision;
  uint32_t storageQualifier;
  uint32_t memoryQualifiers;
  uint32_t auxiliaryQualifiers;
  uint32_t typeSpecifier;
  uint32_t precise;
  SymbolId structId;
  uint32_t arrayDimensionCount;
  int32_t *arraySizes; // owned, outermost first; -1 unsized
  uint32_t layoutEntryCount;
  LayoutEntry *layoutEntries; // owned
  uint32_t blockFlags;        // bit 0: interface block
  uint32_t subroutineTypeCount;
  SymbolId *subroutineTypes; // owned
  SymbolId blockMember;
};
static_assert(sizeof(QualifiedType) == 88, "QualifiedType layout");

// Layout qualifier ids (LayoutQualifiers.def): the words layouts record,
// image and pixel-local formats among them.
enum LayoutQualifierId : uint32_t {
#define GLSL_LAYOUT_QUALIFIER(Id, Ident, Name, Standalone) kLayout##Ident = Id,
#include "glsl/frontend/support/LayoutQualifiers.def"
};

// What the assignments to gl_Position showed so far (PositionPattern::kind).
enum PatternKind : uint32_t {
  kPatternNone = 0,
  kPatternTransform = 1,   // mat4 uniform * vec4(attribute, constants)
  kPatternConstructed = 2, // vec4(attribute, constants)
  kPatternUnassigned = 3,
  kPatternMatrix = 4, // a mat4 uniform
};

struct PositionPattern {
  uint32_t kind; // PatternKind
  SymbolId matrixId;
  SymbolId attributeId;
  uint8_t constantCount;
  uint32_t constants[4];
};

struct FullySpecifiedType {
  uint32_t kind; // SymbolKind, 0 for every record that becomes a symbol
  QualifiedType type;
  int32_t arraySize;
  uint32_t arrayKind;
  uint32_t lvalueStatus;
  uint32_t builtinId;
  uint32_t usageFlags;
  uint32_t unnamedWord;
  uint32_t constantSize;
  SymbolId knownValueSymbol;
  SymbolId initializerSymbol;
  void *constantValue; // owned
  uint32_t featureWord;
  int32_t declaringShader;
  SymbolId symbolId;
  PositionPattern positionPattern;
  uint32_t subroutineFactCount;
  SymbolId *subroutineFacts; // not owned
  uint32_t reservedWords[8]; // cleared; read outside the front end
};
static_assert(sizeof(FullySpecifiedType) == 232, "FullySpecifiedType layout");

struct StructMember {
  char *name; // owned
  uint32_t byteOffset;
  FullySpecifiedType type;
  SymbolId memberSymbolId;
};
static_assert(sizeof(StructMember) == 256, "StructMember layout");

enum StructFlag : uint32_t {
  kStructHasOpaque = 0x1,
  kStructHasInteger = 0x2,
  kStructHasInstanceName = 0x4,
  kStructHasStructMember = 0x10,
  kStructHasArrayMember = 0x20,
  kStructMixedInterpolation = 0x40,
};

struct StructDefinition {
  uint32_t kind; // 5
  uint32_t sizeInBytes;
  uint32_t memberCount;
  StructMember *members; // owned
  uint32_t flags;
  uint32_t elementCount;
  QualifiedType blockQualifiers;
  int32_t declaringShader;
  // Storage variants (InstantiateStructForStorage): a base definition
  // counts its variants; a variant names its base definition, its storage,
  // whether it serves a block, and the flag word its declarations take as
  // block flags. Its layout entries are in blockQualifiers.
  uint32_t variantCount;
  SymbolId baseDefinitionId; // 0 for a base definition
  uint32_t variantStorage;
  uint8_t variantBlockFlag;
  uint32_t variantFlagWord;
  // Levels of structs within structs, this one included (1 without struct
  // members); bounded by kMaxStructNesting (StructsAndBlocks.h).
  uint32_t nestingDepth;
};

// Record of call results, component and member selections (kinds 2, 3, 4, 7).
struct TypedRecord {
  uint32_t kind;
  QualifiedType type;
  uint32_t arrayKind;
  SymbolId calledFunctionId; // kinds 2 and 7; base symbol for kind 4
  uint32_t loopDepth;        // member index for kind 4
  uint32_t conditionalDepth;
  uint32_t clearedWord;
  SymbolId subroutineUniformId;
  uint8_t objectFirst;
  SymbolId objectSymbolId;
  uint32_t reservedWords[2];
};
static_assert(sizeof(TypedRecord) == 136, "TypedRecord layout");

// Field selections made by the parser: a swizzle (kind 3) and a structure
// member (kind 4).
struct ComponentSelectionRecord {
  uint32_t kind; // 3
  uint32_t count;
  uint32_t components[4];
};

struct MemberSelectionRecord {
  uint32_t kind; // 4
  uint32_t memberIndex;
  SymbolId baseId;
};

// Function symbol record (kind 1).
struct FunctionRecord {
  uint32_t kind; // 1
  char *name;    // owned plain name
  uint32_t functionKind;
  int32_t unnamedWord; // 0x7FFFFFFF when made
  QualifiedType returnType;
  SymbolId returnValueId;
  uint8_t prototype;
  uint32_t visitCount;
  uint32_t greatestDepth;
  uint32_t calleeCount;
  SymbolId *callees; // owned
  uint8_t builtinPropertyFlag;
  uint8_t calledInControlFlow;
  uint32_t parameterCount;
  uint32_t builtinNumber;
  SymbolId *parameterIds;        // owned
  QualifiedType *parameterTypes; // owned
  uint32_t implementationCount;
  SymbolId *implementations; // owned
  uint8_t subroutine;
  uint32_t methodKind;
  uint32_t featureWord;
  uint32_t bodyPositions[4];
};

// Table rows -------------------------------------------------------------------
inline const GLSLTypeSpecifierInfo &TypeInfo(uint32_t Type) {
  return asGLSLTypeSpecifierInfoTable[Type < kTypeSpecifierCount ? Type : 0];
}
inline const char *TypeKeyword(uint32_t Type) { return TypeInfo(Type).keyword; }
inline bool IsMatrixType(uint32_t T) { return T >= kTypeFirstMatrix && T <= kTypeLastMatrix; }
inline bool IsSamplerType(uint32_t T) { return T >= kTypeFirstSampler && T <= kTypeLastSampler; }
inline bool IsImageType(uint32_t T) { return T >= kTypeFirstImage && T <= kTypeLastImage; }
const char *StorageQualifierText(uint32_t Storage);

// Records ---------------------------------------------------------------------
void ASTInitFullySpecifiedType(FullySpecifiedType *Record);
int CreateVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                         const FullySpecifiedType *Record, bool Reuse, SymbolId *IdOut);
int AddTypedSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                   const TypedRecord *Record, SymbolId *IdOut);
void FreeStructRecord(void *Record);

int AddBoolConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, bool Value,
                          SymbolId *IdOut);
int AddIntConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, int32_t Value,
                         uint32_t Precision, SymbolId *IdOut);
int AddUintConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Value,
                          uint32_t Precision, SymbolId *IdOut);
int AddFloatConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Precision,
                           SymbolId *IdOut, float Value);
int AddDoubleConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Precision,
                            SymbolId *IdOut, double Value);

// Type facts of any symbol id; typeText (optional) receives the type text.
// The returned type shares its arrays with the symbol (do not free).
void GetSymbolType(GLSLCompilerState *State, SymbolTable *Table, SymbolId Id, uint32_t Stage,
                   QualifiedType *TypeOut, uint32_t *LvalueOut, uint32_t *VectorSizeOut,
                   uint32_t *ArrayKindOut, StrBuf *TypeText);
// "arrays of " per dimension, parameter word, storage and type descriptions.
void AppendTypeText(StrBuf *Text, const QualifiedType *Type);

const char *GetStorageWord(GLSLCompilerState *State, uint32_t Storage);
void AppendPrecisionSuffix(GLSLCompilerState *State, StrBuf *Text, uint32_t Precision);
// Copies name up to its first '@' into out (outSize bytes, NUL included).
void StripNameDecoration(const char *Name, char *Out, size_t OutSize);
// Bytes of a type (struct: its definition's size); withArray multiplies by
// every dimension when the first is positive.
uint32_t GetTypeSizeInBytes(GLSLCompilerState *State, SymbolTable *Table, const QualifiedType *Type,
                            bool WithArray);

} // namespace pxc
