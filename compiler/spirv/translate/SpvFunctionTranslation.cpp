//===- SpvFunctionTranslation.cpp - Functions, blocks and returns ---------===//
//
// A function is declared and entered in the value map before its body is
// translated, so calls inside the body find it; every LLVM block exists
// before the first instruction, so branches find later blocks.
//
//===----------------------------------------------------------------------===//
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/translate/SpvTranslatorQueries.h"

#include "target/Analysis/TypeSizeInfo.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/IR/Attributes.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The match is on the exact name. translateFunction marks a function that matches NoReturn, so
// LLVM may treat whatever follows a call of it as unreachable. Adding a name here is only right
// for a built-in that does not come back to its caller.
bool isRayTracingExit(const std::string &Name) {
  return Name == "VEM::TerminateRay" || Name == "VEM::TerminateRayTriangle" ||
         Name == "VEM::IgnoreIntersection";
}

} // namespace

// FuncParamAttr values -> attributes. ByVal and Sret carry their pointee
// type, taken from the SPIR-V pointer type. False for a value outside 0-7.
static bool addParamAttributes(SpvToLlvmTranslator &T, AttrBuilder &Builder,
                               const SpvOperandList &Operands, SpvType *PointerType) {
  // Attributes are added to Builder as the loop goes, so on a false return it may already hold
  // some of them. Both callers then fail the translation without applying the builder.
  for (const SpvOperand &Operand : Operands) {
    switch (Operand.getUintValue()) {
    case 0:
      Builder.addAttribute(Attribute::ZExt);
      break;
    case 1:
      Builder.addAttribute(Attribute::SExt);
      break;
    case 2:
    case 3: {
      // Subtype 0 of a pointer type is its pointee. A null type, a type that is not a pointer, or
      // a pointee that does not translate all end in false, because LLVM's byval and sret
      // attributes need a type to carry.
      Type *Pointee = PointerType && PointerType->getKind() == SpvObjectKind::TypePointer
                          ? T.translateType(PointerType->getSubType(0))
                          : nullptr;
      if (!Pointee)
        return false;
      if (Operand.getUintValue() == 2)
        Builder.addByValAttr(Pointee);
      else
        Builder.addStructRetAttr(Pointee);
      break;
    }
    case 4:
      Builder.addAttribute(Attribute::NoAlias);
      break;
    case 5:
      Builder.addAttribute(Attribute::NoCapture);
      break;
    case 6:
      Builder.addAttribute(Attribute::ReadOnly);
      break;
    case 7:
      Builder.addAttribute(Attribute::ReadNone);
      break;
    default:
      return false;
    }
  }
  return true;
}

// The map is asked first, so a block is created once and each branch to it gets the same object.
// Create appends to the end of the function, which makes the order of first requests the order of
// the LLVM blocks.
BasicBlock *SpvToLlvmTranslator::getOrCreateBlock(SpvBlock *Block) {
  if (auto It = Values.find(Block); It != Values.end())
    return cast_or_null<BasicBlock>(It->second);
  llvm::Function *Function = getFunction(Block->getFunction());
  if (!Function)
    return nullptr;
  BasicBlock *Result = BasicBlock::Create(Ctx, Block->getLinkName(), Function);
  Values[Block] = Result;
  return Result;
}

