//===- BuiltinCalls.cpp - Calls of built-in functions ---------------------===//
//
// A call of a built-in function is lowered by its function number. The
// operations that are one intrinsic become that intrinsic; a boolean mix is
// a select; barriers, memory barriers, round, ftransform, the array length
// method and the colour-space conversions are built here; texture and
// image functions get their canonical calling form (TextureCalls.cpp);
// every other built-in is a call of the function of its name
// (BuiltinCallByName.cpp).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/BuiltinCalls.h"
#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/BufferLengths.h"
#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/TypeClasses.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/sema/YuvCoefficients.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

// Lowers one call of a GLSL built-in to LLVM IR. translateBuiltinCall passes the call to
// dispatchBuiltinCall, which picks a translate function by the callee's number, first by exact
// case, then by number range, and falls back to a call by name. Those that take arguments evaluate
// them into a BuiltinCallArguments before emitting code through T.builder. They share state
// through the translator: the error flag, the module's flags and barrier count, and the current
// function's metadata. Null means failure all the way up, and the outermost method makes sure that
// it is counted.
constexpr uint32_t ModelViewProjectionMatrix = 24; // gl_ModelViewProjectionMatrix
constexpr uint32_t VertexPosition = 12;            // gl_Vertex
constexpr uint32_t LastBufferArrayLength = 170;    // gl_QZMLastBufferMemberTopArrayLength

// LLVM integer types carry no sign, so the caller must supply it for the name to tell int from
// uint.
std::string mangledType(Type *T, bool Signed) {
  std::string Text;
  raw_string_ostream OS(Text);
  mangleBuiltinParam(OS, BuiltinParam{T, Signed});
  return OS.str();
}

// Marks the current function as one that waits at a barrier.
void markBarrier(AST_Translator &T) {
  if (!T.currentFunction)
    return;
  LLVMContext &Ctx = *T.context;
  // The mark borrows LLVM's fixed "unpredictable" metadata kind and hangs it on the function, so a
  // reader must look it up under that kind. Setting it again replaces the earlier node, which
  // makes repeated barriers harmless.
  T.currentFunction->setMetadata(LLVMContext::MD_unpredictable,
                                 MDNode::get(Ctx, MDString::get(Ctx, "enabled")));
}

// A call of the function Name through the unnamed intrinsic; null (counted)
// when the module holds the name with another type.
CallInst *callByName(AST_Translator &T, const std::string &Name, Type *Result,
                     ArrayRef<Value *> Args) {
  CallInst *Call = emitIntrinsicCall(T.builder, *T.module, vem::Named, Result, Args.data(),
                                     Args.size(), Name, false);
  if (!Call)
    T.failWithInternalError();
  return Call;
}

// Tries the operation as an intrinsic and falls back to the named call. The arguments are
// evaluated once and handed on to the fallback, because evaluating them again would repeat their
// side effects.
Value *translateOperation(AST_Translator &T, uint32_t Precision, const TypedRecord &Call,
                          const FunctionRecord &Callee, ParseTreeNode *Node) {
  BuiltinCallArguments Arguments;
  if (!evaluateCallArguments(T, Callee, Node, 0, Arguments))
    return nullptr;
  T.setPrecision(Precision);
  SmallVector<Type *, 6> Types;
  for (Value *V : Arguments.values)
    Types.push_back(V->getType());
  // The sign comes from the first parameter alone, since the LLVM operand types no longer show it.
  // A callee without parameters counts as unsigned.
  bool Signed = Callee.parameterCount && Callee.parameterTypes &&
                isSignedIntType(Callee.parameterTypes[0].typeSpecifier);
  Type *Result = builtinReturnType(T, Callee);
  if (!Result)
    return nullptr;
  Value *V = T.emitBuiltinOperation(Callee.builtinNumber, Arguments.values, Types, Signed, Result);
  // The error test must come before the null test: null with an error is a failure, while null
  // without one means that no intrinsic form exists and the named call takes over.
  if (T.hasError)
    return nullptr;
  if (!V)
    return translateNamedBuiltinCallWith(T, Precision, Call, Callee, Node, Arguments);
  // Out arguments were passed as stack copies, so they reach the caller's variables only here. The
  // fallback above does its own write-back and must not reach this line.
  T.writeBackOutArguments(Node, Arguments.copies);
  return T.hasError ? nullptr : V;
}

