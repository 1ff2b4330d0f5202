//===- DeviceEnqueueRuntime.cpp - Functions the enqueue code calls --------===//
#include "passes/feature/DeviceEnqueueRuntime.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// "struct.ndrange_t" of M; a module that lacks it (no enqueue came through
// the OpenCL declarations) gets the declarations' layout under that name.
StructType *ndrangeType(Module &M) {
  LLVMContext &Ctx = M.getContext();
  // Struct names are unique within a context, and creating a second type under a taken name gives
  // it a suffixed one. The lookup therefore has to come before the creation.
  if (StructType *ST = StructType::getTypeByName(Ctx, "struct.ndrange_t"))
    return ST;
  Type *Words = ArrayType::get(Type::getInt32Ty(Ctx), 3);
  Type *I32 = Type::getInt32Ty(Ctx);
  // Eight arrays of three words and two single words make 8 * 3 + 2 = 26 words. The element order
  // must match NdrangeField, where the arrays are fields 0 to 7 and the single words are fields 8
  // and 9.
  return StructType::create(Ctx, {Words, Words, Words, Words, Words, Words, Words, Words, I32, I32},
                            "struct.ndrange_t");
}

} // namespace

void declareEnqueueRuntime(EnqueueRuntime &RT, Module &M) {
  LLVMContext &Ctx = M.getContext();
  Type *I8 = Type::getInt8Ty(Ctx);
  IntegerType *I32 = Type::getInt32Ty(Ctx);
  RT.Int32Ty = I32;
  Type *Void = Type::getVoidTy(Ctx);
  Type *Nd = PointerType::get(ndrangeType(M), 0);
  // Pointers carry their pointee type here, so the i8 and i32 pointers into space 5 are distinct
  // types and a call must pass the one its signature names.
  Type *P5b = PointerType::get(I8, 5);
  Type *P5 = PointerType::get(I32, 5);
  Type *P1 = PointerType::get(I32, 1);
  Type *P2 = PointerType::get(I32, 2);
  Type *P0 = PointerType::get(I32, 0);

  FunctionType *P5Void = FunctionType::get(P5, false);
  FunctionType *P5I32 = FunctionType::get(P5, {I32}, false);
  FunctionType *I32I32 = FunctionType::get(I32, {I32}, false);
  FunctionType *I32Void = FunctionType::get(I32, false);
  FunctionType *VoidI32 = FunctionType::get(Void, {I32}, false);
  FunctionType *I32P5b = FunctionType::get(I32, {P5b}, false);
  FunctionType *I32P1 = FunctionType::get(I32, {P1}, false);
  FunctionType *I32P2 = FunctionType::get(I32, {P2}, false);
  FunctionType *I32I32x2 = FunctionType::get(I32, {I32, I32}, false);
  FunctionType *I32I32x3 = FunctionType::get(I32, {I32, I32, I32}, false);
  // The fifth parameter is a pointer into private memory, while the other two pointers point into
  // space 5.
  FunctionType *GetSpaceTy = FunctionType::get(I32, {P5, I32, I32, P5, P0, I32}, false);
  FunctionType *WriteStreamTy = FunctionType::get(Void, {P5, P5, I32, I32, P5, Nd, I32}, false);

  // Attribute lists are immutable: each add returns a new list, so building B leaves A unchanged.
  // ReadNone lets LLVM merge, move or drop calls, so it belongs only on functions whose result
  // depends on nothing but their arguments. NoAlias is placed on the return value and is used only
  // with functions that return pointers.
  AttributeList A = AttributeList().addFnAttribute(Ctx, Attribute::NoUnwind);
  AttributeList B = A.addFnAttribute(Ctx, Attribute::ReadNone);
  AttributeList BNoAlias = B.addRetAttribute(Ctx, Attribute::NoAlias);
  AttributeList ANoAlias = A.addRetAttribute(Ctx, Attribute::NoAlias);

  // The attributes take effect only when the function is created here. One that the module already
  // has keeps its own, and if its type differs the handle becomes a bit-cast of it.
  auto Get = [&](StringRef Name, FunctionType *Ty, AttributeList Attrs) {
    return M.getOrInsertFunction(Name, Ty, Attrs);
  };
  // The two control-buffer functions get A without ReadNone, so LLVM must assume that they touch
  // memory and cannot merge or drop their calls on that ground.
  RT.CBUF_GetBufferSpace = Get("::VEM::CBUF_GetBufferSpace", GetSpaceTy, A);
  RT.CBUF_WriteCtrlStream = Get("::VEM::CBUF_WriteCtrlStream", WriteStreamTy, A);
  RT.GetCtrlStreamBase = Get("::VEM:GetCtrlStreamBase", P5Void, BNoAlias);
  RT.GetPreGeneratedStream = Get("::VEM:GetPreGeneratedStream", P5I32, BNoAlias);
  RT.GetDSUDataSegmentBase = Get("::VEM:GetDSUDataSegmentBase", P5I32, ANoAlias);
  RT.GetDSUDataOffset = Get("::VEM:GetDSUDataOffset", I32Void, B);
  RT.GetDSUDataSize = Get("::VEM:GetDSUDataSize", I32I32, B);
  RT.GetCtrlStreamSize = Get("::VEM:GetCtrlStreamSize", I32I32, B);
  RT.GetOriginalSharedRegsFor = Get("::VEM:GetOriginalSharedRegsFor", P5I32, BNoAlias);
  RT.GetOriginalDSUDataAddress = Get("::VEM:GetOriginalDSUDataAddress", P5I32, BNoAlias);
  RT.GetSharedRegsBase = Get("::VEM:GetSharedRegsBase", P5Void, ANoAlias);
  RT.GetChildSharedSize = Get("::VEM:GetChildSharedSize", I32I32, B);
  RT.GetChildDSUSharedOffset = Get("::VEM:GetChildDSUSharedOffset", I32I32, B);
  // Despite the name, this returns a pointer into space 5 and not a number, as do the other CBUF
  // offset functions below; GetDSUDataOffset, in contrast, returns a plain i32.
  RT.GetCtrlStreamCBUFReadOffset = Get("::VEM:GetCtrlStreamCBUFReadOffset", P5Void, ANoAlias);
  RT.GetCtrlStreamCBUFWriteOffset = Get("::VEM:GetCtrlStreamCBUFWriteOffset", P5Void, ANoAlias);
  RT.GetMaxNumChildKernels = Get("::VEM:GetMaxNumChildKernels", I32Void, B);
  RT.GetDSUDataCBUFWriteOffset = Get("::VEM:GetDSUDataCBUFWriteOffset", P5Void, ANoAlias);
  RT.GetSharedRegsCBUFWriteOffset = Get("::VEM:GetSharedRegsCBUFWriteOffset", P5Void, ANoAlias);
  // The low and high part functions come in three forms because the address space is part of the
  // parameter type: the plain form takes space 5, G takes global and C takes constant.
  RT.GetLowPart = Get("::VEM:GetLowPart", I32P5b, B);
  RT.GetHighPart = Get("::VEM:GetHighPart", I32P5b, B);
  RT.GetLowPartG = Get("::VEM:GetLowPartG", I32P1, B);
  RT.GetHighPartG = Get("::VEM:GetHighPartG", I32P1, B);
  RT.GetLowPartC = Get("::VEM:GetLowPartC", I32P2, B);
  RT.GetHighPartC = Get("::VEM:GetHighPartC", I32P2, B);
  // The mutex functions get no attributes at all. LLVM must then assume that they may read and
  // write any memory visible to them, which keeps it from moving accesses to shared data out of
  // the locked region.
  RT.MutexLock = M.getOrInsertFunction("::VEM:MutexLock", VoidI32);
  RT.MutexRelease = M.getOrInsertFunction("::VEM:MutexRelease", VoidI32);
  RT.GetArgSharedOffset = Get("::VEM:GetArgSharedOffset", I32I32x3, B);
  RT.GetWGConstSharedOffset = Get("::VEM:GetWGConstSharedOffset", I32I32x2, B);
}

} // namespace pxc
