//===- StructsAndBlocks.cpp - Struct types and interface blocks -----------===//
//
// The members of a struct or block are laid out one after another: each
// member's byte offset is the size so far. Sizes and element counts are
// summed in 64 bits so that a struct of huge arrays is refused rather than
// wrapped. Nested structs are never walked: a member of struct type reads
// the totals its own definition already holds.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/StructsAndBlocks.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/IdentifierLookup.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace pxc {

namespace {

// Returns null for id 0, for an id without data and for a symbol of another kind, so callers need
// a single test before they read the definition.
StructDefinition *definitionOf(SymbolTable *Table, SymbolId Id) {
  auto *Definition = static_cast<StructDefinition *>(Id ? SymTabGetData(Table, Id) : nullptr);
  return Definition && Definition->kind == SK_StructDefinition ? Definition : nullptr;
}

// Each range spans four consecutive specifiers, the scalar and its vectors of two to four
// components.
bool isIntegerScalarOrVector(uint32_t T) {
  return (T >= GTS_Int && T <= GTS_Int + 3) || (T >= GTS_Uint && T <= GTS_Uint + 3);
}

// The interpolation-and-precision class of a member that is no struct: the
// members of one varying struct must share it, or the struct is split.
uint32_t memberClass(const ParseContext *Context, const QualifiedType &T) {
  // Only the equality of these numbers matters to BuildStructType. Desktop members are always full
  // precision: 65 when flat, otherwise 17. In ES without the forcing option, a mediump float gives
  // 18, a flat mediump float 66 and a flat mediump ivec2 65. A member with no precision counts as
  // full, as only low and medium are singled out.
  bool Flat = T.auxiliaryQualifiers & AB_Flat;
  const GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  bool Full = ContextApi(Context) == 0 || (State && State->fullPrecisionInterpolation) ||
              (T.precision != GP_Low && T.precision != GP_Medium);
  if (Full)
    return Flat ? 65 : 17;
  if (!Flat)
    return 18;
  return isIntegerScalarOrVector(T.typeSpecifier) ? 65 : 66;
}

// The class of a struct member: that of its first member that is no struct.
uint32_t structClass(const ParseContext *Context, SymbolId Id) {
  // Follow first members down; each step is one level of nesting, which
  // the variants bound, and never revisits a definition.
  for (unsigned Step = 0; Step < 4096; ++Step) {
    const StructDefinition *D = definitionOf(Context->programTable, Id);
    // An empty struct or an unknown id falls back to 17, the class of a full-precision member that
    // is not flat.
    if (!D || !D->memberCount)
      return 17;
    const QualifiedType &First = D->members[0].type.type;
    if (First.typeSpecifier != GTS_Struct)
      return memberClass(Context, First);
    Id = First.structId;
  }
  return 17;
}

// The storage word keeps blocks of one name apart: Light with the word "uniform" becomes
// "Light@uniform@struct_def". With an empty word it becomes "Light@@struct_def", the base name
// that StructVariants.cpp looks up.
std::string decoratedName(const char *Name, const char *Storage) {
  return std::string(Name) + "@" + Storage + "@struct_def";
}

// The constructor of a struct: "@constructor@S" returning S, with one
// parameter per member.
bool declareStructConstructor(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                              SymbolId StructId, const StructDefinition &Definition) {
  // The variable for the returned value is added first, because the function record below needs
  // its id.
  FullySpecifiedType Value;
  ASTInitFullySpecifiedType(&Value);
  Value.type.storageQualifier = GSQ_None;
  Value.type.typeSpecifier = GTS_Struct;
  Value.type.structId = StructId;
  Value.arrayKind = AK_None;
  Value.lvalueStatus = LVS_Assignable;
  Value.usageFlags = UF_Assigned | UF_CompilerMade;
  SymbolId ValueId = 0;
  if (!ASTAddVariableSymbol(State, Table, ("@constructor_returnval@" + std::string(Name)).c_str(),
                            &Value, &ValueId))
    return ReportInternalErrorZero(State);
  uint32_t Count = Definition.memberCount;
  // At least one element is asked for, since calloc of zero may return null and an empty struct
  // would then look like a failed allocation.
  auto *Ids = static_cast<SymbolId *>(FrontEndCalloc(Count ? Count : 1, sizeof(SymbolId)));
  auto *Types =
      static_cast<QualifiedType *>(FrontEndCalloc(Count ? Count : 1, sizeof(QualifiedType)));
  bool Ok = Ids && Types;
  for (uint32_t I = 0; Ok && I < Count; ++I) {
    // Each parameter starts as a copy of the member's type and loses the storage, interpolation
    // and layout that belong to the member's place in an interface. What is left is a plain "in"
    // value of the same type, precision and array shape.
    FullySpecifiedType Parameter = Definition.members[I].type;
    Parameter.type.parameterQualifier = GPQ_In;
    Parameter.type.storageQualifier = GSQ_None;
    Parameter.type.auxiliaryQualifiers = 0;
    Parameter.lvalueStatus = LVS_Assignable;
    Parameter.arraySize = Parameter.type.arrayDimensionCount ? Parameter.type.arraySizes[0] : -1;
    Parameter.type.layoutEntryCount = 0;
    Parameter.type.layoutEntries = nullptr;
    char ParameterName[32];
    // The index keeps parameters apart within one struct and the name keeps structs apart: the
    // first parameter of S is "@constructor_param0@S". The buffer holds the prefix, ten digits,
    // the closing sign and the terminator, 30 bytes at most.
    std::snprintf(ParameterName, sizeof(ParameterName), "@constructor_param%u@", I);
    Ok = AddCheckedVariableSymbol(State, Table, (ParameterName + std::string(Name)).c_str(),
                                  &Parameter, &Ids[I]);
    Types[I] = Parameter.type;
  }
  if (Ok) {
    // The record only borrows Name, Ids and Types. Both arrays are freed below whether or not the
    // add succeeds.
    FunctionRecord F = {};
    F.kind = SK_Function;
    F.name = const_cast<char *>(Name);
    F.functionKind = 3; // struct constructor
    F.unnamedWord = 0x7FFFFFFF;
    F.returnType = Value.type;
    F.returnValueId = ValueId;
    F.parameterCount = Count;
    F.parameterIds = Ids;
    F.parameterTypes = Types;
    Ok =
        AddFunctionSymbol(State, Table, ("@constructor@" + std::string(Name)).c_str(), &F, nullptr);
  }
  std::free(Ids);
  std::free(Types);
  return Ok || ReportInternalErrorZero(State);
}

// Whether a block of another shader of the program has the same members:
// the same names and type specifiers, in order.
bool sameMembers(const StructDefinition &A, const StructDefinition &B) {
  if (A.memberCount != B.memberCount)
    return false;
  // A null name is compared as an empty one, so strcmp is never given a null pointer.
  for (uint32_t I = 0; I < A.memberCount; ++I)
    if (std::strcmp(A.members[I].name ? A.members[I].name : "",
                    B.members[I].name ? B.members[I].name : "") ||
        A.members[I].type.type.typeSpecifier != B.members[I].type.type.typeSpecifier)
      return false;
  return true;
}

constexpr uint32_t kBlockLocation = 7, kBlockBinding = 9;

// Finds the entry whether or not it is set. BuildStructType relies on that to fill in a location
// entry that is present but still unset; findSetEntry is for reading a value the shader gave.
LayoutEntry *findEntry(QualifiedType &T, uint32_t Id) {
  for (uint32_t I = 0; I < T.layoutEntryCount; ++I)
    if (T.layoutEntries[I].layoutId == Id)
      return &T.layoutEntries[I];
  return nullptr;
}

const LayoutEntry *findSetEntry(QualifiedType &T, uint32_t Id) {
  const LayoutEntry *E = findEntry(T, Id);
  return E && E->set ? E : nullptr;
}

// The range test relies on the geometry and tessellation storages, per-patch ones included, being
// consecutive enumerators.
bool isInOutBlockStorage(uint32_t S) {
  return S == GSQ_VertexOut || S == GSQ_FragmentIn ||
         (S >= GSQ_GeometryIn && S <= GSQ_TessEvalConst);
}

// The geometry and tessellation extensions count too, so a shader that enables just one of them
// may declare in and out blocks.
bool ioBlockExtension(ParseContext *Context) {
  return ContextExtension(Context, EXT_EXT_shader_io_blocks) ||
         ContextExtension(Context, EXT_OES_shader_io_blocks) ||
         ContextExtension(Context, EXT_EXT_geometry_shader) ||
         ContextExtension(Context, EXT_OES_geometry_shader) ||
         ContextExtension(Context, EXT_EXT_tessellation_shader) ||
         ContextExtension(Context, EXT_OES_tessellation_shader);
}

} // namespace

