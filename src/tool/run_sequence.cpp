/*
 * Runs the tool from banner to process end as a state machine: it looks for the data file, turns
 * the command tail into a number, swaps that number for the stored count and reports both. Step
 * executes one statement and names its successor, while Execute loops and lets the error state
 * divert the run to the trap. Statements pass their results on through the fields of Run, so their
 * order matters. The file-missing, trapped and successful paths meet at the pause test, and
 * result_code_ carries their outcome into the termination line and the exit code.
 */
#include "tool/run_sequence.h"

#include <cstdint>
#include <cstring>

#include "text/text_ops.h"
#include "text/text_value.h"
#include "tool/data_file.h"
#include "tool/messages.h"
#include "tool/process_end.h"

namespace dunrovik {
namespace {

// Every statement of the run, in program order. Each is followed by the after-statement check,
// which may divert the run to kTrapFetchMessage, the error trap's first statement.
enum Statement : int {
  kLeadingEndLine,
  kBannerLine,
  kTestFileExists,
  kNotFoundReport,
  kNotFoundResult,
  kResetValues,
  // Argument step.
  kArgumentTestEmpty,
  kArgumentConvert,
  kArgumentClamp,
  kArgumentEcho,
  // Count update.
  kSetResultPending,
  kArmTrap,
  kOpen,
  kSeekBeforeRead,
  kRead,
  kSeekBeforeWrite,
  kWrite,
  kClose,
  kOldCountLine,
  kNewCountLine,
  kSucceed,
  // Error trap.
  kTrapFetchMessage,
  kTrapTakeNumber,
  kTrapReport,
  kTrapSetResult,
  // Ending sequence: the pause step, then the termination line and the end of the process.
  kPauseTestSwitch,
  kPausePrompt,
  kPauseInput,
  kTerminationHead,
  kTerminationTail,
  kEndProcess,
  // Not a statement to execute: reaching it stops the loop in Execute.
  kEnded,
};

constexpr int kCallerCountPosition = 10;  // 1-based: byte offset 9

// Its fields hold whatever must outlast a single Step call, since locals are lost between
// statements.
class Run {
 public:
  explicit Run(RunContext context) : c_(context), data_(context.files, context.errors) {}

  void Execute() {
    Statement statement = kLeadingEndLine;
    while (statement != kEnded) {
      Statement next = Step(statement);
      // Tested before the trap check, so a run that has ended is neither diverted nor continued.
      if (c_.errors.ended()) return;
      if (c_.errors.AfterStatementCheck() == CheckOutcome::kDivert) {
        // Overrides the successor Step chose: after a failed open that was kSeekBeforeRead, but
        // the run goes to kTrapFetchMessage instead, so no seek is tried without a file.
        next = static_cast<Statement>(c_.errors.trap_target());
      }
      statement = next;
    }
  }

 private:
  Statement Step(Statement statement);
  Statement TestArgumentEmpty();
  Statement TestPauseSwitch();
  void PrintLine(std::string_view text);
  void PrintOldCount();
  void PrintNewCount();
  void PrintTerminationTail();
  void FetchTrapMessage();
  void ReportTrappedError();

