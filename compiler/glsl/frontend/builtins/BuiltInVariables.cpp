//===- BuiltInVariables.cpp - Variables, blocks and constants -------------===//
//
// The built-in variables of each stage, the gl_PerVertex blocks, the gl_Max
// constants, the fixed-function uniforms and their structs, and the
// subgroup variables. Each stage's rows keep the order in which the
// sequence declares them; a row names its guard, whether the source must
// name it (used) or it is always declared, and its marks.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/builtins/BuiltInDeclarations.h"

#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <algorithm>
#include <cstdint>

namespace pxc {

namespace {

// Fills the symbol table with the variables, interface blocks and constants that GLSL predefines,
// for one shader stage per run. A BuiltInRun carries the table, the stage, the limits and one
// scratch member list; VariableRows wraps it and turns each row into a declaration, filtered by
// whether the source names it. A switch picks the function for the stage, and the limit constants,
// fixed-function uniforms and subgroup variables are separate entry points called later in the
// sequence. Code that builds a block clears the scratch list before and after use, and reads the
// id of the last variable before declaring another.
enum VariableFilter : uint8_t {
  VF_Used,   // declared only when the source names it
  VF_Always, // declared whatever the source names
};

// The six extensions that, like the feature, bring in-out blocks.
#define IO_BLOCK_EXTENSIONS                                                                        \
  EXT_EXT_shader_io_blocks, EXT_OES_shader_io_blocks, EXT_EXT_geometry_shader,                     \
      EXT_OES_geometry_shader, EXT_EXT_tessellation_shader, EXT_OES_tessellation_shader

// Declaring the rows of one run: the filter, the precisions with their
// defaults, arrays sized by limit words, and the marks.
class VariableRows {
public:
  // Keeps a reference to the run, so the run must outlive this object. Every section makes its own
  // instance, and what passes from one section to the next lives in the run and its state, not
  // here.
  explicit VariableRows(BuiltInRun &R) : Run(R) {}

  // Returns null when nothing was declared, for example when a VF_Used name is not in the source,
  // so callers must test the result before marking it. ArraySize comes before StructId here but
  // after it in the functions called below; 0 means not an array and -1 an unsized one.
  FullySpecifiedType *row(VariableFilter Filter, const char *Name, uint32_t Id, uint32_t Storage,
                          uint32_t Type, uint32_t Precision, int32_t ArraySize = 0,
                          SymbolId StructId = 0) {
    return Filter == VF_Always ? DeclareBuiltInVariable(Run, Name, Id, Storage, Type, Precision,
                                                        StructId, ArraySize)
                               : DeclareBuiltInVariableIfUsed(Run, Name, Id, Storage, Type,
                                                              Precision, StructId, ArraySize);
  }

  // An array sized by limit word Word; nothing when the word is invalid
  // (the error names the limit).
  FullySpecifiedType *sizedRow(VariableFilter Filter, const char *Name, uint32_t Id,
                               uint32_t Storage, uint32_t Type, uint32_t Precision, uint32_t Word,
                               SymbolId StructId = 0) {
    // The name is tested before the limit, so an invalid limit word is reported only to a source
    // that uses the array. A VF_Always row skips this test and has its limit checked whatever the
    // source says.
    if (Filter == VF_Used && !Run.named(Name))
      return nullptr;
    int32_t Size = 0;
    // The size was checked and converted here, so row() gets a plain element count. With a limit
    // word of 8 the row becomes an array of 8; with an invalid one the variable is left out
    // altogether.
    if (!Run.arraySizeFromLimit(Word, &Size))
      return nullptr;
    return row(Filter, Name, Id, Storage, Type, Precision, Size, StructId);
  }

  // A constant whose Components words are copied from limit word Word on.
  FullySpecifiedType *limitConstant(const char *Name, uint32_t Type, uint32_t Precision,
                                    uint32_t Word, uint32_t Components = 1) {
    // The value size is given in bytes, four for each 32-bit word: an ivec3 passes Components = 3
    // and so hands over 12 bytes starting at Word. The words of a vector must therefore be
    // adjacent and in x, y, z order in the limits record. The built-in id is 0 because only the
    // value matters.
    return DeclareBuiltInVariableIfUsed(Run, Name, 0, GSQ_Const, Type, Precision, 0, 0,
                                        Components * 4, Run.limitWord(Word));
  }

  uint32_t word(BuiltInPrecisionWord W) const { return Run.precisionWord(W); }
  // Int variables: the driver's int word, else the precision GLSL ES
  // declares them with (highp but for a few). At none, an operation on
  // one would take its other operand's precision (mediump, or none for a
  // literal) and divide in 16 bits.
  uint32_t intPrecision(uint32_t Declared = GP_High) const { return wordOr(BIPW_Int, Declared); }
  // Int constants take the word as given: they fold, whatever it is.
  uint32_t intConstantPrecision() const { return word(BIPW_Int); }
  // A precision word of 0 means that the driver stated none, and only then does Default apply; any
  // other value wins over it. A driver that gives mediump for positions thus gets mediump even
  // though the fallback is highp.
  uint32_t wordOr(BuiltInPrecisionWord W, uint32_t Default) const {
    uint32_t P = word(W);
    return P ? P : Default;
  }
  // Both tests are needed: the language version alone does not tell an ES shader from a desktop
  // one.
  bool es100() const { return Run.isES() && Run.state->languageVersion == 100; }
  uint32_t positionPrecision() const { return wordOr(BIPW_Position, GP_High); }
  // gl_PointSize: mediump only on GLSL ES 100 without the per-vertex block.
  uint32_t pointSizePrecision() const {
    // The result depends on PerVertexBlock, which must be set before the first call. On GLSL ES
    // 1.00 with no block and no driver word the result is mediump; with a block extension enabled
    // the same shader gets highp.
    uint32_t Default = es100() && !PerVertexBlock ? GP_Medium : GP_High;
    return wordOr(BIPW_PointSize, Default);
  }
  // Shared by the colour outputs, gl_FragDepth and gl_LastFragData. Without a driver word a GLSL
  // ES 1.00 shader gets mediump, and a later ES or a desktop shader gets highp.
  uint32_t fragmentOutputPrecision() const {
    return wordOr(BIPW_FragmentOutput, es100() ? GP_Medium : GP_High);
  }

  // Takes the result of row() directly, so it accepts null for a row that was filtered out or
  // failed. The bit is added to the qualifiers already there and does not replace them.
  static void flat(FullySpecifiedType *V) {
    if (V)
      V->type.auxiliaryQualifiers |= AB_Flat;
  }
  // Marks the record so that the shader cannot assign to it, which matters for rows declared with
  // GSQ_None, where the storage qualifier does not say that the variable is an input. Null is
  // accepted as in flat().
  static void readOnly(FullySpecifiedType *V) {
    if (V)
      V->lvalueStatus = LVS_NotAssignable;
  }

