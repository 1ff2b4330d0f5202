//===- FragmentStage.cpp - Fragment built-ins and output facts ------------===//
//
// While the globals are declared, the fragment stage keeps the fact that
// every output is a float of low or medium precision. After main's body it
// computes the fragment built-in inputs at the start of main from the
// hardware's, writes the sample mask and the depth before each return,
// gives the legacy colour functions their bodies (and interpolates the
// colours through the inputs they are read from) and keeps the blend
// constant. After every function body, 3-component normalize calls take
// the low-precision form where no cross product needs the exact one.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/StageTranslators.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t FrontColor = 61;
constexpr uint32_t BackColor = 62;
constexpr uint32_t FrontSecondaryColor = 63;
constexpr uint32_t BackSecondaryColor = 64;
constexpr uint32_t QZMTwoSideEnable = 68;
constexpr uint32_t QZMPosAdjust = 87;
constexpr uint32_t Layer = 123;
constexpr uint32_t QZMLayerMask = 126;
constexpr uint32_t QZMSampleMask = 154;
constexpr uint32_t QZMSampleMaskOut = 155;
constexpr uint32_t QZMYMax = 163;
constexpr uint32_t QZMGSActive = 180;
constexpr uint32_t QZMPrimitiveID = 181;
constexpr uint32_t QZMBlendConstColor = 187;
constexpr uint32_t QZMDepthFormat = 200;
constexpr uint32_t QZMDrawcallShadingRate = 227;

constexpr uint32_t CrossFunction = 30;
constexpr uint32_t NormalizeFunction = 31;
constexpr uint32_t ReadsFragCoordFact = 0x10000;
// A colour record flag that its front and back colours inherit.
constexpr uint32_t InheritedColourFlag = 0x400;
// The auxiliary bits of a redeclared colour that say how it is read.
constexpr uint32_t kColourInterpolationBits = AB_Centroid | AB_Flat | AB_NoPerspective | AB_Sample;

// Whether some user addresses an element of V to store to it.
bool isStoredThroughElement(Value *V) {
  for (User *U : V->users()) {
    if (isa<GetElementPtrInst>(U))
      return true;
    if (isa<ConstantExpr>(U))
      for (User *Inner : U->users())
        if (isa<StoreInst>(Inner))
          return true;
  }
  return false;
}

bool isStoredTo(Value *V) {
  for (User *U : V->users())
    if (auto *Store = dyn_cast<StoreInst>(U))
      if (Store->getPointerOperand() == V)
        return true;
  return false;
}

// The built-in function id a declaration carries, or 0.
uint32_t builtinFunctionId(const Function &F) {
  MDNode *Node = F.getMetadata("GLSL.BuiltinID");
  if (!Node || Node->getNumOperands() < 1)
    return 0;
  auto *Id = mdconst::dyn_extract_or_null<ConstantInt>(Node->getOperand(0));
  return Id && Id->getValue().getActiveBits() <= 32 ? uint32_t(Id->getZExtValue()) : 0;
}

// Whether two-sided colouring is on, and whether the primitive faces the
// viewer, read at the builder's insertion point.
struct ColourSide {
  Value *twoSided;
  Value *front;
};

ColourSide readColourSide(AST_Translator &T, Value *TwoSided, Value *Facing) {
  GLSLIRBuilder &B = T.builder;
  Value *Two = loadBuiltin(T, TwoSided);
  Value *IsTwoSided = B.CreateICmpNE(Two, Constant::getNullValue(Two->getType()));
  Value *Face = loadBuiltin(T, Facing);
  Value *IsFront = B.CreateICmpNE(Face, Constant::getNullValue(Face->getType()));
  return {IsTwoSided, IsFront};
}

// The front colour, or the back one where two-sided colouring is on and
// the primitive faces away.
Value *pickColourSide(AST_Translator &T, const ColourSide &Side, Value *Front, Value *Back) {
  GLSLIRBuilder &B = T.builder;
  return B.CreateSelect(Side.twoSided, B.CreateSelect(Side.front, Front, Back), Front);
}

// Gives F the body that picks the front or the back colour.
bool defineColourBody(AST_Translator &T, Function &F, Value *TwoSided, Value *Facing, Value *Front,
                      Value *Back) {
  if (!F.isDeclaration() || F.arg_size())
    return true;
  GLSLIRBuilder &B = T.builder;
  B.SetInsertPoint(BasicBlock::Create(F.getContext(), "", &F));
  ColourSide Side = readColourSide(T, TwoSided, Facing);
  Value *F0 = loadBuiltin(T, Front);
  Value *B0 = loadBuiltin(T, Back);
  if (F0->getType() != F.getReturnType() || B0->getType() != F.getReturnType())
    return false;
  B.CreateRet(pickColourSide(T, Side, F0, B0));
  return true;
}

