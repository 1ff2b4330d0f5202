//===- PXRayTracingCalls.cpp - Ray-tracing pseudo-calls -------------------===//
//
// Rays live in ray memory (register kind 29), addressed by a constant
// offset and an optional index; their fields are fixed registers of kind 30
// named by the text after "VEM::RayLoad"/"VEM::RayStore". Payloads and
// callable data travel in temporaries whose first component the back end
// is handed with their size.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXGraphicsCallTranslator.h"

#include "pxwriter/FixedRegisterOperands.h"
#include "pxwriter/PXCallArguments.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Turns ray-tracing calls into writer instructions. Each translator resolves the call's first two
// arguments to a ray-memory operand, then adds what its opcode needs: a field register picked by
// name, a word number, or a data operand with its size. Helper moves go into the same instruction
// list as the instruction that uses them, so operands have to be prepared before that instruction
// is appended.
enum : uint32_t {
  OpRayFieldLoad = 333,
  OpRayFieldStore = 334,
  OpUserDataRead = 336,
  OpTraceRay = 337,
  OpUserDataWrite = 338,
  OpCallShader = 339,
};

// Ray fields by name, tested as prefixes in this order (a name before the
// names it begins), with their position in the fixed-register table.
struct RayField {
  const char *name;
  unsigned position;
};
// CandidateType has to stay ahead of CandidateT, and CommittedType ahead of CommittedT: the
// shorter name is a prefix of the longer, so in the other order CandidateType would get position
// 75 instead of 74.
constexpr RayField RayFields[] = {
    {"AccelerationStructure", 69},
    {"CandidateGeometryIndex", 70},
    {"CandidateInstanceIndex", 71},
    {"CandidateIsOpaque", 72},
    {"CandidatePrimitiveIndex", 73},
    {"CandidateType", 74},
    {"CandidateT", 75},
    {"CommittedGeometryIndex", 76},
    {"CommittedInstanceIndex", 77},
    {"CommittedIsOpaque", 78},
    {"CommittedPrimitiveIndex", 79},
    {"CommittedType", 80},
    {"CommittedT", 81},
    {"CullMask", 82},
    {"Flags10bits", 88},
    {"HitT", 84},
    {"LaunchId", 85},
    {"LaunchSize", 86},
    {"NonCommittedT", 87},
    {"RId", 92},
    {"Status", 91},
    {"Tmax", 89},
    {"Tmin", 90},
    {"TriangleHitKind", 83},
    {"UVBarycentric", 93},
    {"WorldDirection", 94},
};
// Any other name: the world origin.
constexpr unsigned OtherRayFieldPosition = 95;

} // namespace

const PXOperand *getRayFieldOperand(StringRef Name) {
  // Text after a matching field name is ignored, and a name that matches no entry is not reported
  // but takes the fallback position.
  for (const RayField &F : RayFields)
    if (Name.startswith(F.name))
      return getFixedRegisterOperand(F.position);
  return getFixedRegisterOperand(OtherRayFieldPosition);
}

const PXOperand *PXGraphicsCallTranslator::getRayMemoryOperand(Value *Offset, Value *Index) {
  uint64_t Raw = 0;
  uint32_t A = readConstantValue(Offset, Raw) ? clampToWord(Raw) : 0;
  const PXOperand *Q = Index ? writer.getOperand(Index) : nullptr;
  // An immediate index is folded into the register number, so offset 8 with index 4 becomes plain
  // register 12. Another index stays an operand and makes the access an indexed one. If neither
  // offset nor index remains, the fixed base operand serves and no new one is made.
  if (Q && Q->isImmediate()) {
    A += Q->registerNumber;
    Q = nullptr;
  }
  if (A == 0 && !Q)
    return getFixedRegisterOperand(FRP_RayMemoryBase);
  PXOperand M;
  M.registerKind = 29;
  M.dataType = PXDT_UInt32;
  M.registerNumber = A;
  M.pointerClass = Q ? PXPC_OperandStorage : PXPC_None;
  M.indexOperand = Q;
  return newOperand(M);
}

