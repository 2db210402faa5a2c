"""What the guide's tools share to write a committed file: a replacement that never leaves a file
half written and keeps the committed file's mode, whatever the umask."""

import os
import tempfile


def replace_file(path, text):
    """Replaces the file at path by text, renaming a finished file beside it, with the committed
    file's mode (0644 for a new one)."""
    mode = os.stat(path).st_mode & 0o777 if os.path.exists(path) else 0o644
    with tempfile.NamedTemporaryFile(
        "w",
        encoding="utf-8",
        newline="\n",
        dir=os.path.dirname(path) or ".",
        delete=False,
        prefix=f".{os.path.basename(path)}.",
        suffix=".tmp",
    ) as out:
        out.write(text)
    os.chmod(out.name, mode)
    os.replace(out.name, path)
