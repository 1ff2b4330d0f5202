//===- VertexStage.cpp - Vertex built-ins and the exit-point fix-ups ------===//
//
// After main's body, a vertex shader gets its instance and view ids from
// the hardware's instance number at the start of main, the outputs the
// hardware always reads, and before every return of main the point size
// and the user clip distances. The two fix-ups serve the geometry and
// tessellation stages too.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/BuiltinIntrinsics.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/StageTranslators.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t QZMPointSizeEnable = 70;
constexpr uint32_t QZMPointSize = 71;
constexpr uint32_t QZMClipPlane = 86;
constexpr uint32_t QZMClipPlaneMask = 182;
constexpr uint32_t QZMInstanceID = 184;
constexpr uint32_t QZMViewID = 186;
constexpr uint32_t QZMPrimIDBase = 201;
constexpr uint32_t QZMPrimIDVsIn = 202;

constexpr uint32_t DotBuiltinFunction = 29;
constexpr uint32_t PointsPrimitive = 21;
constexpr uint32_t WritesMemoryFact = 0x80;
constexpr uint32_t FlatInterpolation = 0x4;
constexpr float LargestPointSize = 511.0f;
// The clipper's copies of the clip distances (gl_QZMClipPlane) have the
// output slots 66 to 73, a plane each; the named slots follow.
constexpr uint32_t ClipSlots = 8;

uint32_t driverSetting(const AST_Translator &T, unsigned Word) {
  const GLSLCompilerData *Data = compilerData(T);
  return Data ? Data->driverWords[Word] : 0;
}

bool isDesktop(const AST_Translator &T) {
  const GLSLCompilerData *Data = compilerData(T);
  return !Data || Data->languageProfile == 0;
}

// The element count of the array a built-in's storage holds (0 for none).
uint32_t storageArraySize(Value *Storage) {
  if (!Storage || !Storage->getType()->isPointerTy())
    return 0;
  auto *Array = dyn_cast<ArrayType>(getPointerElementType(Storage->getType()));
  return Array ? uint32_t(Array->getNumElements()) : 0;
}

// Whether an ES stage with no point size of its own gets 1.0.
bool needsDefaultPointSize(const AST_Translator &T) {
  bool WritesMemory = T.moduleFlags->factFlags & WritesMemoryFact;
  bool DrawsPoints = driverSetting(T, GLSL_DRIVER_OUTPUT_PRIMITIVE) == PointsPrimitive;
  switch (T.shaderType) {
  case 3:
    return uint64_t(driverSetting(T, GLSL_DRIVER_GEOMETRY_OUTPUT_VERTEX_LIMIT)) * 5 <= 1024 &&
           (WritesMemory || DrawsPoints);
  case 5:
    return WritesMemory || DrawsPoints || driverSetting(T, GLSL_DRIVER_TESS_POINT_MODE) & 0xFF;
  default:
    return WritesMemory;
  }
}

// The value a built-in's storage holds, at the insertion point.
// Element Index of an array built-in; a padded element is a struct whose
// first member holds the value.
Value *elementAddress(AST_Translator &T, Value *Array, uint32_t Index) {
  Value *Indices[] = {T.builder.getInt32(0), T.builder.getInt32(Index), T.builder.getInt32(0)};
  auto *Element = dyn_cast<ArrayType>(getPointerElementType(Array->getType()));
  bool Padded = Element && Element->getElementType()->isStructTy();
  return T.emitRecordedInstruction(Array, makeArrayRef(Indices, Padded ? 3 : 2), "");
}

// Whether a call may emit a vertex: a call of a shader's own function
// may, the hardware's operations and LLVM's intrinsics other than the
// emits (Emits) do not.
bool mayEmit(const CallInst &Call, const SmallPtrSetImpl<Value *> &Emits) {
  if (Emits.count(&Call))
    return true;
  const Function *Callee = Call.getCalledFunction();
  return !Callee || !(Callee->isIntrinsic() || Callee->getName().startswith("VEM::"));
}

// Whether the code from From on, to the end of its block, emits no vertex
// and ends the shader at a return of main (MainReturns): what it writes
// reaches no vertex. A user function's return goes back to a caller that
// may emit again.
bool reachesOnlyReturn(Instruction *From, const SmallPtrSetImpl<Value *> &Emits,
                       ArrayRef<ReturnInst *> MainReturns) {
  for (Instruction *I = From; I; I = I->getNextNode())
    if (auto *Call = dyn_cast<CallInst>(I); Call && mayEmit(*Call, Emits))
      return false;
  auto *Exit = dyn_cast_or_null<ReturnInst>(From->getParent()->getTerminator());
  return Exit && is_contained(MainReturns, Exit);
}

} // namespace

