// Encodes a module back into SPIR-V words, section by section in the
// standard logical layout. Decorations and execution modes choose their
// opcode by operand kind: id operands need the Id forms, string operands
// the String forms, or validators reject the module.

#include "spirv/model/SpvModuleWriter.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <algorithm>

namespace pxc {
namespace {

enum : uint32_t {
  Magic = 0x07230203,
  OpUndefCode = 1,
  OpSourceContinued = 2,
  OpSource = 3,
  OpSourceExtension = 4,
  OpName = 5,
  OpMemberName = 6,
  OpString = 7,
  OpLine = 8,
  OpExtension = 10,
  OpExtInst = 12,
  OpExtInstImport = 11,
  OpMemoryModel = 14,
  OpEntryPoint = 15,
  OpExecutionMode = 16,
  OpCapability = 17,
  OpTypeVoid = 19,
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeVector = 23,
  OpTypeMatrix = 24,
  OpTypeImage = 25,
  OpTypeSampler = 26,
  OpTypeSampledImage = 27,
  OpTypeArray = 28,
  OpTypeRuntimeArray = 29,
  OpTypeStruct = 30,
  OpTypeOpaque = 31,
  OpTypePointer = 32,
  OpTypeFunction = 33,
  OpTypeForwardPointer = 39,
  OpConstantTrue = 41,
  OpConstantFalse = 42,
  OpConstant = 43,
  OpConstantComposite = 44,
  OpConstantSampler = 45,
  OpConstantNull = 46,
  OpFunction = 54,
  OpFunctionParameter = 55,
  OpFunctionEnd = 56,
  OpVariable = 59,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpLabel = 248,
  OpNoLine = 317,
  OpExecutionModeId = 331,
  OpDecorateId = 332,
  OpTypeRayQueryKHR = 4472,
  OpTypeAccelerationStructureKHR = 5341,
  OpDecorateString = 5632,
  OpMemberDecorateString = 5633,
};

enum : int32_t {
  FuncParamAttr = 38,
  // Execution modes stored with one operand per bit width.
  FirstFloatControlMode = 4459,
  LastFloatControlMode = 4463,
  // The compiler's own decorations start here and are never written.
  FirstPrivateDecoration = 10000,
};

// Null becomes 0, which SPIR-V never uses as an id, so an absent reference still fills its operand
// slot and the words after it keep their positions.
uint32_t idOf(const SpvObject *Object) { return Object ? Object->getId() : 0; }

bool hasOperandOfKind(const SpvOperandList &Operands, SpvOperandKind Kind) {
  return std::any_of(Operands.begin(), Operands.end(),
                     [Kind](const SpvOperand &Op) { return Op.getKind() == Kind; });
}

// Packs text as a SPIR-V literal: four bytes to a word, lowest byte first, ended by a zero byte.
// Size / 4 + 1 leaves room for that terminator even when the length is a multiple of four: "main"
// gives 0x6E69616D and then a zero word, while empty text gives one zero word.
void appendString(llvm::SmallVectorImpl<uint32_t> &Out, llvm::StringRef Text) {
  size_t Words = Text.size() / 4 + 1;
  size_t Start = Out.size();
  Out.resize(Start + Words, 0);
  // The cast through uint8_t keeps a byte of 0x80 or more from being sign-extended, which would
  // set the higher bits of the word.
  for (size_t I = 0; I < Text.size(); ++I)
    Out[Start + I / 4] |= uint32_t(uint8_t(Text[I])) << (I % 4 * 8);
}

// The reader keeps no module-level non-semantic instructions, so those in
// function bodies may name ids that no longer exist: none is written.
bool isNonSemanticExtInst(const SpvInstruction &Inst) {
  // Operand 0 of OpExtInst is the instruction set, since result type and id are held apart from
  // the operand list. The count is tested first because getOperand(0) needs an operand to exist.
  if (Inst.getOpcode() != OpExtInst || Inst.getOperandCount() == 0)
    return false;
  const auto *Import = spvDynCast<SpvExtInstImport>(Inst.getOperand(0).getObject());
  return Import && Import->isNonSemantic();
}

} // namespace

bool SpvModuleWriter::fail(const SpvModule &Module, const llvm::Twine &Message) {
  if (const SpvCompileContext *Context = Module.getCompileContext())
    Context->fail(Message);
  return false;
}

// The first word holds the word count, itself included, in the high half and the opcode in the low
// half: OpMemoryModel with two operands starts with 3 << 16 | 14, or 0x0003000E. Operands must not
// point into Words, whose storage push_back may move.
void SpvModuleWriter::emitWords(uint32_t Opcode, llvm::ArrayRef<uint32_t> Operands) {
  Words.push_back(uint32_t(Operands.size() + 1) << 16 | Opcode);
  Words.insert(Words.end(), Operands.begin(), Operands.end());
}

void SpvModuleWriter::appendOperand(WordList &Out, const SpvOperand &Operand) {
  switch (Operand.getKind()) {
  case SpvOperandKind::Object:
    Out.push_back(idOf(Operand.getObject()));
    break;
  case SpvOperandKind::Literal:
    Out.push_back(Operand.getLiteral());
    break;
  case SpvOperandKind::WideLiteral: {
    // Low word first, as SPIR-V orders multi-word literals. The high word is written only above 32
    // bits, because readers derive the number of words from the type's width.
    const SpvWideLiteral *Wide = Operand.getWide();
    Out.push_back(Wide->Low);
    if (Wide->BitWidth > 32)
      Out.push_back(Wide->High);
    break;
  }
  case SpvOperandKind::String:
    appendString(Out, Operand.getString());
    break;
  }
}

// Writes line information only where it changes. LastLocation counts only while LineWritten is
// true, meaning an OpLine is in force; emitFunctions clears the flag where that scope ends. Two
// neighbouring instructions at the same file, line and column thus share one OpLine.
void SpvModuleWriter::emitLine(const SpvSourceLocation &Location) {
  if (StripDebugInfo)
    return;
  bool Same = LineWritten && LastLocation.File == Location.File &&
              LastLocation.Line == Location.Line && LastLocation.Column == Location.Column;
  if (Same || (!LineWritten && !Location.File))
    return;
  // A location without a file that follows one with a file must cancel it with OpNoLine, or the
  // next instructions would inherit the old line.
  if (Location.File)
    emitWords(OpLine, {idOf(Location.File), Location.Line, Location.Column});
  else
    emitWords(OpNoLine, {});
  LastLocation = Location;
  LineWritten = Location.File != nullptr;
}

// Writes one map of decorations, for the entity as a whole when Member is negative and for that
// struct member otherwise. Member is 64 bits wide so that -1 stays distinct from every uint32_t
// index.
void SpvModuleWriter::emitDecorations(const SpvObject &Entity, const SpvDecorationMap &Decorations,
                                      int64_t Member) {
  for (const SpvDecorationEntry &Entry : Decorations) {
    // Negative keys are skipped too; cast to uint32_t they would turn into huge decoration
    // numbers.
    if (Entry.first >= FirstPrivateDecoration || Entry.first < 0)
      continue;
    const SpvOperandList &Operands = Entry.second;
    WordList Head{idOf(&Entity)};
    if (Member >= 0)
      Head.push_back(static_cast<uint32_t>(Member));
    Head.push_back(static_cast<uint32_t>(Entry.first));
    // This decoration takes a single attribute per instruction, so several stored attributes are
    // split: operands A and B become two OpDecorate instructions that differ in the last word. One
    // operand or none goes through the common path below.
    if (Entry.first == FuncParamAttr && Operands.size() > 1 && Member < 0) {
      for (const SpvOperand &Op : Operands) {
        WordList Out = Head;
        appendOperand(Out, Op);
        emitWords(OpDecorate, Out);
      }
      continue;
    }
    // Strings are tested first, so a list with both strings and ids takes the String form. Members
    // have no Id form among these opcodes, so a member decoration with an id operand stays
    // OpMemberDecorate.
    uint32_t Opcode = Member >= 0 ? OpMemberDecorate : OpDecorate;
    if (hasOperandOfKind(Operands, SpvOperandKind::String))
      Opcode = Member >= 0 ? OpMemberDecorateString : OpDecorateString;
    else if (Member < 0 && hasOperandOfKind(Operands, SpvOperandKind::Object))
      Opcode = OpDecorateId;
    for (const SpvOperand &Op : Operands)
      appendOperand(Head, Op);
    emitWords(Opcode, Head);
  }
}

void SpvModuleWriter::emitExecutionModes(const SpvModule &Module) {
  for (const SpvEntryPoint *Entry : Module.getEntryPoints())
    for (const SpvDecorationEntry &Mode : Entry->getExecutionModes()) {
      WordList Head{idOf(Entry), static_cast<uint32_t>(Mode.first)};
      // These modes apply to one bit width per instruction: operands 16 and 32 produce two
      // OpExecutionMode instructions, each built from its own copy of Head. An empty operand list
      // produces none.
      if (Mode.first >= FirstFloatControlMode && Mode.first <= LastFloatControlMode) {
        for (const SpvOperand &Op : Mode.second) {
          WordList Out = Head;
          appendOperand(Out, Op);
          emitWords(OpExecutionMode, Out);
        }
        continue;
      }
      for (const SpvOperand &Op : Mode.second)
        appendOperand(Head, Op);
      emitWords(hasOperandOfKind(Mode.second, SpvOperandKind::Object) ? OpExecutionModeId
                                                                      : OpExecutionMode,
                Head);
    }
}

void SpvModuleWriter::emitDebugSection(const SpvModule &Module) {
  // Stripping still keeps strings that instructions use, because those instructions are written
  // with the string's id and would otherwise name an undefined one.
  if (StripDebugInfo) {
    for (const SpvObject *String : Module.getStrings())
      if (String->hasInstructionUse())
        emitWords(OpString, [&] {
          WordList Out{idOf(String)};
          appendString(Out, static_cast<const SpvString *>(String)->getText());
          return Out;
        }());
    return;
  }
  for (const std::string &Extension : Module.SourceExtensions) {
    WordList Out;
    appendString(Out, Extension);
    emitWords(OpSourceExtension, Out);
  }
  for (const SpvObject *String : Module.getStrings()) {
    WordList Out{idOf(String)};
    appendString(Out, static_cast<const SpvString *>(String)->getText());
    emitWords(OpString, Out);
  }
  if (Module.SourceLanguage || Module.SourceFile || !Module.SourceTexts.empty()) {
    WordList Out{Module.SourceLanguage, Module.SourceVersion};
    // OpSource operands are positional, so the text can follow only when a file id precedes it;
    // without a SourceFile no source text is written.
    if (Module.SourceFile) {
      Out.push_back(idOf(Module.SourceFile));
      if (!Module.SourceTexts.empty())
        appendString(Out, Module.SourceTexts.front());
    }
    emitWords(OpSource, Out);
    // The first text went into OpSource itself, so continuation starts at index 1 and must follow
    // directly after it.
    if (Module.SourceFile)
      for (size_t I = 1; I < Module.SourceTexts.size(); ++I) {
        WordList More;
        appendString(More, Module.SourceTexts[I]);
        emitWords(OpSourceContinued, More);
      }
  }
}

// Passes a dependency to the matching order method. Null is accepted, and other kinds are ignored.
// A variable that belongs to a function is left out because emitFunctions writes it inside the
// body.
void SpvModuleWriter::orderObject(SpvObject *Object) {
  if (!Object)
    return;
  if (isTypeKind(Object->getKind()))
    orderType(Object);
  else if (isConstantKind(Object->getKind()))
    orderConstant(Object);
  else if (auto *Variable = spvDynCast<SpvVariable>(Object))
    if (!Variable->getFunction())
      orderVariable(Variable);
}

// Depth-first walk that places a type in Order after the types and array length it refers to.
// InProgress holds the objects on the current path, Ordered those already placed. For a struct S
// with a member pointer P to S, starting from S, Order gets the forward declaration of P, then S,
// then P.
void SpvModuleWriter::orderType(SpvObject *Object) {
  auto *Type = spvDynCast<SpvType>(Object);
  if (!Type || Ordered.count(Type) || Type->getKind() == SpvObjectKind::TypeForwardPointer)
    return;
  if (auto *Pointer = spvDynCast<SpvTypePointer>(Type)) {
    SpvObject *Pointee = Pointer->getSubTypeReference();
    if (InProgress.count(Pointee)) {
      // The pointee reaches itself through this pointer: declare it ahead.
      if (ForwardDeclared.insert(Pointer).second) {
        // Reached once per pointer, as ForwardDeclared admits it only the first time; a struct
        // with two members of the same pointer type still gets one declaration and one queue
        // entry.
        Order.push_back({Pointer, true});
        WaitingForPointee[Pointee].push_back(Pointer);
      }
      return;
    }
  }
  // Already on the current path: returning ends the recursion, and the outer call places the type.
  if (!InProgress.insert(Type).second)
    return;
  for (uint32_t I = 0, E = Type->getSubTypeCount(); I < E; ++I)
    orderType(Type->getSubType(I));
  // The length is an id, so its constant must come before the array; orderConstant ignores the
  // null length of a runtime array.
  if (auto *Array = spvDynCast<SpvTypeArray>(Type))
    orderConstant(Array->getLength());
  InProgress.erase(Type);
  // The type can already be placed here: if the walk starts at pointer P, its pointee S queues P
  // and places it below before control returns to P's own call.
  if (!Ordered.insert(Type).second)
    return;
  Order.push_back({Type, false});
  auto Waiting = WaitingForPointee.find(Type);
  if (Waiting != WaitingForPointee.end()) {
    // The pointee is now in Order, so the full declarations of the pointers that waited for it can
    // follow. Their list is moved out first because erase destroys the map entry.
    std::vector<SpvObject *> Pointers = std::move(Waiting->second);
    WaitingForPointee.erase(Waiting);
    for (SpvObject *Pointer : Pointers)
      if (Ordered.insert(Pointer).second)
        Order.push_back({Pointer, false});
  }
}

void SpvModuleWriter::orderConstant(SpvObject *Object) {
  if (!Object || Ordered.count(Object) || !isConstantKind(Object->getKind()) ||
      !InProgress.insert(Object).second)
    return;
  orderType(Object->getType());
  if (auto *Composite = spvDynCast<SpvConstantComposite>(Object))
    for (SpvObject *Element : Composite->getElements())
      orderObject(Element);
  if (auto *Op = spvDynCast<SpvSpecConstantOp>(Object))
    for (const SpvOperand &Operand : Op->getOperands())
      orderObject(Operand.getObject());
  InProgress.erase(Object);
  if (Ordered.insert(Object).second)
    Order.push_back({Object, false});
}

// An initialiser may be a constant or another global variable, so it goes through orderObject and
// lands in Order ahead of this variable.
void SpvModuleWriter::orderVariable(SpvVariable *Variable) {
  if (Ordered.count(Variable) || !InProgress.insert(Variable).second)
    return;
  orderType(Variable->getType());
  orderObject(Variable->getInitialiser());
  InProgress.erase(Variable);
  if (Ordered.insert(Variable).second)
    Order.push_back({Variable, false});
}

// Writes one type, constant, undef or variable as a single instruction, after any line change. It
// does not check that the operands were written before; for globals that is the work of the order
// methods. False means the kind has no encoding here.
bool SpvModuleWriter::emitGlobal(SpvObject *Object) {
  emitLine(Object->getSourceLocation());
  uint32_t Id = idOf(Object);
  auto Ids = [](llvm::ArrayRef<SpvObject *> Objects, WordList Out) {
    for (SpvObject *O : Objects)
      Out.push_back(idOf(O));
    return Out;
  };
  switch (Object->getKind()) {
  case SpvObjectKind::TypeVoid:
    emitWords(OpTypeVoid, {Id});
    return true;
  case SpvObjectKind::TypeBool:
    emitWords(OpTypeBool, {Id});
    return true;
  case SpvObjectKind::TypeInt: {
    auto *Int = static_cast<SpvTypeInt *>(Object);
    emitWords(OpTypeInt, {Id, Int->getWidth(), Int->isSigned() ? 1u : 0u});
    return true;
  }
  // For a float type getValue is the bit width, which the constant case below relies on too.
  case SpvObjectKind::TypeFloat:
    emitWords(OpTypeFloat, {Id, static_cast<SpvTypeFloat *>(Object)->getValue()});
    return true;
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix: {
    auto *Type = static_cast<SpvType *>(Object);
    emitWords(Object->getKind() == SpvObjectKind::TypeVector ? OpTypeVector : OpTypeMatrix,
              {Id, idOf(Type->getSubType(0)), Type->getElementCount()});
    return true;
  }
  case SpvObjectKind::TypeImage: {
    auto *Image = static_cast<SpvTypeImage *>(Object);
    const SpvTypeImage::Properties &P = Image->getProperties();
    emitWords(OpTypeImage, {Id, idOf(Image->getSubTypeReference()), P.Dim, P.Depth,
                            P.Arrayed ? 1u : 0u, P.Multisampled ? 1u : 0u, P.Sampled, P.Format});
    return true;
  }
  case SpvObjectKind::TypeSampler:
    emitWords(OpTypeSampler, {Id});
    return true;
  case SpvObjectKind::TypeSampledImage:
    emitWords(OpTypeSampledImage,
              {Id, idOf(static_cast<SpvTypeSampledImage *>(Object)->getSubTypeReference())});
    return true;
  case SpvObjectKind::TypeArray: {
    auto *Array = static_cast<SpvTypeArray *>(Object);
    if (Array->getLength())
      emitWords(OpTypeArray, {Id, idOf(Array->getElementReference()), idOf(Array->getLength())});
    else
      emitWords(OpTypeRuntimeArray, {Id, idOf(Array->getElementReference())});
    return true;
  }
  case SpvObjectKind::TypeStruct: {
    auto *Struct = static_cast<SpvTypeStruct *>(Object);
    // Zero members select OpTypeOpaque, whose operand is the name as text instead of member ids,
    // so this name is written even when debug information is stripped.
    if (Struct->getMemberCount() == 0) {
      WordList Out{Id};
      appendString(Out, Struct->getName());
      emitWords(OpTypeOpaque, Out);
    } else {
      emitWords(OpTypeStruct, Ids(Struct->getMemberReferences(), {Id}));
    }
    return true;
  }
  case SpvObjectKind::TypePointer: {
    auto *Pointer = static_cast<SpvTypePointer *>(Object);
    emitWords(OpTypePointer,
              {Id, Pointer->getStorageClass(), idOf(Pointer->getSubTypeReference())});
    return true;
  }
  case SpvObjectKind::TypeFunction: {
    auto *Function = static_cast<SpvTypeFunction *>(Object);
    emitWords(OpTypeFunction,
              Ids(Function->getParameterReferences(), {Id, idOf(Function->getReturnReference())}));
    return true;
  }
  case SpvObjectKind::TypeAccelerationStructure:
    emitWords(OpTypeAccelerationStructureKHR, {Id});
    return true;
  case SpvObjectKind::TypeRayQuery:
    emitWords(OpTypeRayQueryKHR, {Id});
    return true;
  case SpvObjectKind::ConstantBool: {
    auto *Constant = static_cast<SpvConstantBool *>(Object);
    uint32_t Opcode = Constant->getValue() ? OpConstantTrue : OpConstantFalse;
    if (Constant->isSpecialisation())
      Opcode = Constant->getValue() ? SpvOpSpecConstantTrue : SpvOpSpecConstantFalse;
    emitWords(Opcode, {idOf(Constant->getType()), Id});
    return true;
  }
  case SpvObjectKind::ConstantInt:
  case SpvObjectKind::ConstantFloat: {
    auto *Constant = static_cast<SpvConstant *>(Object);
    uint64_t Bits = Object->getKind() == SpvObjectKind::ConstantInt
                        ? static_cast<SpvConstantInt *>(Object)->getBits()
                        : static_cast<SpvConstantFloat *>(Object)->getBits();
    // The type's width decides how many words the value takes: a 64-bit 0x100000002 is written as
    // 2 and then 1, while 32 bits and narrower take one word.
    uint32_t Width = 32;
    if (auto *Int = spvDynCast<SpvTypeInt>(Constant->getType()))
      Width = Int->getWidth();
    else if (auto *Float = spvDynCast<SpvTypeFloat>(Constant->getType()))
      Width = Float->getValue();
    WordList Out{idOf(Constant->getType()), Id, static_cast<uint32_t>(Bits)};
    if (Width > 32)
      Out.push_back(static_cast<uint32_t>(Bits >> 32));
    emitWords(Constant->isSpecialisation() ? uint32_t(SpvOpSpecConstant) : uint32_t(OpConstant),
              Out);
    return true;
  }
  case SpvObjectKind::ConstantComposite: {
    auto *Constant = static_cast<SpvConstantComposite *>(Object);
    emitWords(Constant->isSpecialisation() ? uint32_t(SpvOpSpecConstantComposite)
                                           : uint32_t(OpConstantComposite),
              Ids(Constant->getElements(), {idOf(Constant->getType()), Id}));
    return true;
  }
  case SpvObjectKind::ConstantSampler: {
    auto *Constant = static_cast<SpvConstantSampler *>(Object);
    emitWords(OpConstantSampler, {idOf(Constant->getType()), Id, Constant->getAddressingMode(),
                                  Constant->getNormalised(), Constant->getFilterMode()});
    return true;
  }
  case SpvObjectKind::ConstantNull:
    emitWords(OpConstantNull, {idOf(Object->getType()), Id});
    return true;
  case SpvObjectKind::Undef:
    emitWords(OpUndefCode, {idOf(Object->getType()), Id});
    return true;
  case SpvObjectKind::SpecConstantOp: {
    auto *Op = static_cast<SpvSpecConstantOp *>(Object);
    WordList Out{idOf(Op->getType()), Id, Op->getOpcode()};
    for (const SpvOperand &Operand : Op->getOperands())
      appendOperand(Out, Operand);
    emitWords(SpvOpSpecConstantOp, Out);
    return true;
  }
  case SpvObjectKind::Variable: {
    auto *Variable = static_cast<SpvVariable *>(Object);
    WordList Out{idOf(Variable->getType()), Id, Variable->getStorageClass()};
    if (Variable->getInitialiser())
      Out.push_back(idOf(Variable->getInitialiser()));
    emitWords(OpVariable, Out);
    return true;
  }
  default:
    return false;
  }
}

// Writes each function with its parameters, blocks and instructions in stored order. A function
// without blocks becomes OpFunction, its parameters and OpFunctionEnd, which is how SPIR-V
// declares an imported function.
void SpvModuleWriter::emitFunctions(const SpvModule &Module) {
  for (const SpvFunction *Function : Module.getFunctions()) {
    const auto *Type = spvDynCast<SpvTypeFunction>(Function->getType());
    LineWritten = false;
    emitWords(OpFunction, {idOf(Type ? Type->getReturnReference() : nullptr), idOf(Function),
                           Function->getControl(), idOf(Type)});
    for (const SpvFunctionParameter *Parameter : Function->getParameters())
      emitWords(OpFunctionParameter, {idOf(Parameter->getType()), idOf(Parameter)});
    bool First = true;
    for (const SpvBlock *Block : Function->getBlocks()) {
      // An OpLine stops applying at the end of a block, so the state is forgotten and the next
      // located instruction writes its line again even if it is unchanged.
      LineWritten = false;
      emitWords(OpLabel, {idOf(Block)});
      // SPIR-V wants function variables at the start of the first block, so they are written right
      // after its label.
      if (First)
        for (SpvVariable *Local : Function->getLocalVariables())
          emitGlobal(Local);
      First = false;
      for (const SpvInstruction *Inst = Block->getFirstInstruction(); Inst;
           Inst = Inst->getNext()) {
        if (isNonSemanticExtInst(*Inst))
          continue;
        emitLine(Inst->getSourceLocation());
        WordList &Out = Scratch;
        Out.clear();
        // A type means there is a result: result type and result id come before the operands.
        // Instructions such as stores have neither.
        if (Inst->getType()) {
          Out.push_back(idOf(Inst->getType()));
          Out.push_back(idOf(Inst));
        }
        for (uint32_t I = 0, E = Inst->getOperandCount(); I < E; ++I)
          appendOperand(Out, Inst->getOperand(I));
        emitWords(Inst->getOpcode(), Out);
      }
    }
    LineWritten = false;
    emitWords(OpFunctionEnd, {});
  }
}

// Fills Words from the header on. After a false result Words holds a partial module, so callers
// must check the result before they use getWords.
bool SpvModuleWriter::encode(const SpvModule &Module) {
  // Header: magic, version, generator, id bound and the reserved schema word. NextId serves as the
  // bound, so it must be greater than every id written below.
  Words = {Magic, Module.Version, Module.Generator, Module.NextId, 0};
  for (uint32_t Capability : Module.Capabilities)
    emitWords(OpCapability, {Capability});
  for (const std::string &Extension : Module.Extensions) {
    WordList Out;
    appendString(Out, Extension);
    emitWords(OpExtension, Out);
  }
  for (const SpvExtInstImport *Import : Module.getExtInstImports()) {
    WordList Out{idOf(Import)};
    appendString(Out, Import->getSetName());
    emitWords(OpExtInstImport, Out);
  }
  emitWords(OpMemoryModel, {Module.AddressingModel, Module.MemoryModel});
  for (const SpvEntryPoint *Entry : Module.getEntryPoints()) {
    WordList Out{Entry->getExecutionModel(), idOf(Entry)};
    appendString(Out, Entry->getName());
    // The interface ids follow the name directly; no count is written, since the instruction's
    // word count shows where they end.
    for (const SpvObject *Interface : Entry->getInterface())
      Out.push_back(idOf(Interface));
    emitWords(OpEntryPoint, Out);
  }
  emitExecutionModes(Module);
  emitDebugSection(Module);

  // Names and decorations go in creation order.
  std::vector<SpvObject *> Entities(Module.getObjectSet().begin(), Module.getObjectSet().end());
  std::sort(Entities.begin(), Entities.end(),
            [](const SpvObject *A, const SpvObject *B) { return A->getSerial() < B->getSerial(); });
  if (!StripDebugInfo)
    for (const SpvObject *Entity : Entities) {
      if (Entity->getKind() == SpvObjectKind::EntryPoint ||
          Entity->getKind() == SpvObjectKind::String)
        continue;
      if (!Entity->getName().empty()) {
        WordList Out{idOf(Entity)};
        appendString(Out, Entity->getName());
        emitWords(OpName, Out);
      }
      if (const auto *Struct = spvDynCast<SpvTypeStruct>(Entity))
        for (uint32_t I = 0; I < Struct->getMemberNames().size() && I < Struct->getMemberCount();
             ++I)
          if (!Struct->getMemberNames()[I].empty()) {
            WordList Out{idOf(Entity), I};
            appendString(Out, Struct->getMemberNames()[I]);
            emitWords(OpMemberName, Out);
          }
    }
  for (const SpvObject *Entity : Entities) {
    if (Entity->getKind() == SpvObjectKind::TypeForwardPointer ||
        Entity->getKind() == SpvObjectKind::DecorationGroup)
      continue;
    emitDecorations(*Entity, Entity->getDecorations(), -1);
    if (const auto *Struct = spvDynCast<SpvTypeStruct>(Entity))
      for (uint32_t I = 0, E = Struct->getMemberCount(); I < E; ++I)
        emitDecorations(*Entity, Struct->getMemberDecorations(I), I);
  }

  // The whole order is settled before any global is written. Types go first, but a type may pull
  // in constants such as array lengths, and Ordered keeps the later loops from placing those
  // again.
  for (SpvObject *Type : Module.getTypes())
    orderType(Type);
  for (SpvObject *Constant : Module.getConstants())
    orderConstant(Constant);
  for (SpvVariable *Variable : Module.getGlobalVariables())
    orderVariable(Variable);
  for (const Pending &Entry : Order) {
    if (Entry.ForwardDeclaration) {
      emitWords(
          OpTypeForwardPointer,
          {idOf(Entry.Object), static_cast<SpvTypePointer *>(Entry.Object)->getStorageClass()});
      continue;
    }
    if (!emitGlobal(Entry.Object))
      return fail(Module, "a module holding '" + Entry.Object->getName() + "' of kind " +
                              llvm::Twine(uint32_t(Entry.Object->getKind())) +
                              " cannot be written back as SPIR-V");
  }
  emitFunctions(Module);
  return true;
}

} // namespace pxc