bool isInterpolation(uint32_t BuiltinId) {
  return BuiltinId >= bifn::InterpolateAtCentroid && BuiltinId <= bifn::InterpolateAtOffset;
}

// The declaration of interpolation built-in F for an interpolant of type
// Interpolant: F's name ("_Z", the base's length, the base, then each
// parameter's mangling) with the first parameter's mangling replaced.
Function *interpolationFor(Module &M, Function &F, Type *Interpolant) {
  StringRef Name = F.getName();
  size_t Digits = Name.startswith("_Z") ? Name.find_first_not_of("0123456789", 2) : 0;
  unsigned Length = 0;
  if (Digits <= 2 || Digits == StringRef::npos || !F.arg_size() ||
      Name.slice(2, Digits).getAsInteger(10, Length) || Name.size() < Digits + Length)
    return nullptr;
  std::string Old, New;
  raw_string_ostream OldCodes(Old), NewCodes(New);
  if (!mangleBuiltinParam(OldCodes, {F.getArg(0)->getType(), false}) ||
      !mangleBuiltinParam(NewCodes, {Interpolant, false}))
    return nullptr;
  StringRef Rest = Name.drop_front(Digits + Length);
  if (!Rest.startswith(OldCodes.str()))
    return nullptr;
  std::string Own =
      Name.take_front(Digits + Length).str() + NewCodes.str() + Rest.drop_front(Old.size()).str();
  SmallVector<Type *, 3> Parameters(F.getFunctionType()->param_begin(),
                                    F.getFunctionType()->param_end());
  Parameters[0] = Interpolant;
  auto *Type = FunctionType::get(F.getReturnType(), Parameters, false);
  if (Function *Known = M.getFunction(Own))
    return Known->getFunctionType() == Type ? Known : nullptr;
  Function *G = Function::Create(Type, F.getLinkage(), F.getAddressSpace(), Own, &M);
  G->copyAttributesFrom(&F);
  G->copyMetadata(&F, 0);
  return G;
}

// Interpolations of a colour interpolate the front and the back inputs it
// is read from, and pick between them as the colour does.
bool interpolateColourSides(AST_Translator &T, Value *Colour, Value *TwoSided, Value *Facing,
                            Value *Front, Value *Back) {
  SmallVector<CallInst *, 4> Calls;
  for (User *U : Colour->users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Call->getCalledFunction() &&
          isInterpolation(builtinFunctionId(*Call->getCalledFunction())) && Call->arg_size() &&
          Call->getArgOperand(0) == Colour)
        Calls.push_back(Call);
  GLSLIRBuilder &B = T.builder;
  for (CallInst *Call : Calls) {
    Function *Sides = interpolationFor(*T.module, *Call->getCalledFunction(), Front->getType());
    if (!Sides || Back->getType() != Front->getType())
      return false;
    B.SetInsertPoint(Call);
    SmallVector<Value *, 3> Arguments(Call->args());
    CallInst *Interpolated[2] = {};
    for (unsigned K = 0; K < 2; ++K) {
      Arguments[0] = K ? Back : Front;
      Interpolated[K] = B.CreateCall(Sides->getFunctionType(), Sides, Arguments);
      Interpolated[K]->copyMetadata(*Call);
      if (isa<FPMathOperator>(Call))
        Interpolated[K]->copyFastMathFlags(Call);
    }
    ColourSide Side = readColourSide(T, TwoSided, Facing);
    Call->replaceAllUsesWith(pickColourSide(T, Side, Interpolated[0], Interpolated[1]));
    Function *Replaced = Call->getCalledFunction();
    Call->eraseFromParent();
    // No body is made for a declaration of the colour's own pointer type.
    if (Replaced->use_empty())
      Replaced->eraseFromParent();
  }
  return true;
}

} // namespace

