#include "spirv/model/BilSettings.h"

#include <atomic>

namespace pxc {

// Relaxed: the value is one word, written before compiles start and read
// on its own; nothing else is ordered by it.
static std::atomic<uint16_t> Settings{0};

uint16_t getBilSettings() { return Settings.load(std::memory_order_relaxed); }
void setBilSettings(uint16_t Value) { Settings.store(Value, std::memory_order_relaxed); }

} // namespace pxc
