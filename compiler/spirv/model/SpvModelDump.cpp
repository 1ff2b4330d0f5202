// Text form of the module model; see SpvModelDump.h.
#include "spirv/model/SpvModelDump.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvUse.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Indexed by the numeric value of SpvObjectKind, so the order must follow that enumeration. A kind
// inserted in the middle without its name here would shift all later names.
const char *const KindNames[] = {
    "String",        "TypeVoid",           "TypeBool",        "TypeInt",
    "TypeFloat",     "TypeVector",         "TypeMatrix",      "TypeArray",
    "TypeStruct",    "TypeSampler",        "TypeImage",       "TypeSampledImage",
    "TypePointer",   "TypeForwardPointer", "TypeFunction",    "TypeEvent",
    "TypeReserveId", "TypeQueue",          "TypePipe",        "TypeAccelerationStructure",
    "TypeRayQuery",  "ForwardRef",         "ConstantBool",    "ConstantInt",
    "ConstantFloat", "ConstantComposite",  "ConstantSampler", "ConstantNull",
    "Undef",         "SpecConstantOp",     "Variable",        "Function",
    "EntryPoint",    "FunctionParameter",  "Block",           "Instruction",
    "ExtInstImport", "DecorationGroup",
};

// Writes one line per object to a borrowed stream. Other objects are mentioned by reference and
// never expanded, so cycles in the model, such as a struct pointing to itself, cannot make it
// recurse.
class Printer {
public:
  explicit Printer(raw_ostream &OS) : OS(OS) {}

  void object(const SpvObject &O);

private:
  // Id 0 means that no id was assigned; such an object is shown by its quoted name, as in %"main",
  // where one with an id appears as %12.
  void ref(const SpvObject *O) {
    if (!O)
      OS << "null";
    else if (O->getId())
      OS << '%' << O->getId();
    else
      OS << "%\"" << O->getName() << '"';
  }
  void operand(const SpvOperand &Op) {
    switch (Op.getKind()) {
    case SpvOperandKind::Object:
      ref(Op.getObject());
      break;
    case SpvOperandKind::Literal:
      OS << Op.getLiteral();
      break;
    case SpvOperandKind::WideLiteral: {
      const SpvWideLiteral *W = Op.getWide();
      // The width of 18 counts the 0x prefix, leaving 16 digits. High 0x3ff00000 and Low 0 with 64
      // bits print as 0x3ff0000000000000:64.
      OS << format_hex((uint64_t(W->High) << 32) | W->Low, 18) << ':' << W->BitWidth;
      break;
    }
    case SpvOperandKind::String:
      OS << '"';
      printEscapedString(Op.getString(), OS);
      OS << '"';
      break;
    }
  }
  // Each entry brings its own leading space, so an empty list adds nothing to the line. refs works
  // the same way.
  void operands(ArrayRef<SpvOperand> Ops) {
    for (const SpvOperand &Op : Ops) {
      OS << ' ';
      operand(Op);
    }
  }
  void refs(ArrayRef<SpvObject *> Objects) {
    for (const SpvObject *O : Objects) {
      OS << ' ';
      ref(O);
    }
  }
  // Entries are separated by commas and their operands by spaces: key 30 with operand 0 and key 33
  // with operand 2 print as {30 0, 33 2}. Execution modes of entry points use the same form.
  void decorations(const SpvDecorationMap &Map) {
    OS << '{';
    bool First = true;
    for (const auto &Entry : Map) {
      OS << (First ? "" : ", ") << Entry.first;
      First = false;
      operands(Entry.second);
    }
    OS << '}';
  }
  void typeFields(const SpvType &T);
  void valueFields(const SpvObject &O);

  raw_ostream &OS;
};

