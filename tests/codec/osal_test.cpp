/*
 * Checks the mivo_osal memory and string wrappers at their edges: sizes below zero, null pointers
 * and terminators, besides plain use.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "mivo_osal.h"

TEST(OsalTest, NegativeSizesAreRefused) {
  char dst[8] = "abcdefg";
  const char src[8] = "0123456";
  // Converted to size_t, -1 would become the largest size there is, so the wrappers have to stop
  // before the runtime call and return dst untouched.
  EXPECT_EQ(mivo_osal_memcpy(dst, src, -1), dst);
  EXPECT_EQ(mivo_osal_memset(dst, 'x', INT32_MIN), dst);
  EXPECT_STREQ(dst, "abcdefg");
  // A refused comparison reports equality, although the first bytes differ.
  EXPECT_EQ(mivo_osal_memcmp(dst, src, -5), 0);
  EXPECT_EQ(mivo_osal_malloc(-1), nullptr);
  void *block = mivo_osal_malloc(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(mivo_osal_realloc(block, -16), nullptr); // the block stays valid
  mivo_osal_free(block);
}

TEST(OsalTest, WrapsTheRuntimeCalls) {
  char dst[8] = {};
  EXPECT_EQ(mivo_osal_memcpy(dst, "abc", 4), dst);
  EXPECT_STREQ(dst, "abc");
  EXPECT_LT(mivo_osal_memcmp("abc", "abd", 3), 0);
  // The strings differ only in the third byte, which a length of 2 leaves out.
  EXPECT_EQ(mivo_osal_memcmp("abc", "abd", 2), 0);
  // Only the low byte of the value counts, as in memset.
  unsigned char bytes[4] = {};
  mivo_osal_memset(bytes, 0x1ff, 4);
  for (unsigned char byte : bytes)
    EXPECT_EQ(byte, 0xff);
  auto *zeroed = static_cast<unsigned char *>(mivo_osal_calloc(4, 8));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(zeroed[i], 0);
  mivo_osal_free(zeroed);
  // Freeing null does nothing, as with free.
  mivo_osal_free(nullptr);
}

TEST(OsalTest, StrdupCopiesTheTerminator) {
  // Null gives null back, where the C strdup would have undefined behaviour.
  EXPECT_EQ(mivo_osal_strdup(nullptr), nullptr);
  char *empty = mivo_osal_strdup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  mivo_osal_free(empty);
  char *copy = mivo_osal_strdup("codec");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "codec");
  mivo_osal_free(copy);
}
