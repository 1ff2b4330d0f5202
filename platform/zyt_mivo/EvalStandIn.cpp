//===- EvalStandIn.cpp - Stand-in back end: KLDStandIn* run calls ---------===//
#include "PolyvexEvaluator.h"
#include "testing/kld_standin_eval.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace zyt_standin;

// Runs evaluator programs behind C functions that work on opaque handles. A single work-item
// handle owns its program and memory, while a group handle owns one program and one memory that
// its items share through GroupMemory. A caller creates a handle, seeds registers and memory, runs
// it, reads results back and destroys it. When the records do not build, Item stays null: register
// calls then do nothing, and a run returns the bad-records status with the reason in Error.
// KLDStandInRunGroup takes its items from barrier to barrier in phases.
struct KLDStandInWorkItem {
  EvalProgram Program;
  EvalMemory Memory;
  // A work-item of a group uses the group's memory instead of its own.
  EvalMemory *GroupMemory = nullptr;
  std::unique_ptr<EvalWorkItem> Item; // null when the records cannot be run
  std::string Error;

  // The mapping and local-buffer calls go through here, so using them on one item of a group
  // changes what the whole group sees.
  EvalMemory &memory() { return GroupMemory ? *GroupMemory : Memory; }
};

// Items comes after Program and Memory because members are destroyed in reverse order: the items
// go first, while what they were built on still exists.
struct KLDStandInGroup {
  EvalProgram Program;
  EvalMemory Memory;
  std::vector<std::unique_ptr<KLDStandInWorkItem>> Items;
  std::string Error;
  std::string Message;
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
  // registerKey() keeps just the low two bits of a channel, so channel 4 would overwrite channel 0
  // without this bound.
  if (W && W->Item && Channel < 4)
    W->Item->setRegister(Kind, Bank, Number, Channel, Value);
}

void KLDStandInSetHalfRegister(KLDStandInWorkItem *W, uint32_t Kind, uint32_t Bank, uint32_t Number,
                               uint32_t Channel, uint32_t Bits) {
  if (W && W->Item && Channel < 4)
    W->Item->setHalfRegister(Kind, Bank, Number, Channel, Bits);
}

uint32_t KLDStandInGetRegister(const KLDStandInWorkItem *W, uint32_t Kind, uint32_t Bank,
                               uint32_t Number, uint32_t Channel) {
  // A 0 can also be a register that was never written, so callers cannot tell a refused call by
  // the value.
  if (!W || !W->Item || Channel >= 4)
    return 0;
  return W->Item->getRegister(Kind, Bank, Number, Channel);
}

int KLDStandInMapGlobal(KLDStandInWorkItem *W, uint64_t Address, void *Bytes, size_t Size) {
  return W && W->memory().mapGlobal(Address, Bytes, Size) ? 0 : -1;
}

int KLDStandInWriteLocal(KLDStandInWorkItem *W, uint32_t Bank, uint32_t Offset, const void *Bytes,
                         size_t Size) {
  uint8_t *Target = W ? W->memory().local(Bank, Offset, Size) : nullptr;
  if (!Target)
    return -1;
  std::memcpy(Target, Bytes, Size);
  // Raw bytes say nothing about half encodings. Marks left by earlier half writes must go, or a
  // half operand would decode the new words by their low 16 bits.
  W->memory().clearLocalForms(Bank, Offset, Size);
  return 0;
}

int KLDStandInReadLocal(KLDStandInWorkItem *W, uint32_t Bank, uint32_t Offset, void *Bytes,
                        size_t Size) {
  uint8_t *Source = W ? W->memory().local(Bank, Offset, Size) : nullptr;
  if (!Source)
    return -1;
  std::memcpy(Bytes, Source, Size);
  return 0;
}

// MaxSteps limits this call alone. After a barrier or step-limit status, another call resumes at
// the next record.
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

KLDStandInGroup *KLDStandInCreateGroup(const PolyvexInst *First, uint32_t WorkItems) {
  auto *G = new (std::nothrow) KLDStandInGroup;
  if (!G)
    return nullptr;
  bool Built = G->Program.build(First, G->Error);
  if (!Built)
    G->Error = "bad records: " + G->Error;
  // Items are made even when the build failed, so a caller can still fetch one and read the build
  // error from it.
  for (uint32_t I = 0; I < WorkItems; ++I) {
    auto W = std::make_unique<KLDStandInWorkItem>();
    W->GroupMemory = &G->Memory;
    if (Built)
      W->Item.reset(new (std::nothrow) EvalWorkItem(G->Program, G->Memory));
    else
      W->Error = G->Error;
    G->Items.push_back(std::move(W));
  }
  return G;
}

void KLDStandInDestroyGroup(KLDStandInGroup *G) { delete G; }

KLDStandInWorkItem *KLDStandInGroupWorkItem(KLDStandInGroup *G, uint32_t Index) {
  return G && Index < G->Items.size() ? G->Items[Index].get() : nullptr;
}

int KLDStandInRunGroup(KLDStandInGroup *G, uint64_t MaxSteps) {
  if (!G || G->Items.empty() || !G->Items[0]->Item) {
    if (G)
      G->Message = G->Items.empty() ? "no work-items" : G->Error;
    return KLD_STANDIN_BAD_RECORDS;
  }
  G->Message.clear();
  const size_t Count = G->Items.size();
  std::vector<bool> Finished(Count, false);
  // With two items and one barrier, phase 0 ends with both waiting and phase 1 with both finished.
  // If one finishes in phase 0 while the other waits, Done is 1 of 2 and the group faults.
  for (uint64_t Phase = 0;; ++Phase) {
    size_t AtBarrier = 0, Done = 0;
    for (size_t I = 0; I < Count; ++I) {
      if (Finished[I]) {
        ++Done;
        continue;
      }
      KLDStandInWorkItem *W = G->Items[I].get();
      // steps() adds up over phases, so MaxSteps is each item's budget for the whole run: with 100
      // allowed and 30 used before a barrier, the next phase may use 70.
      uint64_t Used = W->Item->steps();
      if (Used >= MaxSteps) {
        G->Message = "work-item " + std::to_string(I) + ": still running after the step limit";
        return KLD_STANDIN_STEP_LIMIT;
      }
      int Status = KLDStandInRun(W, MaxSteps - Used, 1);
      if (Status == KLD_STANDIN_FINISHED) {
        Finished[I] = true;
        ++Done;
      } else if (Status == KLD_STANDIN_AT_BARRIER) {
        ++AtBarrier;
      } else {
        G->Message = "work-item " + std::to_string(I) + ": " + KLDStandInRunMessage(W);
        return Status;
      }
    }
    if (Done == Count)
      return KLD_STANDIN_FINISHED;
    // Every work-item of a group meets each barrier, or none does.
    if (Done != 0) {
      G->Message = "phase " + std::to_string(Phase) + ": " + std::to_string(AtBarrier) +
                   " work-items wait at a barrier that " + std::to_string(Done) +
                   " finished without";
      return KLD_STANDIN_FAULT;
    }
  }
}

// The text lives in the group: the next KLDStandInRunGroup() call may change it, and destroying
// the group frees it.
const char *KLDStandInGroupRunMessage(const KLDStandInGroup *G) {
  return G ? G->Message.c_str() : "no group";
}
}
