//===- PowExp2Step.cpp - 2^a * 2^b, the end of the shared power core ------===//

#include "builtins/general/GeneralBuiltins.h"

using namespace llvm;

namespace pxc {

void powExp2Step::run() {
  A = G.callIntrinsic(Intrinsic::exp2, {A});
  B = G.callIntrinsic(Intrinsic::exp2, {B});
  // An infinite, NaN or zero 2^b would spoil a finite 2^a.
  G.beginIf(G.isFinite(B.read()) && (B.read() != 0u));
  A *= B;
  G.endIf();
}

} // namespace pxc
