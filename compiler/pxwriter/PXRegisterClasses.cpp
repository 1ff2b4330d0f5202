//===- PXRegisterClasses.cpp - Register kind and bank per class -----------===//

#include "pxwriter/PXRegisterClasses.h"

#include <iterator>

namespace pxc {

namespace {

// Answers which register kind and bank a class uses by indexing a constant table built from
// PXRegisterClasses.def. A second array built from the same rows lets the compiler check that each
// row's position equals its class number, which is what allows rowOf, behind both getters, to
// index without searching.
struct ClassRow {
  uint32_t kind;
  uint8_t bank;
};

constexpr ClassRow ClassRows[] = {
#define PX_REGISTER_CLASS(Class, Kind, Bank) {Kind, Bank},
#include "pxwriter/PXRegisterClasses.def"
};

constexpr uint32_t RowClasses[] = {
#define PX_REGISTER_CLASS(Class, Kind, Bank) Class,
#include "pxwriter/PXRegisterClasses.def"
};

constexpr bool rowsAreInClassOrder() {
  for (uint32_t I = 0; I < std::size(RowClasses); ++I)
    if (RowClasses[I] != I)
      return false;
  return true;
}
static_assert(rowsAreInClassOrder(), "PXRegisterClasses.def rows must count up from class 0");

constexpr ClassRow OtherClass = {23, 0};

const ClassRow &rowOf(uint32_t Class) {
  // A class equal to the number of rows already falls back to OtherClass.
  return Class < std::size(ClassRows) ? ClassRows[Class] : OtherClass;
}

} // namespace

uint32_t getRegisterKind(uint32_t Class) { return rowOf(Class).kind; }

uint8_t getRegisterBank(uint32_t Class) { return rowOf(Class).bank; }

} // namespace pxc
