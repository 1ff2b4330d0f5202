//===- SpvModuleTranslation.cpp - Module-level order of translation -------===//
//
// Set-up, then constants, global variables, the entry points and exported
// functions (the rest on first call), phi completion and module metadata.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "llvmcompat/CompileErrors.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvTranslatorDispatch.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "llvmcompat/CompileErrors.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTDataLayouts.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <algorithm>
#include <iterator>

using namespace llvm;

namespace pxc {

// Drives the translation of one SPIR-V module into a fresh LLVM module and holds the lookups the
// instruction handlers share. translateModule fixes the order: caches, debug set-up, flags and
// names, then constants, variables and functions, then phis and metadata. getValue answers from
// Values and translates constants, functions and global variables on demand, while an instruction
// must already have been translated. Failed is the shared stop flag: fail sets it and the loops
// test it. translateBlock records in BlockExits where a block ended, which completePendingPhis
// needs once the bodies exist.
void SpvPrecisionInserter::InsertHelper(Instruction *I, const Twine &Name, BasicBlock *BB,
                                        BasicBlock::iterator InsertPt) const {
  PrecisionInserter::InsertHelper(I, Name, BB, InsertPt);
  // Done after the base insertion, so that flags set there cannot bring nnan back. Without nnan, a
  // NaN arriving over an edge does not make the phi poison.
  if (isa<PHINode>(I) && isa<FPMathOperator>(I))
    I->setHasNoNaNs(false);
}

namespace {

// Reassoc, nnan, arcp and contract; Kernel modules contract only.
constexpr uint32_t GraphicsFastMath = 0x33;
constexpr uint32_t KernelFastMath = 0x20;

} // namespace

SpvToLlvmTranslator::SpvToLlvmTranslator(SpvModule &Module, LLVMContext &Ctx)
    : Module(Module), Ctx(Ctx), CompileContext(Module.getCompileContext()),
      Builder(Ctx, ConstantFolder(),
              SpvPrecisionInserter(Module.getExecutionModel() == SpvExecutionModelKernel
                                       ? KernelFastMath
                                       : GraphicsFastMath)),
      MDB(Ctx) {
  Builder.setFastMathFlags(PrecisionInserter::fastMathFlags(Builder.getInserter().FastMathWord));
}

SpvToLlvmTranslator::~SpvToLlvmTranslator() = default;

// Only the first failure is reported; later calls just keep Failed set. The null result lets a
// handler end with return fail(...) whatever pointer type it returns.
std::nullptr_t SpvToLlvmTranslator::fail(const Twine &Message) {
  if (!Failed)
    reportCompileError(Ctx, Message);
  Failed = true;
  return nullptr;
}

// A stored entry wins, even a null one, which comes back without a report. An instruction or a
// function-local variable without an entry is an error, because those are made only when their
// block is translated.
Value *SpvToLlvmTranslator::getValue(SpvObject *Object) {
  if (!Object)
    return fail("Internal error: the SPIR-V translator met a missing operand.");
  auto It = Values.find(Object);
  if (It != Values.end())
    return It->second;
  if (isConstantKind(Object->getKind()))
    return translateConstant(Object);
  if (auto *Function = spvDynCast<SpvFunction>(Object))
    return getFunction(Function);
  if (auto *Variable = spvDynCast<SpvVariable>(Object); Variable && !Variable->getFunction())
    return translateGlobalVariable(Variable);
  return fail("Internal error: the SPIR-V translator has no value for " + Object->getName() +
              " (id " + Twine(Object->getId()) + ").");
}

Function *SpvToLlvmTranslator::getFunction(SpvFunction *Function) {
  auto It = Values.find(Function);
  if (It != Values.end())
    return cast_or_null<llvm::Function>(It->second);
  return translateFunction(Function);
}

void SpvToLlvmTranslator::setPipelineFlagsFromModule() {
  using namespace PipelineFeature;
  PipelineFlags = VulkanModule | TessControlCleanup;
  if (Module.hasCapability(spvtr::CapabilityFloat16) ||
      Module.hasCapability(spvtr::CapabilityInt16) || Module.hasCapability(spvtr::CapabilityInt8))
    PipelineFlags |= PackSubDwordTypes;
  if (Module.hasCapability(spvtr::CapabilityFloat64))
    PipelineFlags |= EmulateDoubles;
  if (Module.getExecutionModel() == spvtr::ModelTessControl)
    PipelineFlags |= TessControlLoops;
}

const AttributeList &SpvToLlvmTranslator::getBuiltinAttributes(size_t Set) {
  using AK = Attribute::AttrKind;
  // The position in this table is the set number other code passes as a literal, such as 3 for
  // nounwind readnone, so a new list belongs at the end.
  static const std::vector<AK> Sets[13] = {
      {},
      {AK::NoUnwind},
      {AK::NoUnwind, AK::Convergent},
      {AK::NoUnwind, AK::ReadNone},
      {AK::NoUnwind, AK::ReadNone, AK::Convergent},
      {AK::NoUnwind, AK::ReadOnly},
      {AK::NoUnwind, AK::ReadOnly, AK::Convergent},
      {AK::NoUnwind, AK::ArgMemOnly},
      {AK::NoUnwind, AK::ReadOnly, AK::ArgMemOnly},
      {AK::NoUnwind, AK::NoReturn},
      {AK::NoUnwind, AK::NoDuplicate},
      {AK::NoUnwind, AK::NoDuplicate, AK::Convergent},
      {AK::NoUnwind, AK::ArgMemOnly, AK::NoDuplicate},
  };
  static_assert(std::size(Sets) == std::tuple_size<decltype(BuiltinAttributes)>::value,
                "one list per attribute set");
  // A number past the table falls back to set 0, which has no attributes.
  if (Set >= BuiltinAttributes.size())
    Set = 0;
  // Made on first use: a module calls few built-ins, and the lists belong
  // to the context, which outlives every module translated into it.
  AttributeList &List = BuiltinAttributes[Set];
  if (List.isEmpty() && !Sets[Set].empty())
    List = AttributeList::get(Ctx, AttributeList::FunctionIndex, Sets[Set]);
  return List;
}

void SpvToLlvmTranslator::resetCaches() {
  LlvmNames.clear();
  VariableSourceNames.clear();
  TypeCache.clear();
  LayoutTypeCache.clear();
  Values.clear();
  BlockExits.clear();
  StructMemberMap.clear();
  PendingPhis.clear();
  PaddedElementTypes.clear();
  MatrixTypes.clear();
  LoopMembership.clear();
  VariablesByName.clear();
  ReservedTemporaries = 0;
  AliasDomain = nullptr;
  AliasedScope = nullptr;
  BufferScopes.clear();
  AllScopes.clear();
  RootSets.clear();
  ScopeLists.clear();
  DebugNodes.clear();
}

// Returns true only when neither fail nor a new error in the channel occurred. After false,
// LlvmModule still holds whatever had been built.
bool SpvToLlvmTranslator::translateModule() {
  // What a previous translation cached refers into the module it made.
  resetCaches();
  Failed = false;
  // Lookups that fail report to the compile's channel and go on with a safe
  // answer; an error there fails the translation as well.
  const CompileErrorChannel *Channel = CompileErrorChannel::get(Ctx);
  // The channel may already hold errors from earlier work, so success is judged by growth of the
  // count: 2 before and 2 after is no failure.
  const size_t ErrorsBefore = Channel ? Channel->errors().size() : 0;
  LlvmModule = std::make_unique<llvm::Module>("SpvModule", Ctx);
  // Parsed once: every module takes the same layout.
  static const DataLayout Layout(GraphicsDataLayout);
  LlvmModule->setDataLayout(Layout);
  SizeInfo = std::make_unique<TypeSizeInfo>(*LlvmModule);
  // This builder lives on the stack and DIB points to it only when source text exists, so DIB must
  // be null again before the method returns.
  DIBuilder DebugBuilder(*LlvmModule, /*AllowUnresolved=*/true);
  if (!Module.SourceTexts.empty()) {
    DIB = &DebugBuilder;
    const auto *File = spvDynCast<SpvString>(Module.SourceFile);
    const std::string FileName = File ? File->getText() : std::string();
    DebugFile = DIB->createFile(FileName, "");
    CompileUnit = DIB->createCompileUnit(dwarf::DW_LANG_C89, DebugFile, "spvcompiler",
                                         /*isOptimized=*/false, "", 0);
    DebugScopes.push_back(CompileUnit);
    // Without the version flag, reading the printed module drops the
    // debug information.
    LlvmModule->addModuleFlag(llvm::Module::Warning, "Debug Info Version", DEBUG_METADATA_VERSION);
  }
  setPipelineFlagsFromModule();
  setUpAliasScopes();
  // Link names come before any value, since translateInstruction names its results with them.
  assignLinkNames();

  for (SpvObject *Constant : Module.getConstants()) {
    if (Failed)
      break;
    translateConstant(Constant);
  }
  for (SpvVariable *Variable : getInterfaceOrder()) {
    if (Failed)
      break;
    translateGlobalVariable(Variable);
  }
  // Filled for the functions with a body before the first is translated, because translating one
  // can pull in others through getFunction.
  LoopMembership.clear();
  for (SpvFunction *Function : Module.getFunctions())
    if (!Function->getBlocks().empty())
      fillLoopMembership(Function->getBlocks().front());
  for (SpvFunction *Function : Module.getFunctions()) {
    if (Failed)
      break;
    if (Function->getKind() == SpvObjectKind::EntryPoint || isSpvExported(*Function))
      getFunction(Function);
  }
  // Waits for the bodies, because a phi can name a value or block that is translated after it, as
  // a loop's back edge does.
  if (!Failed)
    completePendingPhis();
  if (!Failed && Module.getExecutionModel() != SpvExecutionModelKernel)
    writeModuleMetadata();
  // Runs after a failure too, since DIB would otherwise point to a builder that is gone once the
  // method returns.
  if (DIB) {
    DIB->finalize();
    DIB = nullptr;
    CompileUnit = nullptr;
    DebugFile = nullptr;
    DebugScopes.clear();
    DebugNodes.clear();
  }
  if (Channel && Channel->errors().size() != ErrorsBefore)
    Failed = true;
  return !Failed;
}

// Interface order: the kept non-Output variables by key (other storage
// classes first, in list order, then the Inputs by their interface key),
// then the Outputs by key. Equal keys keep list order.
std::vector<SpvVariable *> SpvToLlvmTranslator::getInterfaceOrder() const {
  struct Keyed {
    int32_t Key;
    SpvVariable *Variable;
  };
  std::vector<Keyed> Others, Outputs;
  int32_t Running = 0;
  uint32_t SharedKeys = 0;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (Variable->superseded())
      continue;
    const SpvUsageNode *Tree = Variable->getUsageTree();
    // A variable without a usage tree counts as used. An unused one survives if it is an active
    // interface output or is exported.
    const bool Unused = Tree && !Tree->Used;
    const uint32_t Storage = Variable->getStorageClass();
    if (Unused && !isActiveInterfaceOutput(*Variable) && !isSpvExported(*Variable))
      continue;
    int32_t Key;
    if (Storage == spvtr::ScInput || Storage == spvtr::ScOutput) {
      uint32_t Raw = Variable->getInterfaceSortKey();
      // Keys with this bit set get a rising number added in list order: three raw keys of
      // 0x20000000 become 0x20000000, 0x20000001 and 0x20000002. Inputs and Outputs draw on the
      // same counter.
      if (Raw & 0x20000000)
        Raw += SharedKeys++;
      // Keys compare as signed numbers, so a raw key with the top bit set sorts before 0.
      Key = static_cast<int32_t>(Raw);
    } else {
      Key = Running++;
    }
    (Storage == spvtr::ScOutput ? Outputs : Others).push_back({Key, Variable});
  }
  auto ByKey = [](const Keyed &A, const Keyed &B) { return A.Key < B.Key; };
  std::stable_sort(Others.begin(), Others.end(), ByKey);
  std::stable_sort(Outputs.begin(), Outputs.end(), ByKey);
  std::vector<SpvVariable *> Order;
  for (const Keyed &K : Others)
    Order.push_back(K.Variable);
  for (const Keyed &K : Outputs)
    Order.push_back(K.Variable);
  return Order;
}