// A first chain prints the fields peculiar to one kind of type. The component types follow,
// through a type's own references for structs and arrays and through the generic subtype list for
// the rest.
void Printer::typeFields(const SpvType &T) {
  if (const auto *Int = spvDynCast<SpvTypeInt>(&T))
    OS << " width " << Int->getWidth() << (Int->isSigned() ? " signed" : " unsigned");
  else if (const auto *Float = spvDynCast<SpvTypeFloat>(&T))
    OS << " width " << Float->getValue();
  else if (const auto *Event = spvDynCast<SpvTypeEvent>(&T))
    OS << " device " << Event->getValue();
  else if (const auto *Pipe = spvDynCast<SpvTypePipe>(&T))
    OS << " access " << Pipe->getValue();
  else if (const auto *Forward = spvDynCast<SpvTypeForwardPointer>(&T))
    OS << " storage " << Forward->getStorageClass();
  else if (const auto *Pointer = spvDynCast<SpvTypePointer>(&T))
    OS << " storage " << Pointer->getStorageClass();
  else if (const auto *Image = spvDynCast<SpvTypeImage>(&T)) {
    const SpvTypeImage::Properties &P = Image->getProperties();
    OS << " dim " << P.Dim << " depth " << P.Depth << " arrayed " << P.Arrayed << " ms "
       << P.Multisampled << " sampled " << P.Sampled << " format " << P.Format << " access "
       << P.Access;
  } else if (const auto *Array = spvDynCast<SpvTypeArray>(&T)) {
    OS << " length ";
    ref(Array->getLength());
  }
  // The count is needed because the subtype list names the component or column type but not how
  // many there are.
  if (T.getKind() == SpvObjectKind::TypeVector || T.getKind() == SpvObjectKind::TypeMatrix)
    OS << " count " << T.getElementCount();
  if (const auto *Struct = spvDynCast<SpvTypeStruct>(&T)) {
    OS << " members";
    refs(Struct->getMemberReferences());
    // Returning here, and after the array element below, keeps the generic loop from listing the
    // same component types again.
    return;
  }
  if (const auto *Array = spvDynCast<SpvTypeArray>(&T)) {
    OS << " element ";
    ref(Array->getElementReference());
    return;
  }
  if (T.getSubTypeCount()) {
    OS << " of";
    for (uint32_t I = 0; I < T.getSubTypeCount(); ++I) {
      OS << ' ';
      ref(T.getSubType(I));
    }
  }
}

// The specialisation mark is tested on its own, ahead of the chain, because it can accompany
// several kinds of constant, while the chain prints just the first kind that matches.
void Printer::valueFields(const SpvObject &O) {
  if (const auto *C = spvDynCast<SpvConstant>(&O); C && C->isSpecialisation())
    OS << " spec";
  if (const auto *Bool = spvDynCast<SpvConstantBool>(&O))
    OS << (Bool->getValue() ? " true" : " false");
  else if (const auto *Int = spvDynCast<SpvConstantInt>(&O))
    OS << ' ' << format_hex(Int->getBits(), 18);
  else if (const auto *Float = spvDynCast<SpvConstantFloat>(&O))
    OS << ' ' << format_hex(Float->getBits(), 18);
  else if (const auto *Composite = spvDynCast<SpvConstantComposite>(&O))
    refs(Composite->getElements());
  else if (const auto *Sampler = spvDynCast<SpvConstantSampler>(&O))
    OS << " addressing " << Sampler->getAddressingMode() << " normalised "
       << Sampler->getNormalised() << " filter " << Sampler->getFilterMode();
  else if (const auto *Op = spvDynCast<SpvSpecConstantOp>(&O)) {
    // The wrapped opcode is printed as a number, followed by its operands in the same form an
    // instruction's operands have.
    OS << " op " << Op->getOpcode();
    operands(Op->getOperands());
  } else if (const auto *Variable = spvDynCast<SpvVariable>(&O)) {
    // Function and initialiser are printed when present, so a variable line without "in" belongs
    // to no function.
    OS << " storage " << Variable->getStorageClass();
    if (Variable->getFunction()) {
      OS << " in ";
      ref(Variable->getFunction());
    }
    if (Variable->getInitialiser()) {
      OS << " init ";
      ref(Variable->getInitialiser());
    }
    if (Variable->superseded())
      OS << " superseded";
  } else if (const auto *Entry = spvDynCast<SpvEntryPoint>(&O)) {
    // An entry point is also an SpvFunction, as its use with AddBodies shows, so it has to be
    // tested before the function case; behind it, model, interface and modes could go unprinted.
    OS << " model " << Entry->getExecutionModel() << " control " << Entry->getControl()
       << " interface";
    refs(Entry->getInterface());
    OS << " modes ";
    decorations(Entry->getExecutionModes());
  } else if (const auto *Function = spvDynCast<SpvFunction>(&O)) {
    OS << " control " << Function->getControl();
    if (Function->declaredByCompiler())
      OS << " declared";
  } else if (const auto *Parameter = spvDynCast<SpvFunctionParameter>(&O)) {
    OS << " in ";
    ref(Parameter->getFunction());
    OS << " position " << Parameter->getPosition();
  } else if (const auto *Block = spvDynCast<SpvBlock>(&O)) {
    OS << " in ";
    ref(Block->getFunction());
  } else if (const auto *Inst = spvDynCast<SpvInstruction>(&O)) {
    // The result id and result type are not among these operands; object prints them earlier on
    // the line.
    OS << " op " << Inst->getOpcode();
    for (uint32_t I = 0; I < Inst->getOperandCount(); ++I) {
      OS << ' ';
      operand(Inst->getOperand(I));
    }
  } else if (const auto *String = spvDynCast<SpvString>(&O)) {
    OS << " \"";
    printEscapedString(String->getText(), OS);
    OS << '"';
  } else if (const auto *Import = spvDynCast<SpvExtInstImport>(&O)) {
    OS << " set " << Import->getSetKind() << " \"" << Import->getSetName() << '"';
  }
}

