/*
 * Checks how a command line is split into program name and tail, and how that tail is copied,
 * upper-cased and searched. The table cases build a TailStart from a NUL-terminated line and
 * compare its view and offset. The fixture cases hand a TailStart to CommandTail, some with chosen
 * storage requests made to fail, and then read the outcome from both the returned text and the
 * ErrorState.
 */
#include "text/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"
#include "text/text_ops.h"

namespace dunrovik {
namespace {

using namespace std::string_view_literals;

struct TailCase {
  const char* name;
  std::string_view line;
  std::string_view tail;
};

// gtest finds this overload by argument-dependent lookup and shows the case name when a test
// fails.
void PrintTo(const TailCase& tail_case, std::ostream* out) {
  *out << tail_case.name;
}

class TailStartTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailStartTest, FindsTail) {
  // A string_view promises no terminator, so the line is copied to a string that supplies one
  // through c_str().
  const std::string line(GetParam().line);
  const TailStart start(line.c_str());
  EXPECT_EQ(start.tail(), GetParam().tail);
  // For "prog   5 /p  " the offset is 7 and the tail has 6 bytes, together the line's 13.
  EXPECT_EQ(start.offset() + start.tail().size(), line.size()) << "the tail runs to the line's end";
}

// An unquoted name ends at the first byte up to 0x20, and a quote inside it protects nothing. A
// name that opens with a quote ends at the next quote, or at the line's end if there is none.
// After the name only spaces are skipped, so a tab or other control byte already belongs to the
// tail.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, TailStartTest,
    ::testing::Values(TailCase{"NameOnly", "prog", ""},
                      TailCase{"NameAndThreeSpaces", "prog   ", ""},
                      TailCase{"NameSpaceNumber", "prog 5", "5"},
                      TailCase{"SpacesSkippedOnlyBeforeTail", "prog   5 /p  ", "5 /p  "},
                      TailCase{"TabAfterNameIsTail", "prog\t5", "\t5"},
                      TailCase{"LoneTabIsTail", "prog\t", "\t"},
                      TailCase{"LeadingSpaceMeansEmptyName", " prog 5", "prog 5"},
                      TailCase{"QuotesInTailKept", "prog \"a b\"  c", "\"a b\"  c"},
                      TailCase{"QuotedNameWithSpaces", "\"C:\\My Tools\\prog.exe\" 5", "5"},
                      TailCase{"QuotedNameDirectlyFollowed", "\"prog\"5", "5"},
                      // A batch line that quotes only the folder: the name ends at the quote.
                      TailCase{"QuotedFolderOnly", "\"C:\\BBS\"\\dunrovik 250", "\\dunrovik 250"},
                      TailCase{"QuotedFolderAndName", "\"C:\\BBS\\dunrovik\" 250", "250"},
                      TailCase{"QuotedNameThenOnlySpaces", "\"My prog\"   ", ""},
                      TailCase{"QuotedNameThenTab", "\"My prog\"\t5", "\t5"},
                      TailCase{"QuoteInsideUnquotedName", "pr\"o g\" 5", "g\" 5"},
                      TailCase{"HighBytesAreNameBytes", "pr\xE9g\xFF 5\xE4", "5\xE4"},
                      TailCase{"OtherControlByteEndsName", "prog\x01 5", "\x01 5"},
                      TailCase{"ExclamationMarkIsANameByte", "pr!g!\x21 5", "5"},
                      TailCase{"LeadingTabIsTail", "\tprog 5", "\tprog 5"},
                      TailCase{"UnclosedQuote", "\"prog 5", ""}, TailCase{"LoneQuote", "\"", ""},
                      TailCase{"EmptyLine", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TailStartNullTest, NullLineIsEmpty) {
  const TailStart start(nullptr);
  EXPECT_EQ(start.tail(), "");
}

class CommandTailTest : public ::testing::Test {
 protected:
  // The failure settings are static and would otherwise carry over into the next test.
  void TearDown() override { AllocationFaults::Reset(); }

  FakeProcess process;
  ErrorState errors{process};
  // Declared before start, which is initialized from this string's characters.
  const std::string line = "prog   250 /p ";
  const TailStart start{line.c_str()};
};

TEST_F(CommandTailTest, EveryCallCopiesSameBytes) {
  Text first = CommandTail(start, errors);
  Text second = CommandTail(start, errors);
  EXPECT_EQ(first.view(), "250 /p ");
  EXPECT_EQ(second.view(), "250 /p ");
  // Both copies are still alive here, so different addresses prove separate storage.
  EXPECT_NE(first.data(), second.data()) << "each call returns a new copy";
  EXPECT_NE(first.data(), line.data() + start.offset());
  EXPECT_EQ(errors.word(), 0);
}

TEST_F(CommandTailTest, StorageFailureRaises7AndYieldsEmptyText) {
  AllocationFaults::FailRequest(1);
  Text tail = CommandTail(start, errors);
  EXPECT_TRUE(tail.empty());
  EXPECT_EQ(errors.CurrentErrorNumber(), kErrorOutOfMemory);
  EXPECT_NE(errors.word() & ErrorState::kPendingFlag, 0);

  Text again = CommandTail(start, errors);  // the tail start is unharmed
  EXPECT_EQ(again.view(), "250 /p ");
}

// With every request failing, an error word of 0 shows that none was made.
TEST_F(CommandTailTest, EmptyTailNeedsNoStorage) {
  const std::string bare = "prog";
  const TailStart bare_start(bare.c_str());
  AllocationFaults::FailAll(true);
  Text tail = CommandTail(bare_start, errors);
  EXPECT_TRUE(tail.empty());
  EXPECT_EQ(errors.word(), 0);
}

// The pause step's question: is "/P" anywhere in the upper-cased tail?
TEST_F(CommandTailTest, PauseSwitchFoundInUpperCasedTail) {
  // Positions count from 1, so the slash in "250 /P " is at 5. The temporaries behind both views
  // live until the end of this full expression, which is why the nested calls are sound.
  const int32_t at = FindText(1, UpperCase(CommandTail(start, errors).view(), errors), "/P");
  EXPECT_EQ(at, 5);
  EXPECT_EQ(errors.word(), 0);
}

// Upper-casing fails after the copy succeeded: the search sees the tail as it is, so a lower-case
// switch is not found, and error 7 is recorded.
TEST_F(CommandTailTest, UpperCaseFailureSearchesUnchangedTail) {
  // Request 1 is the copy made by CommandTail, request 2 the storage for the upper-cased text.
  AllocationFaults::FailRequest(2);
  const int32_t at = FindText(1, UpperCase(CommandTail(start, errors).view(), errors), "/P");
  EXPECT_EQ(at, 0);
  EXPECT_EQ(errors.CurrentErrorNumber(), kErrorOutOfMemory);
}

}  // namespace
}  // namespace dunrovik
