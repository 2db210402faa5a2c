#!/usr/bin/env python3
"""Reads CMakePresets.json for CI and for HACKING.md.

  presets.py workflows              the workflow presets that .ci/run runs, one a line: every one
                                    but those whose vendor.objectdemos.leftOutOfCI gives a reason
  presets.py source WORKFLOW        the source tree that .ci/run runs WORKFLOW in: this one, or the
                                    clone of it at the path that vendor.objectdemos.cloneAt gives
  presets.py check-skips WORKFLOW   after WORKFLOW ran: fails for each test that it skipped unless
                                    the test preset names the skip, with its reason, in
                                    vendor.objectdemos.expectedSkips, and for each skip named there
                                    that did not happen
  presets.py check-ci STAMP         after every workflow ran: fails for a workflow of CI whose
                                    trees and results are older than the file STAMP, and for a
                                    registered test that no workflow of CI ran
  presets.py table                  prints HACKING.md's table of the presets
  presets.py check-table FILE       fails unless FILE holds that table

--source DIR reads DIR/CMakePresets.json and its build trees (by default, this source tree).
"""

import argparse
import difflib
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Names the kinds of presets that the file holds.
KINDS = ("configurePresets", "buildPresets", "testPresets", "workflowPresets")
# Names the CTest results of a skipped test (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION, a missing
# REQUIRED_FILES) and of a disabled one.
SKIPPED = ("notrun", "disabled")
# Names the CTest results of a test that ran to its end.
RAN = ("run", "fail")


class Presets:
    """Holds the presets of one source tree and resolves each through what it inherits."""

    def __init__(self, source):
        self.source = os.path.abspath(source)
        with open(os.path.join(self.source, "CMakePresets.json"), encoding="utf-8") as file:
            data = json.load(file)
        self.raw = {kind: {p["name"]: p for p in data.get(kind, [])} for kind in KINDS}

    def names(self, kind):
        """Returns the names of the public presets of a kind, in the file's order."""
        return [name for name, preset in self.raw[kind].items() if not preset.get("hidden")]

    def resolve(self, kind, name):
        """Returns a preset with every field it inherits: its own first, then its parents' in order."""
        preset = self.raw[kind][name]
        parents = preset.get("inherits", [])
        if isinstance(parents, str):
            parents = [parents]
        resolved = {}
        for parent in reversed(parents):
            merge(resolved, self.resolve(kind, parent))
        own = {key: value for key, value in preset.items() if key not in ("inherits", "hidden", "vendor")}
        merge(resolved, own)
        resolved["name"] = name
        resolved["vendor"] = preset.get("vendor", {})
        return resolved

    def statement(self, kind, name):
        """Returns what the preset itself states in vendor.objectdemos (never inherited)."""
        return self.raw[kind][name].get("vendor", {}).get("objectdemos", {})

    def binary_dir(self, configure):
        """Returns the build tree of a configure preset."""
        path = self.resolve("configurePresets", configure)["binaryDir"]
        path = path.replace("${sourceDir}", self.source).replace("${presetName}", configure)
        return os.path.normpath(path)

    def ci_workflows(self):
        """Returns the workflow presets that CI runs."""
        return [
            name
            for name in self.names("workflowPresets")
            if not self.statement("workflowPresets", name).get("leftOutOfCI")
        ]

    def workflow_source(self, workflow):
        """Returns the source tree that CI runs a workflow in: this one, or the clone of it that the
        workflow's cloneAt names, relative to this one."""
        clone = self.statement("workflowPresets", workflow).get("cloneAt")
        return os.path.normpath(os.path.join(self.source, clone)) if clone else self.source

    def in_workflow_source(self, workflow):
        """Returns the presets of the source tree that CI runs a workflow in."""
        source = self.workflow_source(workflow)
        return self if source == self.source else Presets(source)

    def steps(self, workflow, kind):
        """Returns the names of a workflow's steps of one type (configure, build, test)."""
        return [step["name"] for step in self.raw["workflowPresets"][workflow]["steps"] if step["type"] == kind]

    def results_file(self, test):
        """Returns the JUnit file that a test preset writes, or None."""
        resolved = self.resolve("testPresets", test)
        junit = resolved.get("output", {}).get("outputJUnitFile")
        if not junit:
            return None
        return os.path.join(self.binary_dir(resolved["configurePreset"]), junit)

    def test_presets_of(self, configure):
        """Returns the public test presets that test the trees of a configure preset."""
        return [
            name
            for name in self.names("testPresets")
            if self.resolve("testPresets", name).get("configurePreset") == configure
        ]


