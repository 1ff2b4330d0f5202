//===- LayoutQualifierChecks.cpp - Where each layout qualifier may stand --===//
//
// One pass over the written qualifiers: each is accepted or reported and
// unlinked, so that a rejected qualifier never reaches the declaration's
// layout entries. Interface-wide qualifiers record their value where the
// back end and the whole-program checks read it: the stage's layout values
// in the compiler data, the work-group size and fragment facts in the
// state, the block defaults in the parse context.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/LayoutQualifierChecks.h"
#include "glsl/frontend/support/ShaderStages.h"

#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/LayoutEntries.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstring>

namespace pxc {

namespace {

// Ends of the id ranges of the image formats and the blend equations.
enum : uint32_t {
  IdFirstFormat = LQ_Rgba32f,
  IdLastFormat = LQ_R8Snorm,
  IdFirstBlendSupport = LQ_BlendSupportMultiply,
  IdLastBlendSupport = LQ_BlendSupportAllEquations,
};

// The image class of a format: 1 float, 2 signed, 3 unsigned.
uint32_t formatClass(uint32_t Id) {
  // Integer formats lie in two separate runs of ids for each signedness. What is in none of them,
  // normalised formats included, counts as float.
  if ((Id >= LQ_Rgba32ui && Id <= LQ_R32ui) || (Id >= LQ_Rgb10A2ui && Id <= LQ_R8ui))
    return 3;
  if ((Id >= LQ_Rgba32i && Id <= LQ_R32i) || (Id >= LQ_Rg32i && Id <= LQ_R8i))
    return 2;
  return 1;
}

// The class of an image type by its keyword: iimage, uimage or image.
uint32_t imageClass(uint32_t Type) {
  // Two letters are needed for the signed case, since image2D starts with an i as well: iimage2D
  // gives 2, uimage2D gives 3 and image2D gives 1. A type without a keyword falls to 1.
  const char *Keyword = TypeKeyword(Type);
  if (Keyword && Keyword[0] == 'i' && Keyword[1] == 'i')
    return 2;
  if (Keyword && Keyword[0] == 'u')
    return 3;
  return 1;
}

uint32_t firstVersion(const ParseContext *Context, GLSLFeature Feature) {
  return versionWordFirst(getFeatureVersionWord(ContextApi(Context), Feature));
}

// One checker serves one declaration. Its check method judges a single qualifier and may record a
// value in the context, state or compiler data at once, while the public members remember what
// CheckLayoutQualifiers must still compare when the whole list has been seen.
class LayoutChecker {
public:
  LayoutChecker(ParseContext *Context, uint32_t Kind, uint32_t Storage, const QualifiedType *Type,
                const ScannerToken *Name)
      : Context(Context), Log(Context->log), Data(Context->compilerData),
        State(Data ? Data->state : nullptr), Kind(Kind), Storage(Storage), Type(Type), Name(Name) {
    // Taken before the first qualifier is checked, so that the axes of this declaration do not
    // count as earlier ones. For a first layout(local_size_x = 8, local_size_y = 8) in; it stays
    // false although both axes end up declared.
    if (State)
      for (uint8_t Declared : State->localSizeDeclared)
        localSizeBefore = localSizeBefore || Declared;
  }

  // False rejects the node (after its message).
  bool check(LayoutListElement &Node);
  // Set by the first accepted format of an image uniform, so that a second one in the same list is
  // refused. Formats on pixel local storage and fragment outputs do not touch it.
  bool hasFormat = false;
  // This and the component below point at accepted nodes, which stay linked in the list; their
  // tests wait for the end because the location may be written after them.
  const LayoutListElement *index = nullptr;
  const LayoutListElement *component = nullptr;
  bool location = false;    // on a fragment output
  bool anyLocation = false; // written on anything
  bool stopped = false;     // an internal error ends the check
  // A local size declared by an earlier declaration, and the axes this one
  // gives: every declaration sets the same axes to the same values.
  bool localSizeBefore = false;
  uint32_t localSizeAxes = 0;

private:
  // Returns false in every case, so a check can report and refuse in one return statement.
  bool reject(const LayoutListElement &Node, DiagId Id) {
    InfoLogAddDiagAt(Log, Node.name, Id, text(Node));
    return false;
  }
  static const char *text(const LayoutListElement &Node) {
    return Node.name && Node.name->text ? Node.name->text : "";
  }
  bool interfaceWide() const { return Kind == LDK_Interface; }
  bool variable() const { return Kind == LDK_Variable; }
  // A geometry shader's outputs carry the same storage as a vertex shader's, so the stage has to
  // tell them apart.
  bool geometryOut() const { return Storage == GSQ_VertexOut && Context->stage == BIS_Geometry; }
  bool typeIs(uint32_t T) const { return Type && Type->typeSpecifier == T; }
  bool named(const char *Text) const {
    return Name && Name->text && !std::strcmp(Name->text, Text);
  }
  bool extension(uint32_t E) { return ContextExtension(Context, E); }
  bool feature(GLSLFeature F) { return ContextFeatureAvailable(Context, F); }

  bool packing(LayoutListElement &Node);
  bool matrixOrder(LayoutListElement &Node);
  bool location7(LayoutListElement &Node);
  bool binding9(LayoutListElement &Node);
  bool offset10(LayoutListElement &Node);
  bool tessellation(LayoutListElement &Node);
  bool vertices20(LayoutListElement &Node);
  bool geometryInput(LayoutListElement &Node, uint32_t Count);
  bool contradiction(uint32_t &Word, const LayoutListElement &Node);
  bool sameAsFirst(const ScannerToken *&First, int32_t Old, const LayoutListElement &Node);
  bool invocations26(LayoutListElement &Node);
  bool localSize(LayoutListElement &Node);
  bool maxVertices34(LayoutListElement &Node);
  bool stream35(LayoutListElement &Node);
  bool format(LayoutListElement &Node);
  bool numViews99(LayoutListElement &Node);
  bool component107(LayoutListElement &Node);
  bool atomicVersion(const LayoutListElement &Node);