// Records for the blocks reachable from Entry the OpLoopMerge instruction of the loop they were
// reached in, or null outside loops. The first visit decides, which also ends the walk at back
// edges.
void SpvToLlvmTranslator::fillLoopMembership(SpvBlock *Entry) {
  struct Pending {
    SpvBlock *Block;
    SpvInstruction *Loop;
  };
  std::vector<Pending> Worklist{{Entry, nullptr}};
  std::vector<SpvBlock *> Successors;
  while (!Worklist.empty()) {
    auto [Block, Loop] = Worklist.back();
    Worklist.pop_back();
    if (!Block || LoopMembership.count(Block))
      continue;
    SpvInstruction *Terminator = Block->getLastInstruction();
    SpvInstruction *Merge = Terminator ? Terminator->getPrevious() : nullptr;
    Successors.clear();
    if (!Merge || Merge->getOpcode() != spvtr::OpLoopMerge) {
      LoopMembership[Block] = Loop;
      Block->getSuccessors(Successors);
      for (SpvBlock *Next : Successors)
        Worklist.push_back({Next, Loop});
      continue;
    }
    // The merge block is recorded with the enclosing loop before the body is walked; otherwise a
    // break out of the loop would reach it first and mark it as inside. For a header H in no loop
    // with merge block M, M maps to null, while H and its body map to H's merge instruction.
    if (auto *MergeBlock = spvDynCast<SpvBlock>(Merge->getOperand(0).getObject())) {
      if (!LoopMembership.count(MergeBlock)) {
        LoopMembership[MergeBlock] = Loop;
        MergeBlock->getSuccessors(Successors);
        for (SpvBlock *Next : Successors)
          Worklist.push_back({Next, Loop});
        Successors.clear();
      }
    }
    LoopMembership[Block] = Merge;
    Block->getSuccessors(Successors);
    for (SpvBlock *Next : Successors)
      Worklist.push_back({Next, Merge});
  }
}

