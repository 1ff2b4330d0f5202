// Handlers of the type and constant opcodes: each builds one object from
// ids that are already defined and registers it under its result id.
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/reader/SpvBinaryReader.h"

using namespace llvm;

namespace pxc {
namespace {

// An accepted width is at most 64, so a value of such a type fits the uint64_t from which
// handleConstant builds its constants.
bool isValidScalarWidth(uint32_t Width) {
  return Width == 8 || Width == 16 || Width == 32 || Width == 64;
}

// The component types a vector may have; anything else has no layout and no
// value form downstream.
bool isScalarType(const SpvObject *Type) {
  SpvObjectKind Kind = Type->getKind();
  return Kind == SpvObjectKind::TypeInt || Kind == SpvObjectKind::TypeFloat ||
         Kind == SpvObjectKind::TypeBool;
}

// Void and function types have no values, so nothing can hold one.
bool isValueType(const SpvObject *Type) {
  SpvObjectKind Kind = Type->getKind();
  return Kind != SpvObjectKind::TypeVoid && Kind != SpvObjectKind::TypeFunction;
}

// Serves the types that have no operands, where the class and the result id say everything. As in
// the other handlers here, the new object goes to registerWithLocation and is not touched again
// afterwards.
template <typename T> bool registerFieldless(SpvBinaryReader &R, SpvBinaryReader::Decoded Inst) {
  return R.registerWithLocation(new T(), Inst.ResultId);
}

} // namespace

bool SpvBinaryReader::handleTypeVoid(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeVoid>(R, Inst);
}
bool SpvBinaryReader::handleTypeBool(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeBool>(R, Inst);
}
bool SpvBinaryReader::handleTypeSampler(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeSampler>(R, Inst);
}
bool SpvBinaryReader::handleTypeReserveId(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeReserveId>(R, Inst);
}
bool SpvBinaryReader::handleTypeQueue(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeQueue>(R, Inst);
}
bool SpvBinaryReader::handleTypeRayQuery(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeRayQuery>(R, Inst);
}
bool SpvBinaryReader::handleTypeAccelerationStructure(SpvBinaryReader &R, Decoded Inst) {
  return registerFieldless<SpvTypeAccelerationStructure>(R, Inst);
}

// Only a signedness operand of exactly 1 gives a signed type.
bool SpvBinaryReader::handleTypeInt(SpvBinaryReader &R, Decoded Inst) {
  uint32_t Width = Inst[0].Value;
  if (!isValidScalarWidth(Width))
    return R.fail("OpTypeInt of width " + Twine(Width));
  return R.registerWithLocation(new SpvTypeInt(Width, Inst[1].Value == 1), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeFloat(SpvBinaryReader &R, Decoded Inst) {
  uint32_t Width = Inst[0].Value;
  if (!isValidScalarWidth(Width))
    return R.fail("OpTypeFloat of width " + Twine(Width));
  return R.registerWithLocation(new SpvTypeFloat(Width), Inst.ResultId);
}

// A failed lookup returns false without a message from this handler, while the handler's own
// checks report through fail. The null test has to stay ahead of isScalarType, which dereferences
// the component.
bool SpvBinaryReader::handleTypeVector(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Component = R.lookupType(Inst[0].Value);
  uint32_t Count = Inst[1].Value;
  if (!Component)
    return false;
  // The counts SPIR-V permits for OpTypeVector; 8 and 16 belong to its Vector16 capability.
  if (Count != 2 && Count != 3 && Count != 4 && Count != 8 && Count != 16)
    return R.fail("a vector of " + Twine(Count) + " components");
  if (!isScalarType(Component))
    return R.fail("a vector whose component type is not an integer, float or bool type");
  return R.registerWithLocation(new SpvTypeVector(Count, Component), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeMatrix(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Column = R.lookupType(Inst[0].Value);
  uint32_t Count = Inst[1].Value;
  if (!Column)
    return false;
  if (Count < 2 || Count > 4)
    return R.fail("a matrix of " + Twine(Count) + " columns");
  // Vectors hold scalars only, so asking for a vector here also rules out a matrix of matrices.
  if (Column->getKind() != SpvObjectKind::TypeVector)
    return R.fail("a matrix whose column type is not a vector");
  return R.registerWithLocation(new SpvTypeMatrix(Count, Column), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeImage(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Sampled = R.lookupType(Inst[0].Value);
  if (!Sampled)
    return false;
  SpvTypeImage::Properties Props;
  Props.Dim = Inst[1].Value;
  // Depth and Sampled stay numbers because SPIR-V gives each of them three values, 0 to 2, while
  // Arrayed and Multisampled are plain flags.
  Props.Depth = Inst[2].Value;
  Props.Arrayed = Inst[3].Value == 1;
  Props.Multisampled = Inst[4].Value == 1;
  Props.Sampled = Inst[5].Value;
  Props.Format = Inst[6].Value;
  // The access qualifier is optional and comes last. With seven operands there is no Inst[7] to
  // read, and Access keeps what Properties gave it.
  if (Inst.size() == 8)
    Props.Access = Inst[7].Value;
  return R.registerWithLocation(new SpvTypeImage(Sampled, Props), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeSampledImage(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Image = R.lookupType(Inst[0].Value);
  if (!Image)
    return false;
  return R.registerWithLocation(new SpvTypeSampledImage(Image), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeArray(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Element = R.lookupType(Inst[0].Value);
  if (!Element)
    return false;
  if (!isValueType(Element))
    return R.fail("an array whose element type has no values");
  // A runtime array has no length operand, so Inst[1] must not be read for it; it is built with a
  // null Length instead. A sized array's length is a constant, not a type, hence lookupDefined.
  SpvObject *Length = nullptr;
  if (Inst.Opcode != SpvOpTypeRuntimeArray && !(Length = R.lookupDefined(Inst[1].Value)))
    return false;
  return R.registerWithLocation(new SpvTypeArray(Length, Element), Inst.ResultId);
}

bool SpvBinaryReader::handleTypeStruct(SpvBinaryReader &R, Decoded Inst) {
  // The scratch list is shared with the function type and composite constant handlers. It is
  // cleared before use rather than after, because a handler that fails halfway leaves its entries
  // behind.
  R.TypeScratch.clear();
  for (const SpvDecodedOperand &Member : Inst.Operands) {
    SpvObject *Type = R.lookupType(Member.Value);
    if (!Type)
      return false;
    if (!isValueType(Type))
      return R.fail("a struct member whose type has no values");
    R.TypeScratch.push_back(Type);
  }
  auto *Struct = new SpvTypeStruct(R.TypeScratch);
  // One name slot per member, so that a valid member index is also a valid index into the names.
  Struct->getMemberNames().resize(Struct->getMemberCount());
  return R.registerWithLocation(Struct, Inst.ResultId);
}

// Modelled as a struct without members that carries the name from the instruction's string
// operand.
bool SpvBinaryReader::handleTypeOpaque(SpvBinaryReader &R, Decoded Inst) {
  auto *Opaque = new SpvTypeStruct(ArrayRef<SpvObject *>());
  Opaque->setName(Inst[0].Text);
  return R.registerWithLocation(Opaque, Inst.ResultId);
}

// The storage class comes before the pointee, so the type to look up is operand 1.
bool SpvBinaryReader::handleTypePointer(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Pointee = R.lookupType(Inst[1].Value);
  if (!Pointee)
    return false;
  return R.registerWithLocation(new SpvTypePointer(Inst[0].Value, Pointee), Inst.ResultId);
}

// The return type is not put through isValueType, because void is a proper return type. Parameters
// start at operand 1, so a single operand means a function without parameters.
bool SpvBinaryReader::handleTypeFunction(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Return = R.lookupType(Inst[0].Value);
  if (!Return)
    return false;
  R.TypeScratch.clear();
  for (size_t I = 1; I < Inst.size(); ++I) {
    SpvObject *Type = R.lookupType(Inst[I].Value);
    if (!Type)
      return false;
    R.TypeScratch.push_back(Type);
  }
  return R.registerWithLocation(new SpvTypeFunction(Return, R.TypeScratch), Inst.ResultId);
}

// Both event opcodes share one class, and the flag tells a device event from a plain one.
bool SpvBinaryReader::handleTypeEvent(SpvBinaryReader &R, Decoded Inst) {
  return R.registerWithLocation(new SpvTypeEvent(Inst.Opcode == SpvOpTypeDeviceEvent),
                                Inst.ResultId);
}

bool SpvBinaryReader::handleTypePipe(SpvBinaryReader &R, Decoded Inst) {
  return R.registerWithLocation(new SpvTypePipe(Inst[0].Value), Inst.ResultId);
}

// Registered under the pointer type's id, which OpTypePointer defines later.
bool SpvBinaryReader::handleTypeForwardPointer(SpvBinaryReader &R, Decoded Inst) {
  // The id is taken from an operand instead of the result field, and 0 is not a valid id in
  // SPIR-V.
  if (Inst[0].Value == 0)
    return R.fail("OpTypeForwardPointer names id 0");
  return R.registerWithLocation(new SpvTypeForwardPointer(Inst[1].Value), Inst[0].Value);
}

// --- Constants -------------------------------------------------------------------------

bool SpvBinaryReader::handleConstantBool(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  // The instruction has no value operand, so the opcode alone decides both flags:
  // OpSpecConstantFalse gives Value false and Specialisation true, and OpConstantFalse gives false
  // for both.
  bool Value = Inst.Opcode == SpvOpConstantTrue || Inst.Opcode == SpvOpSpecConstantTrue;
  bool Specialisation =
      Inst.Opcode == SpvOpSpecConstantTrue || Inst.Opcode == SpvOpSpecConstantFalse;
  return R.registerWithLocation(new SpvConstantBool(Type, Value, Specialisation), Inst.ResultId);
}

bool SpvBinaryReader::handleConstant(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  const SpvDecodedOperand &Value = Inst[0];
  // Bits is the raw pattern and not a converted number: a 32-bit float 1.0 arrives as 0x3F800000.
  // The type's kind then decides how the pattern is read, and whatever is not an integer type
  // takes the float branch.
  uint64_t Bits =
      Value.Kind == SpvDecodedOperandKind::WideLiteral ? Value.getWideBits() : Value.Value;
  bool Specialisation = Inst.Opcode == SpvOpSpecConstant;
  SpvObject *Constant;
  if (Type->getKind() == SpvObjectKind::TypeInt)
    Constant = new SpvConstantInt(Type, Bits, Specialisation);
  else
    Constant = new SpvConstantFloat(Type, Bits, Specialisation);
  return R.registerWithLocation(Constant, Inst.ResultId);
}

bool SpvBinaryReader::handleConstantComposite(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  R.TypeScratch.clear();
  // Elements must be defined before the composite, so a reference to a later id fails here. No
  // operands give a composite without elements.
  for (const SpvDecodedOperand &Element : Inst.Operands) {
    SpvObject *Object = R.lookupDefined(Element.Value);
    if (!Object)
      return false;
    R.TypeScratch.push_back(Object);
  }
  auto *Composite = new SpvConstantComposite(Type, Inst.Opcode == SpvOpSpecConstantComposite);
  Composite->setElements(R.TypeScratch);
  return R.registerWithLocation(Composite, Inst.ResultId);
}

bool SpvBinaryReader::handleConstantSampler(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  return R.registerWithLocation(
      new SpvConstantSampler(Type, Inst[0].Value, Inst[1].Value, Inst[2].Value), Inst.ResultId);
}

// Stores just the type, even for a composite; the constant folder later expands it to a zero value
// of that type.
bool SpvBinaryReader::handleConstantNull(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  return R.registerWithLocation(new SpvConstantNull(Type), Inst.ResultId);
}

bool SpvBinaryReader::handleSpecConstantOp(SpvBinaryReader &R, Decoded Inst) {
  SpvObject *Type = R.lookupType(Inst.ResultTypeId);
  if (!Type)
    return false;
  // Operand 0 is the opcode of the operation and goes to the constructor, so the operation's own
  // operands start at 1. The object stays in the module as an operation until finaliseConsts folds
  // it.
  std::vector<SpvOperand> Operands;
  if (!R.toOperands(Inst, 1, true, Operands))
    return false;
  auto *Operation = new SpvSpecConstantOp(Type, Inst[0].Value);
  Operation->setOperands(Operands);
  return R.registerWithLocation(Operation, Inst.ResultId);
}

} // namespace pxc