Value *translateBooleanMix(AST_Translator &T, const FunctionRecord &Callee, ParseTreeNode *Node) {
  BuiltinCallArguments Arguments;
  if (!evaluateCallArguments(T, Callee, Node, 0, Arguments))
    return nullptr;
  if (Arguments.values.size() != 3) {
    T.failWithInternalError();
    return nullptr;
  }
  Value *X = Arguments.values[0], *Y = Arguments.values[1], *A = Arguments.values[2];
  // Comparing with zero yields i1, or a vector of i1 for a vector selector, which is the condition
  // type that select needs.
  Value *Pick = T.builder.CreateICmpNE(A, Constant::getNullValue(A->getType()));
  // Y comes first because true picks the second argument: X = (1, 2), Y = (5, 6) and A = (true,
  // false) give (5, 2).
  return T.builder.CreateSelect(Pick, Y, X);
}

// The value of a built-in variable, declared when it is not yet.
Value *builtinVariableValue(AST_Translator &T, uint32_t BuiltinId) {
  Value *V = T.findBuiltinValue(BuiltinId);
  if (!V)
    V = T.getBuiltinVariable(BuiltinId, 0);
  if (!V || T.hasError)
    return nullptr;
  // A variable held in storage has to be loaded; one already known as a plain value is used as it
  // is.
  if (V->getType()->isPointerTy())
    V = T.loadWithPrecisionState(getPointerElementType(V->getType()), V, false);
  return V;
}

Value *translateFTransform(AST_Translator &T, uint32_t Precision) {
  Value *Matrix = builtinVariableValue(T, ModelViewProjectionMatrix);
  // The vertex is not looked up after the matrix failed, so a failure declares nothing further.
  Value *Vertex = Matrix ? builtinVariableValue(T, VertexPosition) : nullptr;
  if (!Matrix || !Vertex) {
    if (!T.hasError)
      T.failWithInternalError();
    return nullptr;
  }
  // The matrix is the left operand, so the vertex is multiplied as a column vector and the result
  // keeps the vertex's type.
  return T.emitBinaryOperation(PNK_Multiply, Matrix, Vertex, Precision, ty::Mat4x4, ty::Vec4,
                               Vertex->getType());
}

Value *translateRound(AST_Translator &T, const FunctionRecord &Callee, ParseTreeNode *Node) {
  BuiltinCallArguments Arguments;
  Type *Result = builtinReturnType(T, Callee);
  if (!Result || !evaluateCallArguments(T, Callee, Node, 0, Arguments))
    return nullptr;
  // The suffix is made from the return type, so each width and vector size of round gets a name of
  // its own.
  std::string Suffix = mangledType(Result, isSignedIntType(Callee.returnType.typeSpecifier));
  CallInst *Call =
      emitIntrinsicCall(T.builder, *T.module, vem::FastRound, Result, Arguments.values.data(),
                        Arguments.values.size(), Suffix, true);
  if (!Call)
    T.failWithInternalError();
  return Call;
}

Value *translateBarrier(AST_Translator &T) {
  markBarrier(T);
  // Outside compute the barrier is an intrinsic without operands, and it does not add to the
  // module's barrier count.
  if (T.shaderType != BIS_Compute) {
    CallInst *Call = emitIntrinsicCall(T.builder, *T.module, vem::TessBarrier,
                                       T.builder.getVoidTy(), nullptr, 0, "", false);
    if (!Call)
      T.failWithInternalError();
    return Call;
  }
  ++T.moduleResult->barrierCount;
  // The operand 0 sets none of the fence flags that memoryBarrierWord hands out.
  CallInst *Call = callByName(T, "barrier", T.builder.getVoidTy(), {T.builder.getInt32(0)});
  // Cloning a barrier, for example when a loop is unrolled or a branch is threaded, could leave
  // invocations waiting at different copies. The attribute sits on the declaration, so it covers
  // each call of it.
  if (Call)
    Call->getCalledFunction()->addFnAttr(Attribute::NoDuplicate);
  return Call;
}

