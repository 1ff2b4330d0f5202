//===- KernelReport.cpp - What pxc prints of a built program ---------------===//
#include "KernelReport.h"

#include "ocl_compiler.h"
#include "polyvex_listing/PolyvexListing.h"

#include "llvm/ADT/Twine.h"

#include <cstring>
#include <vector>

using namespace llvm;

namespace pxc {
namespace tool {

namespace {

// The colon is part of the match, so a longer name such as BuildGroup_01 is left alone. It is cut
// off together with the name, which is why logWithFileName puts a colon back after the file's
// name.
constexpr char MainSourceName[] = "BuildGroup_0:";

} // namespace

std::string listHardwareCode(const PolyvexHwProgram &Hw, bool Verbose) {
  std::vector<PolyvexInst> Records;
  // The failure results return from the switch, so the description below is read only after the
  // records were read back.
  switch (pxc::listing::readHardwareCode(Hw, Records)) {
  case pxc::listing::CodeReadBack::None:
    return "hardware code none\n";
  case pxc::listing::CodeReadBack::Unreadable:
    return "hardware code unreadable\n";
  case pxc::listing::CodeReadBack::Truncated:
    return "hardware code truncated\n";
  case pxc::listing::CodeReadBack::Done:
    break;
  }
  const auto *Description = static_cast<const PolyvexHwDescription *>(Hw.description);
  std::string Text = "hardware code " + std::to_string(Description->codeSize) + " bytes, " +
                     std::to_string(Records.size()) + " records\n";
  // listInsts gets a pointer and no count; an empty vector is passed as null.
  if (Verbose)
    Text += pxc::listing::listInsts(Records.empty() ? nullptr : Records.data());
  return Text;
}

// Takes one line off Log per round. With File a.cl, "error: BuildGroup_0:3:5: x" becomes "error:
// a.cl:3:5: x". An empty log stays empty, and a final newline does not produce an extra blank
// line.
std::string logWithFileName(StringRef Log, StringRef File) {
  std::string Result;
  while (!Log.empty()) {
    auto [Line, Rest] = Log.split('\n');
    // The writer's limitations put the position after "error: ".
    StringRef Lead = Line.startswith("error: ") ? Line.take_front(7) : StringRef();
    // Lead is empty for a line without the prefix, so Text is then the whole line.
    StringRef Text = Line.drop_front(Lead.size());
    if (Text.startswith(MainSourceName))
      Result += (Lead + File + ":" + Text.drop_front(std::strlen(MainSourceName))).str();
    else
      Result += Line.str();
    Result += '\n';
    Log = Rest;
  }
  return Result;
}

int finaliseAndReport(ComputeProgram &Program, bool Verbose, raw_ostream *Listing,
                      raw_ostream &Errors) {
  int Exit = OCL_STATUS_SUCCESS;
  for (uint32_t K = 0; K != Program.kernelCount; ++K) {
    ComputeKernel &Kernel = Program.kernels[K];
    // Must come before the log is read, since a failure's reason is found there.
    const int Status = OCLFinaliseKernel(&Program, K);
    const StringRef Log = Kernel.compileLog ? Kernel.compileLog : "";
    // Written before the status is checked, so a kernel that failed is listed too.
    if (Listing) {
      raw_ostream &Out = *Listing;
      Out << "kernel " << K << " " << (Kernel.name ? Kernel.name : "<unnamed>") << "\n";
      Out << pxc::listing::listKernel(Kernel, pxc::listing::RecordFlavour::OpenCL, Verbose);
      Out << listHardwareCode(Kernel.hwProgram, Verbose);
      Out << "input map " << Kernel.bindingCountA << " + " << Kernel.bindingCountB << "\n";
      const auto *Map = static_cast<const OCLInputMapEntry *>(Kernel.bindings);
      // One index runs through both counts: 2 + 3 prints entries 0 to 4. A null map prints none.
      for (uint32_t I = 0; Map && I != Kernel.bindingCountA + Kernel.bindingCountB; ++I)
        Out << "  " << I << ": kind " << Map[I].kind << " index " << int32_t(Map[I].index)
            << " sub " << int32_t(Map[I].subIndex) << " flag " << Map[I].flag << "\n";
      Out << "compile log:\n" << Log << (Log.empty() || Log.endswith("\n") ? "" : "\n");
    }
    if (Status != OCL_STATUS_SUCCESS) {
      // The back end says why only in the kernel's log.
      const StringRef Reason = Log.trim();
      Errors << "pxc: kernel " << K << " was not finalised (status " << Status << ")"
             << (Reason.empty() ? "" : ": ") << Reason << "\n";
      // Later kernels are still finalised after a failure, but only the first failing status is
      // kept: success, 5, 7 returns 5.
      if (Exit == OCL_STATUS_SUCCESS)
        Exit = Status;
    }
  }
  return Exit;
}

} // namespace tool
} // namespace pxc