bool AST_Translator::finishPositionAndPointSize() {
  if (!findBuiltinValue(bivar::Position)) {
    Value *Position = getBuiltinVariable(bivar::Position, 0);
    if (!Position || !anchorInPrologue({Position}))
      return false;
  }
  for (ReturnInst *Exit : mainReturns) {
    fixPointSize(Exit);
    if (hasError)
      return false;
  }
  return true;
}

void AST_Translator::fixPointSize(Instruction *Exit) {
  if (isDesktop(*this)) {
    // The shader's and the application's point sizes are chosen between
    // later; here they are only kept alive, once per shader.
    if (findBuiltinValue(QZMPointSize))
      return;
    Value *PointSize = findOrDeclareBuiltin(bivar::PointSize);
    Value *Application = getBuiltinVariable(QZMPointSize, 0);
    Value *Enable = getBuiltinVariable(QZMPointSizeEnable, 0);
    Value *Feedback = getBuiltinVariable(bivar::QZMTransformFeedbackPointSize, 0);
    if (PointSize && Application && Enable && Feedback)
      anchorInPrologue({Application, Enable, PointSize, Feedback});
    return;
  }

  Value *PointSize = findBuiltinValue(bivar::PointSize);
  IRBuilderBase::InsertPointGuard Guard(builder);
  if (PointSize && !PointSize->use_empty()) {
    // The value clamped is the one the shader left at this exit: a fresh
    // load, whatever earlier loads and stores there were.
    builder.SetInsertPoint(Exit);
    Value *Written = loadBuiltin(*this, PointSize);
    if (!Written->getType()->isFloatingPointTy()) {
      failWithInternalError();
      return;
    }
    Constant *Largest = ConstantFP::get(Written->getType(), LargestPointSize);
    Value *Small = builder.CreateFCmpOLT(Written, Largest);
    storeValue(builder.CreateSelect(Small, Written, Largest), PointSize, false);
    return;
  }
  if (!needsDefaultPointSize(*this))
    return;
  if (!PointSize)
    PointSize = getBuiltinVariable(bivar::PointSize, 0);
  if (!PointSize)
    return;
  builder.SetInsertPoint(Exit);
  storeValue(ConstantFP::get(getPointerElementType(PointSize->getType()), 1.0), PointSize, false);
}

bool AST_Translator::writeClipDistances() {
  defineClipDistances({});
  SmallVector<WeakVH, 2> Exits(mainReturns.begin(), mainReturns.end());
  return writeClipDistances(Exits);
}

void AST_Translator::defineClipDistances(ArrayRef<WeakVH> EmittedVertices) {
  Value *Distances = findBuiltinValue(bivar::ClipDistance);
  const uint32_t Count = storageArraySize(Distances);
  if (!Count)
    return;
  IRBuilderBase::InsertPointGuard Guard(builder);
  auto ZeroAll = [&] {
    for (uint32_t J = 0; J < Count && !hasError; ++J) {
      Value *Target = elementAddress(*this, Distances, J);
      Type *Element = getPointerElementType(Target->getType());
      if (!Element->isFloatingPointTy()) {
        failWithInternalError();
        return;
      }
      storeValue(ConstantFP::get(Element, 0.0), Target, false);
    }
  };
  {
    PrologueInsertPoint Place(*this, false, AllPrologue);
    ZeroAll();
  }
  SmallPtrSet<Value *, 4> Emits;
  for (const WeakVH &Point : EmittedVertices)
    Emits.insert(Point);
  for (const WeakVH &Point : EmittedVertices) {
    auto *Emit = dyn_cast_or_null<Instruction>(Point);
    Instruction *Next = Emit ? Emit->getNextNode() : nullptr;
    if (!Next || hasError || reachesOnlyReturn(Next, Emits, mainReturns))
      continue;
    builder.SetInsertPoint(Next);
    ZeroAll();
  }
}