  ParseContext *Context;
  GLSLInfoLog *Log;
  // CheckLayoutQualifiers returns before it builds a checker when the compiler data or its state
  // is null, and the methods rely on that when they use these pointers without a test.
  GLSLCompilerData *Data;
  GLSLCompilerState *State;
  uint32_t Kind, Storage;
  const QualifiedType *Type;
  const ScannerToken *Name;
};

bool LayoutChecker::packing(LayoutListElement &Node) {
  // A block member may not carry a packing, unlike a matrix order, which matrixOrder accepts on
  // members too.
  bool Blocky = Kind == LDK_Block || interfaceWide();
  if (!Blocky || (Storage != GSQ_Uniform && Storage != GSQ_Buffer))
    return reject(Node, DiagId::LayoutPackingPlace);
  if (Node.id == LQ_Std430 && Storage != GSQ_Buffer)
    return reject(Node, DiagId::LayoutStd430Place);
  // The interface-wide form changes the default that later blocks start from. On a single block
  // the qualifier stays in the list and reaches just that block's entries.
  if (interfaceWide())
    (Storage == GSQ_Buffer ? Context->bufferPacking : Context->uniformPacking) = Node.id;
  return true;
}

bool LayoutChecker::matrixOrder(LayoutListElement &Node) {
  bool Blocky = Kind == LDK_Block || Kind == LDK_BlockMember || interfaceWide();
  if (!Blocky || (Storage != GSQ_Uniform && Storage != GSQ_Buffer))
    return reject(Node, DiagId::LayoutMatrixOrderPlace);
  if (interfaceWide())
    (Storage == GSQ_Buffer ? Context->bufferMatrixOrder : Context->uniformMatrixOrder) = Node.id;
  return true;
}

bool LayoutChecker::location7(LayoutListElement &Node) {
  // Blocks and their members are settled completely in this branch; what follows deals with single
  // variables.
  if (Kind == LDK_Block || Kind == LDK_BlockMember) {
    if (!feature(GLSLFeature::ShaderIoBlocksEs) && !extension(EXT_EXT_shader_io_blocks) &&
        !extension(EXT_OES_shader_io_blocks) && !extension(EXT_EXT_geometry_shader) &&
        !extension(EXT_OES_geometry_shader) && !extension(EXT_EXT_tessellation_shader) &&
        !extension(EXT_OES_tessellation_shader) && !extension(EXT_ARB_enhanced_layouts))
      return reject(Node, DiagId::LayoutLocationIoBlockVersion);
    // The second half is a range over the storage enumeration from the geometry inputs to the
    // tessellation evaluation constants, so a storage inserted between them would be accepted
    // here.
    bool InOut = Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn ||
                 (Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalConst);
    if (!InOut)
      return reject(Node, DiagId::LayoutLocationBlockStorage);
    return true;
  }
  if (!variable())
    return reject(Node, DiagId::LayoutInvalidUse);
  bool Uniform = Storage == GSQ_Uniform || Storage == GSQ_SubroutineUniform;
  bool InOut = (Storage >= GSQ_VertexIn && Storage <= GSQ_FragmentOut) ||
               (Storage >= GSQ_GeometryIn && Storage <= GSQ_FragmentInOut);
  if (!Uniform && !InOut)
    return reject(Node, DiagId::LayoutLocationVariable);
  bool Es = ContextApi(Context) == 1;
  if (Uniform) {
    // An atomic counter is found by binding and offset, and arrangementOf gives it no location
    // slot.
    if (typeIs(GTS_AtomicUint))
      return reject(Node, DiagId::LayoutLocationAtomic);
    // The desktop message names an extension that would allow the qualifier, while the ES message
    // can give just the first version that has it.
    if (!feature(GLSLFeature::ExplicitUniformLocation) &&
        !extension(EXT_ARB_explicit_uniform_location)) {
      if (Es)
        InfoLogAddDiagAt(
            Log, Node.name, DiagId::LayoutLocationUniformVersionEs,
            static_cast<int>(firstVersion(Context, GLSLFeature::ExplicitUniformLocation)));
      else
        InfoLogAddDiagAt(
            Log, Node.name, DiagId::LayoutLocationUniformVersion,
            static_cast<int>(firstVersion(Context, GLSLFeature::ExplicitUniformLocation)),
            "GL_ARB_explicit_uniform_location");
      return false;
    }
    return true;
  }
  if (Storage == GSQ_VertexIn) {
    if (!feature(GLSLFeature::ExplicitAttribLocation) &&
        !extension(EXT_ARB_explicit_attrib_location) &&
        !extension(EXT_EXT_separate_shader_objects)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocationVertexInputVersion,
                       static_cast<int>(firstVersion(Context, GLSLFeature::ExplicitAttribLocation)),
                       Es ? "GL_EXT_separate_shader_objects" : "GL_ARB_explicit_attrib_location");
      return false;
    }
    return true;
  }
  if (Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut) {
    if (!feature(GLSLFeature::ExplicitAttribLocation) &&
        !extension(EXT_ARB_explicit_attrib_location)) {
      if (Es)
        InfoLogAddDiagAt(
            Log, Node.name, DiagId::LayoutLocationFragmentOutputVersionEs,
            static_cast<int>(firstVersion(Context, GLSLFeature::ExplicitAttribLocation)));
      else
        InfoLogAddDiagAt(
            Log, Node.name, DiagId::LayoutLocationFragmentOutputVersion,
            static_cast<int>(firstVersion(Context, GLSLFeature::ExplicitAttribLocation)),
            "GL_ARB_explicit_attrib_location");
      return false;
    }
    // Noted for the index test after the list. It is set once the location has been accepted, so
    // an index beside a refused location is reported as lacking one.
    location = true;
    return true;
  }
  // What is left here are the inputs and outputs between stages, since vertex inputs and fragment
  // outputs have returned above under their own version rules.
  if (!feature(GLSLFeature::SeparateShaderObjects) && !extension(EXT_EXT_separate_shader_objects) &&
      !extension(EXT_ARB_separate_shader_objects)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocationVaryingVersion,
                     static_cast<int>(firstVersion(Context, GLSLFeature::SeparateShaderObjects)),
                     Es ? "GL_EXT_separate_shader_objects" : "GL_ARB_separate_shader_objects");
    return false;
  }
  // A built-in fragment input has no location to choose, and the prefix is enough to tell it,
  // since gl_ is reserved for the language's own names.
  if (Storage == GSQ_FragmentIn && Name && Name->text && !std::strncmp(Name->text, "gl_", 3)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocationBuiltInInput, Name->text);
    return false;
  }
  return true;
}

