#!/usr/bin/env python3
"""Runs tests/approve.py on stand-in programs: it must rewrite the expected texts of runs that
succeed, with the write counts that strace sees, and print the diff; and refuse, writing nothing,
where a run crashes, exits otherwise than it must, writes on standard error, ends a write inside a
line, or where two runs would make one file different. Skipped where ptrace is refused.

    test_approve.py   (its scratch folder under OBJECTDEMOS_SCRATCH, strace as OBJECTDEMOS_STRACE)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

APPROVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "approve.py")
STRACE = os.environ.get("OBJECTDEMOS_STRACE") or shutil.which("strace") or "strace"


class Approve(unittest.TestCase):
    def setUp(self):
        root = os.environ.get("OBJECTDEMOS_SCRATCH") or tempfile.gettempdir()
        os.makedirs(root, exist_ok=True)
        self.base = tempfile.mkdtemp(prefix="approve.", dir=root)
        self.addCleanup(shutil.rmtree, self.base)

    def program(self, name, body):
        """Writes a stand-in program of the given shell body; each printf is one write(2)."""
        path = os.path.join(self.base, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(f"#!/bin/sh\n{body}\n")
        os.chmod(path, 0o755)
        return path

    def expected(self, name, text):
        path = os.path.join(self.base, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return path

    def approve(self, *lines):
        manifest = self.expected("manifest.txt", "".join("\t".join(line) + "\n" for line in lines))
        env = dict(os.environ, OBJECTDEMOS_STRACE=STRACE, OBJECTDEMOS_SOURCE_DIR=self.base, TMPDIR=self.base)
        done = subprocess.run([sys.executable, APPROVE, manifest], capture_output=True, text=True, env=env, check=False)
        return done.returncode, done.stdout + done.stderr

    def files(self):
        """Returns every file of the scratch folder but the manifest, with its text."""
        found = {}
        for name in sorted(os.listdir(self.base)):
            if name != "manifest.txt" and os.path.isfile(os.path.join(self.base, name)):
                with open(os.path.join(self.base, name), encoding="utf-8") as f:
                    found[name] = f.read()
        return found

    def test_successful_runs_rewrite_their_stale_texts_and_show_the_diff(self):
        good = self.program("good", 'printf "first\\n"; printf "second\\nthird\\n"')
        traced = self.program("traced", 'printf "out\\n"; echo "a call" >&2')
        failing = self.program("failing", 'printf "before\\n"; echo "good: write error: gone" >&2; exit 1')
        out, writes = self.expected("good.txt", "first\nold\n"), self.expected("good.writes", "1\n")
        status, said = self.approve(
            ("output", good, out, writes),
            ("trace", traced, self.expected("traced.txt", "out\n"), os.path.join(self.base, "calls.txt")),
            ("fails", failing, os.path.join(self.base, "failing.txt"), "1", "good: write error: gone"),
        )
        self.assertEqual(status, 0, said)
        files = self.files()
        self.assertEqual(files["good.txt"], "first\nsecond\nthird\n")
        self.assertEqual(files["good.writes"], "1\n2\n")
        self.assertEqual(files["calls.txt"], "a call\n")
        self.assertEqual(files["failing.txt"], "before\n")
        self.assertIn("-old\n+second\n+third\n", said)
        self.assertIn("approved: 4 expected file(s) rewritten, 1 already as the programs run", said)

    def test_a_failed_run_is_refused_and_nothing_is_written(self):
        # Each row: the stand-in's body, and the words of the refusal.
        rows = [
            ("crash", 'printf "first\\n"; kill -SEGV $$', "killed by signal 11"),
            ("status", 'printf "first\\n"; exit 3', "exit status 3"),
            ("stderr", 'printf "first\\n"; echo warning >&2', "and on standard error:\nwarning"),
            ("mid-line", 'printf "fir"; printf "st\\n"', "a write(2) of 3 bytes ends inside a line"),
        ]
        for name, body, refusal in rows:
            with self.subTest(name):
                bad = self.program(name, body)
                good = self.program("good", 'printf "new\\n"')
                stale = self.expected("stale.txt", "old\n")
                # The good run comes first: its file must stay as it was all the same.
                lines = [("output", good, stale, self.expected("stale.writes", "1\n"))]
                lines.append(
                    ("output", bad, self.expected(f"{name}.txt", "first\n"), self.expected(f"{name}.w", "1\n"))
                )
                before = self.files()
                status, said = self.approve(*lines)
                self.assertEqual(status, 1, said)
                self.assertIn(refusal, said)
                self.assertIn("nothing is written", said)
                self.assertEqual(self.files(), before)

    def test_a_run_that_fails_otherwise_than_it_must_and_runs_that_disagree_are_refused(self):
        quiet = self.program("quiet", 'printf "before\\n"; echo "quiet: write error" >&2')
        one, other = self.program("one", 'printf "one\\n"'), self.program("other", 'printf "other\\n"')
        shared = self.expected("shared.txt", "one\n")
        cases = [
            ([("fails", quiet, self.expected("q.txt", ""), "1", "quiet: write error")], "exit status 0"),
            (
                [
                    ("trace", one, shared, self.expected("1.err", "")),
                    ("trace", other, shared, self.expected("2.err", "")),
                ],
                "two runs make shared.txt different",
            ),
        ]
        for lines, refusal in cases:
            with self.subTest(refusal):
                before = self.files()
                status, said = self.approve(*lines)
                self.assertEqual(status, 1, said)
                self.assertIn(refusal, said)
                self.assertEqual(self.files(), before)


def main():
    probe = subprocess.run(
        [STRACE, "-qq", "-e", "trace=none", "-o", os.devnull, "true"], capture_output=True, check=False
    )
    if probe.returncode != 0:
        print(f"SKIP: strace cannot trace here (ptrace is refused): {probe.stderr.decode(errors='replace').strip()}")
        return 77
    result = unittest.main(exit=False, argv=[sys.argv[0]]).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
