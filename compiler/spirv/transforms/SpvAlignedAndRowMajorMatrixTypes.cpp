/*
 * Copies matrix layout, MatrixStride and RowMajor, from struct members into the matrix types
 * themselves, so that a matrix type alone tells how it is laid out. Structs are retyped in place
 * and gathered in Changed, which then selects the pointer types, values and composite constants
 * that have to follow. When no struct changes, the step ends early and returns false.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {
namespace {

// The type of a member of type Member with Decorations, its matrices
// carrying the member's layout.
SpvType *layoutMatrixType(SpvType *Member, const SpvDecorationMap &Decorations) {
  // Arrays are rebuilt from the inside out, keeping their length and their own decorations. When
  // nothing changes the very same Member comes back, so callers detect a change by comparing
  // pointers.
  if (auto *Array = spvDynCast<SpvTypeArray>(Member)) {
    SpvType *Element = Array->getElementType(0);
    SpvType *Laid = Element ? layoutMatrixType(Element, Decorations) : nullptr;
    if (!Laid || Laid == Element)
      return Member;
    return SpvType::getArrayOfLength(spvDynCast<SpvConstant>(Array->getLength()), Laid,
                                     Array->getDecorations());
  }
  auto *Matrix = spvDynCast<SpvTypeMatrix>(Member);
  if (!Matrix)
    return Member;
  const SpvOperandList *Stride = Decorations.findOperands(SpvDecoration::MatrixStride);
  bool RowMajor = Decorations.count(SpvDecoration::RowMajor) != 0;
  if (!Stride && !RowMajor)
    return Member;
  // Only these two decorations enter the matrix type. Others, such as Offset, describe the
  // member's place in its struct.
  SpvDecorationMap Layout;
  if (Stride)
    Layout.set(SpvDecoration::MatrixStride, *Stride);
  if (RowMajor)
    Layout.set(SpvDecoration::RowMajor, {});
  return SpvType::getMatrixOf(Matrix->getElementCount(), Matrix->getElementType(0), Layout);
}

// A struct whose members changed type in place keeps its type object, and
// so do its constants: their elements take the new member types.
void retypeElements(SpvConstantComposite &Constant) {
  // The struct already holds its new member types here, so this has to run after the setSubType
  // calls.
  auto *Type = static_cast<SpvType *>(Constant.getType());
  for (uint32_t I = 0; I < Constant.getElements().size(); ++I) {
    auto *Element = spvDynCast<SpvConstant>(Constant.getElements()[I]);
    SpvType *Member = Type->getElementType(I);
    if (!Element || !Member)
      continue;
    SpvConstant *Retyped = Element->withType(Member);
    if (Retyped != Element)
      Constant.setElement(I, Retyped);
  }
}

} // namespace

bool createAlignedAndRowMajorMatrixTypes(SpvModule &Module) {
  // New matrix and array types join the list: walk the types there were.
  std::vector<SpvObject *> Types = Module.getTypes();
  SpvObjectSerialSet Changed;
  for (SpvObject *Object : Types) {
    auto *Struct = spvDynCast<SpvTypeStruct>(Object);
    if (!Struct)
      continue;
    for (uint32_t J = 0; J < Struct->getMemberCount(); ++J) {
      SpvType *Member = Struct->getSubType(J);
      SpvType *Laid = Member ? layoutMatrixType(Member, Struct->getMemberDecorations(J)) : nullptr;
      if (!Laid || Laid == Member)
        continue;
      // The next members of the same struct are still visited; Changed is a set, so the struct is
      // recorded once.
      Struct->setSubType(J, Laid);
      Changed.insert(Struct);
    }
  }
  if (Changed.empty())
    return false;
  SpvObjectSet Pointers;
  for (SpvObject *Struct : Changed)
    collectPointerTypesTo(static_cast<SpvType *>(Struct), Pointers);
  for (SpvObject *Value : collectValuesOfTypes(Pointers))
    Value->forEachReadingInstruction();
  std::vector<SpvObject *> Constants = Module.getConstants();
  for (SpvObject *Constant : Constants)
    if (auto *Composite = spvDynCast<SpvConstantComposite>(Constant))
      if (Changed.count(Composite->getType()))
        retypeElements(*Composite);
  return true;
}

} // namespace pxc
