//===- PXInterfaceRegisters.cpp - Registers of graphics interface variables ===//
//
// A shader's inputs, outputs and resources are module variables in address
// spaces of their own. Each gets a register class, number and channels here,
// chosen by its address space, its decorations and the module's packing and
// redirection markers. The variable's pointer becomes the immediate 0 of
// pointer class 2, so accesses through it are accesses of the returned
// registers. Resources and located variables the driver binds are entered
// as inputs of the kernel; fragment outputs as its outputs.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXFunctionWriter.h"

#include "builtins/core/TextureSuffixMap.h"
#include "pxwriter/AttributeLocationRuns.h"
#include "pxwriter/BlockMemberRuns.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXGraphicsDataType.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXSwizzles.h"
#include "pxwriter/SplitUniformArrays.h"
#include "pxwriter/UniformBlockBanks.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/SpvDecorations.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <map>
#include <optional>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Decorations the placement reads.
enum : unsigned {
  DecorationBindingIndex = SpvBindingDecoration,
  DecorationBindingPair = 10,
  DecorationBindingSet = 12,
  DecorationSeparateSampler = 57,
  DecorationLocation = 63,
  DecorationLocationBound = 64,
  GLSLLayoutLocation = 7,
  GLSLLayoutComponent = 66,
};

// Register classes of interface variables.
enum : uint32_t {
  RedirectedClass = 0,
  VertexInputClass = 1,
  PerControlPointClass = 6,
  VertexOutputClass = 7,
  FragmentInputClass = 8,
  FragmentOutputClass = 9,
  PatchClass = 13,
  SharedBuiltInClass = 14,
  PairedSamplerClass = 16,
  UnboundResourceClass = 17,
  BoundResourceClass = 19,
  SetClassBase = 33,
};

// The swizzle of Count (at most 4) channels from Channel on.
uint16_t channelsFrom(uint32_t Channel, uint32_t Count) {
  unsigned Mask = ((1u << std::min<uint32_t>(Count, 4)) - 1) << Channel;
  return PXFunctionWriter::maskToSwizzle(Mask & 0xF);
}

uint64_t arrayLengthOf(Type *T) {
  uint64_t Length = 1;
  while (auto *A = dyn_cast<ArrayType>(T)) {
    Length *= A->getNumElements();
    T = A->getElementType();
  }
  return Length;
}

// The pad members that fill an array element, a matrix column or a block's
// gap between members to whole locations. The code generator's own test
// lies above this layer, so the names are matched here again.
bool isPadType(Type *T) {
  auto *S = dyn_cast<StructType>(T);
  return S && S->hasName() && (S->getName().startswith("pd") || S->getName().startswith("dpd"));
}

// Appends the runs of words of T, from word Offset on, that hold data:
// the pads of elements and columns placed a location each hold none.
// Types nested deeper, or arrays longer, than a location group's
// variables are counted as data throughout.
void appendDataWords(Type *T, uint64_t Offset, const TypeSizeInfo &Sizes,
                     SmallVectorImpl<std::pair<uint64_t, uint64_t>> &Runs, unsigned Depth = 0) {
  constexpr unsigned MaxDepth = 8;
  constexpr uint64_t MaxElements = 256;
  if (isPadType(T))
    return;
  auto *A = dyn_cast<ArrayType>(T);
  auto *S = dyn_cast<StructType>(T);
  if (Depth < MaxDepth && A && A->getNumElements() <= MaxElements) {
    const uint64_t Step = Sizes.getNumDwords(A->getElementType());
    for (uint64_t I = 0; I < A->getNumElements(); ++I)
      appendDataWords(A->getElementType(), Offset + I * Step, Sizes, Runs, Depth + 1);
    return;
  }
  if (Depth < MaxDepth && S) {
    for (Type *Member : S->elements()) {
      appendDataWords(Member, Offset, Sizes, Runs, Depth + 1);
      Offset += Sizes.getNumDwords(Member);
    }
    return;
  }
  const uint64_t Words = Sizes.getNumDwords(T);
  if (!Runs.empty() && Runs.back().second == Offset)
    Runs.back().second += Words;
  else if (Words)
    Runs.push_back({Offset, Offset + Words});
}

// One variable's placement; the register operand is built from these.
struct Placement {
  uint32_t registerClass = 0;
  uint32_t count = 0;
  uint32_t number = 0;
  uint16_t swizzle = PXSwz_XYZW;
  const PXOperand *index = nullptr;
  bool listed = false;
};

class InterfacePlacer {
public:
  InterfacePlacer(PXFunctionWriter &Writer, GlobalVariable &G)
      : writer(Writer), factory(Writer.getOperandFactory()), global(G), module(Writer.getModule()) {
  }

