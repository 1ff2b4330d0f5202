//===- PXKernelWriter.cpp - One record per kernel -------------------------===//
//
// For each kernel of a list: reset the per-kernel state, prepare the
// kernel's implicit values (internal local buffers, work-item values,
// argument descriptors, __local argument buffers), translate the kernel with
// everything it calls and its coefficient-update task, and fill the next
// record. A kernel that cannot be written keeps a zero record, the count
// advances past it, and its reason is kept for the caller.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinNameMangling.h"
#include "compute_program.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXDebugHooks.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXKernelState.h"
#include "pxwriter/PXMemoryState.h"
#include "pxwriter/PXRegisterClasses.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "pxwriter/RecordAllocation.h"
#include "pxwriter/TreeGlobalUses.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/APIResourceQueries.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"
#include "target/Utils/MetadataUtils.h"
#include "target/ZYTCompileOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace llvm;

namespace pxc {

namespace {

// Highest number makeInternalBuffer gives out. Its numbering starts at 1, because number 0 is the
// buffer that placeLocalArguments lets the kernel's __local arguments share.
constexpr uint32_t MaxKernelBuffer = 255;
constexpr uint32_t FirstRegisterClass = 0;
constexpr uint32_t LocalIdClass = 1;
constexpr uint32_t WorkItemInputClass = 18;
constexpr uint32_t LocalMemoryClass = 3;
constexpr uint32_t MultiplyOp = 4;
constexpr uint32_t LocalStoreOp = 327;

constexpr char WGFunctionBufferName[] = "::VEM::LOCAL::WGFUNCTION_BUFFER";
constexpr char ScratchBufferName[] = "::VEM::LOCAL::COEFFUPDATE::SCRATCH";
constexpr char GroupIdBufferName[] = "::VEM::LOCAL::WORKGROUP_IDS";

// Source name of a function: the identifier of a mangled name.
StringRef sourceNameOf(const Function &F) { return demangleBuiltinName(F.getName()); }

// Whether a shader reads or writes control points through the fixed
// control-point index: the input and output control-point bases, the
// variables of the tessellation control outputs (indexed by it) and the
// control-point arrays a patch stage loads.
bool usesControlPointIndex(const Module &M, int Stage) {
  // Declarations without uses are passed over, while a global in a matching address space counts
  // whether or not it is used. The stage matters for the Wide address space alone. The caller uses
  // the answer just to keep a register out of the temporaries' way, so a shader that matches
  // without touching the index merely has that register reserved.
  for (const Function &F : M)
    if (F.isDeclaration() && !F.use_empty()) {
      StringRef Identifier = demangleBuiltinName(F.getName());
      if (Identifier.startswith("VEM::GETICPBASE") || Identifier.startswith("VEM::GETOCPBASE"))
        return true;
    }
  bool StageWithPatches = Stage == Stage_Geometry || Stage == Stage_TessellationControl ||
                          Stage == Stage_TessellationEvaluation;
  for (const GlobalVariable &G : M.globals()) {
    unsigned AS = G.getAddressSpace();
    if (AS == addrspace::TessControlOutput || AS == addrspace::TessEvalInput ||
        (StageWithPatches && AS == addrspace::Wide))
      return true;
  }
  return false;
}

// Sort key for placing local variables: the larger of the alignment written on the global and the
// one its type demands. An int marked align 16 therefore sorts with the 16-byte group, and a
// global without an explicit alignment falls back to its type.
uint64_t alignmentKey(const GlobalVariable &G, const TypeSizeInfo &TSI) {
  MaybeAlign A = G.getAlign();
  return std::max<uint64_t>(A ? A->value() : 0, TSI.getABIAlignment(G.getValueType()));
}

// The three integer operands of function metadata Name, when it has that
// shape.
bool readThreeConstants(const Function &F, StringRef Name, uint32_t Values[3]) {
  // Operands past the third are ignored. Values is written as the operands are checked, so after a
  // false return it may hold one or two new numbers, and callers must not read it then.
  MDNode *Node = F.getMetadata(Name);
  if (!Node || Node->getNumOperands() < 3)
    return false;
  for (unsigned I = 0; I < 3; ++I) {
    auto *C = dyn_cast_or_null<ConstantAsMetadata>(Node->getOperand(I).get());
    auto *CI = C ? dyn_cast<ConstantInt>(C->getValue()) : nullptr;
    // The width test has to come first, since getZExtValue may not be called on a value that needs
    // more than 64 bits. A value such as 0x100000000 is refused rather than cut down to 0.
    if (!CI || CI->getBitWidth() > 64 || CI->getZExtValue() > UINT32_MAX)
      return false;
    Values[I] = static_cast<uint32_t>(CI->getZExtValue());
  }
  return true;
}

// The five "kernel_arg_*" lists of a kernel, each looked up once.
struct KernelArgLists {
  // Looking the lists up once spares a search by name for each argument. A list the kernel lacks
  // is null here, which the two readers below accept and answer with false.
  explicit KernelArgLists(const Function &F)
      : addressSpaces(F.getMetadata("kernel_arg_addr_space")),
        accessQualifiers(F.getMetadata("kernel_arg_access_qual")),
        types(F.getMetadata("kernel_arg_type")),
        typeQualifiers(F.getMetadata("kernel_arg_type_qual")),
        names(F.getMetadata("kernel_arg_name")) {}