bool LayoutChecker::atomicVersion(const LayoutListElement &Node) {
  if (feature(GLSLFeature::AtomicCounters) || extension(EXT_ARB_shader_atomic_counters))
    return true;
  InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutAtomicBindingVersion);
  return false;
}

bool LayoutChecker::binding9(LayoutListElement &Node) {
  if (Kind == LDK_Block) {
    if (Storage != GSQ_Uniform && Storage != GSQ_Buffer)
      return reject(Node, DiagId::LayoutBindingInvalid);
    if (!feature(GLSLFeature::ShaderStorageBuffers) &&
        !extension(EXT_ARB_shader_storage_buffer_object)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutBlockBindingVersion);
      return false;
    }
    return true;
  }
  if (variable() && Storage == GSQ_Uniform && Type) {
    uint32_t T = Type->typeSpecifier;
    if (T == GTS_AtomicUint)
      return atomicVersion(Node);
    if (IsSamplerType(T) || IsImageType(T)) {
      if (!feature(GLSLFeature::OpaqueBindings) && !extension(EXT_ARB_shader_image_load_store) &&
          !extension(EXT_ARB_shading_language_420pack)) {
        InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOpaqueBindingVersion);
        return false;
      }
      return true;
    }
    return reject(Node, DiagId::LayoutBindingInvalid);
  }
  if (Kind == LDK_TypeOnly && Storage == GSQ_Uniform && typeIs(GTS_AtomicUint)) {
    if (!atomicVersion(Node))
      return false;
    // Bindings count from 0, so the limit itself is already too large: with 8 bindings, 7 passes
    // and 8 is refused.
    int32_t Bindings = Data->builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS];
    if (Node.value >= Bindings) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::AtomicBindingTooLarge, static_cast<int>(Node.value),
                       static_cast<int>(Bindings));
      return false;
    }
    return true;
  }
  return reject(Node, DiagId::LayoutBindingInvalid);
}

bool LayoutChecker::offset10(LayoutListElement &Node) {
  if (!variable() && Kind != LDK_TypeOnly) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOffsetPlace);
    return false;
  }
  if (Storage != GSQ_Uniform || !typeIs(GTS_AtomicUint)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOffsetNotAtomic);
    return false;
  }
  if (!atomicVersion(Node))
    return false;
  // A counter takes four bytes, so offset 8 passes and offset 6, which leaves 2, is refused.
  if (Node.value % 4) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOffsetNotMultipleOf4,
                     static_cast<int>(Node.value));
    return false;
  }
  int32_t Size = Data->builtInLimits[42];
  if (Node.value >= Size) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOffsetTooLarge, static_cast<int>(Node.value),
                     static_cast<int>(Size));
    return false;
  }
  return true;
}

// A group of interface-wide values may be set once; another value later
// contradicts it.
bool LayoutChecker::contradiction(uint32_t &Word, const LayoutListElement &Node) {
  // Zero means that nothing has been set, so an id kept this way must not be 0. Writing the same
  // id again is accepted; a different one is refused and leaves the first in place.
  if (Word && Word != Node.id)
    return reject(Node, DiagId::LayoutContradicts);
  Word = Node.id;
  return true;
}

bool LayoutChecker::tessellation(LayoutListElement &Node) {
  if (!interfaceWide() || Storage != GSQ_TessEvalIn)
    return reject(Node, DiagId::LayoutTessEvalOnly);
  GLSLStageLayoutValues &L = Data->layout;
  // The ids are split by range into three independent groups, so a primitive mode, a spacing and a
  // vertex order can stand together while two different spacings contradict each other. The id
  // above 18 is a plain switch that can be repeated.
  if (Node.id <= 13)
    return contradiction(L.tessEvalPrimitiveMode, Node);
  if (Node.id <= 16)
    return contradiction(L.tessEvalSpacing, Node);
  if (Node.id <= 18)
    return contradiction(L.tessEvalVertexOrder, Node);
  L.tessEvalPointMode = 1;
  return true;
}

