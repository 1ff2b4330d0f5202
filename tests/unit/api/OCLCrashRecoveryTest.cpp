/*
 * Exercises runRecoverable, which runs a callable and tells by its result and a message whether
 * the callable came back or ended in a fatal error, a signal or an exit. After such failures a
 * real kernel is built through OCLBuildProgram to show that the process can still compile. The
 * last test installs signal handlers of its own to see who receives a signal inside and outside a
 * guarded call.
 */
#include "ocl_compiler.h"

#include "UncountedAllocations.h"
#include "api/ocl/OCLCrashRecovery.h"
#include "api/ocl/OCLProgramRelease.h"

#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using pxc::ocl::runRecoverable;

// A build of a small kernel through the entry point, as the runtime calls it.
void expectBuildWorks() {
  const char *Source = "kernel void k(global int *p) { p[get_global_id(0)] = 7; }\n";
  ComputeProgram Program = {};
  OCLBuildRequest R = {};
  R.source = Source;
  R.sourceSize = uint32_t(std::strlen(Source));
  R.program = &Program;
  EXPECT_EQ(OCLBuildProgram(&R), OCL_STATUS_SUCCESS) << (Program.log ? Program.log : "");
  EXPECT_EQ(Program.kernelCount, 1u);
  pxc::ocl::releaseOpenCLProgram(Program);
}

TEST(OCLCrashRecovery, EachWayOfEndingFailsOnlyThatCall) {
  const struct {
    const char *Name;
    void (*Work)();
    const char *Message;
  } Rows[] = {
      {"fatal error", [] { llvm::report_fatal_error("the reader gave up"); },
       "internal compiler error: the reader gave up"},
      {"abort", [] { std::abort(); }, "internal compiler error: abort"},
      {"segmentation fault", [] { std::raise(SIGSEGV); },
       "internal compiler error: segmentation fault"},
      {"exit through LLVM", [] { llvm::sys::Process::Exit(3); }, "internal compiler error: exit 3"},
  };
  for (const auto &Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::string Message;
    {
      UncountedAllocations Abandoned; // the failing call's frames
      EXPECT_FALSE(runRecoverable(Row.Work, Message));
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and text after the prefix is accepted.
    EXPECT_EQ(Message.rfind(Row.Message, 0), 0u) << Message;
    // The process goes on, and so does the next compile, here and elsewhere.
    expectBuildWorks();
    std::thread Other(expectBuildWorks);
    Other.join();
  }
  std::string Message;
  bool Ran = false;
  EXPECT_TRUE(runRecoverable([&] { Ran = true; }, Message));
  EXPECT_TRUE(Ran);
  EXPECT_TRUE(Message.empty());
}

TEST(OCLCrashRecovery, CrashesOnSeveralThreadsAtOnce) {
  std::thread Threads[4];
  bool Failed[4] = {};
  for (unsigned I = 0; I != 4; ++I)
    Threads[I] = std::thread([&Failed, I] {
      // Odd threads raise SIGSEGV and even ones SIGABRT, so both kinds of recovery can overlap. A
      // raise reaches the calling thread, and each thread writes only its own Failed slot, which
      // is read after the joins.
      for (int Round = 0; Round != 20; ++Round) {
        std::string Message;
        if (runRecoverable([I] { I % 2 ? std::raise(SIGSEGV) : std::raise(SIGABRT); }, Message))
          Failed[I] = true;
      }
    });
  for (std::thread &T : Threads)
    T.join();
  for (bool F : Failed)
    EXPECT_FALSE(F);
  expectBuildWorks();
}

// The one kind of plain object a signal handler may portably write.
volatile sig_atomic_t HostSignals = 0;
void hostHandler(int) { HostSignals = HostSignals + 1; }

// Recovery is switched on only while a guarded call runs: before and after,
// the host's own handlers are the ones installed, and they run.
TEST(OCLCrashRecovery, HostHandlersStayTheHosts) {
  for (int Signal : {SIGFPE, SIGTRAP, SIGSEGV}) {
    SCOPED_TRACE(Signal);
    struct sigaction Host = {}, Previous = {}, Now = {};
    Host.sa_handler = hostHandler;
    sigemptyset(&Host.sa_mask);
    ASSERT_EQ(sigaction(Signal, &Host, &Previous), 0);

    expectBuildWorks();
    std::string Message;
    EXPECT_FALSE(runRecoverable([Signal] { std::raise(Signal); }, Message));
    EXPECT_EQ(HostSignals, 0);

    ASSERT_EQ(sigaction(Signal, nullptr, &Now), 0);
    EXPECT_EQ(Now.sa_handler, &hostHandler);
    // Outside the guard the host's handler must count this signal. It can return normally, because
    // raise is a call and not a faulting instruction.
    std::raise(Signal);
    EXPECT_EQ(HostSignals, 1);
    HostSignals = 0;
    // Puts the earlier handler back, so that later tests do not run with this one.
    ASSERT_EQ(sigaction(Signal, &Previous, nullptr), 0);
  }
}

} // namespace