// Decides by storage whether the version or an extension allows the declaration. Block is false
// for a bare interface declaration such as "layout(...) in;", which often has other requirements
// than a block. Cases that pass leave the switch for the common test on unsized instance arrays,
// except geometry inputs, which return at once.
bool CheckInterfaceBlockSupport(ParseContext *Context, const ScannerToken *Token, uint32_t Storage,
                                bool Block, bool HasInstanceName, bool UnsizedInstanceArray) {
  GLSLInfoLog *Log = Context->log;
  auto Refuse = [&](DiagId Id) {
    InfoLogAddDiagAt(Log, Token, Id);
    return false;
  };
  bool PerVertex = false; // the storages whose instance arrays may be unsized
  switch (Storage) {
  case GSQ_PixelLocal:
  case GSQ_PixelLocalIn:
  case GSQ_PixelLocalOut:
    if (!ContextExtension(Context, EXT_EXT_shader_pixel_local_storage) &&
        !ContextExtension(Context, EXT_EXT_shader_pixel_local_storage2))
      return Refuse(DiagId::PixelLocalStorageUnsupported);
    break;
  // These hold one instance per vertex of the patch, so "in B { ... } b[];" may omit its size. The
  // per-patch storages in the next case may not.
  case GSQ_TessCtrlIn:
  case GSQ_TessCtrlOut:
  case GSQ_TessEvalIn:
    PerVertex = true;
    break;
  case GSQ_TessConstData:
  case GSQ_TessEvalConst:
    break;
  case GSQ_Uniform:
    // A block with an instance name needs the stricter feature, and ContextFeatureReported issues
    // the error itself. Without an instance name, or for a bare declaration, either of the two
    // features is enough.
    if (Block && HasInstanceName) {
      if (!ContextFeatureReported(Context, Token, GLSLFeature::NamedUniformBlocks,
                                  "uniform interface block"))
        return false;
    } else if (!ContextFeatureAvailable(Context, GLSLFeature::UniformBlocks) &&
               !ContextFeatureAvailable(Context, GLSLFeature::NamedUniformBlocks)) {
      return Refuse(DiagId::UniformBlockUnsupported);
    }
    break;
  case GSQ_Buffer:
    if (!ContextFeatureAvailable(Context, GLSLFeature::ShaderStorageBuffers) &&
        !ContextExtension(Context, EXT_ARB_shader_storage_buffer_object))
      return Refuse(DiagId::BufferBlockUnsupported);
    break;
  case GSQ_VertexIn:
    // Vertex inputs cannot form blocks in GLSL; what multiview adds is the bare declaration
    // "layout(num_views = 2) in;".
    if (!ContextExtension(Context, EXT_OVR_multiview) &&
        !ContextExtension(Context, EXT_OVR_multiview2)) {
      InfoLogAddDiagAt(Log, Token, DiagId::VertexInNeedsMultiview, Block ? "block" : "interface");
      return false;
    }
    break;
  case GSQ_VertexOut:
    if (!ContextFeatureAvailable(Context, GLSLFeature::OutputBlocks) && !ioBlockExtension(Context))
      return Refuse(DiagId::OutBlockUnsupported);
    break;
  case GSQ_FragmentIn:
    // A bare declaration on fragment inputs carries layouts such as early_fragment_tests, which
    // arrived with image load and store, hence a different set of requirements from that of an
    // input block.
    if (!Block) {
      if (!ContextFeatureAvailable(Context, GLSLFeature::OpaqueBindings) &&
          !ContextExtension(Context, EXT_ARB_shader_image_load_store) &&
          !ContextExtension(Context, EXT_ARB_shader_atomic_counters))
        return Refuse(DiagId::InInterfaceUnsupported);
    } else if (!ContextFeatureAvailable(Context, GLSLFeature::InputBlocks) &&
               !ioBlockExtension(Context)) {
      return Refuse(DiagId::InBlockUnsupported);
    }
    break;
  case GSQ_FragmentOut:
    // Fragment outputs cannot be grouped in a block in any version, so no feature is consulted.
    if (Block)
      return Refuse(DiagId::OutBlockUnsupported);
    if (ContextFeatureAvailable(Context, GLSLFeature::AdvancedBlendLayout) ||
        ContextExtension(Context, EXT_KHR_blend_equation_advanced))
      InfoLogAddDiagAt(Log, Token, DiagId::InterfaceBlockTypeWarning);
    break;
  case GSQ_GeometryIn:
    if (!ContextFeatureAvailable(Context, GLSLFeature::InputBlocks) && !ioBlockExtension(Context))
      return Refuse(DiagId::InBlockUnsupported);
    // Skips the unsized array test on purpose: the input primitive gives the instance array its
    // size, for example 3 for triangles.
    return true;
  case GSQ_ComputeIn:
    // Only the bare form is possible here, as in "layout(local_size_x = 8) in;".
    if (Block)
      return Refuse(DiagId::InBlockUnsupported);
    break;
  default:
    return Refuse(DiagId::InterfaceQualifierUnsupported);
  }
  // For example, "uniform B { ... } b[];" is refused here although uniform blocks themselves were
  // accepted above.
  if (UnsizedInstanceArray && !PerVertex)
    return Refuse(DiagId::UnsizedInstanceArray);
  return true;
}