bool LayoutChecker::vertices20(LayoutListElement &Node) {
  if (!interfaceWide() || Storage != GSQ_TessCtrlOut)
    return reject(Node, DiagId::LayoutTessControlOutOnly);
  GLSLStageLayoutValues &L = Data->layout;
  // The declared flag is raised by CheckLayoutQualifiers once a list is done, so this compares
  // with an earlier declaration and not with another count in the same list.
  if (L.tessControlVerticesDeclared && uint32_t(Node.value) != L.tessControlVertices) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutVerticesChanged);
    return false;
  }
  if (Node.value < 1 || Node.value > 32) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutVerticesRange, static_cast<int>(Node.value));
    return false;
  }
  // gl_out redeclared with a size before: the count must be that size.
  if (Context->tessControlOutputBlockSize && Node.value != Context->tessControlOutputBlockSize) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::TessControlOutputMismatch, "gl_out");
    return false;
  }
  // So must that of every output array declared with a size before.
  if (const char *Other = DeclaredArrayOfOtherSize(Context, GSQ_TessCtrlOut, Node.value)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::TessControlOutputMismatch, Other);
    return false;
  }
  // Stored after all the tests, so a refused count neither replaces the old one nor gives a size
  // to the output arrays that were declared without one.
  L.tessControlVertices = uint32_t(Node.value);
  SetPendingArraySizes(Context, GSQ_TessCtrlOut, Node.value);
  return true;
}

bool LayoutChecker::geometryInput(LayoutListElement &Node, uint32_t Count) {
  GLSLStageLayoutValues &L = Data->layout;
  // The primitive is recorded before the size is compared, so a later, different primitive
  // contradicts it even when this one is refused for its size.
  if (!contradiction(L.geometryInputPrimitive, Node))
    return false;
  // Input arrays declared earlier with a size must have the primitive's.
  // When they do not, their size stays the one later inputs must have: the
  // refused primitive's would report each of them again.
  if (Context->geometryInputDeclaredSize && uint32_t(Context->geometryInputDeclaredSize) != Count) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::GeometryInputSizeMismatch,
                     Node.name && Node.name->text ? Node.name->text : "");
    L.geometryInputVertexCount = uint32_t(Context->geometryInputDeclaredSize);
    return false;
  }
  L.geometryInputVertexCount = Count;
  // Input arrays written without a size take the vertex count of the primitive: with triangles an
  // unsized input becomes an array of 3.
  SetPendingArraySizes(Context, GSQ_GeometryIn, int32_t(Count));
  return true;
}

// invocations, max_vertices and num_views keep their first value; the
// message quotes the line of the first declaration.
bool LayoutChecker::sameAsFirst(const ScannerToken *&First, int32_t Old,
                                const LayoutListElement &Node) {
  // A null First means that no declaration has been accepted yet, and Old is then ignored. Since
  // this call already marks the value as declared, callers must finish their range tests first;
  // otherwise a refused value would bind the later ones.
  if (!First) {
    First = Node.name;
    return true;
  }
  if (Old == Node.value)
    return true;
  InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutRedeclarationContradicts, text(Node),
                   static_cast<int>(Old), static_cast<int>(First->line));
  return false;
}

bool LayoutChecker::invocations26(LayoutListElement &Node) {
  if (!interfaceWide() || Storage != GSQ_GeometryIn)
    return reject(Node, DiagId::LayoutGeometryInOnly);
  if (!extension(EXT_ARB_gpu_shader5) && !feature(GLSLFeature::GeometryInvocations) &&
      !extension(EXT_EXT_geometry_shader) && !extension(EXT_OES_geometry_shader)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutInvocationsVersion,
                     static_cast<int>(firstVersion(Context, GLSLFeature::GeometryInvocations)),
                     "GL_ARB_gpu_shader5");
    return false;
  }
  if (Node.value < 1) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutInvocationsTooFew);
    return false;
  }
  // The driver's limit is itself allowed: with 32, a count of 32 passes and 33 is refused.
  int32_t Max = int32_t(Data->driverWords[GLSL_DRIVER_MAX_GEOMETRY_INVOCATIONS]);
  if (Node.value > Max) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutInvocationsTooMany, static_cast<int>(Max));
    return false;
  }
  GLSLStageLayoutValues &L = Data->layout;
  if (!sameAsFirst(Context->firstInvocations, int32_t(L.geometryInvocations), Node))
    return false;
  L.geometryInvocations = uint32_t(Node.value);
  return true;
}

bool LayoutChecker::localSize(LayoutListElement &Node) {
  if (!interfaceWide() || Storage != GSQ_ComputeIn)
    return reject(Node, DiagId::LayoutComputeInOnly);
  // The three ids follow each other, so the difference is 0 for x, 1 for y and 2 for z, and it
  // indexes the state, the limits and the constant alike.
  uint32_t Axis = Node.id - LQ_LocalSizeX;
  // Catches an axis that this declaration adds to an earlier one. The opposite case, an axis left
  // out, can be seen only when the list has ended and is tested in CheckLayoutQualifiers.
  if (localSizeBefore && !State->localSizeDeclared[Axis]) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocalSizeNotInEvery, text(Node));
    return false;
  }
  // This also compares with an axis set earlier in the same list, so two different values for
  // local_size_x are refused while a repeated equal value passes.
  if (State->localSizeDeclared[Axis] && State->localSize[Axis] != uint32_t(Node.value)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocalSizeChanged);
    return false;
  }
  if (Node.value < 1) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocalSizeTooSmall);
    return false;
  }
  int32_t Max = Data->builtInLimits[58 + Axis]; // MaxComputeWorkGroupSizeX, Y, Z
  if (Node.value > Max) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutLocalSizeTooLarge, static_cast<int>(Max));
    return false;
  }
  State->localSize[Axis] = uint32_t(Node.value);
  State->localSizeDeclared[Axis] = 1;
  // One bit for each accepted axis: x and z together give 1 | 4 = 5, and the missing bit 2 shows
  // that y was left out.
  localSizeAxes |= 1u << Axis;
  // gl_WorkGroupSize is the constant of the declared size.
  auto *Size = static_cast<FullySpecifiedType *>(
      State->workGroupSizeSymbolId
          ? SymTabGetData(Context->programTable, State->workGroupSizeSymbolId)
          : nullptr);
  // The write below goes straight into the symbol's constant, so the symbol must be a variable
  // with room for three 32-bit words. Anything else is an internal error, and stopped makes the
  // caller give up at once.
  if (!Size || Size->kind != SK_Variable || !Size->constantValue ||
      Size->constantSize < 3 * sizeof(uint32_t)) {
    stopped = true;
    CountInternalError(Log);
    return false;
  }
  static_cast<uint32_t *>(Size->constantValue)[Axis] = uint32_t(Node.value);
  return true;
}

