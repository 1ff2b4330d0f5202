//===- BackendContext.h - Stand-in back end: the context record -*- C++ -*-===//
#pragma once

#include "kld_polyvex.h"

struct KLDPolyvexContext {
  uint32_t flags;
  KLDAllocCallback alloc;
  KLDFreeCallback release;
  void *user;
  KLDMessageCallback message;
};
