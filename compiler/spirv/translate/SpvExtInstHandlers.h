//===- SpvExtInstHandlers.h - Extended instructions -------------*- C++ -*-===//
//
// OpExtInst of GLSL.std.450 and OpenCL.std: an LLVM or target intrinsic, a
// short instruction sequence, or a call of the named built-in of the set's
// table (ExtInstBuiltins.h).
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

llvm::Value *translateExtInstInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
