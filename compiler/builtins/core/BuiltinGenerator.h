//===- BuiltinGenerator.h - Base of every built-in body generator ---------===//
//
// A generator is built on the stack by a handler, writes the body of one
// function through its IR builder, and is destroyed:
//
//   MyGenerator G(Context);   // from the BuiltinContext
//   G.emit();                 // scalarising classes; direct ones: generate()
//   G.finish();
//
// It owns what the body-writing toolkit needs: the builder (whose inserter
// marks floating-point operations with the fast-math word and the
// medium-precision flag), the function's demangled signature, one handle per
// argument signed by that signature, the stack of open if/loop scopes and of
// saved fast-math settings and, in inline mode, the block holding the rest of
// the caller.
//
// Other names in use for these operations: ScalarisingBuiltinGenerator with
// emitBody is a class whose body is generate(), run from emit(), with its
// extendedAccuracy byte the generatorOption byte; getMatrixShape is
// matrixShape, determinant2x2 is diffOfProducts, matrixDeterminant is
// determinant, BuiltinValue::element2 is BuiltinVariable::element2.
//
// Failures (an unparsable signature, an intrinsic without a type rule, a
// scalable vector, a body without its return) end the body's work with an
// internal error through the compile's error channel; the module stays valid.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BodyVariable.h"
#include "builtins/core/BuiltinContext.h"
#include "builtins/core/BuiltinDeclaration.h"
#include "builtins/core/BuiltinSignature.h"
#include "builtins/core/BuiltinValue.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Transforms/PrecisionInserter.h"

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"

namespace pxc {

// Whether callIntrinsic knows the result and parameter types of ID.
bool hasZYTIntrinsicTypeRule(ZYTIntrinsic ID);

class BuiltinGenerator {
public:
  using Builder = llvm::IRBuilder<llvm::ConstantFolder, PrecisionInserter>;

  struct BlockScope {
    llvm::BasicBlock *ElseOrHead = nullptr;
    llvm::BasicBlock *Exit = nullptr;
    bool IsLoop = false;
  };
  struct FastMathState {
    uint32_t Word;
    uint8_t Relaxed;
  };

  // InlineAt: a call to expand in place; its block is split before it.
  explicit BuiltinGenerator(const BuiltinContext &Context, llvm::CallInst *InlineAt = nullptr);
  virtual ~BuiltinGenerator();
  BuiltinGenerator(const BuiltinGenerator &) = delete;
  BuiltinGenerator &operator=(const BuiltinGenerator &) = delete;

  // Defines the function: generate() for a scalar built-in, else one call
  // of the scalar variant per element.
  void emit();
  virtual void generate() = 0;
  // Completes the control flow; once, after emit or generate.
  void finish();

  Builder &builder() { return B; }
  llvm::Function &function() { return F; }
  llvm::Module &module();
  llvm::LLVMContext &context();
  BuiltinSignature &signature() { return Signature; }
  llvm::ArrayRef<BuiltinValue> args() const { return Args; }
  const APIInfo *apiInfo() const { return API; }
  llvm::BasicBlock *continuationBlock() const { return Continuation; }
  llvm::SmallVectorImpl<BlockScope> &blockStack() { return Blocks; }
  llvm::SmallVectorImpl<FastMathState> &fastMathStack() { return FastMathSaved; }

  // Fast-math settings of the builder and its inserter.
  uint32_t fastMathWord() const { return Word; }
  void setFastMathWord(uint32_t Word);
  bool relaxedPrecision() const { return Relaxed; }
  void setRelaxedPrecision(bool On);
  void pushFastMath();
  void popFastMath();

  // Reports an internal error for this body (once) through the error channel.
  void reportInternalError(const llvm::Twine &What);
  bool failed() const { return Failed; }

  // Control flow.
  void beginIf(const BuiltinBool &Cond);
  void beginElse();
  void endIf();
  // Returns the loop's back edge, where loop metadata goes.
  llvm::BranchInst *beginFor(BuiltinVariable &Counter, const BuiltinOperand &Limit,
                             const BuiltinOperand &Step, llvm::StringRef Name);
  void beginWhile(llvm::function_ref<BuiltinBool()> Cond, llvm::StringRef Name);
  void endLoop();
  // Leaves the innermost open loop: a branch to its exit.
  void breakLoop();
  // Scopes of a body's own (a switch): pushed and popped by the body.
  void pushBlockScope(const BlockScope &S) { Blocks.push_back(S); }
  BlockScope popBlockScope();
  void ret(const BuiltinOperand &X);
  void retVoid();
  BuiltinValue arg(unsigned I, llvm::StringRef Name);

  // A store that leaves the variable's cache alone.
  void store(BuiltinVariable &Var, const BuiltinOperand &X);
  // A store of X, materialised for the pointee type, through a pointer.
  void store(const BuiltinValue &Ptr, const BuiltinOperand &X);

  // Calls.
  BuiltinValue call(llvm::Function *Callee, llvm::ArrayRef<BuiltinOperand> Operands);
  BuiltinValue callIntrinsic(llvm::Intrinsic::ID ID, llvm::ArrayRef<BuiltinOperand> Operands,
                             llvm::Type *OverloadType = nullptr);
  BuiltinValue callIntrinsic(ZYTIntrinsic ID, llvm::ArrayRef<BuiltinOperand> Operands,
                             llvm::Type *OverloadType = nullptr);
  BuiltinValue callBuiltin(llvm::StringRef Name, llvm::ArrayRef<BuiltinOperand> Operands,
                           llvm::Type *ReturnType,
                           llvm::AttributeList Attrs = llvm::AttributeList());

