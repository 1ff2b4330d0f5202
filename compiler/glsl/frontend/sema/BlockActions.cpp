//===- BlockActions.cpp - Actions of interface block declarations ---------===//
//
// uniform B { ... };, uniform B { ... } b; and uniform B { ... } b[n];
// The block's qualifiers are checked and handed to its members, the block
// is built like a struct, and then either its members or its instance
// become variables.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/ParserActions.h"
#include "glsl/frontend/sema/BlockMemberOffsets.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ImplicitBlockArraySizes.h"
#include "glsl/frontend/sema/LayoutEntries.h"
#include "glsl/frontend/sema/LayoutQualifierChecks.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pxc {

namespace {

bool blockIsInOut(uint32_t S) {
  return S == GSQ_VertexOut || S == GSQ_FragmentIn ||
         (S >= GSQ_GeometryIn && S <= GSQ_TessEvalConst);
}

// Whether a member written patch fits a block of the storage: patch
// qualifies the evaluation stage's inputs and the control stage's outputs
// only, as outside a block.
bool patchFitsBlock(uint32_t Stage, uint32_t Storage) {
  if (Stage == BIS_TessControl)
    return Storage == GSQ_TessCtrlOut || Storage == GSQ_TessConstData;
  if (Stage == BIS_TessEvaluation)
    return Storage == GSQ_TessEvalIn || Storage == GSQ_TessEvalConst;
  return false;
}

const char *blockText(const ScannerToken *Token) { return Token && Token->text ? Token->text : ""; }

// A copy of the block's layouts for a member, followed by the member's own,
// into *Out. False only when out of memory.
bool blockMemberLayouts(ParseContext *Context, const LayoutListElement *Block, bool SkipBinding,
                        LayoutListElement *Own, LayoutListElement **Out) {
  LayoutListElement *First = nullptr, **Tail = &First;
  for (const LayoutListElement *N = Block; N; N = N->next) {
    if (SkipBinding && N->id == LQ_Binding)
      continue;
    auto *Copy =
        static_cast<LayoutListElement *>(AllocParserRecord(Context, sizeof(LayoutListElement)));
    if (!Copy)
      return false;
    *Copy = *N;
    Copy->next = nullptr;
    *Tail = Copy;
    Tail = &Copy->next;
  }
  *Tail = Own;
  *Out = First;
  return true;
}

bool hasLayout(const LayoutListElement *List, uint32_t Id, int32_t *Value = nullptr) {
  for (; List; List = List->next)
    if (List->id == Id) {
      if (Value)
        *Value = List->value;
      return true;
    }
  return false;
}

// True where a member is at a component or has a location of its own
// (known once the members' qualifiers are checked).
bool groupsLaidAtMemberWords(const StructMemberGroupList &Groups) {
  for (const StructMemberGroup *G = Groups.first; G; G = G->next) {
    const QualifiedType &T = G->type->type;
    if (G->ownLocation || FindEntryByKey(LQ_Component, T.layoutEntryCount, T.layoutEntries, true))
      return true;
  }
  return false;
}

// A built-in block declared again may add transform feedback placement to
// its output members, and no other layout (a location would move a
// built-in).
bool perVertexMemberLayoutsAllowed(const LayoutListElement *Layouts, uint32_t Storage) {
  if (!Layouts)
    return true;
  if (Storage != GSQ_VertexOut && Storage != GSQ_TessCtrlOut)
    return false;
  for (; Layouts; Layouts = Layouts->next)
    if (Layouts->id != LQ_XfbBuffer && Layouts->id != LQ_XfbOffset && Layouts->id != LQ_XfbStride)
      return false;
  return true;
}

// The block's and every member's qualifiers; the members are updated in
// place. False only when out of memory or on a broken table.
bool checkBlockQualifiers(ParseContext *Context, const ScannerToken *NameToken, TypeQualifierSet &Q,
                          QualifiedType &Block, StructMemberGroupList &Groups) {
  GLSLInfoLog *Log = Context->log;
  const char *Name = blockText(NameToken);
  bool PerVertex = !std::strcmp(Name, "gl_PerVertex");
  // 1. The block's own qualifiers.
  if (!Q.storageSet) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::BlockWithoutStorage);
    Q.storage = GSQ_Uniform;
  }
  uint32_t Storage = Q.storage;
  // Invariance belongs to output variables and block members; a block's
  // own qualifiers are its storage, layouts and memory qualifiers only.
  if (Q.auxiliary || Q.interpolationSet) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::BlockVaryingModifier);
    Q.auxiliary = 0;
  }
  if (Q.memory && Storage != GSQ_Buffer) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::BlockMemoryNotBuffer);
    Q.memory = 0;
  }
  // 2-3. Its layouts; a redeclared gl_PerVertex takes none.
  CheckLayoutQualifiers(Context, NameToken, LDK_Block, Storage, &Q.layouts, nullptr, NameToken);
  if (PerVertex && Q.layouts) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::PerVertexLayout);
    Q.layouts = nullptr;
  }
  bool UniformOrBuffer = Storage == GSQ_Uniform || Storage == GSQ_Buffer;
  bool InOut = blockIsInOut(Storage);
  bool BlockLocation = InOut && hasLayout(Q.layouts, LQ_Location);
  int32_t Stream = Context->defaultStream;
  bool GeometryOut = Storage == GSQ_VertexOut && Context->stage == BIS_Geometry;
  if (GeometryOut)
    hasLayout(Q.layouts, LQ_Stream, &Stream);
  Block.storageQualifier = Storage;
  Block.memoryQualifiers = Q.memory;
  Block.precise = Q.precise;
  // 4. The members.
  int FirstHadLocation = -1;
  for (StructMemberGroup *G = Groups.first; G; G = G->next) {
    QualifiedType &T = G->type->type;
    const TypeQualifierSet *MQ = G->qualifiers;
    const ScannerToken *At = G->typeToken;
    if (IsImageType(T.typeSpecifier))
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberImage);
    if (T.typeSpecifier == GTS_AtomicUint)
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberAtomic);
    // A member is a variable of the block's storage: subroutine, which
    // declares functions or subroutine uniforms, does not fit either.
    if (MQ && (MQ->storageSet || MQ->subroutineSet) && MQ->storage != Storage)
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberStorage);
    bool Patch = MQ && PatchWrittenAlone(*MQ);
    if (Patch && !patchFitsBlock(Context->stage, Storage))
      InfoLogAddDiagAt(Log, At,
                       UniformOrBuffer ? DiagId::BlockMemberVaryingModifier : DiagId::PatchMisused);
    T.storageQualifier = Storage;
    if (Q.precise)
      T.precise = Q.precise;
    uint32_t Interpolation = T.auxiliaryQualifiers & ~uint32_t(AB_Invariant);
    if (Interpolation && !InOut) {
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberVaryingModifier);
      T.auxiliaryQualifiers &= AB_Invariant;
    } else if (InOut && (T.auxiliaryQualifiers & ~uint32_t(0x1f))) {
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberInOutQualifier);
    }
    if (UniformOrBuffer) {
      if (T.typeSpecifier != GTS_Bool)
        T.memberPrecision = T.precision;
      bool FloatScalarOrVector = T.typeSpecifier >= GTS_Float && T.typeSpecifier <= GTS_Float + 3;
      if (Storage == GSQ_Buffer || !FloatScalarOrVector)
        T.precision = GP_High;
    }
    if (T.memoryQualifiers && Storage != GSQ_Buffer) {
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberMemoryNotBuffer);
      T.memoryQualifiers = 0;
    }
    T.memoryQualifiers |= Q.memory;
    // The member's own layouts are checked; the block's, already checked,
    // come first in the member's entries.
    CheckLayoutQualifiers(Context, At, LDK_BlockMember, Storage, &G->layouts, &T, nullptr);
    LayoutListElement *Layouts = nullptr;
    if (!blockMemberLayouts(Context, Q.layouts, UniformOrBuffer, G->layouts, &Layouts))
      return false;
    bool OwnLocation = hasLayout(G->layouts, LQ_Location);
    G->ownLocation = OwnLocation;
    if (InOut && !PerVertex && !BlockLocation) {
      if (FirstHadLocation < 0)
        FirstHadLocation = OwnLocation;
      else if (bool(FirstHadLocation) != OwnLocation)
        InfoLogAddDiagAt(Log, At, DiagId::BlockMemberLocation, Name, FirstHadLocation ? "" : "not");
    }
    if (PerVertex) {
      if (!perVertexMemberLayoutsAllowed(G->layouts, Storage))
        InfoLogAddDiagAt(Log, At, DiagId::PerVertexLayout);
    } else {
      ASTBuildLayoutEntries(Context, At, LDK_BlockMember, Storage, Layouts, &T, nullptr);
    }
    const StructDefinition *Nested = T.typeSpecifier == GTS_Struct && T.structId
                                         ? static_cast<const StructDefinition *>(
                                               SymTabGetData(Context->programTable, T.structId))
                                         : nullptr;
    if (IsSamplerType(T.typeSpecifier) ||
        (Nested && Nested->kind == SK_StructDefinition && (Nested->flags & SF_HasOpaque)))
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberSampler);
    int32_t MemberStream = Stream;
    if (GeometryOut && hasLayout(G->layouts, LQ_Stream, &MemberStream) && MemberStream != Stream)
      InfoLogAddDiagAt(Log, At, DiagId::BlockMemberStream, Name);
    G->layouts = nullptr;
  }
  // A struct member takes its struct's definition for the block's storage,
  // interpolation and layout. Once a member stands at a component, the
  // block lays each member at its own location's words, and a struct
  // member a location for each leaf: its struct takes a variant of its own
  // for that layout. So does every per-vertex and patch block, with or
  // without locations (the fragment stage reads a location per register).
  const bool PerLocation = Storage != GSQ_FragmentIn;
  bool LaidApart = !PerVertex && TakesLocationsApart(Storage) &&
                   (PerLocation || groupsLaidAtMemberWords(Groups));
  for (StructMemberGroup *G = Groups.first; G; G = G->next) {
    QualifiedType &T = G->type->type;
    if (T.typeSpecifier != GTS_Struct || !T.structId)
      continue;
    SymbolId Variant = 0;
    uint32_t FlagWord = 0;
    if (!InstantiateStructForStorage(Context, true, T.structId, Storage, T.auxiliaryQualifiers,
                                     T.layoutEntryCount, T.layoutEntries, &Variant, &FlagWord,
                                     LaidApart))
      return false;
    if (Variant) {
      T.structId = Variant;
      T.blockFlags = FlagWord | (T.blockFlags & 1);
    }
  }
  return true;
}