// The fence word of a memory barrier: OpenCL fence flags (1 local, 2
// global, 4 image) for the GLSL barriers, SPIR-V memory semantics
// (acquire-release with the memories named) for the sub-group ones.
uint32_t memoryBarrierWord(uint32_t Number) {
  switch (Number) {
  case bifn::MemoryBarrierShared:
    return 1;
  case bifn::GroupMemoryBarrier:
    // All three fence flags together: 1 + 2 + 4.
    return 7;
  case bifn::SubgroupBarrier:
  case bifn::SubgroupMemoryBarrier:
    // Acquire-release (0x8) with 0x100, 0x200 and 0x800, which is the union of the three
    // single-memory words below.
    return 0xB08;
  case bifn::SubgroupMemoryBarrierBuffer:
    return 0x208;
  case bifn::SubgroupMemoryBarrierShared:
    return 0x108;
  case bifn::SubgroupMemoryBarrierImage:
    return 0x808;
  default:
    // Global and image, 2 + 4, without local: the word of the barriers in the dispatcher's first
    // range that have no case here.
    return 6;
  }
}

Value *translateMemoryBarrier(AST_Translator &T, const FunctionRecord &Callee) {
  uint32_t Number = Callee.builtinNumber;
  Type *Result = builtinReturnType(T, Callee);
  if (!Result)
    return nullptr;
  markBarrier(T);
  Value *Word = T.builder.getInt32(memoryBarrierWord(Number));
  // The dispatcher admits two number ranges, and this test tells them apart only as long as the
  // sub-group numbers are the higher ones.
  if (Number >= bifn::SubgroupBarrier) {
    // 3 is the SPIR-V scope Subgroup. It is passed twice, as the execution scope and as the memory
    // scope.
    Value *SubgroupScope = T.builder.getInt32(3);
    return callByName(T, "VEM::SPVBarrier", Result, {SubgroupScope, SubgroupScope, Word});
  }
  return callByName(T, "mem_fence", Result, {Word});
}

// anyInvocationEXT and its kin, gammacomp and gammaexp: functions of the
// compiler's own, named with their return type.
Value *translateCompilerFunction(AST_Translator &T, const FunctionRecord &Callee,
                                 ParseTreeNode *Node) {
  BuiltinCallArguments Arguments;
  Type *Result = builtinReturnType(T, Callee);
  if (!Result || !evaluateCallArguments(T, Callee, Node, 0, Arguments))
    return nullptr;
  // The sign is fixed to false, so result types that differ only in sign share one name.
  std::string Name =
      std::string("VEM::") + (Callee.name ? Callee.name : "") + mangledType(Result, false);
  return callByName(T, Name, Result, Arguments.values);
}

// Returns a constant for a sized array. For an unsized one it traces the translated object back to
// the buffer it lives in and emits a length call on that buffer.
Value *translateArrayLength(AST_Translator &T, ParseTreeNode *Node) {
  ParseTreeNode *Object = Node->childCount ? Node->children[0] : nullptr;
  QualifiedType *Declared = Object ? T.getSymbolType(Object->symbolId) : nullptr;
  if (!Declared || !Declared->arrayDimensionCount || !Declared->arraySizes) {
    if (!T.hasError)
      T.failWithInternalError();
    return nullptr;
  }
  // length() of a sized array is its outermost size.
  if (Declared->arraySizes[0] > 0)
    return T.builder.getInt32(uint32_t(Declared->arraySizes[0]));

  // An unsized array ends a buffer block: its length is known at run time,
  // and each buffer has its own.
  if (!T.findBuiltinValue(LastBufferArrayLength)) {
    // Done for the first such length() only; later calls find the variable. It gets one entry per
    // buffer block slot and is anchored in the prologue before the length call is built.
    Value *Lengths =
        T.getBuiltinVariable(LastBufferArrayLength, bufferBlockSlotCount(T.symbolTable));
    if (!Lengths || !T.anchorInPrologue({Lengths}))
      return nullptr;
  }
  Value *V = T.translateRValue(Object, false);
  if (!V || T.hasError)
    return nullptr;
  if (Declared->storageQualifier == GSQ_Buffer)
    T.moduleFlags->factFlags |= SMF_BufferWritten;
  Value *Pointer = V->getType()->isPointerTy() ? V : nullptr;
  // What is wanted is the address, not the value: a load gives the pointer it reads from, and
  // another instruction gives its first operand, from which the search for the object goes on.
  if (auto *Load = dyn_cast<LoadInst>(V))
    Pointer = Load->getPointerOperand();
  else if (auto *I = dyn_cast<Instruction>(V); I && I->getNumOperands())
    Pointer = I->getOperand(0);
  Value *Base = Pointer ? getUniqueUnderlyingObject(Pointer) : nullptr;
  // When the object is itself produced by a call, that call's first argument stands for the
  // buffer.
  if (auto *Call = dyn_cast_or_null<CallInst>(Base))
    Base = Call->arg_size() ? Call->getArgOperand(0) : nullptr;
  if (!Base) {
    T.failWithInternalError();
    return nullptr;
  }
  Type *I32 = T.builder.getInt32Ty();
  // An element of an array of blocks is a buffer of its own: the call
  // names the element too.
  Value *Arguments[] = {Base, blockArrayElement(T.builder, Pointer, Base)};
  // Without a block array element the second entry is null and must not be passed on.
  const size_t Count = Arguments[1] ? 2 : 1;
  // One declaration per object type: the name is shared, the types are not.
  CallInst *Length =
      emitIntrinsicCall(T.builder, *T.module, vem::UAlength, I32, Arguments, Count, "", false);
  // Null is not a failure yet: the name may already be declared for another object type. The retry
  // differs only in the last flag, and only a second null is counted.
  if (!Length)
    Length =
        emitIntrinsicCall(T.builder, *T.module, vem::UAlength, I32, Arguments, Count, "", true);
  if (!Length)
    T.failWithInternalError();
  return Length;
}