  const PXOperand *place();

private:
  bool decoration(unsigned Number, unsigned *Value = nullptr) const {
    return getSpvDecoration(&global, Number, Value);
  }
  bool marked(StringRef Name) const { return module.getNamedMetadata(Name) != nullptr; }
  bool glslLayout(unsigned Code, unsigned &Value) const;
  bool glslBlockAtComponents(unsigned *FirstLocation) const;
  bool glslLocation(unsigned &Registers) const {
    return glslBlockAtComponents(&Registers) || glslLayout(GLSLLayoutLocation, Registers);
  }
  // Component 0 is where a varying starts without one.
  bool glslHasComponent() const {
    unsigned Component = 0;
    return (glslLayout(GLSLLayoutComponent, Component) && Component) ||
           glslBlockAtComponents(nullptr);
  }
  unsigned glslComponent() const {
    unsigned Component = 0;
    return glslLayout(GLSLLayoutComponent, Component) && Component < 4 ? Component : 0;
  }
  void placeAtLocation(Placement &P, unsigned Registers);
  uint64_t attributeSpan() const;
  // CounterClass is the class whose counter the inputs placed otherwise
  // take their registers from.
  bool placeAtAttributeRank(Placement &P, unsigned CounterClass);
  bool placeInAttributeRegister(Placement &P);
  bool placeInLocationGroup(Placement &P);
  bool placeInBlockRun(Placement &P);
  uint64_t runOfWords(const Placement &P, uint64_t Words,
                      function_ref<std::optional<uint64_t>(const GlobalVariable &)> WordInRun);
  bool locationGroupRuns(SmallVectorImpl<std::pair<uint64_t, uint64_t>> &Runs) const;
  static uint64_t compactLocation(ArrayRef<std::pair<uint64_t, uint64_t>> Runs, uint64_t Location);
  bool sharesPlacedWords(const Placement &P);
  // The variable of address space Space, other than this one, whose
  // storage operand of register kind Kind Op is; null for any other
  // operand.
  const GlobalVariable *otherPlaced(const PXOperand &Op, uint32_t Kind, unsigned Space) const {
    const auto *Other = dyn_cast_or_null<GlobalVariable>(Op.value);
    if (!Other || Other == &global || Op.registerKind != Kind ||
        Op.pointerClass != PXPC_OperandStorage || Other->getAddressSpace() != Space)
      return nullptr;
    return Other;
  }
  uint64_t locationSpan(GlobalVariable &G, uint32_t Words) const;
  // Components per register of a class: kinds 12 and 23 count single
  // components.
  static uint32_t registerWidth(uint32_t Class) {
    uint32_t Kind = getRegisterKind(Class);
    return Kind == PXRK_PerDword12 || Kind == PXRK_PerDword23 ? 1 : 4;
  }
  void placeGenerally(Placement &P, bool Pack, bool Pad);
  void placeFromOutputCounter(Placement &P);
  void placeResource(Placement &P);
  void placeComputeInput(Placement &P);
  // Whether G, a GLSL constant-space global, is a uniform block the driver
  // binds as a constant buffer of its own (an array of them a buffer an
  // element); Bank is its (first element's) binding and Words the words of
  // one block. Only blocks carry a binding among those globals (samplers
  // and images are placed as resources), so the binding alone tells.
  bool glslUniformBlockBank(unsigned &Bank, uint32_t &Words) const;
  // An element of a split uniform array of structures holding samplers,
  // laid out with the array's other elements; false for other globals.
  bool placeSplitArrayElement(Placement &P);
  uint32_t dataType() const;

  PXFunctionWriter &writer;
  PXOperandFactory &factory;
  GlobalVariable &global;
  Module &module;
};

void InterfacePlacer::placeGenerally(Placement &P, bool Pack, bool Pad) {
  uint32_t K = registerWidth(P.registerClass);
  uint32_t Counter = factory.getClassCounter(P.registerClass);
  uint32_t Channel = Counter % K;
  if (Pack && P.count < 4 && Channel + P.count <= K) {
    P.number = Counter / K;
    P.swizzle = channelsFrom(Channel, P.count);
    factory.advanceClassCounter(P.registerClass, uint64_t(Counter) + P.count);
    return;
  }
  uint64_t Start = (uint64_t(Counter) + K - 1) / K * K;
  P.number = static_cast<uint32_t>(Start / K);
  P.swizzle = swizzleForCount(P.count);
  uint64_t Advance = Pad ? (uint64_t(P.count) + 3) / 4 * 4 : P.count;
  factory.advanceClassCounter(P.registerClass, Start + Advance);
}

