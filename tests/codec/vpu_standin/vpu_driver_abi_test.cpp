// The driver's wire records and request values, checked against the layouts
// the driver expects (the header pins them at compile time as well; this
// table states them once more where a reader looks for them).
#include "vpu_driver_abi.h"

#include <gtest/gtest.h>

#include <linux/ioctl.h>

#include <cstddef>

namespace {

// The number is written out by hand beside the macro's value, so a macro defined with the wrong
// number disagrees with its row.
struct RequestRow {
  const char *name;
  unsigned long value;
  unsigned nr;
};

TEST(VpuDriverAbiTest, RequestsAreIoOfTypeVWithTheirNumber) {
  const RequestRow rows[] = {
      {"ALLOC_DMA_BUFFER", VDEV_IOCTL_ALLOC_DMA_BUFFER, 0x00},
      {"FREE_DMA_BUFFER", VDEV_IOCTL_FREE_DMA_BUFFER, 0x01},
      {"GET_COMMON_MEMORY", VDEV_IOCTL_GET_COMMON_MEMORY, 0x06},
      {"OPEN_INSTANCE_ID", VDEV_IOCTL_OPEN_INSTANCE_ID, 0x09},
      {"CLOSE_INSTANCE_ID", VDEV_IOCTL_CLOSE_INSTANCE_ID, 0x0a},
      {"EXPORT_DMA_BUFFER", VDEV_IOCTL_EXPORT_DMA_BUFFER, 0x0e},
      {"IMPORT_DMA_BUFFER", VDEV_IOCTL_IMPORT_DMA_BUFFER, 0x0f},
      {"DMABUF_DESTROY", VDEV_IOCTL_DMABUF_DESTROY, 0x10},
      {"DMA_FENCE_SIGNAL", VDEV_IOCTL_DMA_FENCE_SIGNAL, 0x12},
      {"DMA_FENCE_CREATE", VDEV_IOCTL_DMA_FENCE_CREATE, 0x13},
      {"DMA_TRANSFER", VDEV_IOCTL_DMA_TRANSFER, 0x14},
      {"GET_CHIP_INFO", VDEV_IOCTL_GET_CHIP_INFO, 0x15},
      {"INCREASE_LOAD", VDEV_IOCTL_INCREASE_LOAD, 0x1c},
      {"EXECUTE_SYNC_CMD", VDEV_IOCTL_EXECUTE_SYNC_CMD, 0x21},
      {"SEND_ASYNC_CMD", VDEV_IOCTL_SEND_ASYNC_CMD, 0x22},
      {"GET_WORKLOAD", VDEV_IOCTL_GET_WORKLOAD, 0x25},
      {"CONFIG_SOURCE_BUFFER", VDEV_IOCTL_CONFIG_SOURCE_BUFFER, 0x26},
      {"GET_MEMINFO", VDEV_IOCTL_GET_MEMINFO, 0x27},
      {"GET_BUSINFO", VDEV_IOCTL_GET_BUSINFO, 0x28},
  };
  // Guards the table itself: a row dropped or added by accident changes the count, which the loop
  // alone would not notice.
  EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 19u);
  for (const RequestRow &row : rows) {
    SCOPED_TRACE(row.name);
    // _IO carries neither a direction nor an argument size, so the value is just the type letter
    // above the number. 'V' is 0x56, and EXECUTE_SYNC_CMD with number 0x21 becomes 0x5621.
    EXPECT_EQ(row.value, static_cast<unsigned long>(_IO('V', row.nr)));
    // The same value as plain arithmetic, so the check does not rest on the _IO macro that the
    // header may use as well.
    EXPECT_EQ(row.value, 0x5600ul + row.nr);
    EXPECT_EQ(VdevRequestNr(row.value), static_cast<int>(row.nr));
  }
}

// VdevRequestNr takes a request value back to its number and gives -1 for an encoding that is not
// a bare _IO of type 'V'. The numbers used here, 0x21 and 0x15, are valid ones, so the refusal
// comes from the type letter or from the direction and size bits.
TEST(VpuDriverAbiTest, RequestNrRefusesOtherEncodings) {
  EXPECT_EQ(VdevRequestNr(_IO('W', 0x21)), -1);
  EXPECT_EQ(VdevRequestNr(_IOR('V', 0x21, int)), -1);
  EXPECT_EQ(VdevRequestNr(_IOW('V', 0x15, vpudrv_chip_info_t)), -1);
  EXPECT_EQ(VdevRequestNr(0), -1);
  // No request in the table above has the number 0xff. It is still returned, so the function
  // judges the encoding and leaves unknown numbers to its caller.
  EXPECT_EQ(VdevRequestNr(0x56ff), 0xff);
}

// One comparison of a size or an offset, in bytes. The field text is what a failing row prints.
struct LayoutRow {
  const char *field;
  size_t actual;
  size_t expected;
};