bool LayoutChecker::maxVertices34(LayoutListElement &Node) {
  if (!interfaceWide() || !geometryOut())
    return reject(Node, DiagId::LayoutGeometryOutOnlyQuoted);
  // The back end sizes the output buffer by this value: it must stay
  // within what the driver supports.
  int32_t Max = Data->builtInLimits[23]; // MaxGeometryOutputVertices
  if (Node.value > Max) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutMaxVerticesTooLarge,
                     static_cast<int>(Node.value), static_cast<int>(Max));
    return false;
  }
  GLSLStageLayoutValues &L = Data->layout;
  // Compared after the limit, so a value that is too large never becomes the first declaration
  // that later ones are held to.
  if (!sameAsFirst(Context->firstMaxVertices, L.geometryMaxVertices, Node))
    return false;
  L.geometryMaxVertices = Node.value;
  return true;
}

bool LayoutChecker::stream35(LayoutListElement &Node) {
  // The kinds are ordered so that blocks, members, interface-wide declarations and variables come
  // first; type-only declarations and return types lie above and are refused.
  if (!geometryOut() || Kind > LDK_Variable)
    return reject(Node, DiagId::LayoutGeometryOutOnlyQuoted);
  if (!extension(EXT_ARB_gpu_shader5) && !feature(GLSLFeature::GeometryStreams)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutStreamVersion,
                     static_cast<int>(firstVersion(Context, GLSLFeature::GeometryStreams)),
                     "GL_ARB_gpu_shader5");
    return false;
  }
  if (Node.value < 0) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutStreamNegative);
    return false;
  }
  int32_t Max = int32_t(Data->driverWords[GLSL_DRIVER_MAX_VERTEX_STREAMS]);
  // Streams are numbered from 0, so the message quotes the highest usable one: with 4 streams, 3
  // passes and 4 is refused with 3 in the text.
  if (Node.value >= Max) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutStreamTooLarge, static_cast<int>(Max - 1));
    return false;
  }
  // Becomes the preset stream for geometry outputs declared from here on. A stream on a single
  // variable or block leaves this default alone.
  if (interfaceWide())
    Context->defaultStream = Node.value;
  return true;
}

bool LayoutChecker::format(LayoutListElement &Node) {
  // On these storages a format is accepted before its type is compared; CheckLayoutQualifiers and
  // ASTBuildLayoutEntries match it later. An inout fragment variable gets this far just with a
  // float-class format, and an integer one falls through to the image rule and is refused there.
  if ((Storage >= GSQ_PixelLocal && Storage <= GSQ_PixelLocalOut) || Storage == GSQ_FragmentOut ||
      (Storage == GSQ_FragmentInOut && formatClass(Node.id) == 1))
    return true;
  bool Image = Type && IsImageType(Type->typeSpecifier) && variable() && Storage == GSQ_Uniform;
  uint32_t Class = formatClass(Node.id);
  // The class of the format must equal that of the image keyword: r32ui on an iimage2D compares 3
  // with 2 and is refused. The message is chosen by the format's class, so it names the kind of
  // image the format would suit.
  if (!Image || imageClass(Type->typeSpecifier) != Class) {
    InfoLogAddDiagAt(Log, Node.name,
                     Class == 1   ? DiagId::LayoutFormatForImage
                     : Class == 2 ? DiagId::LayoutFormatForIImage
                                  : DiagId::LayoutFormatForUImage,
                     text(Node));
    return false;
  }
  if (hasFormat) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutOneImageFormat);
    return false;
  }
  hasFormat = true;
  return true;
}

bool LayoutChecker::numViews99(LayoutListElement &Node) {
  // The stage is tested beside the storage, so the view count is accepted in a vertex shader's
  // layout(...) in; and nowhere else.
  if (!interfaceWide() || Storage != GSQ_VertexIn || Context->stage != BIS_Vertex)
    return reject(Node, DiagId::LayoutVertexInOnly);
  if (!extension(EXT_OVR_multiview) && !extension(EXT_OVR_multiview2)) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutNumViewsExtension);
    return false;
  }
  if (Node.value < 1) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutNumViewsTooFew, static_cast<int>(Node.value));
    return false;
  }
  int32_t Max = int32_t(Data->driverWords[GLSL_DRIVER_MAX_VIEWS]);
  if (Node.value > Max) {
    InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutNumViewsTooMany, static_cast<int>(Node.value),
                     static_cast<int>(Max));
    return false;
  }
  GLSLStageLayoutValues &L = Data->layout;
  // Follows the range tests because it marks the value as declared. A repeated equal view count
  // passes; another one is reported with the line of the first.
  if (!sameAsFirst(Context->firstNumViews, L.viewCount, Node))
    return false;
  L.viewCount = Node.value;
  return true;
}

