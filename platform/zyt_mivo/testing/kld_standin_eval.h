//===- kld_standin_eval.h - Running records in the stand-in ------*- C -*-===//
//
// Test calls of the stand-in back end that run a kernel's instruction
// records for one work-item: set registers and memory, run, read the
// results back. What each opcode does is listed in the stand-in's
// EvalOpcodes.def; a run stops with a message at an opcode it has no
// meaning for, at a fault of the program and at the step limit.
//
// Only tests include this header; the product's headers do not declare
// these calls.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KLDStandInWorkItem KLDStandInWorkItem;

enum {
  KLD_STANDIN_FINISHED = 0,    // the entry function returned
  KLD_STANDIN_FAULT = 1,       // see KLDStandInRunMessage
  KLD_STANDIN_STEP_LIMIT = 2,  // still running after the step limit
  KLD_STANDIN_AT_BARRIER = 3,  // stopped just after a barrier (when asked)
  KLD_STANDIN_BAD_RECORDS = 4, // the records cannot be run (message says why)
};

// A work-item over the records linked from First (a kernel's insts). The
// records must stay alive while it does. Never null; a work-item over
// records that cannot be run answers KLD_STANDIN_BAD_RECORDS to every run.
KLD_EXPORT KLDStandInWorkItem *KLDStandInCreateWorkItem(const PolyvexInst *First);
KLD_EXPORT void KLDStandInDestroyWorkItem(KLDStandInWorkItem *Item);

// One channel (0-3) of a register. Kinds 12 and 23 count words: use
// channel 0 of register number + component. The word is a value, as the
// driver writes uniforms: a float's bits (a half operand reads it rounded
// to half) or an integer.
KLD_EXPORT void KLDStandInSetRegister(KLDStandInWorkItem *Item, uint32_t kind, uint32_t bank,
                                      uint32_t number, uint32_t channel, uint32_t value);
// The same for a word that holds a half's encoding in its low 16 bits, as
// the driver passes a half kernel argument.
KLD_EXPORT void KLDStandInSetHalfRegister(KLDStandInWorkItem *Item, uint32_t kind, uint32_t bank,
                                          uint32_t number, uint32_t channel, uint32_t bits);
KLD_EXPORT uint32_t KLDStandInGetRegister(const KLDStandInWorkItem *Item, uint32_t kind,
                                          uint32_t bank, uint32_t number, uint32_t channel);

// Makes Size bytes of caller memory the global memory at Address (no
// overlap with an earlier mapping). Returns 0, or -1 when refused.
KLD_EXPORT int KLDStandInMapGlobal(KLDStandInWorkItem *Item, uint64_t address, void *bytes,
                                   size_t size);
// Copies to and from local buffer Bank. Returns 0, or -1 past the limit.
KLD_EXPORT int KLDStandInWriteLocal(KLDStandInWorkItem *Item, uint32_t bank, uint32_t offset,
                                    const void *bytes, size_t size);
KLD_EXPORT int KLDStandInReadLocal(KLDStandInWorkItem *Item, uint32_t bank, uint32_t offset,
                                   void *bytes, size_t size);

// Runs at most maxSteps records; stopAtBarrier stops just after a barrier.
// A later call goes on where the last one stopped.
KLD_EXPORT int KLDStandInRun(KLDStandInWorkItem *Item, uint64_t maxSteps, int stopAtBarrier);
// Why the last run stopped ("" when it finished); valid until the next run.
KLD_EXPORT const char *KLDStandInRunMessage(const KLDStandInWorkItem *Item);
// Records run so far.
KLD_EXPORT uint64_t KLDStandInRunSteps(const KLDStandInWorkItem *Item);
// 1 when the evaluator has a meaning for the opcode.
KLD_EXPORT int KLDStandInRunsOpcode(uint32_t opcode);

// A work-group: WorkItems work-items over the same records, sharing global
// and local memory. Set each work-item's registers through
// KLDStandInGroupWorkItem (owned by the group); memory calls on any of them
// reach the group's memory.
typedef struct KLDStandInGroup KLDStandInGroup;
KLD_EXPORT KLDStandInGroup *KLDStandInCreateGroup(const PolyvexInst *First, uint32_t workItems);
KLD_EXPORT void KLDStandInDestroyGroup(KLDStandInGroup *Group);
KLD_EXPORT KLDStandInWorkItem *KLDStandInGroupWorkItem(KLDStandInGroup *Group, uint32_t index);
// Runs the group phase by phase: every work-item in turn up to its next
// barrier (or its end), then the next phase; each work-item runs at most
// maxSteps records in all. A group some of whose work-items finish while
// others wait at a barrier faults.
KLD_EXPORT int KLDStandInRunGroup(KLDStandInGroup *Group, uint64_t maxSteps);
// Why the last group run stopped, naming the work-item ("" when finished).
KLD_EXPORT const char *KLDStandInGroupRunMessage(const KLDStandInGroup *Group);

#ifdef __cplusplus
}
#endif