// A GLSL variable carries its layout entries on the same node as triples
// {code, value, set}; a declared location (in registers) is the set entry
// of code 7, the channel it starts at the set entry of code 66. Unset
// entries hold defaults the source never wrote.
static bool glslLayoutOf(const NamedMDNode *Node, unsigned LayoutCode, unsigned &Result) {
  const MDNode *Entries =
      Node && Node->getNumOperands() ? getNodeOperand(Node->getOperand(0), 2) : nullptr;
  for (unsigned I = 0; Entries && I < Entries->getNumOperands(); ++I) {
    const auto *Entry = dyn_cast_or_null<MDNode>(Entries->getOperand(I).get());
    const MDString *Code = getStringOperand(Entry, 0);
    const MDString *Value = getStringOperand(Entry, 1);
    const MDString *Set = getStringOperand(Entry, 2);
    unsigned Number = 0;
    if (Code && Value && Set && Set->getString() == "1" &&
        parseDecimalU32(Code->getString(), Number) && Number == LayoutCode)
      return parseDecimalU32(Value->getString(), Result);
  }
  return false;
}

bool InterfacePlacer::glslLayout(unsigned LayoutCode, unsigned &Result) const {
  return writer.getAPIKind() == API_GLSL &&
         glslLayoutOf(getSpvDecorationNode(&global), LayoutCode, Result);
}

// A block with a member at a component lays each member at its own
// location's word from the block's first location, which it is placed
// at; its members' entries are on the nodes named after the block's and
// the member's element. False for any other variable.
bool InterfacePlacer::glslBlockAtComponents(unsigned *FirstLocation) const {
  const NamedMDNode *Node = getSpvDecorationNode(&global);
  if (!Node || writer.getAPIKind() != API_GLSL)
    return false;
  // An array of such blocks is placed from its first element's location;
  // each element wraps the block, whose members' nodes are named after
  // the wrapper's.
  Type *Element = global.getValueType();
  const char *Wrapped = "";
  if (auto *Array = dyn_cast<ArrayType>(Element)) {
    auto *Wrapper = dyn_cast<StructType>(Array->getElementType());
    Element = Wrapper && Wrapper->getNumElements() == 1 ? Wrapper->getElementType(0) : nullptr;
    Wrapped = ".X.0";
  }
  auto *Struct = dyn_cast_or_null<StructType>(Element);
  if (!Struct)
    return false;
  bool AtComponent = false;
  std::optional<unsigned> First;
  for (unsigned I = 0; I < Struct->getNumElements(); ++I) {
    const NamedMDNode *Member =
        module.getNamedMetadata(Twine(Node->getName()) + Wrapped + "." + Twine(I));
    unsigned Value = 0;
    AtComponent |= glslLayoutOf(Member, GLSLLayoutComponent, Value);
    if (glslLayoutOf(Member, GLSLLayoutLocation, Value) && (!First || Value < *First))
      First = Value;
  }
  if (!AtComponent || !First)
    return false;
  if (FirstLocation)
    *FirstLocation = *First;
  return true;
}

// A fragment input or output at its declared location: the registers from
// its channel there on, the class counter moved past them so that a
// variable placed generally later cannot share them.
void InterfacePlacer::placeAtLocation(Placement &P, unsigned Registers) {
  const unsigned Channel = glslComponent();
  P.number = Registers;
  P.swizzle = Channel ? rotatedSwizzle(Channel, P.count) : swizzleForCount(P.count);
  // At a component, the pads after the last element's data would reach
  // into a register of their own: they take none.
  SmallVector<std::pair<uint64_t, uint64_t>, 4> Data;
  if (Channel)
    appendDataWords(global.getValueType(), 0, writer.getTypeSizeInfo(), Data);
  const uint64_t Words = Data.empty() ? P.count : Data.back().second;
  // Nor are they written outputs: the render target after the last
  // element is not the array's.
  if (P.registerClass == FragmentOutputClass)
    P.count = static_cast<uint32_t>(Words);
  const uint64_t End = uint64_t(Registers) * 4 + (Words + Channel + 3) / 4 * 4;
  if (factory.getClassCounter(P.registerClass) < End)
    factory.advanceClassCounter(P.registerClass, End);
}

// The registers a located vertex input takes from its location on: one
// per location, from its component on; an array element or a matrix
// column takes a location of its own, and the pads after the last one
// take none.
uint64_t InterfacePlacer::attributeSpan() const {
  SmallVector<std::pair<uint64_t, uint64_t>, 4> Data;
  appendDataWords(global.getValueType(), 0, writer.getTypeSizeInfo(), Data);
  const uint64_t Words = Data.empty() ? 0 : Data.back().second;
  return std::max<uint64_t>(1, (glslComponent() + Words + 3) / 4);
}

