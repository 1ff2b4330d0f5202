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
  GTS_Invalid = 0,
  GTS_Void = 1,
  GTS_Double = 2,
  GTS_Float = 6,
  GTS_Vec4 = 9,
  GTS_Int = 10,
  GTS_Uint = 14,
  GTS_Bool = 18,
  GTS_FirstMatrix = 22,
  GTS_Mat2x3 = 32,
  GTS_LastMatrix = 39,
  GTS_FirstSampler = 40,
  GTS_LastSampler = 84,
  GTS_YuvCscStandard = 85,
  GTS_FirstImage = 86,
  GTS_LastImage = 118,
  GTS_AtomicUint = 119,
  GTS_This = 120,
  GTS_Struct = 121,
  GTS_Subroutine = 122,
  GTS_SpecifierCount = 123,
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
static_assert(sameTypeRow(ty::Float, GTS_Float) && sameTypeRow(ty::Vec4, GTS_Vec4) &&
                  sameTypeRow(ty::Mat2x3, GTS_Mat2x3) &&
                  sameTypeRow(ty::Sampler1D, GTS_FirstSampler) &&
                  sameTypeRow(ty::SamplerExternal2DY2YEXT, GTS_LastSampler) &&
                  sameTypeRow(ty::YuvCscStandardEXT, GTS_YuvCscStandard) &&
                  sameTypeRow(ty::Image2D, GTS_FirstImage) &&
                  sameTypeRow(ty::UImage2DMS, GTS_LastImage) &&
                  sameTypeRow(ty::Subroutine + 1, GTS_SpecifierCount),
              "type names follow the type table");

enum GLSLStorageQualifier : uint32_t {
  GSQ_Invalid = 0,
  GSQ_None = 1,
  GSQ_Const = 2,
  GSQ_Shared = 3,
  GSQ_PixelLocal = 4,
  GSQ_PixelLocalIn = 5,
  GSQ_PixelLocalOut = 6,
  GSQ_Uniform = 7,
  GSQ_Buffer = 8,
  GSQ_VertexIn = 9,
  GSQ_VertexOut = 10,
  GSQ_FragmentIn = 11,
  GSQ_FragmentOut = 12,
  GSQ_Immediate = 13,
  GSQ_GeometryIn = 14,
  GSQ_TessCtrlIn = 15,
  GSQ_TessCtrlOut = 16,
  GSQ_TessEvalIn = 17,
  GSQ_TessConstData = 18,
  GSQ_TessEvalConst = 19,
  GSQ_FragmentInOut = 20,
  GSQ_ComputeIn = 21,
  GSQ_Subroutine = 22,
  GSQ_SubroutineUniform = 23,
  GSQ_SubroutineType = 24,
  GSQ_SpecTemp = 25,
  GSQ_QualifierCount = 26,
};

enum GLSLPrecision : uint32_t {
  GP_None = 0,
  GP_Low = 1,
  GP_Medium = 2,
  GP_High = 3,
  GP_NotRecorded = 4, // memberPrecision only
};

enum GLSLParameterQualifier : uint32_t {
  GPQ_None = 0,
  GPQ_In = 1,
  GPQ_Out = 2,
  GPQ_InOut = 3,
};

enum SymbolKind : uint32_t {
  SK_Variable = 0,
  SK_Function = 1,
  SK_CallResult = 2,
  SK_ComponentSelection = 3,
  SK_MemberSelection = 4,
  SK_StructDefinition = 5,
  SK_DefaultPrecision = 6,
  SK_SubroutineCallResult = 7,
};

enum ArrayKind : uint32_t {
  AK_None = 1,
  AK_Unsized = 2,
  AK_Sized = 3,
  AK_RuntimeSized = 4,
};

enum LValueStatus : uint32_t {
  LVS_NotAssignable = 1,
  LVS_RepeatedSwizzle = 2,
  LVS_Assignable = 3,
};

enum UsageFlag : uint32_t {
  UF_Assigned = 0x1,
  UF_Read = 0x2,
  UF_ReadMarked = 0x4,
  UF_Written = 0x8,
  UF_UninitialisedWarned = 0x10,
  UF_SizedSubroutineArray = 0x20,
  UF_CompilerMade = 0x40,
  UF_InitError = 0x100,
  UF_BuiltIn = 0x200,
  UF_BuiltInRedeclared = 0x400,
  // A compiler-made result typed by a fallback after an error in its
  // operands: what uses it reports nothing more about its type.
  UF_ErrorValue = 0x800,
  // Read or written by the shader being parsed (the units of a program
  // are parsed one after the other into one table); the flag is cleared
  // when the next shader begins and once the parse ends.
  UF_UsedInShader = 0x1000,
};

