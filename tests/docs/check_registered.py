#!/usr/bin/env python3
"""Checks that every page of the guide and every experiment has its test in the build: each
docs/NAME.md a docs.check.NAME, each experiment that experiments/measure.py knows an
experiment.NAME (where the build has the experiments), and each measured block of
docs/facts/blocks/ an experiment that measures it.

    check_registered.py SOURCE_DIR BUILD_DIR CTEST EXPERIMENTS(ON|OFF) [CONFIG]
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "experiments"))
import measure  # noqa: E402  (the experiments' own list)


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
    tests = {test["name"] for test in json.loads(done.stdout)["tests"]}
    missing = []
    pages = sorted(name[:-3] for name in os.listdir(os.path.join(source, "docs")) if name.endswith(".md"))
    missing += [f"docs/{page}.md has no test docs.check.{page}" for page in pages if f"docs.check.{page}" not in tests]
    missing += [
        f"the guide has no test {name}"
        for name in ("docs.render", "docs.tools", "docs.facts", "docs.facts.compiler")
        if name not in tests
    ]
    if experiments == "ON":
        missing += [
            f"the experiment {name} has no test experiment.{name}"
            for name in measure.EXPERIMENTS
            if f"experiment.{name}" not in tests
        ]
    blocks = sorted(name[:-4] for name in os.listdir(os.path.join(source, "docs", "facts", "blocks")))
    missing += [
        f"docs/facts/blocks/{block}.txt is measured by no experiment"
        for block in blocks
        if block.split(".")[0] not in measure.EXPERIMENTS
    ]
    for line in missing:
        print(f"FAIL: {line}")
    if missing:
        return 1
    print(f"every page ({len(pages)}), experiment and block of the guide has its test")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
