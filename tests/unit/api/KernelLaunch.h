// Placing a finalised OpenCL kernel's inputs, and a compiled shader's
// constant bank, in the stand-in's evaluator, as the runtime and the
// graphics driver would load them: shared by the end-to-end tests and the
// demo.
#pragma once

#include "kld_polyvex.h"
#include "ocl_compiler.h"
#include "testing/kld_standin_eval.h"

#include <cstdint>
#include <vector>

namespace pxc::test {

// The work-item values one work-group of Items at offset 0 reads, by the
// writer's value code (kind-10 entries): global size, local size, last local
// size, global offset, each x, y, z.
inline uint32_t workItemValue(uint32_t Code, uint32_t Items) {
  const uint32_t Dim = (Code - 1) % 3;
  switch ((Code - 1) / 3) {
  case 0: // global size
  case 1: // local size
  case 2: // local size of the last group
    return Dim == 0 ? Items : 1;
  default:
    return 0;
  }
}

// A constant block goes to the constant bank (kind 2, bank 18) whole, as
// the driver loads it; the words its mask leaves out are 0.
inline void placeConstantBank(KLDStandInWorkItem *W, const uint32_t *Words, uint32_t Count) {
  for (uint32_t Slot = 0; Words && Slot != Count; ++Slot)
    KLDStandInSetRegister(W, 2, 18, Slot / 4, Slot % 4, Words[Slot]);
}

// A compiled shader's constant bank, kept in its hardware program's
// description (nothing for a null program).
inline void placeShaderConstants(KLDStandInWorkItem *W, const PolyvexHwProgram *Hw) {
  const auto *D = Hw ? static_cast<const PolyvexHwDescription *>(Hw->description) : nullptr;
  if (D)
    placeConstantBank(W, D->constantWords, D->constantWordCount);
}

// A work item running a compiled shader's Records, with the constant bank
// of their hardware program Hw loaded, as the driver starts one.
inline KLDStandInWorkItem *createShaderWorkItem(const PolyvexInst *Records,
                                                const PolyvexHwProgram *Hw) {
  KLDStandInWorkItem *W = KLDStandInCreateWorkItem(Records);
  placeShaderConstants(W, Hw);
  return W;
}

// A work-group of Items running a compiled shader's Records, each work
// item with the constant bank of their hardware program Hw loaded.
inline KLDStandInGroup *createShaderGroup(const PolyvexInst *Records, uint32_t Items,
                                          const PolyvexHwProgram *Hw) {
  KLDStandInGroup *Group = KLDStandInCreateGroup(Records, Items);
  for (uint32_t I = 0; Group && I != Items; ++I)
    placeShaderConstants(KLDStandInGroupWorkItem(Group, I), Hw);
  return Group;
}

// Places every literal and argument register the first section lists, from
// the input map entry of its slot, the built-in values of work-item Item of
// a group of Items, and its local id. ArgWords holds each argument's words.
// False when the map names a built-in value of another kind than 10.
inline bool placeArguments(const ComputeKernel &K, KLDStandInWorkItem *W, uint32_t Item,
                           uint32_t Items, const std::vector<std::vector<uint32_t>> &ArgWords) {
  const auto &D = *static_cast<const PolyvexHwDescription *>(K.hwProgram.description);
  const auto *Map = static_cast<const OCLInputMapEntry *>(K.bindings);
  // The kernel's constant block goes to the constant bank; the listed
  // literals are its slots the code names.
  placeConstantBank(W, K.constData, K.constDwordCount);
  const PolyvexInputSection &S = D.sections[0];
  for (unsigned L : {KLD_LIST_LITERAL, KLD_LIST_ARGUMENT}) {
    uint32_t Bank = L == KLD_LIST_LITERAL ? 18 : 0;
    for (uint32_t I = 0; I != S.lists[L].count; ++I) {
      const PolyvexInputDescriptor &Desc = S.lists[L].entries[I];
      const OCLInputMapEntry &E = Map[K.fixedBindingCount + Desc.slot];
      uint32_t Value = E.kind == 1 ? ArgWords.at(E.index).at(E.subIndex) : E.index;
      KLDStandInSetRegister(W, 2, Bank, Desc.value / 4, Desc.value % 4, Value);
    }
  }
  const PolyvexInputList &Builtins = S.lists[KLD_LIST_BUILTIN];
  for (uint32_t I = 0; I != Builtins.count; ++I) {
    const PolyvexInputDescriptor &Desc = Builtins.entries[I];
    const OCLInputMapEntry &E = Map[K.fixedBindingCount + Desc.slot];
    if (E.kind != 10)
      return false;
    KLDStandInSetRegister(W, 2, 1, Desc.value / 4, Desc.value % 4, workItemValue(E.index, Items));
  }
  // The local id, x then y and z; the group id (local word 0 of buffer 1)
  // stays 0.
  KLDStandInSetRegister(W, 11, 0, 0, 0, Item);
  return true;
}

} // namespace pxc::test