def merge(into, other):
    """Merges the fields of other into into; a field of other wins, maps are merged key by key."""
    for key, value in other.items():
        if isinstance(value, dict) and isinstance(into.get(key), dict):
            merge(into[key], value)
        else:
            into[key] = json.loads(json.dumps(value))


def read_results(path):
    """Returns {test: (status, output)} from a CTest JUnit file."""
    results = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        results[case.get("name")] = (case.get("status"), output)
    return results


def reason_line(text, marker="SKIP"):
    """Returns the line of text that says why, or its last line, for a report."""
    lines = [line for line in text.splitlines() if line.strip()]
    for line in lines:
        if marker in line:
            return line.strip()
    return lines[-1].strip() if lines else "(no output)"


def check_skips(presets, workflow):
    """Returns the failures for the skipped tests of a workflow that its test presets do not expect, and
    for the skips that they expect and that did not happen."""
    failures = []
    if not os.path.exists(os.path.join(presets.workflow_source(workflow), "CMakePresets.json")):
        return [f"the workflow preset {workflow} has no clone at {presets.workflow_source(workflow)}"]
    presets = presets.in_workflow_source(workflow)
    for test in presets.steps(workflow, "test"):
        path = presets.results_file(test)
        if path is None:
            failures.append(f"the test preset {test} keeps no results (output.outputJUnitFile)")
            continue
        if not os.path.exists(path):
            failures.append(f"the test preset {test} left no results in {path}")
            continue
        expected = presets.statement("testPresets", test).get("expectedSkips", {})
        results = read_results(path)
        # An expected skip that did not happen is a statement of the preset that no longer holds: the
        # test now runs (or passes where it must skip), or is gone.
        for name, reason in sorted(expected.items()):
            if name not in results:
                failures.append(f"{test}: the preset expects {name} to be skipped ({reason}), and it ran no such test")
            elif results[name][0] not in SKIPPED:
                failures.append(
                    f"{test}: the preset expects {name} to be skipped ({reason}), and it ran: "
                    f"{reason_line(results[name][1], 'FAIL')}"
                )
        for name, (status, output) in sorted(results.items()):
            if status not in SKIPPED:
                continue
            reason = expected.get(name)
            if reason is None:
                failures.append(f"{test}: {name} was skipped, which the preset does not expect: {reason_line(output)}")
            elif reason not in output:
                failures.append(
                    f"{test}: {name} was skipped for another reason than the one the preset "
                    f"expects ({reason}): {reason_line(output)}"
                )
    return failures


def registered_tests(presets, test):
    """Returns the names of the tests registered in the tree that a test preset tests."""
    resolved = presets.resolve("testPresets", test)
    command = ["ctest", "--test-dir", presets.binary_dir(resolved["configurePreset"]), "--show-only=json-v1"]
    if resolved.get("configuration"):
        command += ["-C", resolved["configuration"]]
    shown = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return {test["name"] for test in json.loads(shown)["tests"]}


