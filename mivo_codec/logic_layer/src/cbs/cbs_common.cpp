/*
 * Compares fields in list order with their inclusive bounds and stops at the first miss; an empty
 * list passes.
 */
#include "cbs/cbs_common.h"

namespace cbs {

bool CheckFieldRanges(const char *unit, const char *function, int line,
                      std::initializer_list<FieldRange> fields) {
  for (const FieldRange &field : fields) {
    if (field.value < field.min || field.value > field.max) {
      CLog(LogicLayerLogger(), kLogError, unit, function, line, field.format, field.value);
      return false;
    }
  }
  return true;
}

} // namespace cbs
