// The rule macro of the parameter checks: a broken rule is logged with its
// message and rejects the record, and the check goes on to the next rule.
#pragma once

#include "logger/logger.h"

#define TIDE6_RULE(broken, ...)                                                                    \
  do {                                                                                             \
    if (broken) {                                                                                  \
      LOGIC_LOG(kLogError, __VA_ARGS__);                                                           \
      rejected = true;                                                                             \
    }                                                                                              \
  } while (0)

#define TIDE6_CHECK_RESULT (rejected ? kCodecStatusInvalidParam : kCodecStatusSuccess)
