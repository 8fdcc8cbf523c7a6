// GoogleTest cases whose outcome the environment chooses, for the test of the runner that runs a
// whole test program in one process (tests/runner/run_gtest_program.py). PROBE_OUTCOME names a
// case's outcome as "<case>=<outcome>": fail, skip, crash (the process dies inside the case) or
// exit (it ends inside the case with exit code 0).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

void Act(const char* name) {
  const char* chosen = std::getenv("PROBE_OUTCOME");
  if (chosen == nullptr) return;
  const std::string outcome(chosen);
  const std::string prefix = std::string(name) + "=";
  if (outcome.rfind(prefix, 0) != 0) return;
  const std::string what = outcome.substr(prefix.size());
  if (what == "fail") ADD_FAILURE() << name << " fails as asked";
  if (what == "skip") GTEST_SKIP() << name << " skips as asked";
  if (what == "crash") std::abort();
  if (what == "exit") std::exit(0);
}

TEST(Probe, First) {
  Act("First");
}
TEST(Probe, Second) {
  Act("Second");
}
TEST(Probe, Third) {
  Act("Third");
}

// Rows whose printed form holds a vertical tab, which the text listing shows as it is: a reader
// that splits lines there sees a second line, shaped like a suite.
struct Row {
  const char* name;
};
void PrintTo(const Row& row, std::ostream* out) {
  *out << "row\v" << row.name << ".";
}

class ProbeTable : public testing::TestWithParam<Row> {};
TEST_P(ProbeTable, Row) {
  Act(GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Rows, ProbeTable, testing::Values(Row{"Row0"}, Row{"Row1"}));

}  // namespace