// Works in a fixed order: type, linkage and attributes, the entry in Values, parameters, debug
// nodes, all blocks, then the block contents, with the epilogue last for an entry point. A
// function without blocks is returned as a plain declaration after its parameters. Null means the
// translation failed.
Function *SpvToLlvmTranslator::translateFunction(SpvFunction *F) {
  const bool EntryPoint = F->getKind() == SpvObjectKind::EntryPoint;
  const bool HasBody = !F->getBlocks().empty();
  // Only a function that is not an entry point and has a body requests the inlining flags; entry
  // points and bodiless declarations leave them as they are.
  if (!EntryPoint && HasBody)
    PipelineFlags |= PipelineFeature::InlineCalls | PipelineFeature::InterproceduralInline;
  // When translateType has already reported an error, null is passed on without a second message.
  // The internal error is kept for a missing type that nothing has reported yet.
  auto *Type = dyn_cast_or_null<FunctionType>(translateType(spvDynCast<SpvType>(F->getType())));
  if (!Type)
    return Failed ? nullptr : fail("Internal error: function " + F->getName() + " has no type.");
  const bool Exported = isSpvExported(*F);
  // Private linkage needs all three conditions. LLVM does not accept a declaration without a body
  // as private, and entry points and exported functions must stay visible by name outside the
  // module. A helper with a body and no export is thus private, while the same helper without a
  // body is external.
  GlobalValue::LinkageTypes Linkage = !EntryPoint && HasBody && !Exported
                                          ? GlobalValue::PrivateLinkage
                                          : GlobalValue::ExternalLinkage;
  // From here on the local variable Function hides the type of that name, as Type does above, so
  // the LLVM types have to be written llvm::Function and llvm::Type in the rest of this method.
  llvm::Function *Function =
      llvm::Function::Create(Type, Linkage, LlvmModule->getDataLayout().getProgramAddressSpace(),
                             F->getLinkName(), LlvmModule.get());
  if (EntryPoint && Module.getExecutionModel() == SpvExecutionModelKernel)
    Function->setCallingConv(CallingConv::SPIR_KERNEL);

  Function->addFnAttr(Attribute::NoUnwind);
  const uint32_t Control = F->getControl();
  // The else matters: LLVM's verifier rejects noinline together with alwaysinline, so DontInline
  // wins when both bits are set. In the same way Pure wins over Const below, since readonly and
  // readnone exclude each other.
  if (Control & spvtr::ControlDontInline)
    Function->addFnAttr(Attribute::NoInline);
  else if (Control & spvtr::ControlInline)
    Function->addFnAttr(Attribute::AlwaysInline);
  if (Control & spvtr::ControlPure)
    Function->addFnAttr(Attribute::ReadOnly);
  else if (Control & spvtr::ControlConst)
    Function->addFnAttr(Attribute::ReadNone);
  auto *SpvFunctionType = spvDynCast<SpvType>(F->getType());
  // On the function itself this decoration describes the return value. Subtype 0 of the function
  // type is the return type, and the parameter types follow from index 1.
  if (const SpvOperandList *Attrs =
          F->getDecorations().findOperands(spvtr::DecorationFuncParamAttr)) {
    AttrBuilder Return(Ctx);
    if (!addParamAttributes(*this, Return, *Attrs, SpvFunctionType->getSubType(0)))
      return fail("The SPIR-V translator cannot translate the FuncParamAttr decoration of " +
                  F->getName() + ".");
    Function->addRetAttrs(Return);
  }
  if (isRayTracingExit(F->getName()))
    Function->addFnAttr(Attribute::NoReturn);
  Values[F] = Function;

  for (SpvFunctionParameter *Parameter : F->getParameters()) {
    Argument *Arg = Function->getArg(Parameter->getPosition());
    Arg->setName(Parameter->getLinkName());
    if (const SpvOperandList *Attrs =
            Parameter->getDecorations().findOperands(spvtr::DecorationFuncParamAttr)) {
      AttrBuilder Builder(Ctx);
      if (!addParamAttributes(*this, Builder, *Attrs, spvDynCast<SpvType>(Parameter->getType())))
        return fail("The SPIR-V translator cannot translate the FuncParamAttr decoration of " +
                    Parameter->getName() + ".");
      Function->addParamAttrs(Parameter->getPosition(), Builder);
    }
    // LLVM permits the align attribute on pointers only, so the decoration is passed over for
    // other arguments. Align asserts a power of two, hence the conversion of the decorated value
    // first.
    if (std::optional<uint32_t> Alignment = getSpvAlignmentDecoration(*Parameter))
      if (Arg->getType()->isPointerTy())
        Function->addParamAttr(
            Parameter->getPosition(),
            Attribute::getWithAlignment(Ctx, Align(getPowerOfTwoAlignment(*Alignment))));
    Values[Parameter] = Arg;
  }
  if (!HasBody)
    return Function;

  DISubprogram *Subprogram = nullptr;
  if (DIB) {
    Subprogram = getOrCreateSubprogram(F);
    // The scope stays on the stack while the body is translated and is popped after
    // finalizeSubprogram below. A function translated from within this body pushes its own scope
    // on top.
    DebugScopes.push_back(Subprogram);
    auto *Type = spvDynCast<SpvType>(F->getType());
    for (SpvFunctionParameter *Parameter : F->getParameters()) {
      if (DebugNodes.count(Parameter))
        continue;
      const SpvSourceLocation &Location = Parameter->getSourceLocation();
      // LLVM numbers debug arguments from 1, and subtype 0 is the return type, so both indices are
      // the position plus one: the parameter at position 0 is argument 1 and takes its type from
      // subtype 1. Without a source file the line is 0.
      DebugNodes[Parameter] = DIB->createParameterVariable(
          Subprogram, Parameter->getName(), Parameter->getPosition() + 1, DebugFile,
          Location.File ? Location.Line : 0,
          getDebugType(Type ? Type->getSubType(Parameter->getPosition() + 1) : nullptr));
    }
  }

  // Creating the blocks in list order makes the front SPIR-V block the LLVM entry block, which is
  // where the allocas and the input set-up below must go.
  for (SpvBlock *Block : F->getBlocks())
    if (!getOrCreateBlock(Block))
      return nullptr;

  // A function translated on first call must leave the caller's block as
  // it was.
  IRBuilderBase::InsertPointGuard Guard(Builder);
  Builder.SetCurrentDebugLocation(DebugLoc()); // the caller's is of another subprogram
  // Saved because translating a call can bring control back into this method for another function.
  // The loop below leaves by break and not by return, so that this value and the debug scope are
  // restored after a failure too.
  llvm::Function *Caller = CurrentFunction;
  CurrentFunction = Function;
  bool First = true;
  for (SpvBlock *Block : F->getBlocks()) {
    if (Failed)
      break;
    Builder.SetInsertPoint(cast<BasicBlock>(Values[Block]));
    if (First) {
      First = false;
      const DataLayout &DL = LlvmModule->getDataLayout();
      // All allocas are made in the entry block before any store, so each runs once per call and
      // LLVM can treat it as a fixed stack slot. The initialisers wait for the second loop.
      for (SpvVariable *Local : F->getLocalVariables()) {
        llvm::Type *Allocated = translateType(Local->getDataType());
        if (!Allocated || !fitsShaderOwnedStorage(Allocated))
          break;
        // fitsShaderOwnedStorage lets a type without a size pass, because it cannot measure it.
        // Such a type has to be refused here, before the alloca and its preferred alignment ask
        // for a size.
        if (!Allocated->isSized()) {
          fail("The SPIR-V module declares a function variable of a type without a size.");
          break;
        }
        AllocaInst *Alloca =
            Builder.CreateAlloca(Allocated, DL.getAllocaAddrSpace(), nullptr, Local->getLinkName());
        Alloca->setAlignment(DL.getPrefTypeAlign(Allocated));
        Values[Local] = Alloca;
      }
      for (SpvVariable *Local : F->getLocalVariables()) {
        // The Failed test keeps this loop from storing to a local whose alloca was refused above.
        if (Failed || !Local->getInitialiser())
          continue;
        Value *Initialiser = getValue(Local->getInitialiser());
        if (!Initialiser)
          break;
        storeWithAccess(Initialiser, Values[Local]);
        SpvType *Pointee = Local->getDataType();
        // An initialised array or struct sets the flag; an initialised scalar or vector does not.
        if (Pointee && (Pointee->getKind() == SpvObjectKind::TypeArray ||
                        Pointee->getKind() == SpvObjectKind::TypeStruct))
          PipelineFlags |= PipelineFeature::PromoteReadOnlyAllocas;
      }
    }
    // This runs after the locals and before translateBlock, so the built-in inputs are filled
    // before the first translated instruction of the entry point can read them. The zero stores
    // follow only when the next pipeline stage is 1 or 3.
    if (!Failed && EntryPoint && Block == F->getBlocks().front()) {
      initBuiltInInputs();
      const uint32_t Next = Module.nextPipelineStage(Module.getExecutionModel());
      if (!Failed && (Next == 1 || Next == 3))
        zeroUnwrittenOutputs();
    }
    if (!Failed)
      translateBlock(Block);
  }
  // The epilogue has to wait until all blocks are translated, because it searches the finished
  // function for its return instructions.
  if (!Failed && EntryPoint)
    emitEpilogue(Function);
  if (Subprogram) {
    DIB->finalizeSubprogram(Subprogram);
    DebugScopes.pop_back();
  }
  CurrentFunction = Caller;
  return Failed ? nullptr : Function;
}

