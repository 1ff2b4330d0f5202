//===- ComponentMasks.cpp - Registers a value of each type fills ----------===//
#include "api/glsl/ComponentMasks.h"

#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

namespace {

constexpr uint32_t BaseDouble = GTS_Double;

// Shifting a 32-bit value by 32 is undefined in C++, so a full mask is returned separately.
uint32_t lowBits(uint32_t N) { return N >= 32 ? ~0u : (1u << N) - 1; }

uint32_t maskOf(uint32_t Type) {
  if (Type == GTS_Invalid || Type == GTS_Void)
    return 0;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(Type);
  const uint32_t WordsPerComponent = Info.baseType == BaseDouble ? 2 : 1;
  // A double takes two words per component: three of them give six bits, 0x3f.
  if (Type < GTS_FirstMatrix)
    return lowBits(Info.components * WordsPerComponent);
  // Types numbered from GTS_FirstMatrix on that are not matrices get a single bit.
  if (!IsMatrixType(Type))
    return 1;
  const uint32_t ColumnWords = Info.rows * WordsPerComponent;
  const uint32_t Group = ColumnWords > 4 ? 8 : 4;
  uint32_t Mask = 0;
  // Float columns of three rows sit four bits apart, so two columns give 0x77. Double columns of
  // three rows take six words and sit eight apart, so four give 0x3f3f3f3f. The bound on C * Group
  // keeps the shift below 32.
  for (uint32_t C = 0; C != Info.columns && C * Group < 32; ++C)
    Mask |= lowBits(ColumnWords) << (C * Group);
  return Mask;
}

} // namespace

ComponentMaskTable buildComponentMaskTable() {
  ComponentMaskTable Table{};
  for (uint32_t T = 0; T != GLSL_TYPE_SPECIFIER_COUNT; ++T)
    Table[T] = maskOf(T);
  return Table;
}

GLSLSpecialSymbolRecord normaliseSpecialSymbols(GLSLSpecialSymbolRecord Record) {
  Record.words[1] = 0;
  if (Record.words[0] == 0 || Record.words[0] > 2)
    Record.words[0] = Record.words[2] = 0;
  return Record;
}

} // namespace pxc