// A member's locations in a block: those it declares (its own, or
// following the member before) and those the block lays it at.
struct MemberSpan {
  const ScannerToken *Token;
  const QualifiedType *Type;
  int64_t Declared, Laid, Count;
};

// Notes the locations from First to End that no member declares, each run
// of them at Token as Type; false once one is refused.
bool noteUndeclared(ParseContext *Context, const ScannerToken *Token, const QualifiedType &Type,
                    int64_t First, int64_t End, const std::vector<MemberSpan> &Spans) {
  for (int64_t From = First; From < End;) {
    bool Moved = true;
    while (Moved) {
      Moved = false;
      for (const MemberSpan &O : Spans)
        if (O.Declared <= From && From < O.Declared + O.Count) {
          From = O.Declared + O.Count;
          Moved = true;
        }
    }
    if (From >= End)
      break;
    int64_t To = End;
    for (const MemberSpan &O : Spans)
      if (O.Declared > From && O.Declared < To)
        To = O.Declared;
    if (!NoteExplicitLocations(Context, Token, Type, From, uint64_t(To - From), true))
      return false;
    From = To;
  }
  return true;
}

// The locations of an input or output block's members, each from its own
// location or following the member before, from the block's location,
// moved by Shift locations; the members' spans into *Noted if given. False
// when a location was refused; a later element of an array of blocks
// (Shift other than 0) repeats the first's members and stops at its first
// refusal.
bool noteBlockLocations(ParseContext *Context, const ScannerToken *NameToken,
                        const TypeQualifierSet &Q, const StructDefinition &Definition,
                        const StructMemberGroupList &Groups, int64_t Shift = 0,
                        std::vector<MemberSpan> *Noted = nullptr) {
  int32_t BlockLocation = -1;
  hasLayout(Q.layouts, LQ_Location, &BlockLocation);
  int64_t Next = BlockLocation < 0 ? -1 : BlockLocation + Shift;
  // Members laid at their components or own locations are placed as
  // variables are.
  const bool Packed = !BlockLaidAtMemberWords(Definition);
  // Otherwise the members follow one another from the block's location
  // whatever their own; where one lies off its own location it is noted
  // there too for the stages that share one slot table (see below).
  std::vector<MemberSpan> Spans;
  int64_t Laid = Next;
  uint32_t Index = 0;
  bool Accepted = true;
  for (const StructMemberGroup *G = Groups.first; G; G = G->next)
    for (const StructDeclaratorValue *D = G->first; D; D = D->next, ++Index) {
      if (Index >= Definition.memberCount)
        return Accepted;
      const QualifiedType &T = Definition.members[Index].type.type;
      if (G->ownLocation) {
        const LayoutEntry *Own =
            FindEntryByKey(LQ_Location, T.layoutEntryCount, T.layoutEntries, true);
        Next = Own ? Own->value + Shift : -1;
      }
      if (Next < 0)
        continue;
      // A member's own array is no vertex dimension, laid at its
      // components or not.
      uint64_t Count = InterfaceLocationCount(Context, T, true);
      const ScannerToken *Token = D->name ? D->name : NameToken;
      if (!NoteExplicitLocations(Context, Token, T, Next, Count, Packed, !Packed)) {
        Accepted = false;
        if (Shift)
          return false;
      }
      Spans.push_back({Token, &T, Next, Laid, int64_t(Count)});
      Next += int64_t(Count);
      Laid += int64_t(Count);
    }
  if (Noted)
    *Noted = Spans;
  // Vertex outputs and fragment inputs share the slots of their locations,
  // so a declaration at a location a member was laid at would share its
  // registers. Locations the block's own members declare are its own.
  if (!Packed || BlockLocation < 0 || (Q.storage != GSQ_VertexOut && Q.storage != GSQ_FragmentIn))
    return Accepted;
  for (const MemberSpan &S : Spans) {
    if (S.Laid == S.Declared)
      continue;
    if (!noteUndeclared(Context, S.Token, *S.Type, S.Laid, S.Laid + S.Count, Spans)) {
      Accepted = false;
      if (Shift)
        return false;
    }
  }
  return Accepted;
}

