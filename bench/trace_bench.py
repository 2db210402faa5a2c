"""Measures how many events a second objectdemos-trace reports, beside the floor: a bare gdb Python
breakpoint that records only this (trace_floor.py). Each runs the loop program with COUNT objects
and with none, RUNS times each in alternation; the rate is 2 COUNT events (a construction and a
destruction each) over the difference of the median times, so that gdb's start and the program's
loading, the same in both, do not count.

Usage: trace_bench.py --tool TOOL --floor TRACE_FLOOR_PY --loop PROGRAM [--count N] [--runs N]
"""

import argparse
import statistics
import subprocess
import time


def seconds(command):
    """Runs the command with its output discarded; returns its wall time."""
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def rate(make_command, count, runs):
    """Returns the events a second of the command made by make_command(N) for N objects."""
    full, empty = [], []
    for _ in range(runs):
        full.append(seconds(make_command(count)))
        empty.append(seconds(make_command(0)))
    return 2 * count / (statistics.median(full) - statistics.median(empty))


def main():
    """Prints the rates side by side."""
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--loop", required=True)
    parser.add_argument("--gdb", default="gdb")
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    floor = rate(
        lambda n: [options.gdb, "-nx", "-batch", "-x", options.floor, "--args", options.loop, str(n)],
        options.count,
        options.runs,
    )
    text = rate(lambda n: [options.tool, "--class", "LoopObject", options.loop, str(n)], options.count, options.runs)
    print(f"{options.count} objects made and destroyed, {2 * options.count} events, medians of {options.runs} runs")
    print(f"{'':32}{'events/s':>10}{'÷ floor':>10}")
    print(f"{'floor (bare breakpoint)':32}{floor:>10.0f}{1:>10.2f}")
    print(f"{'objectdemos-trace':32}{text:>10.0f}{text / floor:>10.2f}")


if __name__ == "__main__":
    main()
