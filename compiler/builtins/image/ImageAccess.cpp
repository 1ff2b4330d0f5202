//===- ImageAccess.cpp - imageLoad, imageStore and the image atomics ------===//
//
// Each body is one call of a back-end function named after the access, the
// image's type suffix ("_I2d", "_uI2dMS", ...) and the memory qualifiers
// that the producers append to the identifier ("Coherent", "Volatile",
// "SkipOOBCheck"). Loads use the sampling call's nine operands. The sample
// index of a multisample load travels in the sample slot, as a texel fetch's
// does.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/SampleCall.h"

#include "builtins/core/TextureSuffixMap.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// Checks a built-in's signature first and emits its body second, with one base class for the three
// kinds of access. accepts() looks the image type up into Entry and then asks the derived class,
// through acceptsForm(), whether the arguments fit. generate() indexes its arguments without
// further checks, so it may run only after accepts() has returned true. Loads and stores build the
// callee's name with suffix() and qualifiers(), while atomics cut theirs out of the function's own
// name and identifier.
class ImageBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    // Must precede the reading of argType(0). This refusal is silent, while an operand of the
    // wrong type is also reported.
    if (numArgs() < 2)
      return false;
    Entry = lookupTextureSuffix(argType(0));
    if (!Entry) {
      reportInternalError("'" + function().getName() + "': the image operand is no image type");
      return false;
    }
    return acceptsForm();
  }

protected:
  virtual bool acceptsForm() = 0;

  // The part of the image's type name from its first "_".
  std::string suffix() {
    // A type name without an underscore gives an empty suffix, so nothing is added to the callee's
    // name.
    StringRef Name = getSamplerImageTypeName(argType(0));
    const size_t Underscore = Name.find('_');
    return Underscore == StringRef::npos ? std::string() : Name.substr(Underscore).str();
  }
  // Coherent comes before Volatile whatever their order in the identifier, so one combination
  // gives one spelling.
  std::string qualifiers() {
    const StringRef I = identifier();
    return std::string(I.contains("Coherent") ? ".Coherent" : "") +
           (I.contains("Volatile") ? ".Volatile" : "");
  }
  // Only loads pass ReadOnly. A store or an atomic changes the image, and with that mark the
  // optimiser could drop a call whose result is unused.
  static AttributeList attributes(LLVMContext &Ctx, bool ReadOnly) {
    AttrBuilder Attrs(Ctx);
    Attrs.addAttribute(Attribute::NoUnwind);
    if (ReadOnly)
      Attrs.addAttribute(Attribute::ReadOnly);
    return AttributeList::get(Ctx, AttributeList::FunctionIndex, Attrs);
  }

  const TextureSuffixEntry *Entry = nullptr;
};

class ImageLoadBuiltin : public ImageBody {
public:
  using ImageBody::ImageBody;

private:
  bool Sparse = false;

  bool acceptsForm() override {
    Sparse = identifier().contains("sparse");
    // The flags count as 0 or 1: a plain load needs 2 arguments, a sparse multisample load 2 + 1 +
    // 1 = 4. The sparse form also needs a pointer as its last argument, because generate() stores
    // the texel through it.
    const unsigned Needed = 2 + Entry->isMultisample + Sparse;
    return numArgs() >= Needed && (!Sparse || getPointerElementType(argType(numArgs() - 1)));
  }

public:
  void generate() override {
    makeInline();
    BuiltinValue Image = arg(0, "image"), Coords = arg(1, "coords");
    std::string Name = "VEM::Sample.LOD.ImageLoad" + suffix() + qualifiers();
    const BuiltinOperand Zero(getUInt32(0)), ZeroF(getFloat(0.0f));
    const BuiltinOperand Sample = Entry->isMultisample ? BuiltinOperand(args()[2]) : Zero;
    const BuiltinOperandList Ops{Image, Coords, Zero, ZeroF, Zero, Zero, ZeroF, Sample, Zero};
    const AttributeList Attrs = attributes(context(), true);
    if (!Sparse) {
      ret(callBuiltin(Name, Ops, function().getReturnType(), Attrs));
      return;
    }
    BuiltinValue Texel = arg(numArgs() - 1, "texel");
    Type *TexelT = getPointerElementType(Texel.getType());
    // The sparse callee returns the texel and the function's own result as a pair. This body does
    // the store itself, so the callee can keep its read-only mark.
    Type *Pair = StructType::get(context(), {TexelT, function().getReturnType()});
    BuiltinValue R = callBuiltin(Name + ".sparse", Ops, Pair, Attrs);
    store(Texel, BuiltinValue(this, true, builder().CreateExtractValue(R.getValue(), 0)));
    ret(BuiltinValue(this, true, builder().CreateExtractValue(R.getValue(), 1)));
  }
};