// The later elements of an array of vertex output or fragment input
// blocks whose members follow one another (vertex outputs and fragment
// inputs take their slots so), each element the locations of the one
// before moved on by the first element's span. With a location of the
// block's own, the span is the members' locations from it, noted as one
// run but for the locations the first element's members declare (its
// own). Without one, where the members carry theirs (or where the block
// lies at its members' own locations, AtMemberLocations), the span runs
// from the lowest member location to past the highest, as the slots lay
// it.
// Only the spans' locations are read: declaring the instance may have
// moved the members their types point into. Far more notes than any
// interface holds are made as one run.
void noteFollowingElements(ParseContext *Context, const ScannerToken *NameToken,
                           const TypeQualifierSet &Q, const FullySpecifiedType &Variable,
                           const std::vector<MemberSpan> &Spans, bool AtMemberLocations) {
  if (Spans.empty() || (Q.storage != GSQ_VertexOut && Q.storage != GSQ_FragmentIn))
    return;
  int32_t BlockLocation = -1;
  hasLayout(Q.layouts, LQ_Location, &BlockLocation);
  const bool OwnLocation = BlockLocation >= 0 && !AtMemberLocations;
  int64_t First = BlockLocation, End = BlockLocation;
  if (OwnLocation) {
    for (const MemberSpan &S : Spans)
      End += S.Count;
  } else {
    First = INT64_MAX;
    End = 0;
    for (const MemberSpan &S : Spans) {
      First = std::min(First, S.Declared);
      End = std::max(End, S.Declared + S.Count);
    }
  }
  uint64_t Elements = 1;
  for (uint32_t D = 0; D < Variable.type.arrayDimensionCount && Elements <= kVaryingLocationLimit;
       ++D)
    if (Variable.type.arraySizes && Variable.type.arraySizes[D] > 0)
      Elements *= uint64_t(Variable.type.arraySizes[D]);
  const uint64_t Stride = uint64_t(End - First);
  if (Elements < 2 || !Stride || Stride > kVaryingLocationLimit ||
      !CheckVaryingLocationRange(Context, NameToken, First, Stride * Elements))
    return;
  if (OwnLocation) {
    noteUndeclared(Context, NameToken, Variable.type, First + int64_t(Stride),
                   First + int64_t(Stride * Elements), Spans);
    return;
  }
  constexpr uint64_t MaxNotes = 4096;
  if (Elements * Spans.size() > MaxNotes) {
    NoteExplicitLocations(Context, NameToken, Variable.type, First + int64_t(Stride),
                          Stride * (Elements - 1), true);
    return;
  }
  for (uint64_t E = 1; E < Elements; ++E)
    for (const MemberSpan &S : Spans)
      if (!NoteExplicitLocations(Context, NameToken, Variable.type,
                                 S.Declared + int64_t(E * Stride), uint64_t(S.Count), true))
        return;
}

