// The builders write only into the caller's buffers: no heap allocation on
// the success path of any command.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "command_cases.h"

// The replacements below pair malloc with free; GCC cannot see that the
// replaced operator new is the one in use.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void *operator new(std::size_t size) {
  if (g_counting.load())
    ++g_allocations;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

using namespace mivo_test;

namespace {

TEST(NoAllocationTest, GenerationAndAnalysisAllocateNothing) {
  // The counter itself sees allocations.
  g_allocations = 0;
  g_counting = true;
  ::operator delete(::operator new(sizeof(int))); // a direct call cannot be elided
  g_counting = false;
  ASSERT_EQ(g_allocations.load(), 1);

  std::vector<uint32_t> mirror(512, 0);
  for (const CoreCase &core : HardwareCores()) {
    for (const CommandCase &command : core.commands) {
      SCOPED_TRACE(std::string(core.name) + " cmd_type " + std::to_string(command.cmd_type));
      ProgramBuffers buffers(std::vector<uint32_t>(command.words, 16), 1024, 256);
      cmd_layer_info_msg info = Info(core, command.cmd_type);
      g_allocations = 0;
      g_counting = true;
      bool generated = generate_render_cmd(info, &buffers.msg);
      buffers.msg.cmd_buffer = mirror.data();
      buffers.msg.cmd_buffer_size = 512;
      bool analysed = analysis_render_cmd(info, &buffers.msg);
      g_counting = false;
      EXPECT_TRUE(generated);
      EXPECT_TRUE(analysed);
      EXPECT_EQ(g_allocations.load(), 0);
    }
  }
}

} // namespace
