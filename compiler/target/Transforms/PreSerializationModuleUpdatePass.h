//===- PreSerializationModuleUpdatePass.h - Facts before the intermediate -===//
//
// Last pass of the GLSL road's first pipeline, whose result is serialised
// into the intermediate. Under 0x400 it simplifies sampling calls: sampling
// at the integer pixel position becomes nearest-neighbour level-0 sampling
// at the fragment coordinate (0x10000), and clamps of sampling coordinates
// to the texture size go (0x20000); with 0x2000 it records, per sampler
// whose offsets all come from one uniform, that uniform's name. It reports
// two facts in the compile's module-update flag word: whether a compute
// shader writes an image at a coordinate other than its global invocation
// position (0x100), and whether every store to a vertex shader's position
// writes 1.0 into w (0x200).
//
// The flag word, the shader type, the built-in globals and the sampler
// records belong to the GLSL translation; the pass reaches them through
// ModuleUpdateRecords. Without records (as under pxopt) the shader type
// comes from "glsl.shader_type", the built-ins are the globals
// "gl_Position" and "gl_FragCoord", the pass works on a flag word of its
// own with every step switched on, and no sampler is recorded.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {
class GlobalVariable;
} // namespace llvm

namespace pxc {

// What PreSerializationModuleUpdatePass reads and writes of a GLSL
// translation.
class ModuleUpdateRecords {
public:
  virtual ~ModuleUpdateRecords();

  // 0 vertex, 1 fragment, 2 compute, 3 to 5 geometry and tessellation.
  virtual unsigned getShaderType() = 0;
  // The compile's module-update flag word.
  virtual uint32_t &factFlags() = 0;
  // The module's global variable of a built-in id; null when there is none.
  virtual llvm::GlobalVariable *findBuiltinGlobal(llvm::Module &M, unsigned BuiltinId) = 0;
  // Notes on the record of sampler SamplerIndex that every offset it is
  // sampled with comes from the uniform whose record key is UniformKey.
  virtual void recordUniformSampleOffset(uint32_t SamplerIndex, llvm::StringRef UniformKey) = 0;
};

class PreSerializationModuleUpdatePass
    : public llvm::PassInfoMixin<PreSerializationModuleUpdatePass> {
public:
  // Bits of the module-update flag word.
  static constexpr uint32_t SimplifySampling = 0x400;
  static constexpr uint32_t RewritePixelPosition = 0x10000;
  static constexpr uint32_t RemoveSizeClamps = 0x20000;
  static constexpr uint32_t RecordUniformOffsets = 0x2000;
  static constexpr uint32_t CheckImageWrites = 0x800;
  static constexpr uint32_t ImageWriteElsewhere = 0x100;
  static constexpr uint32_t PositionWIsOne = 0x200;
  // What the pass checks when it has no records.
  static constexpr uint32_t DefaultFlags = SimplifySampling | RewritePixelPosition |
                                           RemoveSizeClamps | RecordUniformOffsets |
                                           CheckImageWrites;

  // Shader types.
  static constexpr unsigned VertexShader = 0;
  static constexpr unsigned FragmentShader = 1;
  static constexpr unsigned ComputeShader = 2;
  static constexpr unsigned NoShader = 6;

  // Built-in ids of the position output and the fragment coordinate.
  static constexpr unsigned PositionBuiltin = 1;
  static constexpr unsigned FragCoordBuiltin = 4;
  // The record kind of a sampler whose offsets come from one uniform.
  static constexpr uint32_t UniformOffsetKind = 8;

  // Records may be null (no translation at hand). They must outlive the
  // pass.
  explicit PreSerializationModuleUpdatePass(ModuleUpdateRecords *Records = nullptr)
      : Records(Records) {}

  static llvm::StringRef name() { return "PreSerializationModuleUpdatePass"; }
  // Rewriting sampling calls changes no control flow: the CFG analyses are
  // kept.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

  // The flag word of the last run when the pass has no records.
  uint32_t ownFlags() const { return OwnFlags; }

private:
  ModuleUpdateRecords *Records;
  uint32_t OwnFlags = DefaultFlags;
};

} // namespace pxc
