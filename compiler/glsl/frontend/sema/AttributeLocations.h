//===- AttributeLocations.h - Locations of vertex inputs without one ------===//
//
// The driver binds each vertex input by the location the interface table
// gives it, and the code reads the inputs in the order of those locations,
// so the table and the code must give an input declared without a location
// the same one. In declaration order, each takes the lowest run of
// locations that neither a declared location nor an input placed before
// it holds: the program's link may give it any free location, and a
// location left free below a declared one would be lost to a shader that
// uses them all. Inputs without any declared location so lie one after
// another in declaration order.
//
// Fragment outputs declared without a location take theirs by the same
// rule: the driver binds render targets by the table's locations too.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

struct VupRedirectInfo;

namespace pxc {

struct QualifiedType;
struct SymbolTable;

struct AttributeShape {
  int32_t declared;   // the declared location, -1 when none
  uint64_t locations; // the locations the input takes
};

// The shape of a vertex input or fragment output of Type (its structures'
// definitions in Table).
AttributeShape AttributeShapeOf(SymbolTable *Table, const QualifiedType &Type);

// The location the driver's vertex-input redirection gives the input named
// Name: the slot it lists the name with (the first time), which the input
// takes as if declared with it; -1 when it lists no such name.
int32_t RedirectedAttributeLocation(const VupRedirectInfo *Redirect, const char *Name);

// The first location of each input of Inputs, in declaration order.
std::vector<uint32_t> AssignAttributeLocations(const std::vector<AttributeShape> &Inputs);

} // namespace pxc