def check_ci(presets, stamp):
    """Returns the failures of a CI run that began when stamp was made."""
    failures = []
    began = os.stat(stamp).st_mtime_ns
    registered = {}
    ran = set()
    why_not = {}
    if not presets.ci_workflows():
        failures.append("every workflow preset is left out of CI")
    for workflow in presets.ci_workflows():
        configure = presets.steps(workflow, "configure")[0]
        source = presets.workflow_source(workflow)
        tree = (
            presets.in_workflow_source(workflow)
            if os.path.exists(os.path.join(source, "CMakePresets.json"))
            else presets
        )
        cache = os.path.join(tree.binary_dir(configure), "CMakeCache.txt")
        if not os.path.exists(cache) or os.stat(cache).st_mtime_ns < began:
            failures.append(
                f".ci/run did not run the workflow preset {workflow}: {cache} is missing or older than this run"
            )
            continue
        for test in presets.steps(workflow, "test"):
            path = tree.results_file(test)
            if path is None or not os.path.exists(path) or os.stat(path).st_mtime_ns < began:
                failures.append(
                    f".ci/run did not run the tests of the workflow preset {workflow}: "
                    f"the results of {test} are missing or older than this run"
                )
                continue
            results = read_results(path)
            for name in registered_tests(tree, test):
                registered.setdefault(name, []).append(test)
                status, output = results.get(name, (None, ""))
                if status in RAN:
                    ran.add(name)
                elif status in SKIPPED:
                    why_not.setdefault(name, []).append(f"skipped in {test}: {reason_line(output)}")
                else:
                    why_not.setdefault(name, []).append(f"left out by {test}'s filter")
    for name in sorted(set(registered) - ran):
        failures.append(f"the registered test {name} runs in no preset of CI ({'; '.join(why_not[name])})")
    return failures


def code(text):
    """Returns text as a code span in a table cell."""
    return "`" + text.replace("|", "\\|") + "`"


# Maps a compiler's id to the command that the table names it by.
COMPILERS = {"GNU": "g++", "Clang": "clang++"}
# Names the cache variables that a column of the table shows; the others are shown as they are set.
SHOWN = {
    "CMAKE_CXX_COMPILER",
    "CMAKE_CXX_STANDARD",
    "CMAKE_COMPILE_WARNING_AS_ERROR",
    "OBJECTDEMOS_SANITIZE",
    "CMAKE_BUILD_TYPE",
    "CMAKE_DEFAULT_BUILD_TYPE",
    "CMAKE_EXPORT_COMPILE_COMMANDS",
    "OBJECTDEMOS_PRESET",
    "OBJECTDEMOS_BUILD_TESTS",
    "OBJECTDEMOS_BUILD_BENCHMARKS",
    "OBJECTDEMOS_BUILD_EXPERIMENTS",
}
# Pairs each option that can leave a part out with the part.
LEFT_OUT = (
    ("OBJECTDEMOS_BUILD_TESTS", "the tests"),
    ("OBJECTDEMOS_BUILD_BENCHMARKS", "the benchmarks"),
    ("OBJECTDEMOS_BUILD_EXPERIMENTS", "the experiments"),
)


def cache_value(variables, name):
    """Returns a cache variable's value as the preset sets it, or None."""
    value = variables.get(name)
    if isinstance(value, dict):
        value = value.get("value")
    return value


