//===- PXImageCalls.cpp - Image stores, atomics and texel accesses --------===//
//
// Image stores and atomics name their access ("Coherent", "Volatile") and
// their data's type letter at the end of the identifier; texel atomics and
// stores work on a texel's address and carry SPIR-V's memory scope and
// semantics as the instruction's scope and order. Pixel unpacking reads a
// fixed source register.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsCallTranslator.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Turns calls for image stores, image and texel atomics, texel addresses, texel stores and pixel
// unpacking into Polyvex instructions on the writer's list. The translate methods read their
// operands from the call's arguments, append through the list, and set any destination and access
// flags on the instruction it returns. Image operations take their surface from members of the
// image's resource struct; texel atomics and stores instead take a two-part address, which
// translateTexelAddress writes into components 0 and 1 of its result. An atomic whose name matches
// no operation is reported and appends nothing.
constexpr uint32_t CoherentAccess = 0x1, VolatileAccess = 0x3;
// The predicate word of a move that runs where a one-component predicate in
// lane 0 is set.
constexpr uint32_t PredicateLaneZero = 0x40000000;

// Texel atomics occupy 309 to 317, so the 64-bit step moves them to 318 to 326: an add goes from
// 309 to 318, a compare-and-swap from 317 to 326.
enum : uint32_t {
  OpImageStore = 132,
  OpImageCompareSwap = 121,
  OpPixelUnpackInteger = 204,
  OpTexelAddress = 307,
  OpTexelStore = 308,
  OpTexelCompareSwap = 317,
  // Added to a texel atomic's opcode for 64-bit data.
  TexelAtomic64Step = 9,
};

// Pairs an operation word with its opcode in both families. Compare-and-swap has no entry because
// it takes one more source and is handled apart.
struct AtomicOperation {
  const char *word;
  uint32_t imageOpcode;
  uint32_t texelOpcode;
};
// In test order: the first word the suffix begins with decides.
constexpr AtomicOperation AtomicOperations[] = {
    {"Exchange", 115, 311}, {"Xor", 120, 316}, {"And", 118, 314}, {"Max", 117, 313},
    {"Min", 116, 312},      {"Add", 113, 309}, {"Sub", 114, 310}, {"Or", 119, 315},
};

// Access bits of the identifier's last word.
uint32_t accessBits(StringRef Identifier) {
  // Only the final word counts here. Volatile yields 0x3, which includes the coherent bit 0x1.
  if (Identifier.endswith("Volatile"))
    return VolatileAccess;
  return Identifier.endswith("Coherent") ? CoherentAccess : 0;
}

// Whether a name ending in the type letter of Itanium mangling names
// unsigned data (h but not Dh, t, j, m).
bool namesUnsignedData(StringRef Name) {
  // Dh is the half-precision float, so its closing h must not be taken for unsigned char.
  if (Name.endswith("h"))
    return !Name.endswith("Dh");
  return Name.endswith("t") || Name.endswith("j") || Name.endswith("m");
}

// SPIR-V scope and memory semantics as the instruction's scope and order.
unsigned scopeCode(uint32_t Scope) {
  // The results 0 to 4 all index ScopeBits in PXInstList.cpp, so no scope word can trigger the
  // unknown-scope error there. Device, for instance, becomes 3 and then bit 0x1000.
  switch (Scope) {
  case 0: // CrossDevice
    return 4;
  case 1: // Device
  case 5: // QueueFamily
    return 3;
  case 2: // Workgroup
    return 2;
  case 3: // Subgroup
    return 1;
  default:
    return 0;
  }
}
unsigned orderCode(uint32_t Semantics) {
  // Tests the strongest order first, so it wins if several bits are set. Semantics 0x48 give 3
  // (acquire-release), as bit 0x40 is ignored; 0 gives 0, which is still an atomic order and not
  // PXMO_NotAtomic.
  return Semantics & 0x10 ? 4 : Semantics & 0x8 ? 3 : Semantics & 0x4 ? 2 : Semantics & 0x2 ? 1 : 0;
}

} // namespace

void PXGraphicsCallTranslator::translateImageStore(CallInst &CI, StringRef Identifier) {
  Value *Image = CI.getArgOperand(0);
  StructType *T = resourceStruct(Image);
  const PXOperand *Srf = componentAt(Image, PXDT_UInt32, memberOffset(T, 0));
  const PXOperand *Aux = componentAt(Image, PXDT_UInt32, memberOffset(T, 1));
  // The identifier must have at least 13 characters. What follows them picks the data type, with
  // float for anything but _i and _u.
  StringRef Suffix = Identifier.drop_front(13);
  uint32_t DataType = Suffix.startswith("_i")   ? PXDT_Int32
                      : Suffix.startswith("_u") ? PXDT_UInt32
                                                : PXDT_Float32;
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(1), PXDT_Int32);
  const PXOperand *Dat = writer.getOperand(CI.getArgOperand(2), DataType);
  const PXOperand *D = dimensionOperand(CI, Image->getType(), true);
  insts
      .appendPlain(OpImageStore, {Crd, Dat, factory.getRegisterOperand(0, PXDT_UInt32), Srf,
                                  writer.getOperand(CI.getArgOperand(3)), Aux,
                                  writer.getOperand(CI.getArgOperand(4)), D})
      ->flags |= accessBits(Identifier);
}