struct LayoutEntry {
  uint8_t set;       // 1 when the declaration or a default supplies the value
  uint32_t layoutId; // LayoutQualifierId (for formats the format's id)
  int32_t value;
};
static_assert(sizeof(LayoutEntry) == 12, "LayoutEntry layout");

// Bits of QualifiedType::memoryQualifiers that later stages test.
enum MemoryQualifierBit : uint32_t {
  MQB_Readonly = 0x8,
  MQB_Writeonly = 0x10,
};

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
#define GLSL_LAYOUT_QUALIFIER(Id, Ident, Name, Standalone) LQ_##Ident = Id,
#include "glsl/frontend/support/LayoutQualifiers.def"
};

// What the assignments to gl_Position showed so far (PositionPattern::kind).
enum PatternKind : uint32_t {
  PK_None = 0,
  PK_Transform = 1,   // mat4 uniform * vec4(attribute, constants)
  PK_Constructed = 2, // vec4(attribute, constants)
  PK_Unassigned = 3,
  PK_Matrix = 4, // a mat4 uniform
};

struct PositionPattern {
  uint32_t kind; // PatternKind
  SymbolId matrixId;
  SymbolId attributeId;
  uint8_t constantCount;
  uint32_t constants[4];
};

// What the IR generation keeps with a variable's record (the front end
// clears it when it makes a record and reads none of it).
struct CodeGeneratorWords {
  uint32_t kind;  // the kind merged by the code generator; 1 when two differ
  uint32_t value; // a word that goes with data
  void *data;     // not owned
  uint32_t outputKind;
  uint32_t qualifierFlags; // bit 0: gl_Position of a vertex shader
  // A struct-typed output the driver's output list knows by another
  // symbol's name: the flag, and that symbol's id.
  uint32_t structNameFlag;
  SymbolId structNameId;
};
static_assert(sizeof(CodeGeneratorWords) == 32, "CodeGeneratorWords layout");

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
  CodeGeneratorWords codegen;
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
  SF_HasOpaque = 0x1,
  SF_HasInteger = 0x2,
  SF_HasInstanceName = 0x4,
  SF_HasStructMember = 0x10,
  SF_HasArrayMember = 0x20,
  SF_MixedInterpolation = 0x40,
  SF_HasBool = 0x80, // a bool-based member, at any depth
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
  // Set for the variant of a member of a block laid at its members'
  // components: each leaf then takes locations of its own, where the
  // struct's other variants lay its members in consecutive words.
  uint8_t variantLaidApart;
  // Set for an input or output block with a member of its own location:
  // its members lie at their locations' words, as at a component.
  uint8_t memberLocated;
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
  uint8_t prototypeDeclared; // a prototype was declared, before or after the body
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
  return asGLSLTypeSpecifierInfoTable[Type < GTS_SpecifierCount ? Type : 0];
}
inline const char *TypeKeyword(uint32_t Type) { return TypeInfo(Type).keyword; }
inline bool IsMatrixType(uint32_t T) { return T >= GTS_FirstMatrix && T <= GTS_LastMatrix; }
inline bool IsSamplerType(uint32_t T) { return T >= GTS_FirstSampler && T <= GTS_LastSampler; }
inline bool IsImageType(uint32_t T) { return T >= GTS_FirstImage && T <= GTS_LastImage; }
// Numbers, samplers and images take a precision; booleans and structs not.
inline bool TypeTakesPrecision(uint32_t T) {
  return TypeInfo(T).takesPrecision || IsSamplerType(T) || IsImageType(T);
}
const char *StorageQualifierText(uint32_t Storage);

// Records ---------------------------------------------------------------------
void ASTInitFullySpecifiedType(FullySpecifiedType *Record);
int CreateVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                         const FullySpecifiedType *Record, bool Reuse, SymbolId *IdOut);
int AddTypedSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                   const TypedRecord *Record, SymbolId *IdOut);
// The same under a name no lookup asks for, unique to the compile (see
// SymTabAddUnlisted): the results of expressions, calls and conversions.
// LastingName as for SymTabAddUnlisted.
int CreateUnlistedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                                 const FullySpecifiedType *Record, SymbolId *IdOut,
                                 bool LastingName = false);
int AddUnlistedTypedSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                           const TypedRecord *Record, SymbolId *IdOut);
void FreeStructRecord(void *Record);

// Writes Value's digits in Base (10 or 16, capitals) backwards from End,
// NUL-terminated at End; returns the first digit. Symbols are named by
// values and counters, and a shader names thousands.
char *WriteDigits(char *End, uint64_t Value, unsigned Base);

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