// Declares the definition in Table and gives its id, which stays 0 when false is returned early.
// Steps run from name rules, which only report, through names in use, which refuse, to adding the
// symbol. A uniform or buffer block that another shader of the program declared alike yields the
// existing id instead of a new symbol.
bool DeclareStructOrBlock(GLSLCompilerState *State, SymbolTable *Table, const ScannerToken *Token,
                          const char *Name, StructDefinition *Definition, SymbolId *IdOut) {
  *IdOut = 0;
  GLSLInfoLog *Log = State ? State->infoLog : nullptr;
  bool Block = Definition->blockQualifiers.blockFlags & 1;
  bool Global = Table->level <= Table->baseScope;
  // 1. Name rules; these do not stop the declaration.
  if (std::strlen(Name) > 1024)
    InfoLogAddDiagAt(Log, Token, DiagId::StructNameTooLong, Name);
  // Reports and goes on, so one declaration can show its other errors as well.
  if (IsRefusedUnderscoreName(State, Name))
    InfoLogAddDiagAt(Log, Token, DiagId::DoubleUnderscore, Name);
  if (Block && !Global)
    InfoLogAddDiagAt(Log, Token, DiagId::BlockOnlyAtGlobalScope, Name);
  {
    // Members by name in a hash set: a block of many members stays linear.
    std::unordered_set<std::string> Seen;
    Seen.reserve(Definition->memberCount);
    for (uint32_t I = 0; I < Definition->memberCount; ++I) {
      const char *Member = Definition->members[I].name ? Definition->members[I].name : "";
      // insert reports false for a name already in the set, so each repetition gets its own error,
      // and the declaration still continues.
      if (!Seen.insert(Member).second)
        InfoLogAddDiagAt(Log, Token, DiagId::DuplicateFieldName, Name,
                         Block ? "interface block" : "struct", Member);
    }
  }
  const char *Storage = GetStorageWord(State, Definition->blockQualifiers.storageQualifier);
  std::string Decorated = decoratedName(Name, Storage);
  // 2. Names in use.
  // Without a token the definition is the compiler's own (the built-in
  // gl_PerVertex blocks and fixed-function structs among them).
  bool Reserved = Token && !std::strncmp(Name, "gl_", 3);
  if (Global) {
    SymbolId BuiltIn = 0;
    // The parent table holds the built-ins. The kind is the first word of a record, so it can be
    // read before the record's type is known. A built-in function does not block the name, while
    // any other built-in does.
    if (Table->parent && SymTabLookupName(Table->parent, Name, &BuiltIn, false, true)) {
      auto *Record = static_cast<uint32_t *>(SymTabGetData(Table, BuiltIn));
      if (Record && *Record != SK_Function) {
        InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringBuiltInName, Name);
        return false;
      }
    }
    // Must come before the general refusal of "gl_" names below, as this is the one such name a
    // shader may redeclare.
    if (Reserved && Block && !std::strcmp(Name, "gl_PerVertex"))
      return RedeclarePerVertexBlock(State, Table, Token, Definition, IdOut);
    if (Reserved) {
      InfoLogAddDiagAt(Log, Token, DiagId::ReservedBuiltInName);
      return false;
    }
    SymbolId Existing = 0;
    if (SymTabLookupName(Table, Decorated.c_str(), &Existing, true, false)) {
      StructDefinition *Old = definitionOf(Table, Existing);
      uint32_t S = Definition->blockQualifiers.storageQualifier;
      // The same block in two shaders of a program is one symbol: if the vertex shader declared
      // uniform block Camera, a matching Camera in the fragment shader takes its id. A second
      // declaration in the same shader, another storage or differing members fall through to the
      // redeclaration error.
      bool Shared = Block && Old && (Old->blockQualifiers.blockFlags & 1) &&
                    (S == GSQ_Uniform || S == GSQ_Buffer) && Token &&
                    Old->declaringShader != int32_t(Token->unitIndex) &&
                    Old->blockQualifiers.storageQualifier == S && sameMembers(*Old, *Definition);
      if (Shared) {
        *IdOut = Existing;
        return true;
      }
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringName, Name);
      return false;
    }
    // A struct's plain name must also be free of variables and functions, since the decorated
    // lookup cannot see them. For blocks BuildStructType has already made that test.
    if (!Block && SymTabLookupName(Table, Name, &Existing, true, false)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringName, Name);
      return false;
    }
  } else {
    SymbolId Existing = 0;
    // Inside a function nothing is shared between shaders, so either form of the name being taken
    // refuses the declaration.
    if (SymTabLookupName(Table, Decorated.c_str(), &Existing, true, false) ||
        SymTabLookupName(Table, Name, &Existing, true, false)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringName, Name);
      return false;
    }
    if (Reserved) {
      InfoLogAddDiagAt(Log, Token, DiagId::ReservedBuiltInName);
      return false;
    }
  }
  // 3. The definition.
  Definition->declaringShader = Token ? int32_t(Token->unitIndex) : -1;
  SymbolId Id = 0;
  if (!AddStructSymbol(State, Table, Decorated.c_str(), Definition, &Id))
    return false;
  // Confirms that the new id leads to a struct definition before anything is built on it.
  if (!definitionOf(Table, Id))
    return ReportInternalErrorZero(State);
  *IdOut = Id;
  // 4. A struct's constructor.
  if (!Block)
    return declareStructConstructor(State, Table, Name, Id, *definitionOf(Table, Id));
  // A block ends here, because its name is no type and cannot be called as a constructor.
  return true;
}