  const MDNode *addressSpaces;
  const MDNode *accessQualifiers;
  const MDNode *types;
  const MDNode *typeQualifiers;
  const MDNode *names;
};

// Entry I of a string list; false when the list is missing or shorter, or
// the entry is no string.
bool argMetadataString(const MDNode *List, unsigned I, StringRef &Text) {
  if (!List || I >= List->getNumOperands())
    return false;
  auto *S = dyn_cast_or_null<MDString>(List->getOperand(I).get());
  if (!S)
    return false;
  Text = S->getString();
  return true;
}

bool argMetadataInt(const MDNode *List, unsigned I, int32_t &Value) {
  if (!List || I >= List->getNumOperands())
    return false;
  auto *C = dyn_cast_or_null<ConstantAsMetadata>(List->getOperand(I).get());
  auto *CI = C ? dyn_cast<ConstantInt>(C->getValue()) : nullptr;
  if (!CI || CI->getBitWidth() > 64)
    return false;
  // The constant is sign-extended and then cut to 32 bits, so an i32 3 reads as 3 but an i8
  // holding 255 would read as -1.
  Value = static_cast<int32_t>(CI->getSExtValue());
  return true;
}

// Every argument has a complete entry in all five lists.
bool hasCompleteArgMetadata(const Function &F, const KernelArgLists &Lists) {
  // This is all or nothing: if one list is a single entry short, describeArguments ignores the
  // metadata of the whole kernel and keeps what it derived from the IR types. A kernel without
  // arguments counts as complete.
  for (unsigned I = 0; I < F.arg_size(); ++I) {
    StringRef Text;
    int32_t Space;
    if (!argMetadataInt(Lists.addressSpaces, I, Space) ||
        !argMetadataString(Lists.accessQualifiers, I, Text) ||
        !argMetadataString(Lists.types, I, Text) ||
        !argMetadataString(Lists.typeQualifiers, I, Text) ||
        !argMetadataString(Lists.names, I, Text))
      return false;
  }
  return true;
}

// Opaque pointers carry no pointee type and must not be asked for one, so they yield null just as
// non-pointers do.
StructType *pointeeStruct(Type *T) {
  auto *P = dyn_cast<PointerType>(T);
  if (!P || P->isOpaque())
    return nullptr;
  return dyn_cast<StructType>(P->getNonOpaquePointerElementType());
}

// The name is matched as a prefix because LLVM appends a number to a struct name that is already
// taken, as in "opencl.queue_t.0".
bool isOpaqueStructNamed(StructType *S, StringRef Name) {
  return S && S->isOpaque() && S->hasName() && S->getName().startswith(Name);
}

// Scalar type name of "vec_type_hint"; empty for widths OpenCL has none of.
std::string hintTypeName(Type *T, bool Signed) {
  if (T->isHalfTy())
    return "half";
  if (T->isFloatTy())
    return "float";
  if (T->isDoubleTy())
    return "double";
  if (!T->isIntegerTy())
    return "";
  // Signed picks the column, with false as 0 and true as 1: a 16-bit integer gives "ushort" when
  // unsigned and "short" when signed.
  const char *Names[4][2] = {
      {"uchar", "char"}, {"ushort", "short"}, {"uint", "int"}, {"ulong", "long"}};
  switch (T->getIntegerBitWidth()) {
  case 8:
    return Names[0][Signed];
  case 16:
    return Names[1][Signed];
  case 32:
    return Names[2][Signed];
  case 64:
    return Names[3][Signed];
  default:
    return "";
  }
}

// Descriptors no record took: freed with their names.
void releaseArgumentDescriptors(PXKernelState &S) {
  // Calling this twice does no harm, because the pointer and the count are cleared and freeing
  // null does nothing. Once fillOpenCLRecord has handed the array to a record it sets args to
  // null, so the reset before the next kernel cannot free memory that the record owns.
  if (S.args)
    for (size_t I = 0; I < S.argCount; ++I) {
      std::free(S.args[I].typeName);
      std::free(S.args[I].argName);
    }
  std::free(S.args);
  S.args = nullptr;
  S.argCount = 0;
}

} // namespace

//===----------------------------------------------------------------------===//
// State
//===----------------------------------------------------------------------===//

PXKernelRecordWriter::PXKernelRecordWriter(PXFunctionWriter &Writer,
                                           const PXKernelWriterInputs &Inputs)
    : writer(Writer), factory(Writer.getOperandFactory()),
      state(std::make_unique<PXKernelState>()) {
  state->inputs = Inputs;
  state->inputs.globalOffsets = nullptr; // copied into the memory state below
  if (Inputs.callGraph)
    setModuleCallGraph(Inputs.callGraph);
  if (Inputs.globalOffsets)
    setProgramGlobalOffsets(*Inputs.globalOffsets);
  // The function writer now points back at this object, and the destructor withdraws that pointer.
  // The writer must therefore outlive the record writer.
  writer.setRecordWriter(this);
}

PXKernelRecordWriter::~PXKernelRecordWriter() { writer.dropRecordWriter(this); }

ArrayRef<PXUnwrittenKernel> PXKernelRecordWriter::getUnwrittenKernels() const {
  return state->unwritten;
}

// Marking does not stop anything by itself: preparation and translation run on, and writeKernel
// looks at the flag once they are done. Limitation is stored together with the reason it came
// with, so a later call changes neither.
void PXKernelRecordWriter::markKernelUnwritable(const Twine &Reason, bool Limitation) {
  PXKernelState &S = kernelState();
  getMemoryState().kernelWritable = false;
  if (S.unwritableReason.empty()) {
    S.unwritableReason = Reason.str();
    S.unwritableIsLimitation = Limitation;
  }
}

void PXKernelRecordWriter::markFunctionStart(PXInstList &List, Function &F) {
  if (PXDebugHooks *Hooks = kernelState().inputs.debugHooks)
    Hooks->markFunctionStart(List, F);
}

// Must be called after K's instructions and tables are filled in, as fillOpenCLRecord does. An
// error from an earlier point of the same compile also suppresses the debug information, since the
// test is for the presence of errors rather than for new ones.
void PXKernelRecordWriter::finishKernel(ComputeKernel &K) {
  // A record whose fill failed belongs to a failed compile, which gets no
  // debug information.
  if (CompileErrorChannel *Channel = CompileErrorChannel::get(writer.getContext()))
    if (Channel->hasErrors())
      return;
  if (PXDebugHooks *Hooks = kernelState().inputs.debugHooks)
    Hooks->finishKernel(K);
}

void PXKernelRecordWriter::resetKernelState(Module &M) {
  PXKernelState &S = kernelState();
  // Read before the memory state is reset below. The factory's constant slots are dropped further
  // down just when the previous kernel was left unwritable; after a written kernel they carry over
  // to the next one.
  bool WasWritable = getMemoryState().kernelWritable;
  writer.resetKernelTranslation();
  resetKernelMemoryState();
  // The counters have to be cleared before the lines below seed them. Each seed sets registers
  // aside, and clearing afterwards would let the kernel's own operands be numbered from the start
  // again, on top of the reserved ones.
  factory.forgetValuesAndCounters();
  // The constant words the driver reserves ahead of the program's own: the
  // SPIR-V road writes them as an integer constant, older modules as text.
  if (NamedMDNode *Reserved = M.getNamedMetadata("StaticConst.reserved"))
    if (Reserved->getNumOperands() > 0 && Reserved->getOperand(0)->getNumOperands() > 0) {
      const MDOperand &Value = Reserved->getOperand(0)->getOperand(0);
      if (auto *Words = mdconst::dyn_extract_or_null<ConstantInt>(Value))
        factory.setClassCounter(PXRC_Constant, uint32_t(Words->getZExtValue()));
      else if (MDString *Text = getStringOperand(Reserved->getOperand(0), 0))
        factory.setClassCounter(PXRC_Constant, parseDecimalU32OrZero(Text->getString()));
    }
  if (writer.getAPIKind() == API_GLSL && getModuleShaderStage(M) == Stage_TessellationControl)
    factory.setClassCounter(13, 8);
  // The control-point index is a temporary (FixedRegisterOperands.def):
  // its register is kept from the translation's temporaries.
  if (writer.isGraphics() && usesControlPointIndex(M, getShaderStage()))
    factory.setClassCounter(
        PXRC_Temp, 4 * (getFixedRegisterOperand(FRP_ControlPointIndex)->registerNumber + 1));
  S.workItemValues.fill(nullptr);
  if (!WasWritable)
    factory.clearConstantSlots();
  S.kernel = nullptr;
  S.treeGlobals.clear();
  S.reqdX = S.reqdY = S.reqdZ = 0;
  S.scratchBuffer = nullptr;
  S.groupIdBuffer = nullptr;
  S.wgFunctionTemp = nullptr;
  S.scratchDwords = 0;
  S.usesLocalMemory = S.usesSubgroups = false;
  S.unwritableReason.clear();
  S.unwritableIsLimitation = false;
  // Frees descriptors that a kernel left behind when it failed between describeArguments and its
  // record. After a kernel that got its record there is nothing left to free.
  releaseArgumentDescriptors(S);
  S.usedArgs.clear();
  S.localArgs.clear();
  S.inputMap.clear();
  S.samplerBindings.clear();
  S.auxBindings.clear();
  S.outputs.clear();
  S.indexedInputs.clear();
  S.enqueueArraysMade = false;
  S.enqueueArrays.fill(nullptr);
  // The internal buffers go last: operands above may still name them.
  S.internalBuffers.clear();
}

// Makes a local buffer of Dwords 32-bit words and enters its operand in localBuffers under the new
// variable. The returned pointer is the key for finding that operand again, and it stays valid
// until the next resetKernelState, because internalBuffers owns the variable.
GlobalVariable *PXKernelRecordWriter::makeInternalBuffer(const char *Name, uint32_t Dwords) {
  PXKernelState &S = kernelState();
  Type *I32 = Type::getInt32Ty(writer.getContext());
  Type *T = Dwords == 1 ? I32 : static_cast<Type *>(ArrayType::get(I32, Dwords));
  // Never inserted into the module: the buffer exists for the record only.
  auto Buffer = std::make_unique<GlobalVariable>(T, /*isConstant=*/false,
                                                 GlobalValue::InternalLinkage, nullptr, Name,
                                                 GlobalValue::NotThreadLocal, addrspace::Local);
  GlobalVariable *G = Buffer.get();
  S.internalBuffers.push_back(std::move(Buffer));
  PXMemoryState &State = getMemoryState();
  // The new number is one above the highest in use: 1 when there are no buffers yet, 3 when banks
  // 1 and 2 are taken. Buffers are thus numbered in the order they are made, and moving a
  // makeInternalBuffer call changes the numbers of those after it.
  uint32_t Number = 1;
  for (auto &Entry : State.localBuffers)
    if (Entry.second)
      Number = std::max<uint32_t>(Number, uint32_t(Entry.second->bank) + 1);
  // The number is held at 255 so that preparation and translation can finish with a usable
  // operand. The duplicate number does not reach a record, since the kernel has just been marked
  // unwritable.
  if (Number > MaxKernelBuffer) {
    markKernelUnwritable("it needs more than 255 local buffers");
    Number = MaxKernelBuffer;
  }
  // The factory returns operands as const, so the value is set on a copy, and makeOperand turns
  // that copy into the operand that is kept.
  PXOperand Proto = *factory.newLocalBufferOperand(Number, Dwords == 1 ? 1 : Dwords);
  Proto.value = G;
  State.localBuffers[G] = factory.makeOperand(Proto);
  return G;
}

//===----------------------------------------------------------------------===//
// The kernel list
//===----------------------------------------------------------------------===//

void PXKernelRecordWriter::writeKernels(Module &M, ArrayRef<Function *> List) {
  // There are two ways for a kernel to end without its record. An unwritable kernel makes
  // writeKernel return true and the loop goes on, while a compile error ends the whole list,
  // leaving the later kernels unwritten and without an entry in the unwritten list.
  PXKernelState &S = kernelState();
  // Once an OpenCL kernel is in its record, nothing names its operands
  // again; the debug builder's tables would.
  const bool OwnOperands = writer.getAPIKind() == API_OpenCL && !S.inputs.debugHooks;
  for (Function *F : List) {
    // The kernel is entered in the set before it is written, so a second mention is skipped even
    // when the first one ended without a record. Null entries of the list are skipped too.
    if (!F || !S.written.insert(F).second)
      continue;
    // Errors are compared by count, so those reported before this kernel do not stop it; any that
    // it adds do.
    size_t Errors = 0;
    if (CompileErrorChannel *Channel = CompileErrorChannel::get(writer.getContext()))
      Errors = Channel->errors().size();
    resetKernelState(M);
    if (OwnOperands)
      factory.startKernelOperands();
    bool Ok = writeKernel(*F);
    CompileErrorChannel *Channel = CompileErrorChannel::get(writer.getContext());
    if (!Ok || (Channel && Channel->errors().size() != Errors)) {
      cleanUpKernel();
      break;
    }
    cleanUpKernel();
    // The bodies may go at this point because the kernel is in its record and cleanUpKernel has
    // already taken the function and list pointers out of the writer.
    releaseWrittenBodies(*F);
    if (OwnOperands)
      factory.releaseKernelOperands();
  }
  // A last reset runs after the loop on both paths, also after a break, so that descriptors and
  // internal buffers of the last kernel do not linger until the next write.
  resetKernelState(M);
  S.kernel = nullptr;
}

// A lighter cleanup than resetKernelState, run after success and failure alike. It leaves the
// kernelWritable flag as it is, since the following reset reads it to decide about the constant
// slots.
void PXKernelRecordWriter::cleanUpKernel() {
  writer.resetKernelTranslation();
  writer.setCurrentList(nullptr);
  writer.setCurrentFunction(nullptr);
  writer.setCurrentKernel(nullptr);
  PXKernelState &S = kernelState();
  S.usedArgs.clear();
  getMemoryState().privateBlocks.clear();
  getMemoryState().printfStrings.clear();
}

// False means that the writing of the list must end. True covers three outcomes: a filled record,
// a kernel skipped with a reason, and a run without an output program.
bool PXKernelRecordWriter::writeKernel(Function &F) {
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  ComputeProgram *Program = S.inputs.program;
  LLVMContext &Ctx = writer.getContext();

  auto ErrorCount = [&] {
    CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx);
    return Channel ? Channel->errors().size() : size_t(0);
  };
  // Taken before preparation, so an error from either preparation or translation makes the kernel
  // fail. A context without an error channel counts as zero errors both times.
  size_t ErrorsBefore = ErrorCount();
  // 1-9: the kernel's implicit values.
  prepareKernel(F);
  // 10: translation.
  translateKernelFunctions(F);
  // A compile that failed on the way ends the writing; the record stays
  // zero.
  if (ErrorCount() != ErrorsBefore)
    return false;
  // Without an output program the translation still takes place, but no record is filled, and no
  // reason is noted for an unwritable kernel either.
  if (!Program)
    return true;

