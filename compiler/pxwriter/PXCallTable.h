//===- PXCallTable.h - Callees classified once ------------------*- C++ -*-===//
//
// The writer's table of the declared callees it translates
// (PXCallTable.def): a callee is looked up once, by its demangled name, and
// the translators switch on the kind the table gives it, reading what else
// they need from its row. Like a target-library-info table: the names live
// in one place and nothing after the look-up reads them again.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvmcompat/ZYTIntrinsics.h"
#include "pxwriter/PXCallOpcodes.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

enum class PXCallKind : uint8_t {
  None, // not a callee the table names
#define PX_CALL_KIND(Kind) Kind,
#include "pxwriter/PXCallTable.def"
};

// The image queries.
enum PXImageQuery : uint8_t {
  PXImageQuery_Width,
  PXImageQuery_Height,
  PXImageQuery_Depth,
  PXImageQuery_Dim,
  PXImageQuery_ArraySize,
  PXImageQuery_NumSamples,
  PXImageQuery_DataType,
  PXImageQuery_Order,
};

// The native_ and half_ math functions.
enum PXNativeMath : uint8_t {
  PXNativeMath_Log2,
  PXNativeMath_Log,
  PXNativeMath_Log10,
  PXNativeMath_Sin,
  PXNativeMath_Cos,
  PXNativeMath_Tan,
  PXNativeMath_Sqrt,
  PXNativeMath_Recip,
  PXNativeMath_Divide,
  PXNativeMath_HalfSin,
  PXNativeMath_HalfCos,
  PXNativeMath_HalfTan,
  PXNativeMath_HalfDivide,
};

// How a sub-group fold combines the lanes (the code the opcode takes).
enum PXSubgroupScanKind : uint8_t {
  PXSubgroupScan_Reduce = 0,
  PXSubgroupScan_Inclusive = 1,
  PXSubgroupScan_Exclusive = 2,
  // A reduction within clusters: code 0, with a cluster size.
  PXSubgroupScan_ClusteredReduce = 3,
};

// How a work-group function folds the group's values.
enum PXWorkGroupFold : uint8_t {
  PXWGFold_Broadcast,
  PXWGFold_Vote,
  PXWGFold_Reduce,
  PXWGFold_InclusiveScan,
  PXWGFold_ExclusiveScan,
};

// The operation of a work-group vote, reduction or scan.
enum PXWorkGroupOperation : uint8_t {
  PXWGOp_Add,
  PXWGOp_Min,
  PXWGOp_Max,
  PXWGOp_All,
  PXWGOp_Any,
};

// Rounding a convert_ call asks for by its suffix.
enum PXConvertRounding : uint8_t {
  PXRound_TowardZero = 0,
  PXRound_NearestEven = 1,
  PXRound_Down = 2,
  PXRound_Up = 3,
  PXRound_Default = 4, // no suffix: toward zero for integers, else nearest even
};

struct PXCallRow {
  const char *text;
  PXCallKind kind;
  bool wholeName; // matched on the name with its parameter codes
  bool exact;     // the whole name, not a prefix
  bool openCLOnly;
  uint32_t a, b;
};

// What the table says of one callee.
struct PXCallClass {
  PXCallKind kind = PXCallKind::None;
  // The row that matched; null for None.
  const PXCallRow *row = nullptr;
  // The demangled identifier, for messages.
  llvm::StringRef identifier;
  // The last parameter code is that of an unsigned integer (h but not Dh,
  // t, j, m).
  bool unsignedLastParameter = false;
  // Sub-group scans: the signedness of the first parameter (the value
  // scanned), as the mangled name gives it; signed for anything but an
  // unsigned integer.
  bool signedFirstParameter = true;
  // convert_: the result's signedness, saturation and rounding.
  bool convertToUnsigned = false;
  bool convertSaturates = false;
  PXConvertRounding convertRounding = PXRound_Default;

  bool isOpenCLOnly() const { return row && row->openCLOnly; }
  // A work-group broadcast, vote, reduction or scan: the kernel sets up the
  // work-group functions' buffer for it.
  bool isWorkGroupCollective() const {
    return kind == PXCallKind::WorkGroupCollective || kind == PXCallKind::WorkGroupNoOperation;
  }
  uint32_t a() const { return row ? row->a : 0; }
  uint32_t b() const { return row ? row->b : 0; }
};

class PXCallTable {
public:
  // The class of a declared callee, looked up at its first request; a
  // defined function is None.
  PXCallClass classify(const llvm::Function &Callee);
  // The class of one name, without a callee (for tests and tools).
  static PXCallClass classifyName(llvm::StringRef MangledName);
  // The target intrinsic a callee is, looked up by name at its first
  // request (every call site of it asks).
  ZYTIntrinsic intrinsicOf(const llvm::Function &Callee);

private:
  llvm::DenseMap<const llvm::Function *, PXCallClass> classes;
  llvm::DenseMap<const llvm::Function *, ZYTIntrinsic> intrinsics;
};

} // namespace pxc
