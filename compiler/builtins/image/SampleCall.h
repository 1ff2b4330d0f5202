//===- SampleCall.h - The sampling call of the texture bodies -------------===//
//
// Every texture lookup, texel fetch, image load and level-of-detail query
// ends in one call of a "VEM::Sample." function, which the writer
// translates. Its name is "VEM::Sample.", the modifiers that say how to
// sample, and the full name of the built-in being defined; its nine
// operands are always, in order: sampler; coordinates; offset; level, bias
// or placeholder; gradient x; gradient y; reference or component; sample
// index; level-of-detail clamp.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/general/GeneralBuiltins.h"

#include <string>
#include <utility>

namespace pxc {

// How the coordinates reach the call.
enum class SampleCoordMode : uint8_t {
  // Divided by their last component here, outside relaxed precision.
  ProjectiveFullPrecision = 2,
  Projective = 3,
  Gather = 4,
  Plain = 5,
};

// What fills the level slot.
enum class SampleLodMode : uint8_t {
  Bias = 0,
  Lod = 1,
  Grad = 2,
  HardwareProjective = 3,
  Implicit = 4,
};

// A body whose first argument must be a sampler or image of a type the
// suffix table knows, among at least MinArgs arguments; another signature
// is refused, a sampler of an unknown type with an internal error.
class SamplerBody : public GeneralBody {
public:
  SamplerBody(const BuiltinContext &C, unsigned MinArgs) : GeneralBody(C), MinArgs(MinArgs) {}
  bool accepts() override;

private:
  unsigned MinArgs;
};

// Emits the sampling call for the operands Ops (the sampler, the
// coordinates and then the built-in's further arguments in their canonical
// order) and returns its value; a sparse built-in stores the texel through
// its last operand and gets the residency code. An operand the form needs
// but Ops lacks fails the body (nothing is emitted then).
BuiltinValue emitSampleCall(BuiltinGenerator &G, std::string Modifiers,
                            llvm::ArrayRef<BuiltinOperand> Ops, SampleCoordMode CoordMode,
                            SampleLodMode LodMode, bool HasOffset, bool HasLodArg, bool Extra);

// Builds Body, lets it refuse the function's signature, runs it and closes
// it; a function refused or left failed stays declared, so that the
// lowering reports it.
template <class Body, class... Extra> void runTextureBody(const BuiltinContext &C, Extra &&...E) {
  bool Failed;
  {
    Body G(C, std::forward<Extra>(E)...);
    Failed = G.failed() || !G.accepts();
    if (!Failed) {
      G.generate();
      G.finish();
      Failed = G.failed();
    }
  }
  if (Failed)
    C.function.deleteBody();
}

} // namespace pxc
