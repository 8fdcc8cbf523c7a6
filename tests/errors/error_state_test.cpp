/*
 * Pins down the error word that ErrorState keeps: the error number in the low bits, 0x8000 while a
 * raised error waits for the check after the statement, and 0x4000 once that check has diverted to
 * the trap. The tests follow the order in which the state is meant to be used: arm a trap, raise,
 * run AfterStatementCheck, then read or take the number. A FakeProcess records endings instead of
 * performing them, so even a fatal raise returns to the test.
 */
#include "errors/error_state.h"

#include <gtest/gtest.h>

#include "fakes/fake_process.h"

namespace dunrovik {
namespace {

constexpr TrapTarget kTrap = 7;

class ErrorStateTest : public ::testing::Test {
 protected:
  FakeProcess process;
  // Built from process, so it must stay declared after it: members are initialised in declaration
  // order.
  ErrorState errors{process};
};

TEST_F(ErrorStateTest, StartsClear) {
  EXPECT_EQ(errors.word(), 0);
  EXPECT_EQ(errors.trap_target(), kNoTrapTarget);
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kGoOn);
}

TEST_F(ErrorStateTest, RaiseRecordsNumberWithPendingFlag) {
  errors.Raise(53);
  EXPECT_EQ(errors.word(), 0x8000 | 53);
  EXPECT_EQ(errors.CurrentErrorNumber(), 53);
}

TEST_F(ErrorStateTest, RaisingZeroRecordsInternalError) {
  errors.Raise(0);
  EXPECT_EQ(errors.CurrentErrorNumber(), 51);
}

// 240 is the last number before the fatal ones; FatalRaiseTest starts at 241.
TEST_F(ErrorStateTest, HighestNonFatalNumberIsRecorded) {
  errors.ArmTrap(kTrap);
  errors.Raise(240);
  EXPECT_EQ(errors.CurrentErrorNumber(), 240);
  EXPECT_FALSE(process.ended_with().has_value());
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kDivert);
}

class FatalRaiseTest : public ::testing::TestWithParam<int> {};

TEST_P(FatalRaiseTest, EndsProcessWith255EvenWithTrapArmed) {
  FakeProcess process;
  ErrorState errors{process};
  errors.ArmTrap(kTrap);
  errors.Raise(static_cast<ErrorNumber>(GetParam()));
  EXPECT_EQ(process.fatal_exits, 1);
  EXPECT_TRUE(process.exit_codes.empty()) << "the fatal path skips process end";
  EXPECT_EQ(process.ended_with(), 255u);
  EXPECT_TRUE(errors.ended());
}

INSTANTIATE_TEST_SUITE_P(FatalNumbers, FatalRaiseTest, ::testing::Values(241, 242, 255));

TEST_F(ErrorStateTest, UntrappedErrorStaysRecordedAndIsNeverDiverted) {
  errors.Raise(7);
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kGoOn);
  // The check drops 0x8000 even without a trap, so the trap armed next finds nothing pending.
  EXPECT_EQ(errors.word(), 7) << "pending flag cleared, number kept";
  errors.ArmTrap(kTrap);
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kGoOn) << "arming later does not divert";
  EXPECT_EQ(errors.CurrentErrorNumber(), 7);
}

TEST_F(ErrorStateTest, ArmingClearsOnlyThePendingFlag) {
  errors.Raise(61);
  errors.ArmTrap(kTrap);
  // Arming turns 0x8000 | 61 into 61, so an error raised before the trap existed is not diverted
  // to it.
  EXPECT_EQ(errors.word(), 61);
  EXPECT_EQ(errors.trap_target(), kTrap);
}

TEST_F(ErrorStateTest, TwoRaisesInOneStatementLeaveTheSecond) {
  errors.ArmTrap(kTrap);
  errors.Raise(70);
  errors.Raise(54);
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kDivert);
  EXPECT_EQ(errors.CurrentErrorNumber(), 54);
}

TEST_F(ErrorStateTest, DiversionSetsInHandlerFlagAndNextRaiseClearsIt) {
  errors.ArmTrap(kTrap);
  errors.Raise(70);
  ASSERT_EQ(errors.AfterStatementCheck(), CheckOutcome::kDivert);
  EXPECT_EQ(errors.word(), 0x4000 | 70);
  errors.Raise(7);
  EXPECT_EQ(errors.word(), 0x8000 | 7) << "a raise replaces the whole word";
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kDivert) << "in-handler flag not consulted";
}

TEST_F(ErrorStateTest, TakeReturnsNumberAndClearsWordButKeepsTrap) {
  errors.ArmTrap(kTrap);
  errors.Raise(70);
  ASSERT_EQ(errors.AfterStatementCheck(), CheckOutcome::kDivert);
  EXPECT_EQ(errors.TakeErrorNumber(), 70);
  // The word was 0x4000 | 70 before the take, so the in-handler flag goes together with the
  // number.
  EXPECT_EQ(errors.word(), 0);
  EXPECT_EQ(errors.CurrentErrorNumber(), 0);
  EXPECT_EQ(errors.trap_target(), kTrap);
}

TEST_F(ErrorStateTest, DisarmingWithNoTargetStopsDiversion) {
  errors.ArmTrap(kTrap);
  errors.ArmTrap(kNoTrapTarget);
  errors.Raise(70);
  EXPECT_EQ(errors.AfterStatementCheck(), CheckOutcome::kGoOn);
}

}  // namespace
}  // namespace dunrovik