  // 11: the record.
  if (!State.kernelWritable) {
    // kernelWritable may be false without a reason, as it can be cleared directly in the memory
    // state. In that case the count of private blocks is tried as the explanation before the
    // general text is used.
    std::string Reason = S.unwritableReason;
    if (Reason.empty() && State.privateBlocks.size() > 255)
      Reason = "it has more than 255 read-only private arrays";
    if (Reason.empty())
      Reason = "a construct of it cannot be written";
    S.unwritten.push_back({sourceNameOf(F).str(), Reason, S.unwritableIsLimitation});
    // With no record array, or with the array full, the count stays put and the entry in the
    // unwritten list is the sole trace of the kernel.
    if (Program->kernels && Program->kernelCount < Program->kernelCapacity)
      ++Program->kernelCount;
    releaseArgumentDescriptors(S);
    return true;
  }
  if (writer.isGraphics()) {
    fillGraphicsRecord(getBindingTable());
    return true;
  }
  ComputeKernel *K = nextKernelRecord();
  if (!K)
    return false;
  return fillOpenCLRecord(*K, F);
}

//===----------------------------------------------------------------------===//
// Steps 1-9: before translation
//===----------------------------------------------------------------------===//

void PXKernelRecordWriter::prepareKernel(Function &F) {
  // The steps run in a fixed order because buffer numbers follow creation: the work-group
  // functions' buffer comes before the coefficient scratch buffer, and that before the group-id
  // buffer which prepareWorkItemValues makes last. Kernel and function are set first, so the calls
  // into the writer below refer to F.
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  S.kernel = &F;
  writer.setCurrentKernel(&F);
  writer.setCurrentFunction(&F);
  // Set ahead of the steps below, because they can mark the kernel unwritable, for instance
  // through makeInternalBuffer. Setting it later would erase such a mark.
  State.kernelWritable = true;

  // 2. The required work-group size.
  if (S.inputs.apiInfo)
    S.inputs.apiInfo->getWorkGroupSize(&F, S.reqdX, S.reqdY, S.reqdZ);
  else
    getRequiredWorkGroupSize(writer.getAPIKind(), &F, S.reqdX, S.reqdY, S.reqdZ);

  // 3. Local variables, most strictly aligned first.
  const CallGraphInfo *Graph = S.inputs.callGraph;
  // Owns a graph built for this call alone. It is declared at method level so that Graph stays
  // valid for the steps further down, which still ask it for reachable functions.
  std::unique_ptr<CallGraphInfo> OwnGraph;
  if (!Graph) {
    OwnGraph = std::make_unique<CallGraphInfo>(writer.getModule());
    Graph = OwnGraph.get();
  }
  std::vector<std::pair<uint64_t, GlobalVariable *>> Keyed;
  S.treeGlobals = collectTreeGlobals(getCallTree(*Graph, &F));
  for (GlobalVariable &G : writer.getModule().globals())
    if (G.getAddressSpace() == addrspace::Local && S.treeGlobals.count(&G))
      Keyed.push_back({alignmentKey(G, TSI), &G});
  // The globals were collected in module order, and a stable sort keeps that order among equals:
  // keys 4, 16, 4 become 16, first 4, second 4. The layout is then the same on each run, and
  // starting with the strictest alignment keeps padding down.
  std::stable_sort(Keyed.begin(), Keyed.end(),
                   [](const auto &L, const auto &R) { return L.first > R.first; });
  State.localVariables.clear();
  for (auto &Entry : Keyed)
    State.localVariables.push_back(Entry.second);

  // 4. The barrier counter of large work-groups.
  if (writer.getMemoryInfo().checkLargeWorkGroupCallTree(&F, *Graph))
    writer.barrierCounterOperand();

  FunctionList Reachable = Graph->getReachableFunctions(&F);
  // 5. The work-group functions' buffer.
  if (writer.getAPIKind() == API_OpenCL) {
    bool WGFunctions = false, Wide = false;
    // Functions with bodies are passed over here because the collectives are recognised among the
    // declarations. One 64-bit return type among them is enough to double the buffer.
    for (Function *G : Reachable) {
      if (!G->isDeclaration())
        continue;
      if (writer.getCallTable().classify(*G).isWorkGroupCollective()) {
        WGFunctions = true;
        Wide |= G->getReturnType()->isIntegerTy(64);
      }
    }
    if (WGFunctions) {
      // The product is formed in 64 bits so that large dimensions cannot wrap. There are two words
      // per slot of 128 invocations: 16 x 16 x 1 is 256 invocations, so 2 slots and 4 words, or 8
      // words with a 64-bit collective. When no size is required the product is 0, and 256 words
      // are taken, the amount for 128 slots.
      uint64_t Size = uint64_t(S.reqdX) * S.reqdY * S.reqdZ;
      uint32_t Dwords = Size ? static_cast<uint32_t>(2 * ((Size + 127) / 128)) : 256;
      if (Wide)
        Dwords *= 2;
      GlobalVariable *Buffer = makeInternalBuffer(WGFunctionBufferName, Dwords);
      const PXOperand *Temp = factory.newTempOperand(PXDT_Int32, 1, Buffer);
      S.wgFunctionTemp = Temp;
      S.usesLocalMemory = true;
    }
  }

  // 6. The coefficient-update scratch buffer.
  Function *Task = getCoefficientUpdateTask(&F);
  if (writer.getAPIKind() == API_OpenCL && S.inputs.options &&
      S.inputs.options->coefficientUpdate && Task) {
    // Seven words hold three last-group flags, three local sizes and the slot count.
    // translateCoefficientTask stores them in that order, so its stores and this size have to
    // change together.
    S.scratchBuffer = makeInternalBuffer(ScratchBufferName, 7);
    S.usesLocalMemory = true;
    S.scratchDwords = 7;
  }

  // 7.
  factory.alignClassCounter(LocalMemoryClass);

  // 8. The kernel's list.
  writer.setCurrentList(&writer.getInstList(&F));
  ShaderStage Stage = writer.isGraphics() ? getModuleShaderStage(writer.getModule()) : Stage_None;
  if (writer.isGraphics() && Stage != Stage_GLCompute) {
    // The operand made here is dropped on purpose. Asking for N temporaries is what matters, since
    // it moves later ones past the reserved range, so it has to happen before anything else takes
    // a temporary.
    if (NamedMDNode *Reserved = writer.getModule().getNamedMetadata("Temporaries.reserved"))
      if (Reserved->getNumOperands() > 0)
        if (MDString *Text = getStringOperand(Reserved->getOperand(0), 0))
          if (unsigned N = parseDecimalU32OrZero(Text->getString()))
            factory.newTempOperand(PXDT_UInt32, N);
    // Graphics stages other than compute end here and skip prepareWorkItemValues, so they get none
    // of the work-item slots that method fills.
    setupGraphicsInputs();
    return;
  }
  // 9.
  prepareWorkItemValues(F);
  (void)Reachable;
}