// The later elements of an array of blocks (an array of arrays of them
// element after element, the last index fastest; in the arrayed stages
// a vertex's own array of them): each one laid at its members'
// components its block's locations on from the element before, and so
// the packed ones (see above).
void noteLaterElements(ParseContext *Context, const ScannerToken *NameToken,
                       const TypeQualifierSet &Q, SymbolId Id, const StructMemberGroupList &Groups,
                       const ParseTreeNode *Leaf, const std::vector<MemberSpan> &Spans) {
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Id));
  auto *Variable = Leaf->symbolId ? static_cast<const FullySpecifiedType *>(
                                        SymTabGetData(Context->programTable, Leaf->symbolId))
                                  : nullptr;
  if (!Definition || Definition->kind != SK_StructDefinition || !Variable ||
      Variable->kind != SK_Variable || !Variable->type.arraySizes)
    return;
  // An array of arrays of blocks at their members' own locations steps
  // the span noted there too.
  if (!BlockHasMemberAtComponent(*Definition) &&
      (!Definition->memberLocated || Variable->type.arrayDimensionCount != 1)) {
    noteFollowingElements(Context, NameToken, Q, *Variable, Spans, Definition->memberLocated);
    return;
  }
  // Far more locations than any register file holds are refused before
  // each element is noted against all the others.
  constexpr int64_t MaxLocations = 4096;
  const int64_t Stride = BlockElementLocations(*Definition, Context->programTable);
  int64_t Elements = 1;
  const uint32_t Outer = IsPerVertexStorage(Q.storage) ? 1 : 0;
  for (uint32_t D = Outer; D < Variable->type.arrayDimensionCount && Elements <= MaxLocations; ++D)
    Elements *= std::max<int64_t>(Variable->type.arraySizes[D], 0);
  uint32_t First = 0;
  if (!Stride)
    return;
  const bool Laid = BlockMemberWords(*Definition, Context->programTable, nullptr, &First);
  if (Laid && Elements > 0 &&
      !CheckVaryingLocationRange(Context, NameToken, First, uint64_t(Stride) * uint64_t(Elements)))
    return;
  if (Elements > MaxLocations / Stride || !Laid) {
    // Without a member at a component no element can meet a variable at
    // one: the elements are noted as one run, as an array of arrays is.
    if (!BlockHasMemberAtComponent(*Definition))
      noteFollowingElements(Context, NameToken, Q, *Variable, Spans, Definition->memberLocated);
    else
      InfoLogAddDiagAt(Context->log, NameToken, DiagId::LayoutComponentUnsupported, "component");
    return;
  }
  for (int64_t E = 1; E < Elements; ++E)
    if (!noteBlockLocations(Context, NameToken, Q, *Definition, Groups, E * Stride))
      return;
}