// Stores a zero of the whole type into each active output whose usage tree says it is not used. An
// output without a tree is skipped, as nothing is known of its use. The stores go to the builder's
// current position, which translateFunction has set in the entry block.
void SpvToLlvmTranslator::zeroUnwrittenOutputs() {
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    const SpvUsageNode *Tree = Variable->getUsageTree();
    if (Variable->getStorageClass() != spvtr::ScOutput || Variable->superseded() || !Tree ||
        Tree->Used || !isActiveInterfaceOutput(*Variable))
      continue;
    Type *T = translateType(Variable->getDataType());
    Value *Pointer = T ? getValue(Variable) : nullptr;
    if (!Pointer)
      return;
    storeWithAccess(Constant::getNullValue(T), Pointer);
  }
}

// All returns of an entry point lead into "Epilog", which hands the point
// size, the sample mask and the fragment depth to the hardware.
void SpvToLlvmTranslator::emitEpilogue(llvm::Function *Function) {
  IRBuilderBase::InsertPointGuard Guard(Builder);
  Builder.SetCurrentDebugLocation(DebugLoc()); // the caller's is of another subprogram
  BasicBlock *Epilog = BasicBlock::Create(Ctx, "Epilog", Function);
  Builder.SetInsertPoint(Epilog);

  if (SpvVariable *PointSize = findBuiltInVariable(spvtr::BuiltInPointSizeOutput)) {
    const SpvUsageNode *Tree = PointSize->getUsageTree();
    Type *T = translateType(PointSize->getDataType());
    Value *Pointer = T ? getValue(PointSize) : nullptr;
    // Here a missing usage tree counts as used, the opposite of zeroUnwrittenOutputs, so the clamp
    // is left out only when the tree shows no use. A size of 600.0 is written back as 511.0 and
    // 64.0 as itself. The comparison is ordered, so a NaN compares false and is kept.
    if ((!Tree || Tree->Used) && Pointer && T->isFloatingPointTy()) {
      Value *Size = loadWithAccess(T, Pointer);
      Constant *Largest = ConstantFP::get(T, 511.0);
      Value *TooLarge = Builder.CreateFCmpOGT(Size, Largest);
      storeWithAccess(Builder.CreateSelect(TooLarge, Largest, Size), Pointer);
    }
  }
  // The variable may be an array or a single value; the first element is used in either case, and
  // Element is the matching SPIR-V type for the built-in call. The mask is limited to covered
  // samples: 0b1111 with a coverage of 0b0101 is handed on as 0b0101.
  if (SpvVariable *SampleMask = findBuiltInVariable(spvtr::BuiltInSampleMaskOutput)) {
    Value *Address = getFirstElementAddress(SampleMask, Builder.getInt32(0));
    SpvType *Pointee = SampleMask->getDataType();
    SpvType *Element = Pointee && Pointee->getKind() == SpvObjectKind::TypeArray
                           ? Pointee->getSubType(0)
                           : Pointee;
    Value *Mask = Address ? loadWithAccess(Builder.getInt32Ty(), Address) : nullptr;
    Value *Coverage = Mask ? getCoverageMask() : nullptr;
    if (Coverage)
      callBuiltin("VEM::SaveLinkOutSampleMask", {Builder.CreateAnd(Mask, Coverage)}, {Element},
                  Builder.getVoidTy(), 1, true, false);
  }
  // With early fragment tests the depth test is done before the shader runs, so a depth written by
  // the shader has no effect and is not handed on. Only the first entry point's modes are
  // consulted.
  const bool EarlyTests =
      !Module.getEntryPoints().empty() &&
      Module.getEntryPoints().front()->findExecutionMode(spvtr::ModeEarlyFragmentTests);
  if (!EarlyTests)
    if (SpvVariable *Depth = findBuiltInVariable(spvtr::BuiltInFragDepth)) {
      if (Value *Value = loadVariable(Depth))
        callBuiltin("VEM::SaveLinkOutFragDepth", {Value}, {Depth->getDataType()},
                    Builder.getVoidTy(), 1, true, false);
    }
  if (Failed)
    return;
  // When none of the three outputs produced code, the block is removed and the returns stay as
  // they were. An empty block left behind would be invalid, since each LLVM block needs a
  // terminator.
  if (Epilog->empty()) {
    Epilog->eraseFromParent();
    return;
  }
  Builder.CreateRetVoid();
  std::vector<ReturnInst *> Returns;
  // Epilog is left out because its own return must survive. getTerminator gives null for a block
  // that lacks one, which dyn_cast_or_null accepts.
  for (BasicBlock &Block : *Function)
    if (&Block != Epilog)
      if (auto *Return = dyn_cast_or_null<ReturnInst>(Block.getTerminator()))
        Returns.push_back(Return);
  for (ReturnInst *Return : Returns) {
    // The branch is inserted before the return and the return then erased, so the block ends in
    // exactly one terminator again.
    BranchInst::Create(Epilog, Return);
    Return->eraseFromParent();
  }
}

// In an entry point these returns are provisional: emitEpilogue may later replace them with
// branches to Epilog.
Value *SpvToLlvmTranslator::translateReturn(SpvInstruction *) { return Builder.CreateRetVoid(); }

Value *SpvToLlvmTranslator::translateReturnValue(SpvInstruction *Inst) {
  // When the operand has no LLVM value, no return is emitted and null goes back to the caller.
  Value *Result = getValue(Inst->getOperand(0).getObject());
  return Result ? Builder.CreateRet(Result) : nullptr;
}

} // namespace pxc