// Applies the conversion as one 4x3 matrix product, with the offset as the fourth column and the
// colour extended by a 1.
Value *translateColourConversion(AST_Translator &T, uint32_t Precision,
                                 const FunctionRecord &Callee, ParseTreeNode *Node) {
  BuiltinCallArguments Arguments;
  if (!evaluateCallArguments(T, Callee, Node, 0, Arguments))
    return nullptr;
  if (Arguments.values.size() != 2) {
    T.failWithInternalError();
    return nullptr;
  }
  Value *Colour = Arguments.values[0];
  // A standard that is not a constant is treated as 0, which yuvCoefficientCode maps to its
  // default set.
  auto *Standard = dyn_cast<ConstantInt>(Arguments.values[1]);
  YuvCoefficients Coefficients;
  GetYuvToRgbCoefficients(
      &Coefficients,
      yuvCoefficientCode(Callee.builtinNumber, Standard ? uint32_t(Standard->getZExtValue()) : 0));
  SmallVector<Value *, 12> Words;
  // The order matters, as the constructor takes its words column by column: three coefficient
  // columns, then the offset, 12 floats in all.
  for (const float *Column :
       {Coefficients.column0, Coefficients.column1, Coefficients.column2, Coefficients.offset})
    for (unsigned K = 0; K < 3; ++K)
      Words.push_back(ConstantFP::get(T.builder.getFloatTy(), double(Column[K])));
  SmallVector<uint32_t, 12> WordTypes(Words.size(), ty::Float);
  Value *Matrix = T.buildConstructor(ty::Mat4x3, WordTypes, Words);
  if (!Matrix || T.hasError)
    return nullptr;
  Value *One = ConstantFP::get(T.builder.getFloatTy(), 1.0);
  // Indices 0 to 2 take the colour and index 3 takes the first lane of the splat, giving (r, g, b,
  // 1). The splat has three lanes because both shuffle operands must have the same type.
  Value *Homogeneous = T.builder.CreateShuffleVector(
      Colour, ConstantVector::getSplat(ElementCount::getFixed(3), cast<Constant>(One)),
      ArrayRef<int>{0, 1, 2, 3});
  // The product is column0 * r + column1 * g + column2 * b + offset, a three-component result of
  // the colour's type.
  return T.emitBinaryOperation(PNK_Multiply, Matrix, Homogeneous, Precision, ty::Mat4x3, ty::Vec4,
                               Colour->getType());
}

} // namespace

Type *builtinReturnType(AST_Translator &T, const FunctionRecord &Callee) {
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = Callee.returnType;
  // The outermost dimension becomes the array size; 0 stands for a return type that is not an
  // array.
  Record.arraySize = Callee.returnType.arrayDimensionCount && Callee.returnType.arraySizes
                         ? Callee.returnType.arraySizes[0]
                         : 0;
  return T.translateTypeRecord(Record, Record.arraySize, nullptr);
}

