//===- OCLCrashRecovery.cpp - Calls into clang and the translator, guarded ===//
#include "api/ocl/OCLCrashRecovery.h"

#include "llvm/Support/CrashRecoveryContext.h"
#include "llvm/Support/ErrorHandling.h"

#include <csignal>
#include <mutex>

#include <unistd.h>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// The fatal-error message of the guarded call running on this thread; null
// outside guarded calls.
thread_local std::string *FatalMessage = nullptr;

void onFatalError(void *, const char *Reason, bool) {
  CrashRecoveryContext *Recovery = CrashRecoveryContext::GetCurrent();
  if (FatalMessage && Recovery) {
    *FatalMessage = Reason ? Reason : "";
    Recovery->HandleExit(1);
  }
  // Not ours: report as LLVM does without a handler; LLVM then ends the
  // process as it would have.
  static const char Prefix[] = "LLVM ERROR: ";
  ssize_t Ignored = ::write(2, Prefix, sizeof(Prefix) - 1);
  if (Reason)
    Ignored = ::write(2, Reason, std::char_traits<char>::length(Reason));
  Ignored = ::write(2, "\n", 1);
  (void)Ignored;
}

std::mutex ActiveMutex;
unsigned ActiveCalls = 0;

// Switches recovery on for the lifetime of a guarded call, and off again
// when the last one ends, so that the host's handlers are in place whenever
// none runs.
class ActiveCall {
public:
  ActiveCall() {
    std::lock_guard<std::mutex> Lock(ActiveMutex);
    if (ActiveCalls++ == 0)
      install_fatal_error_handler(onFatalError, nullptr);
    // Every time: LLVM's handler switches recovery off when it hands a
    // foreign signal back.
    CrashRecoveryContext::Enable();
  }
  ~ActiveCall() {
    std::lock_guard<std::mutex> Lock(ActiveMutex);
    if (--ActiveCalls == 0) {
      CrashRecoveryContext::Disable();
      remove_fatal_error_handler();
    }
  }
  ActiveCall(const ActiveCall &) = delete;
  ActiveCall &operator=(const ActiveCall &) = delete;
};

const char *signalName(int Signal) {
  switch (Signal) {
  case SIGABRT:
    return "abort";
  case SIGBUS:
    return "bus error";
  case SIGFPE:
    return "arithmetic exception";
  case SIGILL:
    return "illegal instruction";
  case SIGSEGV:
    return "segmentation fault";
  case SIGTRAP:
    return "trap";
  default:
    return "signal";
  }
}

// On Unix LLVM reports a crash signal as 128 plus its number.
constexpr int SignalReturnBase = 128;

} // namespace

bool runRecoverable(function_ref<void()> Work, std::string &Message) {
  ActiveCall Active;
  std::string Fatal;
  std::string *Outer = FatalMessage;
  FatalMessage = &Fatal;
  CrashRecoveryContext Recovery;
  const bool Completed = Recovery.RunSafely(Work);
  FatalMessage = Outer;
  if (Completed)
    return true;
  Message = InternalCompilerError;
  Message += ": ";
  if (!Fatal.empty())
    Message += Fatal;
  else if (Recovery.RetCode > SignalReturnBase)
    Message += signalName(Recovery.RetCode - SignalReturnBase);
  else
    Message += "exit " + std::to_string(Recovery.RetCode);
  return false;
}

} // namespace ocl
} // namespace pxc
