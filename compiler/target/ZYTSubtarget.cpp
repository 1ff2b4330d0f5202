#include "target/ZYTSubtarget.h"

using namespace llvm;

namespace pxc {

// The feature strings of this target ("VK", "CL") select data layouts, not
// processor features; they are kept by the target machine. Handing them to
// the subtarget tables, which are empty, would only make LLVM print "'VK' is
// not a recognized feature" on every compile.
ZYTSubtarget::ZYTSubtarget(const Triple &TT, StringRef CPU, StringRef FS)
    : TargetSubtargetInfo(TT, CPU, /*TuneCPU=*/CPU, /*FS=*/"", /*PF=*/{}, /*PD=*/{},
                          /*WPR=*/nullptr, /*WL=*/nullptr, /*RA=*/nullptr, /*IS=*/nullptr,
                          /*OC=*/nullptr, /*FP=*/nullptr) {}

ZYTSubtarget::~ZYTSubtarget() = default;

} // namespace pxc
