//===- TwoPassWriter.h - Run a writer as the shader binary does -*- C++ -*-===//
#pragma once

#include "shaderbinary/ByteStream.h"

#include <cstdint>
#include <vector>

namespace pxc {
namespace testing {

// Runs Body (QZMBSStream & -> status) as a sizing pass, then over a
// zero-filled buffer of the size it counted. Status gets the first failure,
// or 99 when the two passes disagree on the size.
template <typename BodyFn> std::vector<uint8_t> writeInTwoPasses(BodyFn Body, uint32_t &Status) {
  QZMBSStream Sizing = qzmbs::makeWriteStream(nullptr, 0);
  Status = Body(Sizing);
  std::vector<uint8_t> Bytes(Sizing.position);
  if (Status != 0)
    return Bytes;
  QZMBSStream Real = qzmbs::makeWriteStream(Bytes.data(), uint32_t(Bytes.size()));
  Status = Body(Real);
  if (Status == 0 && Real.position != Bytes.size())
    Status = 99;
  return Bytes;
}

} // namespace testing
} // namespace pxc
