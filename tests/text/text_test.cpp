/*
 * Checks that Text::Copy keeps its bytes, reports a failed allocation as an empty optional, and
 * that moving a Text empties its source.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "fakes/failing_allocator.h"
#include "text/text.h"

namespace dunrovik {
namespace {

using namespace std::string_view_literals;

TEST(TextTest, CopyKeepsEveryByteIncludingNul) {
  // The sv suffix takes the length from the literal, so all 6 bytes count; a plain char pointer
  // would end at the NUL, after 1.
  const auto bytes = "a\0b\xff\r\n"sv;
  std::optional<Text> text = Text::Copy(bytes);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 6u);
  EXPECT_EQ(text->view(), bytes);
}

TEST(TextTest, EmptyTextNeedsNoStorage) {
  AllocationFaults::FailAll(true);
  std::optional<Text> text = Text::Copy("");
  // Read before Reset, so the count cannot depend on what Reset does to it.
  const int requests = AllocationFaults::requests();
  AllocationFaults::Reset();
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->empty());
  EXPECT_EQ(requests, 0);
}

TEST(TextTest, NthRequestFailsOnlyThatOne) {
  // Request 2 is the copy of "two" only while each short copy makes exactly one request.
  AllocationFaults::FailRequest(2);
  std::optional<Text> first = Text::Copy("one");
  std::optional<Text> second = Text::Copy("two");
  std::optional<Text> third = Text::Copy("three");
  AllocationFaults::Reset();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->view(), "three");
}

TEST(TextTest, MoveLeavesSourceEmpty) {
  std::optional<Text> text = Text::Copy("abc");
  ASSERT_TRUE(text);
  Text moved = std::move(*text);
  EXPECT_EQ(moved.view(), "abc");
  EXPECT_TRUE(text->empty());  // NOLINT(bugprone-use-after-move): checking the moved-from state
}

}  // namespace
}  // namespace dunrovik