const PXOperand *PXGraphicsCallTranslator::rayDataOperand(Value *V, uint32_t &Count) {
  Count = writer.getTypeSizeInfo().getNumDwords(V->getType());
  const PXOperand *Data = writer.getOperand(V);
  // The instruction is handed a temporary, so data of another register kind is copied into one
  // first. Count carries the full size to the caller, because the one-component view returned
  // below no longer shows it.
  if (Data->registerKind != PXRK_Temp) {
    const PXOperand *T = factory.newTempOperand(Data->dataType, Count);
    insts.appendMove(Data)->destination = T;
    Data = T;
  }
  return factory.viewWithCount(Data, 1, 0);
}

void PXGraphicsCallTranslator::translateUserData(CallInst &CI, bool Write) {
  const PXOperand *M = getRayMemoryOperand(CI.getArgOperand(0), CI.getArgOperand(1));
  Value *Data = Write ? CI.getArgOperand(3) : &CI;
  const PXOperand *D = writer.getOperand(Data);
  uint32_t N = writer.getTypeSizeInfo().getNumDwords(Data->getType());
  uint32_t Opcode = Write ? OpUserDataWrite : OpUserDataRead;
  auto Emit = [&](const PXOperand *Word, uint32_t I) {
    const PXOperand *Component = factory.componentOrSelf(D, I);
    if (Write)
      insts.appendPlain(Opcode, {M, Word, Component});
    else
      insts.appendPlain(Opcode, {M, Word})->destination = Component;
  };
  uint64_t First = 0;
  // With a constant start each word number is an immediate: start 5 and three words give 5, 6 and
  // 7.
  if (readConstantArgument(CI, 2, First)) {
    uint32_t E = clampToWord(First);
    for (uint32_t I = 0; I < N; ++I)
      Emit(factory.getRegisterOperand(E + I, PXDT_UInt32), I);
    return;
  }
  // The running word number needs a temporary of its own because it is incremented in place;
  // adding to the argument's operand would change the value for its other users.
  const PXOperand *Index = factory.newTempOperand(PXDT_UInt32, 1);
  insts.appendMove(writer.getOperand(CI.getArgOperand(2)))->destination = Index;
  for (uint32_t I = 0; I < N; ++I) {
    Emit(Index, I);
    insts.appendPlain(PXOp_Add, {Index, factory.getRegisterOperand(1, PXDT_UInt32)})->destination =
        Index;
  }
}

void PXGraphicsCallTranslator::translateRayField(CallInst &CI, StringRef Identifier, bool Store) {
  // 13 and 12 are the lengths of VEM::RayStore and VEM::RayLoad, so VEM::RayLoadTmin leaves Tmin,
  // which selects position 90.
  StringRef Name = Identifier.drop_front(Store ? 13 : 12);
  const PXOperand *M = getRayMemoryOperand(CI.getArgOperand(0), CI.getArgOperand(1));
  if (Store)
    insts.appendPlain(OpRayFieldStore,
                      {writer.getOperand(CI.getArgOperand(2)), M, getRayFieldOperand(Name)});
  else
    insts.appendPlain(OpRayFieldLoad, {M, getRayFieldOperand(Name)})->destination =
        writer.getOperand(&CI);
}

void PXGraphicsCallTranslator::translateTraceRay(CallInst &CI) {
  const PXOperand *M = getRayMemoryOperand(CI.getArgOperand(0), CI.getArgOperand(1));
  uint32_t N = 0;
  // Fetched before the trace is appended, because this may append the move that fills the
  // payload's temporary. The sources are then the ray memory, arguments 2 to 11, the payload's
  // size and the payload, 13 in total.
  const PXOperand *Payload = rayDataOperand(CI.getArgOperand(12), N);
  SmallVector<const PXOperand *, 13> Sources{M};
  for (unsigned I = 2; I <= 11; ++I)
    Sources.push_back(writer.getOperand(CI.getArgOperand(I)));
  Sources.push_back(factory.getRegisterOperand(N, PXDT_UInt32));
  Sources.push_back(Payload);
  insts.appendPlain(OpTraceRay, Sources);
}

void PXGraphicsCallTranslator::translateCallShader(CallInst &CI) {
  const PXOperand *M = getRayMemoryOperand(CI.getArgOperand(0), CI.getArgOperand(1));
  uint32_t N = 0;
  const PXOperand *Data = rayDataOperand(CI.getArgOperand(3), N);
  insts.appendPlain(OpCallShader, {M, writer.getOperand(CI.getArgOperand(2)),
                                   factory.getRegisterOperand(N, PXDT_UInt32), Data});
}

} // namespace pxc
