//===- CompiledShaderFree.cpp - Releasing an unpacked compiled shader -----===//
//
// What an entry holds besides its own block (strings, arrays, members) is
// the driver's to free through its entry-contents release; this file frees
// the blocks the reader made for the program itself.
//
//===----------------------------------------------------------------------===//
#include "shaderbinary/CompiledShader.h"
#include "shaderbinary/ProgramRecords.h"

#include "kld_polyvex.h"
#include "shader_binary.h"

using namespace pxc::qzmbs;

// Reaches its targets through pointers held in tracked blocks, so it must run before freeTracked
// gives those blocks back. Program needs both its Polyvex program and its interface table, as a
// successful readCompiledShader leaves it.
void pxc::qzmbs::releaseUntrackedParts(KLDPolyvexContext *Context, GLSLCompiledProgram *Program,
                                       QZMBSFreeCallback Release) {
  void *G = loadPointer(Program, PO_PolyvexProgram);
  if (auto *Hw = static_cast<PolyvexHwProgram *>(loadPointer(G, GO_HwProgram))) {
    KLDCleanupPolyvexHw(Context, Hw);
    Release(Hw);
    store<void *>(G, GO_HwProgram, nullptr);
  }
  void *T = loadPointer(Program, PO_InterfaceTable);
  Release(loadPointer(T, TO_DefaultCopy));
  store<void *>(T, TO_DefaultCopy, nullptr);
}

// Frees a program already handed to the caller, when the tracking stack is gone and each block has
// to be found by walking the structure. Contents go before the block that holds them, and the
// program block goes last because it holds the pointers to the rest.
extern "C" void QZMBS_FreeCompiledShader(const QZMBSReaderCallbacks *Callbacks,
                                         KLDPolyvexContext *Context, GLSLCompiledProgram *Program,
                                         void *Handle) {
  if (!Callbacks || !Callbacks->release)
    return;
  void *P = Program;
  // The handle goes first, while the kind can still be read from the program; without a program
  // the kind is passed as 0.
  if (Handle && Callbacks->variantKeyRelease)
    Callbacks->variantKeyRelease(Callbacks, P ? loadU32(P, PO_Kind) : 0, Handle);
  if (!P)
    return;
  QZMBSFreeCallback Release = Callbacks->release;
  auto ReleaseContents = [&](void *Entry) {
    if (Callbacks->entryContentsRelease)
      Callbacks->entryContentsRelease(Release, static_cast<GLSLInterfaceEntry *>(Entry));
  };
  if (void *T = loadPointer(P, PO_InterfaceTable)) {
    for (void *N = loadPointer(T, TO_Blocks); N;) {
      void *Next = loadPointer(N, BO_Next);
      // A shared block's entry lies inside the table's entry array. Releasing it here would free
      // an interior pointer and release its contents twice; the array loop below handles it.
      if (!load<uint8_t>(N, BO_Shared) && loadPointer(N, BO_Entry)) {
        ReleaseContents(loadPointer(N, BO_Entry));
        Release(loadPointer(N, BO_Entry));
      }
      Release(N);
      N = Next;
    }
    uint8_t *Entries = static_cast<uint8_t *>(loadPointer(T, TO_Entries));
    uint32_t Count = loadU32(T, TO_EntryCount);
    for (uint32_t I = 0; I < Count && Entries; ++I)
      ReleaseContents(Entries + size_t(I) * InterfaceEntryBytes);
    Release(Entries);
    Release(loadPointer(T, TO_DefaultCopy));
    Release(loadPointer(T, TO_Defaults));
    Release(loadPointer(T, TO_OutputLocations));
    Release(T);
  }
  Release(loadPointer(P, PO_OutputSlots));
  if (void *G = loadPointer(P, PO_PolyvexProgram)) {
    if (auto *Hw = static_cast<PolyvexHwProgram *>(loadPointer(G, GO_HwProgram))) {
      KLDCleanupPolyvexHw(Context, Hw);
      Release(Hw);
    }
    Release(G);
  }
  Release(loadPointer(P, PO_InfoLog));
  // The callback gets the address of the slot, not the pointer in it, so the program block must
  // still exist here.
  if (loadPointer(P, PO_Intermediate) && Callbacks->intermediateRelease)
    Callbacks->intermediateRelease(reinterpret_cast<GLSLIntermediate **>(at(P, PO_Intermediate)));
  Release(P);
}