void PXKernelRecordWriter::prepareWorkItemValues(Function &F) {
  // Works in two phases: it first gathers a mask of the ids the call tree needs, then makes
  // operands for them. Values that the required size or the program's metadata fix are put in
  // last, over the input registers made for the same slots.
  PXKernelState &S = kernelState();
  const ZYTCompileOptions *Options = S.inputs.options;
  bool AllValues = Options && Options->kernelSetupFlag;
  bool HwGroupIds = Options && Options->coefficientUpdate;
  const CallGraphInfo *Graph = getMemoryState().callGraph;
  std::unique_ptr<CallGraphInfo> OwnGraph;
  if (!Graph) {
    OwnGraph = std::make_unique<CallGraphInfo>(writer.getModule());
    Graph = OwnGraph.get();
  }

  // 9.1 The ids the kernel needs: bits 0-2 local ids, 3-5 group ids.
  unsigned Needed = 0;
  // The mask is 0b111011: local x and y and the three group ids. Bit 2 is left out because the z
  // operand is made right here, and its value is unpacked from y's register when the kernel is
  // translated.
  if (AllValues) {
    S.workItemValues[PXWI_LocalId + 2] =
        factory.newClassOperand(FirstRegisterClass, PXDT_UInt32, 1);
    factory.alignClassCounter(FirstRegisterClass);
    Needed = 0b111011;
  } else {
    // With coefficient update on, the three group ids are needed even if no call asks for them.
    Needed = HwGroupIds ? 0b111000 : 0;
    FunctionList Functions = Graph->getReachableFunctions(&F);
    // The call graph may leave F out of its own reachable functions. It is added so that the calls
    // in its own body are counted as well.
    if (std::find(Functions.begin(), Functions.end(), &F) == Functions.end())
      Functions.insert(Functions.begin(), &F);
    for (Function *G : Functions) {
      if (G->isDeclaration()) {
        // These calls need the three local ids although nothing in the kernel's code asks for them
        // by dimension.
        PXCallClass Call = writer.getCallTable().classify(*G);
        if (Call.isWorkGroupCollective() || Call.kind == PXCallKind::StridedCopy)
          Needed |= 0b111;
        continue;
      }
      for (Instruction &I : instructions(*G)) {
        auto *Call = dyn_cast<CallInst>(&I);
        Function *Callee = Call ? Call->getCalledFunction() : nullptr;
        // Indirect calls have no callee to classify. Calls without arguments are dropped here
        // because the dimension is read from argument 0 below.
        if (!Callee || Call->arg_size() == 0)
          continue;
        // By registry id: asynccopy is overloaded on its pointer types.
        ZYTIntrinsic ID = writer.getCallTable().intrinsicOf(*Callee);
        unsigned Base;
        if (ID == ZYTIntrinsic::ugetlocalid || ID == ZYTIntrinsic::asynccopy)
          Base = 0;
        else if (ID == ZYTIntrinsic::ugetgroupid)
          Base = 3;
        else
          continue;
        // A constant dimension asks for one id: ugetgroupid with 1 sets bit 4. A constant of 3 or
        // more asks for none. Anything not a constant integer could mean any dimension, so it asks
        // for three: 0b111000 for group ids, 0b111 for local ids.
        if (auto *D = dyn_cast<ConstantInt>(Call->getArgOperand(0))) {
          if (D->getZExtValue() < 3)
            Needed |= 1u << (Base + D->getZExtValue());
        } else {
          Needed |= 0b111u << Base;
        }
      }
    }
    // 9.2 Local id z comes out of y's register.
    if (Needed & 0b100) {
      // z gets an ordinary register of its own, and its bit is exchanged for y's: 0b100 becomes
      // 0b010. Clearing the bit matters, since the loop in 9.4 would otherwise replace this
      // operand with a local-id register. Setting y's bit makes sure that the packed source
      // register exists.
      S.workItemValues[PXWI_LocalId + 2] =
          factory.newClassOperand(FirstRegisterClass, PXDT_UInt32, 1);
      factory.alignClassCounter(FirstRegisterClass);
      Needed = (Needed & ~0b100u) | 0b010u;
    }
  }

  // 9.3 The work-group ids live in a local buffer of their own.
  unsigned GroupIds = 0;
  for (unsigned D = 0; D < 3; ++D)
    GroupIds += (Needed >> (3 + D)) & 1;
  const PXOperand *GroupIdBuffer = nullptr;
  if (GroupIds) {
    // The buffer has as many words as there are ids in use, without gaps. A kernel that needs x
    // and z has two words, with x in component 0 and z in component 1.
    S.groupIdBuffer = makeInternalBuffer(GroupIdBufferName, GroupIds);
    GroupIdBuffer = getMemoryState().localBuffers.lookup(S.groupIdBuffer);
  }
  // 9.4
  unsigned NextGroupComponent = 0;
  for (unsigned D = 0; D < 3; ++D) {
    if (Needed & (1u << D))
      S.workItemValues[PXWI_LocalId + D] = factory.newClassOperand(LocalIdClass, PXDT_UInt32, 1);
    if ((Needed & (1u << (3 + D))) && GroupIdBuffer) {
      PXOperand Component = *GroupIdBuffer;
      Component.componentCount = 1;
      // The swizzle follows the order of the ids in use and not the dimension: the first one gets
      // 0, the second 585, the third 1170.
      Component.swizzle = static_cast<uint16_t>(NextGroupComponent * 585);
      ++NextGroupComponent;
      S.workItemValues[PXWI_GroupId + D] = factory.makeOperand(Component);
    }
  }
  // 9.5
  if (writer.getAPIKind() != API_Vulkan)
    for (unsigned Slot = 0; Slot < PXWI_InputCount; ++Slot) {
      // A register is made for each of the 45 slots whether the kernel uses it or not, so
      // registers follow slot order. The steps below may put a constant in a slot, but the
      // register keeps its place in inputMap.
      const PXOperand *Input = factory.newClassOperand(WorkItemInputClass, PXDT_UInt32, 1);
      S.workItemValues[Slot] = Input;
      S.inputMap.push_back({nullptr, Input});
    }
  // 9.6
  if (S.reqdX != 0) {
    // A nonzero x stands for a complete required size. The constants replace the input registers
    // in these slots, so translated code reads the size as an immediate.
    S.workItemValues[PXWI_LocalSize] = factory.getRegisterOperand(S.reqdX, PXDT_UInt32);
    S.workItemValues[PXWI_LocalSize + 1] = factory.getRegisterOperand(S.reqdY, PXDT_UInt32);
    S.workItemValues[PXWI_LocalSize + 2] = factory.getRegisterOperand(S.reqdZ, PXDT_UInt32);
  }
  // The group-id bases start as the immediate 0. translateCoefficientTask recognises this value
  // and leaves out the addition, so another form of zero here would cost it an add per dimension.
  for (unsigned D = 0; D < 3; ++D)
    S.workItemValues[PXWI_GroupIdBase + D] = factory.getRegisterOperand(0, PXDT_UInt32);
  // 9.7 Sizes the program fixes for all its kernels.
  if (writer.getAPIKind() == API_OpenCL && S.reqdX != 0 && S.inputs.apiInfo) {
    const std::pair<const char *, unsigned> Fixed[] = {
        {"reqd_global_work_group_size", PXWI_GlobalSize},
        {"reqd_global_work_group_offset", PXWI_GlobalOffset},
        {"reqd_global_num_groups", PXWI_NumGroups}};
    // The metadata may sit on any entry point and then applies to the kernel being written. If
    // several carry the same name, the last one in entryPoints wins, and a name that is missing or
    // malformed leaves its slots alone.
    for (Function *E : S.inputs.apiInfo->entryPoints)
      for (const auto &Entry : Fixed) {
        uint32_t Values[3];
        if (readThreeConstants(*E, Entry.first, Values))
          for (unsigned D = 0; D < 3; ++D)
            S.workItemValues[Entry.second + D] = factory.getRegisterOperand(Values[D], PXDT_UInt32);
      }
  }
  // 9.8
  if (writer.isGraphics()) {
    // Compute shaders are the graphics kernels that get this far, as prepareKernel returned early
    // for the other stages. The slot count is rounded up: 8 x 8 x 1 is 64 invocations and gives 1,
    // and 129 invocations would give 2.
    setupGraphicsInputs();
    uint64_t Size = uint64_t(S.reqdX) * S.reqdY * S.reqdZ;
    S.workItemValues[PXWI_SlotCount] =
        factory.getRegisterOperand(static_cast<uint32_t>((Size + 127) / 128), PXDT_UInt32);
  }
}

