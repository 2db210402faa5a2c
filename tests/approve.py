#!/usr/bin/env python3
"""Accepts a deliberate change of the programs' output: runs every program and test helper that the
build registered for approval, and rewrites from those real runs each expected text that the change
made stale, printing the diff of each file that it changes.

    approve.py MANIFEST

Each line of MANIFEST, tab-separated, is one registration (objectdemos_approve in
tests/CMakeLists.txt):

    output  PROGRAM  STDOUT_FILE  WRITES_FILE       its standard output, and how many lines each
                                                    write(2) on it carries, one count a line
    trace   PROGRAM  STDOUT_FILE  STDERR_FILE       its standard output, and the report that it
                                                    writes on standard error
    fails   PROGRAM  STDOUT_FILE  STATUS  STDERR    what it writes before it fails as it must: with
                                                    that exit status and that standard error
    reports PROGRAM  REPORTS_FILE                   the reports that a GoogleTest program records
                                                    when OBJECTDEMOS_RECORD_REPORTS names a file

Every run must succeed: a crash, another exit status, or output on standard error where none is due
fails the approval, which then writes nothing. So does a write(2) that ends inside a line, and an
expected file that two runs would make different.
"""

import difflib
import os
import re
import subprocess
import sys
import tempfile

WRITE_RE = re.compile(r"^write\(1, .*\) += (\d+)$")


class Refused(Exception):
    """A run that cannot be approved, with the reason."""


def environment():
    """The runs' environment: untranslated, and without leak checks, which cannot work under ptrace."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def run(command, scratch, env=None):
    """Runs a command in the scratch folder, its input empty, and returns (status, stdout, stderr) as bytes."""
    done = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True, env=env or environment())
    return done.returncode, done.stdout, done.stderr


def describe(status):
    return f"killed by signal {-status}" if status < 0 else f"exit status {status}"


def lines_per_write(output, sizes, program):
    """Returns how many lines of the output each write carries, or refuses where one ends inside a line."""
    counts, at = [], 0
    for size in sizes:
        carried = output[at : at + size]
        at += size
        if not carried.endswith(b"\n"):
            raise Refused(f"{program}: a write(2) of {size} bytes ends inside a line, which the counts cannot say")
        counts.append(carried.count(b"\n"))
    if at != len(output):
        raise Refused(f"{program}: its write(2) calls carried {at} bytes of its {len(output)} bytes of output")
    return counts


def traced_run(program, scratch, strace):
    """Runs the program under strace and returns (status, stdout, stderr, the sizes of its writes on stdout)."""
    log = os.path.join(scratch, "writes.log")
    status, out, err = run([strace, "-qq", "-e", "trace=write", "-e", "signal=none", "-o", log, program], scratch)
    with open(log, encoding="utf-8", errors="replace") as lines:
        sizes = [int(m.group(1)) for m in map(WRITE_RE.match, lines) if m]
    return status, out, err, sizes


def approve_entry(fields, scratch, strace):
    """Returns {expected file: its new bytes} from the real run of one registration."""
    kind, program = fields[0], fields[1]
    name = os.path.basename(program)
    if kind == "output":
        status, out, err, sizes = traced_run(program, scratch, strace)
        if status != 0 or err:
            raise Refused(
                f"{name}: {describe(status)}"
                + (f", and on standard error:\n{err.decode(errors='replace')}" if err else "")
            )
        counts = lines_per_write(out, sizes, name)
        return {fields[2]: out, fields[3]: "".join(f"{count}\n" for count in counts).encode()}
    status, out, err = run([program], scratch)
    if kind == "trace":
        if status != 0:
            raise Refused(f"{name}: {describe(status)}")
        return {fields[2]: out, fields[3]: err}
    if kind == "fails":
        want_status, want_err = int(fields[3]), fields[4]
        if status != want_status or err.decode(errors="replace").rstrip("\n") != want_err:
            raise Refused(
                f"{name}: {describe(status)} with standard error {err.decode(errors='replace')!r}, "
                f"where it must fail with exit status {want_status} and {want_err!r}"
            )
        return {fields[2]: out}
    if kind == "reports":
        recorded = os.path.join(scratch, "reports.txt")
        env = dict(environment(), OBJECTDEMOS_RECORD_REPORTS=recorded)
        status, out, err = run([program, "--gtest_filter=ApprovedReports.*"], scratch, env)
        if status != 0 or not os.path.exists(recorded):
            raise Refused(f"{name} recorded no reports ({describe(status)}):\n{out.decode(errors='replace')}")
        with open(recorded, "rb") as f:
            return {fields[2]: f.read()}
    raise Refused(f"the manifest has a line of no known kind: {kind}")


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    strace = os.environ.get("OBJECTDEMOS_STRACE") or "strace"
    source = os.environ.get("OBJECTDEMOS_SOURCE_DIR") or os.getcwd()
    with open(argv[1], encoding="utf-8") as manifest:
        entries = [line.rstrip("\n").split("\t") for line in manifest if line.strip()]
    new = {}
    with tempfile.TemporaryDirectory() as scratch:
        if run([strace, "-qq", "-e", "trace=none", "-o", os.devnull, "true"], scratch)[0] != 0:
            print(
                "FAIL: strace cannot trace here (ptrace is refused), so the write counts cannot be taken: nothing is approved"
            )
            return 1
        try:
            for fields in entries:
                for path, data in approve_entry(fields, scratch, strace).items():
                    if path in new and new[path] != data:
                        raise Refused(f"two runs make {os.path.relpath(path, source)} different")
                    new[path] = data
        except Refused as reason:
            print(f"FAIL: {reason}")
            print("A run that failed is not approved: nothing is written.")
            return 1
    changed = 0
    for path, data in sorted(new.items()):
        old = b""
        if os.path.exists(path):
            with open(path, "rb") as f:
                old = f.read()
        if old == data:
            continue
        shown = os.path.relpath(path, source)
        sys.stdout.writelines(
            difflib.unified_diff(
                old.decode(errors="replace").splitlines(keepends=True),
                data.decode(errors="replace").splitlines(keepends=True),
                f"{shown} (before)",
                f"{shown} (approved)",
            )
        )
        with open(path + ".new", "wb") as f:
            f.write(data)
        os.replace(path + ".new", path)
        changed += 1
    print(f"approved: {changed} expected file(s) rewritten, {len(new) - changed} already as the programs run")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
