//===- TableNames.h - The interface names of a compiled program -*- C++ -*-===//
#pragma once

#include "shader_binary.h"
#include "shaderbinary/IntermediateNames.h"

namespace pxc {
namespace qzmbs {

// The names of an interface table's top-level entries, in entry order, as
// the intermediate's name references count them. A null table has none.
class TableNames {
public:
  explicit TableNames(const void *Table);
  TableNames(const TableNames &) = delete;
  TableNames &operator=(const TableNames &) = delete;
  ~TableNames();
  // False when the array could not be allocated.
  bool valid() const { return Valid; }
  const InterfaceNames &names() const { return View; }

private:
  const char **Array = nullptr;
  InterfaceNames View = {nullptr, 0};
  bool Valid = true;
};

} // namespace qzmbs
} // namespace pxc