// Runs the handler of one instruction and stores its result. An instruction without a result type,
// such as a store, gets no entry in Values.
void SpvToLlvmTranslator::translateInstruction(SpvInstruction *Inst) {
  if (DIB && !DebugScopes.empty()) {
    const SpvSourceLocation &Location = Inst->getSourceLocation();
    // Without a source file the location becomes 0:0, so the instruction does not inherit the line
    // of the one before.
    Builder.SetCurrentDebugLocation(DILocation::get(Ctx, Location.File ? Location.Line : 0,
                                                    Location.File ? Location.Column : 0,
                                                    DebugScopes.back()));
  }
  const uint32_t Opcode = Inst->getOpcode();
  const SpvTranslatorRow *Row = findSpvTranslator(Opcode);
  if (!Row) {
    fail("Internal error: the SPIR-V translator cannot translate opcode " + Twine(Opcode) +
         ": it is not supported.");
    return;
  }
  SpvTranslatorHandler Handler = getBuiltSpvTranslator(*Row, Ctx);
  if (!Handler) {
    Failed = true; // reported by the dispatch
    return;
  }
  Value *Result = Handler(*this, Inst);
  if (Failed)
    return;
  if (Inst->getType()) {
    // A handler may return a value that already has a name, such as an operand passed through;
    // that name is kept. Constants are left alone.
    if (Result && !Result->hasName() && !Result->getType()->isVoidTy() && !isa<Constant>(Result))
      Result->setName(Inst->getLinkName());
    Values[Inst] = Result;
  }
}