// The driver fetches the attribute of each location the program's inputs
// take into the input register of that location's rank among them, so a
// GLSL input is read from its location's rank among the locations the code
// generator lists: those of inputs the code no longer reads count too, and
// the inputs at the components of one location share its register. The
// class counter moves past every listed location, so the inputs placed
// generally (the built-ins) follow them all. False, with nothing placed,
// for a module without the list (made before it was kept) or an input
// without a location.
bool InterfacePlacer::placeAtAttributeRank(Placement &P, unsigned CounterClass) {
  const AttributeLocationRuns &Runs = writer.getAttributeLocationRuns();
  if (!Runs.listed())
    return false;
  const uint64_t Taken = Runs.locations();
  if (factory.getClassCounter(CounterClass) < 4 * Taken)
    factory.advanceClassCounter(CounterClass, 4 * Taken);
  unsigned Location = 0;
  if (!glslLayout(GLSLLayoutLocation, Location))
    return false;
  const unsigned Channel = glslComponent();
  P.number = static_cast<uint32_t>(std::min<uint64_t>(Runs.rankOf(Location), UINT32_MAX));
  P.swizzle = Channel ? rotatedSwizzle(Channel, P.count) : swizzleForCount(P.count);
  return true;
}

// A located vertex input whose locations meet those of an input at a
// component: each location's attribute is fetched into one register, so
// the inputs at its components share it, each from its own channels. The
// inputs whose locations meet, directly or through one another, lie in
// one run of registers, a location each, which the first of them placed
// opens at the next register. False, with nothing placed, for an input
// without a location or one whose locations meet no input at a component.
bool InterfacePlacer::placeInAttributeRegister(Placement &P) {
  unsigned Location = 0;
  if (!glslLocation(Location))
    return false;
  struct Located {
    GlobalVariable *global;
    uint64_t first, end;
    bool atComponent;
  };
  auto AtComponentOf = [&](GlobalVariable &G) {
    unsigned Component = 0;
    return G.getAddressSpace() == addrspace::VertexInput &&
           InterfacePlacer(writer, G).glslLayout(GLSLLayoutComponent, Component);
  };
  if (none_of(module.globals(), AtComponentOf))
    return false;
  SmallVector<Located, 8> Inputs;
  for (GlobalVariable &G : module.globals()) {
    InterfacePlacer Placer(writer, G);
    unsigned First = 0, Component = 0;
    if (G.getAddressSpace() == addrspace::VertexInput && Placer.glslLocation(First))
      Inputs.push_back({&G, First, First + Placer.attributeSpan(),
                        Placer.glslLayout(GLSLLayoutComponent, Component)});
  }
  // The run of locations that meet this input's, grown until no other
  // input meets it.
  uint64_t First = Location, End = Location + attributeSpan();
  bool AtComponent = false;
  for (bool Grown = true; Grown;) {
    Grown = false;
    AtComponent = false;
    for (const Located &I : Inputs) {
      if (I.end <= First || End <= I.first)
        continue;
      AtComponent |= I.atComponent;
      if (I.first < First || End < I.end) {
        First = std::min(First, I.first);
        End = std::max(End, I.end);
        Grown = true;
      }
    }
  }
  if (!AtComponent)
    return false;
  const unsigned Channel = glslComponent();
  P.swizzle = Channel ? rotatedSwizzle(Channel, P.count) : swizzleForCount(P.count);
  const uint32_t Kind = getRegisterKind(P.registerClass);
  for (const PXOperand *Op : factory.getOperands()) {
    const auto *Other = dyn_cast_or_null<GlobalVariable>(Op->value);
    if (!Other || Other == &global || Op->registerKind != Kind ||
        Op->pointerClass != PXPC_OperandStorage)
      continue;
    const Located *Placed = find_if(Inputs, [&](const Located &I) { return I.global == Other; });
    if (Placed == Inputs.end() || Placed->end <= First || End <= Placed->first)
      continue;
    P.number = static_cast<uint32_t>(Op->registerNumber + Location - Placed->first);
    return true;
  }
  const uint64_t Start = (uint64_t(factory.getClassCounter(P.registerClass)) + 3) / 4 * 4;
  P.number = static_cast<uint32_t>(Start / 4 + (Location - First));
  factory.advanceClassCounter(P.registerClass, Start + 4 * (End - First));
  return true;
}

// The locations a GLSL vertex output takes from its own on: four
// components each from its component, an array's elements one after
// another.
uint64_t InterfacePlacer::locationSpan(GlobalVariable &G, uint32_t Words) const {
  const uint64_t Elements = arrayLengthOf(G.getValueType());
  const uint64_t PerElement = Elements ? (Words + Elements - 1) / Elements : Words;
  if (G.getValueType()->isArrayTy())
    return Elements * ((PerElement + 3) / 4);
  return (uint64_t(InterfacePlacer(writer, G).glslComponent()) + Words + 3) / 4;
}

