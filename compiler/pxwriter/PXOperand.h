//===- PXOperand.h - Operands of the Polyvex writer -------------*- C++ -*-===//
//
// A PXOperand names what an instruction reads or writes: a register of one
// of the back end's register files, an immediate, or an element of a private
// array addressed through an index register. Operands are plain records, so
// that a constant table can hold fixed ones; the writer creates all others
// (PXFunctionWriter) and never changes an operand once it is handed out,
// which lets any number of instructions share one.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/SamplerImageTypes.h" // PXDataType, the data-type codes

#include <cstdint>

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

// The back end's register files, as the writer uses them.
enum PXRegisterKind : uint32_t {
  PXRK_Temp = 0,            // temporaries and instruction values (class 0)
  PXRK_Banked = 2,          // banked registers; PXOperand::bank says which bank
  PXRK_FragmentOutput = 6,  // class 9
  PXRK_Label = 9,           // blocks and called functions (class 2)
  PXRK_PrivateElement = 14, // element of an indexable private array
  PXRK_Immediate = 15,      // registerNumber is the 32-bit pattern itself
  PXRK_LocalMemory = 20,    // local-memory elements and class 3
  PXRK_PerDword12 = 12,     // class 7; addressed per component
  PXRK_PerDword23 = 23,     // classes 4-6 and unknown classes; per component
};

// What a pointer operand's address stands for.
enum PXPointerClass : uint32_t {
  PXPC_None = 0,           // not a pointer
  PXPC_MemoryAddress = 1,  // a byte address in memory (placed local variables included)
  PXPC_OperandStorage = 2, // storage the back end addresses as operands
  PXPC_Generic = 3,        // a generic pointer
};

// Swizzles: three bits per lane, lane i in bits 3i..3i+2, values 0..3 for
// x, y, z, w.
enum PXSwizzle : uint16_t {
  PXSwz_X = 0,       // x x x x: one component, or component 0
  PXSwz_Y = 585,     // y y y y
  PXSwz_Z = 1170,    // z z z z
  PXSwz_W = 1755,    // w w w w
  PXSwz_XY = 520,    // x y x y: a new two-component register
  PXSwz_XYZ = 1160,  // x y z z: a new three-component register
  PXSwz_XYZX = 136,  // x y z x: a three-component view
  PXSwz_XYYY = 584,  // x y y y: address operands of global variables
  PXSwz_XYZW = 1672, // x y z w: four or more components; the default
};

// Data-type code 3: an unsigned byte in the one context getGraphicsDataType
// names (the other codes are PXDataType's, SamplerImageTypes.h).
constexpr uint32_t PXDT_UInt8Narrow = 3;

// Register number of the function being written (it reserves no label) and
// of a coefficient-update task.
constexpr uint32_t PXCurrentFunctionLabel = 0xFFFFFFFFu;
constexpr uint32_t PXCoefficientTaskLabel = 0xFFFFFFFDu;

// Bank of the constant words that hold the GLSL buffers' base addresses,
// two words a buffer.
constexpr uint8_t PXBufferAddressBank = 25;

struct PXOperand {
  // The LLVM value the operand stands for; null for immediates, fixed
  // registers and operands the writer makes up.
  llvm::Value *value = nullptr;
  uint32_t registerKind = PXRK_Temp;
  uint32_t dataType = 0;
  // 32-bit components; at least 1 for anything that names data, 0 only for
  // labels of functions that reserve no register.
  uint32_t componentCount = 1;
  // Register index in its file; an immediate's bit pattern; a label number.
  uint32_t registerNumber = 0;
  // PXPointerClass of a pointer value's operand; read by the writer only.
  uint32_t pointerClass = PXPC_None;
  uint16_t swizzle = PXSwz_XYZW;
  // Bank of a banked register; private-array number of a kind-14 element.
  uint8_t bank = 0;
  // The operand whose register value indexes this one, or null.
  const PXOperand *indexOperand = nullptr;
  // Multiplier of the index register's value.
  uint32_t indexScale = 1;

  bool isImmediate() const { return registerKind == PXRK_Immediate; }
  // Kinds 12 and 23 count registers per component, the others per
  // four-component register.
  bool isAddressedPerComponent() const {
    return registerKind == PXRK_PerDword12 || registerKind == PXRK_PerDword23;
  }
  // The lane the operand's first component sits in.
  unsigned firstLane() const { return swizzle & 7u; }
};

} // namespace pxc