  // Also the home of the shared member list: a helper that clears or appends to Run.members
  // changes what every other user of the same run sees.
  BuiltInRun &Run;
  // Set by DeclareStageBuiltIns before it calls a stage function. The instances made by the other
  // sections leave it false, and those sections do not ask for the point size precision that
  // depends on it.
  bool PerVertexBlock = false; // OutputBlocks or one of its extensions
};

// Sum of the members' sizes, as a parsed struct has them.
void describeMembers(const PerVertexMemberList &List, StructDefinition &Definition) {
  // Summed in 64 bits because array sizes come from limit words and their products can pass 32
  // bits. No padding is added between members. With vec4 as 16 bytes, a block of gl_Position,
  // gl_PointSize and gl_ClipDistance[8] gives 16 + 4 + 32 = 52 bytes and 1 + 1 + 8 = 10 elements.
  uint64_t Size = 0, Elements = 0;
  for (uint32_t I = 0; I < List.count; ++I) {
    const QualifiedType &T = List.members[I].type.type;
    uint64_t Copies = 1;
    // Only positive dimensions multiply. An unsized dimension, stored as -1, leaves Copies as it
    // was, so such a member counts as one element instead of turning the sum into a huge unsigned
    // number.
    for (uint32_t D = 0; D < T.arrayDimensionCount; ++D)
      if (T.arraySizes && T.arraySizes[D] > 0)
        Copies *= uint64_t(T.arraySizes[D]);
    if (T.arrayDimensionCount)
      Definition.flags |= SF_HasArrayMember;
    // Looks at the base type, so a vector of bool sets the flag just as a single bool does.
    if (TypeInfo(T.typeSpecifier).baseType == GTS_Bool)
      Definition.flags |= SF_HasBool;
    Size += TypeInfo(T.typeSpecifier).sizeInBytes * Copies;
    Elements += Copies;
  }
  // A limit word may be as large as the driver likes.
  Definition.sizeInBytes = uint32_t(std::min<uint64_t>(Size, UINT32_MAX));
  // The sums are capped, not truncated: a total just above 32 bits would otherwise wrap round to a
  // small size that looks valid.
  Definition.elementCount = uint32_t(std::min<uint64_t>(Elements, UINT32_MAX));
}

// Declares the struct or block of the run's member list (which keeps its
// members: the table stores a copy), each member at the precision a
// built-in of its type takes. Storage 0 declares a plain struct.
SymbolId declareMemberListType(BuiltInRun &Run, const char *Name, uint32_t Storage) {
  // The precisions are settled in the list itself, before the definition points at it, so the
  // declared type already holds the final ones. The caller's list is changed by this, though its
  // members stay in place until the caller clears them.
  for (uint32_t I = 0; I < Run.members.count; ++I) {
    QualifiedType &T = Run.members.members[I].type.type;
    T.precision = Run.declaredPrecision(T.typeSpecifier, T.precision);
  }
  StructDefinition Definition = {};
  Definition.kind = SK_StructDefinition;
  Definition.memberCount = Run.members.count;
  // Points into the run's scratch list, so the list must stay untouched until DeclareStructOrBlock
  // has returned.
  Definition.members = Run.members.members;
  Definition.nestingDepth = 1;
  Definition.blockQualifiers.typeSpecifier = GTS_Struct;
  Definition.blockQualifiers.memberPrecision = GP_NotRecorded;
  // Storage separates the two uses: the gl_PerVertex blocks pass an input or output qualifier and
  // are flagged as blocks, while the fixed-function structs pass 0 and keep both block fields zero
  // from the initialiser.
  if (Storage) {
    Definition.blockQualifiers.storageQualifier = Storage;
    Definition.blockQualifiers.blockFlags = 1;
  }
  // Must run after the members are complete, because the size, element count and flags are derived
  // from the list once and are not updated by later appends.
  describeMembers(Run.members, Definition);
  SymbolId Id = 0;
  // A failed declaration becomes id 0, which callers read as "no type" and so declare no variable
  // of it.
  if (!DeclareStructOrBlock(Run.state, Run.table, nullptr, Name, &Definition, &Id))
    return 0;
  return Id;
}

// The gl_ClipDistance member, unless its limit word is invalid.
bool appendClipDistance(BuiltInRun &Run) {
  // Size serves only to validate the limit; the append takes the word itself. The callers treat
  // false differently: declarePerVertexOutputs just goes without gl_ClipDistance, while
  // declarePerVertexArray gives up the whole block.
  int32_t Size = 0;
  if (!Run.arraySizeFromLimit(limit::MaxClipDistances, &Size))
    return false;
  AppendClipDistanceMember(Run.members, Run.limitWord(limit::MaxClipDistances));
  return true;
}

// gl_Position, gl_PointSize and gl_ClipDistance of the vertex, tessellation
// evaluation and geometry stages, as plain variables or as the members of
// the output gl_PerVertex block.
void declarePerVertexOutputs(VariableRows &Rows, uint32_t PositionId, bool PositionGuarded) {
  // With a block, each built-in is entered twice: as a member of the scratch list and as a
  // variable of its own. The two sets are matched at the end, and only a complete match becomes a
  // block. Without a block the same rows are plain outputs and the list stays empty.
  BuiltInRun &Run = Rows.Run;
  bool Block = Rows.PerVertexBlock;
  ClearMemberList(Run.members);
  // Room for position, point size and clip distance, the three rows that pass through Collect. A
  // further collected row needs a larger array.
  SymbolId Declared[3] = {};
  uint32_t DeclaredCount = 0;
  // Records the id of the variable just declared. It has to run straight after its row, since
  // LastBuiltInVariableId changes with the next declaration, and it hands the record back so that
  // the caller can still test it.
  auto Collect = [&](FullySpecifiedType *V) {
    if (V)
      Declared[DeclaredCount++] = LastBuiltInVariableId(Run);
    return V;
  };

  uint32_t Position = Rows.positionPrecision();
  // The vertex stage asks for the feature first; geometry and tessellation evaluation pass
  // PositionGuarded as false and declare gl_Position in any case.
  if (!PositionGuarded || Run.available(GLSLFeature::PositionVariable)) {
    if (Block)
      AppendPerVertexMember(Run.members, "gl_Position", ty::Vec4, Position);
    // The id is kept only for the vertex stage. In the other stages positionSymbolId stays 0, as
    // DeclareStageBuiltIns left it, although they declare a gl_Position too.
    if (Collect(
            Rows.row(VF_Always, "gl_Position", PositionId, GSQ_VertexOut, ty::Vec4, Position)) &&
        Run.stage == BIS_Vertex)
      Run.state->positionSymbolId = LastBuiltInVariableId(Run);
  }
  uint32_t PointSize = Rows.pointSizePrecision();
  if (Run.available(GLSLFeature::PointSizeVariable)) {
    if (Block)
      AppendPerVertexMember(Run.members, "gl_PointSize", ty::Float, PointSize);
    Collect(
        Rows.row(VF_Always, "gl_PointSize", bivar::PointSize, GSQ_VertexOut, ty::Float, PointSize));
    // Declared outside Collect because it is not a member of gl_PerVertex. Counting it would make
    // DeclaredCount one larger than the member count, and the block would then be refused.
    if (Run.state->transformFeedbackPointSize)
      Rows.row(VF_Always, "gl_QZMTransformFeedbackPointSize", bivar::QZMTransformFeedbackPointSize,
               GSQ_VertexOut, ty::Float, PointSize);
  }
  if (Run.available(GLSLFeature::ClipDistanceVariable)) {
    uint32_t Varying = Rows.word(BIPW_Varying);
    // The plain variable is unsized and declared only when named. As a block member it must exist
    // whatever the source names, so that variables and members stay equal in number, and it is
    // added only after its limit proves valid.
    if (!Block)
      Rows.row(VF_Used, "gl_ClipDistance", bivar::ClipDistance, GSQ_VertexOut, ty::Float, Varying,
               -1);
    else if (appendClipDistance(Run))
      Collect(Rows.row(VF_Always, "gl_ClipDistance", bivar::ClipDistance, GSQ_VertexOut, ty::Float,
                       Varying, -1));
  }

  // Three variables and three members, or two and two without clip distances, lead to a block
  // whose members are then bound to the variables. Unequal counts mean that an append or a
  // declaration failed, and the type is then not declared at all.
  if (Block) {
    SymbolId BlockId = 0;
    if (DeclaredCount == Run.members.count)
      BlockId = declareMemberListType(Run, "gl_PerVertex", GSQ_VertexOut);
    if (BlockId) {
      // The instance argument is null because this output block has no instance variable, unlike
      // gl_in and gl_out, which pass theirs.
      BindBlockMembers(Run, BlockId, GSQ_VertexOut, nullptr);
    } else if (DeclaredCount != Run.members.count) {
      // Takes the collected variables back out so that none is left standing for a member that the
      // block lacks. If gl_Position is among them, its recorded id is cleared first; otherwise the
      // state would go on naming a removed symbol.
      for (uint32_t I = 0; I < DeclaredCount; ++I) {
        if (Declared[I] == Run.state->positionSymbolId)
          Run.state->positionSymbolId = 0;
        SymTabRemove(Run.table, Declared[I]);
      }
    }
  }
  ClearMemberList(Run.members);
}

// The compatibility profile's geometry and tessellation stages read,
// through gl_in, what the stage before's colour, texture and fog outputs
// wrote.
bool appendColourAndTextureInputs(VariableRows &Rows) {
  // Appends to whatever the caller has already put in the list. On failure the list may hold some
  // of these members, so the caller must drop the block and not declare it from the partial list.
  BuiltInRun &Run = Rows.Run;
  PerVertexMemberList &Members = Run.members;
  uint32_t Varying = Rows.word(BIPW_Varying);
  static const char *const Vectors[] = {"gl_ClipVertex", "gl_FrontColor", "gl_BackColor",
                                        "gl_FrontSecondaryColor", "gl_BackSecondaryColor"};
  // These five share one type and precision and are appended in the order listed, which is also
  // their member order in the block.
  for (const char *Name : Vectors)
    if (!AppendPerVertexMember(Members, Name, ty::Vec4, Varying))
      return false;
  // The && stops at the first failure, so gl_FogFragCoord is appended only after gl_TexCoord. The
  // array member takes its length from the texture coordinate limit word.
  return AppendPerVertexArrayMember(Members, "gl_TexCoord", ty::Vec4, Varying,
                                    Run.limitWord(limit::MaxTextureCoords)) &&
         AppendPerVertexMember(Members, "gl_FogFragCoord", ty::Float, Varying);
}

// gl_in or gl_out: an array of gl_PerVertex blocks.
void declarePerVertexArray(VariableRows &Rows, const char *Instance, uint32_t Id, uint32_t Storage,
                           int32_t ArraySize) {
  // Works in three steps: fill the member list, declare the block type from it, then declare the
  // instance as an array of that type. Giving up at any step leaves neither the instance nor its
  // block in the table.
  BuiltInRun &Run = Rows.Run;
  ClearMemberList(Run.members);
  AppendPerVertexMember(Run.members, "gl_Position", ty::Vec4, Rows.positionPrecision());
  if (Run.available(GLSLFeature::PointSizeVariable))
    AppendPerVertexMember(Run.members, "gl_PointSize", ty::Float, Rows.pointSizePrecision());
  // True as well when the run has no gl_ClipDistance, since nothing is then lacking. It is false
  // only when the member is wanted and its limit is invalid, and the array is then not declared.
  bool Complete = !Run.available(GLSLFeature::ClipDistanceVariable) || appendClipDistance(Run);
  // Not in a control stage's gl_out: its control points hold the whole
  // block, and these members would make every one ten times larger.
  if (Complete && Storage != GSQ_TessCtrlOut && Run.available(GLSLFeature::ClipVertexVariable))
    Complete = appendColourAndTextureInputs(Rows);
  if (Complete) {
    if (SymbolId BlockId = declareMemberListType(Run, "gl_PerVertex", Storage)) {
      // ArraySize counts the vertices or control points, and BlockId makes each element a
      // gl_PerVertex block. The precision is GP_None because each member carries its own.
      FullySpecifiedType *V =
          Rows.row(VF_Always, Instance, Id, Storage, GTS_Struct, GP_None, ArraySize, BlockId);
      // The type was declared before its instance. If the instance fails, the type is removed
      // again, so that no gl_PerVertex block remains without a variable.
      if (V)
        BindBlockMembers(Run, BlockId, Storage, V);
      else
        SymTabRemove(Run.table, BlockId);
    }
  }
  ClearMemberList(Run.members);
}

void declareViewId(VariableRows &Rows, uint32_t Storage) {
  // Either of the two multiview extensions is enough. The storage comes from the caller because
  // the vertex and the fragment stage each read the view number as an input of their own.
  BuiltInRun &Run = Rows.Run;
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_OVR_multiview}) ||
      Run.available(GLSLFeature::ExtensionOnly, {EXT_OVR_multiview2}))
    Rows.row(VF_Used, "gl_ViewID_OVR", bivar::ViewID, Storage, ty::Uint, Rows.intPrecision());
}

