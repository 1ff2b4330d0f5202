//===- ImageSupportPass.h - Image-array layers and sampler-less reads -----===//
//
// Two adjustments of OpenCL image reads before the writer: the layer
// coordinate of a sampled image-array read is clamped to the array's
// layers (unless a constant sampler already clamps or does not address),
// and a read without a sampler becomes a read with the constant sampler 16
// (nearest, unnormalised, no addressing).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class Function;
class Instruction;
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

// The declaration of get_image_array_size for images of type ImageTy: the
// module's own when it has one, else a new one returning a pointer-wide
// integer.
llvm::Function *getImageArraySizeFunction(llvm::Module &M, llvm::Type *ImageTy);
// V as a scalar of type T, converted before InsertPt: signed conversions
// between integers and floating point, truncation or zero extension
// between integers.
llvm::Value *castScalarToType(llvm::Value *V, llvm::Type *T, llvm::Instruction *InsertPt);

// Clamps and rewrites the reads of M; true when there was anything to
// adjust.
bool supportImageReads(llvm::Module &M);

class ImageSupportPass : public llvm::PassInfoMixin<ImageSupportPass> {
public:
  static llvm::StringRef name() { return "ImageSupportPass"; }
  // Everything preserved without array or sampler-less reads, else the CFG
  // analyses and APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
