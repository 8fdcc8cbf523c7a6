#!/usr/bin/env python3
"""Runs every case of one GoogleTest program in one process, in shuffled order, through the
build's emulator (Wine or QEMU), and judges the run by the program's own report.

    run_gtest_program.py [--emulator COMMAND...] -- PROGRAM [ARGS...]

Starting a program under emulation costs far more than its cases take, so the emulated builds run
each test program once instead of once per case. The program's output is passed through, so the
log names every case that failed. The cases listed beforehand (`--gtest_list_tests`, under the
same GTEST_FILTER) must each be reported as passed, failed or skipped; a case still running when
the program ended (a crash, an exit) and every case never started are named, and fail the run.

Exit code: 1 when a case failed or did not run, or the program failed without a failed case;
77 (CTest's skip code for these tests) when all ran and some skipped themselves; 0 otherwise.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SKIPPED = 77
RESULT = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] ([^ ,]+)(, where .*)?( \(\d+ ms\))?$")
STARTED = re.compile(r"^\[ RUN +\] (\S+)$")


def split_arguments(arguments):
    """--emulator WORD... -- PROGRAM ARGS: the emulator's words and the program's command."""
    if "--" not in arguments:
        sys.exit(__doc__)
    separator = arguments.index("--")
    emulator = arguments[:separator]
    if emulator[:1] == ["--emulator"]:
        emulator = emulator[1:]
    elif emulator:
        sys.exit(__doc__)
    command = arguments[separator + 1:]
    if not command:
        sys.exit(__doc__)
    return emulator, command


def list_cases(command):
    """The full names of the cases the program would run, from its own listing in JSON (the text
    listing shows parameters as they print, which may run over several lines)."""
    with tempfile.TemporaryDirectory() as scratch:
        # A name relative to the scratch folder: a Windows program under Wine takes a Unix path
        # as one on its current drive.
        path = os.path.join(scratch, "cases.json")
        listing = subprocess.run(command + ["--gtest_list_tests", "--gtest_output=json:cases.json"],
                                 cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, errors="replace")
        if listing.returncode != 0 or not os.path.exists(path):
            sys.stdout.write(listing.stdout + listing.stderr)
            sys.exit("the program could not list its cases (exit %d)" % listing.returncode)
        with open(path, encoding="utf-8", errors="replace") as listed:
            suites = json.load(listed)["testsuites"]
    return [suite["name"] + "." + case["name"] for suite in suites for case in suite["testsuite"]]


def run_cases(command):
    """Runs every case in one process, relaying its output; returns the exit code, the results
    by case and the case that had started without a result when the output ended."""
    results = {}
    running = None
    process = subprocess.Popen(command + ["--gtest_shuffle", "--gtest_color=no"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace")
    for line in process.stdout:
        sys.stdout.write(line)
        line = line.rstrip("\r\n")
        started = STARTED.match(line)
        if started:
            running = started.group(1)
            continue
        result = RESULT.match(line)
        if result:
            results[result.group(2)] = result.group(1)
            running = None
    sys.stdout.flush()
    return process.wait(), results, running


def main():
    emulator, program = split_arguments(sys.argv[1:])
    command = emulator + program
    cases = list_cases(command)
    if not cases:
        sys.exit("the program lists no case")
    exit_code, results, running = run_cases(command)
    failed = [case for case in cases if results.get(case) == "FAILED"]
    skipped = [case for case in cases if results.get(case) == "SKIPPED"]
    not_run = [case for case in cases if case not in results and case != running]
    print("\n%d cases: %d passed, %d failed, %d skipped, %d not run (exit %d)" % (
        len(cases), sum(result == "OK" for result in results.values()), len(failed),
        len(skipped), len(not_run) + (running is not None), exit_code))
    if running is not None:
        print("the program ended during " + running)
    for title, names in (("failed", failed), ("not run", not_run), ("skipped", skipped)):
        for name in names:
            print("%s: %s" % (title, name))
    if failed or not_run or running is not None or exit_code != 0:
        return 1
    return SKIPPED if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