//===----------------------------------------------------------------------===//
// Step 10: translation
//===----------------------------------------------------------------------===//

void PXKernelRecordWriter::translateKernelFunctions(Function &F) {
  // Memory is placed before any body is translated, because the translators look addresses up
  // rather than assign them. The moves emitted here go to the front of the kernel's list, ahead of
  // its own instructions, so frame, temporaries and arguments are set up when the body starts.
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  PXInstList &KernelList = writer.getInstList(&F);
  writer.setCurrentList(&KernelList);
  writer.setCurrentFunction(&F);

  // 10.1-10.2
  placeModuleGlobals(&F);
  // Function and list are set again so that what follows lands in the kernel's own list, whatever
  // the placement of the globals left as current.
  writer.setCurrentFunction(&F);
  writer.setCurrentList(&KernelList);
  placeLocalVariables();
  // 10.3 The private stack starts after the kernel's private globals; the
  // frame counts 32-bit words.
  if (KernelList.frameOperand)
    KernelList.appendMove(factory.getRegisterOperand(State.privateDwords, PXDT_Int32))
        ->destination = KernelList.frameOperand;
  if (S.wgFunctionTemp)
    KernelList.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination =
        S.wgFunctionTemp;

  // 10.4-10.5
  if (writer.getAPIKind() == API_OpenCL) {
    CompileErrorChannel *Channel = CompileErrorChannel::get(writer.getContext());
    size_t Errors = Channel ? Channel->errors().size() : 0;
    describeArguments(F);
    // Without its descriptors (an exhausted heap) the kernel goes no
    // further.
    if (Channel && Channel->errors().size() != Errors) {
      // Returning is enough to fail the kernel: writeKernel sees that the error count has grown
      // and ends the list.
      writer.setCurrentList(nullptr);
      writer.setCurrentFunction(nullptr);
      return;
    }
    // Must follow both placeLocalVariables and describeArguments. It starts at the first byte
    // after the static local memory, and it walks the localArgs list that describeArguments fills.
    placeLocalArguments();
  }

  // 10.6 Local ids y and z share one register: z in the high half.
  bool UnpackIds = writer.getAPIKind() == API_OpenCL ||
                   (writer.isGraphics() && !writer.getModule().getNamedMetadata("SPV.ComputeRays"));
  const PXOperand *IdY = S.workItemValues[PXWI_LocalId + 1];
  const PXOperand *IdZ = S.workItemValues[PXWI_LocalId + 2];
  if (UnpackIds && IdY) {
    // With a required z size of 1 the id z can only be 0. The high half of the register is then 0
    // as well, and y needs no mask.
    if (S.reqdZ == 1) {
      if (IdZ)
        KernelList.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination = IdZ;
    } else if (IdZ) {
      // The shift has to come before the mask, because the mask overwrites the shared register
      // that still holds z. From 0x00020005 the shift gives z = 2, and the mask then leaves y = 5.
      KernelList.appendPlain(PXOp_ShiftRight, {IdY, factory.getRegisterOperand(16, PXDT_UInt32)})
          ->destination = IdZ;
      KernelList.appendPlain(PXOp_And, {IdY, factory.getRegisterOperand(0xFFFF, PXDT_UInt32)})
          ->destination = IdY;
    }
  }

  // 10.7
  markFunctionStart(KernelList, F);
  writer.translateFunction(F);

  // 10.8 The list of called functions grows while it is walked.
  for (size_t I = 0; I < writer.getCalledFunctions().size(); ++I) {
    // The list is read by index in each round, since translating a function may append to it, and
    // that could invalidate an iterator or a reference.
    Function *Callee = writer.getCalledFunctions()[I];
    if (Callee->isDeclaration()) {
      // The walk goes on after marking the kernel, so the remaining functions are still
      // translated, but the first reason is the one reported.
      markKernelUnwritable("it calls \"" + Callee->getName() + "\", which has no body");
      continue;
    }
    writer.setCurrentFunction(Callee);
    PXInstList &CalleeList = writer.getInstList(Callee);
    writer.setCurrentList(&CalleeList);
    markFunctionStart(CalleeList, *Callee);
    writer.translateFunction(*Callee);
  }

  // 10.9
  if (Function *Task = getCoefficientUpdateTask(&F))
    translateCoefficientTask(F, *Task);
  writer.setCurrentList(nullptr);
  writer.setCurrentFunction(nullptr);
}

