// Runs every fuzz target body over its seed corpus and its saved findings, so that what fuzzing
// found once stays fixed in the ordinary test suite. A body aborts on a failed expectation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace dunrovik::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDirectory = DUNROVIK_FUZZ_DIRECTORY;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the body over every file of the folder; returns how many there were.
int Replay(const FuzzTarget& target, const fs::path& folder) {
  if (!fs::is_directory(folder)) return 0;
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::vector<uint8_t> input = ReadFile(entry.path());
    EXPECT_EQ(target.body(input.data(), input.size()), 0);
    ++inputs;
  }
  return inputs;
}

class FuzzReplayTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplayTest, SeedCorpusAndFindingsPass) {
  const FuzzTarget& target = GetParam();
  const std::string name(target.name);
  EXPECT_GT(Replay(target, kFuzzDirectory / "corpus" / name), 0) << "no seed corpus for " << name;
  Replay(target, kFuzzDirectory / "regressions" / name);
}

TEST_P(FuzzReplayTest, EmptyAndTinyInputsPass) {
  const FuzzTarget& target = GetParam();
  for (std::size_t size = 0; size <= 12; ++size) {
    const std::vector<uint8_t> zeros(size, 0), ones(size, 0xFF);
    EXPECT_EQ(target.body(zeros.data(), zeros.size()), 0);
    EXPECT_EQ(target.body(ones.data(), ones.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dunrovik::fuzz
