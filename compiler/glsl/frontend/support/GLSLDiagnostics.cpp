//===- GLSLDiagnostics.cpp - Messages of the GLSL front end ---------------===//
#include "glsl/frontend/support/GLSLDiagnostics.h"

namespace pxc {

namespace {

// Turns the message table into an array indexed by DiagId, which the three getters read through
// one bounds-checked lookup.
struct DiagRow {
  const char *Name;
  DiagKind Kind;
  const char *Text;
};

// Expands the same .def as the DiagId enum, so row n belongs to id n; the order must match because
// findRow indexes directly instead of searching.
const DiagRow DiagRows[] = {
#define GLSL_DIAG(Id, Kind, Text) {#Id, DiagKind::Kind, Text},
#include "glsl/frontend/support/GLSLDiagnostics.def"
};
static_assert(sizeof(DiagRows) / sizeof(DiagRows[0]) == NumGLSLDiags, "one row per id");

const DiagRow *findRow(DiagId Id) {
  uint32_t Index = static_cast<uint32_t>(Id);
  return Index < NumGLSLDiags ? &DiagRows[Index] : nullptr;
}

} // namespace

const char *getDiagText(DiagId Id) {
  const DiagRow *Row = findRow(Id);
  return Row ? Row->Text : "";
}

DiagKind getDiagKind(DiagId Id) {
  const DiagRow *Row = findRow(Id);
  return Row ? Row->Kind : DiagKind::Internal;
}

const char *getDiagName(DiagId Id) {
  const DiagRow *Row = findRow(Id);
  return Row ? Row->Name : nullptr;
}

} // namespace pxc