// The runs of locations the located vertex outputs take, in order and
// merged where they meet. False for a module without an output at a
// component, whose located outputs are placed one after another.
bool InterfacePlacer::locationGroupRuns(
    SmallVectorImpl<std::pair<uint64_t, uint64_t>> &Runs) const {
  bool Components = false;
  const TypeSizeInfo &Sizes = writer.getTypeSizeInfo();
  for (GlobalVariable &Other : module.globals()) {
    InterfacePlacer Placer(writer, Other);
    unsigned OtherLocation = 0;
    if (Other.getAddressSpace() != addrspace::VertexOutput || !Placer.glslLocation(OtherLocation))
      continue;
    Components |= Placer.glslHasComponent();
    const uint64_t Span = locationSpan(Other, Sizes.getNumDwords(Other.getValueType()));
    Runs.push_back({OtherLocation, OtherLocation + std::max<uint64_t>(Span, 1)});
  }
  if (!Components)
    return false;
  llvm::sort(Runs);
  size_t Kept = 0;
  for (const auto &Run : Runs) {
    if (Kept && Run.first <= Runs[Kept - 1].second)
      Runs[Kept - 1].second = std::max(Runs[Kept - 1].second, Run.second);
    else
      Runs[Kept++] = Run;
  }
  Runs.resize(Kept);
  return true;
}

// The register of Location among the taken ones: the locations no output
// takes take no register, so a high location is kept within the output
// words as a plain varying is.
uint64_t InterfacePlacer::compactLocation(ArrayRef<std::pair<uint64_t, uint64_t>> Runs,
                                          uint64_t Location) {
  uint64_t Before = 0;
  for (const auto &Run : Runs) {
    if (Location < Run.second)
      return Before + (Location > Run.first ? Location - Run.first : 0);
    Before += Run.second - Run.first;
  }
  return Before;
}

// A vertex output of a module that places outputs at components: the
// outputs that share a location must lie in one run of words, each at its
// component, for the location's slot to hold them all. So the taken
// locations get a register each, in order, from a region the first
// located output placed opens at the next multiple of four, and every
// located output takes word 4 x its location's register + component of it.
// False, with nothing placed, for an output without a location or a
// module without components.
bool InterfacePlacer::placeInLocationGroup(Placement &P) {
  unsigned Location = 0;
  if (!glslLocation(Location))
    return false;
  SmallVector<std::pair<uint64_t, uint64_t>, 8> Runs;
  if (!locationGroupRuns(Runs))
    return false;
  const uint64_t Region =
      runOfWords(P, 4 * compactLocation(Runs, UINT64_MAX),
                 [&](const GlobalVariable &Other) -> std::optional<uint64_t> {
                   InterfacePlacer Placed(writer, const_cast<GlobalVariable &>(Other));
                   unsigned OtherLocation = 0;
                   if (!Placed.glslLocation(OtherLocation))
                     return std::nullopt;
                   return compactLocation(Runs, OtherLocation) * 4 + Placed.glslComponent();
                 });
  P.number = static_cast<uint32_t>(Region + compactLocation(Runs, Location) * 4 + glslComponent());
  P.swizzle = swizzleForCount(P.count);
  return true;
}

// The first word of the run of words a group of variables lies in, which
// the first of them placed opened: WordInRun gives a placed variable's
// word in the run, none for one outside the group. When none is placed
// yet, a run of Words opens at the class's next location.
uint64_t InterfacePlacer::runOfWords(
    const Placement &P, uint64_t Words,
    function_ref<std::optional<uint64_t>(const GlobalVariable &)> WordInRun) {
  const uint32_t Kind = getRegisterKind(P.registerClass);
  const uint32_t Width = registerWidth(P.registerClass);
  for (const PXOperand *Op : factory.getOperands()) {
    const GlobalVariable *Other = otherPlaced(*Op, Kind, global.getAddressSpace());
    const std::optional<uint64_t> Word = Other ? WordInRun(*Other) : std::nullopt;
    const uint64_t At = uint64_t(Op->registerNumber) * Width;
    if (Word && At >= *Word)
      return At - *Word;
  }
  const uint64_t Start = (uint64_t(factory.getClassCounter(P.registerClass)) + 3) / 4 * 4;
  factory.advanceClassCounter(P.registerClass, Start + Words);
  return Start;
}

// A member of a block without an instance name that the code generator
// lists: the block's members lie in one run of words, each at its word in
// the block, as the block with the name lies. The first member placed
// opens the run at the next location, the others follow it; the words of
// members the code never writes stay the block's. False, with nothing
// placed, for any other variable.
bool InterfacePlacer::placeInBlockRun(Placement &P) {
  const BlockMemberRuns &Runs = writer.getBlockMemberRuns();
  const BlockMemberRuns::Entry *Member = Runs.find(global);
  if (!Member)
    return false;
  const uint64_t Run =
      runOfWords(P, Member->words, [&](const GlobalVariable &Other) -> std::optional<uint64_t> {
        const BlockMemberRuns::Entry *OtherMember = Runs.find(Other);
        if (!OtherMember || OtherMember->block != Member->block)
          return std::nullopt;
        return OtherMember->word;
      });
  P.number = static_cast<uint32_t>((Run + Member->word) / registerWidth(P.registerClass));
  P.swizzle = swizzleForCount(P.count);
  return true;
}

