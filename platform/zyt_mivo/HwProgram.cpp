//===- HwProgram.cpp - Stand-in back end: compiled programs ---------------===//
//
// A compiled program lives in a record's hwProgram block: the code and the
// program description are heap blocks of the back end. KLDCleanupPolyvexHw
// releases them. The stand-in keeps the programs it made in a set, so that a
// clean-up of anything else, or a second clean-up, frees nothing.
//
//===----------------------------------------------------------------------===//
#include "HwProgramRegistry.h"
#include "kld_polyvex.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

std::mutex ProgramsMutex;
std::set<const void *> &livePrograms() {
  static std::set<const void *> Live;
  return Live;
}
std::atomic<unsigned> RejectedCleanups{0};

// The stand-in's code block means nothing; its description is an empty one,
// so that whoever reads the description's lists finds none.
constexpr size_t CodeBytes = 64;
constexpr size_t DescriptionBytes = sizeof(PolyvexHwDescription);

} // namespace

namespace zyt_standin {
void registerHwProgram(const void *Code) {
  std::lock_guard<std::mutex> Lock(ProgramsMutex);
  livePrograms().insert(Code);
}
} // namespace zyt_standin

extern "C" {

int KLDStandInMakeHwProgram(PolyvexHwProgram *Program) {
  if (!Program)
    return -1;
  void *Code = calloc(1, CodeBytes);
  void *Description = calloc(1, DescriptionBytes);
  if (!Code || !Description) {
    free(Code);
    free(Description);
    return -1;
  }
  {
    std::lock_guard<std::mutex> Lock(ProgramsMutex);
    livePrograms().insert(Code);
  }
  Program->code = Code;
  Program->description = Description;
  return 0;
}

void KLDCleanupPolyvexHw(KLDPolyvexContext * /*Context*/, PolyvexHwProgram *Program) {
  if (!Program)
    return;
  {
    std::lock_guard<std::mutex> Lock(ProgramsMutex);
    if (!Program->code || livePrograms().erase(Program->code) == 0) {
      ++RejectedCleanups;
      return;
    }
  }
  free(Program->code);
  free(Program->description);
  Program->code = nullptr;
  Program->description = nullptr;
}

unsigned KLDStandInLiveHwPrograms(void) {
  std::lock_guard<std::mutex> Lock(ProgramsMutex);
  return static_cast<unsigned>(livePrograms().size());
}

unsigned KLDStandInRejectedCleanups(void) { return RejectedCleanups; }
}
