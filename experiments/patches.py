#!/usr/bin/env python3
"""Applies the experiments' patches at build time, and refreshes those that no longer fit.

    patches.py apply PATCH_PROGRAM ORIGINAL PATCH OUTPUT REFRESH_COMMAND
        Writes OUTPUT as ORIGINAL with PATCH applied exactly: without fuzz, so that a patch whose
        context lines no longer match its file does not fit. Where it does not, the build goes on
        with OUTPUT a copy of ORIGINAL, and OUTPUT.failed says which patch no longer fits which file
        and the command that refreshes it; the experiment's test and the experiments target fail
        with those words. Either way the file of an earlier run is replaced whole.

    patches.py refresh PATCH_PROGRAM SOURCE_DIR PATCH=ORIGINAL...
        Writes each PATCH that no longer fits its ORIGINAL exactly anew: applied with fuzz to a
        scratch copy, then taken again as an exact diff, with as many context lines as before.
        A patch that fits is left alone; one that no longer fits even with fuzz fails, named.
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

# How many context lines patch may ignore while a refresh looks for where a hunk now goes.
REFRESH_FUZZ = 3


def run_patch(program, original, patch, output, fuzz):
    """Applies the patch to a copy of the original written to output; returns (status, what patch said)."""
    done = subprocess.run(
        [program, "--quiet", f"--fuzz={fuzz}", "--reject-file=-", f"--output={output}", original, patch],
        capture_output=True,
        text=True,
        env=dict(os.environ, LC_ALL="C.UTF-8"),
        check=False,
    )
    return done.returncode, (done.stdout + done.stderr).strip()


def replace(path, text):
    """Writes the file whole through a file beside it, so that no reader sees half of it."""
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".new", path)


def apply(program, original, patch, output, refresh):
    folder = os.path.dirname(output)
    os.makedirs(folder, exist_ok=True)
    failed = output + ".failed"
    scratch = output + ".patched"
    status, said = run_patch(program, original, patch, scratch, 0)
    if status == 0:
        os.replace(scratch, output)
        if os.path.exists(failed):
            os.remove(failed)
        return 0
    if os.path.exists(scratch):
        os.remove(scratch)
    message = (
        f"{patch} does not fit {original} exactly (patch: {said or f'status {status}'}); "
        f"the variant is built from the unchanged file. Refresh the patch with: {refresh}"
    )
    replace(failed, message + "\n")
    shutil.copyfile(original, scratch)
    os.replace(scratch, output)
    print(f"NOTE: {message}")
    return 0


def context_lines(patch_text):
    """Returns the most context lines that a hunk of the patch has before its first change."""
    most, leading, in_hunk = 0, 0, False
    for line in patch_text.splitlines():
        if line.startswith("@@"):
            in_hunk, leading = True, 0
        elif in_hunk and line.startswith(" "):
            leading += 1
        elif in_hunk:
            most, in_hunk = max(most, leading), False
    return most


def refresh(program, source, pairs):
    failures = 0
    for pair in pairs:
        patch, _, original = pair.partition("=")
        patch_path, original_path = os.path.join(source, patch), os.path.join(source, original)
        with tempfile.TemporaryDirectory() as scratch:
            exact = os.path.join(scratch, "exact")
            if run_patch(program, original_path, patch_path, exact, 0)[0] == 0:
                continue
            fuzzed = os.path.join(scratch, "fuzzed")
            status, said = run_patch(program, original_path, patch_path, fuzzed, REFRESH_FUZZ)
            if status != 0:
                print(f"FAIL: {patch} no longer fits {original}, not even with fuzz: edit it by hand ({said})")
                failures += 1
                continue
            with open(patch_path, encoding="utf-8") as f:
                old = f.read()
            with open(original_path, encoding="utf-8") as f:
                before = f.read().splitlines(keepends=True)
            with open(fuzzed, encoding="utf-8") as f:
                after = f.read().splitlines(keepends=True)
        labels = re.findall(r"^(?:---|\+\+\+) (\S+)", old, re.MULTILINE) or [original, original]
        new = "".join(difflib.unified_diff(before, after, labels[0], labels[-1], n=context_lines(old)))
        replace(patch_path, new)
        print(f"refreshed {patch} against {original}:")
        sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True), patch, patch))
    return 1 if failures else 0


def main(argv):
    if argv[1] == "apply" and len(argv) == 7:
        return apply(*argv[2:7])
    if argv[1] == "refresh" and len(argv) >= 4:
        return refresh(argv[2], argv[3], argv[4:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