// Gives an output block a second definition whose struct members use their vertex output variants.
// The block itself is left as it is, and later calls for it return the same copy.
bool DeclareSplitOutputBlock(ParseContext *Context, SymbolId BlockId, SymbolId *IdOut) {
  *IdOut = 0;
  SymbolTable *Table = Context->programTable;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  const char *Decorated = SymTabGetSymbolName(Table, BlockId);
  StructDefinition *Block = definitionOf(Table, BlockId);
  if (!Decorated || !Block || !(Block->blockQualifiers.blockFlags & 1))
    return CountInternalError(Context->log);
  // The name is cut at the first "@", dropping the old storage word and suffix. The longer suffix
  // keeps the copy from meeting the block's own decorated name in the table.
  std::string CopyName = std::string(Decorated, std::strcspn(Decorated, "@")) + "@" +
                         GetStorageWord(State, GSQ_VertexOut) + "@struct_def_vertex_out_block";
  SymbolId Existing = 0;
  if (SymTabLookupName(Table, CopyName.c_str(), &Existing, false, false) &&
      definitionOf(Table, Existing)) {
    *IdOut = Existing;
    return true;
  }
  // Shallow copies of the members; AddStructSymbol copies them deeply.
  std::vector<StructMember> Members(Block->members, Block->members + Block->memberCount);
  for (StructMember &Member : Members) {
    QualifiedType &T = Member.type.type;
    // Only struct members need a definition of their own for the storage; the rest are taken over
    // as they are.
    if (T.typeSpecifier != GTS_Struct || !T.structId)
      continue;
    // A member the block already moved to its output definition keeps it.
    const StructDefinition *Own = definitionOf(Table, T.structId);
    if (Own && Own->baseDefinitionId && Own->variantStorage == GSQ_VertexOut)
      continue;
    SymbolId Variant = 0;
    uint32_t FlagWord = 0;
    if (!InstantiateStructForStorage(Context, true, T.structId, GSQ_VertexOut,
                                     T.auxiliaryQualifiers, T.layoutEntryCount, T.layoutEntries,
                                     &Variant, &FlagWord))
      return false;
    if (Variant) {
      T.structId = Variant;
      // The variant's flag word replaces the member's flags, except for the low bit, which marks
      // an interface block.
      T.blockFlags = FlagWord | (T.blockFlags & 1);
    }
  }
  // The adds above may have grown the table: fetch the block again.
  if (!(Block = definitionOf(Table, BlockId)))
    return CountInternalError(Context->log);
  // The totals and qualifiers come from the block just fetched, the members from the local vector
  // with the new struct ids. The variant count restarts at 0, since variants made of the block are
  // not variants of this copy.
  StructDefinition Copy = *Block;
  Copy.members = Members.empty() ? nullptr : Members.data();
  Copy.variantCount = 0;
  return AddStructSymbol(State, Table, CopyName.c_str(), &Copy, IdOut);
}