// The # operator turns the type name into the row's label, so label and measured type cannot drift
// apart.
#define SIZE_ROW(type, bytes)                                                                      \
  { #type, sizeof(type), bytes }
#define AT_ROW(type, field, offset)                                                                \
  { #type "::" #field, offsetof(type, field), offset }

// The numbers of a record can be checked against each other. In vpudrv_async_cmd_t the fences
// start at 12 and hold four entries of 16 bytes, so cmd2_size follows at 12 + 64 = 76. In
// vpu_dma_info_t, dst starts at 48, the size of one vpudrv_buffer_t, and size at 96. A field
// inserted or widened shifts the offsets after it, and those rows fail.
TEST(VpuDriverAbiTest, RecordsHaveTheDriversSizesAndOffsets) {
  const LayoutRow rows[] = {
      SIZE_ROW(vpudrv_buffer_t, 48),
      AT_ROW(vpudrv_buffer_t, phys_addr, 0),
      AT_ROW(vpudrv_buffer_t, reserved, 8),
      AT_ROW(vpudrv_buffer_t, virt_addr, 16),
      AT_ROW(vpudrv_buffer_t, dev_addr, 24),
      AT_ROW(vpudrv_buffer_t, size, 32),
      AT_ROW(vpudrv_buffer_t, dma_fd, 36),
      AT_ROW(vpudrv_buffer_t, domain, 40),

      SIZE_ROW(vpudrv_chip_info_t, 64),
      AT_ROW(vpudrv_chip_info_t, visible_limit, 8),
      AT_ROW(vpudrv_chip_info_t, chip_id, 32),
      AT_ROW(vpudrv_chip_info_t, chip_flags, 40),
      AT_ROW(vpudrv_chip_info_t, log_id, 48),
      AT_ROW(vpudrv_chip_info_t, product_id, 52),

      SIZE_ROW(vpudrv_meminfo_t, 24),
      AT_ROW(vpudrv_meminfo_t, is_smallbar, 0),
      AT_ROW(vpudrv_meminfo_t, visiblemem_free, 8),
      AT_ROW(vpudrv_meminfo_t, invisiblemem_free, 16),

      SIZE_ROW(vpudrv_inst_info_t, 16),
      AT_ROW(vpudrv_inst_info_t, inst_idx, 4),

      SIZE_ROW(vpudrv_load_info_t, 16),
      AT_ROW(vpudrv_load_info_t, width, 0),
      AT_ROW(vpudrv_load_info_t, height, 4),
      AT_ROW(vpudrv_load_info_t, frame_rate, 8),
      AT_ROW(vpudrv_load_info_t, codec, 12),

      SIZE_ROW(vpudrv_sync_cmd_t, 32),
      AT_ROW(vpudrv_sync_cmd_t, cmd, 0),
      AT_ROW(vpudrv_sync_cmd_t, result, 8),
      AT_ROW(vpudrv_sync_cmd_t, cmd_size, 16),
      AT_ROW(vpudrv_sync_cmd_t, result_size, 20),
      AT_ROW(vpudrv_sync_cmd_t, cmd_type, 24),
      AT_ROW(vpudrv_sync_cmd_t, codec, 28),

      SIZE_ROW(vpudrv_fence_entry_t, 16),
      AT_ROW(vpudrv_fence_entry_t, kind, 0),
      AT_ROW(vpudrv_fence_entry_t, index, 4),
      AT_ROW(vpudrv_fence_entry_t, dma_fd, 8),
      AT_ROW(vpudrv_fence_entry_t, skip_fence_track, 12),

      SIZE_ROW(vpudrv_async_cmd_t, 96),
      AT_ROW(vpudrv_async_cmd_t, cmd, 0),
      AT_ROW(vpudrv_async_cmd_t, cmd_size, 8),
      AT_ROW(vpudrv_async_cmd_t, fences, 12),
      AT_ROW(vpudrv_async_cmd_t, cmd2_size, 76),
      AT_ROW(vpudrv_async_cmd_t, cmd2_fd, 80),
      AT_ROW(vpudrv_async_cmd_t, cmd_type, 84),
      AT_ROW(vpudrv_async_cmd_t, extra_fd, 88),

      SIZE_ROW(vpudrv_fence_t, 8),
      AT_ROW(vpudrv_fence_t, dma_fd, 0),
      AT_ROW(vpudrv_fence_t, flag, 4),

      SIZE_ROW(vpu_dma_info_t, 104),
      AT_ROW(vpu_dma_info_t, src, 0),
      AT_ROW(vpu_dma_info_t, dst, 48),
      AT_ROW(vpu_dma_info_t, size, 96),
      AT_ROW(vpu_dma_info_t, direction, 100),

      SIZE_ROW(vpudrv_workload_t, 12),
      AT_ROW(vpudrv_workload_t, inst, 0),
      AT_ROW(vpudrv_workload_t, product_code, 4),
      AT_ROW(vpudrv_workload_t, workload, 8),

      SIZE_ROW(vpudrv_busid_t, 4),
      AT_ROW(vpudrv_busid_t, busnumber, 0),

      SIZE_ROW(vpudrv_src_buffer_t, 56),
      AT_ROW(vpudrv_src_buffer_t, index, 0),
      AT_ROW(vpudrv_src_buffer_t, buf, 8),
  };
  // EXPECT lets the loop go on after a mismatch, so one run lists all the fields that moved.
  for (const LayoutRow &row : rows)
    EXPECT_EQ(row.actual, row.expected) << row.field;
}

// The length of the list matters to senders: a list with fewer entries ends in a terminator, and a
// full one has no room for it.
TEST(VpuDriverAbiTest, FenceListsHoldFourEntries) {
  vpudrv_async_cmd_t cmd{};
  EXPECT_EQ(sizeof(cmd.fences) / sizeof(cmd.fences[0]), 4u);
}

} // namespace
