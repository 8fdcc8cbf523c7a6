/*
 * Checks MapFailure against the hand-written failure table, and against the fallback number 75 for
 * codes outside it.
 */
#include "errors/failure_mapping.h"

#include <gtest/gtest.h>

#include "fakes/failure_table.h"

namespace dunrovik {
namespace {

TEST(FailureMappingTest, EveryLowCodeAndNamedCode) {
  int low_codes_seen = 0;
  for (const auto& [number, codes] : FailureTable()) {
    for (uint32_t code : codes) {
      EXPECT_EQ(MapFailure(code), number) << "Windows code " << code;
      if (code < 40) ++low_codes_seen;
    }
  }
  EXPECT_EQ(low_codes_seen, 39) << "the failure table must cover codes 1..39";
}

TEST(FailureMappingTest, OtherHighCodesGivePathFileAccessError) {
  // 86, 88, 111 and 113 are the neighbours of 87 and 112, the high codes with their own entries.
  for (uint32_t code : {40u, 86u, 88u, 111u, 113u, 183u, 0xFFFFFFFFu}) {
    EXPECT_EQ(MapFailure(code), 75) << "Windows code " << code;
  }
}

}  // namespace
}  // namespace dunrovik