// A block's members lie one after another unless it is laid at its
// members' components, so a located output narrower than its locations
// may reach words another output takes at a component; the pads of
// elements, columns and such a block's gaps are free for that output.
// Reports the first output placed on P's words as an internal error: the
// two must not be written to the same words.
bool InterfacePlacer::sharesPlacedWords(const Placement &P) {
  const uint32_t Kind = getRegisterKind(P.registerClass);
  const TypeSizeInfo &Sizes = writer.getTypeSizeInfo();
  SmallVector<std::pair<uint64_t, uint64_t>, 4> Own;
  appendDataWords(global.getValueType(), P.number, Sizes, Own);
  for (const PXOperand *Op : factory.getOperands()) {
    const GlobalVariable *Other = otherPlaced(*Op, Kind, addrspace::VertexOutput);
    if (!Other)
      continue;
    SmallVector<std::pair<uint64_t, uint64_t>, 4> Theirs;
    appendDataWords(Other->getValueType(), Op->registerNumber, Sizes, Theirs);
    const bool Meet = any_of(Own, [&](const std::pair<uint64_t, uint64_t> &A) {
      return any_of(Theirs, [&](const std::pair<uint64_t, uint64_t> &B) {
        return A.first < B.second && B.first < A.second;
      });
    });
    if (Meet) {
      writer.reportInternalError("the located vertex outputs \"" + global.getName() + "\" and \"" +
                                 Other->getName() + "\" share output words");
      return true;
    }
  }
  return false;
}

// Redirected inputs and outputs share the fragment outputs' counter.
void InterfacePlacer::placeFromOutputCounter(Placement &P) {
  uint64_t Start = (uint64_t(factory.getClassCounter(FragmentOutputClass)) + 3) / 4 * 4;
  P.registerClass = RedirectedClass;
  P.number = static_cast<uint32_t>(Start / 4);
  P.swizzle = swizzleForCount(P.count);
  factory.advanceClassCounter(FragmentOutputClass, Start + P.count);
}

// The elements of a split uniform array lie one after another among the
// default words, element 0 from a register boundary and each a whole
// number of registers after the one before, as one array's would, read
// or not: the interface table names them there, and a dynamic index reads
// element i that stride times i after element 0.
bool InterfacePlacer::placeSplitArrayElement(Placement &P) {
  SplitUniformArrayElement Element;
  if (writer.getAPIKind() != API_GLSL ||
      !writer.getSplitUniformArrays().find(global.getName(), Element))
    return false;
  const uint64_t Stride = (uint64_t(P.count) + 3) / 4 * 4;
  std::map<std::string, uint32_t> &Starts = writer.records().getMemoryState().splitArrayStarts;
  auto Start = Starts.find(Element.first);
  if (Start == Starts.end()) {
    const uint64_t Begin = (uint64_t(factory.getClassCounter(UnboundResourceClass)) + 3) / 4 * 4;
    Start = Starts.emplace(Element.first, static_cast<uint32_t>(Begin / 4)).first;
    factory.advanceClassCounter(UnboundResourceClass, Begin + Stride * Element.count);
  }
  P.registerClass = UnboundResourceClass;
  P.number = static_cast<uint32_t>(Start->second + Element.index * (Stride / 4));
  P.swizzle = swizzleForCount(P.count);
  P.listed = true;
  return true;
}

bool InterfacePlacer::glslUniformBlockBank(unsigned &Bank, uint32_t &Words) const {
  UniformBlockArrayBanks Banks;
  if (getUniformBlockArrayBanks(global, writer.getTypeSizeInfo(), Banks)) {
    Bank = Banks.firstBank;
    Words = Banks.elementWords;
    return true;
  }
  unsigned Binding = 0;
  if (global.getValueType()->isArrayTy() || !decoration(DecorationBindingIndex, &Binding) ||
      !blockBindingsAreBanks(Binding, 1))
    return false;
  Bank = Binding;
  Words = writer.getTypeSizeInfo().getNumDwords(global.getValueType());
  return true;
}

