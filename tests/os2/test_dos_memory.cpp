/*
 * Allocates blocks, inspects their size and contents and frees them, then feeds the same calls bad
 * pointers, a zero size and forced failures.
 */
#include <gtest/gtest.h>

#include "os2/os2.h"
#include "os2/os2fault.h"

TEST(DosMemory, BlocksHaveTheirSizeAndAreZeroFilled) {
  for (ULONG cb : {1u, 15u, 4096u, 100000u}) {
    SCOPED_TRACE(cb);
    PVOID p = nullptr;
    ASSERT_EQ(DosAllocMem(&p, cb, PAG_READ | PAG_WRITE | PAG_COMMIT), NO_ERROR);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DosXQueryMemSize(p), cb);
    auto *b = static_cast<unsigned char *>(p);
    for (ULONG i = 0; i < cb; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
    b[cb - 1] = 0xFF;  // the last byte is ours to write
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  }
}

TEST(DosMemory, FreeingAnythingButALiveBlockFails) {
  PVOID p = nullptr;
  ASSERT_EQ(DosAllocSharedMem(&p, nullptr, 16, OBJ_GIVEABLE | PAG_COMMIT | PAG_WRITE | PAG_READ),
            NO_ERROR);
  // An address inside a live block is not accepted in place of its start, and the refusal leaves
  // the block alive for the next call.
  EXPECT_EQ(DosFreeMem(static_cast<char *>(p) + 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  EXPECT_EQ(DosFreeMem(p), ERROR_INVALID_PARAMETER);  // twice
  int local = 0;
  EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosXQueryMemSize(p), 0u);
}

TEST(DosMemory, ZeroSizeAndInjectedFailuresAreReported) {
  // Starts non-null, so the null seen after the failures must have been written by a call.
  PVOID p = reinterpret_cast<PVOID>(1);
  EXPECT_EQ(DosAllocMem(&p, 0, PAG_COMMIT), ERROR_INVALID_PARAMETER);
  // Plain and shared allocations draw on the same count of two failures.
  DosFaultAllocs(2);
  EXPECT_EQ(DosAllocMem(&p, 10, PAG_COMMIT), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(DosAllocSharedMem(&p, nullptr, 10, PAG_COMMIT), ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_EQ(DosAllocMem(&p, 10, PAG_COMMIT), NO_ERROR);  // the third succeeds
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
}