void PXGraphicsCallTranslator::translateImageAtomic(CallInst &CI, StringRef Identifier) {
  // Needs an identifier of at least 11 characters; the operation word must come directly after
  // them.
  StringRef Suffix = Identifier.drop_front(11);
  uint32_t Access = 0;
  // Both access words have eight letters. They have to be stripped before the signedness test,
  // which looks at the last letter: AddjVolatile leaves Addj with access 0x3, and the j then marks
  // unsigned data.
  while (Suffix.endswith("Volatile") || Suffix.endswith("Coherent")) {
    Access |= Suffix.endswith("Volatile") ? VolatileAccess : CoherentAccess;
    Suffix = Suffix.drop_back(8);
  }
  bool Signed = !namesUnsignedData(Suffix);
  uint32_t Opcode = 0;
  bool CompareSwap = Suffix.startswith("CompSwap");
  for (const AtomicOperation &A : AtomicOperations)
    if (Suffix.startswith(A.word)) {
      Opcode = A.imageOpcode;
      break;
    }
  if (CompareSwap)
    Opcode = OpImageCompareSwap;
  // Zero serves as "no match", since no listed opcode is 0.
  if (!Opcode) {
    writer.reportMemoryError(
        "the image atomic \"" + CI.getCalledFunction()->getName() + "\" names no operation", &CI);
    return;
  }
  // Compare-and-swap alone reads argument 3.
  if (CompareSwap && !requireArguments(writer, CI, 4))
    return;
  Value *Image = CI.getArgOperand(0);
  const PXOperand *Srf = componentAt(Image, PXDT_UInt32, memberOffset(resourceStruct(Image), 0));
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(1), PXDT_Int32);
  const PXOperand *Dat = writer.getValueOperand(CI.getArgOperand(2), Signed);
  const PXOperand *D = dimensionOperand(CI, Image->getType(), false);
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
  const PXOperand *FloatZero = factory.getRegisterOperand(0, PXDT_Float32);
  const PXOperand *All = factory.getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32);
  PXInst *I = nullptr;
  // Compare-and-swap places argument 3 directly ahead of argument 2, giving nine sources instead
  // of eight. The positions are fixed, so the zero operands must stay as fillers.
  if (CompareSwap)
    I = insts.appendPlain(Opcode, {Crd, Zero, Srf, FloatZero,
                                   writer.getOperand(CI.getArgOperand(3), PXDT_UInt32), Dat,
                                   FloatZero, D, All});
  else
    I = insts.appendPlain(Opcode, {Crd, Zero, Srf, FloatZero, Dat, FloatZero, D, All});
  I->destination = writer.getOperand(&CI);
  I->flags |= Access;
}

void PXGraphicsCallTranslator::translateTexelAddress(CallInst &CI) {
  Value *Image = CI.getArgOperand(0);
  const PXOperand *Srf = componentAt(Image, PXDT_None, memberOffset(resourceStruct(Image), 0));
  const PXOperand *Crd = writer.getOperand(CI.getArgOperand(1), PXDT_None, 1);
  const PXOperand *D = dimensionOperand(CI, Image->getType(), true);
  const PXOperand *R = writer.getOperand(&CI);
  const PXOperand *Predicate = getFixedRegisterOperand(FRP_TexelPredicate);
  PXInst *I = insts.appendPlain(OpTexelAddress, {Crd, factory.getRegisterOperand(0, PXDT_UInt32),
                                                 Srf, writer.getOperand(CI.getArgOperand(2)), D});
  // The address fills only the first two components, leaving component 2 for the flag below.
  I->destination = factory.viewWithCount(R, 2, 0);
  I->secondDestination = Predicate;
  uint64_t Flagged = 0;
  // Without a constant, nonzero argument 3, component 2 is not written here.
  if (!readConstantArgument(CI, 3, Flagged) || Flagged == 0)
    return;
  // Component 2 is 1, or 0 where the address is flagged.
  const PXOperand *Flag = factory.componentOrSelf(R, 2);
  // The unconditional 1 must come first; the predicated 0 then replaces it where the predicate is
  // set. In the other order the 1 would overwrite every 0.
  insts.appendMove(factory.getRegisterOperand(1, PXDT_UInt32))->destination = Flag;
  PXInst *Cleared = insts.appendMove(factory.getRegisterOperand(0, PXDT_UInt32));
  Cleared->destination = Flag;
  // Adding the register number selects the predicate: register 1 would give 0x40000001.
  Cleared->auxiliaryWord = PredicateLaneZero + Predicate->registerNumber;
}

