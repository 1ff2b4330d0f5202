//===- EvalStandIn.cpp - Stand-in back end: KLDStandIn* run calls ---------===//
#include "PolyvexEvaluator.h"
#include "testing/kld_standin_eval.h"

#include <cstring>
#include <memory>
#include <new>

using namespace zyt_standin;

struct KLDStandInWorkItem {
  EvalProgram Program;
  EvalMemory Memory;
  std::unique_ptr<EvalWorkItem> Item; // null when the records cannot be run
  std::string Error;
};

extern "C" {

KLDStandInWorkItem *KLDStandInCreateWorkItem(const PolyvexInst *First) {
  auto *W = new (std::nothrow) KLDStandInWorkItem;
  if (!W)
    return nullptr;
  if (W->Program.build(First, W->Error))
    W->Item.reset(new (std::nothrow) EvalWorkItem(W->Program, W->Memory));
  else
    W->Error = "bad records: " + W->Error;
  return W;
}

void KLDStandInDestroyWorkItem(KLDStandInWorkItem *W) { delete W; }

void KLDStandInSetRegister(KLDStandInWorkItem *W, uint32_t Kind, uint32_t Bank, uint32_t Number,
                           uint32_t Channel, uint32_t Value) {
  if (W && W->Item && Channel < 4)
    W->Item->setRegister(Kind, Bank, Number, Channel, Value);
}

uint32_t KLDStandInGetRegister(const KLDStandInWorkItem *W, uint32_t Kind, uint32_t Bank,
                               uint32_t Number, uint32_t Channel) {
  if (!W || !W->Item || Channel >= 4)
    return 0;
  return W->Item->getRegister(Kind, Bank, Number, Channel);
}

int KLDStandInMapGlobal(KLDStandInWorkItem *W, uint64_t Address, void *Bytes, size_t Size) {
  return W && W->Memory.mapGlobal(Address, Bytes, Size) ? 0 : -1;
}

int KLDStandInWriteLocal(KLDStandInWorkItem *W, uint32_t Bank, uint32_t Offset, const void *Bytes,
                         size_t Size) {
  uint8_t *Target = W ? W->Memory.local(Bank, Offset, Size) : nullptr;
  if (!Target)
    return -1;
  std::memcpy(Target, Bytes, Size);
  return 0;
}

int KLDStandInReadLocal(KLDStandInWorkItem *W, uint32_t Bank, uint32_t Offset, void *Bytes,
                        size_t Size) {
  uint8_t *Source = W ? W->Memory.local(Bank, Offset, Size) : nullptr;
  if (!Source)
    return -1;
  std::memcpy(Bytes, Source, Size);
  return 0;
}

int KLDStandInRun(KLDStandInWorkItem *W, uint64_t MaxSteps, int StopAtBarrier) {
  if (!W || !W->Item)
    return KLD_STANDIN_BAD_RECORDS;
  switch (W->Item->run(MaxSteps, StopAtBarrier != 0)) {
  case EvalStatus::Finished:
    return KLD_STANDIN_FINISHED;
  case EvalStatus::AtBarrier:
    return KLD_STANDIN_AT_BARRIER;
  case EvalStatus::StepLimit:
    return KLD_STANDIN_STEP_LIMIT;
  default:
    return KLD_STANDIN_FAULT;
  }
}

const char *KLDStandInRunMessage(const KLDStandInWorkItem *W) {
  if (!W)
    return "no work-item";
  if (!W->Item)
    return W->Error.c_str();
  return W->Item->message().c_str();
}

uint64_t KLDStandInRunSteps(const KLDStandInWorkItem *W) {
  return W && W->Item ? W->Item->steps() : 0;
}

int KLDStandInRunsOpcode(uint32_t Opcode) { return evalKindOf(Opcode) != EvalKind::Unknown; }
}