void PXKernelRecordWriter::describeArguments(Function &F) {
  // Fills one descriptor per argument in three stages: the kind and size from the IR type, then
  // the source-level facts from the metadata when it is complete, then the register for arguments
  // in use. The last stage also builds usedArgs, inputMap and localArgs, which the later steps
  // depend on.
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  if (F.arg_empty())
    return;
  // The array lives on the heap because the record takes it over. Until fillOpenCLRecord does so,
  // the kernel state owns it, and releaseArgumentDescriptors frees it.
  S.args = static_cast<KernelArgInfo *>(recordCalloc(F.arg_size(), sizeof(KernelArgInfo)));
  if (!S.args) {
    reportCompileError(writer.getContext(), msg::OutOfMemory);
    return;
  }
  S.argCount = F.arg_size();
  const KernelArgLists Lists(F);
  bool Complete = hasCompleteArgMetadata(F, Lists);
  for (Argument &A : F.args()) {
    unsigned I = A.getArgNo();
    KernelArgInfo &Info = S.args[I];
    Type *T = A.getType();
    // 9 stays for whatever is neither an image, a sampler, an event nor a queue. The pointer
    // branch below tests for it, so the kind must be settled before sizes are computed.
    Info.kind = 9;
    if (isImageValue(writer.getAPIKind(), &A)) {
      // The image kinds come out as 0 for one dimension, 1 for a buffer, 2 for a one-dimensional
      // array, 3 for two dimensions, 4 for a two-dimensional array and 5 for three dimensions.
      unsigned Dim = getImageDimension(writer.getAPIKind(), &A);
      bool Array = isImageArray(writer.getAPIKind(), &A);
      if (Dim == 2)
        Info.kind = Array ? 4 : 3;
      else if (Dim == 3)
        Info.kind = 5;
      else if (Array)
        Info.kind = 2;
      else
        Info.kind = isImageBuffer(writer.getAPIKind(), &A) ? 1 : 0;
    } else if (isSamplerValue(writer.getAPIKind(), &A)) {
      Info.kind = 6;
    } else if (StructType *Pointee = pointeeStruct(T)) {
      if (isOpaqueStructNamed(Pointee, "opencl.clk_event_t"))
        Info.kind = 7;
      else if (isOpaqueStructNamed(Pointee, "opencl.queue_t"))
        Info.kind = 8;
    }
    if (Info.kind == 9 && T->isPointerTy()) {
      Info.isPointer = 1;
      Type *Pointee = A.hasByValAttr() ? A.getParamByValType()
                      : cast<PointerType>(T)->isOpaque()
                          ? nullptr
                          : cast<PointerType>(T)->getNonOpaquePointerElementType();
      // An opaque pointer that is not byval, or a pointee without a size, gives size 0. The result
      // is capped at the 32-bit limit instead of wrapping.
      uint64_t Size = Pointee && Pointee->isSized() ? TSI.getAllocSize(Pointee) : 0;
      Info.size = static_cast<uint32_t>(std::min<uint64_t>(Size, UINT32_MAX));
      Info.isByVal = A.hasByValAttr();
      Info.addressQualifier = static_cast<int32_t>(T->getPointerAddressSpace());
      if (T->getPointerAddressSpace() == addrspace::Local) {
        // For __local pointers the count is the pointee's size in words, rounded up: 6 bytes give
        // (6 + 3) / 4 = 2. Other pointers have a count of 1.
        Info.count = static_cast<uint32_t>(std::min<uint64_t>((Size + 3) / 4, UINT32_MAX));
        if (!A.use_empty())
          State.hasLocalArgs = true;
      } else {
        Info.count = 1;
      }
    } else {
      Info.isByVal = 0;
      uint64_t Bytes = T->isSized() ? TSI.getAllocSize(T) : 0;
      if (auto *V = dyn_cast<FixedVectorType>(T)) {
        // The elements' own size: a three-element vector's allocation
        // holds a fourth, unused element.
        Bytes = TSI.getStoreSize(T);
        // The count is in elements, so the words are halved for 64-bit ones: two 64-bit integers
        // are 4 words, which gives a count of 2 and a size of 16 / 2 = 8 bytes.
        uint64_t Dwords = TSI.getNumDwords(T);
        if (V->getElementType()->getScalarSizeInBits() == 64)
          Dwords /= 2;
        Info.count = static_cast<uint32_t>(Dwords);
        Info.size = static_cast<uint32_t>(Bytes / V->getNumElements());
      } else {
        Info.count = isImageValue(writer.getAPIKind(), &A) ? 8 : 1;
        Info.size = static_cast<uint32_t>(std::min<uint64_t>(Bytes, UINT32_MAX));
      }
    }
    if (Complete) {
      StringRef Text;
      int32_t Space = 0;
      argMetadataInt(Lists.addressSpaces, I, Space);
      // Replaces the address space taken from the pointer type above, and sets one for arguments
      // that are not pointers too.
      Info.addressQualifier = Space;
      argMetadataString(Lists.accessQualifiers, I, Text);
      Info.accessQualifier = Text == "read_only"    ? 4512
                             : Text == "write_only" ? 4513
                             : Text == "read_write" ? 4514
                                                    : 4515;
      Info.typeQualifiers = 0;
      argMetadataString(Lists.typeQualifiers, I, Text);
      // Qualifiers are kept just for true pointers, not for byval structs or plain values. The
      // words combine as bits: "const volatile" gives 1 | 4 = 5, and an unknown word adds nothing.
      if (Info.kind == 9 && Info.isPointer && !Info.isByVal) {
        SmallVector<StringRef, 4> Words;
        Text.split(Words, ' ', -1, false);
        for (StringRef W : Words)
          Info.typeQualifiers |= W == "const"      ? 1
                                 : W == "restrict" ? 2
                                 : W == "volatile" ? 4
                                 : W == "pipe"     ? 8
                                                   : 0;
      }
      argMetadataString(Lists.types, I, Text);
      Info.typeName = node_new(writer.getContext(), Text.data(), Text.size());
      argMetadataString(Lists.names, I, Text);
      Info.argName = node_new(writer.getContext(), Text.data(), Text.size());
    }
    // An unused argument keeps its descriptor, but no operand is requested for it and it joins
    // none of the lists below. translateCoefficientTask relies on this when it pairs the task's
    // parameters with the used arguments.
    if (A.use_empty())
      continue;
    // A sampler argument is read from the sampler bank, so its descriptor
    // names that register rather than one of the argument words.
    const PXOperand *Op = writer.getAPIKind() == API_OpenCL && Info.kind == 6
                              ? writer.getSamplerOperand(&A)
                              : writer.getOperand(&A);
    Info.isUsed = 1;
    Info.regNumber = Op->registerNumber;
    Info.componentCount = Op->componentCount;
    S.usedArgs.push_back({&A, Op});
    S.inputMap.push_back({&A, Op});
    if (T->isPointerTy() && T->getPointerAddressSpace() == addrspace::Local)
      S.localArgs.push_back({&A, Op});
  }
}