void declarePrimitiveShadingRate(VariableRows &Rows) {
  // Called by the vertex and geometry stages. Both use GSQ_VertexOut, the storage that this file
  // gives to geometry and tessellation evaluation outputs as well.
  if (Rows.Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_fragment_shading_rate}))
    Rows.row(VF_Used, "gl_PrimitiveShadingRateEXT", bivar::PrimitiveShadingRate, GSQ_VertexOut,
             ty::Int, Rows.intPrecision());
}

// The colours, texture coordinates and fog coordinate that the vertex
// stage, and the compatibility profile's evaluation and geometry stages,
// hand on to the next stage; the vertex stage declares gl_FogFragCoord
// even unused (Fog), the others only when used.
void declareColourAndTextureOutputs(VariableRows &Rows, VariableFilter Fog) {
  BuiltInRun &Run = Rows.Run;
  // All these rows share the driver's varying word as it stands, with no fallback: a word of 0
  // stays 0 here, unlike the position and point size precisions.
  uint32_t Varying = Rows.word(BIPW_Varying);
  if (Run.available(GLSLFeature::FrontBackColorOutputs)) {
    Rows.row(VF_Used, "gl_FrontColor", bivar::FrontColor, GSQ_VertexOut, ty::Vec4, Varying);
    Rows.row(VF_Used, "gl_BackColor", bivar::BackColor, GSQ_VertexOut, ty::Vec4, Varying);
  }
  if (Run.available(GLSLFeature::FrontBackSecondaryColorOutputs)) {
    Rows.row(VF_Used, "gl_FrontSecondaryColor", bivar::FrontSecondaryColor, GSQ_VertexOut, ty::Vec4,
             Varying);
    Rows.row(VF_Used, "gl_BackSecondaryColor", bivar::BackSecondaryColor, GSQ_VertexOut, ty::Vec4,
             Varying);
  }
  // Unsized at declaration, as the final length depends on the shader. ASTBIResetBuiltInData puts
  // the -1 back before a kept table serves the next compile, so a size from one shader does not
  // carry over.
  if (Run.available(GLSLFeature::TexCoordOutput))
    Rows.row(VF_Used, "gl_TexCoord", bivar::TexCoord, GSQ_VertexOut, ty::Vec4, Varying, -1);
  if (Run.available(GLSLFeature::FogFragCoordOutput))
    Rows.row(Fog, "gl_FogFragCoord", bivar::FogFragCoord, GSQ_VertexOut, ty::Float, Varying);
}

// The compatibility profile's gl_ClipVertex output, where the run has it.
bool declareClipVertexOutput(VariableRows &Rows) {
  // The result tells whether the feature is present, not whether a variable was declared: it is
  // true even when the source does not name gl_ClipVertex. The geometry and evaluation stages use
  // it to decide on the colour and texture outputs, and the vertex stage ignores it.
  if (!Rows.Run.available(GLSLFeature::ClipVertexVariable))
    return false;
  Rows.row(VF_Used, "gl_ClipVertex", bivar::ClipVertex, GSQ_None, ty::Vec4,
           Rows.word(BIPW_Varying));
  return true;
}

void declareVertexStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  uint32_t Attribute = Rows.word(BIPW_Attribute);
  // Position, point size and clip distance come first, and gl_Position is guarded by its feature
  // in this stage only. The call also records positionSymbolId.
  declarePerVertexOutputs(Rows, bivar::Position, true);
  declareClipVertexOutput(Rows);
  if (Run.available(GLSLFeature::VertexIDVariable))
    Rows.row(VF_Used, "gl_VertexID", bivar::VertexID, GSQ_VertexIn, ty::Int, Int);
  // One branch at most is taken. The core feature gives gl_InstanceID alone, the ARB extension
  // adds gl_InstanceIDARB under the same built-in id, and the NV extension counts only when
  // neither of the others applies. Sharing the id lets later code treat every spelling as one
  // input.
  if (Run.available(GLSLFeature::InstanceIDVariable)) {
    Rows.row(VF_Used, "gl_InstanceID", bivar::InstanceID, GSQ_VertexIn, ty::Int, Int);
  } else if (Run.isExtensionEnabled(EXT_ARB_draw_instanced)) {
    Rows.row(VF_Used, "gl_InstanceID", bivar::InstanceID, GSQ_VertexIn, ty::Int, Int);
    Rows.row(VF_Used, "gl_InstanceIDARB", bivar::InstanceID, GSQ_VertexIn, ty::Int, Int);
  } else if (Run.isExtensionEnabled(EXT_NV_draw_instanced)) {
    Rows.row(VF_Used, "gl_InstanceIDNV", bivar::InstanceID, GSQ_VertexIn, ty::Int, Int);
  }
  Rows.row(VF_Always, "gl_Color", bivar::Color, GSQ_VertexIn, ty::Vec4, Attribute);
  if (Run.available(GLSLFeature::SecondaryColorAttribute))
    Rows.row(VF_Used, "gl_SecondaryColor", bivar::SecondaryColor, GSQ_VertexIn, ty::Vec4,
             Attribute);
  if (Run.available(GLSLFeature::NormalAttribute))
    Rows.row(VF_Used, "gl_Normal", bivar::Normal, GSQ_VertexIn, ty::Vec3, Attribute);
  if (Run.available(GLSLFeature::VertexAttribute))
    Rows.row(VF_Always, "gl_Vertex", bivar::Vertex, GSQ_VertexIn, ty::Vec4, Attribute);
  // The id is computed as MultiTexCoord0 + I, so the eight ids must be consecutive and in the
  // order of the names: gl_MultiTexCoord3 gets MultiTexCoord0 + 3.
  if (Run.available(GLSLFeature::MultiTexCoordAttributes)) {
    static const char *const MultiTexCoords[8] = {
        "gl_MultiTexCoord0", "gl_MultiTexCoord1", "gl_MultiTexCoord2", "gl_MultiTexCoord3",
        "gl_MultiTexCoord4", "gl_MultiTexCoord5", "gl_MultiTexCoord6", "gl_MultiTexCoord7"};
    for (uint32_t I = 0; I < 8; ++I)
      Rows.row(VF_Used, MultiTexCoords[I], bivar::MultiTexCoord0 + I, GSQ_VertexIn, ty::Vec4,
               Attribute);
  }
  if (Run.available(GLSLFeature::FogCoordAttribute))
    Rows.row(VF_Used, "gl_FogCoord", bivar::FogCoord, GSQ_VertexIn, ty::Float, Attribute);
  declareViewId(Rows, GSQ_VertexIn);
  declarePrimitiveShadingRate(Rows);
  // VF_Always concerns gl_FogFragCoord only; the colour and texture coordinate rows are still
  // declared just when the source names them.
  declareColourAndTextureOutputs(Rows, VF_Always);
}

void declareFragmentStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  // Two int precisions are prepared because their fallbacks differ: highp for ids and masks, lowp
  // for the sample number and count. Where the driver states an int precision, both take that
  // value.
  uint32_t Int = Rows.intPrecision();
  uint32_t LowInt = Rows.intPrecision(GP_Low); // gl_SampleID, gl_NumSamples
  uint32_t Varying = Rows.word(BIPW_Varying);
  uint32_t Output = Rows.fragmentOutputPrecision();
  if (Run.available(GLSLFeature::ClipDistanceVariable))
    Rows.row(VF_Used, "gl_ClipDistance", bivar::ClipDistance, GSQ_FragmentIn, ty::Float, Varying,
             -1);
  if (Run.available(GLSLFeature::FragCoordVariable))
    Rows.row(VF_Used, "gl_FragCoord", bivar::FragCoord, GSQ_FragmentIn, ty::Vec4, GP_High);
  // Declared even when the source does not name it, once the feature or one of the extensions
  // admits it. It is flat because a primitive number is one value for the whole primitive and must
  // not be interpolated.
  if (Run.available(GLSLFeature::FragmentPrimitiveID,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader, EXT_EXT_tessellation_shader,
                     EXT_OES_tessellation_shader}))
    VariableRows::flat(
        Rows.row(VF_Always, "gl_PrimitiveID", bivar::PrimitiveID, GSQ_FragmentIn, ty::Int, Int));
  if (Run.available(GLSLFeature::FrontFacingVariable))
    VariableRows::readOnly(
        Rows.row(VF_Always, "gl_FrontFacing", bivar::FrontFacing, GSQ_None, ty::Bool, GP_None));
  if (Run.available(GLSLFeature::FragColorVariable))
    Rows.row(VF_Used, "gl_FragColor", bivar::FragColor, GSQ_FragmentOut, ty::Vec4, Output);
  // Both arrays of draw buffers, this one and gl_LastFragData, take their length from the same
  // limit word: with a limit of 4 the valid indices are 0 to 3. An invalid limit removes the array
  // and not the rest of the stage.
  if (Run.available(GLSLFeature::FragDataVariable))
    Rows.sizedRow(VF_Used, "gl_FragData", bivar::FragData, GSQ_FragmentOut, ty::Vec4, Output,
                  limit::MaxDrawBuffers);
  if (Run.available(GLSLFeature::FragDepthVariable))
    Rows.row(VF_Used, "gl_FragDepth", bivar::FragDepth, GSQ_None, ty::Float, Output);
  if (Run.available(GLSLFeature::LastFragDataVariable))
    Rows.sizedRow(VF_Used, "gl_LastFragData", bivar::LastFragData, GSQ_FragmentIn, ty::Vec4, Output,
                  limit::MaxDrawBuffers);
  // The group is declared as a whole, used or not. gl_SampleMask is an array of one int, whose 32
  // bits cover samples 0 to 31; gl_SampleMaskIn further down has the same shape but a guard of its
  // own.
  if (Run.available(GLSLFeature::SampleShadingVariables,
                    {EXT_ARB_sample_shading, EXT_OES_sample_variables})) {
    Rows.row(VF_Always, "gl_SampleID", bivar::SampleID, GSQ_None, ty::Int, LowInt);
    Rows.row(VF_Always, "gl_SamplePosition", bivar::SamplePosition, GSQ_None, ty::Vec2,
             Rows.word(BIPW_SamplePosition));
    Rows.row(VF_Always, "gl_SampleMask", bivar::SampleMask, GSQ_None, ty::Int, Int, 1);
    Rows.row(VF_Always, "gl_NumSamples", bivar::NumSamples, GSQ_Uniform, ty::Int, LowInt);
  }
  if (Run.available(GLSLFeature::SampleMaskInVariable,
                    {EXT_ARB_gpu_shader5, EXT_OES_sample_variables}))
    Rows.row(VF_Always, "gl_SampleMaskIn", bivar::SampleMaskIn, GSQ_None, ty::Int, Int, 1);
  if (Run.available(GLSLFeature::HelperInvocationVariable))
    VariableRows::readOnly(Rows.row(VF_Always, "gl_HelperInvocation", bivar::HelperInvocation,
                                    GSQ_None, ty::Bool, GP_None));
  // The geometry stage writes gl_Layer from 1.50; the fragment stage reads
  // it, and gl_ViewportIndex, from 4.30 on.
  if (Run.available(GLSLFeature::FragmentLayerInput,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader}))
    VariableRows::flat(Rows.row(VF_Always, "gl_Layer", bivar::None, GSQ_FragmentIn, ty::Int, Int));
  // Separate from gl_Layer above, which has no built-in id and a different feature. The two are
  // guarded apart, so a run may declare gl_QZMLayer without gl_Layer.
  if (Run.available(GLSLFeature::GeometryShaders,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader}))
    Rows.row(VF_Always, "gl_QZMLayer", bivar::QZMLayer, GSQ_None, ty::Int, Int);
  declareViewId(Rows, GSQ_FragmentIn);
  if (Run.available(GLSLFeature::FragmentViewportIndexInput,
                    {EXT_ARB_viewport_array, EXT_OES_viewport_array}))
    VariableRows::flat(
        Rows.row(VF_Used, "gl_ViewportIndex", bivar::None, GSQ_FragmentIn, ty::Int, Int));
  // These two rows fix their precisions, lowp for the stencil value and highp for depth, without
  // asking for the driver's words.
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARM_shader_framebuffer_fetch_depth_stencil})) {
    VariableRows::readOnly(Rows.row(VF_Used, "gl_LastFragStencilARM", bivar::LastFragStencil,
                                    GSQ_None, ty::Int, GP_Low));
    VariableRows::readOnly(Rows.row(VF_Used, "gl_LastFragDepthARM", bivar::LastFragDepth, GSQ_None,
                                    ty::Float, GP_High));
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_VEM_tile_region_protection}))
    VariableRows::readOnly(Rows.row(VF_Used, "gl_PRGIsProtected", bivar::PRGIsProtected,
                                    GSQ_FragmentIn, ty::Bool, GP_Low));
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_fragment_shading_rate}))
    Rows.row(VF_Used, "gl_ShadingRateEXT", bivar::ShadingRate, GSQ_FragmentIn, ty::Int, Int);
  if (Run.available(GLSLFeature::ColorInput))
    Rows.row(VF_Used, "gl_Color", bivar::Color, GSQ_FragmentIn, ty::Vec4, Varying);
  if (Run.available(GLSLFeature::SecondaryColorInput))
    Rows.row(VF_Used, "gl_SecondaryColor", bivar::SecondaryColor, GSQ_FragmentIn, ty::Vec4,
             Varying);
  if (Run.available(GLSLFeature::TexCoordInput))
    Rows.row(VF_Used, "gl_TexCoord", bivar::TexCoord, GSQ_FragmentIn, ty::Vec4, Varying, -1);
  if (Run.available(GLSLFeature::FogFragCoordInput))
    Rows.row(VF_Used, "gl_FogFragCoord", bivar::FogFragCoord, GSQ_FragmentIn, ty::Float, Varying);
  if (Run.available(GLSLFeature::PointCoordVariable))
    Rows.row(VF_Used, "gl_PointCoord", bivar::PointCoord, GSQ_FragmentIn, ty::Vec2,
             Rows.word(BIPW_PointCoord));
}

void declareComputeStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  // Without compute support nothing is declared, and workGroupSizeSymbolId keeps the 0 that
  // DeclareBuiltInSymbols gave it.
  if (!Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader}))
    return;
  Rows.row(VF_Used, "gl_NumWorkGroups", bivar::NumWorkGroups, GSQ_Uniform, ty::UVec3, GP_High);
  // The default local size; a local-size layout rewrites the value later.
  if (DeclareBuiltInVariable(Run, "gl_WorkGroupSize", bivar::None, GSQ_Const, ty::UVec3, GP_High, 0,
                             0, 12, Run.limitWord(limit::DefaultLocalSizeX)))
    Run.state->workGroupSizeSymbolId = LastBuiltInVariableId(Run);
  Rows.row(VF_Always, "gl_WorkGroupID", bivar::WorkGroupID, GSQ_ComputeIn, ty::UVec3, GP_High);
  Rows.row(VF_Always, "gl_LocalInvocationID", bivar::LocalInvocationID, GSQ_ComputeIn, ty::UVec3,
           GP_High);
  Rows.row(VF_Used, "gl_GlobalInvocationID", bivar::GlobalInvocationID, GSQ_ComputeIn, ty::UVec3,
           GP_High);
  Rows.row(VF_Used, "gl_LocalInvocationIndex", bivar::LocalInvocationIndex, GSQ_ComputeIn, ty::Uint,
           GP_High);
}

void declareGeometryStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  // Uses a position id of its own, GeometryPosition, where the vertex and evaluation stages pass
  // Position. It is unguarded, so the stage has a gl_Position in every run.
  declarePerVertexOutputs(Rows, bivar::GeometryPosition, false);
  // The compatibility profile's geometry outputs include gl_ClipVertex;
  // each emitted vertex takes the clip distances it gives.
  if (declareClipVertexOutput(Rows))
    declareColourAndTextureOutputs(Rows, VF_Used);
  // These are the values that the shader writes for the next stage. gl_PrimitiveID is distinct
  // from the input gl_PrimitiveIDIn below, and both outputs are flat as the fragment stage's
  // inputs of the same names are.
  VariableRows::flat(
      Rows.row(VF_Always, "gl_PrimitiveID", bivar::None, GSQ_VertexOut, ty::Int, GP_High));
  VariableRows::flat(Rows.row(VF_Always, "gl_Layer", bivar::None, GSQ_VertexOut, ty::Int, Int));
  Rows.row(VF_Always, "gl_QZMLayer", bivar::QZMLayer, GSQ_None, ty::Int, Int);
  // The companion input follows only when the first row was declared, so a shader that does not
  // name gl_PrimitiveIDIn gets neither. It is VF_Always because no source is expected to name it,
  // and unsized because it holds a value per input vertex.
  if (Rows.row(VF_Used, "gl_PrimitiveIDIn", bivar::PrimitiveIDIn, GSQ_GeometryIn, ty::Int, Int))
    Rows.row(VF_Always, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, GSQ_GeometryIn, ty::Int,
             Int, -1);
  if (Run.available(GLSLFeature::GeometryInvocations,
                    {EXT_ARB_gpu_shader5, EXT_EXT_geometry_shader, EXT_OES_geometry_shader}))
    Rows.row(VF_Used, "gl_InvocationID", bivar::GeometryInvocationID, GSQ_GeometryIn, ty::Int,
             GP_High);
  // Desktop only, and a constant whose value is the driver's input vertex count, the same word
  // that sizes gl_in.
  if (!Run.isES())
    Rows.limitConstant("gl_VerticesIn", ty::Int, Rows.intConstantPrecision(),
                       limit::GeometryInputVertexCount);
  if (Run.available(GLSLFeature::ViewportIndexVariable,
                    {EXT_ARB_viewport_array, EXT_OES_viewport_array})) {
    // The named output has no built-in id; the one that carries an id is gl_QZMViewportIndex,
    // declared beside it whether or not the source uses gl_ViewportIndex.
    VariableRows::flat(
        Rows.row(VF_Used, "gl_ViewportIndex", bivar::None, GSQ_VertexOut, ty::Int, Int));
    VariableRows::flat(Rows.row(VF_Always, "gl_QZMViewportIndex", bivar::QZMViewportIndex, GSQ_None,
                                ty::Int, Int));
    Rows.limitConstant("gl_MaxViewports", ty::Int, Rows.intConstantPrecision(),
                       limit::MaxViewports);
  }
  // The older extension passes its inputs as separate arrays and not through gl_in. Each has one
  // element per input vertex, and each is left out on its own if the limit is invalid.
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_ARB_geometry_shader4})) {
    Rows.sizedRow(VF_Used, "gl_PositionIn", bivar::PositionIn, GSQ_GeometryIn, ty::Vec4,
                  Rows.positionPrecision(), limit::GeometryInputVertexCount);
    Rows.sizedRow(VF_Used, "gl_PointSizeIn", bivar::PointSizeIn, GSQ_GeometryIn, ty::Float,
                  Rows.pointSizePrecision(), limit::GeometryInputVertexCount);
  }
  declarePrimitiveShadingRate(Rows);
  int32_t Vertices = 0;
  // The order of the two tests matters: the limit is looked at, and an invalid one reported, only
  // when the run has input blocks. Vertices is set before the call that uses it.
  if (Run.available(GLSLFeature::InputBlocks, {IO_BLOCK_EXTENSIONS}) &&
      Run.arraySizeFromLimit(limit::GeometryInputVertexCount, &Vertices))
    declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, GSQ_GeometryIn, Vertices);
}

