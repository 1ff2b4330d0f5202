//===- BuiltInDeclarations.h - Declaring the built-ins of a compile -------===//
//
// Before a shader is parsed, every built-in name it may use becomes an
// ordinary symbol of the "Built-in state" table: variables, constants,
// blocks, constructors and every overload of every built-in function, each
// guarded by the stage, a language feature, the enabled extensions or a
// driver option. With the shader's token stream, most of them are declared
// only when the source names them.
//
// BuiltInSymbols.h is what the driver calls. BuiltInDeclarations.cpp holds
// the machinery the sections use, BuiltInSymbols.cpp their order; the
// sections live in files of their own:
//   BuiltInVariables.cpp          variables, blocks, constants, uniforms
//   BuiltInFunctionsGeneral.cpp   constructors, the general families,
//                                 stage functions, interpolation, barriers,
//                                 atomics, subgroup functions, methods
//   BuiltInFunctionsTexture.cpp   the texture lookups, gathers and queries
//   BuiltInFunctionsImage.cpp     image, sparse and clamp functions
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct GLSLCompilerData;
struct GLSLCompilerState;

namespace pxc {

struct NameHashSet;
struct ScannerToken;
struct SymbolTable;

// The built-in precision words, in the order they follow each other from
// the tenth word of the built-in resource block (builtInPrecisions[]).
enum BuiltInPrecisionWord : uint32_t {
  BIPW_FixedFunction = 0,
  BIPW_Int = 1,
  BIPW_Attribute = 2,
  BIPW_Varying = 3,
  BIPW_FragmentOutput = 4,
  BIPW_Position = 5,
  BIPW_PointSize = 6,
  BIPW_PointCoord = 7,
  BIPW_DepthRange = 8,
  BIPW_SamplePosition = 9,
};

// The words of the built-in limits record by name (limit::MaxDrawBuffers).
namespace limit {
enum : uint32_t {
#define GLSL_LIMIT(Word, Name, Default) Name = Word,
#include "glsl/frontend/builtins/BuiltInLimits.def"
#undef GLSL_LIMIT
};
} // namespace limit

// One parameter type of one overload: bits 0-7 the type specifier, 8-15
// the qualifier (1 in, 2 out, 3 inout; 0 read as in), 16-31 an array
// marker (3: three elements; any other non-zero value: four).
using ParamTypeCode = uint32_t;
constexpr ParamTypeCode paramIn(uint32_t Type) { return Type; }
constexpr ParamTypeCode paramOut(uint32_t Type) { return Type | 2u << 8; }
constexpr ParamTypeCode paramInOut(uint32_t Type) { return Type | 3u << 8; }
constexpr ParamTypeCode paramArray3(uint32_t Type) { return Type | 3u << 16; }
constexpr ParamTypeCode paramArray4(uint32_t Type) { return Type | 4u << 16; }

// Method kinds of a built-in function.
enum BuiltInMethodKind : uint32_t {
  BIMK_Array = 0,
  BIMK_Vector = 1,
  BIMK_Matrix = 2,
  BIMK_None = 3, // a plain function
};

// The most parameters a built-in function takes (the sparse texture
// lookups with every operand take seven).
constexpr uint32_t kMaxBuiltInParameters = 12;

// The arguments of DeclareBuiltInFunction: overloads of one name with the
// same parameter count, at most kMaxBuiltInParameters. ParameterTypes holds
// the overloads one after the other, parameterCount codes each. The
// parameter names outlive every table (the sections' literals): the
// parameters' entries point at them.
struct BuiltInFunctionRequest {
  uint32_t number;
  uint32_t methodKind;
  const char *name;
  const char *const *parameterNames;
  uint32_t overloadCount;
  uint32_t parameterCount;
  const uint32_t *returnTypes;
  const ParamTypeCode *parameterTypes;
  const ParamTypeCode *overloadCodes(uint32_t Overload) const {
    return parameterTypes + size_t(Overload) * parameterCount;
  }
};

// The members of the built-in blocks and the fixed-function structs are
// collected in a PerVertexMemberList (VariableSupport.h).

// The inputs of one run, shared by every section.
struct BuiltInRun {
  BuiltInRun(GLSLCompilerState *State, SymbolTable *Table, const NameHashSet *Identifiers,
             uint32_t Stage, const GLSLCompilerData *Data, std::string *Answers = nullptr)
      : state(State), table(Table), identifiers(Identifiers), stage(Stage), data(Data),
        answers(Answers) {}

