//===- kld_standin_names.h - Names of the stand-in's opcodes ------*- C -*-===//
//
// The listing tools name each opcode by the mnemonic of the back end's own
// opcode table, so that the two never disagree.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

#ifdef __cplusplus
extern "C" {
#endif

// The opcode's mnemonic ("add", "ld.g"), or null for an opcode the back end
// does not know.
KLD_EXPORT const char *KLDStandInOpcodeMnemonic(uint32_t opcode);

#ifdef __cplusplus
}
#endif