// Turns the collected member groups into a definition and declares it. Returns its id, or 0 on
// failure. One pass counts the declarators, a second fills in the members with their arrays,
// offsets, flags and locations, and only then are the totals and name clashes judged. Members is a
// temporary array that must be freed on every way out.
SymbolId BuildStructType(ParseContext *Context, bool Block, bool HasInstanceName, const char *Name,
                         const QualifiedType *Qualifiers, const StructMemberGroupList *Groups,
                         ScannerToken *NameToken, ParseTreeNode **SizeEffects) {
  GLSLInfoLog *Log = Context->log;
  // Collects the members' size effects (in its sizeEffects).
  DeclaredType Collector = {};
  if (SizeEffects)
    *SizeEffects = nullptr;
  SymbolTable *Table = Context->programTable;
  StructDefinition Definition = {};
  Definition.kind = SK_StructDefinition;
  if (Qualifiers)
    Definition.blockQualifiers = *Qualifiers;
  // The qualifiers given for a block may describe an array of instances. The definition stands for
  // a single instance, so the dimensions are cleared.
  Definition.blockQualifiers.typeSpecifier = GTS_Struct;
  Definition.blockQualifiers.arrayDimensionCount = 0;
  Definition.blockQualifiers.arraySizes = nullptr;
  if (Block) {
    Definition.blockQualifiers.blockFlags |= 1;
    if (HasInstanceName)
      Definition.flags |= SF_HasInstanceName;
  }
  uint32_t Storage = Definition.blockQualifiers.storageQualifier;
  QualifiedType &BlockType = Definition.blockQualifiers;
  bool AssignsLocations = false;
  int64_t Location = -1; // the running member location; -1 while none is known
  if (Block) {
    const GLSLCompilerData *Data = Context->compilerData;
    if (const LayoutEntry *Binding = findSetEntry(BlockType, kBlockBinding)) {
      bool Buffer = Storage == GSQ_Buffer;
      // Bindings run from 0 to Limit - 1: with a limit of 36, 35 passes and 36 is reported with 35
      // as the largest allowed. Without compiler data the limit is 0 and every binding is
      // reported. The error does not stop the block.
      int64_t Limit =
          Data ? Data->driverWords[Buffer ? GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS
                                          : GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS]
               : 0;
      if (Binding->value < 0 || Binding->value >= Limit)
        InfoLogAddDiagAt(Log, NameToken,
                         Buffer ? DiagId::StorageBlockBindingOutOfRange
                                : DiagId::UniformBlockBindingOutOfRange,
                         static_cast<int>(Binding->value), static_cast<int>(Limit - 1));
    }
    // Only in and out blocks number their members. A location on the block itself is where the
    // first member starts.
    AssignsLocations = isInOutBlockStorage(Storage);
    if (const LayoutEntry *At =
            AssignsLocations ? findSetEntry(BlockType, kBlockLocation) : nullptr)
      Location = At->value;
  }
  bool PerVertex = Block && !std::strcmp(Name, "gl_PerVertex");
  uint32_t Count = 0;
  for (const StructMemberGroup *G = Groups ? Groups->first : nullptr; G; G = G->next) {
    // Set once any group of an in or out block has a location of its own; gl_PerVertex is left
    // out.
    Definition.memberLocated |= uint8_t(AssignsLocations && !PerVertex && G->ownLocation);
    for (const StructDeclaratorValue *D = G->first; D; D = D->next)
      ++Count;
  }
  auto *Members =
      static_cast<StructMember *>(FrontEndCalloc(Count ? Count : 1, sizeof(StructMember)));
  if (!Members)
    return SymbolId(CountOutOfMemory(Log));
  uint64_t Size = 0, Elements = 0;
  bool HaveClass = false, TooLarge = false, Refused = false;
  uint32_t Class = 0, Made = 0, Depth = 1;
  for (const StructMemberGroup *G = Groups ? Groups->first : nullptr; G; G = G->next) {
    const QualifiedType &GroupType = G->type->type;
    // The group's size effects move to the collector and are then removed from the type, so they
    // are not held in two places.
    if (SizeEffects &&
        !ASTMergeSizeEffects(Context, &Collector.sizeEffects, G->type->sizeEffects)) {
      std::free(Members);
      return 0;
    }
    if (SizeEffects)
      G->type->sizeEffects = nullptr;
    const StructDefinition *Nested =
        GroupType.typeSpecifier == GTS_Struct ? definitionOf(Table, GroupType.structId) : nullptr;
    for (const StructDeclaratorValue *D = G->first; D; D = D->next) {
      // Made is the index here and, once incremented, the number of members so far, which the test
      // for the last member below depends on.
      StructMember &Member = Members[Made++];
      Member.name = const_cast<char *>(D->name && D->name->text ? D->name->text : "");
      // Naming the point size needs its extension in the later ES stages.
      if (PerVertex && !CheckPointSizeUse(Context, D->name, Member.name))
        Refused = true;
      // No alignment padding is added: after members of 16 and 4 bytes the third one starts at 20.
      Member.byteOffset = uint32_t(Size);
      ASTInitFullySpecifiedType(&Member.type);
      Member.type.type = GroupType;
      Member.type.lvalueStatus = LVS_NotAssignable;
      QualifiedType &T = Member.type.type;
      bool ClipOrCull = !std::strcmp(Member.name, "gl_ClipDistance") ||
                        !std::strcmp(Member.name, "gl_CullDistance");
      bool Last = Made == Count;
      bool Desktop430 = ContextApi(Context) == 0 && Context->languageVersion >= 430;
      // A size may be left out for clip and cull distances, in gl_PerVertex, in uniform blocks
      // from desktop 4.30 on, and in buffer blocks for the last member or, from version 430 on,
      // for any member. Elsewhere ASTCheckArraySizes is told that a size is required.
      bool MayBeUnsized =
          ClipOrCull || PerVertex || (Block && Storage == GSQ_Uniform && Desktop430) ||
          (Block && Storage == GSQ_Buffer && (Last || Context->languageVersion >= 430));
      ParseTreeNode *Effects =
          SizeEffects ? ASTCreateNode(Context, PNK_FoldedGroup, D->name) : nullptr;
      if (SizeEffects && !Effects) {
        std::free(Members);
        return 0;
      }
      ASTCheckArraySizes(Context, D->name, D->array, !MayBeUnsized, &T.arrayDimensionCount,
                         &T.arraySizes, Effects);
      // The node is kept only when checking the sizes put children in it; an empty group has
      // nothing to carry along.
      if (Effects && Effects->childCount &&
          !ASTKeepSizeEffects(Context, &Collector, D->array, Effects)) {
        std::free(Members);
        return 0;
      }
      T.arraySizes = T.arrayDimensionCount ? T.arraySizes : nullptr;
      Member.type.arrayKind = T.arrayDimensionCount ? AK_Sized : AK_None;
      // A negative outermost size stands for "[]". In gl_PerVertex it becomes 0 and the array
      // stays AK_Sized. The last member of a buffer block becomes runtime sized; any other is
      // unsized, and in a uniform or buffer block that is also noted on the context.
      if (T.arrayDimensionCount && T.arraySizes[0] < 0) {
        if (PerVertex) {
          T.arraySizes[0] = 0;
        } else if (Block && Storage == GSQ_Buffer && Last) {
          Member.type.arrayKind = AK_RuntimeSized; // sized when the shader runs
        } else {
          Member.type.arrayKind = AK_Unsized; // sized by its indices
          if (Block && (Storage == GSQ_Uniform || Storage == GSQ_Buffer))
            Context->implicitBlockArrays = 1;
        }
      }
      // Mirrors the outermost dimension. Both a member that is no array and an unsized array end
      // up with -1, so arrayKind is what tells them apart.
      Member.type.arraySize = T.arrayDimensionCount ? T.arraySizes[0] : -1;
      // Flags.
      if (!Block && (IsSamplerType(T.typeSpecifier) || IsImageType(T.typeSpecifier) ||
                     (Nested && (Nested->flags & SF_HasOpaque))))
        Definition.flags |= SF_HasOpaque;
      // Like the other flags, this is read from the nested definition, which has already gathered
      // it from its own members; one level is enough.
      if (isIntegerScalarOrVector(T.typeSpecifier) || (Nested && (Nested->flags & SF_HasInteger)))
        Definition.flags |= SF_HasInteger;
      if (T.arrayDimensionCount || (Nested && (Nested->flags & SF_HasArrayMember)))
        Definition.flags |= SF_HasArrayMember;
      if (TypeInfo(T.typeSpecifier).baseType == GTS_Bool ||
          (Nested && (Nested->flags & SF_HasBool)))
        Definition.flags |= SF_HasBool;
      if (Nested) {
        // A struct without struct members has depth 1, and one holding a struct of depth 2 has
        // depth 3.
        Depth = std::max(Depth, Nested->nestingDepth + 1);
        Definition.flags |= SF_HasStructMember;
        if (Nested->flags & SF_MixedInterpolation)
          Definition.flags |= SF_MixedInterpolation;
      }
      uint32_t MemberClass =
          Nested ? structClass(Context, GroupType.structId) : memberClass(Context, T);
      // Comparing with the previous member suffices: if every neighbouring pair agrees, all
      // members do. A nested struct is judged by its first member only, which is why its own mixed
      // flag is passed on above.
      if (HaveClass && MemberClass != Class)
        Definition.flags |= SF_MixedInterpolation;
      HaveClass = true;
      Class = MemberClass;
      // Element count and bytes, with every sized dimension.
      uint64_t Copies = 1;
      for (uint32_t I = 0; I < T.arrayDimensionCount; ++I)
        if (T.arraySizes[I] > 0)
          Copies = std::min<uint64_t>(Copies * uint64_t(T.arraySizes[I]), uint64_t(1) << 40);
      uint64_t One = Nested ? Nested->sizeInBytes : TypeInfo(T.typeSpecifier).sizeInBytes;
      // Unsized dimensions count as one copy. A member "S s[2][3]" whose struct holds 4 elements
      // has 6 copies and adds 24; a plain vector adds 1, not its component count.
      Elements += (Nested ? Nested->elementCount : 1) * Copies;
      // Member locations of in/out blocks run on from the block's or the
      // member's own; without either they stay unset, not -1 marked set.
      if (AssignsLocations && T.layoutEntryCount) {
        // Each member gets its own entries: the declarators of one group
        // share the group's.
        auto *Own = static_cast<LayoutEntry *>(
            AllocParserRecord(Context, T.layoutEntryCount * sizeof(LayoutEntry)));
        if (!Own) {
          std::free(Members);
          return 0;
        }
        std::memcpy(Own, T.layoutEntries, T.layoutEntryCount * sizeof(LayoutEntry));
        T.layoutEntries = Own;
      }
      if (AssignsLocations) {
        // Only the first declarator of a group restarts the numbering. In a block at location 2
        // with "vec4 a; layout(location = 7) vec4 b, c; vec4 d;" a gets 2, b 7, c 8 and d 9.
        if (const LayoutEntry *Own =
                D == G->first && G->ownLocation ? findSetEntry(T, kBlockLocation) : nullptr)
          Location = Own->value;
        // An entry is filled in but never added: a member without a location entry gets no number,
        // yet still moves the running location on.
        if (LayoutEntry *Entry = findEntry(T, kBlockLocation)) {
          if (Location >= 0) {
            Entry->set = 1;
            Entry->value = int32_t(std::min<int64_t>(Location, INT32_MAX));
          }
        }
        // A member without a location of its own takes the one after the
        // locations of the member before: a double vector of three or four
        // components, and each such column of a double matrix, takes two,
        // a structure one for each of its leaves' (GLSL 4.40 section
        // 4.4.1), as the overlap check and the later stages count them.
        if (Location >= 0)
          Location = int64_t(std::min<uint64_t>(
              uint64_t(Location) + InterfaceLocationCount(Context, T, true), INT32_MAX));
      }
      Size += One * Copies;
      // Reported once, at the member that crosses the limit. The loop goes on with the size held
      // at the limit, so later members are still checked, and TooLarge keeps the struct from being
      // declared.
      if (Size > kLargestStructSize && !TooLarge) {
        TooLarge = true;
        InfoLogAddDiagAt(Log, NameToken, DiagId::StructTooLarge, Name);
      }
      Size = std::min<uint64_t>(Size, kLargestStructSize);
    }
  }
  if (Depth > kMaxStructNesting) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::StructNestedTooDeep, Name,
                     static_cast<int>(kMaxStructNesting));
    std::free(Members);
    return 0;
  }
  Definition.nestingDepth = Depth;
  Definition.memberCount = Made;
  // The definition only borrows the array, so it may not be used with its members once Members is
  // freed below.
  Definition.members = Members;
  Definition.sizeInBytes = uint32_t(Size);
  // The count saturates at the largest 32-bit value instead of wrapping.
  Definition.elementCount = uint32_t(std::min<uint64_t>(Elements, UINT32_MAX));
  SymbolId Id = 0;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  // GLSL 1.50 section 4.3.7: a block name has no other use at global
  // scope; a variable or function of that name is there already.
  SymbolId Existing = 0;
  bool Clash = Block && !PerVertex && SymTabLookupName(Table, Name, &Existing, true, false);
  if (Clash)
    InfoLogAddDiagAt(Log, NameToken, DiagId::BlockNameRedefinesName, Name);
  // A struct may not take the name of a block of the same scope. DeclareStructOrBlock would miss
  // this clash, because the block's decorated name contains its storage word; a clash of two
  // structs it finds itself.
  if (!Block && IsDeclaredTypeNameInScope(Context, Name, true)) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::Redefinition, Name);
    Clash = true;
  }
  // Every check above has reported by now, and any one of them is enough to skip the declaration.
  // Id then stays 0.
  bool Ok = !TooLarge && !Clash && !Refused &&
            DeclareStructOrBlock(State, Table, NameToken, Name, &Definition, &Id);
  std::free(Members);
  if (Ok && !PerVertex)
    Ok = NoteDeclaredTypeName(Context, Name, Block);
  // Handed over only on success; after a failure the caller sees the null stored at the start.
  if (Ok && SizeEffects)
    *SizeEffects = Collector.sizeEffects;
  return Ok ? Id : 0;
}

