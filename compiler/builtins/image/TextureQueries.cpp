//===- TextureQueries.cpp - Size, level and LOD queries, residency ------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/SampleCall.h"

#include "target/Analysis/SamplerImageTypes.h"

using namespace llvm;

namespace pxc {
namespace {

// The size of a level (level 0 when the call names none).
class TextureSizeBuiltin : public SamplerBody {
public:
  explicit TextureSizeBuiltin(const BuiltinContext &C) : SamplerBody(C, 1) {}
  bool accepts() override {
    return SamplerBody::accepts() && !function().getReturnType()->isVoidTy();
  }
  void generate() override {
    makeInline();
    BuiltinValue Sampler = arg(0, "arg0");
    BuiltinValue Level = numArgs() >= 2 ? arg(1, "arg1") : getInt32(0);
    AttrBuilder Attrs(context());
    Attrs.addAttribute(Attribute::ReadOnly);
    Attrs.addAttribute(Attribute::NoUnwind);
    Type *RetT = function().getReturnType();
    ret(callBuiltin("VEM::SampleDim.", {Sampler, Level}, RetT,
                    AttributeList::get(context(), AttributeList::FunctionIndex, Attrs)));
  }
};

// The number of levels the texture's state gives the sampler.
class TextureQueryLevelsBuiltin : public SamplerBody {
public:
  explicit TextureQueryLevelsBuiltin(const BuiltinContext &C) : SamplerBody(C, 1) {}
  bool accepts() override {
    return SamplerBody::accepts() && numArgs() == 1 && function().getReturnType()->isIntegerTy(32);
  }
  void generate() override {
    makeInline();
    // The writer knows the query by its plain name, which the sampler's
    // mangled type keeps apart for each sampler kind.
    StringRef Full = function().getName();
    StringRef Rest = Full;
    size_t Length = 0;
    if (!Rest.consume_front("_Z") || Rest.consumeInteger(10, Length) || Length > Rest.size())
      return reportInternalError("textureQueryLevels without a mangled name");
    Type *Result = function().getReturnType();
    FunctionCallee Query =
        module().getOrInsertFunction(("VEM::ImageLevels." + Rest.substr(Length)).str(),
                                     FunctionType::get(Result, {argType(0)}, false));
    auto *Callee = dyn_cast<Function>(Query.getCallee());
    if (!Callee)
      return reportInternalError("textureQueryLevels met a clashing level query");
    Callee->addFnAttr(Attribute::ReadNone);
    Callee->addFnAttr(Attribute::NoUnwind);
    ret(call(Callee, {arg(0, "arg0")}));
  }
};

// The level of detail the sampler would use: components 0 and 1 of a
// four-component lookup.
class TextureQueryLodBuiltin : public SamplerBody {
public:
  explicit TextureQueryLodBuiltin(const BuiltinContext &C) : SamplerBody(C, 2) {}
  bool accepts() override {
    auto *VT = dyn_cast<FixedVectorType>(function().getReturnType());
    return SamplerBody::accepts() && VT && VT->getNumElements() == 2;
  }
  void generate() override {
    makeInline();
    SamplerDescriptor D;
    getSamplerDescriptorIfSampler(argType(0), D);
    BuiltinValue R =
        emitSampleCall(*this, "LDLOD.", {args()[0], args()[1]}, SampleCoordMode::Plain,
                       SampleLodMode::Implicit, false, false, numArgs() == 3 || D.shadow);
    if (failed())
      return;
    BuiltinVariable Result(*this, "Result", function().getReturnType(), true);
    Result[0u] = R[0u].read();
    Result[1u] = R[1u].read();
    ret(Result);
  }
};

// Bit 0 of a sparse lookup's residency code: the texels were resident.
class SparseTexelsResidentBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsInteger(0) && function().getReturnType()->isIntegerTy();
  }
  void generate() override {
    BuiltinValue Code = arg(0, "code");
    ret(Code & BuiltinOperand::fromInt(1));
  }
};

} // namespace

void writeGL_textureSize(const BuiltinContext &C) { runTextureBody<TextureSizeBuiltin>(C); }
void writeGL_textureQueryLOD(const BuiltinContext &C) { runTextureBody<TextureQueryLodBuiltin>(C); }
void writeGL_textureQueryLevels(const BuiltinContext &C) {
  runTextureBody<TextureQueryLevelsBuiltin>(C);
}
void writeGL_sparseTexelsResident(const BuiltinContext &C) {
  runTextureBody<SparseTexelsResidentBuiltin>(C);
}

} // namespace pxc