def table(presets):
    """Returns the lines of HACKING.md's table of the presets."""
    lines = [
        "| Preset | Compiler | Standard | Warnings as errors | Sanitizers | Generator, configuration "
        "| Leaves out | `.ci/run` |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for name in presets.names("configurePresets"):
        resolved = presets.resolve("configurePresets", name)
        stated = presets.statement("configurePresets", name)
        variables = resolved.get("cacheVariables", {})
        compiler = stated.get("compiler", "?")
        if compiler == "any":
            compiler = "the system's `c++`"
        else:
            family, _, version = compiler.partition(" ")
            compiler = " ".join(filter(None, [COMPILERS.get(family, family), version]))
        if stated.get("target"):
            compiler += f" for {stated['target']}"
        werror = "yes" if stated.get("warningsAsErrors") else "no"
        sanitizers = "AddressSanitizer, UndefinedBehaviorSanitizer" if stated.get("sanitizers") else "none"
        tests = presets.test_presets_of(name)
        configuration = cache_value(variables, "CMAKE_BUILD_TYPE")
        if configuration is None:
            default = cache_value(variables, "CMAKE_DEFAULT_BUILD_TYPE")
            tested = [presets.resolve("testPresets", t).get("configuration") for t in tests]
            configuration = ", ".join(f"tests {c}" for c in tested if c)
            if default:
                configuration += f" ({default} the default)"
        generator = f"{resolved.get('generator', '?')}, {configuration}"
        extra = [
            f"{key}={cache_value(variables, key)}"
            for key in variables
            if key not in SHOWN and cache_value(variables, key) is not None
        ]
        if extra:
            generator += "; " + ", ".join(code(f"-D{item}") for item in extra)
        left = [what for key, what in LEFT_OUT if cache_value(variables, key) == "OFF"]
        if "the tests" in left:
            left = [what for what in left if what != "the experiments"]
        elif resolved.get("toolchainFile"):
            left.append("the tests that need the host, all but the programs' own and `configure.preset`")
        for test in tests:
            exclude = presets.resolve("testPresets", test).get("filter", {}).get("exclude", {})
            if exclude.get("name"):
                left.append("tests " + code(f"-E {exclude['name']}"))
            if exclude.get("label"):
                left.append("tests " + code(f"-LE {exclude['label']}"))
        ci = []
        for workflow in presets.names("workflowPresets"):
            if presets.steps(workflow, "configure") != [name]:
                continue
            flow = presets.statement("workflowPresets", workflow)
            reason = flow.get("leftOutOfCI")
            clone = f" in a clone at {code(flow['cloneAt'])}" if flow.get("cloneAt") else ""
            ci.append(f"leaves out {code(workflow)}: {reason}" if reason else f"runs {code(workflow)}{clone}")
        ci = "; ".join(ci) or "no workflow configures it"
        lines.append(
            f"| `{name}` | {compiler} | C++{stated.get('standard', '?')} | {werror} | {sanitizers} "
            f"| {generator} | {', '.join(left) or 'nothing'} | {ci} |"
        )
    return lines


def check_table(presets, path):
    """Returns the failures of the file at path, which must hold the table as table() gives it."""
    with open(path, encoding="utf-8") as file:
        held = file.read().splitlines()
    want = table(presets)
    try:
        start = held.index(want[0])
    except ValueError:
        return [f"{path} holds no table of the presets; it should hold:", *want]
    end = start
    while end < len(held) and held[end].startswith("|"):
        end += 1
    if held[start:end] != want:
        diff = difflib.unified_diff(
            held[start:end], want, "the table held", "the table that CMakePresets.json gives", lineterm=""
        )
        return [f"{path}'s table of the presets is not what CMakePresets.json gives:", *diff]
    return []


def main():
    """Runs the command that the arguments name, and returns its exit status."""
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("workflows")
    commands.add_parser("source").add_argument("workflow")
    commands.add_parser("check-skips").add_argument("workflow")
    commands.add_parser("check-ci").add_argument("stamp")
    commands.add_parser("table")
    commands.add_parser("check-table").add_argument("file")
    args = parser.parse_args()
    presets = Presets(args.source)

    if args.command == "workflows":
        print("\n".join(presets.ci_workflows()))
        return 0
    if args.command == "source":
        print(presets.workflow_source(args.workflow))
        return 0
    if args.command == "table":
        print("\n".join(table(presets)))
        return 0
    if args.command == "check-skips":
        failures = check_skips(presets, args.workflow)
        success = (
            f"the workflow preset {args.workflow} skipped no test that its test preset does not expect, "
            "and every one that it expects"
        )
    elif args.command == "check-ci":
        failures = check_ci(presets, args.stamp)
        success = "CI ran every workflow preset of CI, and they ran every registered test"
    else:
        failures = check_table(presets, args.file)
        success = f"{args.file} holds the table of the presets"
    for failure in failures:
        print(failure if failure[:1] in "|+- @" else f"FAIL: {failure}")
    if failures:
        return 1
    print(success)
    return 0


if __name__ == "__main__":
    sys.exit(main())