void FragmentASTTranslator::noteGlobalVariable(uint32_t StorageQualifier, uint32_t SymbolId,
                                               Value *) {
  if (StorageQualifier == GSQ_FragmentInOut) {
    moduleFlags->factFlags &= ~uint32_t(SMF_FragmentShader);
    return;
  }
  if (StorageQualifier != GSQ_FragmentOut || !(moduleFlags->factFlags & SMF_FragmentShader))
    return;
  auto *Record = static_cast<FullySpecifiedType *>(
      SymTabGetCheckedData(state, symbolTable, SymbolId, false, 0));
  if (!Record)
    return;
  uint32_t Base = TypeInfo(Record->type.typeSpecifier).baseType;
  if (Record->type.precision == GP_High || Base < 6 || Base > 9)
    moduleFlags->factFlags &= ~uint32_t(SMF_FragmentShader);
}

void FragmentASTTranslator::emitFragmentCoordinates() {
  FullySpecifiedType *Record = nullptr;
  if (!findBuiltinValue(bivar::FragCoord, &Record))
    return;
  moduleFlags->factFlags |= ReadsFragCoordFact;
  if (Record)
    setPrecision(Record->type.precision);
  Value *Adjust = getBuiltinVariable(QZMPosAdjust, 0);
  if (!Adjust || !anchorInPrologue({Adjust}))
    return;
  const GLSLCompilerData *Data = compilerData(*this);
  bool Desktop = !Data || Data->languageProfile == 0;
  if (Desktop && Record &&
      FindEntryByKey(LQ_OriginUpperLeft, Record->type.layoutEntryCount, Record->type.layoutEntries,
                     true)) {
    Value *YMax = getBuiltinVariable(QZMYMax, 0);
    if (YMax)
      anchorInPrologue({YMax});
  }
}

void FragmentASTTranslator::emitColourBodies() {
  const GLSLCompilerData *Data = compilerData(*this);
  if (Data && Data->languageProfile != 0)
    return;
  FullySpecifiedType *ColourRecord = nullptr, *SecondaryRecord = nullptr;
  Value *Colour = findBuiltinValue(bivar::Color, &ColourRecord);
  Value *Secondary = findBuiltinValue(bivar::SecondaryColor, &SecondaryRecord);
  if (!Colour && !Secondary)
    return;
  Value *Facing = findOrDeclareBuiltin(bivar::FrontFacing);
  Value *TwoSided = Facing ? getBuiltinVariable(QZMTwoSideEnable, 0) : nullptr;
  if (!TwoSided)
    return;
  struct Pair {
    Value *storage;
    FullySpecifiedType *record;
    const char *function;
    uint32_t front, back;
  };
  const Pair Pairs[] = {
      {Colour, ColourRecord, "VEM::GetColorGLSL", FrontColor, BackColor},
      {Secondary, SecondaryRecord, "VEM::GetSecondaryColorGLSL", FrontSecondaryColor,
       BackSecondaryColor},
  };
  IRBuilderBase::InsertPointGuard Guard(builder);
  for (const Pair &P : Pairs) {
    if (!P.storage)
      continue;
    Function *F = module->getFunction(P.function);
    if (!F)
      continue;
    Value *Front = getBuiltinVariable(P.front, 0);
    Value *Back = Front ? getBuiltinVariable(P.back, 0) : nullptr;
    if (!Back)
      return;
    if (!defineColourBody(*this, *F, TwoSided, Facing, Front, Back) ||
        !interpolateColourSides(*this, P.storage, TwoSided, Facing, Front, Back)) {
      failWithInternalError();
      return;
    }
    if (!P.record)
      continue;
    // A side inherits the colour's qualifiers where the colour passes them
    // on; a redeclared colour's interpolation is its sides' too, as the
    // colour is read from them.
    bool Inherits = P.record->codegen.qualifierFlags & InheritedColourFlag;
    bool Redeclared = P.record->usageFlags & UF_BuiltInRedeclared;
    for (uint32_t Side : {P.front, P.back}) {
      FullySpecifiedType *SideRecord = nullptr;
      if (Inherits || Redeclared)
        findBuiltinValue(Side, &SideRecord);
      if (!SideRecord)
        continue;
      if (Inherits) {
        SideRecord->codegen.qualifierFlags = P.record->codegen.qualifierFlags;
        SideRecord->usageFlags = P.record->usageFlags;
      }
      if (Redeclared)
        SideRecord->type.auxiliaryQualifiers |=
            P.record->type.auxiliaryQualifiers & kColourInterpolationBits;
    }
  }
  moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
}