uint32_t yuvCoefficientCode(uint32_t Number, uint32_t Standard) {
  // Standards 1 and 2 give codes 2 and 3, and any other value gives 1. The opposite direction adds
  // 6, so RgbToYuv with standard 1 gives 8.
  uint32_t Code = Standard == 1 ? 2 : Standard == 2 ? 3 : 1;
  return Number == bifn::RgbToYuv ? Code + 6 : Code;
}

namespace {

Value *dispatchBuiltinCall(AST_Translator &T, const TypedRecord &Call, const FunctionRecord &Callee,
                           ParseTreeNode *Node) {
  uint32_t Number = Callee.builtinNumber;
  uint32_t Precision = builtinCallPrecision(T, Call.type);
  // Set before the choice of lowering, so it holds for every built-in call, including those that
  // become a single intrinsic.
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  switch (Number) {
  case bifn::Pow:
  case bifn::Abs:
  case bifn::Fract:
  case bifn::Min:
  case bifn::Max:
  case bifn::Clamp:
  case bifn::Dot:
  case bifn::BitfieldExtract:
  case bifn::BitfieldInsert:
  case bifn::BitfieldReverse:
  case bifn::BitCount:
  case bifn::UaddCarry:
  case bifn::UmulExtended:
  case bifn::ImulExtended:
    return translateOperation(T, Precision, Call, Callee, Node);
  case bifn::Mix:
    // Only a boolean selector makes mix a select; a mix with another third parameter is called by
    // name. The count and null tests guard the read of parameter 2.
    if (Callee.parameterCount == 3 && Callee.parameterTypes &&
        isBoolType(Callee.parameterTypes[2].typeSpecifier))
      return translateBooleanMix(T, Callee, Node);
    return T.translateNamedBuiltinCall(Precision, Call, Callee, Node);
  case bifn::FTransform:
    return translateFTransform(T, Precision);
  case bifn::Round:
    // The fast round is not used for double results, which take the named call instead.
    if (baseTypeOf(Callee.returnType.typeSpecifier) == ty::Double)
      return T.translateNamedBuiltinCall(Precision, Call, Callee, Node);
    return translateRound(T, Callee, Node);
  case bifn::ArrayLength:
    return translateArrayLength(T, Node);
  case bifn::Barrier:
    return translateBarrier(T);
  case bifn::GammaComp:
  case bifn::GammaExp:
  case bifn::AnyInvocation:
  case bifn::AllInvocations:
  case bifn::AllInvocationsEqual:
    return translateCompilerFunction(T, Callee, Node);
  case bifn::RgbToYuv:
  case bifn::YuvToRgb:
    return translateColourConversion(T, Precision, Callee, Node);
  default:
    break;
  }
  // The ranges are tested only after the switch, so a number with a case of its own never gets
  // here, even if it lies inside a range.
  if (inNumberRange(Number, bifn::FloatBitsToInt, bifn::UnpackHalf2x16) ||
      inNumberRange(Number, bifn::PackSnorm4x8, bifn::UnpackUnorm4x8))
    return translateOperation(T, Precision, Call, Callee, Node);
  if (inNumberRange(Number, bifn::MemoryBarrier, bifn::GroupMemoryBarrier) ||
      inNumberRange(Number, bifn::SubgroupBarrier, bifn::SubgroupMemoryBarrierImage))
    return translateMemoryBarrier(T, Callee);
  if (inNumberRange(Number, bifn::TextureLookup, bifn::TextureExternalProj) ||
      inNumberRange(Number, bifn::TextureOffset, bifn::TexelFetchMultisample) ||
      inNumberRange(Number, bifn::TextureCompare, bifn::ImageAtomicCompSwap))
    return translateTextureCall(T, Precision, Callee, Node);
  return T.translateNamedBuiltinCall(Precision, Call, Callee, Node);
}

} // namespace

// A void built-in still returns its call instruction, so null is left to mean failure alone.
Value *AST_Translator::translateBuiltinCall(const TypedRecord &Call, const FunctionRecord &Callee,
                                            ParseTreeNode *Node) {
  Value *Result = dispatchBuiltinCall(*this, Call, Callee, Node);
  // Every failure is counted once, whichever step failed.
  if (!Result && !hasError)
    failWithInternalError();
  return Result;
}

} // namespace pxc
