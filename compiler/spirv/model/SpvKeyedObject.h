//===- SpvKeyedObject.h - An object with a sort key ------------*- C++ -*-===//
//
// The transformation steps sort objects by a signed key of their own (a
// location, an offset); ties keep no particular order unless the sort is
// stable.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

class SpvObject;

struct SpvKeyedObject {
  SpvObject *Object;
  int32_t Key;
};

inline bool compareByKey(const SpvKeyedObject &A, const SpvKeyedObject &B) { return A.Key < B.Key; }

} // namespace pxc