void FragmentASTTranslator::emitPrimitiveId() {
  Value *Global = findBuiltinValue(bivar::PrimitiveID);
  if (!Global)
    return;
  Value *Active = getBuiltinVariable(QZMGSActive, 0);
  Value *Forwarded = Active ? getBuiltinVariable(QZMPrimitiveID, 0) : nullptr;
  if (!Forwarded)
    return;
  PrologueInsertPoint Place(*this, false, AllPrologue);
  AllocaInst *Local = builder.CreateAlloca(valueType(Global));
  CallInst *Hardware = emitIntrinsicCall(builder, *module, vem::GetPrimitiveID,
                                         builder.getInt32Ty(), nullptr, 0, "", true);
  if (!Hardware) {
    failWithInternalError();
    return;
  }
  Value *Geometry = loadBuiltin(*this, Active);
  Value *NoGeometry = builder.CreateICmpEQ(Geometry, Constant::getNullValue(Geometry->getType()));
  Value *FromGeometry = loadBuiltin(*this, Forwarded);
  if (FromGeometry->getType() != Hardware->getType()) {
    failWithInternalError();
    return;
  }
  StoreInst *Store =
      builder.CreateStore(builder.CreateSelect(NoGeometry, Hardware, FromGeometry), Local);
  // Main reads its own copy; the global keeps any use outside main.
  SmallVector<Use *, 8> Uses;
  for (Use &U : Global->uses())
    if (auto *I = dyn_cast<Instruction>(U.getUser()))
      if (I != Store && I->getFunction() == moduleFlags->mainFunction)
        Uses.push_back(&U);
  for (Use *U : Uses)
    U->set(Local);
}

