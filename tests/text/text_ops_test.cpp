/*
 * Exercises byte-wise comparison, upper-casing and substring search. Comparison and search need no
 * error state and are driven by tables of arguments and results. Upper-casing needs storage, so
 * its tests use a fixture with an ErrorState and switch allocation failures on where needed. Its
 * result is either new text or, after a failure, a view of the input, and the tests check which of
 * the two came back.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fakes/documented_tables.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"

namespace dunrovik {
namespace {

using namespace std::string_view_literals;

struct CompareCase {
  std::string_view left;
  std::string_view right;
  TextOrder order;
};

class CompareTextTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTextTest, OrdersByUnsignedBytesThenLength) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(CompareText(c.left, c.right), c.order);
  // Swapping the texts reverses the order.
  const TextOrder reversed = c.order == TextOrder::kLess      ? TextOrder::kGreater
                             : c.order == TextOrder::kGreater ? TextOrder::kLess
                                                              : TextOrder::kEqual;
  // Each table row thus covers both argument orders, and an equal pair must stay equal.
  EXPECT_EQ(CompareText(c.right, c.left), reversed);
}

// The first differing byte decides before length does: "50" is less than "6" although it is
// longer. Length counts only when one text is a prefix of the other, as with "5" and "50". The sv
// suffix keeps embedded NULs, since a view made from a plain literal would stop at the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTextTest,
    ::testing::Values(
        CompareCase{"", "", TextOrder::kEqual}, CompareCase{"\t", "", TextOrder::kGreater},
        CompareCase{"5", "50", TextOrder::kLess}, CompareCase{"50", "6", TextOrder::kLess},
        CompareCase{"abc", "abc", TextOrder::kEqual}, CompareCase{"abc", "abd", TextOrder::kLess},
        CompareCase{"a", "A", TextOrder::kGreater},
        CompareCase{"\x80", "\x7F", TextOrder::kGreater},  // unsigned bytes
        CompareCase{"\xFF", "\x01\x02", TextOrder::kGreater},
        CompareCase{"a\0b"sv, "a\0c"sv, TextOrder::kLess},  // NUL is a byte
        CompareCase{"a"sv, "a\0"sv, TextOrder::kLess}));

class UpperCaseTest : public ::testing::Test {
 protected:
  // Several tests here leave FailAll on, so it has to be undone after each of them.
  void TearDown() override { AllocationFaults::Reset(); }

  FakeProcess process;
  ErrorState errors{process};
};

TEST_F(UpperCaseTest, MapsSwitchAndKeepsOtherBytes) {
  const std::string input = "5 /p";
  UpperCased upper = UpperCase(input, errors);
  ASSERT_TRUE(upper.is_new_text());
  EXPECT_EQ(upper.view(), "5 /P");
  EXPECT_EQ(input, "5 /p") << "the input stays unchanged";
  EXPECT_EQ(errors.word(), 0);
}

TEST_F(UpperCaseTest, EveryByteThroughFixedTable) {
  std::string all_bytes;
  for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  UpperCased upper = UpperCase(all_bytes, errors);
  // An assertion rather than an expectation, because the loop below indexes all 256 bytes.
  ASSERT_EQ(upper.view().size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers with
    // the table's entries.
    EXPECT_EQ(static_cast<unsigned char>(upper.view()[byte]), kUpperCaseTable[byte])
        << "byte " << byte;
  }
}

TEST_F(UpperCaseTest, AnsiLettersStayUnchanged) {
  UpperCased upper = UpperCase("\xE4\xE9", errors);  // ä and é in the Windows ANSI code page
  EXPECT_EQ(upper.view(), "\xE4\xE9");
}

TEST_F(UpperCaseTest, EmptyGivesEmptyWithoutStorage) {
  AllocationFaults::FailAll(true);
  UpperCased upper = UpperCase("", errors);
  // Empty input still counts as new text, which tells it apart from the failure result, where
  // is_new_text() is false.
  EXPECT_TRUE(upper.is_new_text());
  EXPECT_TRUE(upper.view().empty());
  EXPECT_EQ(errors.word(), 0);
}

TEST_F(UpperCaseTest, StorageFailureRaises7AndYieldsInputUnchanged) {
  const std::string input = "5 /p";
  AllocationFaults::FailAll(true);
  UpperCased upper = UpperCase(input, errors);
  EXPECT_EQ(errors.CurrentErrorNumber(), kErrorOutOfMemory);
  EXPECT_FALSE(upper.is_new_text());
  EXPECT_EQ(upper.view(), "5 /p");
  // Because the view aliases the input after a failure, the input must outlive the result.
  EXPECT_EQ(upper.view().data(), input.data()) << "a view of the input itself, not a copy";
  // There is no new text to hand over, so a caller that takes it without checking is_new_text()
  // gets an empty text, not the input.
  EXPECT_TRUE(upper.TakeText().empty());
}

TEST_F(UpperCaseTest, TakeTextHandsOverNewText) {
  UpperCased upper = UpperCase("abc", errors);
  Text taken = upper.TakeText();
  EXPECT_EQ(taken.view(), "ABC");
}

// Both start and position count bytes from 1, and position 0 means not found.
struct FindCase {
  int32_t start;
  std::string_view text;
  std::string_view pattern;
  int32_t position;
};

class FindTextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTextTest, FindsFirstOccurrenceAtOrAfterStart) {
  const FindCase& c = GetParam();
  EXPECT_EQ(FindText(c.start, c.text, c.pattern), c.position);
}

// A start below 1 gives 0 first, then an empty text gives 0, then an empty pattern gives the start
// itself, even past the end as with 7 in "abc". Otherwise the byte at start is the first
// candidate: from 3 in "X/PY/P" the match at 2 is passed over and 5 is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextTest,
    ::testing::Values(FindCase{1, "5 /P", "/P", 3}, FindCase{1, "/P", "/P", 1},
                      FindCase{1, "X/PY/P", "/P", 2}, FindCase{3, "X/PY/P", "/P", 5},
                      FindCase{1, "5 /p", "/P", 0}, FindCase{1, "/", "/P", 0},
                      FindCase{1, "", "/P", 0}, FindCase{0, "/P", "/P", 0},
                      FindCase{7, "abc", "", 7}, FindCase{4, "abc", "c", 0},
                      FindCase{3, "abc", "c", 3},
                      // Where the rules meet: their order decides.
                      FindCase{0, "abc", "", 0},        // start 0 before the empty pattern
                      FindCase{1, "", "", 0},           // empty text before the empty pattern
                      FindCase{-1, "abc", "a", 0},      // negative start counts as no start
                      FindCase{2, "ab/P", "/P", 3},     // match ending at the last byte
                      FindCase{3, "ab/", "/P", 0},      // pattern would run past the end
                      FindCase{1, "a", "aa", 0},        // pattern longer than the text
                      FindCase{1, "a\0/P"sv, "/P", 3},  // NUL is an ordinary byte
                      FindCase{2, "aaa", "aa", 2}));

}  // namespace
}  // namespace dunrovik
