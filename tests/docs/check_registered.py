#!/usr/bin/env python3
"""Checks that every page of the guide and every experiment has its test in the build: each
docs/NAME.md a docs.check.NAME; and, where the build has the experiments, each result function of
experiments/measure.py an experiment registered with it, and each measured block of
docs/generated/facts/blocks/ an experiment that measures it.

    check_registered.py SOURCE_DIR BUILD_DIR CTEST EXPERIMENTS(ON|OFF) [CONFIG]
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "experiments"))
import measure  # noqa: E402  (the experiments' result functions)


def main(argv):
    source, build, ctest, experiments = argv[1:5]
    # A generator of several configurations lists a test that runs a program only for its configuration.
    config = ["-C", argv[5]] if len(argv) > 5 and argv[5] else []
    done = subprocess.run(
        [ctest, "--test-dir", build, "--show-only=json-v1", *config], capture_output=True, text=True, check=False
    )
    if done.returncode != 0:
        print(f"FAIL: ctest cannot list the tests of {build}:\n{done.stderr}")
        return 1
    listed = json.loads(done.stdout)["tests"]
    tests = {test["name"] for test in listed}
    missing = []
    pages = sorted(name[:-3] for name in os.listdir(os.path.join(source, "docs")) if name.endswith(".md"))
    missing += [f"docs/{page}.md has no test docs.check.{page}" for page in pages if f"docs.check.{page}" not in tests]
    missing += [
        f"the guide has no test {name}"
        for name in ("docs.render", "docs.tools", "docs.facts", "docs.facts.compiler")
        if name not in tests
    ]
    if experiments == "ON":
        # Each experiment's test is given its registration, whose result= names its function.
        registered, results = set(), set()
        for test in listed:
            if test["name"].startswith("experiment.") and test["command"][-2:-1] == ["check"]:
                registered.add(test["name"][len("experiment.") :])
                results.add(measure.read_values(test["command"][-1])["result"])
        # A generic result, such as output, serves any experiment.
        functions = {name[len("measure_") :] for name in dir(measure) if name.startswith("measure_")}
        functions -= measure.GENERIC_RESULTS
        missing += [
            f"experiments/measure.py has measure_{name}, which no experiment registered with "
            "objectdemos_add_experiment uses"
            for name in sorted(functions - results)
        ]
        missing += [
            f"an experiment is registered with the result {name}, and measure.py has no measure_{name}"
            for name in sorted(results - functions - measure.GENERIC_RESULTS)
        ]
        blocks = sorted(name[:-4] for name in os.listdir(os.path.join(source, "docs", "generated", "facts", "blocks")))
        missing += [
            f"docs/generated/facts/blocks/{block}.txt is measured by no experiment"
            for block in blocks
            if block.split(".")[0] not in registered
        ]
    for line in missing:
        print(f"FAIL: {line}")
    if missing:
        return 1
    print(f"every page ({len(pages)}), experiment and block of the guide has its test")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