void FragmentASTTranslator::emitStageBuiltins() {
  IRBuilderBase::InsertPointGuard Guard(builder);
  const GLSLCompilerData *Data = compilerData(*this);
  bool Desktop = !Data || Data->languageProfile == 0;

  // 1. The layer, and with it the view id of a layered draw.
  if (Value *LayerValue = findBuiltinValue(Layer)) {
    Value *Mask = getBuiltinVariable(QZMLayerMask, 0);
    Value *Hardware = Mask ? getBuiltinVariable(bivar::QZMLayer, 0) : nullptr;
    if (!Hardware)
      return;
    PrologueInsertPoint Place(*this, false, AllPrologue);
    Value *M = loadBuiltin(*this, Mask);
    Value *L = loadBuiltin(*this, Hardware);
    Value *View = findBuiltinValue(bivar::ViewID);
    if (M->getType() != L->getType() || !L->getType()->isIntegerTy() ||
        valueType(LayerValue) != L->getType() || (View && valueType(View) != L->getType())) {
      failWithInternalError();
      return;
    }
    storeValue(builder.CreateAnd(L, M), LayerValue, false);
    if (View)
      storeValue(L, View, false);
  }
  // 2. The coverage the shader reads.
  if (findBuiltinValue(bivar::SampleMaskIn)) {
    Value *Coverage = findOrDeclareBuiltin(QZMSampleMask);
    if (!Coverage || !anchorInPrologue({Coverage}))
      return;
  }
  // 3. The coverage the shader writes, limited to the one it got.
  if (Value *Written = findBuiltinValue(bivar::SampleMask)) {
    if (isStoredThroughElement(Written)) {
      for (ReturnInst *Exit : mainReturns) {
        builder.SetInsertPoint(Exit);
        Value *Coverage = findBuiltinValue(QZMSampleMask);
        Value *Given = Coverage ? loadBuiltin(*this, Coverage) : nullptr;
        // The array's elements may be wrapped in a struct of one member
        // (element (0, 0)): take the first word at whatever depth.
        Value *First = loadBuiltin(*this, Written);
        while (First->getType()->isAggregateType())
          First = builder.CreateExtractValue(First, {0});
        Value *Out = findOrDeclareBuiltin(QZMSampleMaskOut);
        if (!Out)
          return;
        if (!First->getType()->isIntegerTy() || valueType(Out) != First->getType() ||
            (Given && Given->getType() != First->getType())) {
          failWithInternalError();
          return;
        }
        if (Given)
          First = builder.CreateAnd(First, Given);
        storeValue(First, Out, false);
      }
    }
  }
  // 4. The fragment position and what adjusts it.
  emitFragmentCoordinates();
  if (hasError)
    return;
  // 5. The depth the framebuffer holds.
  FullySpecifiedType *Record = nullptr;
  if (Value *LastDepth = findBuiltinValue(bivar::LastFragDepth, &Record)) {
    if (Record)
      setPrecision(Record->type.precision);
    Value *Format = getBuiltinVariable(QZMDepthFormat, 0);
    if (!Format)
      return;
    PrologueInsertPoint Place(*this, false, AllPrologue);
    Value *FormatWord = loadBuiltin(*this, Format);
    CallInst *Depth = emitIntrinsicCall(builder, *module, vem::GetLastFragDepth,
                                        valueType(LastDepth), &FormatWord, 1, "", true);
    if (!Depth) {
      failWithInternalError();
      return;
    }
    storeValue(Depth, LastDepth, false);
  }
  // 6. The legacy colours.
  if (Desktop)
    emitColourBodies();
  if (hasError)
    return;
  // 7. The shading rate.
  Record = nullptr;
  if (Value *Rate = findBuiltinValue(bivar::ShadingRate, &Record)) {
    if (Record)
      setPrecision(Record->type.precision);
    Value *DrawRate = nullptr;
    bool FromCall = Data && (Data->optionFlags & GLSL_OPTION_FRAGMENT_SIZE_FROM_CALL);
    if (!FromCall && !(DrawRate = getBuiltinVariable(QZMDrawcallShadingRate, 0)))
      return;
    PrologueInsertPoint Place(*this, false, AllPrologue);
    Value *V = FromCall ? emitIntrinsicCall(builder, *module, vem::FragmentSizeLog2,
                                            valueType(Rate), nullptr, 0, "", true)
                        : loadBuiltin(*this, DrawRate);
    if (!V || V->getType() != valueType(Rate)) {
      failWithInternalError();
      return;
    }
    storeValue(V, Rate, false);
  }
  // 8. The depth the shader writes, saved at each return.
  if (Value *Depth = findBuiltinValue(bivar::FragDepth); Depth && isStoredTo(Depth)) {
    for (ReturnInst *Exit : mainReturns) {
      builder.SetInsertPoint(Exit);
      Value *D = loadBuiltin(*this, Depth);
      if (!emitIntrinsicCall(builder, *module, vem::SaveFragDepth, builder.getVoidTy(), &D, 1, "",
                             true)) {
        failWithInternalError();
        return;
      }
    }
  }
  // 9. The primitive id, from the geometry stage when there is one.
  emitPrimitiveId();
  if (hasError)
    return;
  // 10. Pixel-local storage read at the start.
  if (!pixelLocalInputs.empty()) {
    PrologueInsertPoint Place(*this, false, AllPrologue);
    transferPixelLocalStorage(false);
    if (hasError)
      return;
  }
  // 11. The blend constant, first of all globals, in every fragment shader.
  builder.SetInsertPoint(&*moduleFlags->mainFunction->getEntryBlock().getFirstInsertionPt());
  auto *Blend = dyn_cast_or_null<GlobalVariable>(findOrDeclareBuiltin(QZMBlendConstColor));
  if (!Blend) {
    if (!hasError)
      failWithInternalError();
    return;
  }
  Blend->removeFromParent();
  module->getGlobalList().push_front(Blend);
  anchorInPrologue({Blend});
}

void FragmentASTTranslator::finishFunctionBody() {
  if (hasError)
    return;
  SmallPtrSet<Function *, 8> CallsCross;
  SmallVector<Function *, 4> Normalizes;
  for (Function &F : *module) {
    uint32_t Id = builtinFunctionId(F);
    if (Id == CrossFunction) {
      for (User *U : F.users())
        if (auto *Call = dyn_cast<CallInst>(U))
          CallsCross.insert(Call->getFunction());
    } else if (Id == NormalizeFunction) {
      auto *Result = dyn_cast<FixedVectorType>(F.getReturnType());
      if (Result && Result->getNumElements() == 3)
        Normalizes.push_back(&F);
    }
  }
  for (Function *N : Normalizes) {
    SmallVector<CallInst *, 4> Calls;
    for (User *U : N->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        if (Call->getCalledFunction() == N && !CallsCross.count(Call->getFunction()))
          Calls.push_back(Call);
    for (CallInst *Call : Calls) {
      Function *LowPrecision =
          declareIntrinsic(*module, vem::Normalize, Call->getFunctionType(), ".LowP", false);
      if (!LowPrecision) {
        failWithInternalError();
        return;
      }
      Call->setCalledFunction(Call->getFunctionType(), LowPrecision);
    }
  }
  if (inMainFunction)
    transferPixelLocalStorage(true);
}

} // namespace pxc