// The language's rules for a component (GLSL 4.40 section 4.4.1): it
// stands on an input or output variable or block member, needs a location
// beside it (checked after the list), and the type's components, two for
// each double, must fit from it to the end of the location.
bool LayoutChecker::component107(LayoutListElement &Node) {
  bool Desktop440 = ContextApi(Context) == 0 && Context->languageVersion >= 440;
  if (!Desktop440 && !extension(EXT_ARB_enhanced_layouts))
    return reject(Node, DiagId::LayoutNotInThisVersion);
  // A block as a whole has no component; its members may have one and go on to the tests below.
  if (Kind == LDK_Block)
    return reject(Node, DiagId::LayoutComponentType);
  bool InOut = (Storage >= GSQ_VertexIn && Storage <= GSQ_FragmentOut) ||
               (Storage >= GSQ_GeometryIn && Storage <= GSQ_FragmentInOut);
  if ((Kind != LDK_Variable && Kind != LDK_BlockMember) || !InOut)
    return reject(Node, DiagId::LayoutComponentPlace);
  if (Node.value > 3)
    return reject(Node, DiagId::LayoutComponentTooLarge);
  if (Type) {
    uint32_t T = Type->typeSpecifier;
    if (T == GTS_Struct || IsMatrixType(T))
      return reject(Node, DiagId::LayoutComponentType);
    const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
    bool Double = Info.baseType == GTS_Double;
    // A vec3 at component 1 gives 1 + 3 = 4 and fits, while at component 2 it gives 5 and is
    // refused. A dvec2 counts as four and fits just at component 0.
    if (Node.value + Info.components * (Double ? 2 : 1) > 4)
      return reject(Node, DiagId::LayoutComponentOverflow);
    // A double must start on an even component. At component 1 it would fit by size, as 1 + 2 = 3,
    // and needs this test to be refused.
    if (Double && (Node.value & 1))
      return reject(Node, DiagId::LayoutComponentOddDouble);
  }
  // Kept for the end of the list, where the location and the storage are judged.
  component = &Node;
  return true;
}

