//===- ModuleMetadata.cpp - Module facts for the later passes and writer --===//

#include "glsl/codegen/ModuleMetadata.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Records facts about a module as named metadata. Text facts go through one helper that makes a
// tuple of strings, the texture offsets are stored as i32 constants, and the mod-ref facts are
// nodes without operands. Tuples are appended to a node that is created on first use, so writing a
// fact twice leaves two operands and does not replace the first.
void addStringTuple(Module &M, StringRef Name, ArrayRef<StringRef> Strings) {
  LLVMContext &Ctx = M.getContext();
  SmallVector<Metadata *, 3> Operands;
  for (StringRef S : Strings)
    Operands.push_back(MDString::get(Ctx, S));
  M.getOrInsertNamedMetadata(Name)->addOperand(MDNode::get(Ctx, Operands));
}

} // namespace

const char *shaderStageName(uint32_t ShaderType) {
  static const char *const Names[] = {"Vertex",
                                      "Fragment",
                                      "GLCompute",
                                      "Geometry",
                                      "TessellationControl",
                                      "TessellationEvaluation"};
  // The bound check keeps the index inside the table: 3 gives "Geometry", 6 gives "Unknown".
  return ShaderType < 6 ? Names[ShaderType] : "Unknown";
}

void writeShaderTypeMetadata(Module &M, uint32_t ShaderType) {
  addStringTuple(M, "glsl.shader_type", {shaderStageName(ShaderType)});
}

void writeLanguageMetadata(Module &M, uint32_t LanguageProfile) {
  // Any other profile creates no node at all, not an empty one.
  if (LanguageProfile == 0)
    addStringTuple(M, "glsl.language", {"GLSL"});
  else if (LanguageProfile == 1)
    addStringTuple(M, "glsl.language", {"GLSL_ES"});
}

void writeWorkGroupSizeMetadata(Module &M, const uint32_t Size[3]) {
  // The tuple's StringRefs only borrow these strings; MDString::get copies the text into the
  // context. A size of 8, 8, 1 is written as {"8", "8", "1"}.
  std::string X = std::to_string(Size[0]), Y = std::to_string(Size[1]), Z = std::to_string(Size[2]);
  addStringTuple(M, "GLSL.API.work_group_size", {X, Y, Z});
}

void writeTextureOffsetsMetadata(Module &M, uint32_t First, uint32_t Second) {
  LLVMContext &Ctx = M.getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  // The i32 keeps the bit pattern, so a negative offset passed as unsigned, such as 4294967288,
  // reads back as -8 when taken as signed.
  Metadata *Operands[] = {ConstantAsMetadata::get(ConstantInt::get(I32, First)),
                          ConstantAsMetadata::get(ConstantInt::get(I32, Second))};
  M.getOrInsertNamedMetadata("glsl.TextureOffsets")->addOperand(MDNode::get(Ctx, Operands));
}

void writeModRefMetadata(Module &M) {
  // The name is the lookup key, so its spelling here has to match the reader's exactly.
  M.getOrInsertNamedMetadata("ModRef.NoAddressSpaceCast");
  M.getOrInsertNamedMetadata("ModRef.NoFunctionRetruningPtr");
}

} // namespace pxc
