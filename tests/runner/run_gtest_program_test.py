#!/usr/bin/env python3
"""The runner that runs a whole GoogleTest program in one process (tests/runner/run_gtest_program.py),
against a program whose cases pass, fail, skip, crash or end the process as the environment says.

    run_gtest_program_test.py RUNNER PROBE
"""
import os
import subprocess
import sys
import unittest

RUNNER = PROBE = None
ALL = ["Probe.First", "Probe.Second", "Probe.Third", "Rows/ProbeTable.Row/0",
       "Rows/ProbeTable.Row/1"]


def run(outcome=None):
    environment = dict(os.environ)
    environment.pop("GTEST_FILTER", None)
    if outcome:
        environment["PROBE_OUTCOME"] = outcome
    result = subprocess.run([sys.executable, RUNNER, "--", PROBE], env=environment,
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout


class RunnerTest(unittest.TestCase):
    def test_outcomes(self):
        # (outcome asked for, exit code, lines the summary must hold)
        table = [
            (None, 0, ["5 cases: 5 passed, 0 failed, 0 skipped, 0 not run (exit 0)"]),
            ("Second=fail", 1, ["failed: Probe.Second"]),
            ("Third=skip", 77, ["skipped: Probe.Third"]),
            ("Row1=fail", 1, ["failed: Rows/ProbeTable.Row/1"]),
            ("First=crash", 1, ["the program ended during Probe.First"]),
            ("Second=exit", 1, ["the program ended during Probe.Second"]),
        ]
        for outcome, code, lines in table:
            with self.subTest(outcome=outcome):
                exit_code, output = run(outcome)
                self.assertEqual(exit_code, code, output)
                for line in lines:
                    self.assertIn(line, output.splitlines())

    def test_a_crash_names_every_case_it_kept_from_running(self):
        # The order is shuffled: every case that had not run when the process died is named.
        exit_code, output = run("First=crash")
        self.assertEqual(exit_code, 1, output)
        lines = output.splitlines()
        ran = {name for name in ALL if "[       OK ] %s" % name in output}
        for name in set(ALL) - ran - {"Probe.First"}:
            self.assertIn("not run: " + name, lines)
        self.assertEqual(len(ran) + 1 + sum(line.startswith("not run: ") for line in lines),
                         len(ALL), output)

    def test_the_cases_run_in_shuffled_order(self):
        exit_code, output = run()
        self.assertEqual(exit_code, 0, output)
        self.assertIn("Randomizing tests' orders", output)


def main():
    global RUNNER, PROBE
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    RUNNER, PROBE = sys.argv.pop(1), sys.argv.pop(1)
    result = unittest.main(exit=False).result
    if result.testsRun == 0:
        sys.exit("no test case ran")
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)


if __name__ == "__main__":
    main()