class ImageStoreBuiltin : public ImageBody {
public:
  using ImageBody::ImageBody;
  void generate() override {
    makeInline();
    BuiltinValue Image = arg(0, "image"), Coords = arg(1, "coords");
    const bool Multisample = Entry->isMultisample;
    // K is the number of required arguments, so the data sits at K - 1 and an optional extra
    // argument at K. A sample at index 2 moves the data from 2 to 3.
    const unsigned K = Multisample ? 4 : 3;
    BuiltinOperand Sample = Multisample ? BuiltinOperand(arg(2, "sample")) : getUInt32(0);
    BuiltinValue Data = arg(K - 1, "data");
    // Without the optional argument the last operand is the constant 1.
    BuiltinOperand Last = numArgs() > K ? BuiltinOperand(args()[K]) : getUInt32(1);
    const StringRef I = identifier();
    std::string Name = "VEM::TexWrite" + suffix();
    if (I.contains("SkipOOBCheck"))
      Name += ".SkipOOBCheck";
    Name += qualifiers();
    callBuiltin(Name, {Image, Coords, Data, Sample, Last}, nullptr, attributes(context(), false));
    retVoid();
  }

private:
  bool acceptsForm() override {
    return numArgs() >= (Entry->isMultisample ? 4u : 3u) && function().getReturnType()->isVoidTy();
  }
};

class ImageAtomicBuiltin : public ImageBody {
public:
  using ImageBody::ImageBody;
  void generate() override {
    makeInline();
    BuiltinValue Image = arg(0, "image"), Coords = arg(1, "coords");
    const unsigned C = compareAt();
    BuiltinOperand Compare = getUInt32(0);
    BuiltinValue Data;
    // acceptsForm() has made sure that argument C exists. With C = 2, three arguments give data at
    // 2; four give compare at 2 and data at 3.
    if (C + 1 < numArgs()) {
      Compare = arg(C, "compare");
      Data = arg(C + 1, "data");
    } else {
      Data = arg(C, "data");
    }
    // The operation: the identifier after "image", up to its qualifiers.
    StringRef I = identifier();
    // Either prefix may be absent, but "l:" has to go first, or "image" would not be at the front
    // to be removed.
    I.consume_front("l:");
    I.consume_front("image");
    const size_t Coherent = I.find("Coherent"), Volatile = I.find("Volatile");
    // With no qualifier both searches give npos and substr keeps everything: "imageAtomicAdd" and
    // "imageAtomicAddCoherent" both yield "AtomicAdd".
    const StringRef Operation = I.substr(0, Coherent != StringRef::npos ? Coherent : Volatile);
    // The type part: the full name from its first "_" at or after position
    // 13.
    const StringRef Full = function().getName();
    const size_t Underscore = Full.size() > 13 ? Full.find('_', 13) : StringRef::npos;
    const StringRef TypePart =
        Underscore == StringRef::npos ? StringRef() : Full.substr(Underscore);
    std::string Name = ("VEM::" + Operation + TypePart).str();
    if (Coherent != StringRef::npos)
      Name += I.substr(Coherent).str();
    if (Volatile != StringRef::npos)
      Name += I.substr(Volatile).str();
    BuiltinOperandList Ops{Image, Coords, Data};
    // The call takes data before compare, the reverse of the argument order. Other operations get
    // three operands.
    if (Operation.startswith("AtomicCompSwap"))
      Ops.push_back(Compare);
    ret(callBuiltin(Name, Ops, function().getReturnType(), attributes(context(), false)));
  }

private:
  // A multisample image's sample argument comes first; the atomic call has
  // no slot for it.
  unsigned compareAt() { return function().getName().contains("MS") ? 3 : 2; }
  bool acceptsForm() override {
    // A void function is refused because generate() returns the callee's result.
    return numArgs() > compareAt() && !function().getReturnType()->isVoidTy();
  }
};

} // namespace

void writeGL_imageLoad(const BuiltinContext &C) { runTextureBody<ImageLoadBuiltin>(C); }
void writeGL_imageStore(const BuiltinContext &C) { runTextureBody<ImageStoreBuiltin>(C); }
void writeGL_imageAtomic(const BuiltinContext &C) { runTextureBody<ImageAtomicBuiltin>(C); }

} // namespace pxc
