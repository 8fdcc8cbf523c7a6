#include "errors/guarded_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_process.h"

namespace dunrovik {
namespace {

// Records the order of the guard's steps; the "call" leaves a chosen last-error code.
class RecordingFiles : public FilePort {
 public:
  uint32_t SetErrorMode(uint32_t mode) override {
    modes.push_back(mode);
    return std::exchange(mode_, mode);
  }
  void SetLastError(uint32_t code) override { last_error = code; }
  uint32_t GetLastError() override { return last_error; }
  FindHandle FindFirst(const char*, FindData*) override { return kInvalidFindHandle; }
  bool FindClose(FindHandle) override { return false; }
  FileHandle Open(const char*, FileAccess) override { return kInvalidFileHandle; }
  FileHandle OpenSharedReadOnly(const char*) override { return kInvalidFileHandle; }
  uint32_t FileType(FileHandle) override { return 0; }
  uint32_t SetPosition(FileHandle, int32_t, int32_t*) override { return 0; }
  bool Read(FileHandle, void*, uint32_t, uint32_t*) override { return false; }
  bool Write(FileHandle, const void*, uint32_t, uint32_t*) override { return false; }
  bool Close(FileHandle) override { return false; }

  std::vector<uint32_t> modes;
  uint32_t mode_ = 0x42;
  uint32_t last_error = 99;
};

TEST(GuardedCallTest, QuietModeDuringCallThenRestoredAndLastErrorCleared) {
  RecordingFiles files;
  uint32_t seen_before_call = 12345;
  auto result = GuardedSystemCall(files, [&] {
    seen_before_call = files.last_error;
    return 1;
  });
  EXPECT_EQ(seen_before_call, 0u);
  EXPECT_EQ(files.modes, (std::vector<uint32_t>{0x8001, 0x42}));
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value, 1);
}

struct CodeCase {
  uint32_t code;
  ErrorNumber number;
};

class GuardedCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GuardedCodeTest, FailureJudgedByCodeAlone) {
  RecordingFiles files;
  const CodeCase c = GetParam();
  // The call's own result says success; the code alone decides.
  auto result = GuardedSystemCall(files, [&] {
    files.last_error = c.code;
    return true;
  });
  EXPECT_EQ(result.ok(), c.code == 0);
  EXPECT_EQ(result.error, c.number);
  EXPECT_TRUE(result.value);
}

// Two codes show the wiring: 0 succeeds, and any other code fails with the number the failure
// mapping gives (183, left by a successful open of an existing file, among them); the mapping
// itself is checked code by code in failure_mapping_test.
INSTANTIATE_TEST_SUITE_P(Codes, GuardedCodeTest,
                         ::testing::Values(CodeCase{0, 0}, CodeCase{183, 75}));

TEST(GuardedCallTest, ZeroCodeSucceedsEvenWhenResultSignalsFailure) {
  RecordingFiles files;
  auto result = GuardedSystemCall(files, [] { return kInvalidFileHandle; });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.value, kInvalidFileHandle);
}

TEST(GuardedCallTest, RaiseOnFailureRaisesTheMappedNumber) {
  RecordingFiles files;
  FakeProcess process;
  ErrorState errors{process};
  auto failed = GuardedSystemCall(files, [&] {
    files.last_error = 32;
    return 0;
  });
  EXPECT_FALSE(RaiseOnFailure(errors, failed));
  EXPECT_EQ(errors.word(), 0x8000 | 70);
}

}  // namespace
}  // namespace dunrovik