// gl_PrimitiveID of the tessellation stages: always declared when the
// primitive id is handed on, else only when named.
FullySpecifiedType *declareTessPrimitiveId(VariableRows &Rows, uint32_t Storage) {
  // A null result means that the id is neither passed on nor named, and the callers then leave out
  // the companion variable from which it would be read.
  VariableFilter Filter = Rows.Run.state->passPrimitiveId ? VF_Always : VF_Used;
  return Rows.row(Filter, "gl_PrimitiveID", bivar::PrimitiveID, Storage, ty::Int, GP_High);
}

void declareTessControlStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  Rows.row(VF_Used, "gl_PatchVerticesIn", bivar::TessControlPatchVerticesIn, GSQ_Uniform, ty::Int,
           GP_High);
  Rows.row(VF_Always, "gl_InvocationID", bivar::TessControlInvocationID, GSQ_TessCtrlIn, ty::Int,
           GP_High);
  // The array lengths 4 and 2 are those GLSL fixes for the outer and inner levels. Both are
  // declared even if unused here, while the evaluation stage, which only reads them, declares them
  // on demand.
  Rows.row(VF_Always, "gl_TessLevelOuter", bivar::TessLevelOuter, GSQ_TessConstData, ty::Float,
           GP_High, 4);
  Rows.row(VF_Always, "gl_TessLevelInner", bivar::TessLevelInner, GSQ_TessConstData, ty::Float,
           GP_High, 2);
  // With passPrimitiveId set, the id travels by hidden variables: this stage reads
  // gl_QZMPrimID_VsTeOut and has gl_QZMPrimID_TcOut as patch data, the evaluation stage reads that
  // and has gl_QZMPrimID_VsTeOut as an output, and the geometry stage can read the latter. The
  // names and storages in the three stages must therefore stay in step.
  if (declareTessPrimitiveId(Rows, GSQ_TessCtrlIn))
    Rows.row(VF_Always, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut, GSQ_TessCtrlIn, ty::Int,
             Int, -1);
  if (Run.state->passPrimitiveId)
    Rows.row(VF_Always, "gl_QZMPrimID_TcOut", bivar::QZMPrimIDTcOut, GSQ_TessConstData, ty::Int,
             Int);
  // The core name and the extension's name share one built-in id and one shape, two vec4 for the
  // corners of the box. Both may be declared in the same run.
  if (Run.available(GLSLFeature::BoundingBoxVariable))
    Rows.row(VF_Always, "gl_BoundingBox", bivar::BoundingBox, GSQ_None, ty::Vec4, GP_High, 2);
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_primitive_bounding_box}))
    Rows.row(VF_Always, "gl_BoundingBoxEXT", bivar::BoundingBox, GSQ_None, ty::Vec4, GP_High, 2);
  int32_t Vertices = 0;
  // One limit sizes both arrays, so gl_in and gl_out have equal lengths: a patch limit of 32 gives
  // 32 elements each. If it is invalid, neither is declared. The calls run one after the other
  // because both fill the same scratch list.
  if (Run.arraySizeFromLimit(limit::MaxPatchVertices, &Vertices)) {
    declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, GSQ_TessCtrlIn, Vertices);
    declarePerVertexArray(Rows, "gl_out", bivar::PerVertexOut, GSQ_TessCtrlOut, Vertices);
  }
}

void declareTessEvaluationStage(VariableRows &Rows) {
  BuiltInRun &Run = Rows.Run;
  uint32_t Int = Rows.intPrecision();
  Rows.row(VF_Used, "gl_PatchVerticesIn", bivar::TessEvalPatchVerticesIn, GSQ_Uniform, ty::Int,
           GP_High);
  Rows.row(VF_Always, "gl_TessCoord", bivar::TessCoord, GSQ_TessEvalIn, ty::Vec3, GP_High);
  Rows.row(VF_Used, "gl_TessLevelOuter", bivar::TessLevelOuter, GSQ_TessEvalConst, ty::Float,
           GP_High, 4);
  Rows.row(VF_Used, "gl_TessLevelInner", bivar::TessLevelInner, GSQ_TessEvalConst, ty::Float,
           GP_High, 2);
  // When the id is passed on, this row always succeeds or fails by declaration alone, and the
  // patch value written by the control stage is declared with it. Otherwise both depend on the
  // source naming gl_PrimitiveID.
  if (declareTessPrimitiveId(Rows, GSQ_TessEvalIn))
    Rows.row(VF_Always, "gl_QZMPrimID_TcOut", bivar::QZMPrimIDTcOut, GSQ_TessEvalConst, ty::Int,
             Int);
  if (Run.state->passPrimitiveId)
    VariableRows::flat(Rows.row(VF_Always, "gl_QZMPrimID_VsTeOut", bivar::QZMPrimIDVsTeOut,
                                GSQ_VertexOut, ty::Int, Int));
  // The evaluation stage reads at most 32 control points, whatever the
  // patch limit says.
  declarePerVertexArray(Rows, "gl_in", bivar::PerVertexIn, GSQ_TessEvalIn, 32);
  // Follows gl_in because both build a gl_PerVertex block from the one scratch list. The two
  // blocks share a name and differ in storage, input for the array and output for this one.
  declarePerVertexOutputs(Rows, bivar::Position, false);
  // The compatibility profile's evaluation outputs include gl_ClipVertex
  // (the stage may be the last before the clipper) and the colour, texture
  // and fog varyings.
  if (declareClipVertexOutput(Rows))
    declareColourAndTextureOutputs(Rows, VF_Used);
}

} // namespace

void DeclareStageBuiltIns(BuiltInRun &Run) {
  VariableRows Rows(Run);
  // Cleared here so that a stage which declares no recorded gl_Position leaves 0 and not the id of
  // an earlier run.
  Run.state->positionSymbolId = 0;
  ClearMemberList(Run.members);
  // Must come before the switch: it decides both the form of the per-vertex outputs and the
  // default precision of gl_PointSize.
  Rows.PerVertexBlock = Run.available(GLSLFeature::OutputBlocks, {IO_BLOCK_EXTENSIONS});
  switch (Run.stage) {
  case BIS_Vertex:
    declareVertexStage(Rows);
    break;
  case BIS_Fragment:
    declareFragmentStage(Rows);
    break;
  case BIS_Compute:
    declareComputeStage(Rows);
    break;
  case BIS_Geometry:
    declareGeometryStage(Rows);
    break;
  case BIS_TessControl:
    declareTessControlStage(Rows);
    break;
  case BIS_TessEvaluation:
    declareTessEvaluationStage(Rows);
    break;
  // An unknown stage declares no variables and is not an error at this point;
  // DeclareSubgroupVariables is where such a stage makes the sequence fail, if a subgroup
  // extension is enabled.
  default:
    break;
  }
  DeclareStageFunctions(Run);
}