bool declareBlock(ParseContext *Context, ParserValue &Result, ParserValue *Rhs,
                  ScannerToken *Instance, const ArraySpecifierValue *InstanceArray) {
  GLSLInfoLog *Log = Context->log;
  Result.value = nullptr;
  auto *Q = static_cast<TypeQualifierSet *>(Rhs[0].value);
  auto *Groups = static_cast<StructMemberGroupList *>(Rhs[3].value);
  ScannerToken *NameToken = Rhs[1].token;
  if (!Q || !Groups)
    return CountInternalError(Log);
  uint32_t Storage = Q->storageSet ? Q->storage : uint32_t(GSQ_Uniform);
  bool UnsizedInstance = InstanceArray && InstanceArray->first && !InstanceArray->first->size;
  if (!CheckInterfaceBlockSupport(Context, NameToken, Storage, true, Instance != nullptr,
                                  UnsizedInstance))
    return false;
  ArraySpecifierValue FirstOnly = {};
  if (InstanceArray && InstanceArray->count > 1 &&
      (ContextApi(Context) == 1 ||
       !ContextFeatureAvailable(Context, GLSLFeature::ArraysOfArrays))) {
    InfoLogAddDiagAt(Log, NameToken, DiagId::BlockArrayOfArrays);
    FirstOnly = {InstanceArray->first, InstanceArray->first, 1};
    InstanceArray = &FirstOnly;
  }
  const char *Name = blockText(NameToken);
  QualifiedType Block = {};
  Block.typeSpecifier = GTS_Struct;
  Block.blockFlags = 1;
  if (!checkBlockQualifiers(Context, NameToken, *Q, Block, *Groups))
    return false;
  Storage = Q->storage;
  // A block named "gl_..." can only be a built-in one declared again; it
  // changes the built-in and makes no node.
  bool BuiltInName = !std::strncmp(Name, "gl_", 3);
  if (BuiltInName && !ASTCheckPerVertexRedeclaration(Context, Context->stage, NameToken, Storage,
                                                     Instance, InstanceArray))
    return true;
  ASTBuildLayoutEntries(Context, NameToken, LDK_Block, Storage, Q->layouts, &Block, Name);
  SymbolId Id =
      BuildStructType(Context, true, Instance != nullptr, Name, &Block, Groups, NameToken, nullptr);
  if (BuiltInName)
    return true;
  if (!Id)
    return false;
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Id));
  if (!Definition || Definition->kind != SK_StructDefinition)
    return CountInternalError(Log);
  CheckBlockMemberOffsets(Context, *Definition, *Groups, Instance != nullptr);
  NoteImplicitlySizedBlock(Context, Id, NameToken, *Groups);
  // The later stages lay a block's members at their components each in
  // its own words, all located (a structure member a location for each
  // leaf), once per block (or per vertex of an arrayed stage's per-vertex
  // block). (Elsewhere the member's own check refused its component.) A
  // block laid at its members' own locations alone takes no check here:
  // its members' location checks refuse a member without one or past the
  // limit.
  const bool PerVertex = IsPerVertexStorage(Storage);
  bool FarMember = false;
  if (TakesLocationsApart(Storage) && BlockHasMemberAtComponent(*Definition)) {
    uint32_t First = 0;
    const int32_t Beyond = BlockMemberLocationBeyondLimit(*Definition);
    FarMember = Beyond >= 0;
    if (FarMember)
      InfoLogAddDiagAt(Log, NameToken, DiagId::UniformLocationRange,
                       static_cast<long long>(kVaryingLocationLimit - 1),
                       static_cast<long long>(Beyond), static_cast<long long>(Beyond));
    else if (!BlockMemberWords(*Definition, Context->programTable, nullptr, &First) ||
             (InstanceArray && InstanceArray->count > (PerVertex ? 1u : 0u) &&
              !BlockElementLocations(*Definition, Context->programTable)))
      InfoLogAddDiagAt(Log, NameToken, DiagId::LayoutComponentUnsupported, "component");
  }
  // A member refused by its location already is not noted again.
  std::vector<MemberSpan> Spans;
  const bool Noted = blockIsInOut(Storage) && !FarMember &&
                     noteBlockLocations(Context, NameToken, *Q, *Definition, *Groups, 0, &Spans);
  if (Instance) {
    DeclaredType Type = {};
    Type.type = Block;
    Type.type.structId = Id;
    Type.type.blockFlags = 1;
    ParseTreeNode *Leaf = DeclareSingleVariable(Context, &Type, Instance, InstanceArray, false);
    ParseTreeNode *Node = Leaf ? ASTCreateNode(Context, PNK_Declaration, Instance) : nullptr;
    if (!Node || !ASTAddChild(Log, Node, Leaf))
      return false;
    // A vertex's own array of blocks at their members' components is laid
    // so too.
    if (Noted && InstanceArray &&
        (!PerVertex || (InstanceArray->count > 1 && BlockHasMemberAtComponent(*Definition))))
      noteLaterElements(Context, NameToken, *Q, Id, *Groups, Leaf, Spans);
    Result.value = Node;
    return true;
  }
  // Without an instance name every member is a variable of its own.
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_StatementList, NameToken);
  if (!Node)
    return false;
  uint32_t Index = 0;
  for (StructMemberGroup *G = Groups->first; G; G = G->next)
    for (StructDeclaratorValue *D = G->first; D; D = D->next, ++Index) {
      if (Index >= Definition->memberCount)
        return CountInternalError(Log);
      DeclaredType Type = {};
      Type.type = Definition->members[Index].type.type;
      Type.type.blockMember = Id;
      Type.type.blockFlags = 0;
      // The member's sizes were evaluated with the block; only an inner
      // dimension left unsized is refused here.
      bool LastOfBuffer =
          Type.type.storageQualifier == GSQ_Buffer && Index + 1 == Definition->memberCount;
      ParseTreeNode *Leaf =
          DeclareSingleVariable(Context, &Type, D->name, nullptr, false, LastOfBuffer);
      if (!Leaf || !ASTAddChild(Log, Node, Leaf))
        return false;
      // The table may have moved: fetch the definition again.
      Definition = static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Id));
      if (!Definition)
        return CountInternalError(Log);
    }
  Result.value = Node;
  return true;
}

} // namespace

bool ActBlockDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declareBlock(Context, Result, Rhs, nullptr, nullptr);
}

bool ActNamedBlockDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declareBlock(Context, Result, Rhs, Rhs[5].token, nullptr);
}

bool ActArrayBlockDeclaration(ParseContext *Context, ParserValue &Result, ParserValue *Rhs) {
  return declareBlock(Context, Result, Rhs, Rhs[5].token,
                      static_cast<const ArraySpecifierValue *>(Rhs[6].value));
}

} // namespace pxc
