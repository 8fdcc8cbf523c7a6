#include "tool/messages.h"

#include <gtest/gtest.h>

#include "errors/failure_mapping.h"
#include "fakes/documented_tables.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"

namespace dunrovik {
namespace {

struct MessageCase {
  int32_t number;
  std::string_view message;
};

class MessageTextTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTextTest, LooksNumberUp) {
  FakeProcess process;
  ErrorState errors{process};
  const Text text = MessageText(GetParam().number, errors);
  EXPECT_EQ(text.view(), GetParam().message);
  EXPECT_EQ(errors.word(), 0);
}

// Numbers outside 0 to 255 count as 0; numbers without an entry give the empty text.
INSTANTIATE_TEST_SUITE_P(Edges, MessageTextTest,
                         ::testing::Values(MessageCase{0, "No Error"}, MessageCase{1, ""},
                                           MessageCase{240, ""}, MessageCase{255, ""},
                                           MessageCase{256, "No Error"},
                                           MessageCase{-1, "No Error"},
                                           MessageCase{INT32_MIN, "No Error"}));

// Every number from 0 to 255 against the tests' literal message table.
TEST(MessageTableTest, EveryNumberGivesItsDocumentedMessage) {
  FakeProcess process;
  ErrorState errors{process};
  for (int32_t number = 0; number <= 255; ++number) {
    EXPECT_EQ(MessageText(number, errors).view(), MessageOf(number)) << "error number " << number;
  }
  EXPECT_EQ(errors.word(), 0);
}

// Every number the tool raises has a message: all that the failure mapping gives for a Windows
// error code, and those raised directly.
TEST(MessageTableTest, EveryNumberTheToolRaisesHasAMessage) {
  for (uint32_t code = 1; code < 2000; ++code) {
    EXPECT_FALSE(LookUpMessage(MapFailure(code)).empty()) << "Windows error code " << code;
  }
  for (ErrorNumber n : {kErrorOutOfMemory, kErrorInternal, kErrorBadFileNameOrNumber,
                        kErrorBadFileMode, kErrorDiskFull, kErrorPermissionDenied}) {
    EXPECT_FALSE(LookUpMessage(n).empty()) << int{n};
  }
}

TEST(MessageTextStorageTest, NoStorageRaisesOutOfMemoryAndGivesEmptyText) {
  FakeProcess process;
  ErrorState errors{process};
  AllocationFaults::FailRequest(1);
  const Text text = MessageText(70, errors);
  AllocationFaults::Reset();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(errors.word(), 0x8000 | 7);
}

}  // namespace
}  // namespace dunrovik
