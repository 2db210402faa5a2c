#!/usr/bin/env python3
"""Checks the tests that a build registers, as ctest lists them, against what they are there for.

- Every C++ compiler of tools/requirements.txt installed here, other than the build's own, tests the
  installed headers and, in a build without sanitizers, plain links of both installed objects,
  unless the user chose the list of other compilers (OBJECTDEMOS_OTHER_COMPILERS) anew.
- In a build without sanitizers, the distribution builds' objects are linked by the build's compiler
  and by a second one, where another is found.
- Each leak-check exemption reaches the tests of its own program alone: leak detection is off for
  shapes-demo's tests only, and each suppression file is given to the tests of the programs it
  is written for.
"""

import argparse
import json
import os
import subprocess
import sys

# The program whose tests may switch leak detection off; the build's other programs' tests may not.
LEAKING_PROGRAM = "shapes-demo"
# Each suppression file, by name, and the programs whose tests it is written for.
SUPPRESSIONS = {
    "shape-list.lsan.supp": {
        "shapes_test",
        "objectdemos_static_fill_before",
        "objectdemos_static_fill_after",
        "shape-list-walker",
        "shape-list-bench-lto",
        "shape-list-bench-plain",
    },
    "locale-path.lsan.supp": {"complex_test"},
}


def registered_tests(ctest, build, config):
    """Returns the tests that ctest lists for the build, by name."""
    command = [ctest, "--test-dir", build, "-N", "--show-only=json-v1"] + (["-C", config] if config else [])
    listed = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return {test["name"]: test for test in json.loads(listed)["tests"]}


def environment(test):
    """Returns the environment that the test is given, by variable."""
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            return dict(entry.split("=", 1) for entry in prop["value"] if "=" in entry)
    return {}


def requirement_compilers(requirements):
    """Returns the real path of each C++ compiler command of the list installed here, by command."""
    found = {}
    with open(requirements, encoding="utf-8") as lines:
        for line in lines:
            command = line.split(":", 1)[0].strip()
            if line.startswith("#") or not command.startswith(("g++", "clang++")):
                continue
            for folder in ("/usr/bin", "/bin"):
                path = os.path.join(folder, command)
                if os.path.exists(path):
                    found[command] = os.path.realpath(path)
                    break
    return found


def compiler_tests(tests, prefix):
    """Returns the real paths of the compilers that the tests named PREFIX.NAME are given last."""
    return {os.path.realpath(test["command"][-1]) for name, test in tests.items() if name.startswith(prefix + ".")}


def check_compilers(tests, args, failures):
    """Checks that every other compiler of the list tests the install."""
    own = os.path.realpath(args.cxx)
    others = {command: path for command, path in requirement_compilers(args.requirements).items() if path != own}
    kinds = ["package.headers"] + ([] if args.sanitize == "ON" else ["shape-list.module", "complex-demo.module"])
    if args.other_compilers != "default":
        print(
            "NOTE: OBJECTDEMOS_OTHER_COMPILERS is the user's own list, so the compilers it leaves out are not checked"
        )
        return others
    for kind in kinds:
        tested = compiler_tests(tests, kind)
        for command, path in sorted(others.items()):
            if path not in tested:
                failures.append(
                    f"{command} ({path}) is installed here, and no {kind}.* test uses it: "
                    "it dropped out of OBJECTDEMOS_OTHER_COMPILERS"
                )
    return others


def check_distribution(tests, args, others, failures):
    """Checks that the distribution builds' objects are linked by two compilers."""
    own = os.path.realpath(args.cxx)
    for mode in ("ipo", "flto"):
        test = tests.get(f"distribution.{mode}")
        if test is None:
            failures.append(f"no test distribution.{mode} is registered")
            continue
        # check_distribution_flags.sh SOURCE_DIR MODE COMPILER_ID CXX [OTHER_CXX...]
        linkers = [os.path.realpath(path) for path in test["command"][4:]]
        if own not in linkers:
            failures.append(f"distribution.{mode} does not link the objects with the build's compiler")
        if others and not [path for path in linkers if path != own]:
            failures.append(
                f"distribution.{mode} links the objects with the build's compiler alone, "
                f"while {' and '.join(sorted(others))} are here"
            )


def check_leak_exemptions(tests, programs, failures):
    """Checks that each exemption from leak checks reaches its own program's tests alone."""
    if LEAKING_PROGRAM not in programs:
        failures.append(f"the build's programs, {', '.join(programs)}, do not hold {LEAKING_PROGRAM}")
    other_programs = set(programs) - {LEAKING_PROGRAM}
    exempted = 0
    for name, test in sorted(tests.items()):
        env = environment(test)
        run = {os.path.basename(part) for part in test["command"]}
        if "detect_leaks=0" in env.get("ASAN_OPTIONS", ""):
            exempted += 1
            if LEAKING_PROGRAM not in run or run & other_programs:
                failures.append(f"{name} switches leak detection off, which only {LEAKING_PROGRAM}'s tests may")
        for suppression, owners in SUPPRESSIONS.items():
            if suppression in env.get("LSAN_OPTIONS", "") and not run & owners:
                failures.append(
                    f"{name} is given {suppression}, which is written for {', '.join(sorted(owners))} alone"
                )
    if exempted == 0:
        failures.append(
            f"no test switches leak detection off, not even {LEAKING_PROGRAM}'s: the check sees no environment"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--config", default="")
    parser.add_argument("--cxx", required=True, help="the build's compiler")
    parser.add_argument("--sanitize", choices=["ON", "OFF"], required=True)
    parser.add_argument("--requirements", required=True, help="tools/requirements.txt")
    parser.add_argument("--program", action="append", required=True, help="a program of OBJECTDEMOS_PROGRAMS")
    parser.add_argument(
        "--other-compilers",
        choices=["default", "chosen"],
        required=True,
        help="whether OBJECTDEMOS_OTHER_COMPILERS is the project's default list",
    )
    args = parser.parse_args()

    tests = registered_tests(args.ctest, args.build, args.config)
    failures = []
    others = check_compilers(tests, args, failures)
    if args.sanitize == "OFF":
        check_distribution(tests, args, others, failures)
    check_leak_exemptions(tests, args.program, failures)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print(
        f"the {len(tests)} tests registered cover the compilers here ({', '.join(sorted(others)) or 'none other'}) "
        "and keep each leak-check exemption to its own program"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