void DeclareMaxConstants(BuiltInRun &Run) {
  VariableRows Rows(Run);
  uint32_t Int = Rows.intConstantPrecision();
  // Guards a constant twice: the feature must be available, and limitConstant then declares it
  // only if the source names it. Constants admitted by an extension cannot use it, as it passes no
  // extension list, and so they are written out below.
  auto Constant = [&](GLSLFeature Feature, const char *Name, uint32_t Word) {
    if (Run.available(Feature))
      Rows.limitConstant(Name, ty::Int, Int, Word);
  };
  Constant(GLSLFeature::MaxVertexAttribsConstant, "gl_MaxVertexAttribs", limit::MaxVertexAttribs);
  Constant(GLSLFeature::MaxTextureImageUnitsConstant, "gl_MaxTextureImageUnits",
           limit::MaxTextureImageUnits);
  // GLSL ES 1.00 has one draw buffer unless GL_EXT_draw_buffers is
  // enabled, as the writes to gl_FragData are checked.
  static const int32_t OneDrawBuffer = 1;
  // In this case the driver's limit is not used at all: a driver with 4 draw buffers still shows
  // gl_MaxDrawBuffers as 1 to a GLSL ES 1.00 shader without the extension, and as 4 once it is
  // enabled.
  if (Rows.es100() &&
      !Run.available(GLSLFeature::FragDataSizedByDrawBuffers, {EXT_EXT_draw_buffers})) {
    if (Run.available(GLSLFeature::MaxDrawBuffersConstant))
      DeclareBuiltInVariableIfUsed(Run, "gl_MaxDrawBuffers", 0, GSQ_Const, ty::Int, Int, 0, 0,
                                   sizeof(OneDrawBuffer), &OneDrawBuffer);
  } else {
    Constant(GLSLFeature::MaxDrawBuffersConstant, "gl_MaxDrawBuffers", limit::MaxDrawBuffers);
  }
  Constant(GLSLFeature::MaxVertexTextureImageUnitsConstant, "gl_MaxVertexTextureImageUnits",
           limit::MaxVertexTextureImageUnits);
  Constant(GLSLFeature::MaxCombinedTextureImageUnitsConstant, "gl_MaxCombinedTextureImageUnits",
           limit::MaxCombinedTextureImageUnits);
  Constant(GLSLFeature::MaxVertexUniformVectorsConstant, "gl_MaxVertexUniformVectors",
           limit::MaxVertexUniformVectors);
  Constant(GLSLFeature::MaxVaryingVectorsConstant, "gl_MaxVaryingVectors",
           limit::MaxVaryingVectors);
  Constant(GLSLFeature::MaxFragmentUniformVectorsConstant, "gl_MaxFragmentUniformVectors",
           limit::MaxFragmentUniformVectors);
  Constant(GLSLFeature::MaxTextureUnitsConstant, "gl_MaxTextureUnits", limit::MaxTextureUnits);
  Constant(GLSLFeature::MaxVertexUniformComponentsConstant, "gl_MaxVertexUniformComponents",
           limit::MaxVertexUniformComponents);
  Constant(GLSLFeature::MaxFragmentUniformComponentsConstant, "gl_MaxFragmentUniformComponents",
           limit::MaxFragmentUniformComponents);
  Constant(GLSLFeature::MaxClipDistancesConstant, "gl_MaxClipDistances", limit::MaxClipDistances);
  Constant(GLSLFeature::MaxVaryingComponentsConstant, "gl_MaxVaryingComponents",
           limit::MaxVaryingComponents);
  Constant(GLSLFeature::MaxLightsConstant, "gl_MaxLights", limit::MaxLights);
  // An alias in value: it reads the same word as gl_MaxVaryingComponents, and gl_MaxClipPlanes
  // below likewise reads the clip distance word. Changing either word changes both names.
  Constant(GLSLFeature::MaxVaryingFloatsConstant, "gl_MaxVaryingFloats",
           limit::MaxVaryingComponents);
  Constant(GLSLFeature::MaxClipPlanesConstant, "gl_MaxClipPlanes", limit::MaxClipDistances);
  Constant(GLSLFeature::MaxTextureCoordsConstant, "gl_MaxTextureCoords", limit::MaxTextureCoords);
  Constant(GLSLFeature::MaxVertexOutputVectorsConstant, "gl_MaxVertexOutputVectors",
           limit::MaxVertexOutputVectors);
  Constant(GLSLFeature::MaxFragmentInputVectorsConstant, "gl_MaxFragmentInputVectors",
           limit::MaxFragmentInputVectors);
  if (Run.available(GLSLFeature::MaxSamplesConstant, {EXT_OES_sample_variables}))
    Rows.limitConstant("gl_MaxSamples", ty::Int, Int, limit::MaxSamples);
  if (Run.available(GLSLFeature::TexelOffsetConstants, {EXT_ARB_shading_language_420pack})) {
    Rows.limitConstant("gl_MinProgramTexelOffset", ty::Int, Int, limit::MinProgramTexelOffset);
    Rows.limitConstant("gl_MaxProgramTexelOffset", ty::Int, Int, limit::MaxProgramTexelOffset);
  }
  // These sizes, like those of the second extension below, are declared mediump whatever the
  // driver's int word is.
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_pixel_local_storage})) {
    Rows.limitConstant("gl_MaxShaderPixelLocalStorageFastSizeEXT", ty::Int, GP_Medium,
                       limit::MaxShaderPixelLocalStorageFastSize);
    Rows.limitConstant("gl_MaxShaderPixelLocalStorageSizeEXT", ty::Int, GP_Medium,
                       limit::MaxShaderPixelLocalStorageSize);
  }
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_EXT_shader_pixel_local_storage2})) {
    Rows.limitConstant("gl_MaxShaderCombinedLocalStorageFastSizeEXT", ty::Int, GP_Medium,
                       limit::MaxShaderCombinedLocalStorageFastSize);
    Rows.limitConstant("gl_MaxShaderCombinedLocalStorageSizeEXT", ty::Int, GP_Medium,
                       limit::MaxShaderCombinedLocalStorageSize);
  }
  // GLSL 1.50 section 7.4: the desktop stages count their interface in
  // components, one vector being four of them. A desktop vertex shader's
  // code writes a point size beside its outputs even where the shader does
  // not, and each clip distance it writes takes two words (the varying the
  // next stage reads and the clipper's copy): those come out of the same
  // output words.
  if (!Run.isES() && Run.available(GLSLFeature::GeometryShaders)) {
    // A negative limit counts as 0, so it cannot add to the space left for outputs.
    const int64_t ClipWords = 2 * int64_t(std::max(Run.limit(limit::MaxClipDistances), 0));
    // One word is held back for the point size. With 32 output vectors and 8 clip distances,
    // VertexWords is 4 * 32 - 1 = 127, ClipWords is 2 * 8 = 16, and gl_MaxVertexOutputComponents
    // becomes 111. The clamp below gives 0 when the clip distances need more words than there are.
    const int64_t VertexWords = 4 * int64_t(Run.limit(limit::MaxVertexOutputVectors)) - 1;
    const int32_t Components[2] = {
        int32_t(std::clamp<int64_t>(VertexWords - ClipWords, 0, INT32_MAX)),
        4 * Run.limit(limit::MaxFragmentInputVectors)};
    DeclareBuiltInVariableIfUsed(Run, "gl_MaxVertexOutputComponents", 0, GSQ_Const, ty::Int, Int, 0,
                                 0, 4, &Components[0]);
    DeclareBuiltInVariableIfUsed(Run, "gl_MaxFragmentInputComponents", 0, GSQ_Const, ty::Int, Int,
                                 0, 0, 4, &Components[1]);
  }
  if (Run.available(GLSLFeature::GeometryShaders,
                    {EXT_EXT_geometry_shader, EXT_OES_geometry_shader})) {
    static const char *const Names[] = {
        "gl_MaxGeometryInputComponents",       "gl_MaxGeometryOutputComponents",
        "gl_MaxGeometryTextureImageUnits",     "gl_MaxGeometryOutputVertices",
        "gl_MaxGeometryTotalOutputComponents", "gl_MaxGeometryUniformComponents",
        "gl_MaxGeometryVaryingComponents"};
    // The last one exists on the desktop API only.
    uint32_t Count = Run.isES() ? 6 : 7;
    for (uint32_t I = 0; I < Count; ++I)
      Rows.limitConstant(Names[I], ty::Int, Int, limit::MaxGeometryInputComponents + I);
  }
  if (Run.available(GLSLFeature::ComputeShaders, {EXT_ARB_compute_shader})) {
    // Each of these two reads three adjacent words, X, Y and Z, into one ivec3; the two after them
    // are single ints.
    Rows.limitConstant("gl_MaxComputeWorkGroupCount", ty::IVec3, Int,
                       limit::MaxComputeWorkGroupCountX, 3);
    Rows.limitConstant("gl_MaxComputeWorkGroupSize", ty::IVec3, Int,
                       limit::MaxComputeWorkGroupSizeX, 3);
    Rows.limitConstant("gl_MaxComputeUniformComponents", ty::Int, Int,
                       limit::MaxComputeUniformComponents);
    Rows.limitConstant("gl_MaxComputeTextureImageUnits", ty::Int, Int,
                       limit::MaxComputeTextureImageUnits);
  }
  if (Run.available(GLSLFeature::TessellationShaders,
                    {EXT_ARB_tessellation_shader, EXT_EXT_tessellation_shader,
                     EXT_OES_tessellation_shader})) {
    // Words 70 to 81, in this order.
    static const char *const Names[] = {"gl_MaxTessControlInputComponents",
                                        "gl_MaxTessControlOutputComponents",
                                        "gl_MaxTessControlTextureImageUnits",
                                        "gl_MaxTessControlUniformComponents",
                                        "gl_MaxTessControlTotalOutputComponents",
                                        "gl_MaxTessEvaluationInputComponents",
                                        "gl_MaxTessEvaluationOutputComponents",
                                        "gl_MaxTessEvaluationTextureImageUnits",
                                        "gl_MaxTessEvaluationUniformComponents",
                                        "gl_MaxTessPatchComponents",
                                        "gl_MaxPatchVertices",
                                        "gl_MaxTessGenLevel"};
    // Checks the count only: words 70 to 81 make 12, and there must be 12 names. Two names
    // exchanged would still compile and give each other's values, so the order has to be kept by
    // hand.
    static_assert(limit::MaxTessGenLevel - limit::MaxTessControlInputComponents + 1 ==
                      sizeof(Names) / sizeof(Names[0]),
                  "one name per tessellation limit word");
    for (uint32_t I = 0; I < sizeof(Names) / sizeof(Names[0]); ++I)
      Rows.limitConstant(Names[I], ty::Int, Int, limit::MaxTessControlInputComponents + I);
  }
  if (Run.available(GLSLFeature::PointSizeVariable)) {
    // Each flag is a single bit and belongs to the name at the same index. A shader can therefore
    // combine a vertical and a horizontal rate, for example 1 | 4 = 5 for two pixels each way.
    static const int32_t Flags[4] = {1, 2, 4, 8};
    static const char *const Names[4] = {
        "gl_ShadingRateFlag2VerticalPixelsEXT", "gl_ShadingRateFlag4VerticalPixelsEXT",
        "gl_ShadingRateFlag2HorizontalPixelsEXT", "gl_ShadingRateFlag4HorizontalPixelsEXT"};
    for (uint32_t I = 0; I < 4; ++I)
      DeclareBuiltInVariableIfUsed(Run, Names[I], 0, GSQ_Const, ty::Int, Int, 0, 0, 4, &Flags[I]);
  }
  if (Run.available(GLSLFeature::AtomicCounters, {EXT_ARB_shader_atomic_counters})) {
    struct AtomicLimit {
      const char *name;
      uint32_t word;
    };
    // Each name carries its word, so these words need not be adjacent or in this order, unlike the
    // geometry and tessellation tables above.
    static const AtomicLimit Counters[] = {
        {"gl_MaxVertexAtomicCounters", limit::MaxVertexAtomicCounters},
        {"gl_MaxFragmentAtomicCounters", limit::MaxFragmentAtomicCounters},
        {"gl_MaxComputeAtomicCounters", limit::MaxComputeAtomicCounters},
        {"gl_MaxCombinedAtomicCounters", limit::MaxCombinedAtomicCounters},
        {"gl_MaxVertexAtomicCounterBuffers", limit::MaxVertexAtomicCounterBuffers},
        {"gl_MaxFragmentAtomicCounterBuffers", limit::MaxFragmentAtomicCounterBuffers},
        {"gl_MaxComputeAtomicCounterBuffers", limit::MaxComputeAtomicCounterBuffers},
        {"gl_MaxCombinedAtomicCounterBuffers", limit::MaxCombinedAtomicCounterBuffers},
        {"gl_MaxAtomicCounterBindings", limit::MaxAtomicCounterBindings},
        {"gl_MaxAtomicCounterBufferSize", limit::MaxAtomicCounterBufferSize}};
    for (const AtomicLimit &C : Counters)
      Rows.limitConstant(C.name, ty::Int, GP_Medium, C.word);
    // Nested in the atomic counter test: the per-stage counts for tessellation, and for geometry
    // below, need both the counters and the stage itself.
    if (Run.available(GLSLFeature::TessellationShaders,
                      {EXT_ARB_tessellation_shader, EXT_EXT_tessellation_shader,
                       EXT_OES_tessellation_shader})) {
      static const AtomicLimit Tess[] = {
          {"gl_MaxTessControlAtomicCounters", limit::MaxTessControlAtomicCounters},
          {"gl_MaxTessEvaluationAtomicCounters", limit::MaxTessEvaluationAtomicCounters},
          {"gl_MaxTessControlAtomicCounterBuffers", limit::MaxTessControlAtomicCounterBuffers},
          {"gl_MaxTessEvaluationAtomicCounterBuffers",
           limit::MaxTessEvaluationAtomicCounterBuffers}};
      for (const AtomicLimit &C : Tess)
        Rows.limitConstant(C.name, ty::Int, GP_Medium, C.word);
    }
    if (Run.available(
            GLSLFeature::GeometryShaders,
            {EXT_ARB_geometry_shader4, EXT_EXT_geometry_shader, EXT_OES_geometry_shader})) {
      Rows.limitConstant("gl_MaxGeometryAtomicCounters", ty::Int, GP_Medium,
                         limit::MaxGeometryAtomicCounters);
      Rows.limitConstant("gl_MaxGeometryAtomicCounterBuffers", ty::Int, GP_Medium,
                         limit::MaxGeometryAtomicCounterBuffers);
    }
  }
  if (Run.available(GLSLFeature::ImageLoadStore, {EXT_ARB_shader_image_load_store})) {
    struct ImageLimit {
      const char *name;
      uint32_t word;
    };
    // All the per-stage image counts are offered wherever image access is, with no test for
    // geometry, tessellation or compute support.
    static const ImageLimit Images[] = {
        {"gl_MaxImageUnits", limit::MaxImageUnits},
        {"gl_MaxImageSamples", limit::MaxImageSamples},
        {"gl_MaxVertexImageUniforms", limit::MaxVertexImageUniforms},
        {"gl_MaxFragmentImageUniforms", limit::MaxFragmentImageUniforms},
        {"gl_MaxComputeImageUniforms", limit::MaxComputeImageUniforms},
        {"gl_MaxGeometryImageUniforms", limit::MaxGeometryImageUniforms},
        {"gl_MaxTessControlImageUniforms", limit::MaxTessControlImageUniforms},
        {"gl_MaxTessEvaluationImageUniforms", limit::MaxTessEvaluationImageUniforms},
        {"gl_MaxCombinedImageUniforms", limit::MaxCombinedImageUniforms}};
    for (const ImageLimit &C : Images)
      Rows.limitConstant(C.name, ty::Int, Int, C.word);
    // One limit word under two names: an ES source sees only the first and a desktop source only
    // the second.
    Rows.limitConstant(Run.isES() ? "gl_MaxCombinedShaderOutputResources"
                                  : "gl_MaxCombinedImageUnitsAndFragmentOutputs",
                       ty::Int, Int, limit::MaxCombinedImageUnitsAndFragmentOutputs);
  }
}