void InterfacePlacer::placeComputeInput(Placement &P) {
  const ResourceBindingTable &Table = writer.records().getBindingTable();
  unsigned Start = 0, Position = 0, Count = 0;
  unsigned Bank = 0;
  uint32_t BlockWords = 0;
  if (writer.getAPIKind() == API_GLSL && glslUniformBlockBank(Bank, BlockWords)) {
    // The driver binds a uniform block at binding 2 to 15 as the constant
    // buffer of that number, which the code reads as the bank of that
    // number; an array's element 0 stands for the array.
    // Blocks sharing a binding read one buffer, each from its start.
    P.registerClass = UnboundResourceClass + Bank;
    P.count = BlockWords;
    P.number = 0;
    P.swizzle = swizzleForCount(P.count);
    P.listed = true;
    if (factory.getClassCounter(P.registerClass) < P.count)
      factory.advanceClassCounter(P.registerClass, P.count);
    return;
  } else if (placeSplitArrayElement(P)) {
    return;
  } else if (writer.getAPIKind() == API_GLSL) {
    // Every other GLSL uniform, blocks at other bindings and structures
    // holding samplers included, lies among the default words.
    P.registerClass = UnboundResourceClass;
  } else if (getResourceBindingInfo(Table, &global, Start, Position, Count)) {
    P.registerClass = BoundResourceClass + Position;
  } else if (decoration(DecorationBindingIndex) && decoration(DecorationBindingPair)) {
    P.registerClass = SharedBuiltInClass;
    P.count = 2;
  } else {
    P.registerClass = UnboundResourceClass;
  }
  P.listed = true;
  placeGenerally(P, /*Pack=*/true, /*Pad=*/false);
}

void InterfacePlacer::placeResource(Placement &P) {
  Type *T = global.getValueType();
  unsigned Kind = getSamplerImageKind(T);
  if (Kind == SIK_SamplerImagePair &&
      !(decoration(DecorationBindingIndex) && decoration(DecorationSeparateSampler))) {
    uint32_t Counter = factory.getClassCounter(PairedSamplerClass);
    P.registerClass = PairedSamplerClass;
    P.number = Counter / 4;
    P.swizzle = channelsFrom(Counter % 4, 2);
    factory.advanceClassCounter(PairedSamplerClass, uint64_t(Counter) + P.count);
    return;
  }
  if (Kind == SIK_SamplerStruct || Kind == SIK_ImageStruct || Kind == SIK_SampledImageStruct) {
    uint64_t Count = 1;
    // A combined image and sampler takes a channel for each; a buffer
    // texture has no sampler.
    if (Kind == SIK_SampledImageStruct) {
      const TextureSuffixEntry *Entry = lookupTextureSuffix(T);
      Count = Entry && !Entry->isBuffer ? 2 : 1;
    }
    Count *= arrayLengthOf(T);
    unsigned Set = 0, Binding = 0;
    decoration(DecorationBindingSet, &Set);
    decoration(DecorationBindingIndex, &Binding);
    P.registerClass = SetClassBase + Set;
    uint32_t E = registerWidth(P.registerClass);
    P.count = static_cast<uint32_t>(std::min<uint64_t>(Count, UINT32_MAX));
    P.number = Binding / E;
    P.swizzle = channelsFrom(Binding % E, P.count);
    P.listed = true;
    return;
  }
  unsigned Location = 0;
  if (!decoration(DecorationLocation, &Location))
    return placeComputeInput(P);
  if (decoration(DecorationLocationBound)) {
    unsigned Set = 0;
    decoration(DecorationBindingSet, &Set);
    P.registerClass = SetClassBase + Set;
    uint32_t E = registerWidth(P.registerClass);
    P.number = Location / E;
    P.swizzle = channelsFrom(Location % E, P.count);
    return;
  }
  P.registerClass = UnboundResourceClass + Location % 256;
  P.number = 0;
  if (P.count != 0 && factory.getClassCounter(P.registerClass) < P.count)
    factory.setClassCounter(P.registerClass, P.count);
}

uint32_t InterfacePlacer::dataType() const {
  Type *T = global.getValueType();
  ImageDescriptor Image;
  if (getImageDescriptor(T, Image)) {
    const TextureSuffixEntry *Entry = lookupTextureSuffix(T);
    return Entry && Entry->componentType == TextureComponentType::SignedInt ? PXDT_Int32
                                                                            : PXDT_Float32;
  }
  return getGraphicsDataType(T, global.getAddressSpace(), PrecisionInfo(), false,
                             writer.getTypeSizeInfo());
}

