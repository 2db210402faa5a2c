#!/usr/bin/env python3
"""The readers that the check scripts of tests/ share, each a subcommand printing lines for bash.

    checks.py show-text FILE [WRITE_SIZE...]   the bytes of FILE as lines for a diff (show_text in checks.sh)
    checks.py functions OBJECT                 the demangled global and weak functions that OBJECT holds as
                                               machine code (machine_code_functions in checks.sh)
    checks.py commands DATABASE                each compile line of a compile_commands.json, one a line
    checks.py sh-blocks MARKDOWN HEADING       each sh block under the level-2 HEADING, its lines joined by " | "
"""

import json
import os
import shlex
import subprocess
import sys


def show_text(path, sizes):
    """Returns the bytes of the file as text lines: "$" ends each line that ends in a newline, a byte
    that does not print stands as \\xHH and a backslash as \\\\. "<flush>" marks where each write of
    the sizes given ends; one that ends inside a line cuts the line there."""
    with open(path, "rb") as stream:
        data = stream.read()
    ends, at = set(), 0
    for size in sizes:
        at += int(size)
        ends.add(at)
    lines, line = [], ""
    for index, byte in enumerate(data):
        if byte == 0x0A:
            line += "$"
        elif byte == 0x5C:
            line += "\\\\"
        elif 0x20 <= byte <= 0x7E:
            line += chr(byte)
        else:
            line += f"\\x{byte:02X}"
        flush = index + 1 in ends
        if byte == 0x0A or flush:
            lines.append(line + (" <flush>" if flush else ""))
            line = ""
    if line:
        lines.append(line)
    return lines


def machine_code_functions(path):
    """Returns the demangled name of every global or weak function that the object file holds as
    machine code: a sized function symbol in an executable section. pyelftools reads the ELF tables
    alone, never through an LTO plugin, so GCC's intermediate code without a fat object's machine
    code lists nothing, and clang's bitcode, which is no ELF file, fails."""
    from elftools.elf.constants import SH_FLAGS
    from elftools.elf.elffile import ELFFile

    with open(path, "rb") as stream:
        elf = ELFFile(stream)
        executable = {
            index for index, section in enumerate(elf.iter_sections()) if section["sh_flags"] & SH_FLAGS.SHF_EXECINSTR
        }
        table = elf.get_section_by_name(".symtab")
        names = [
            symbol.name
            for symbol in (table.iter_symbols() if table else [])
            if symbol["st_info"]["type"] == "STT_FUNC"
            and symbol["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK")
            and symbol["st_size"] > 0
            and isinstance(symbol["st_shndx"], int)
            and symbol["st_shndx"] in executable
        ]
    if not names:
        return []
    cxxfilt = os.environ.get("OBJECTDEMOS_CXXFILT") or "c++filt"
    done = subprocess.run([cxxfilt], input="\n".join(names) + "\n", capture_output=True, text=True, check=True)
    return done.stdout.splitlines()


def compile_commands(path):
    """Returns each compile line of the compilation database, as one line of words."""
    with open(path, encoding="utf-8") as stream:
        entries = json.load(stream)
    return [entry["command"] if "command" in entry else shlex.join(entry["arguments"]) for entry in entries]


def sh_blocks(path, heading):
    """Returns the sh blocks of the section under the level-2 heading, each block's lines joined by " | "."""
    from markdown_it import MarkdownIt

    with open(path, encoding="utf-8") as stream:
        tokens = MarkdownIt().parse(stream.read())
    blocks, inside = [], False
    for index, token in enumerate(tokens):
        if token.type == "heading_open" and token.tag == "h2":
            inside = tokens[index + 1].content == heading
        elif inside and token.type == "fence" and token.info.strip() == "sh":
            blocks.append(" | ".join(token.content.rstrip("\n").split("\n")))
    return blocks


def main(argv):
    command, rest = argv[1], argv[2:]
    if command == "show-text":
        lines = show_text(rest[0], rest[1:])
    elif command == "functions":
        try:
            lines = machine_code_functions(rest[0])
        except Exception as error:  # any file that is no readable ELF object
            print(f"{rest[0]}: {error}", file=sys.stderr)
            return 1
    elif command == "commands":
        lines = compile_commands(rest[0])
    elif command == "sh-blocks":
        lines = sh_blocks(rest[0], rest[1])
    else:
        print(f"checks.py: unknown command {command}", file=sys.stderr)
        return 2
    sys.stdout.writelines(line + "\n" for line in lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
