#!/usr/bin/env python3
"""Start-up to the first frame of a program against a reference program: each command is run
alternately RUNS times (after two warm-up runs of each) and must print, as the last line of its
standard output, the milliseconds from its start to its first frame and the processor time it has
used by then (milliseconds, all threads). Prints each program's median, quartiles and range of the
wall time, the ratio of the medians (the figure a target is about), the same ratio of the processor
times (which other programs on a busy machine disturb far less) and the machine's load average
before and after.

    compare.py --runs N --name NAME --reference-name NAME [--target RATIO] \
               -- PROGRAM_COMMAND... -- REFERENCE_COMMAND...
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile


def measure(command):
    # The output goes to files, not pipes: a program may leave a process behind that keeps its
    # output open (Wine starts its services from the first program it runs).
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err).returncode
        out.seek(0)
        err.seek(0)
        stdout, stderr = (stream.read().decode("utf-8", "replace") for stream in (out, err))
    lines = stdout.replace("\r", "").splitlines()
    try:
        if status != 0:
            raise ValueError("status %d" % status)
        wall, processor = (float(field) for field in lines[-1].split())
        return wall, processor
    except (IndexError, ValueError) as error:
        sys.exit("%s reported no first frame (%s):\n%s%s" % (command[-1], error, stdout, stderr))


def describe(times):
    times = sorted(times)
    q1, median, q3 = statistics.quantiles(times, n=4, method="inclusive")
    return median, "median %6.1f ms  quartiles %6.1f-%6.1f  range %6.1f-%6.1f" % (median, q1, q3, times[0], times[-1])


def load():
    with open("/proc/loadavg") as source:
        return " ".join(source.read().split()[:3])


def main():
    arguments = sys.argv[1:]
    if arguments.count("--") != 2:
        sys.exit(__doc__)
    first = arguments.index("--")
    second = arguments.index("--", first + 1)
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--name", required=True)
    parser.add_argument("--reference-name", required=True)
    parser.add_argument("--target", type=float)
    options = parser.parse_args(arguments[:first])
    program, reference = arguments[first + 1:second], arguments[second + 1:]

    load_before = load()
    for _ in range(2):  # warm the caches
        measure(reference)
        measure(program)
    times = {"program": [], "reference": []}
    for run in range(options.runs):
        order = ("program", "reference") if run % 2 else ("reference", "program")
        for which in order:
            times[which].append(measure(program if which == "program" else reference))
    load_after = load()

    m_program, text_program = describe([wall for wall, _ in times["program"]])
    m_reference, text_reference = describe([wall for wall, _ in times["reference"]])
    cpu_program = statistics.median(processor for _, processor in times["program"])
    cpu_reference = statistics.median(processor for _, processor in times["reference"])
    width = max(len(options.name), len(options.reference_name)) + 1
    print("start-up to the first frame, %d alternating runs of each" % options.runs)
    print("%-*s %s" % (width, options.name + ":", text_program))
    print("%-*s %s" % (width, options.reference_name + ":", text_reference))
    target = " (target at most %.1fx)" % options.target if options.target else ""
    print("ratio of the medians: %.2fx%s" % (m_program / m_reference, target))
    print("processor time, median: %s %.1f ms, %s %.1f ms, ratio %.2fx"
          % (options.name, cpu_program, options.reference_name, cpu_reference, cpu_program / cpu_reference))
    print("load average: before %s, after %s (%d cores)" % (load_before, load_after, os.cpu_count()))


if __name__ == "__main__":
    main()
