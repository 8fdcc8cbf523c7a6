#include "errors/failure_mapping.h"

#include <gtest/gtest.h>

#include <map>

namespace dunrovik {
namespace {

// Every Windows code below 40 and the codes with their own rule, by the error number they give.
const std::map<int, std::vector<uint32_t>> kExpected = {
    {5, {87}},
    {7, {8, 14}},
    {51, {6, 11, 12, 13, 22, 24}},
    {53, {2, 18}},
    {61, {39, 112}},
    {62, {38}},
    {67, {4}},
    {68, {15, 20}},
    {70, {5, 19, 32, 33, 36}},
    {71, {21}},
    {72, {23, 25, 26, 27, 28, 29, 30, 31, 34, 35}},
    {74, {17}},
    {75, {1, 16, 37}},
    {76, {3}},
    {241, {7, 9, 10}},
};

TEST(FailureMappingTest, EveryLowCodeAndNamedCode) {
  int low_codes_seen = 0;
  for (const auto& [number, codes] : kExpected) {
    for (uint32_t code : codes) {
      EXPECT_EQ(MapFailure(code), number) << "Windows code " << code;
      if (code < 40) ++low_codes_seen;
    }
  }
  EXPECT_EQ(low_codes_seen, 39) << "the table above must cover codes 1..39";
}

TEST(FailureMappingTest, OtherHighCodesGivePathFileAccessError) {
  for (uint32_t code : {40u, 86u, 88u, 111u, 113u, 183u, 0xFFFFFFFFu}) {
    EXPECT_EQ(MapFailure(code), 75) << "Windows code " << code;
  }
}

}  // namespace
}  // namespace dunrovik