  // Constants.
  BuiltinValue getInt32(int32_t I);
  BuiltinValue getUInt32(uint32_t U);
  BuiltinValue getUInt64(uint64_t U);
  BuiltinValue getFloat(float X) { return getFloatD(X); }
  BuiltinValue getFloatD(double X);
  BuiltinValue getDouble(double X);
  BuiltinValue getSignMask(llvm::Type *T);
  BuiltinValue getMaxValue(llvm::Type *T, bool IsSigned);

  // Numeric operations.
  BuiltinValue abs(const BuiltinValue &X);
  BuiltinValue min(const BuiltinValue &A, const BuiltinOperand &Bo);
  BuiltinValue max(const BuiltinValue &A, const BuiltinOperand &Bo);
  BuiltinValue fma(const BuiltinValue &A, const BuiltinOperand &Bo, const BuiltinOperand &C);
  BuiltinValue recip(const BuiltinOperand &X);
  BuiltinValue select(const BuiltinBool &C, const BuiltinOperand &A, const BuiltinOperand &Bo);
  BuiltinBool isNan(const BuiltinValue &X);
  BuiltinBool isInf(const BuiltinValue &X);
  BuiltinBool isFinite(const BuiltinValue &X);
  BuiltinValue exponentBits(const BuiltinValue &X);
  BuiltinValue isZeroExponent(const BuiltinValue &X);
  BuiltinValue withExponentBits(const BuiltinValue &X, unsigned E);
  BuiltinValue signBitOf(const BuiltinValue &X);
  BuiltinValue evalPolynomial(const BuiltinValue &X, const BuiltinOperand &C0,
                              llvm::ArrayRef<BuiltinOperand> Rest);
  void addHiLo(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi,
               const BuiltinValue &ALo, const BuiltinValue &BHi, const BuiltinValue &BLo);
  BuiltinValue promoteHalf(const BuiltinValue &X);
  BuiltinValue divideAsFloat(const BuiltinValue &A, const BuiltinValue &Bv);
  BuiltinValue atomicRMW(llvm::AtomicRMWInst::BinOp Op, const BuiltinValue &P,
                         const BuiltinOperand &V);
  BuiltinValue atomicAdd(const BuiltinValue &P, const BuiltinOperand &V);
  BuiltinValue countLeadingZeros32(const BuiltinValue &X);
  BuiltinValue countLeadingZeros64(const BuiltinValue &X);
  static llvm::GlobalVariable *getOrCreateConstantTable(llvm::Module &M, llvm::StringRef Name,
                                                        llvm::ArrayRef<BuiltinOperand> Values);
  BuiltinValue diffOfProducts(const BuiltinOperand &A, const BuiltinOperand &Bo,
                              const BuiltinOperand &C, const BuiltinOperand &D);
  BuiltinValue determinant3x3(llvm::ArrayRef<BuiltinValue> Nine);
  BuiltinValue determinant(BuiltinVariable &M);
  static llvm::Value *packElementsToInt128(llvm::IRBuilderBase &IRB, llvm::Value *V);

  // 64-bit floating point on integer images, for the double-precision
  // emulation. isNaN64 of a vector tests each element into "returnVar", a
  // variable of the function's (vector) return type.
  BuiltinBool isNaN64(const BuiltinValue &X);
  // 1/X of a double: a single-precision seed refined by fused multiply-adds;
  // subnormal inputs count as zeros, subnormal results become zeros.
  BuiltinValue doubleReciprocal(const BuiltinValue &X);
  // The image of the double equal to the unsigned 32-bit X; X is left
  // holding its bits below the leading one, left-aligned.
  BuiltinValue uint32ToDoubleBits(BuiltinVariable &X);
  // A * Bo + C with A, Bo 32-bit limbs widened to 64 bits.
  BuiltinValue mulAdd64(const BuiltinOperand &A, const BuiltinOperand &Bo, const BuiltinOperand &C);
  // (High, Low) as one 128-bit value shifted by N >= 0 (signed 32-bit) into
  // OutHigh and OutLow, which may be the variables High and Low came from.
  // The right shift ORs every bit shifted out into bit 0.
  void shiftRight128Sticky(const BuiltinValue &High, const BuiltinValue &Low, const BuiltinValue &N,
                           BuiltinVariable &OutHigh, BuiltinVariable &OutLow);
  void shiftLeft128(const BuiltinValue &High, const BuiltinValue &Low, const BuiltinValue &N,
                    BuiltinVariable &OutHigh, BuiltinVariable &OutLow);
  static llvm::Value *lowBitsMask128(llvm::IRBuilderBase &IRB, llvm::Value *N);

private:
  llvm::Function &F;
  const APIInfo *API;
  Builder B;
  uint8_t Relaxed;
  uint32_t Word = 0;
  llvm::SmallVector<BlockScope, 16> Blocks;
  llvm::BasicBlock *Continuation = nullptr;
  llvm::SmallVector<FastMathState, 4> FastMathSaved;
  BuiltinSignature Signature;
  llvm::SmallVector<BuiltinValue, 16> Args;
  bool Failed = false;
  // Intrinsic declarations already called, by ID and overload types: a
  // lookup through LLVM makes the mangled name every time, and a body such
  // as a matrix product calls one intrinsic dozens of times.
  struct CalledIntrinsic {
    llvm::Intrinsic::ID ID;
    llvm::SmallVector<llvm::Type *, 2> Overloads;
    llvm::Function *Declaration;
  };
  llvm::SmallVector<CalledIntrinsic, 2> CalledIntrinsics;
};

} // namespace pxc