bool LayoutChecker::check(LayoutListElement &Node) {
  uint32_t Id = Node.id;
  // Groups of neighbouring ids are sent on before the switch, which then handles the single ones.
  // Triangles is among those because both geometry and tessellation evaluation inputs use it.
  if (Id >= 1 && Id <= 4)
    return packing(Node);
  if (Id == 5 || Id == 6)
    return matrixOrder(Node);
  if (Id >= LQ_Quads && Id <= LQ_PointMode)
    return tessellation(Node);
  if (Id >= IdFirstFormat && Id <= IdLastFormat)
    return format(Node);
  if (Id >= LQ_LocalSizeX && Id <= LQ_LocalSizeZ)
    return localSize(Node);
  if (Id >= IdFirstBlendSupport && Id <= IdLastBlendSupport) {
    if (!feature(GLSLFeature::AdvancedBlendLayout) && !extension(EXT_KHR_blend_equation_advanced)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutBlendSupportVersion, text(Node),
                       static_cast<int>(firstVersion(Context, GLSLFeature::AdvancedBlendLayout)),
                       "GL_KHR_blend_equation_advanced");
      return false;
    }
    if (!interfaceWide() || Storage != GSQ_FragmentOut)
      return reject(Node, DiagId::LayoutFragmentOutOnly);
    // Bits add up, so several blend qualifiers, in one list or in separate declarations, are all
    // kept. The first equation of the range is bit 0.
    State->blendSupportMask |= 1u << (Id - IdFirstBlendSupport);
    return true;
  }
  if (Id >= LQ_DepthAny && Id <= LQ_DepthUnchanged) {
    // The mode is taken even from a misplaced qualifier.
    State->conservativeDepthMode = Id - LQ_DepthAny;
    if (!variable() || Storage != GSQ_FragmentOut || !named("gl_FragDepth"))
      return reject(Node, DiagId::LayoutFragDepthOnly);
    return true;
  }
  switch (Id) {
  case LQ_Location:
    anyLocation = true; // written, whether or not it stands
    return location7(Node);
  case LQ_Index:
    // A subroutine's index is accepted whatever the kind of declaration, whereas for fragment
    // outputs it must be a single variable.
    if (!(variable() && (Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut)) &&
        Storage != GSQ_Subroutine)
      return reject(Node, DiagId::LayoutIndexPlace);
    if (!feature(GLSLFeature::FragmentOutputIndexLayout)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutIndexUnsupported);
      return false;
    }
    // A fragment output's index picks one of the two blend sources.
    if (Storage != GSQ_Subroutine && (Node.value < 0 || Node.value > 1)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutIndexRange);
      return false;
    }
    index = &Node;
    return true;
  case LQ_Binding:
    return binding9(Node);
  case LQ_Offset:
    // A uniform or buffer block member's byte offset; anything else takes
    // one only as an atomic counter.
    if (Kind == LDK_BlockMember && (Storage == GSQ_Uniform || Storage == GSQ_Buffer)) {
      if (!extension(EXT_ARB_enhanced_layouts))
        return reject(Node, DiagId::LayoutNotInThisVersion);
      return true;
    }
    return offset10(Node);
  case LQ_Align:
    if (!extension(EXT_ARB_enhanced_layouts))
      return reject(Node, DiagId::LayoutNotInThisVersion);
    if (Storage != GSQ_Uniform && Storage != GSQ_Buffer)
      return reject(Node, DiagId::LayoutAlignStorage);
    if (Kind != LDK_Block && Kind != LDK_BlockMember)
      return reject(Node, DiagId::LayoutAlignPlace);
    return true;
  case LQ_Vertices:
    return vertices20(Node);
  case LQ_Points:
    // The same word names an input primitive of one vertex or an output primitive, and the storage
    // decides which of the two is set.
    if (interfaceWide() && Storage == GSQ_GeometryIn)
      return geometryInput(Node, 1);
    if (interfaceWide() && geometryOut())
      return contradiction(Data->layout.geometryOutputPrimitive, Node);
    return reject(Node, DiagId::LayoutGeometryInOutOnly);
  case LQ_Lines:
  case LQ_LinesAdjacency:
  case LQ_TrianglesAdjacency:
    if (!interfaceWide() || Storage != GSQ_GeometryIn)
      return reject(Node, DiagId::LayoutGeometryInOnly);
    // The number is the count of vertices in one input primitive, which becomes the size of the
    // input arrays: 2 for lines, 4 for lines with adjacency and 6 for triangles with adjacency.
    return geometryInput(Node, Id == LQ_Lines ? 2 : Id == LQ_LinesAdjacency ? 4 : 6);
  case LQ_Triangles:
    // Shares its word with the other tessellation primitive modes, so triangles after quads is a
    // contradiction. As a geometry input it fixes an array size of 3 instead.
    if (interfaceWide() && Storage == GSQ_TessEvalIn)
      return contradiction(Data->layout.tessEvalPrimitiveMode, Node);
    if (interfaceWide() && Storage == GSQ_GeometryIn)
      return geometryInput(Node, 3);
    return reject(Node, DiagId::LayoutGeometryOrTessEvalInOnly);
  case LQ_Invocations:
    return invocations26(Node);
  case LQ_OriginUpperLeft:
  case LQ_PixelCenterInteger:
    if (!variable() || Storage != GSQ_FragmentIn || !named("gl_FragCoord"))
      return reject(Node, DiagId::LayoutFragCoordOnly);
    return true;
  case LQ_LineStrip:
  case LQ_TriangleStrip:
    if (!interfaceWide() || !geometryOut())
      return reject(Node, DiagId::LayoutGeometryOutOnlyQuoted);
    // Points as an output goes to the same word, so a geometry shader can name one output
    // primitive, as often as it likes.
    return contradiction(Data->layout.geometryOutputPrimitive, Node);
  case LQ_MaxVertices:
    return maxVertices34(Node);
  case LQ_Stream:
    return stream35(Node);
  case LQ_EarlyFragmentTests:
    if (!interfaceWide() || Storage != GSQ_FragmentIn)
      return reject(Node, DiagId::LayoutFragmentInOnly);
    if (!feature(GLSLFeature::OpaqueBindings) && !extension(EXT_ARB_shader_image_load_store) &&
        !extension(EXT_ARB_shader_atomic_counters)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutEarlyTestsVersion,
                       static_cast<int>(firstVersion(Context, GLSLFeature::OpaqueBindings)),
                       "GL_ARB_shader_image_load_store");
      return false;
    }
    State->earlyFragmentTests = 1;
    return true;
  case LQ_ImplementationDefined:
    if (!extension(EXT_EXT_shader_pixel_local_storage2)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutImplementationDefinedExtension);
      return false;
    }
    if (Storage != GSQ_FragmentOut) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutImplementationDefinedPlace);
      return false;
    }
    return true;
  case LQ_NumViews:
    return numViews99(Node);
  // Nothing after the front end records a transform-feedback capture:
  // accepting these would drop their meaning.
  case LQ_Component:
    return component107(Node);
  case LQ_XfbBuffer:
  case LQ_XfbOffset:
  case LQ_XfbStride:
    return reject(Node, DiagId::LayoutTransformFeedbackUnsupported);
  case LQ_Yuv:
    if (Storage != GSQ_FragmentOut && Storage != GSQ_FragmentInOut) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutYuvPlace);
      return false;
    }
    return true;
  case LQ_Size1x32:
  case LQ_Size2x32: {
    if (!Type || !IsImageType(Type->typeSpecifier))
      return reject(Node, DiagId::LayoutSizeFormatNotImage);
    static const uint32_t Formats[2][3] = {{38, 46, 42}, {59, 68, 63}}; // r32*, rg32*
    // The id is rewritten in the node itself, so the entries built later see an ordinary format.
    // The table is indexed by image class less 1: size1x32 on a uimage2D has class 3 and becomes
    // 42. The rewrite must come before the call to format, which judges the new id by its class.
    Node.id = Formats[Id - LQ_Size1x32][imageClass(Type->typeSpecifier) - 1];
    bool Ok = format(Node);
    if (!extension(EXT_ARB_shader_image_load_store)) {
      InfoLogAddDiagAt(Log, Node.name, DiagId::LayoutNotInThisVersion, text(Node));
      return false;
    }
    return Ok;
  }
  default:
    return reject(Node, DiagId::LayoutUnrecognisedId);
  }
}

} // namespace