namespace {

// The uniforms of the fixed-function state (mat4 unless stated).
struct FixedFunctionUniform {
  // Searched for among the source's identifiers when filter is VF_Used, so it must match the GLSL
  // spelling exactly.
  const char *name;
  uint32_t id;
  GLSLFeature feature;
  uint32_t type;
  // Signed so that it can hold the -1 mark; it is turned into an unsigned word index only after
  // that mark has been ruled out.
  int32_t sizeWord; // -1: not an array
  VariableFilter filter;
};

// Must be compared before any cast to uint32_t: cast first, it would become 4294967295 and be
// taken for the index of a limit word.
constexpr int32_t kNoArray = -1;

// Rows are declared in table order. The three plain model-view and projection matrices are
// VF_Always and the others wait to be named; arrays give the limit word that sizes them, so
// gl_TextureMatrix has one matrix per texture coordinate set.
const FixedFunctionUniform FixedFunctionUniforms[] = {
    {"gl_ModelViewMatrix", bivar::ModelViewMatrix, GLSLFeature::ModelViewMatrixUniform, ty::Mat4,
     kNoArray, VF_Always},
    {"gl_ProjectionMatrix", bivar::ProjectionMatrix, GLSLFeature::ProjectionMatrixUniform, ty::Mat4,
     kNoArray, VF_Always},
    {"gl_ModelViewProjectionMatrix", bivar::ModelViewProjectionMatrix,
     GLSLFeature::ModelViewProjectionMatrixUniform, ty::Mat4, kNoArray, VF_Always},
    {"gl_TextureMatrix", bivar::TextureMatrix, GLSLFeature::TextureMatrixUniform, ty::Mat4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_NormalMatrix", bivar::NormalMatrix, GLSLFeature::NormalMatrixUniform, ty::Mat3, kNoArray,
     VF_Used},
    {"gl_ModelViewMatrixInverse", bivar::ModelViewMatrixInverse,
     GLSLFeature::ModelViewMatrixInverseUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ProjectionMatrixInverse", bivar::ProjectionMatrixInverse,
     GLSLFeature::ProjectionMatrixInverseUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ModelViewProjectionMatrixInverse", bivar::ModelViewProjectionMatrixInverse,
     GLSLFeature::ModelViewProjectionMatrixInverseUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_TextureMatrixInverse", bivar::TextureMatrixInverse,
     GLSLFeature::TextureMatrixInverseUniform, ty::Mat4, limit::MaxTextureCoords, VF_Used},
    {"gl_ModelViewMatrixTranspose", bivar::ModelViewMatrixTranspose,
     GLSLFeature::ModelViewMatrixTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ProjectionMatrixTranspose", bivar::ProjectionMatrixTranspose,
     GLSLFeature::ProjectionMatrixTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ModelViewProjectionMatrixTranspose", bivar::ModelViewProjectionMatrixTranspose,
     GLSLFeature::ModelViewProjectionMatrixTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_TextureMatrixTranspose", bivar::TextureMatrixTranspose,
     GLSLFeature::TextureMatrixTransposeUniform, ty::Mat4, limit::MaxTextureCoords, VF_Used},
    {"gl_ModelViewMatrixInverseTranspose", bivar::ModelViewMatrixInverseTranspose,
     GLSLFeature::ModelViewMatrixInverseTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ProjectionMatrixInverseTranspose", bivar::ProjectionMatrixInverseTranspose,
     GLSLFeature::ProjectionMatrixInverseTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_ModelViewProjectionMatrixInverseTranspose",
     bivar::ModelViewProjectionMatrixInverseTranspose,
     GLSLFeature::ModelViewProjectionMatrixInverseTransposeUniform, ty::Mat4, kNoArray, VF_Used},
    {"gl_TextureMatrixInverseTranspose", bivar::TextureMatrixInverseTranspose,
     GLSLFeature::TextureMatrixInverseTransposeUniform, ty::Mat4, limit::MaxTextureCoords, VF_Used},
    {"gl_NormalScale", bivar::NormalScale, GLSLFeature::NormalScaleUniform, ty::Float, kNoArray,
     VF_Used},
    {"gl_ClipPlane", bivar::ClipPlane, GLSLFeature::ClipPlaneUniform, ty::Vec4,
     limit::MaxClipDistances, VF_Used},
    {"gl_TextureEnvColor", bivar::TextureEnvColor, GLSLFeature::TextureEnvColorUniform, ty::Vec4,
     limit::MaxTextureImageUnits, VF_Used},
    {"gl_EyePlaneS", bivar::EyePlaneS, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_EyePlaneT", bivar::EyePlaneT, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_EyePlaneR", bivar::EyePlaneR, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_EyePlaneQ", bivar::EyePlaneQ, GLSLFeature::EyePlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_ObjectPlaneS", bivar::ObjectPlaneS, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_ObjectPlaneT", bivar::ObjectPlaneT, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_ObjectPlaneR", bivar::ObjectPlaneR, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
    {"gl_ObjectPlaneQ", bivar::ObjectPlaneQ, GLSLFeature::ObjectPlaneUniforms, ty::Vec4,
     limit::MaxTextureCoords, VF_Used},
};

// The structs of the fixed-function state and their uniforms.
struct FixedFunctionStruct {
  // The name of the struct type, not of a variable; the variables are in uniforms.
  const char *name;
  // Guards the type and its uniforms together, so they are admitted or left out as one.
  GLSLFeature feature;
  BuiltInPrecisionWord precision; // of every member
  // gl_LightSourceParameters fills all 12 places and so has no null name to end it; the loop then
  // stops at the end of the array. A longer struct needs a larger bound here.
  struct {
    const char *name;
    uint32_t type;
  } members[12]; // up to the first null name
  // Up to two uniforms share one type, as the front and back materials do. A single one leaves the
  // second name null.
  struct {
    const char *name;
    uint32_t id;
    int32_t sizeWord; // -1: not an array
  } uniforms[2];      // up to the first null name
};

const FixedFunctionStruct FixedFunctionStructs[] = {
    {"gl_DepthRangeParameters",
     GLSLFeature::DepthRangeUniform,
     BIPW_DepthRange,
     {{"near", ty::Float}, {"far", ty::Float}, {"diff", ty::Float}},
     {{"gl_DepthRange", bivar::DepthRange, kNoArray}}},
    {"gl_PointParameters",
     GLSLFeature::PointUniform,
     BIPW_FixedFunction,
     {{"size", ty::Float},
      {"sizeMin", ty::Float},
      {"sizeMax", ty::Float},
      {"fadeThresholdSize", ty::Float},
      {"distanceConstantAttenuation", ty::Float},
      {"distanceLinearAttenuation", ty::Float},
      {"distanceQuadraticAttenuation", ty::Float}},
     {{"gl_Point", bivar::Point, kNoArray}}},
    {"gl_MaterialParameters",
     GLSLFeature::MaterialUniforms,
     BIPW_FixedFunction,
     {{"emission", ty::Vec4},
      {"ambient", ty::Vec4},
      {"diffuse", ty::Vec4},
      {"specular", ty::Vec4},
      {"shininess", ty::Float}},
     {{"gl_FrontMaterial", bivar::FrontMaterial, kNoArray},
      {"gl_BackMaterial", bivar::BackMaterial, kNoArray}}},
    {"gl_LightSourceParameters",
     GLSLFeature::LightSourceUniform,
     BIPW_FixedFunction,
     {{"ambient", ty::Vec4},
      {"diffuse", ty::Vec4},
      {"specular", ty::Vec4},
      {"position", ty::Vec4},
      {"halfVector", ty::Vec4},
      {"spotDirection", ty::Vec3},
      {"spotExponent", ty::Float},
      {"spotCutoff", ty::Float},
      {"spotCosCutoff", ty::Float},
      {"constantAttenuation", ty::Float},
      {"linearAttenuation", ty::Float},
      {"quadraticAttenuation", ty::Float}},
     {{"gl_LightSource", bivar::LightSource, limit::MaxLights}}},
    {"gl_LightModelParameters",
     GLSLFeature::LightModelUniform,
     BIPW_FixedFunction,
     {{"ambient", ty::Vec4}},
     {{"gl_LightModel", bivar::LightModel, kNoArray}}},
    {"gl_LightModelProducts",
     GLSLFeature::LightModelProductUniforms,
     BIPW_FixedFunction,
     {{"sceneColor", ty::Vec4}},
     {{"gl_FrontLightModelProduct", bivar::FrontLightModelProduct, kNoArray},
      {"gl_BackLightModelProduct", bivar::BackLightModelProduct, kNoArray}}},
    {"gl_LightProducts",
     GLSLFeature::LightProductUniforms,
     BIPW_FixedFunction,
     {{"ambient", ty::Vec4}, {"diffuse", ty::Vec4}, {"specular", ty::Vec4}},
     {{"gl_FrontLightProduct", bivar::FrontLightProduct, limit::MaxLights},
      {"gl_BackLightProduct", bivar::BackLightProduct, limit::MaxLights}}},
    {"gl_FogParameters",
     GLSLFeature::FogUniform,
     BIPW_FixedFunction,
     {{"color", ty::Vec4},
      {"density", ty::Float},
      {"start", ty::Float},
      {"end", ty::Float},
      {"scale", ty::Float}},
     {{"gl_Fog", bivar::Fog, kNoArray}}},
};

void declareFixedFunctionStruct(VariableRows &Rows, const FixedFunctionStruct &S) {
  BuiltInRun &Run = Rows.Run;
  if (!Run.available(S.feature))
    return;
  // The struct type is worth declaring only if one of its uniforms is used. For a source that
  // names just gl_BackMaterial, the front name misses, the back name hits, and the type is
  // declared; the last loop then declares the back uniform alone.
  bool Named = false;
  for (const auto &U : S.uniforms)
    Named = Named || (U.name && Run.named(U.name));
  if (!Named)
    return;
  ClearMemberList(Run.members);
  uint32_t Precision = Rows.word(S.precision);
  // Each successful append adds 1. For gl_DepthRangeParameters three members are listed; if one
  // append fails, 2 is not 3, and neither the type nor its uniforms are declared, since a struct
  // without one of its fields would reject valid shaders.
  uint32_t Appended = 0, Listed = 0;
  for (const auto &M : S.members) {
    if (!M.name)
      break;
    ++Listed;
    Appended += AppendPerVertexMember(Run.members, M.name, M.type, Precision);
  }
  // Storage 0 asks for a plain struct and not an interface block. The list can be cleared straight
  // afterwards because the table holds its own copy.
  SymbolId StructId = Appended == Listed ? declareMemberListType(Run, S.name, 0) : 0;
  ClearMemberList(Run.members);
  if (!StructId)
    return;
  for (const auto &U : S.uniforms) {
    if (!U.name)
      break;
    // The uniform array has an element per light when sized by MaxLights, for example. VF_Used
    // filters each uniform again, since the test above only showed that at least one is named.
    if (U.sizeWord == kNoArray)
      Rows.row(VF_Used, U.name, U.id, GSQ_Uniform, GTS_Struct, GP_None, 0, StructId);
    else
      Rows.sizedRow(VF_Used, U.name, U.id, GSQ_Uniform, GTS_Struct, GP_None, uint32_t(U.sizeWord),
                    StructId);
  }
}

} // namespace

void DeclareFixedFunctionUniforms(BuiltInRun &Run) {
  VariableRows Rows(Run);
  uint32_t Precision = Rows.word(BIPW_FixedFunction);
  // A missing feature or an invalid limit skips one row and the loop goes on. The fixed-function
  // structs follow, after the plain uniforms.
  for (const FixedFunctionUniform &U : FixedFunctionUniforms) {
    if (!Run.available(U.feature))
      continue;
    if (U.sizeWord == kNoArray)
      Rows.row(U.filter, U.name, U.id, GSQ_Uniform, U.type, Precision);
    else
      Rows.sizedRow(U.filter, U.name, U.id, GSQ_Uniform, U.type, Precision, uint32_t(U.sizeWord));
  }
  for (const FixedFunctionStruct &S : FixedFunctionStructs)
    declareFixedFunctionStruct(Rows, S);
}

bool DeclareSubgroupVariables(BuiltInRun &Run) {
  // The stage's input storage.
  static const uint32_t InputStorage[6] = {GSQ_VertexIn,   GSQ_FragmentIn, GSQ_ComputeIn,
                                           GSQ_GeometryIn, GSQ_TessCtrlIn, GSQ_TessEvalIn};
  VariableRows Rows(Run);
  // Tested apart from the stage table, because compute has variables of its own and takes a
  // different storage for the masks.
  bool Compute = Run.stage == BIS_Compute;
  if (Run.available(GLSLFeature::ExtensionOnly,
                    {EXT_KHR_shader_subgroup_basic, EXT_KHR_shader_subgroup_vote,
                     EXT_KHR_shader_subgroup_arithmetic, EXT_KHR_shader_subgroup_ballot,
                     EXT_KHR_shader_subgroup_shuffle, EXT_KHR_shader_subgroup_shuffle_relative,
                     EXT_KHR_shader_subgroup_clustered, EXT_KHR_shader_subgroup_quad})) {
    // Has to come before InputStorage is indexed, as the table has six entries, for stages 0 to 5.
    // On false DeclareBuiltInSymbols skips the subgroup functions and returns false itself.
    if (Run.stage > BIS_TessEvaluation)
      return false;
    if (Compute) {
      // Set for a compute shader as soon as any of the listed extensions is enabled, whether or
      // not the source names a subgroup variable.
      Run.state->computeSubgroupMarks[0] = 1;
      Run.state->computeSubgroupMarks[1] = 1;
      Rows.row(VF_Used, "gl_NumSubgroups", bivar::NumSubgroups, GSQ_ComputeIn, ty::Uint, GP_High);
      Rows.row(VF_Used, "gl_SubgroupID", bivar::SubgroupID, GSQ_ComputeIn, ty::Uint, GP_High);
    }
    Rows.row(VF_Always, "gl_QZMInstanceNum", bivar::QZMInstanceNum, GSQ_None, ty::Uint, GP_High);
    uint32_t Input = InputStorage[Run.stage];
    // Has an input's storage but is also given a 4-byte value from the limit word, so the size the
    // driver states comes with the record.
    DeclareBuiltInVariableIfUsed(Run, "gl_SubgroupSize", bivar::SubgroupSize, Input, ty::Uint,
                                 GP_Medium, 0, 0, 4, Run.limitWord(limit::SubgroupSize));
    Rows.row(VF_Used, "gl_SubgroupInvocationID", bivar::SubgroupInvocationID, Input, ty::Uint,
             GP_Medium);
  }
  // The ballot extension is in the list above too, so enabling it alone gives the size and
  // invocation variables as well as these masks.
  if (Run.available(GLSLFeature::ExtensionOnly, {EXT_KHR_shader_subgroup_ballot})) {
    if (Run.stage > BIS_TessEvaluation)
      return false;
    // The masks of a compute shader are vertex inputs.
    uint32_t Input = Compute ? uint32_t(GSQ_VertexIn) : InputStorage[Run.stage];
    // The Le and Lt masks are declared even when the source does not name them; the other three
    // only on demand.
    static const struct {
      const char *name;
      uint32_t id;
      VariableFilter filter;
    } Masks[] = {{"gl_SubgroupEqMask", bivar::SubgroupEqMask, VF_Used},
                 {"gl_SubgroupGeMask", bivar::SubgroupGeMask, VF_Used},
                 {"gl_SubgroupGtMask", bivar::SubgroupGtMask, VF_Used},
                 {"gl_SubgroupLeMask", bivar::SubgroupLeMask, VF_Always},
                 {"gl_SubgroupLtMask", bivar::SubgroupLtMask, VF_Always}};
    for (const auto &M : Masks)
      Rows.row(M.filter, M.name, M.id, Input, ty::UVec4, GP_High);
  }
  return true;
}

} // namespace pxc

#undef IO_BLOCK_EXTENSIONS
