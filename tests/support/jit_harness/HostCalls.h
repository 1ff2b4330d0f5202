// What the host copy of a module calls instead of the target's operations:
// the shape of a call site as its host implementation sees it, the table of
// served llvm.zyt. intrinsics and reserved pseudo-calls, and the per-thread
// state of the work-item being run.
#pragma once

#include "ZYTHostSemantics.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pxc::jit {

// One scalar (or vector element) type.
struct ScalarShape {
  enum Kind : uint8_t { Int, Float, Pointer, Other };
  Kind kind = Other;
  // Bits of an integer or float; 64 for a pointer.
  uint16_t bits = 0;
  bool isSigned = false;
};

// A value passed through memory: Count elements of ElementSize bytes each
// (1 for a scalar). i1 elements travel as one byte each.
struct ValueShape {
  ScalarShape scalar;
  uint32_t count = 1;
  uint32_t elementSize = 0;
  uint64_t size = 0;
  // Store size of a pointer operand's element type.
  uint64_t pointeeSize = 0;
  bool isVector = false;
};

struct CallShape;
// A host implementation: reads the operands (each through its own pointer)
// and writes the result, both laid out as the shapes say.
using HostImpl = void (*)(const CallShape &Shape, void *Result, void *const *Operands);

struct CallShape {
  // The callee as the module names it.
  std::string callee;
  // Its demangled identifier (the intrinsic name after "llvm.zyt.").
  std::string identifier;
  ValueShape result;
  std::vector<ValueShape> operands;
  // Whatever the implementation needs besides the operands (a stub).
  void *context = nullptr;
};

// One served operation: the intrinsic name after "llvm.zyt.", or the
// demangled identifier of a pseudo-call.
struct HostRow {
  const char *name;
  HostImpl impl;
};

// The served llvm.zyt. intrinsics and pseudo-calls; null when Name is not
// served.
HostImpl findIntrinsicImpl(const std::string &Name);
// The served float (and float vector) forms of stock intrinsics, by the
// name after "llvm." without overload suffixes (exp2, log2, sin, cos);
// null when Name is not served.
HostImpl findStockIntrinsicImpl(const std::string &Name);
HostImpl findPseudoCallImpl(const std::string &Identifier);
// The float forms of recip, rsqrt and sqrt answering up to one unit in the
// last place off, by a hash of the operand; null for other names.
HostImpl findPerturbedRootImpl(const std::string &Name);
// The OpenCL built-ins served on the host when left declared (convert_*,
// shuffle, shuffle2), by demangled identifier; null otherwise.
HostImpl findBuiltinImpl(const std::string &Identifier);
// Whether a demangled identifier is one of the reserved pseudo-call names.
bool isReservedPseudoCall(const std::string &Identifier);

// Fails the running test naming the callee; the result is zero.
void unservedImpl(const CallShape &Shape, void *Result, void *const *Operands);

// A meeting point for Count threads, reusable; a thread that waits longer
// than a few seconds fails the test and goes on.
class Rendezvous {
public:
  explicit Rendezvous(unsigned Count) : Count(Count) {}
  void arriveAndWait();

private:
  std::mutex M;
  std::condition_variable CV;
  unsigned Count;
  unsigned Arrived = 0;
  uint64_t Generation = 0;
};

// The lanes of one sub-group exchanging operands.
struct SubgroupExchange {
  explicit SubgroupExchange(unsigned Lanes) : meet(Lanes), slots(Lanes) {}
  Rendezvous meet;
  std::vector<std::vector<uint8_t>> slots;
};

// A work-group run with one host thread per work-item.
struct GroupRun {
  GroupRun(unsigned Items, unsigned MaxSubgroupSize);
  Rendezvous barrier;
  std::vector<std::unique_ptr<SubgroupExchange>> subgroups;
};

// The work-item the current thread runs.
struct WorkItemState {
  zythost::WorkItemContext context;
  // Null when work-items run one after another.
  GroupRun *group = nullptr;
};

// The current thread's work-item; null outside a kernel run (the queries
// then answer for a single work-item of a one-dimensional range).
WorkItemState *&currentWorkItem();

} // namespace pxc::jit