const PXOperand *InterfacePlacer::place() {
  unsigned Space = global.getAddressSpace();
  Placement P;
  P.count = writer.getTypeSizeInfo().getNumDwords(global.getValueType());
  unsigned Location = 0;
  // Located variables take the registers their location names, so they
  // must have a slot to place.
  bool Located = false;
  switch (Space) {
  case addrspace::TessControlOutput:
    P.registerClass = PerControlPointClass;
    P.index = getFixedRegisterOperand(FRP_ControlPointIndex);
    placeGenerally(P, false, true);
    break;
  case addrspace::VertexOutput:
    P.registerClass = VertexOutputClass;
    if (decoration(DecorationLocation, &Location)) {
      Located = true;
      P.number = Location;
      P.swizzle = P.count == 3 ? uint16_t(PXSwz_XYZX) : swizzleForCount(P.count);
    } else if (placeInBlockRun(P)) {
      // Laid with the other members of its block.
    } else if (!placeInLocationGroup(P)) {
      placeGenerally(P, false, !marked("GLSL.PackedVertexOutput"));
    } else if (sharesPlacedWords(P)) {
      return nullptr;
    }
    break;
  case addrspace::VertexInput:
    if (marked("GLSL.VUP.RedirectInput")) {
      // A redirected input is read from the register of its slot in the
      // driver's list, which need not hold its location's attribute at
      // its channels.
      if (glslComponent()) {
        writer.reportInternalError("the vertex input \"" + global.getName() +
                                   "\" at a component cannot be read from a redirected register");
        return nullptr;
      }
      // The driver's prologue fetches each location's attribute into the
      // register of its rank, as the driver fetches attributes otherwise.
      P.registerClass = RedirectedClass;
      if (!placeAtAttributeRank(P, FragmentOutputClass))
        placeFromOutputCounter(P);
    } else {
      P.registerClass = VertexInputClass;
      if (!placeAtAttributeRank(P, VertexInputClass) && !placeInAttributeRegister(P))
        placeGenerally(P, false, false);
    }
    break;
  case addrspace::FragmentOutput:
  case addrspace::FragmentInOut:
    if (marked("GLSL.Blend.RedirectOuput")) {
      placeFromOutputCounter(P);
      break;
    }
    P.registerClass = FragmentOutputClass;
    if (marked("GLSL.PackOutput")) {
      placeGenerally(P, true, false);
    } else if (decoration(DecorationLocation, &Location)) {
      Located = true;
      P.number = Location / 4;
      P.swizzle = rotatedSwizzle(Location % 4, P.count);
    } else if (glslLocation(Location)) {
      Located = true;
      placeAtLocation(P, Location);
    } else {
      placeGenerally(P, false, false);
    }
    break;
  case addrspace::FragmentInput:
    P.registerClass = FragmentInputClass;
    if (glslLocation(Location)) {
      Located = true;
      placeAtLocation(P, Location);
    } else {
      placeGenerally(P, false, false);
    }
    break;
  case addrspace::TessControlInput:
  case addrspace::TessEvalInput:
    P.registerClass = PerControlPointClass;
    placeGenerally(P, false, true);
    break;
  case addrspace::SharedBuiltIn:
    P.registerClass = SharedBuiltInClass;
    placeGenerally(P, true, false);
    break;
  case addrspace::Resource:
  case addrspace::SubroutineUniform:
    placeResource(P);
    break;
  case addrspace::ComputeInput:
    placeComputeInput(P);
    break;
  case addrspace::PatchOutput:
  case addrspace::PatchInput:
    P.registerClass = PatchClass;
    if (!placeInBlockRun(P))
      placeGenerally(P, false, true);
    break;
  default:
    writer.reportInternalError("the interface variable \"" + global.getName() +
                               "\" is in address space " + Twine(Space) +
                               ", which has no registers");
    return nullptr;
  }
  if (Located && P.count == 0) {
    writer.reportInternalError("the located interface variable \"" + global.getName() +
                               "\" has no 32-bit slot");
    return nullptr;
  }

  PXOperand Register;
  Register.value = &global;
  Register.registerKind = getRegisterKind(P.registerClass);
  Register.dataType = dataType();
  Register.componentCount = P.count;
  Register.registerNumber = P.number;
  Register.pointerClass = PXPC_OperandStorage;
  Register.swizzle = P.swizzle;
  Register.bank = getRegisterBank(P.registerClass);
  Register.indexOperand = P.index;
  const PXOperand *Made = factory.makeOperand(Register);

  PXOperand Pointer;
  Pointer.value = &global;
  Pointer.registerKind = PXRK_Immediate;
  Pointer.dataType = PXDT_UInt32;
  Pointer.registerNumber = 0;
  Pointer.pointerClass = PXPC_OperandStorage;
  Pointer.swizzle = PXSwz_X;
  factory.mapValue(&global, factory.makeOperand(Pointer));

  if (P.listed)
    writer.records().addInputOperand(&global, Made);
  if (P.registerClass == FragmentOutputClass)
    writer.records().addOutputOperand(Made);
  return Made;
}

} // namespace

const PXOperand *PXFunctionWriter::packOutputs(GlobalVariable &G) {
  return InterfacePlacer(*this, G).place();
}

} // namespace pxc
