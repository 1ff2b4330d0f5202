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

constexpr char MainSourceName[] = "BuildGroup_0:";

// The hardware code's size and record count; verbose, its records read
// back (their layout is in kld_polyvex.h) and listed as the writer's are,
// which shows that the back end received what the writer wrote.
std::string listHardwareCode(const PolyvexHwProgram &Hw, bool Verbose) {
  const auto *Description = static_cast<const PolyvexHwDescription *>(Hw.description);
  if (!Hw.code || !Description)
    return "hardware code none\n";
  const auto *Words = static_cast<const uint32_t *>(Hw.code);
  const size_t Count = Description->codeSize / 4;
  if (Count < 2 || Words[0] != KLD_HW_CODE_MAGIC)
    return "hardware code unreadable\n";
  std::vector<PolyvexInst> Records(Words[1]);
  size_t At = 2;
  for (PolyvexInst &R : Records) {
    std::memset(&R, 0, sizeof(R));
    if (At + KLD_HW_CODE_RECORD_WORDS > Count)
      return "hardware code truncated\n";
    R.precise = uint8_t(Words[At + 4]);
    R.opcode = Words[At];
    R.flagWord = Words[At + 1];
    R.flags2 = Words[At + 2];
    R.auxiliaryWord = Words[At + 3];
    const uint32_t Destinations = Words[At + 5], Sources = Words[At + 6];
    At += KLD_HW_CODE_RECORD_WORDS;
    if (Destinations > 2 || Sources > POLYVEX_MAX_SOURCES ||
        At + (Destinations + Sources) * KLD_HW_CODE_OPERAND_WORDS > Count)
      return "hardware code truncated\n";
    PolyvexOperand *Operands[2 + POLYVEX_MAX_SOURCES] = {&R.dest, &R.dest2};
    for (uint32_t S = 0; S != Sources; ++S)
      Operands[Destinations + S] = &R.src[S];
    for (uint32_t O = 0; O != Destinations + Sources; ++O, At += KLD_HW_CODE_OPERAND_WORDS) {
      PolyvexOperand &Op = *Operands[O];
      Op.regKind = Words[At];
      Op.bank = Words[At + 1];
      Op.regNumber = Words[At + 2];
      Op.dataType = Words[At + 3];
      Op.swizzle = uint16_t(Words[At + 4]);
      Op.flags = uint8_t(Words[At + 4] >> 16);
      Op.indexKind = Words[At + 5];
      Op.indexRegister = Words[At + 6];
      Op.indexScale = Words[At + 7];
    }
  }
  for (size_t I = 0; I != Records.size(); ++I) {
    Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
    Records[I].prev = I ? &Records[I - 1] : nullptr;
  }
  std::string Text = "hardware code " + std::to_string(Description->codeSize) + " bytes, " +
                     std::to_string(Records.size()) + " records\n";
  if (Verbose)
    Text += pxc::listing::listInsts(Records.empty() ? nullptr : Records.data());
  return Text;
}

} // namespace

std::string logWithFileName(StringRef Log, StringRef File) {
  std::string Result;
  while (!Log.empty()) {
    auto [Line, Rest] = Log.split('\n');
    // The writer's limitations put the position after "error: ".
    StringRef Lead = Line.startswith("error: ") ? Line.take_front(7) : StringRef();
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

int finaliseAndReport(ComputeProgram &Program, bool Verbose, raw_ostream &Out,
                      raw_ostream &Errors) {
  int Exit = OCL_STATUS_SUCCESS;
  for (uint32_t K = 0; K != Program.kernelCount; ++K) {
    ComputeKernel &Kernel = Program.kernels[K];
    const int Status = OCLFinaliseKernel(&Program, K);
    Out << "kernel " << K << " " << (Kernel.name ? Kernel.name : "<unnamed>") << "\n";
    Out << pxc::listing::listKernel(Kernel, pxc::listing::RecordFlavour::OpenCL, Verbose);
    Out << listHardwareCode(Kernel.hwProgram, Verbose);
    Out << "input map " << Kernel.bindingCountA << " + " << Kernel.bindingCountB << "\n";
    const auto *Map = static_cast<const OCLInputMapEntry *>(Kernel.bindings);
    for (uint32_t I = 0; Map && I != Kernel.bindingCountA + Kernel.bindingCountB; ++I)
      Out << "  " << I << ": kind " << Map[I].kind << " index " << int32_t(Map[I].index) << " sub "
          << int32_t(Map[I].subIndex) << " flag " << Map[I].flag << "\n";
    const StringRef Log = Kernel.compileLog ? Kernel.compileLog : "";
    Out << "compile log:\n" << Log << (Log.empty() || Log.endswith("\n") ? "" : "\n");
    if (Status != OCL_STATUS_SUCCESS) {
      Errors << "pxc: kernel " << K << " was not finalised (status " << Status << ")\n";
      if (Exit == OCL_STATUS_SUCCESS)
        Exit = Status;
    }
  }
  return Exit;
}

} // namespace tool
} // namespace pxc
