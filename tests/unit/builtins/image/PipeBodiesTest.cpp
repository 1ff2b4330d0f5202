// The pipe bodies, lowered through the program's registry and run on the
// host over a host-made pipe object: sequences of reads, writes and
// reservations, the group reservations over a host-simulated work-group,
// and several host threads on one pipe.
#include "builtins/general/RunFixture.h"

#include "Support/IR.h"
#include "builtins/image/PipeBody.h"
#include "target/ZYTDataLayouts.h"

#include "llvm/IR/DataLayout.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;

namespace {

// The pipe object as the runtime lays it out.
struct HostPipe {
  // Order and widths mirror the pipe structs in PipeModule, an i64 followed by five i32, because
  // the bodies work on this memory directly. Moving or resizing a field here without changing
  // those types would make the two sides read different fields.
  uint64_t storage = 0;
  int32_t readIndex = 0, writeIndex = 0, freeSlots = 0, capacity = 0, unused = 0;
};
// The fields take 8 + 5 * 4 = 28 bytes; the 8-byte alignment of storage pads them to 32.
static_assert(sizeof(HostPipe) == 32, "the pipe object is 32 bytes");

// A pipe of Capacity packets of PacketSize bytes, empty.
struct PipeFixture {
  HostPipe Pipe;
  std::vector<uint8_t> Storage;
  // The 64 extra bytes hold the fill value 0xee, so a write past the last slot can be noticed.
  PipeFixture(int32_t Capacity, size_t PacketSize)
      : Storage(size_t(Capacity) * PacketSize + 64, 0xee) {
    // The object keeps a raw address into Storage, so the vector must not grow afterwards, and a
    // copied fixture would still point at the first one's buffer.
    Pipe.storage = reinterpret_cast<uint64_t>(Storage.data());
    // An empty pipe has all its slots free and both indices at 0. The number of packets held is
    // capacity minus freeSlots.
    Pipe.freeSlots = Pipe.capacity = Capacity;
  }
  uint64_t address() { return reinterpret_cast<uint64_t>(&Pipe); }
};

// Gives only a number, so V must stay alive until the call that uses it returns.
template <typename T> uint64_t addressOf(T &V) { return reinterpret_cast<uint64_t>(&V); }

// The defined functions are what the host calls; each passes fixed packet sizes and alignments to
// a declared pipe builtin. The suffixes after __write_pipe_2 and __read_pipe_2 keep apart
// declarations with different packet pointer types. Reservation identifiers cross the host
// boundary as i32: as_id sign-extends, so -1 becomes an all-ones pointer, and as_int truncates it
// back to -1.
const char *const PipeModule = R"(
target triple = "zyt64"
%opencl.pipe_wo_t = type { i64, i32, i32, i32, i32, i32 }
%opencl.pipe_ro_t = type { i64, i32, i32, i32, i32, i32 }
%p12 = type { i32, i32, i32 }
%w = type %opencl.pipe_wo_t addrspace(1)*
%r = type %opencl.pipe_ro_t addrspace(1)*
%opencl.reserve_id_t = type opaque
%rid = type %opencl.reserve_id_t*

declare i32 @__write_pipe_2.i32(%w, i32 addrspace(4)*, i32, i32)
declare i32 @__read_pipe_2.i32(%r, i32 addrspace(4)*, i32, i32)
declare i32 @__write_pipe_2.i8(%w, i8*, i32, i32)
declare i32 @__read_pipe_2.i8(%r, i8*, i32, i32)
declare i32 @__write_pipe_2.p12(%w, %p12*, i32, i32)
declare i32 @__read_pipe_2.p12(%r, %p12*, i32, i32)
declare i32 @__write_pipe_2.v4(%w, <4 x float>*, i32, i32)
declare i32 @__read_pipe_2.v4(%r, <4 x float>*, i32, i32)
declare i32 @__write_pipe_4(%w, %rid, i32, i32 addrspace(4)*, i32, i32)
declare i32 @__read_pipe_4(%r, %rid, i32, i32 addrspace(4)*, i32, i32)
declare %rid @__reserve_write_pipe(%w, i32, i32, i32)
declare %rid @__reserve_read_pipe(%r, i32, i32, i32)
declare %rid @__sub_group_reserve_read_pipe(%r, i32, i32, i32)
declare %rid @__work_group_reserve_write_pipe(%w, i32, i32, i32, [2 x i32] addrspace(3)*, i32*)
declare i32 @__get_pipe_num_packets_ro(%r, i32, i32)
declare i32 @__get_pipe_max_packets_wo(%w, i32, i32)
declare zeroext i1 @_Z19is_valid_reserve_id13ocl_reserveid(%rid)
declare void @__commit_write_pipe(%w, %rid, i32, i32)
declare i64 @_Z12get_local_idj(i32)

@exchange = internal addrspace(3) global [2 x i32] zeroinitializer

; The identifier as the front end's reserve_id_t pointer, and back.
define %rid @as_id(i32 %n) {
  %wide = sext i32 %n to i64
  %id = inttoptr i64 %wide to %rid
  ret %rid %id
}
define i32 @as_int(%rid %id) {
  %wide = ptrtoint %rid %id to i64
  %n = trunc i64 %wide to i32
  ret i32 %n
}

define i32 @write_i32(%w %p, i32 addrspace(4)* %e) {
  %v = call i32 @__write_pipe_2.i32(%w %p, i32 addrspace(4)* %e, i32 4, i32 4)
  ret i32 %v
}
define i32 @read_i32(%r %p, i32 addrspace(4)* %e) {
  %v = call i32 @__read_pipe_2.i32(%r %p, i32 addrspace(4)* %e, i32 4, i32 4)
  ret i32 %v
}
define i32 @write_i8(%w %p, i8* %e) {
  %v = call i32 @__write_pipe_2.i8(%w %p, i8* %e, i32 1, i32 1)
  ret i32 %v
}
define i32 @read_i8(%r %p, i8* %e) {
  %v = call i32 @__read_pipe_2.i8(%r %p, i8* %e, i32 1, i32 1)
  ret i32 %v
}
define i32 @write_p12(%w %p, %p12* %e) {
  %v = call i32 @__write_pipe_2.p12(%w %p, %p12* %e, i32 12, i32 4)
  ret i32 %v
}
define i32 @read_p12(%r %p, %p12* %e) {
  %v = call i32 @__read_pipe_2.p12(%r %p, %p12* %e, i32 12, i32 4)
  ret i32 %v
}
define i32 @write_v4(%w %p, <4 x float>* %e) {
  %v = call i32 @__write_pipe_2.v4(%w %p, <4 x float>* %e, i32 16, i32 16)
  ret i32 %v
}
define i32 @read_v4(%r %p, <4 x float>* %e) {
  %v = call i32 @__read_pipe_2.v4(%r %p, <4 x float>* %e, i32 16, i32 16)
  ret i32 %v
}
define i32 @write_reserved(%w %p, i32 %n, i32 %i, i32 addrspace(4)* %e) {
  %id = call %rid @as_id(i32 %n)
  %v = call i32 @__write_pipe_4(%w %p, %rid %id, i32 %i, i32 addrspace(4)* %e, i32 4, i32 4)
  ret i32 %v
}
define i32 @read_reserved(%r %p, i32 %n, i32 %i, i32 addrspace(4)* %e) {
  %id = call %rid @as_id(i32 %n)
  %v = call i32 @__read_pipe_4(%r %p, %rid %id, i32 %i, i32 addrspace(4)* %e, i32 4, i32 4)
  ret i32 %v
}
define i32 @reserve_write(%w %p, i32 %n) {
  %id = call %rid @__reserve_write_pipe(%w %p, i32 %n, i32 4, i32 4)
  %v = call i32 @as_int(%rid %id)
  ret i32 %v
}
define i32 @reserve_read(%r %p, i32 %n) {
  %id = call %rid @__reserve_read_pipe(%r %p, i32 %n, i32 4, i32 4)
  %v = call i32 @as_int(%rid %id)
  ret i32 %v
}
define i32 @num_packets(%r %p) {
  %v = call i32 @__get_pipe_num_packets_ro(%r %p, i32 4, i32 4)
  ret i32 %v
}
define i32 @max_packets(%w %p) {
  %v = call i32 @__get_pipe_max_packets_wo(%w %p, i32 4, i32 4)
  ret i32 %v
}
define i32 @is_valid(i32 %n) {
  %id = call %rid @as_id(i32 %n)
  %b = call zeroext i1 @_Z19is_valid_reserve_id13ocl_reserveid(%rid %id)
  %v = zext i1 %b to i32
  ret i32 %v
}
define void @commit(%w %p, i32 %n) {
  %id = call %rid @as_id(i32 %n)
  call void @__commit_write_pipe(%w %p, %rid %id, i32 4, i32 4)
  ret void
}

; Each work item stores the identifiers of two work-group reservations of
; %n packets, and its selector after them.
define spir_kernel void @work_group_twice(%w %p, i32 %n, i32 addrspace(1)* %out) {
  %selector = alloca i32
  store i32 0, i32* %selector
  %ida = call %rid @__work_group_reserve_write_pipe(%w %p, i32 %n, i32 4, i32 4, [2 x i32] addrspace(3)* @exchange, i32* %selector)
  %idb = call %rid @__work_group_reserve_write_pipe(%w %p, i32 %n, i32 4, i32 4, [2 x i32] addrspace(3)* @exchange, i32* %selector)
  %a = call i32 @as_int(%rid %ida)
  %b = call i32 @as_int(%rid %idb)
  %s = load i32, i32* %selector
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %at = mul i64 %lid, 3
  %pa = getelementptr i32, i32 addrspace(1)* %out, i64 %at
  store i32 %a, i32 addrspace(1)* %pa
  %at1 = add i64 %at, 1
  %pb = getelementptr i32, i32 addrspace(1)* %out, i64 %at1
  store i32 %b, i32 addrspace(1)* %pb
  %at2 = add i64 %at, 2
  %ps = getelementptr i32, i32 addrspace(1)* %out, i64 %at2
  store i32 %s, i32 addrspace(1)* %ps
  ret void
}

define spir_kernel void @sub_group_read(%r %p, i32 %n, i32 addrspace(1)* %out) {
  %rid = call %rid @__sub_group_reserve_read_pipe(%r %p, i32 %n, i32 4, i32 4)
  %id = call i32 @as_int(%rid %rid)
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %pa = getelementptr i32, i32 addrspace(1)* %out, i64 %lid
  store i32 %id, i32 addrspace(1)* %pa
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// The IR is compiled once for the suite, while each test makes its own PipeFixture, so no counts
// or indices carry over from one test to the next.
class PipeBodies : public testing::Test {
protected:
  static void SetUpTestSuite() { S.compileText(PipeModule); }
  static void TearDownTestSuite() { S.reset(); }
  static SuiteModule S;

  JitModule &jit() { return S.jit(); }
  // V is a by-value copy whose address serves as the packet. Returns 0 when the packet was stored
  // and -1 when the pipe was full.
  int32_t writeInt(PipeFixture &P, int32_t V) {
    return jit().call<int32_t>("write_i32", P.address(), addressOf(V));
  }
  // Returns 0 and fills V, or returns -1 on an empty pipe and leaves V as it was.
  int32_t readInt(PipeFixture &P, int32_t &V) {
    return jit().call<int32_t>("read_i32", P.address(), addressOf(V));
  }
};
SuiteModule PipeBodies::S;

TEST_F(PipeBodies, EmptyReadAndFullWriteFailWithoutChangingCounts) {
  ASSERT_TRUE(S.ok());
  PipeFixture P(2, 4);
  int32_t V = 77;
  // V starts at a value that was never written to the pipe, so the next check shows that a failed
  // read does not touch the destination.
  EXPECT_EQ(readInt(P, V), -1);
  EXPECT_EQ(V, 77);
  EXPECT_EQ(P.Pipe.freeSlots, 2);
  EXPECT_EQ(P.Pipe.readIndex, 0);
  // Capacity minus free slots: 2 - 2 = 0 here, and 2 - 0 = 2 after the two writes below.
  EXPECT_EQ(jit().call<int32_t>("num_packets", P.address()), 0);
  EXPECT_EQ(jit().call<int32_t>("max_packets", P.address()), 2);

  EXPECT_EQ(writeInt(P, 10), 0);
  EXPECT_EQ(writeInt(P, 11), 0);
  EXPECT_EQ(writeInt(P, 12), -1);
  EXPECT_EQ(P.Pipe.freeSlots, 0);
  // The index stands at the capacity itself, not back at 0, and the refused third write has not
  // moved it.
  EXPECT_EQ(P.Pipe.writeIndex, 2);
  EXPECT_EQ(jit().call<int32_t>("num_packets", P.address()), 2);
}

// Packets come out in order across the wrap of the storage, and each side
// keeps the other's index below the capacity.
TEST_F(PipeBodies, WrapsAroundTheStorage) {
  ASSERT_TRUE(S.ok());
  const int32_t Capacity = 4;
  PipeFixture P(Capacity, 4);
  // Eight packets pass through four slots, one at a time, so both indices go round the storage
  // while the pipe never holds more than one packet.
  for (int32_t I = 0; I <= Capacity + 3; ++I) {
    SCOPED_TRACE(I);
    ASSERT_EQ(writeInt(P, 100 + I), 0);
    int32_t V = -5;
    ASSERT_EQ(readInt(P, V), 0);
    EXPECT_EQ(V, 100 + I);
    // The bound is one above the capacity because an index may rest at exactly that value until a
    // later transfer wraps it.
    EXPECT_LT(P.Pipe.readIndex, Capacity + 1);
    EXPECT_LT(P.Pipe.writeIndex, Capacity + 1);
    EXPECT_EQ(P.Pipe.freeSlots, Capacity);
  }
  // Index capacity + 3 landed in slot 3.
  int32_t Slot3;
  // The last packet, I = 7, goes to slot 7 % 4 = 3, which starts at byte 12 and holds 107.
  std::memcpy(&Slot3, P.Storage.data() + 3 * 4, 4);
  EXPECT_EQ(Slot3, 100 + Capacity + 3);
}

TEST_F(PipeBodies, MovesPacketsOfOneTwelveAndSixteenBytes) {
  ASSERT_TRUE(S.ok());
  {
    // The values differ and 0xfe has its top bit set, so mixed-up slots or a changed byte would
    // show.
    PipeFixture P(3, 1);
    for (uint8_t B : {uint8_t(1), uint8_t(0xfe), uint8_t(7)})
      ASSERT_EQ(jit().call<int32_t>("write_i8", P.address(), addressOf(B)), 0);
    for (uint8_t Want : {uint8_t(1), uint8_t(0xfe), uint8_t(7)}) {
      uint8_t B = 0;
      ASSERT_EQ(jit().call<int32_t>("read_i8", P.address(), addressOf(B)), 0);
      EXPECT_EQ(B, Want);
    }
    // Slots are one byte apart.
    EXPECT_EQ(P.Storage[1], 0xfe);
  }
  {
    // In is overwritten after the first write, so reading back 1, -2, 3 proves that the packet was
    // copied at the time of the write. Two packets fill 24 bytes, which makes Storage[24] the
    // first guard byte.
    PipeFixture P(2, 12);
    std::array<int32_t, 3> In{1, -2, 3}, Out{};
    ASSERT_EQ(jit().call<int32_t>("write_p12", P.address(), addressOf(In)), 0);
    In = {4, 5, -6};
    ASSERT_EQ(jit().call<int32_t>("write_p12", P.address(), addressOf(In)), 0);
    ASSERT_EQ(jit().call<int32_t>("read_p12", P.address(), addressOf(Out)), 0);
    EXPECT_EQ(Out, (std::array<int32_t, 3>{1, -2, 3}));
    ASSERT_EQ(jit().call<int32_t>("read_p12", P.address(), addressOf(Out)), 0);
    EXPECT_EQ(Out, In);
    // The packet copy writes 12 bytes, no more.
    EXPECT_EQ(P.Storage[24], 0xee);
  }
  {
    PipeFixture P(1, 16);
    // The alignment covers both arrays. The wrappers take <4 x float> pointers, and the copy
    // relies on 16-byte alignment on the packet side for that type.
    alignas(16) std::array<float, 4> In{1.5f, -2.0f, 3.25f, 8.0f}, Out{};
    ASSERT_EQ(jit().call<int32_t>("write_v4", P.address(), addressOf(In)), 0);
    ASSERT_EQ(jit().call<int32_t>("read_v4", P.address(), addressOf(Out)), 0);
    EXPECT_EQ(Out, In);
  }
}

TEST_F(PipeBodies, ReservationsSucceedFailAndLeaveCounts) {
  ASSERT_TRUE(S.ok());
  PipeFixture P(4, 4);
  // Exactly the free slots: taken; one more: refused, counts as they were.
  int32_t Id = jit().call<int32_t>("reserve_write", P.address(), 4);
  // The identifier is the index of the first reserved slot, so a fresh pipe gives 0, which is a
  // valid reservation.
  EXPECT_EQ(Id, 0);
  // Slots are taken at the time of the reservation, before any packet is written into them.
  EXPECT_EQ(P.Pipe.freeSlots, 0);
  EXPECT_EQ(jit().call<int32_t>("reserve_write", P.address(), 1), -1);
  EXPECT_EQ(P.Pipe.freeSlots, 0);
  EXPECT_EQ(P.Pipe.writeIndex, 4);
  int32_t Packet = 3;
  // Fills the whole reservation, one packet for each index from 0 to 3, before it is committed.
  for (int32_t I = 0; I < 4; ++I)
    ASSERT_EQ(jit().call<int32_t>("write_reserved", P.address(), Id, I, addressOf(Packet)), 0);
  jit().call<void>("commit", P.address(), Id);

  // Read 3 of 4 held, then 3 more of the 1 left: refused.
  int32_t R = jit().call<int32_t>("reserve_read", P.address(), 3);
  EXPECT_EQ(R, 0);
  // A read reservation gives its slots back at once: free slots go from 0 to 3, which leaves one
  // packet held. That is why the next request for three is refused.
  EXPECT_EQ(P.Pipe.freeSlots, 3);
  EXPECT_EQ(jit().call<int32_t>("reserve_read", P.address(), 3), -1);
  EXPECT_EQ(P.Pipe.freeSlots, 3);
  EXPECT_EQ(P.Pipe.readIndex, 3);
  // Zero packets, and more than the capacity, are never a reservation.
  EXPECT_EQ(jit().call<int32_t>("reserve_read", P.address(), 0), -1);
  // Five exceeds the capacity of 4, so this request could not succeed even on an empty pipe.
  EXPECT_EQ(jit().call<int32_t>("reserve_write", P.address(), 5), -1);
  EXPECT_EQ(P.Pipe.freeSlots, 3);

  EXPECT_EQ(jit().call<int32_t>("is_valid", R), 1);
  EXPECT_EQ(jit().call<int32_t>("is_valid", int32_t(-1)), 0);
  // Validity depends on the one value -1 and not on the sign, so -2 still counts as valid.
  EXPECT_EQ(jit().call<int32_t>("is_valid", int32_t(-2)), 1);
}

// The packets of a reservation land in consecutive slots; a failed
// reservation (-1) moves nothing.
TEST_F(PipeBodies, ReservedTransfersUseTheirSlots) {
  ASSERT_TRUE(S.ok());
  PipeFixture P(3, 4);
  int32_t Values[] = {7, 8, 9};
  // No commit follows in this test, yet the read reservation further down is granted: the counts
  // already changed when the slots were reserved.
  int32_t Id = jit().call<int32_t>("reserve_write", P.address(), 3);
  ASSERT_EQ(Id, 0);
  for (int32_t I = 0; I < 3; ++I)
    ASSERT_EQ(jit().call<int32_t>("write_reserved", P.address(), Id, I, addressOf(Values[I])), 0);
  int32_t Unchanged = 55;
  EXPECT_EQ(jit().call<int32_t>("read_reserved", P.address(), int32_t(-1), 0, addressOf(Unchanged)),
            -1);
  EXPECT_EQ(Unchanged, 55);
  // Index 1 is chosen with care: added to the identifier -1 it gives 0, a real slot. The body has
  // to test the identifier before it adds the index, or this write would overwrite the first
  // packet.
  EXPECT_EQ(
      jit().call<int32_t>("write_reserved", P.address(), int32_t(-1), 1, addressOf(Unchanged)), -1);
  int32_t Got = 0;
  int32_t R = jit().call<int32_t>("reserve_read", P.address(), 2);
  ASSERT_EQ(R, 0);
  // Packets of a reservation can be taken in any order. Index 1 is read without index 0 and gives
  // the second value, 8.
  ASSERT_EQ(jit().call<int32_t>("read_reserved", P.address(), R, 1, addressOf(Got)), 0);
  EXPECT_EQ(Got, 8);
}

// Work item (0, 0, 0) reserves for the group; every item gets its
// identifiers, the two reservations use both exchange elements, and the
// selector ends where it started.
TEST_F(PipeBodies, WorkGroupReservationsAlternateTheirElement) {
  ASSERT_TRUE(S.ok());
  PipeFixture P(8, 4);
  // Three results per item, preset to -7, a value the kernel is not expected to store, so an item
  // that wrote nothing stands out.
  std::vector<int32_t> Out(4 * 3, -7);
  uint64_t OutAddress = reinterpret_cast<uint64_t>(Out.data());
  jit().runKernel("work_group_twice", NDRange::linear(4, 4), RunMode::WorkGroup, P.address(),
                  int32_t(3), OutAddress);
  for (int Item = 0; Item < 4; ++Item) {
    SCOPED_TRACE(Item);
    // The first reservation starts at slot 0 and the second, after three packets, at slot 3. The
    // selector goes from 0 to 1 and back to 0.
    EXPECT_EQ(Out[3 * Item], 0);
    EXPECT_EQ(Out[3 * Item + 1], 3);
    EXPECT_EQ(Out[3 * Item + 2], 0);
  }
  // The group takes 2 * 3 = 6 of 8 slots. Had each item reserved for itself, the pipe would have
  // run out during the first call.
  EXPECT_EQ(P.Pipe.freeSlots, 2);
  EXPECT_EQ(P.Pipe.writeIndex, 6);
}

// Instance 0 reserves; every instance receives its identifier, -1 too.
TEST_F(PipeBodies, SubGroupReservationIsSharedByEveryInstance) {
  ASSERT_TRUE(S.ok());
  PipeFixture P(8, 4);
  // The held packets are set up through the counts alone; their contents don't matter because the
  // kernel only reserves.
  P.Pipe.freeSlots = 3; // five packets held
  P.Pipe.writeIndex = 5;
  // Four of the five: granted from index 0; two of the one left: refused.
  for (int32_t N : {4, 2}) {
    SCOPED_TRACE(N);
    std::vector<int32_t> Out(4, -7);
    // The pipe is kept between the two rounds, so their order matters: the first takes four of the
    // five packets and the second finds only one.
    jit().runKernel("sub_group_read", NDRange::linear(4, 4), RunMode::WorkGroup, P.address(), N,
                    reinterpret_cast<uint64_t>(Out.data()));
    int32_t Want = N == 4 ? 0 : -1;
    for (int32_t Got : Out)
      EXPECT_EQ(Got, Want);
  }
  // Four slots were given back once for the whole group, and the refused round added none.
  EXPECT_EQ(P.Pipe.freeSlots, 3 + 4);
  EXPECT_EQ(P.Pipe.readIndex, 4);
}

// Writers together, then readers together: every packet comes out once,
// whole.
TEST_F(PipeBodies, ConcurrentWritersThenReadersLoseNothing) {
  ASSERT_TRUE(S.ok());
  const int Threads = 4, PerThread = 200;
  // There is room for all 800 packets, so no write may fail, whichever way the threads interleave.
  PipeFixture P(Threads * PerThread, 4);
  std::vector<std::thread> Pool;
  for (int T = 0; T < Threads; ++T)
    Pool.emplace_back([&, T] {
      // The thread number times 100000 keeps the values unique: thread 3 writes 300000 to 300199.
      // A lost, repeated or mixed packet therefore changes the final list.
      for (int I = 0; I < PerThread; ++I)
        EXPECT_EQ(writeInt(P, T * 100000 + I), 0);
    });
  // The writers must be done before the readers start; otherwise a reader could find the pipe
  // empty, and its read is expected to succeed.
  for (std::thread &T : Pool)
    T.join();
  Pool.clear();
  EXPECT_EQ(P.Pipe.freeSlots, 0);

  // Each reader appends to its own vector, and the outer one is sized beforehand, so the threads
  // need no lock.
  std::vector<std::vector<int32_t>> Read(Threads);
  for (int T = 0; T < Threads; ++T)
    Pool.emplace_back([&, T] {
      for (int I = 0; I < PerThread; ++I) {
        int32_t V = -1;
        EXPECT_EQ(readInt(P, V), 0);
        Read[T].push_back(V);
      }
    });
  for (std::thread &T : Pool)
    T.join();
  std::vector<int32_t> All;
  for (auto &R : Read)
    All.insert(All.end(), R.begin(), R.end());
  // The order in which packets reach the different readers is open, so only the sorted contents
  // are compared. Want is built in ascending order already.
  std::sort(All.begin(), All.end());
  std::vector<int32_t> Want;
  for (int T = 0; T < Threads; ++T)
    for (int I = 0; I < PerThread; ++I)
      Want.push_back(T * 100000 + I);
  EXPECT_EQ(All, Want);
  EXPECT_EQ(P.Pipe.freeSlots, P.Pipe.capacity);
}

// Readers and writers at once: the counts and indices agree with the
// transfers that succeeded (no update lost).
TEST_F(PipeBodies, ConcurrentReadersAndWritersKeepTheCounts) {
  ASSERT_TRUE(S.ok());
  // Far fewer slots than transfers, so that both full and empty pipes can occur; failed transfers
  // are part of this test and are simply not counted.
  const int32_t Capacity = 16;
  PipeFixture P(Capacity, 4);
  std::atomic<int32_t> Written{0}, Taken{0};
  std::vector<std::thread> Pool;
  for (int T = 0; T < 4; ++T)
    Pool.emplace_back([&, T] {
      // Even threads write and odd ones read, 500 attempts each. The comparison with 0 yields 1
      // for a success and 0 for a refusal, and that is what gets added to the counter.
      for (int I = 0; I < 500; ++I) {
        int32_t V = I;
        if (T % 2 == 0)
          Written += writeInt(P, V) == 0;
        else
          Taken += readInt(P, V) == 0;
      }
    });
  for (std::thread &T : Pool)
    T.join();
  // Read after the joins, when no transfer is under way any more.
  int32_t Held = Written - Taken;
  EXPECT_EQ(P.Pipe.freeSlots, Capacity - Held);
  // Compared modulo the capacity because the stored index may be 16 where the count gives 0, and
  // both name the same slot.
  EXPECT_EQ(P.Pipe.writeIndex % Capacity, Written % Capacity);
  EXPECT_EQ(P.Pipe.readIndex % Capacity, Taken % Capacity);
}

// One packet type with the copy expected for it: size in bytes, alignment on the pipe's side and
// on the packet's side, and the type moved per step. Both type and unit are IR type names, parsed
// in the test.
struct CopyRow {
  const char *type;
  uint64_t size;
  unsigned slotAlign, packetAlign;
  const char *unit;
};

// The copy of each packet type: its store size with the largest alignment
// that divides it (raised to the type's, at most 64), moved in units of
// that alignment; the packet side keeps to its type's alignment.
TEST(PipePacketCopy, SizeAlignmentAndUnit) {
  // Twelve bytes are divisible by 4 but not by 8, so the struct moves as three i32. A <3 x float>
  // also stores 12 bytes, but its type's alignment raises the slot to 16. [32 x i32] would allow
  // 128 and is held at 64, which makes two <16 x i32> steps. [4 x i32] has 16-byte slots while its
  // packet side stays at 4, the alignment of its element.
  const CopyRow Rows[] = {
      {"i8", 1, 1, 1, "i8"},
      {"i16", 2, 2, 2, "i16"},
      {"{ i32, i32, i32 }", 12, 4, 4, "i32"},
      {"<4 x float>", 16, 16, 16, "<4 x i32>"},
      {"[4 x i32]", 16, 16, 4, "<4 x i32>"},
      {"<3 x float>", 12, 16, 16, "<4 x i32>"},
      {"[32 x i32]", 128, 64, 4, "<16 x i32>"},
      {"[3 x i16]", 6, 2, 2, "i16"},
  };
  for (const CopyRow &Row : Rows) {
    SCOPED_TRACE(Row.type);
    // The data layout has to be given, since sizes and alignments are taken from it.
    test::IRFixture Fx("target triple = \"zyt64\"\n", DataLayout64);
    ASSERT_TRUE(Fx.M);
    PipeBody::PacketCopy Copy = PipeBody::packetCopyFor(Fx.type(Row.type), Fx.M->getDataLayout());
    EXPECT_EQ(Copy.Size, Row.size);
    EXPECT_EQ(Copy.SlotAlign, Row.slotAlign);
    EXPECT_EQ(Copy.PacketAlign, Row.packetAlign);
    // LLVM keeps a single object for such a type within a context, so this comparison holds only
    // when the expected unit is parsed by the same fixture as the packet type.
    EXPECT_EQ(Copy.Unit, Fx.type(Row.unit));
  }
}

} // namespace