void PXKernelRecordWriter::placeLocalArguments() {
  // The sizes of __local arguments are known at run time only, so their addresses are computed by
  // emitted code. A running offset P starts after the static local memory, and each argument takes
  // the current P and then advances it by its own size. Starting at 16 with sizes 64 and 32, the
  // addresses are 16 and 80.
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  const TypeSizeInfo &TSI = writer.getTypeSizeInfo();
  auto PointeeAlignment = [&](Argument *A) -> uint64_t {
    auto *P = cast<PointerType>(A->getType());
    if (P->isOpaque())
      return 1;
    Type *T = P->getNonOpaquePointerElementType();
    return T->isSized() ? std::max<uint64_t>(TSI.getABIAlignment(T), 1) : 1;
  };
  // Strictest alignment first, because only the starting offset is rounded up below and the later
  // arguments follow without padding.
  std::stable_sort(S.localArgs.begin(), S.localArgs.end(), [&](const auto &L, const auto &R) {
    return PointeeAlignment(L.first) > PointeeAlignment(R.first);
  });
  const PXOperand *P = nullptr;
  PXInstList &L = writer.list();
  for (auto &Entry : S.localArgs) {
    Argument *A = Entry.first;
    const PXOperand *Size = Entry.second;
    S.usesLocalMemory = true;
    // The address gets a new register so that the argument's own register keeps the size, which
    // the addition at the end of the loop body still reads.
    const PXOperand *T = factory.newTempOperand(Size->dataType, Size->componentCount);
    // The argument now stands for its address in the shared local buffer;
    // the runtime passes the buffer's size in bytes in its register.
    PXOperand Address = *Size;
    Address.registerKind = T->registerKind;
    Address.registerNumber = T->registerNumber;
    Address.value = A;
    Address.pointerClass = PXPC_MemoryAddress;
    Address.bank = 0;
    const PXOperand *Bound = factory.makeOperand(Address);
    // From here on the translators see the address when they ask for A, while localArgs still
    // holds the operand with the size. This must happen before the kernel's body is translated.
    factory.mapValue(A, Bound);
    State.localBuffers[A] = factory.newLocalBufferOperand(0, 1);
    if (!P) {
      P = factory.newTempOperand(PXDT_Int32, 1);
      uint64_t Align = PointeeAlignment(A);
      // Rounds the start up to the alignment of the first argument: 10 bytes with alignment 8 give
      // 17 / 8 * 8 = 16. The rounded value is written back because translateCoefficientTask starts
      // from the same base.
      uint64_t Start = (uint64_t(State.staticLocalBytes) + Align - 1) / Align * Align;
      State.staticLocalBytes = static_cast<uint32_t>(std::min<uint64_t>(Start, UINT32_MAX));
      L.appendMove(factory.getRegisterOperand(State.staticLocalBytes, PXDT_Int32))->destination = P;
    }
    L.appendMove(P)->destination = factory.componentOrSelf(Bound, 0);
    // The offset is a 32-bit value, so the upper word of a two-component address has to be set to
    // 0 explicitly.
    if (T->componentCount == 2)
      L.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination =
          factory.getComponentOperand(Bound, 1);
    L.appendPlain(PXOp_Add, {P, factory.componentOrSelf(Size, 0)})->destination = P;
  }
}