void SpvToLlvmTranslator::translateBlock(SpvBlock *Block) {
  for (SpvInstruction *Inst = Block->getFirstInstruction(); Inst && !Failed; Inst = Inst->getNext())
    translateInstruction(Inst);
  // A handler may split the block, as the per-sub-group loop does, so the LLVM block in which the
  // builder stands now, not the first one, is the predecessor that phis see.
  BlockExits[Block] = Builder.GetInsertBlock();
}

void SpvToLlvmTranslator::completePendingPhis() {
  for (auto &[SpvPhi, Phi] : PendingPhis) {
    // Walks the edges LLVM has, not the pairs SPIR-V lists: a terminator with two edges to this
    // block is met twice and adds two entries, as LLVM requires, and a pair whose block has no
    // edge is not added.
    for (Use &U : Phi->getParent()->uses()) {
      auto *Terminator = dyn_cast<Instruction>(U.getUser());
      if (!Terminator || !Terminator->isTerminator())
        continue;
      BasicBlock *Predecessor = Terminator->getParent();
      bool Matched = false;
      // Operands come as value and parent block in turn; the parent matches by the block it ended
      // in.
      for (uint32_t Slot = 0; Slot + 1 < SpvPhi->getOperandCount(); Slot += 2) {
        auto *Parent = spvDynCast<SpvBlock>(SpvPhi->getOperand(Slot + 1).getObject());
        auto Exit = BlockExits.find(Parent);
        if (Exit == BlockExits.end() || Exit->second != Predecessor)
          continue;
        Value *Incoming = getValue(SpvPhi->getOperand(Slot).getObject());
        if (!Incoming)
          return;
        Phi->addIncoming(Incoming, Predecessor);
        Matched = true;
        break;
      }
      if (!Matched) {
        fail("Internal error: the SPIR-V translator found no incoming value of phi " +
             SpvPhi->getName() + " for one of its predecessors.");
        return;
      }
    }
  }
  PendingPhis.clear();
}

} // namespace pxc