  RunContext c_;
  DataFileAccess data_;
  int32_t argument_value_ = 0;
  int32_t caller_count_ = 0;
  // 2 when the file is missing, 1 while an update is pending, 0 on success, otherwise the trapped
  // error number.
  int16_t result_code_ = 0;
  Text message_;
  int32_t trapped_number_ = 0;
  int trap_entries_ = 0;
};

Statement Run::Step(Statement statement) {
  ConsoleContext& console = c_.console;
  switch (statement) {
    case kLeadingEndLine:
      EndLine(console);
      return kBannerLine;
    case kBannerLine:
      PrintText(console, kBannerText);
      PrintLine(kNoticeText);
      return kTestFileExists;
    case kTestFileExists:
      // A missing file bypasses the argument step and the update, so the trap is not armed on that
      // path.
      return FileExists(c_.files, kDataFileName) ? kResetValues : kNotFoundReport;
    case kNotFoundReport:
      PrintLine(kNotFoundText);
      return kNotFoundResult;
    case kNotFoundResult:
      result_code_ = 2;
      return kPauseTestSwitch;
    case kResetValues:
      argument_value_ = 0;
      caller_count_ = 0;
      return kArgumentTestEmpty;
    case kArgumentTestEmpty:
      return TestArgumentEmpty();
    case kArgumentConvert:
      // Only the start of the tail counts: "250 /P" gives 250, while "/P" alone is not a number
      // and gives 0, which resets the count.
      argument_value_ = RoundToInt32(TextValue(CommandTail(c_.tail, c_.errors).view()));
      return kArgumentClamp;
    case kArgumentClamp:
      // Also catches the INT32_MIN that RoundToInt32 gives for values out of range.
      if (argument_value_ < 1) argument_value_ = 0;
      return kArgumentEcho;
    case kArgumentEcho:
      PrintText(console, "-=> Args specified [ ");
      PrintText(console, CommandTail(c_.tail, c_.errors).view());
      PrintText(console, " ] val = ");
      PrintNumber(console, argument_value_);
      PrintLine(" ");
      return kSetResultPending;
    case kSetResultPending:
      // Stands until kSucceed clears it or the trap replaces it with the error number.
      result_code_ = 1;
      return kArmTrap;
    case kArmTrap:
      // Armed just before the open, so that failures of the file statements lead to the trap.
      c_.errors.ArmTrap(kTrapFetchMessage);
      return kOpen;
    case kOpen:
      data_.OpenDataFile(kDataFileName);
      return kSeekBeforeRead;
    case kSeekBeforeRead:
    case kSeekBeforeWrite:
      // Needed again before the write because the read moved the offset 4 bytes on; without it the
      // new count would land behind the old one.
      data_.SeekDataFile(kCallerCountPosition);
      return statement == kSeekBeforeRead ? kRead : kWrite;
    case kRead: {
      uint8_t field[4];
      data_.ReadDataField(field);
      // The count is stored low byte first: bytes 10 01 00 00 (hex) give 272. The top byte is
      // widened to unsigned before the shift, as 0x80 or more shifted by 24 would not fit an int.
      caller_count_ = static_cast<int32_t>(field[0] | field[1] << 8 | field[2] << 16 |
                                           static_cast<uint32_t>(field[3]) << 24);
      return kSeekBeforeWrite;
    }
    case kWrite: {
      const uint32_t value = static_cast<uint32_t>(argument_value_);
      // The same byte order as the read: 250 is written as FA 00 00 00 (hex).
      data_.WriteDataField({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
      return kClose;
    }
    case kClose:
      data_.CloseDataFile();
      return kOldCountLine;
    case kOldCountLine:
      PrintOldCount();
      return kNewCountLine;
    case kNewCountLine:
      PrintNewCount();
      return kSucceed;
    case kSucceed:
      // Reached only when no statement of the update was diverted.
      result_code_ = 0;
      return kPauseTestSwitch;
    case kTrapFetchMessage:
      FetchTrapMessage();
      return kTrapTakeNumber;
    case kTrapTakeNumber:
      // Follows the message fetch, which still asks the error state for the current number. The
      // copy serves both the report and the result code.
      trapped_number_ = c_.errors.TakeErrorNumber();
      return kTrapReport;
    case kTrapReport:
      ReportTrappedError();
      return kTrapSetResult;
    case kTrapSetResult:
      result_code_ = static_cast<int16_t>(trapped_number_);
      return kPauseTestSwitch;
    case kPauseTestSwitch:
      return TestPauseSwitch();
    case kPausePrompt:
      PrintLine("-=> Press any key to continue ...");
      return kPauseInput;
    case kPauseInput:
      InputLine(console);
      return kTerminationHead;
    case kTerminationHead:
      PrintText(console, kBannerText);
      PrintText(console, "terminated {");
      return kTerminationTail;
    case kTerminationTail:
      PrintTerminationTail();
      return kEndProcess;
    case kEndProcess:
      // Widened through int32_t, so a negative code would be sign-extended: -1 becomes 0xFFFFFFFF.
      EndProcess(console, c_.process, static_cast<uint32_t>(int32_t{result_code_}));
      return kEnded;
    case kEnded:
      break;
  }
  return kEnded;
}

Statement Run::TestArgumentEmpty() {
  const Text tail = CommandTail(c_.tail, c_.errors);
  // An empty tail skips the conversion, the clamp and the echo; argument_value_ keeps the 0 set by
  // kResetValues.
  return CompareText(tail.view(), "") == TextOrder::kEqual ? kSetResultPending : kArgumentConvert;
}

Statement Run::TestPauseSwitch() {
  const Text tail = CommandTail(c_.tail, c_.errors);
  // Matches anywhere in the tail: "250 /p" becomes "250 /P" and is found at 5, and "/PX" matches
  // too. If upper-casing runs out of storage, the unchanged tail is searched, so only a capital
  // "/P" is found. `tail` must outlive this expression, because the result may be a view of it.
  const bool given = FindText(1, UpperCase(tail.view(), c_.errors), "/P") != 0;
  return given ? kPausePrompt : kTerminationHead;
}

void Run::PrintLine(std::string_view text) {
  PrintText(c_.console, text);
  EndLine(c_.console);
}

void Run::PrintOldCount() {
  if (caller_count_ == 0) return PrintLine("-=> Existing Caller Count = ZERO ");
  PrintText(c_.console, "-=> Existing Caller Count = ");
  PrintNumber(c_.console, caller_count_);
  EndLine(c_.console);
}

void Run::PrintNewCount() {
  if (argument_value_ == 0) return PrintLine("-=> Mystic Caller Count reset to ZERO ");
  PrintText(c_.console, "-=> Mystic Caller Count set to");
  PrintNumber(c_.console, argument_value_);
  EndLine(c_.console);
}

void Run::PrintTerminationTail() {
  // The success form leaves the line open; the error form below ends it.
  if (result_code_ == 0) return PrintText(c_.console, " Ok } ");
  PrintText(c_.console, " Err");
  PrintNumber(c_.console, result_code_);
  PrintLine("} ");
}

void Run::FetchTrapMessage() {
  // MessageText can itself raise error 7 and bring the run back here. Disarming the trap once the
  // entries exceed the limit keeps that from repeating forever.
  if (++trap_entries_ > kTrapEntryLimit) c_.errors.ArmTrap(kNoTrapTarget);
  message_ = MessageText(c_.errors.CurrentErrorNumber(), c_.errors);
}

void Run::ReportTrappedError() {
  PrintText(c_.console, "*** ABend");
  PrintNumber(c_.console, trapped_number_);
  PrintText(c_.console, ": ");
  PrintLine(message_.view());
}

}  // namespace

void RunSequence(RunContext run) {
  // The temporary lives until Execute returns; its destruction then frees the record of a file
  // that the trap path left open.
  Run(run).Execute();
}

}  // namespace dunrovik