bool AST_Translator::writeClipDistances(ArrayRef<WeakVH> EmissionPoints) {
  Value *Distances = findBuiltinValue(bivar::ClipDistance);
  Value *ClipVertex = findBuiltinValue(bivar::ClipVertex);
  if (!Distances && !ClipVertex)
    return true;
  uint32_t Count =
      Distances ? storageArraySize(Distances) : driverSetting(*this, GLSL_DRIVER_MAX_CLIP_PLANES);
  if (!Distances && Count > ClipSlots) {
    // The copies past the clip slots would take the layer's and the
    // viewport's.
    InfoLogAddError(state ? state->infoLog : nullptr,
                    "Shader clips against more than %u clip planes, more than the clip slots "
                    "hold.\n",
                    ClipSlots);
    hasError = 1;
    return false;
  }
  Value *Mask = findOrDeclareBuiltin(QZMClipPlaneMask, int32_t(Count));
  Value *Planes = Mask ? findOrDeclareBuiltin(QZMClipPlane, int32_t(Count)) : nullptr;
  Value *UserPlanes =
      Planes && !Distances ? findOrDeclareBuiltin(bivar::ClipPlane, int32_t(Count)) : nullptr;
  if (!Mask || !Planes || (!Distances && !UserPlanes))
    return false;
  // Only as many planes as every array holds.
  Count = std::min(Count, storageArraySize(Planes));
  if (UserPlanes)
    Count = std::min(Count, storageArraySize(UserPlanes));

  for (const WeakVH &Point : EmissionPoints) {
    auto *Exit = dyn_cast_or_null<Instruction>(Point);
    if (!Exit)
      continue;
    builder.SetInsertPoint(Exit);
    Value *Vertex = Distances ? nullptr : loadBuiltin(*this, ClipVertex);
    Value *Enabled = loadBuiltin(*this, Mask);
    if (!Enabled->getType()->isIntegerTy(32)) {
      failWithInternalError();
      return false;
    }
    for (uint32_t J = 0; J < Count; ++J) {
      Value *Distance = nullptr;
      if (Distances) {
        Distance = loadBuiltin(*this, elementAddress(*this, Distances, J));
      } else {
        Value *Plane = loadBuiltin(*this, elementAddress(*this, UserPlanes, J));
        Function *Dot = declareBuiltinIntrinsic(*module, DotBuiltinFunction, builder.getFloatTy(),
                                                {Vertex->getType(), Plane->getType()}, false, 0);
        if (!Dot) {
          failWithInternalError();
          return false;
        }
        Distance = builder.CreateCall(Dot, {Vertex, Plane});
      }
      Value *Target = elementAddress(*this, Planes, J);
      if (!Distance->getType()->isFloatingPointTy() ||
          Distance->getType() != getPointerElementType(Target->getType())) {
        failWithInternalError();
        return false;
      }
      Value *Bit = builder.CreateAnd(Enabled, builder.getInt32(1u << J));
      Value *On = builder.CreateICmpNE(Bit, builder.getInt32(0));
      Value *Written =
          builder.CreateSelect(On, Distance, ConstantFP::get(Distance->getType(), 1.0));
      storeValue(Written, Target, false);
    }
  }
  return true;
}

void VertexASTTranslator::emitStageBuiltins() {
  Value *Instance = findBuiltinValue(bivar::InstanceID);
  Value *View = findBuiltinValue(bivar::ViewID);
  const GLSLCompilerData *Data = compilerData(*this);
  int32_t Views = Data ? Data->layout.viewCount : -1;
  bool Multiview = Views >= 2;
  // No view count (-1), and 0, which would divide by zero, mean one view.
  if (Views < 1)
    Views = 1;
  if (!Multiview)
    Multiview = View != nullptr;

  if (Instance || View || Multiview) {
    Value *HardwareInstance = findOrDeclareBuiltin(QZMInstanceID);
    Value *ViewCopy = Multiview ? findOrDeclareBuiltin(QZMViewID) : nullptr;
    if (!HardwareInstance || (Multiview && !ViewCopy))
      return;
    PrologueInsertPoint Place(*this, false, AllPrologue);
    Value *Number = loadBuiltin(*this, HardwareInstance);
    Type *Id = Number->getType();
    if (!Id->isIntegerTy(32) || (Instance && valueType(Instance) != Id) ||
        (View && (valueType(View) != Id || valueType(ViewCopy) != Id))) {
      failWithInternalError();
      return;
    }
    if (!Multiview) {
      if (Instance)
        storeValue(Number, Instance, false);
    } else {
      Value *Count = builder.getInt32(uint32_t(Views));
      if (Instance)
        storeValue(builder.CreateUDiv(Number, Count), Instance, false);
      if (View) {
        storeValue(builder.CreateURem(Number, Count), View, false);
        storeValue(loadBuiltin(*this, View), ViewCopy, false);
      }
    }
  }
  if (hasError)
    return;

  if (!finishPositionAndPointSize())
    return;
  if (!writeClipDistances() || hasError)
    return;

  Value *Base = getBuiltinVariable(QZMPrimIDBase, 0);
  Value *Input = Base ? getBuiltinVariable(QZMPrimIDVsIn, 0) : nullptr;
  FullySpecifiedType *OutputRecord = nullptr;
  Value *Output = Input ? getBuiltinVariable(bivar::QZMPrimIDVsTeOut, 0) : nullptr;
  if (!Output || !anchorInPrologue({Base, Input, Output}))
    return;
  findBuiltinValue(bivar::QZMPrimIDVsTeOut, &OutputRecord);
  if (OutputRecord)
    OutputRecord->codegen.qualifierFlags |= FlatInterpolation;
}

} // namespace pxc