  GLSLCompilerState *state;
  SymbolTable *table;
  const NameHashSet *identifiers; // null: declare everything admitted
  uint32_t stage;
  const GLSLCompilerData *data;
  PerVertexMemberList members = {};
  SymbolId lastVariableId = 0; // of the last DeclareBuiltInVariable*
  // When set, every name named() is asked about, with its answer
  // (BuiltInSymbols.h describes the form).
  std::string *answers = nullptr;
  // Emptied lists the requests of the run pass on: a stage's declarations
  // make thousands of requests, which then allocate only while the lists
  // still grow.
  std::vector<std::vector<uint32_t>> spareLists;

  std::vector<uint32_t> takeList();
  void giveList(std::vector<uint32_t> &&List);

  // BuiltInFeatureAvailable with the listed extensions (EXT_ numbers).
  bool available(GLSLFeature Feature, std::initializer_list<uint32_t> Extensions = {});
  // The source names Name, or there is no identifier set.
  bool named(const char *Name) const;
  // Limit word W of the built-in limits record.
  int32_t limit(uint32_t Word) const;
  // The limit word itself (array sizes that must stay tied to it).
  const int32_t *limitWord(uint32_t Word) const;
  // A limit word that sizes a built-in array: false, with an error naming
  // the limit, when it is below -1 (the value read as unsized).
  bool arraySizeFromLimit(uint32_t Word, int32_t *Size);
  // Built-in precision word W (0: the built-in default applies).
  uint32_t precisionWord(BuiltInPrecisionWord W) const;
  // The precision a built-in of Type is declared with: Precision in GLSL
  // ES, highp on desktop for every type that takes one (precisions have no
  // effect there, whatever a row or the driver's words give).
  uint32_t declaredPrecision(uint32_t Type, uint32_t Precision) const;
  bool isES() const;
  bool isExtensionEnabled(uint32_t Extension) const;
};

// One name's overloads, collected and declared as one request; all
// overloads have as many parameters as ParameterNames names (at most
// kMaxBuiltInParameters), and the names outlive every table.
class BuiltInOverloads {
public:
  BuiltInOverloads(BuiltInRun &Run, uint32_t Number, const char *Name,
                   std::initializer_list<const char *> ParameterNames,
                   uint32_t MethodKind = BIMK_None);
  // The same with the parameter names of a data table.
  BuiltInOverloads(BuiltInRun &Run, uint32_t Number, const char *Name,
                   const char *const *ParameterNames, uint32_t Count,
                   uint32_t MethodKind = BIMK_None);
  BuiltInOverloads(const BuiltInOverloads &) = delete;
  BuiltInOverloads &operator=(const BuiltInOverloads &) = delete;
  ~BuiltInOverloads();
  // False when the source never names the function: nothing to build
  // (overloads added then are dropped).
  bool wanted() const { return Wanted; }
  void add(uint32_t ReturnType, std::initializer_list<ParamTypeCode> Parameters);
  // The same with Count codes of a data table.
  void add(uint32_t ReturnType, const ParamTypeCode *Parameters, uint32_t Count);
  // Declares the overloads added so far and forgets them; true when there
  // were none. A failure was counted as an internal error.
  bool declare();

private:
  BuiltInRun &Run;
  uint32_t Number, MethodKind;
  const char *Name;
  const char *ParameterNames[kMaxBuiltInParameters];
  uint32_t ParameterCount = 0;
  // From the run's spare lists while wanted.
  std::vector<uint32_t> Returns;
  std::vector<ParamTypeCode> Codes; // overload-major
  bool Wanted;
};

// --- The machinery ------------------------------------------------------

bool BuiltInFeatureAvailable(GLSLCompilerState *State, GLSLFeature Feature,
                             std::initializer_list<uint32_t> Extensions);

// Declares a built-in variable or constant (ArraySize 0: not an array; -1:
// unsized; ConstantSize bytes copied from ConstantValue when non-zero).
// The new symbol's record, or null (an internal error counted).
FullySpecifiedType *DeclareBuiltInVariable(BuiltInRun &Run, const char *Name, uint32_t BuiltInId,
                                           uint32_t Storage, uint32_t Type, uint32_t Precision,
                                           SymbolId StructId, int32_t ArraySize,
                                           uint32_t ConstantSize = 0,
                                           const void *ConstantValue = nullptr);
// The same, but null without a message when the source never names Name.
FullySpecifiedType *DeclareBuiltInVariableIfUsed(BuiltInRun &Run, const char *Name,
                                                 uint32_t BuiltInId, uint32_t Storage,
                                                 uint32_t Type, uint32_t Precision,
                                                 SymbolId StructId, int32_t ArraySize,
                                                 uint32_t ConstantSize = 0,
                                                 const void *ConstantValue = nullptr);
// The id of the symbol a DeclareBuiltInVariable* call returned last.
SymbolId LastBuiltInVariableId(const BuiltInRun &Run);

bool DeclareBuiltInFunction(GLSLCompilerState *State, SymbolTable *Table,
                            const NameHashSet *Identifiers, const BuiltInFunctionRequest &Request);
bool DeclareBuiltInConstructor(BuiltInRun &Run, uint32_t Type);

bool AppendPerVertexMember(PerVertexMemberList &List, const char *Name, uint32_t Type,
                           uint32_t Precision);
bool AppendClipDistanceMember(PerVertexMemberList &List, const int32_t *ClipDistanceLimit);
// A member array sized by the limit word (read, never written or freed
// through the list); false when out of memory.
bool AppendPerVertexArrayMember(PerVertexMemberList &List, const char *Name, uint32_t Type,
                                uint32_t Precision, const int32_t *SizeLimit);
void ClearMemberList(PerVertexMemberList &List);
void BindBlockMembers(BuiltInRun &Run, SymbolId BlockId, uint32_t Storage,
                      FullySpecifiedType *Instance);

// --- The sections, in the order the sequence runs them ----------------

// The per-vertex outputs (a gl_PerVertex block or plain variables), then
// the stage's own variables, blocks and stage functions.
void DeclareStageBuiltIns(BuiltInRun &Run);
void DeclareMaxConstants(BuiltInRun &Run);
void DeclareFixedFunctionUniforms(BuiltInRun &Run);
void DeclareConstructors(BuiltInRun &Run);
void DeclareGeneralFunctions(BuiltInRun &Run);
// Called by DeclareStageBuiltIns: EmitVertex, barrier, ftransform, ...
void DeclareStageFunctions(BuiltInRun &Run);
void DeclareTextureFunctions(BuiltInRun &Run);
void DeclareInterpolationFunctions(BuiltInRun &Run);
void DeclareImageFunctions(BuiltInRun &Run);
void DeclareSparseFunctions(BuiltInRun &Run);
void DeclareClampFunctions(BuiltInRun &Run);
void DeclareBarriersAndAtomics(BuiltInRun &Run);
// False for a stage outside 0-5.
bool DeclareSubgroupVariables(BuiltInRun &Run);
void DeclareSubgroupFunctions(BuiltInRun &Run);
void DeclareLengthMethods(BuiltInRun &Run);

} // namespace pxc