bool CheckLayoutQualifiers(ParseContext *Context, const ScannerToken *Token, uint32_t Kind,
                           uint32_t Storage, LayoutListElement **List, const QualifiedType *Type,
                           const ScannerToken *Name) {
  // With nothing written there is nothing to check, and the tests after the list are skipped as
  // well.
  if (!List || !*List || !Context->compilerData || !Context->compilerData->state)
    return true;
  GLSLInfoLog *Log = Context->log;
  LayoutChecker Checker(Context, Kind, Storage, Type, Name);
  bool Ok = true;
  // Link holds the address of the pointer that leads to the current node, so unlinking works the
  // same at the head, where it changes *List for the caller, as in the middle.
  for (LayoutListElement **Link = List; *Link;) {
    LayoutListElement &Node = **Link;
    if (Checker.check(Node)) {
      Link = &Node.next;
      continue;
    }
    // The walk goes on after a refusal, so one call reports every bad qualifier of the list. Link
    // stays where it is, because it already leads to the next node.
    Ok = false;
    *Link = Node.next; // unlinked: it never reaches the entries
    // After an internal error the tests below would work on incomplete state, so they are left
    // out.
    if (Checker.stopped)
      return false;
  }
  GLSLCompilerData *Data = Context->compilerData;
  GLSLCompilerState *State = Data->state;
  // After the list: an axis it leaves out was not set before either.
  static const char *const LocalSizeNames[] = {"local_size_x", "local_size_y", "local_size_z"};
  // If an earlier declaration set x and y and this one gives just x, the mask is 1, axis 1 is
  // declared but missing, and local_size_y is reported. It runs just when the list had no error,
  // so a refused axis is not reported again as left out.
  for (uint32_t Axis = 0; Ok && Checker.localSizeBefore && Checker.localSizeAxes && Axis < 3;
       ++Axis)
    if (!(Checker.localSizeAxes & (1u << Axis)) && State->localSizeDeclared[Axis]) {
      InfoLogAddDiagAt(Log, Token, DiagId::LayoutLocalSizeNotInEvery, LocalSizeNames[Axis]);
      Ok = false;
    }
  // A declared vertex count is fixed from now on.
  if (Data->layout.tessControlVertices > 0)
    Data->layout.tessControlVerticesDeclared = 1;
  // Pixel local storage and fragment-output formats.
  bool PixelLocal = Storage >= GSQ_PixelLocal && Storage <= GSQ_PixelLocalOut;
  bool PixelLocalEnabled = ContextExtension(Context, EXT_EXT_shader_pixel_local_storage) ||
                           ContextExtension(Context, EXT_EXT_shader_pixel_local_storage2);
  const char *Text = Token && Token->text ? Token->text : "";
  if (PixelLocal && Type) {
    // The three cases exclude each other, so a declaration gets one message here: first the
    // missing extension, then the place, then the format.
    if (!PixelLocalEnabled) {
      InfoLogAddDiagAt(Log, Token, DiagId::PixelLocalStorageNotEnabled);
      Ok = false;
    } else if (Kind == LDK_Variable) {
      InfoLogAddDiagAt(Log, Token, DiagId::PixelLocalOutsideBlock);
      Ok = false;
    } else if (Kind == LDK_BlockMember && *List && Type->typeSpecifier != GTS_Struct &&
               !ImageFormatMatchesType((*List)->id, Type->typeSpecifier)) {
      InfoLogAddDiagAt(Log, Token, DiagId::LayoutInvalidIdForType, Text);
      Ok = false;
    }
  }
  if (Storage == GSQ_FragmentOut && Type && Kind == LDK_Variable) {
    // Stands for no format written, in which case the extension and type tests are skipped. Of
    // several formats the last one counts, as it does when ASTBuildLayoutEntries fills the entry.
    uint32_t Format = LQ_ImplementationDefined;
    for (const LayoutListElement *N = *List; N; N = N->next)
      if (N->id >= IdFirstFormat && N->id <= IdLastFormat)
        Format = N->id;
    if (Format != LQ_ImplementationDefined) {
      if (!ContextExtension(Context, EXT_EXT_shader_pixel_local_storage2)) {
        InfoLogAddDiagAt(Log, Token, DiagId::PixelLocalStorageNotEnabled);
        Ok = false;
      } else if (!ImageFormatMatchesType(Format, Type->typeSpecifier)) {
        InfoLogAddDiagAt(Log, Token, DiagId::LayoutInvalidIdForType, Text);
        Ok = false;
      }
    }
  }
  // A component that keeps the rules needs its location. The vertex
  // inputs, the stage outputs before rasterisation and the fragment inputs
  // and outputs are placed at their components, arrays among them, and so
  // are the members of the blocks between those stages and of the arrayed
  // stages' per-vertex and patch blocks (but those the block refuses) and
  // the variables of the arrayed stages; elsewhere nothing after the front
  // end places a variable at a component, so accepting it would drop its
  // meaning.
  if (Checker.component) {
    const bool Placed =
        (Kind == LDK_Variable &&
         (IsPlacedAtComponents(Storage) || IsArrayedAtComponents(Storage))) ||
        (Kind == LDK_BlockMember &&
         (Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn || IsArrayedAtComponents(Storage)));
    // A location that was written but refused still counts as written here, so the user is not
    // told that it is missing after having been told what is wrong with it.
    if (!Checker.anyLocation || !Placed) {
      InfoLogAddDiagAt(Log, Checker.component->name,
                       Checker.anyLocation ? DiagId::LayoutComponentUnsupported
                                           : DiagId::LayoutComponentWithoutLocation,
                       Checker.component->name && Checker.component->name->text
                           ? Checker.component->name->text
                           : "");
      Ok = false;
    }
  }
  // An index on a fragment output needs an accepted location beside it, in whichever order the two
  // are written. A subroutine's index stands alone.
  if (Checker.index && !Checker.location && Storage != GSQ_Subroutine) {
    InfoLogAddDiagAt(Log, Checker.index->name, DiagId::LayoutIndexWithoutLocation);
    Ok = false;
  }
  return Ok;
}

} // namespace pxc