// Puts a line together in a fixed order: kind, id, name, link name, type, the fields of the kind,
// decorations, struct members, use count. A 32-bit unsigned type could read: TypeInt %6 "uint"
// width 32 unsigned uses 3.
void Printer::object(const SpvObject &O) {
  auto Kind = static_cast<uint32_t>(O.getKind());
  // The bounds check keeps a kind beyond the table from reading past its end.
  OS << (Kind < std::size(KindNames) ? KindNames[Kind] : "Unknown") << ' ';
  if (O.getId())
    OS << '%' << O.getId() << ' ';
  OS << '"';
  printEscapedString(O.getName(), OS);
  OS << '"';
  if (!O.getLinkName().empty())
    OS << " link \"" << O.getLinkName() << '"';
  if (const SpvObject *Type = O.getType()) {
    OS << " : ";
    ref(Type);
  }
  if (const auto *T = spvDynCast<SpvType>(&O))
    typeFields(*T);
  else
    valueFields(O);
  if (!O.getDecorations().empty()) {
    OS << " decorations ";
    decorations(O.getDecorations());
  }
  if (const auto *Struct = spvDynCast<SpvTypeStruct>(&O)) {
    for (uint32_t I = 0; I < Struct->getMemberCount(); ++I) {
      // The list of member names may be shorter than the member count, so the index is checked
      // before the name is looked at.
      const bool Named =
          I < Struct->getMemberNames().size() && !Struct->getMemberNames()[I].empty();
      // Members with neither name nor decorations are left out. The printed index still tells
      // which member is meant, as in: member 1 "pos" {35 16}.
      if (!Named && Struct->getMemberDecorations(I).empty())
        continue;
      OS << " member " << I;
      if (Named)
        OS << " \"" << Struct->getMemberNames()[I] << '"';
      OS << ' ';
      decorations(Struct->getMemberDecorations(I));
    }
  }
  // Counts the entries of the use list by walking it, so the cost grows with the number of uses.
  unsigned Uses = 0;
  for (const SpvUse *U = O.getFirstUse(); U; U = U->getNext())
    ++Uses;
  OS << " uses " << Uses << '\n';
}

} // namespace

// Collects the objects first, then sorts, then prints: three comment lines starting with a
// semicolon for the module's own settings, followed by one line per object. The module is only
// read.
void dumpSpvModel(const SpvModule &Module, raw_ostream &OS) {
  // Instructions without a result are outside the object set; the blocks
  // hold them.
  DenseSet<const SpvObject *> Seen;
  // The vector holds what is sorted and printed, while Seen merely answers whether an object was
  // met; the iteration order of a DenseSet of pointers depends on addresses and would differ
  // between runs.
  std::vector<const SpvObject *> Objects;
  // An instruction with a result can be reached both through the object set and through its block,
  // so it is added on the first meeting only.
  auto Add = [&](const SpvObject *O) {
    if (Seen.insert(O).second)
      Objects.push_back(O);
  };
  for (const SpvObject *O : Module.getObjectSet())
    Add(O);
  auto AddBodies = [&](const SpvFunction *F) {
    for (const SpvBlock *B : F->getBlocks())
      for (const SpvInstruction *I = B->getFirstInstruction(); I; I = I->getNext())
        Add(I);
  };
  for (const SpvFunction *F : Module.getFunctions())
    AddBodies(F);
  // Entry points have bodies of their own and are listed apart from the functions. Should one be
  // in both lists, Seen keeps its instructions from appearing twice.
  for (const SpvEntryPoint *E : Module.getEntryPoints())
    AddBodies(E);
  // Serial numbers make the output independent of the order of collection, which allows two dumps
  // to be compared as text. The sort is not stable, so this relies on serials being distinct.
  std::sort(Objects.begin(), Objects.end(),
            [](const SpvObject *A, const SpvObject *B) { return A->getSerial() < B->getSerial(); });
  // A width of 10 leaves eight digits after the prefix, so SPIR-V 1.5 shows as 0x00010500.
  OS << "; version " << format_hex(Module.Version, 10) << " generator "
     << format_hex(Module.Generator, 10) << " capabilities";
  for (uint32_t Capability : Module.Capabilities)
    OS << ' ' << Capability;
  OS << "\n; addressing " << Module.AddressingModel << " memory " << Module.MemoryModel
     << " extensions";
  for (const std::string &Extension : Module.Extensions)
    OS << " \"" << Extension << '"';
  // Lists the objects of getAlwaysKept by id alone; their full lines appear below if they are
  // among the collected objects.
  OS << "\n; kept";
  for (const SpvObject *O : Module.getAlwaysKept())
    OS << " %" << O->getId();
  OS << '\n';
  Printer P(OS);
  for (const SpvObject *O : Objects)
    P.object(*O);
}

} // namespace pxc
