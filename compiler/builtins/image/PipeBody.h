//===- PipeBody.h - The pipe object and its transfers ---------------------===//
//
// An OpenCL pipe is a `Pipe object` in global memory, made by the runtime:
//
//   element 0  u64  storage address (packets, in address space 1)
//   element 1  i32  read index     running index of the next packet read
//   element 2  i32  write index    running index of the next packet written
//   element 3  i32  free slots     slots that may still be taken for writing
//   element 4  i32  capacity       packets the storage holds
//   element 5  i32  (unused)
//
// It starts with free slots = capacity and equal indices (README: what the
// compiler expects of the OpenCL runtime). The packet of running index i
// lies in slot i mod capacity. Free slots change by compare-exchange only
// within [0, capacity], and each side reduces the other side's index modulo
// capacity by compare-exchange, so no concurrent increment is lost. A
// reservation identifier is the running index of its first packet; -1 marks
// a failed reservation.
//
// The counts are published before the packet is copied: a reader and a
// writer of one pipe must not run at once unless the runtime orders them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/general/GeneralBuiltins.h"

namespace pxc {

enum class PipeDirection { Read, Write };

// The base of the pipe bodies: argument 0 is the pipe.
class PipeBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  // Argument 0 points to a `Pipe object`.
  bool accepts() override;

  // The address of element K of the pipe object.
  llvm::Value *field(unsigned K);
  llvm::Value *loadField(unsigned K, const llvm::Twine &Name = "");
  // The storage address as an i8 pointer in address space 1 ("PipeAddress").
  llvm::Value *storageAddress();
  llvm::Value *capacity() { return loadField(CapacityField, "capacity"); }

  // Takes N packets for Direction and stores the running index of the
  // first into Result; Result keeps its value when the capacity is not
  // positive, N is not in [1, capacity], or not enough free slots (write)
  // or packets (read) are there. Reduces the other side's index first. The
  // counts change only on success.
  void reserve(PipeDirection Direction, llvm::Value *N, llvm::Value *Capacity,
               BuiltinVariable &Result);

  // Copies the packet E points to into the slot of running index Index, or
  // out of it. Index must be non-negative and Capacity positive.
  void copyPacket(llvm::Value *E, llvm::Value *Index, llvm::Value *Capacity, llvm::Value *Storage,
                  PipeDirection Direction);

  // Reservation identifiers travel as the front end's reserve_id_t, a
  // pointer: -1 becomes the all-ones pointer and back.
  llvm::Value *reserveIdAsInt32(llvm::Value *Id);
  llvm::Value *int32AsReserveId(llvm::Value *Id, llvm::Type *T);
  static bool isReserveIdType(llvm::Type *T) { return T->isIntegerTy() || T->isPointerTy(); }

  // The copy of a packet of type T: bytes moved, alignment of the slot
  // side, alignment of the packet's own side, and the unit type.
  struct PacketCopy {
    uint64_t Size;
    unsigned SlotAlign;
    unsigned PacketAlign;
    llvm::Type *Unit;
  };
  static PacketCopy packetCopyFor(llvm::Type *T, const llvm::DataLayout &DL);

  enum : unsigned {
    StorageField = 0,
    ReadIndexField = 1,
    WriteIndexField = 2,
    FreeSlotsField = 3,
    CapacityField = 4
  };

protected:
  llvm::BasicBlock *newBlock(const llvm::Twine &Name);
  llvm::Value *int32(int32_t V) { return builder().getInt32(V); }

private:
  // Index := Index mod Capacity, without losing a concurrent increment.
  void reduceIndex(llvm::Value *IndexAddress, llvm::Value *Capacity);
};

} // namespace pxc
