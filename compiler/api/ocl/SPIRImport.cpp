//===- SPIRImport.cpp - SPIR 1.2 and SPIR-V modules into our form ---------===//
#include "api/ocl/SPIRImport.h"

#include "api/ocl/OCLBuildLog.h"
#include "builtins/core/BuiltinGenerator.h"
#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/Triple.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace pxc {
namespace ocl {
namespace {

// The number of the OpenCL constant address space in SPIR. movePrivateStrings creates its copies
// there.
constexpr unsigned SPIRConstantAddressSpace = 2;

// The kernel attributes a SPIR 1.2 "opencl.kernels" node may list, which
// become function metadata of the same name.
constexpr const char *SPIRKernelAttributes[] = {
    "kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
    "kernel_arg_type_qual",  "kernel_arg_name",        "vec_type_hint",
    "work_group_size_hint",  "reqd_work_group_size",
};

// Modules with this compiler's own triple pass without any version metadata. Others need
// "opencl.spir.version" and a triple whose pointer width matches the device.
bool hasSPIRProfile(const Module &M, bool Is32BitDevice) {
  // Normalised triples of ours read "zyt64-unknown-unknown".
  const Triple T(M.getTargetTriple());
  if (T.getArchName() == "zyt" || T.getArchName() == "zyt64")
    return true;
  if (!M.getNamedMetadata("opencl.spir.version"))
    return false;
  // The whole triple is compared as text, so "spir64-unknown-unknown" is refused for a 32-bit
  // device, and so is a plain "spir64" for a 64-bit one.
  return M.getTargetTriple() == (Is32BitDevice ? "spir-unknown-unknown" : "spir64-unknown-unknown");
}

// Turns each usable "opencl.kernels" node into a calling convention and metadata on the function
// it names. A module without that node is left as it is.
void moveKernelDescription(Module &M) {
  NamedMDNode *Kernels = M.getNamedMetadata("opencl.kernels");
  if (!Kernels)
    return;
  for (const MDNode *Node : Kernels->operands()) {
    if (!Node || Node->getNumOperands() == 0)
      continue;
    // The first operand refers to the kernel, possibly through a pointer cast. A null operand or
    // one that leads to no function makes the node be skipped.
    auto *Value = dyn_cast_or_null<ValueAsMetadata>(Node->getOperand(0).get());
    auto *Kernel = Value ? dyn_cast<Function>(Value->getValue()->stripPointerCasts()) : nullptr;
    if (!Kernel)
      continue;
    Kernel->setCallingConv(CallingConv::SPIR_KERNEL);
    // The walk starts at the kernel reference itself, which is no MDNode and so falls out at the
    // cast below.
    for (const MDOperand &Operand : Node->operands()) {
      const auto *Attribute = dyn_cast_or_null<MDNode>(Operand.get());
      if (!Attribute || Attribute->getNumOperands() == 0)
        continue;
      const auto *Name = dyn_cast_or_null<MDString>(Attribute->getOperand(0).get());
      if (!Name || !is_contained(SPIRKernelAttributes, Name->getString()))
        continue;
      // The attribute's name becomes the metadata kind, so the node is attached without that first
      // operand: {"reqd_work_group_size", 8, 8, 1} is stored as {8, 8, 1}.
      Kernel->setMetadata(Name->getString(), dropFirstMDOperand(Attribute));
    }
  }
  // The description now lives on the functions. The node goes last because the loop above reads
  // its operands.
  M.eraseNamedMetadata(Kernels);
}

// For a vector the scalar type is its element, so double4 counts as well as double.
bool isDoubleOrDoubleVector(Type *T) { return T->getScalarType()->isDoubleTy(); }

// A producer widens a printf argument with a call of the convert_double
// family; printf takes the value itself.
Value *unwrappedPrintfArgument(Value *Argument) {
  // Null tells unwrapPrintfConversions to keep the argument. Otherwise the result is what the
  // conversion was given, which may be of another type than double; printf's variable arguments
  // allow that.
  auto *Call = dyn_cast<CallInst>(Argument);
  if (!Call || !isDoubleOrDoubleVector(Call->getType()) || Call->arg_size() == 0)
    return nullptr;
  const Function *Callee = Call->getCalledFunction();
  // The prefix also matches the vector and rounding forms, such as convert_double4_rte.
  if (!Callee || !demangleBuiltinName(Callee->getName()).startswith("convert_double"))
    return nullptr;
  return Call->getArgOperand(0);
}

// Rebuilds the printf calls that have a widened argument. The conversion calls themselves stay in
// the module, even when nothing uses them any more.
void unwrapPrintfConversions(Module &M) {
  Function *Printf = M.getFunction("printf");
  if (!Printf)
    return;
  SmallVector<CallInst *, 8> Replaced;
  for (User *U : Printf->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    // A user may also mention printf without calling it, for instance by passing its address; such
    // uses are left alone.
    if (!Call || Call->getCalledFunction() != Printf)
      continue;
    SmallVector<Value *, 8> Arguments(Call->args());
    bool Changed = false;
    // Argument 0 is the format string, so the search starts at 1.
    for (size_t I = 1; I < Arguments.size(); ++I)
      if (Value *Inner = unwrappedPrintfArgument(Arguments[I])) {
        Arguments[I] = Inner;
        Changed = true;
      }
    if (!Changed)
      continue;
    // The new call has as many arguments as the old one, in the same order, so the attributes
    // copied below still line up by position.
    CallInst *New = CallInst::Create(Call->getFunctionType(), Printf, Arguments, "", Call);
    New->takeName(Call);
    New->setCallingConv(Call->getCallingConv());
    New->setAttributes(Call->getAttributes());
    New->setDebugLoc(Call->getDebugLoc());
    Call->replaceAllUsesWith(New);
    Replaced.push_back(Call);
  }
  // Erasing a call removes it from printf's use list, which the loop above is walking, so the old
  // calls go only afterwards.
  for (CallInst *Call : Replaced)
    Call->eraseFromParent();
}

// frem becomes a call of the built-in "frem" mangled for its type:
// "_Z4fremf" for float, "_Z4fremDh" for half, "_Z4fremd", "_Z4fremDv4_f"
// and so on for the others, so that remainders of different types never
// share a declaration.
void replaceRemainders(Module &M) {
  // The instructions are gathered first because the second loop erases them and adds declarations
  // to the module, which would disturb a walk over both.
  SmallVector<BinaryOperator *, 8> Remainders;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (I.getOpcode() == Instruction::FRem)
        Remainders.push_back(cast<BinaryOperator>(&I));
  for (BinaryOperator *Rem : Remainders) {
    Type *T = Rem->getType();
    bool Mangled = false;
    // The name is mangled from one parameter type, while the function declared below takes two
    // operands of that type.
    const std::string Name = mangleBuiltinName("frem", {BuiltinParam{T, false}}, &Mangled);
    if (!Mangled)
      continue; // no built-in of this type: the type check reports it
    AttributeList Attrs = AttributeList().addFnAttribute(M.getContext(), Attribute::NoUnwind);
    FunctionCallee Callee = M.getOrInsertFunction(Name, FunctionType::get(T, {T, T}, false), Attrs);
    CallInst *Call = CallInst::Create(Callee, {Rem->getOperand(0), Rem->getOperand(1)}, "", Rem);
    Call->takeName(Rem);
    Call->setDebugLoc(Rem->getDebugLoc());
    Rem->replaceAllUsesWith(Call);
    Rem->eraseFromParent();
  }
}

// A call that passes the initialiser's sampler to a built-in is redirected
// to the same built-in taking the sampler's integer. An initialiser whose
// sampler is used otherwise stays for those uses.
void rewriteSamplerInitialisers(Module &M) {
  // Works on initialisers that return a sampler object. One that already returns an integer needs
  // no rewriting.
  Function *Init = M.getFunction("__translate_sampler_initializer");
  if (!Init || Init->getReturnType()->isIntegerTy())
    return;
  SmallVector<CallInst *, 8> Inits;
  for (User *U : Init->users())
    if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() == Init &&
                                            Call->arg_size() == 1 &&
                                            Call->getArgOperand(0)->getType()->isIntegerTy())
      Inits.push_back(Call);
  for (CallInst *InitCall : Inits) {
    Value *Integer = InitCall->getArgOperand(0);
    // Calls of built-ins (declarations); a function of the program keeps
    // its sampler parameter, and with it the initialiser.
    SmallSetVector<CallInst *, 8> Users;
    // A call that takes the sampler twice is listed twice among the users. The set keeps it once;
    // otherwise the second visit would touch a call already erased.
    for (User *U : InitCall->users())
      if (auto *Call = dyn_cast<CallInst>(U); Call && Call->getCalledFunction() &&
                                              Call->getCalledFunction()->isDeclaration() &&
                                              !Call->getCalledFunction()->isIntrinsic())
        Users.insert(Call);
    for (CallInst *Call : Users) {
      Function *Callee = Call->getCalledFunction();
      SmallVector<BuiltinParam, 8> Params;
      SmallVector<Value *, 8> Arguments;
      for (unsigned I = 0, E = Call->arg_size(); I != E; ++I) {
        Value *Argument = Call->getArgOperand(I);
        if (Argument == InitCall)
          Argument = Integer;
        // Built-ins are told apart by identifier and types; LLVM keeps no
        // signedness, and sampler built-ins take signed coordinates.
        Params.push_back({Argument->getType(), true});
        Arguments.push_back(Argument);
      }
      // The name has to be mangled anew because the sampler's place now holds an integer type, and
      // the mangled name encodes the parameter types.
      const std::string Name = mangleBuiltinName(demangleBuiltinName(Callee->getName()), Params);
      // A function of that name with other types stays as it is, and so
      // does this call.
      if (const Function *Existing = M.getFunction(Name);
          Existing &&
          (Existing->arg_size() != Arguments.size() ||
           Existing->getReturnType() != Callee->getReturnType() ||
           !std::equal(Arguments.begin(), Arguments.end(),
                       Existing->getFunctionType()->param_begin(),
                       [](const Value *A, const Type *T) { return A->getType() == T; })))
        continue;
      Function *Redirected = getOrInsertBuiltin(M, demangleBuiltinName(Callee->getName()), Params,
                                                Callee->getReturnType(), Callee->getAttributes());
      // In LLVM a call whose convention differs from its callee's is undefined behaviour, so the
      // convention is carried over to both the declaration and the call.
      Redirected->setCallingConv(Callee->getCallingConv());
      CallInst *New =
          CallInst::Create(Redirected->getFunctionType(), Redirected, Arguments, "", Call);
      New->takeName(Call);
      New->setCallingConv(Call->getCallingConv());
      New->setDebugLoc(Call->getDebugLoc());
      Call->replaceAllUsesWith(New);
      Call->eraseFromParent();
    }
    // Uses by the program's own functions, intrinsics or skipped calls may remain, and then the
    // initialiser stays.
    if (InitCall->use_empty())
      InitCall->eraseFromParent();
  }
}

// Walks through pointers, arrays, vectors and structs down to the scalars. Visited carries the
// structs met so far.
bool isTypeSupportedImpl(Type *T, SmallPtrSetImpl<StructType *> &Visited) {
  if (T->isIntegerTy())
    return T->getIntegerBitWidth() <= 64;
  // half, float and double pass with 16, 32 and 64 bits; an 80-bit or 128-bit floating-point type
  // does not.
  if (T->isFloatingPointTy())
    return T->getPrimitiveSizeInBits() <= 64;
  if (T->isPointerTy()) {
    Type *Pointee = getPointerElementType(T);
    // A pointer with no known pointee type is accepted as it stands.
    return !Pointee || isTypeSupportedImpl(Pointee, Visited);
  }
  if (T->isArrayTy())
    return isTypeSupportedImpl(T->getArrayElementType(), Visited);
  if (auto *VT = dyn_cast<VectorType>(T))
    return isTypeSupportedImpl(VT->getElementType(), Visited);
  if (auto *ST = dyn_cast<StructType>(T)) {
    // A struct may point to itself, as a list node does, and the walk would then never end.
    // Answering true for a repeat hides nothing: the first visit checks the members, and one
    // failure there makes the whole answer false.
    if (!Visited.insert(ST).second)
      return true;
    for (Type *Member : ST->elements())
      if (!isTypeSupportedImpl(Member, Visited))
        return false;
  }
  // Types that match no case above, such as void or a function type, count as supported.
  return true;
}

// A declaration has no instructions, so its parameters alone are checked here; its result type is
// seen as the type of the calls to it.
bool usesOnlySupportedTypes(const Function &F) {
  for (const Argument &A : F.args())
    if (!isTypeSupported(A.getType()))
      return false;
  for (const Instruction &I : instructions(F)) {
    if (!isTypeSupported(I.getType()))
      return false;
    for (const Value *Operand : I.operands())
      if (!isTypeSupported(Operand->getType()))
        return false;
  }
  return true;
}

// An all-zero array is a different kind of constant in LLVM and does not count as a string here.
bool isCharacterString(const Constant *Init) {
  const auto *Array = dyn_cast_or_null<ConstantDataArray>(Init);
  return Array && Array->getElementType()->isIntegerTy(8);
}

// A character string in private memory that is reached through a cast
// moves to constant memory; the casts then read the copy.
void movePrivateStrings(Module &M) {
  SmallVector<GlobalVariable *, 8> Strings;
  for (GlobalVariable &GV : M.globals()) {
    // Address space 0 is private memory in SPIR.
    if (GV.isDeclaration() || GV.getAddressSpace() != 0 || !isCharacterString(GV.getInitializer()))
      continue;
    if (any_of(GV.users(), [](const User *U) {
          const auto *CE = dyn_cast<ConstantExpr>(U);
          return CE && CE->getOpcode() == Instruction::BitCast;
        }))
      Strings.push_back(&GV);
  }
  // The second loop adds globals to the module, so it runs over a gathered list and not over the
  // module's own. The old variable remains for uses that are no bitcasts.
  for (GlobalVariable *GV : Strings) {
    auto *Copy = new GlobalVariable(M, GV->getValueType(), /*isConstant=*/true,
                                    GlobalValue::PrivateLinkage, GV->getInitializer(), "", GV,
                                    GV->getThreadLocalMode(), SPIRConstantAddressSpace);
    Copy->takeName(GV);
    Copy->setAlignment(GV->getAlign());
    SmallVector<ConstantExpr *, 4> Casts;
    for (User *U : GV->users())
      if (auto *CE = dyn_cast<ConstantExpr>(U); CE && CE->getOpcode() == Instruction::BitCast)
        Casts.push_back(CE);
    // For a cast of a [6 x i8] string to i8*, the copy is first cast to i8 addrspace(2)* and then
    // to i8*, so users see the type they had.
    for (ConstantExpr *Cast : Casts) {
      // The cast keeps its type: the copy is cast to the same pointee in
      // its own address space, then to the cast's address space.
      auto *CastType = cast<PointerType>(Cast->getType());
      Constant *InConstant = ConstantExpr::getBitCast(
          Copy, PointerType::getWithSamePointeeType(CastType, SPIRConstantAddressSpace));
      Cast->replaceAllUsesWith(ConstantExpr::getAddrSpaceCast(InConstant, CastType));
    }
  }
}

// Functions and calls change together, since a mismatch between them is undefined behaviour.
// SPIR_KERNEL is not touched, so kernels can still be told from other functions.
void useCConvention(Module &M) {
  for (Function &F : M) {
    if (F.getCallingConv() == CallingConv::SPIR_FUNC)
      F.setCallingConv(CallingConv::C);
    for (Instruction &I : instructions(F))
      if (auto *Call = dyn_cast<CallBase>(&I);
          Call && Call->getCallingConv() == CallingConv::SPIR_FUNC)
        Call->setCallingConv(CallingConv::C);
    F.addFnAttr(Attribute::NoUnwind);
    // Work-items must meet at the same barrier call, so the optimiser may not make copies of it.
    if (F.isDeclaration() && demangleBuiltinName(F.getName()) == "barrier")
      F.addFnAttr(Attribute::NoDuplicate);
  }
}

// Returns false once the module is known to be unusable; the steps before the type check may have
// changed it by then.
bool importSteps(Module &M, raw_ostream &Messages, const OCLBuildRequest &Request) {
  if (!hasSPIRProfile(M, Request.flags1 & OCL_FLAGS1_32BIT_DEVICE)) {
    Messages << "Unsupported SPIR version.\n";
    return false;
  }
  if (!M.getNamedMetadata("opencl.ocl.version")) {
    Messages << "Unsupported OpenCL version.\n";
    return false;
  }
  // The rewrites come before the type check, which then also sees what they leave behind, such as
  // a remainder of an unsupported type.
  moveKernelDescription(M);
  unwrapPrintfConversions(M);
  replaceRemainders(M);
  rewriteSamplerInitialisers(M);
  // The loop goes on after a failure so that the message names each offending function.
  bool Unsupported = false;
  for (const Function &F : M)
    if (!usesOnlySupportedTypes(F)) {
      Messages << "Function '" << F.getName() << "' uses unsupported types.\n";
      Unsupported = true;
    }
  if (Unsupported)
    return false;
  movePrivateStrings(M);
  // This comes last so that it also covers the declarations and calls which the earlier steps
  // added.
  useCConvention(M);
  return true;
}

} // namespace

// A null type is unsupported. The set of visited structs is fresh for each question.
bool isTypeSupported(Type *T) {
  SmallPtrSet<StructType *, 8> Visited;
  return T && isTypeSupportedImpl(T, Visited);
}

bool importSPIRModule(Module &M, OCLBuildLog &Log, const OCLBuildRequest &Request) {
  std::string Text;
  raw_string_ostream Messages(Text);
  const bool Usable = importSteps(M, Messages, Request);
  // The stream may hold text back, so it is flushed before Text is read. An empty text leaves the
  // log as it was.
  Messages.flush();
  if (!Text.empty())
    Log.set(Text);
  return Usable;
}

} // namespace ocl
} // namespace pxc
