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

// Runs the body over one input. A failed expectation aborts the body (and the test); the body
// must also have checked at least one, or it passed the input without looking at it.
void ReplayOne(const FuzzTarget& target, const std::vector<uint8_t>& input) {
  const std::size_t checks_before = checks_made;
  target.body(input.data(), input.size());
  EXPECT_GT(checks_made, checks_before) << target.name << " checked nothing";
}

// Runs the body over every file of the folder; returns how many there were.
int Replay(const FuzzTarget& target, const fs::path& folder) {
  if (!fs::is_directory(folder)) return 0;
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    ReplayOne(target, ReadFile(entry.path()));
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
    SCOPED_TRACE(std::to_string(size) + " bytes");
    ReplayOne(target, std::vector<uint8_t>(size, 0));
    ReplayOne(target, std::vector<uint8_t>(size, 0xFF));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dunrovik::fuzz