void PXGraphicsCallTranslator::translateTexelAtomic(CallInst &CI, StringRef Identifier,
                                                    StringRef FullName) {
  // The type letter is expected just before the last two characters of the full name, so those are
  // dropped first.
  bool Signed = !namesUnsignedData(FullName.drop_back(2));
  StringRef Suffix = Identifier.drop_front(16);
  bool CompareSwap = Suffix.startswith("CompSwap");
  // Scope and semantics follow the data. Compare-and-swap has them in arguments 3 and 4 and needs
  // five arguments; the others have them in 2 and 3 and need four.
  unsigned DataArgument = CompareSwap ? 2 : 1;
  if (!requireArguments(writer, CI, DataArgument + 3))
    return;
  const PXOperand *Dat = writer.getValueOperand(CI.getArgOperand(DataArgument), Signed);
  // Two components mean 64-bit data.
  bool Wide = Dat->componentCount == 2;
  uint32_t Opcode = 0;
  if (CompareSwap)
    Opcode = OpTexelCompareSwap;
  // The zero test keeps the first match and leaves a compare-and-swap opcode untouched.
  for (const AtomicOperation &A : AtomicOperations)
    if (!Opcode && Suffix.startswith(A.word))
      Opcode = A.texelOpcode;
  if (!Opcode) {
    writer.reportMemoryError("the texel atomic \"" + FullName + "\" names no operation", &CI);
    return;
  }
  // Must follow the check for zero, or an unknown operation would turn into opcode 9 and go
  // unreported.
  if (Wide)
    Opcode += TexelAtomic64Step;
  uint32_t Scope = constantWordArgument(writer, CI, DataArgument + 1);
  uint32_t Semantics = constantWordArgument(writer, CI, DataArgument + 2);
  const PXOperand *A = writer.getOperand(CI.getArgOperand(0));
  // Component 0 is the low half of the address and component 1 the high half, but the instruction
  // takes the high half first.
  const PXOperand *Lo = factory.componentOrSelf(A, 0);
  const PXOperand *Hi = factory.componentOrSelf(A, 1);
  PXInst *I = nullptr;
  if (CompareSwap)
    I = insts.appendInst(Opcode, {Hi, Lo, writer.getOperand(CI.getArgOperand(1)), Dat}, 0,
                         orderCode(Semantics & 0xFF), scopeCode(Scope));
  else
    I = insts.appendInst(Opcode, {Hi, Lo, Dat}, 0, orderCode(Semantics & 0xFF), scopeCode(Scope));
  I->destination = writer.getOperand(&CI);
  I->flags |= accessBits(Identifier);
}

void PXGraphicsCallTranslator::translateTexelStore(CallInst &CI, StringRef Identifier) {
  const PXOperand *A = writer.getOperand(CI.getArgOperand(0));
  uint32_t Scope = constantWordArgument(writer, CI, 2);
  uint32_t Semantics = constantWordArgument(writer, CI, 3);
  // No destination is set, so backEndRecordCount gives one record whatever the size of the data.
  insts
      .appendInst(OpTexelStore,
                  {factory.componentOrSelf(A, 1), factory.componentOrSelf(A, 0),
                   writer.getOperand(CI.getArgOperand(1))},
                  0, orderCode(Semantics & 0xFF), scopeCode(Scope))
      ->flags |= accessBits(Identifier);
}

void PXGraphicsCallTranslator::translatePixelUnpack(CallInst &CI, StringRef Identifier) {
  uint32_t Source = constantWordArgument(writer, CI, 0);
  uint32_t Type = constantWordArgument(writer, CI, 1);
  uint32_t Format = constantWordArgument(writer, CI, 2);
  uint32_t Parameter = constantWordArgument(writer, CI, 3);
  PXOperand P;
  // Source 16 becomes register 17 of kind 7 with four components, and source 18 register 18 of
  // kind 7 with one. Any other source keeps its number, in kind 4 with four components.
  P.registerKind = Source == 16 || Source == 18 ? 7 : 4;
  P.dataType = Type;
  P.componentCount = Source == 18 ? 1 : 4;
  P.registerNumber = Source == 16 ? 17 : Source;
  const PXOperand *Packed = newOperand(P);
  // An optional fifth argument sets how many components are read, starting at component 0.
  if (CI.arg_size() > 4)
    Packed = factory.viewWithCount(Packed, constantWordArgument(writer, CI, 4), 0);
  // On this path the third argument is the data type of the result, and the fourth goes unused.
  if (Identifier.contains("Int")) {
    insts.appendPlain(OpPixelUnpackInteger, {Packed})->destination = writer.getOperand(&CI, Format);
    return;
  }
  const PXOperand *W = factory.getRegisterOperand(Format, PXDT_Float32);
  const PXOperand *Y = factory.getRegisterOperand(Parameter, PXDT_Float32);
  const PXOperand *Z = factory.getRegisterOperand(0, PXDT_Float32);
  const PXOperand *R = writer.getOperand(&CI, Type);
  if (!Identifier.contains("A2UI")) {
    insts.appendUnpack(Packed, W, Y, Z)->destination = R;
    return;
  }
  // For A2UI the unpack writes a four-component unsigned temporary, and a move carries it into the
  // result, which has the type the call asked for.
  const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 4);
  insts.appendUnpack(Packed, W, Y, Z)->destination = Q;
  insts.appendMove(Q)->destination = R;
}

} // namespace pxc