// Runs after F's translation and relies on what that left behind: usedArgs, the scratch buffer and
// the group-id operands. It first emits the code that stores the seven scratch values, then binds
// the task's parameters, and then translates the task's body behind both.
void PXKernelRecordWriter::translateCoefficientTask(Function &F, Function &Task) {
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  writer.setCurrentFunction(&Task);
  PXInstList &L = writer.getInstList(&Task);
  writer.setCurrentList(&L);
  bool HwGroupIds = S.inputs.options && S.inputs.options->coefficientUpdate;
  if (writer.getAPIKind() == API_OpenCL && HwGroupIds)
    for (unsigned D = 0; D < 3; ++D) {
      const PXOperand *Base = S.workItemValues[PXWI_GroupIdBase + D];
      const PXOperand *Id = S.workItemValues[PXWI_GroupId + D];
      // The base is added in place, so the task's body reads the adjusted id from the same
      // operand. A base of immediate 0 would change nothing and is skipped.
      if (Base && Id && !(Base->isImmediate() && Base->registerNumber == 0))
        L.appendPlain(PXOp_Add, {Id, Base})->destination = Id;
    }
  // The task computes the seven values F reads from the scratch buffer.
  const PXOperand *Scratch = S.scratchBuffer ? State.localBuffers.lookup(S.scratchBuffer) : nullptr;
  // scratchDwords serves as the write position during the stores, so it is set to 0 here and
  // restored afterwards. The three stores go to byte offsets 0, 12 and 24.
  uint32_t Saved = S.scratchDwords;
  S.scratchDwords = 0;
  const PXOperand *V = factory.newTempOperand(PXDT_UInt32, 3);
  auto Store = [&](uint32_t Count) {
    // Without a scratch buffer the store is left out, but the position still advances, so the
    // count comes to 7 either way.
    if (Scratch)
      L.appendPlain(LocalStoreOp, {factory.viewWithCount(V, Count, 0),
                                   factory.getRegisterOperand(4 * S.scratchDwords, PXDT_UInt32),
                                   factory.getRegisterOperand(Count, PXDT_UInt32)})
          ->destination = Scratch;
    S.scratchDwords += Count;
  };
  for (unsigned D = 0; D < 3; ++D)
    L.appendMove(isLastWorkGroup(D))->destination = factory.getComponentOperand(V, D);
  Store(3);
  for (unsigned D = 0; D < 3; ++D)
    L.appendMove(getLocalSize(D))->destination = factory.getComponentOperand(V, D);
  Store(3);
  L.appendMove(getSlotCount())->destination = factory.getComponentOperand(V, 0);
  Store(1);
  S.scratchDwords = Saved ? Saved : S.scratchDwords;

  // The task's arguments take F's registers; __local ones their offsets.
  auto TaskArg = Task.arg_begin();
  uint32_t LocalIndex = 0;
  for (auto &Used : S.usedArgs) {
    // Parameters are paired by position with the arguments F uses, not with its full argument
    // list. Used arguments beyond the task's last parameter are left unbound.
    if (TaskArg == Task.arg_end())
      break;
    Argument *A = Used.first;
    Argument *B = &*TaskArg++;
    bool IsLocal =
        A->getType()->isPointerTy() && A->getType()->getPointerAddressSpace() == addrspace::Local;
    if (!IsLocal) {
      writer.bindValueToOperand(B, Used.second);
      continue;
    }
    const PXOperand *T = factory.newTempOperand(Used.second->dataType, Used.second->componentCount);
    const PXOperand *Offset = factory.getRegisterOperand(State.staticLocalBytes, PXDT_Int32);
    L.appendMove(Offset)->destination = factory.componentOrSelf(T, 0);
    for (uint32_t I = 0; I < LocalIndex && I < S.localArgs.size(); ++I)
      L.appendPlain(PXOp_Add, {factory.componentOrSelf(T, 0),
                               factory.componentOrSelf(S.localArgs[I].second, 0)})
          ->destination = factory.componentOrSelf(T, 0);
    ++LocalIndex;
    writer.bindValueToOperand(B, T);
    State.localBuffers[B] = factory.newLocalBufferOperand(0, 1);
  }
  markFunctionStart(L, Task);
  writer.translateFunction(Task);
}

//===----------------------------------------------------------------------===//
// Step 11: the OpenCL record
//===----------------------------------------------------------------------===//

bool PXKernelRecordWriter::fillOpenCLRecord(ComputeKernel &K, Function &F) {
  // A false return ends the writing of the list. The instructions are emitted first, and the table
  // fillers run before finishKernel, which needs a filled record.
  PXKernelState &S = kernelState();
  PXMemoryState &State = getMemoryState();
  LLVMContext &Ctx = writer.getContext();
  if (!writer.emitPolyvexInsts(K.insts, nullptr))
    return false;
  StringRef Source = sourceNameOf(F);
  K.name = node_new(Ctx, Source.data(), Source.size());
  K.linkName = node_new(Ctx, F.getName().data(), F.getName().size());
  if (!K.name || !K.linkName)
    return false;
  if (!F.arg_empty() && S.args) {
    // Ownership of the descriptors passes to the record here. Clearing the state's pointer keeps
    // the next resetKernelState from freeing them under the record.
    K.args = S.args;
    K.argCount = static_cast<uint32_t>(F.arg_size());
    S.args = nullptr;
    S.argCount = 0;
  }
  K.usesGlobalAtomics = State.usesGlobalAtomics;
  K.usesSubgroups = S.usesSubgroups;
  K.reqdWorkGroupSize[0] = S.reqdX;
  K.reqdWorkGroupSize[1] = S.reqdY;
  K.reqdWorkGroupSize[2] = S.reqdZ;
  K.isEntryPoint = S.inputs.apiInfo ? S.inputs.apiInfo->isEntryPoint(&F)
                                    : writer.getMemoryInfo().isEntryPoint(&F);

  // "vec_type_hint": the scalar name, and the element count of a vector.
  if (MDNode *Hint = F.getMetadata("vec_type_hint"); Hint && Hint->getNumOperands() >= 2) {
    auto *TypeMD = dyn_cast_or_null<ValueAsMetadata>(Hint->getOperand(0).get());
    auto *SignMD = dyn_cast_or_null<ConstantAsMetadata>(Hint->getOperand(1).get());
    auto *Sign = SignMD ? dyn_cast<ConstantInt>(SignMD->getValue()) : nullptr;
    if (TypeMD && Sign) {
      Type *T = TypeMD->getType();
      unsigned Count = 0;
      // The element count goes behind the scalar name, so a vector of four floats gives "float4";
      // a scalar gets no number.
      if (auto *V = dyn_cast<FixedVectorType>(T)) {
        Count = V->getNumElements();
        T = V->getElementType();
      }
      std::string Name = hintTypeName(T, !Sign->isZero());
      if (!Name.empty()) {
        if (Count)
          Name += std::to_string(Count);
        // The name must leave room for its terminating zero. One that does not fit is left out
        // whole rather than cut short.
        if (Name.size() < sizeof(K.vecTypeHint))
          std::memcpy(K.vecTypeHint, Name.c_str(), Name.size() + 1);
      }
    }
  }
  uint32_t SizeHint[3];
  if (readThreeConstants(F, "work_group_size_hint", SizeHint))
    std::memcpy(K.workGroupSizeHint, SizeHint, sizeof(SizeHint));

  // The presence of the metadata is what counts, and its contents are not read. The bits add up:
  // uses_local_id with uses_global_size gives 0x11.
  const std::pair<const char *, uint8_t> Uses[] = {
      {"uses_local_id", 1},    {"uses_global_id", 2},      {"uses_work_id", 4},
      {"uses_local_size", 8},  {"uses_global_size", 0x10}, {"uses_global_offset", 0x20},
      {"uses_work_dim", 0x40}, {"uses_linear_id", 0x80}};
  for (const auto &Use : Uses)
    if (F.getMetadata(Use.first))
      K.usedIds |= Use.second;
  // Adds to the use the translators reported through noteSubgroupUse and does not withdraw it when
  // the metadata is absent.
  if (F.getMetadata("uses_subgroup_functions"))
    K.usesSubgroups = 1;

  fillPrivateBlocks(K);
  fillLocalBlocks(K);
  fillWorkItemSlots(K);
  fillConstantTables(K);
  fillSamplerTable(K);
  K.hwWorkGroupIds = S.inputs.options && S.inputs.options->coefficientUpdate;
  finishKernel(K);

  if (!State.printfStrings.empty()) {
    size_t Count = State.printfStrings.size();
    auto **Formats = static_cast<char **>(recordCalloc(Count, sizeof(char *)));
    if (!Formats) {
      reportCompileError(Ctx, msg::OutOfMemory);
      return false;
    }
    K.printfFormats = Formats;
    K.printfFormatCount = static_cast<uint32_t>(Count);
    // The map is sorted by text, so the position comes from the stored number, which counts from
    // 1: string 1 goes to entry 0. Numbers outside 1 to Count are passed over, as they would write
    // outside the array.
    for (const auto &Entry : State.printfStrings)
      if (Entry.second >= 1 && Entry.second <= Count)
        Formats[Entry.second - 1] = node_new(Ctx, Entry.first.data(), Entry.first.size());
  }
  return true;
}

} // namespace pxc