// Puts the name at the head of the context's list, tagged with the current scope. The text is
// copied so that the entry does not depend on the caller's string. A null Copy covers the failure
// of either allocation.
bool NoteDeclaredTypeName(ParseContext *Context, const char *Name, bool Block) {
  size_t Length = std::strlen(Name) + 1;
  auto *Node =
      static_cast<DeclaredTypeName *>(AllocParserRecord(Context, sizeof(DeclaredTypeName)));
  auto *Copy = Node ? static_cast<char *>(AllocParserRecord(Context, Length)) : nullptr;
  if (!Copy)
    return false;
  std::memcpy(Copy, Name, Length);
  *Node = {Context->declaredTypeNames, Copy, Context->programTable->currentScope, Block};
  Context->declaredTypeNames = Node;
  return true;
}

// Matches the current scope exactly, so a name noted in an enclosing scope does not count and may
// be hidden. With BlocksOnly set, names of structs are passed over.
bool IsDeclaredTypeNameInScope(const ParseContext *Context, const char *Name, bool BlocksOnly) {
  int32_t Scope = Context->programTable ? Context->programTable->currentScope : -1;
  for (const DeclaredTypeName *N = Context->declaredTypeNames; N; N = N->next)
    if (N->scope == Scope && (N->block || !BlocksOnly) && !std::strcmp(N->name, Name))
      return true;
  return false;
}

} // namespace pxc
