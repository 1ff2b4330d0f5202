//===- AddressSpaces.h - The address spaces of the zyt targets --*- C++ -*-===//
//
// The one list of the address spaces the analyses and the writer tell
// apart. The first five are OpenCL's, numbered as SPIR numbers them; the
// others come from the graphics roads and the target's own lowering.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {
namespace addrspace {

enum : unsigned {
  Private = 0,
  Global = 1,
  Constant = 2,
  Local = 3,
  Generic = 4,
  // OpenCL: global memory reached through 64-bit addresses whatever the
  // pointer size; graphics: the control points of a patch.
  Wide = 5,
  // GLSL's constants that keep their data.
  ShaderConstant = 6,
  // Graphics resources, bound by their decoration.
  Resource = 10,
  // GLSL's buffers beside those of address space 1.
  Buffer = 11,
  // The stage interfaces of the graphics roads, one space per kind of
  // storage: GLSL numbers them by storage qualifier, SPIR-V's inputs and
  // outputs take the same spaces by execution model.
  VertexInput = 12, // vertex inputs, and geometry inputs
  VertexOutput = 13,
  FragmentInput = 14,
  FragmentOutput = 15,
  Immediate = 16,
  TessControlInput = 17,
  // The tessellation control outputs, packed into one structure.
  TessControlOutput = 18,
  // The per-vertex inputs of tessellation evaluation, read by patch loads.
  TessEvalInput = 19,
  // A patch's own values: written by tessellation control, read by
  // evaluation.
  PatchOutput = 20,
  PatchInput = 21,
  FragmentInOut = 22,
  ComputeInput = 23,
  SubroutineUniform = 25,
  // Pointers into the registers that hold a value (operand storage).
  OperandStorage = 31,
  OperandStorageAlt = 32,
  // Descriptors: a five-word address.
  Descriptor = 33,
  // Vulkan's control points and stage inputs of patch stages.
  InputControlPoints = 34,
  OutputControlPoints = 35,
  StageInputs = 36,
  // Memory reached one word per component through 64-bit addresses.
  WordAddressed = 37,
  // SPIR-V built-in inputs the work-group shares (the number of
  // work-groups, the shading rate).
  SharedBuiltIn = 38,
};

// The inputs and outputs of vertices, fragments and tessellation control
// points, which both predicates below take (patches, the compute stage,
// fragment in-outs and immediates aside).
inline bool isStageValueSpace(unsigned AS) {
  switch (AS) {
  case VertexInput:
  case VertexOutput:
  case FragmentInput:
  case FragmentOutput:
  case TessControlInput:
  case TessControlOutput:
  case TessEvalInput:
    return true;
  default:
    return false;
  }
}

// Graphics spaces whose pointers take the size of what they point to.
inline bool countsAsPointee(unsigned AS) {
  return AS == ShaderConstant || AS == Resource || isStageValueSpace(AS);
}

// Graphics spaces held in registers: a pointer is one register, or a
// memory address when it is an argument of the function written.
inline bool isRegisterResidentSpace(unsigned AS) {
  return AS == Resource || isStageValueSpace(AS) || AS == PatchOutput || AS == PatchInput ||
         AS == ComputeInput;
}

// Graphics spaces whose objects are always read and written in units of
// their own registers (the pointer-cast lowering rewrites every access that
// reinterprets them).
inline bool isAccessedByRegisters(unsigned AS) {
  switch (AS) {
  case Resource:
  case 12:
  case 13:
  case 14:
  case 15:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
    return true;
  default:
    return false;
  }
}

} // namespace addrspace
} // namespace pxc
