// Compares a source layout field by field, so a failure names the field.
#pragma once

#include <gtest/gtest.h>

#include "tide627/tide627_source_format.h"

inline void ExpectLayout(const tide627_source::Layout &actual,
                         const tide627_source::Layout &expected) {
  EXPECT_EQ(actual.cb_offset, expected.cb_offset);
  EXPECT_EQ(actual.cr_offset, expected.cr_offset);
  EXPECT_EQ(actual.luma_stride, expected.luma_stride);
  EXPECT_EQ(actual.chroma_stride, expected.chroma_stride);
  EXPECT_EQ(actual.format_word, expected.format_word);
  EXPECT_EQ(actual.frame_size, expected.frame_size);
  EXPECT_EQ(actual.luma_size, expected.luma_size);
  EXPECT_EQ(actual.chroma_size, expected.chroma_size);
}
