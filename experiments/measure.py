#!/usr/bin/env python3
"""Measures the guide's experiments from the programs that the build made, and checks or
records the measured blocks, docs/generated/facts/blocks/NAME.txt, that the guide's pages show.

    measure.py check VALUES                   compares the committed blocks of one experiment with a
                                              fresh measurement; exit 77 where it cannot be made
    measure.py update VALUES...               records every block that this build can measure, and
                                              fails, recording nothing, where a measurement fails

Each VALUES file is one experiment's registration as the build wrote it (objectdemos_add_experiment
in experiments/CMakeLists.txt), a KEY=VALUE a line: experiment= its name, result= the name of its
result function here, measure_RESULT, which returns its blocks by name; the programs, objects and
tools it is measured with; blocks= the folder of the blocks; a variant= line for each variant, by
its key; and a patch= line for each patched file of its variants, whose patch no longer fits where
FILE.failed is beside it.
"""

import difflib
import os
import re
import resource
import subprocess
import sys
import tempfile

from elftools.elf.elffile import ELFFile
from elftools.elf.relocation import RelocationSection

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tools", "docs"))
import facts  # noqa: E402  (the guide's measurements, whose reader of write(2) calls this shares)
import files  # noqa: E402

SKIP = 77


class Skipped(Exception):
    """An experiment that this machine or this build cannot measure, with the reason."""


def tool_env():
    """Returns the environment for the tools: their messages untranslated and paths printed whole
    (the UTF-8 C locale), and no leak reports."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    return env


def run(command, cwd=None, env=None, check=True):
    """Runs a command without a shell and returns (status, stdout, stderr) as text."""
    done = subprocess.run(
        command,
        cwd=cwd,
        env=env or tool_env(),
        capture_output=True,
        text=True,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)),
    )
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed with status {done.returncode}:\n{done.stderr}")
    return done.returncode, done.stdout, done.stderr


def shell_status(program, cwd, env=None):
    """Runs a program and returns (the status a shell reports for it, stdout, stderr)."""
    status, out, err = run([program], cwd=cwd, env=env, check=False)
    _, shell, _ = run(
        ["/bin/sh", "-c", '"$1" >/dev/null 2>&1 </dev/null; echo "$?"', "sh", program], cwd=cwd, env=env, check=False
    )
    return int(shell.strip()), out, err


def counted(number, noun):
    """Returns the number with the noun, in the plural unless the number is one."""
    return f"{number} {noun}" + ("" if number == 1 else "s")


def indented(text):
    """Returns the text with each line indented by two spaces, for a block of runs."""
    return "".join("  " + line + "\n" if line else "\n" for line in text.splitlines())


# The virtual call in machine code.


def data_symbols(args, program):
    """Returns the program's sized data objects as (start, size, demangled name), for naming addresses,
    read with pyelftools from its symbol table."""
    with open(program, "rb") as stream:
        table = ELFFile(stream).get_section_by_name(".symtab")
        sized = [
            (entry["st_value"], entry["st_size"], entry.name)
            for entry in table.iter_symbols()
            if entry["st_info"]["type"] == "STT_OBJECT" and entry["st_size"] > 0 and entry["st_shndx"] != "SHN_UNDEF"
        ]
    names = demangled(args, [name for _, _, name in sized])
    return [(start, size, names[name]) for start, size, name in sized]


def instructions(args, program, function):
    """Returns a function's instructions as (offset, text): targets and data named by their symbols,
    addresses made relative to the function."""
    _, out, _ = run([args["objdump"], "-d", "--no-show-raw-insn", "-C", program])
    data = data_symbols(args, program)

    def data_name(address):
        for begin, size, name in data:
            if begin <= address < begin + size:
                return f"<{name}+{address - begin}>" if address > begin else f"<{name}>"
        return ""

    lines = []
    start = None
    for line in out.splitlines():
        header = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if header:
            if start is not None:
                break
            if header.group(2) == function:
                start = int(header.group(1), 16)
            continue
        if start is None:
            continue
        if not line.strip():
            break
        found = re.match(r"^\s*([0-9a-f]+):\s+(.*)$", line)
        if not found:
            continue
        text = found.group(2)
        comment = re.search(r"\s+# ([0-9a-f]+)(?: <.*>)?$", text)
        text = text[: comment.start()] if comment else text
        if comment and data_name(int(comment.group(1), 16)):
            # A displacement from the instruction pointer: the data it reaches, by name.
            text = re.sub(r"-?0x[0-9a-f]+\(%rip\)", data_name(int(comment.group(1), 16)) + "(%rip)", text)
        text = re.sub(r"\b[0-9a-f]+ <([^>]+)>", r"\1", text)  # a target: its symbol alone
        text = re.sub(r"@plt\b", "", text)
        text = re.sub(r"[ \t]+", " ", text).strip()
        text = re.sub(r"^(\S+) ", lambda m: m.group(1).ljust(6) + " ", text)
        lines.append((int(found.group(1), 16) - start, text))
    if not lines:
        raise RuntimeError(f"no function {function} in {program}")
    return lines


def shown_compilers(args):
    """Returns {CMake compiler id: (major version, block suffix)} of the compilers whose code the
    pages show, as the committed platform facts name them ("build g++ GCC 12")."""
    shown = {}
    with open(os.path.join(args["blocks"], os.pardir, "platform.txt"), encoding="utf-8") as facts:
        for line in facts:
            words = line.split()
            if words[:1] == ["build"] and words[2:3] == ["GCC"]:
                shown["GNU"] = (words[3], "gcc")
            elif words[:1] == ["build"] and words[2:3] == ["clang"]:
                shown["Clang"] = (words[3], "clang")
    return shown


def own_flags(args):
    """Returns the flags that the build adds to the project's own, as the build names them, or ""."""
    return args.get("own_flags", "").strip()


def separate_compilation(args, what):
    """Skips, naming the flags, where the build links with link-time optimisation of its own: WHAT is
    measured as each file compiled apart and a plain link make it."""
    if args.get("own_lto") == "ON":
        raise Skipped(
            f"{what} is what a link without link-time optimisation makes; this build asks for it: {own_flags(args)}"
        )


def shown_code(args):
    """Returns the suffix of the blocks of this build's machine code, or skips where the pages show
    none of it. Where the build says it can measure that code (expect_code=ON), a skip fails."""
    compiler = args["compiler_id"]
    major = args["compiler_version"].split(".")[0]
    shown = shown_compilers(args)
    reason = None
    if compiler not in shown or shown[compiler][0] != major:
        names = " and ".join(f"{name} {version}" for name, (version, _) in sorted(shown.items()))
        reason = f"the pages show the code of {names}; this build uses {compiler} {major}"
    elif args["sanitize"] == "ON" or args["config"] != "RelWithDebInfo":
        reason = (
            f"the pages show the unsanitised RelWithDebInfo build; this one is {args['config'] or 'of no build type'}"
            + (" with sanitizers" if args["sanitize"] == "ON" else "")
        )
    elif args["ipo"] != "ON":
        reason = "the pages show a link with link-time optimisation, which this build cannot make"
    elif own_flags(args):
        reason = f"the pages show the code of a build with the project's flags alone; this one adds {own_flags(args)}"
    if reason and args.get("expect_code") == "ON":
        raise RuntimeError(
            f"this build can measure the code that the pages show, yet the measurement would skip it: {reason}"
        )
    if reason:
        raise Skipped(reason)
    return shown[compiler][1]


# The list's operations that the walk calls, as objdump names the targets.
WALK_CALL = re.compile(r"call +(ListShapes::Iterator::|ListShapes::begin\(|ListShapes::end\()")


def walk(args, program):
    """Shows the walk in a program's main, from the last call before it that is neither one of the
    list's operations nor a virtual call, to the jump back of the loop that holds the virtual call;
    then how many calls main makes to the list's functions and to operator new, and which of the
    list's functions the program defines."""
    code = instructions(args, program, "main")
    # The first backward jump whose loop holds an indirect call.
    back = next(
        i
        for i, (offset, text) in enumerate(code)
        if re.match(r"j[a-z]+ +main\+0x[0-9a-f]+$", text)
        and int(text.split("+0x")[1], 16) <= offset
        and any(re.match(r"call +\*", other) for at, other in code if int(text.split("+0x")[1], 16) <= at < offset)
    )
    loop_start = int(code[back][1].split("+0x")[1], 16)
    first = next(i for i, (offset, _) in enumerate(code) if offset == loop_start)
    while first > 0 and not (
        code[first - 1][1].startswith("call ")
        and not WALK_CALL.match(code[first - 1][1])
        and not re.match(r"call +\*", code[first - 1][1])
    ):
        first -= 1
    listing = "".join(f"main+0x{offset:x}: {text}\n" for offset, text in code[first : back + 1])
    with open(program, "rb") as stream:
        table = ELFFile(stream).get_section_by_name(".symtab")
        functions = [
            entry.name
            for entry in table.iter_symbols()
            if entry["st_info"]["type"] == "STT_FUNC"
            and entry["st_shndx"] != "SHN_UNDEF"
            and entry["st_info"]["bind"] in ("STB_GLOBAL", "STB_WEAK", "STB_LOCAL")
        ]
    members = sorted({name for name in demangled(args, functions).values() if name.startswith("ListShapes::")})
    name = os.path.basename(program)
    calls = sum(1 for _, text in code if re.match(r"call +ListShapes::", text))
    allocations = sum(1 for _, text in code if re.match(r"call +operator new\(", text))
    summary = (
        f"Call instructions in main to ListShapes functions: {calls}\n"
        f"Call instructions in main to operator new: {allocations}\n"
        f"ListShapes functions defined in {name}: {len(members)}\n" + "".join(f"  {m}\n" for m in members)
    )
    return listing + "\n" + summary


def measure_virtual_call(args):
    """Shows the walk in shapes-demo, which calls the list module, and in the variant linked with
    link-time optimisation over the list's source too."""
    suffix = shown_code(args)
    return {
        "virtual-call." + suffix: walk(args, args["shapes-demo"]),
        "virtual-call.lto." + suffix: walk(args, args["virtual_call_lto"]),
    }


# A virtual call from the base's constructor.


def measure_constructor_call(args):
    """Runs shapes-demo built with the Shape whose constructor calls draw()."""
    with tempfile.TemporaryDirectory() as scratch:
        status, out, err = shell_status(args["constructor_call"], scratch)
    result = f"exit status from a shell: {status}\nstandard output: {len(out)} bytes\nstandard error:\n"
    measured = {}
    try:
        suffix = shown_code(args)
        for function in ("Shape::Shape(int, int)", "Circle::Circle(int, int, int)"):
            code = instructions(args, args["constructor_call"], function)
            measured.setdefault("constructor-call.code." + suffix, "")
            measured["constructor-call.code." + suffix] += f"{function}:\n" + "".join(
                f"  +0x{offset:<3x} {text}\n"
                for offset, text in code
                if not text.startswith(("nop", "data16", "cs ", "xchg %ax,%ax"))
            )
    except Skipped:
        pass
    return measured | {"constructor-call": result + indented(err)}


# A virtual destructor.


def object_named(objects, name):
    """Returns the object file of the list whose source is the file named."""
    return next(o for o in objects.split(":") if os.path.basename(o).startswith(name + "."))


def demangled(args, names):
    """Returns {mangled: demangled} of the names, as c++filt gives them."""
    names = sorted(set(names))
    done = subprocess.run(
        [args["cxxfilt"]], input="\n".join(names) + "\n", capture_output=True, text=True, env=tool_env(), check=True
    )
    return dict(zip(names, done.stdout.splitlines()))


def vtable(args, obj, symbol):
    """Returns the entries of one vtable in an object file, read with pyelftools from its symbol,
    its section's bytes and the relocations of that section: offset, then the symbol or the value."""
    with open(obj, "rb") as stream:
        elf = ELFFile(stream)
        table = elf.get_section_by_name(".symtab")
        found = [entry for entry in table.iter_symbols() if entry.name == symbol]
        if not found:
            raise RuntimeError(f"no {symbol} in {obj}")
        value, size, index = found[0]["st_value"], found[0]["st_size"], found[0]["st_shndx"]
        section = elf.get_section(index)
        data = section.data()
        entries = {}
        for relocations in elf.iter_sections():
            if isinstance(relocations, RelocationSection) and relocations["sh_info"] == index:
                symbols = elf.get_section(relocations["sh_link"])
                for relocation in relocations.iter_relocations():
                    offset = relocation["r_offset"] - value
                    if 0 <= offset < size:
                        target = symbols.get_symbol(relocation["r_info_sym"]).name
                        addend = relocation["r_addend"]
                        entries[offset] = (target, addend)
    names = demangled(args, [target for target, _ in entries.values()])
    lines = [f"{symbol}: {size} bytes, {size // 8} entries"]
    for offset in range(0, size, 8):
        if offset not in entries:
            plain = int.from_bytes(data[value + offset : value + offset + 8], "little", signed=True)
            lines.append(f"  +{offset:<3} {plain}")
        else:
            target, addend = entries[offset]
            shown = target + ("" if addend == 0 else f" + {addend}")
            lines.append(f"  +{offset:<3} {shown}  ({names[target]})")
    return "\n".join(lines) + "\n"


def measure_virtual_destructor(args):
    """Shows Circle's vtable and the classes' sizes, as built and with virtual ~Shape()."""
    _, plain, _ = run([args["layout_probe"]])
    _, virtual, _ = run([args["virtual_destructor_probe"]])
    measured = {
        "virtual-destructor.sizes": "As built:\n" + indented(plain) + "With virtual ~Shape():\n" + indented(virtual)
    }
    try:
        suffix = shown_code(args)
    except Skipped:
        return measured
    before = vtable(args, object_named(args["shapes_objects"], "circle.cpp"), "_ZTV6Circle")
    after = vtable(args, object_named(args["virtual_destructor"], "circle.cpp"), "_ZTV6Circle")
    measured["virtual-destructor.vtable." + suffix] = "As built:\n" + before + "\nWith virtual ~Shape():\n" + after
    return measured


def measure_delete_through_base(args):
    """Runs the deletion of a Circle through a Shape* under AddressSanitizer."""
    if args["delete_through_base"] == "":
        raise Skipped("the compiler here cannot build with -fsanitize=address (no AddressSanitizer run time)")
    # Linked with link-time optimisation, the deletion may be seen through and left out.
    separate_compilation(args, "the deletion that AddressSanitizer reports")
    with tempfile.TemporaryDirectory() as scratch:
        env = tool_env()
        env["ASAN_OPTIONS"] = "detect_leaks=0:symbolize=0"
        status, out, err = shell_status(args["delete_through_base"], scratch, env=env)
    kept = []
    for line in err.splitlines():
        line = re.sub(r"0x[0-9a-f]+", "ADDRESS", line)
        line = re.sub(r"==\d+==", "==PID==", line)
        if "ERROR: AddressSanitizer" in line or "size of the" in line or "object passed to delete" in line:
            kept.append(line.strip())
    return {"delete-through-base": f"exit status from a shell: {status}\n" + "\n".join(kept) + "\n"}


# Start-up order across files.


def guard_test(args, program):
    """Shows how programLog() reaches its function-local static: the instructions from the first
    that reads the static's guard variable to the first conditional jump after it, then the calls of
    the ABI's guard functions."""
    code = instructions(args, program, "programLog()")
    first = next(i for i, (_, text) in enumerate(code) if "<guard variable for programLog()::theLog>" in text)
    jump = next(i for i in range(first, len(code)) if re.match(r"j(?!mp)[a-z]+ ", code[i][1]))
    shown = code[first : jump + 1] + [line for line in code[jump + 1 :] if re.match(r"call +__cxa_guard_", line[1])]
    return "programLog():\n" + "".join(f"  +0x{offset:<3x} {text}\n" for offset, text in shown)


def measure_startup_order(args):
    """Runs the program of two static objects linked in both orders, and shows the test of the
    function-local static's guard in this build's machine code."""
    # The order of the files' initialisations is the link order's only in a plain link.
    separate_compilation(args, "the start-up order of the files as linked")
    text = ""
    for key in ("startup_alpha_beta", "startup_beta_alpha"):
        _, symbols, _ = run([args["nm"], "-n", args[key]])
        placed = [
            line.split()[2]
            for line in symbols.splitlines()
            if len(line.split()) == 3 and line.split()[2] in ("alpha", "beta")
        ]
        _, out, _ = run([args[key]])
        text += f"objects laid out (nm -n): {', '.join(placed)}; the run prints: {', '.join(out.splitlines())}\n"
    measured = {"startup-order": text}
    try:
        measured["startup-order.guard." + shown_code(args)] = guard_test(args, args["startup_alpha_beta"])
    except Skipped:
        pass
    return measured


# Copies and elision.


def the_call(program):
    """Returns the lines of counter-demo's run between "5)" and "6)": those of the call of func."""
    _, out, _ = run([program])
    lines = out.splitlines()
    first = next(i for i, line in enumerate(lines) if line.startswith("5) "))
    last = next(i for i, line in enumerate(lines) if line.startswith("6) "))
    return "".join("  " + line + "\n" for line in lines[first + 1 : last])


def measure_copies(args):
    """Runs counter-demo's call of func with a temporary, with a reference, followed by another call
    in its full-expression, and counter-demo linked with link-time optimisation, which is said to
    write the same lines as counter-demo where it does."""
    text = ""
    for title, key in (
        ("with func(ManyObj{})", "copies_temporary"),
        ("with a const ManyObj& parameter", "copies_reference"),
        ("with func(outer), writeCount(7) in one statement", "copies_full_expression"),
    ):
        text += title + ":\n" + the_call(args[key])
    optimised = the_call(args["copies_lto"])
    same = optimised == the_call(args["counter-demo"])
    text += "counter-demo linked with link-time optimisation:" + (
        " the same lines as counter-demo\n" if same else "\n" + optimised
    )
    return {"copies": text}


# Returning a value.


def addition_trace(program):
    """Returns the trace of complex-demo's statement c4 = c1 + c3; alone."""
    _, out, _ = run([program])
    lines = out.splitlines()
    first = next(i for i, line in enumerate(lines) if line.startswith("  operator+ "))
    last = next(i for i in range(first, len(lines)) if not lines[i].startswith("  "))
    return "\n".join(lines[first:last]) + "\n"


def measure_returning(args):
    """Traces c4 = c1 + c3; under both returns and both standards."""
    text = ""
    for title, key in (
        ("return {...}; under -std=c++14 -fno-elide-constructors", "returning_braces14"),
        ("return Complex(...); under -std=c++14 -fno-elide-constructors", "returning_named14"),
        ("return Complex(...); under -std=c++17 -fno-elide-constructors", "returning_named17"),
    ):
        text += title + ":\n" + addition_trace(args[key])
    measured = {}
    try:
        suffix = shown_code(args)
        code = instructions(args, args["returning_named17"], "operator+(Complex const&, Complex const&)")
        first_call = next(i for i, (_, text) in enumerate(code) if text.startswith("call "))
        taken = [text for _, text in code[:first_call] if re.match(r"mov +%r(di|si|dx),", text)]
        measured["returning.registers." + suffix] = "".join(f"  {text}\n" for text in taken)
    except Skipped:
        pass
    return measured | {"returning": text}


# Another machine.


def measure_layout_i386(args):
    """Shows the shape classes' sizes on x86-64 and, from the -m32 build, on i386."""
    probe = args["layout_probe_i386"]
    if not os.path.exists(probe):
        with open(probe + ".unavailable", encoding="utf-8") as f:
            raise Skipped(f.read().strip())
    _, native, _ = run([args["layout_probe"]])
    _, i386, _ = run([probe])
    return {"layout-i386": "x86-64:\n" + indented(native) + "i386 (-m32):\n" + indented(i386)}


# Unsynchronised streams.


def terminal_writes(args, program):
    """Runs the program with its standard output on a terminal and counts its writes to it."""
    if not args["script"] or not args["strace"]:
        raise Skipped("needs script (bsdutils) for a terminal and strace for the writes")
    with tempfile.TemporaryDirectory() as scratch:
        env = tool_env()
        env["SHELL"] = "/bin/sh"
        status, _, err = run([args["script"], "-qec", "true", "/dev/null"], cwd=scratch, env=env, check=False)
        if status != 0:
            raise Skipped("no terminal: script cannot open a pseudo-terminal here: " + err.strip())
        status, _, err = run([args["strace"], "-o", "/dev/null", "true"], cwd=scratch, env=env, check=False)
        if status != 0:
            raise Skipped("strace cannot trace here (ptrace is not permitted): " + err.strip())
        # The guide's one reader of write(2) calls, with the tools that the build found.
        facts.STRACE, facts.SCRIPT = args["strace"], args["script"]
        try:
            sizes, _ = facts.write_calls(program, scratch, terminal=True)
        except facts.MeasureError as error:
            raise RuntimeError(str(error)) from error
        return len(sizes)


def measure_unsynced_streams(args):
    """Counts counter-demo's writes on a terminal, as built and with sync_with_stdio(false)."""
    synced = terminal_writes(args, args["counter-demo"])
    unsynced = terminal_writes(args, args["unsynced_streams"])
    return {
        "unsynced-streams": f"counter-demo on a terminal: {counted(synced, 'write call')}\n"
        f"with std::ios::sync_with_stdio(false): {counted(unsynced, 'write call')}\n"
    }


# The exercise.


def checker(args, program):
    """Runs the Square checker on a program and returns its status and its words."""
    status, out, err = run([os.path.join(args["source"], "experiments/square/check-square.sh"), program], check=False)
    return f"$ check-square.sh {os.path.basename(program)}\n" + out + err + f"(status {status})\n"


def measure_square(args):
    """Checks the worked Square, then the one whose report has a wrong line; fails unless the checker
    accepts the first and rejects the second, as a checker that could not run would not."""
    good, wrong = checker(args, args["square"]), checker(args, args["square_wrong"])
    if not good.endswith("(status 0)\n") or not wrong.endswith("(status 1)\n") or "problem(s)" not in wrong:
        raise RuntimeError(f"the Square checker did not judge the worked Square and the wrong one:\n{good}{wrong}")
    return {"square": good + "\n" + wrong}


# The result that needs no function of its own, which any experiment may name.
GENERIC_RESULTS = {"output"}


def measure_output(args):
    """Runs each variant of the experiment and shows what it writes: the block NAME holds, for each
    variant in the order registered, its command, its standard output, and its exit status and
    standard error where it has them."""
    text = ""
    with tempfile.TemporaryDirectory() as scratch:
        for key in args["variant"]:
            status, out, err = run([args[key]], cwd=scratch, check=False)
            text += f"$ {os.path.basename(args[key])}\n" + out
            if status != 0:
                text += f"(exit status {status})\n"
            if err:
                text += "standard error:\n" + indented(err)
    return {args["experiment"]: text}


def read_values(path):
    """Returns one experiment's registration, {KEY: VALUE}, with the lists of its patched files under
    "patch" and of its variants' keys under "variant"."""
    values = {"patch": [], "variant": []}
    with open(path, encoding="utf-8") as lines:
        for line in lines.read().splitlines():
            key, _, value = line.partition("=")
            if key in ("patch", "variant"):
                values[key].append(value)
            elif key:
                values[key] = value
    return values


def result_function(args):
    """Returns the experiment's result function, found by the name that its registration gives."""
    function = globals().get("measure_" + args["result"])
    if function is None:
        raise RuntimeError(
            f"experiments/measure.py has no result function measure_{args['result']} for the experiment "
            f"{args['experiment']}"
        )
    return function


def stale_patches(args):
    """Returns what the build said of each patch of the experiment that no longer fits its file."""
    said = []
    for patched in args["patch"]:
        if os.path.exists(patched + ".failed"):
            with open(patched + ".failed", encoding="utf-8") as f:
                said.append(f.read().strip())
    return said


def read_blocks(directory):
    """Returns the committed blocks by name."""
    found = {}
    for name in sorted(os.listdir(directory)):
        if name.endswith(".txt"):
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                found[name[:-4]] = f.read()
    return found


def main(argv):
    mode = argv[1]
    # A test keeps its scratch files, and those of the tools it runs, in the folder it is given.
    scratch = os.environ.get("OBJECTDEMOS_SCRATCH")
    if scratch:
        os.makedirs(scratch, exist_ok=True)
        os.environ["TMPDIR"] = scratch
        tempfile.tempdir = None
    registered = [read_values(path) for path in argv[2:]]
    if not registered or (mode == "check" and len(registered) != 1):
        print(__doc__)
        return 2
    shown = read_blocks(registered[0]["blocks"])
    stale = [said for args in registered for said in stale_patches(args)]
    if stale:
        for said in stale:
            print(f"FAIL: {said}")
        print("Nothing is measured while a variant is not the change that its patch shows.")
        return 1
    if mode == "check":
        args = registered[0]
        name = args["experiment"]
        try:
            measured = result_function(args)(args)
        except Skipped as reason:
            print(f"SKIP: {reason}")
            return SKIP
        except (RuntimeError, OSError, StopIteration, KeyError) as error:
            print(f"FAIL: the experiment {name} cannot be measured: {error}")
            return 1
        failed = 0
        prefixes = {block.split(".")[0] for block in measured}
        unchecked = [
            block
            for block in sorted(shown)
            if block.split(".")[0] in prefixes and block not in measured and block.endswith((".gcc", ".clang"))
        ]
        why = ""
        if unchecked:
            try:
                shown_code(args)
            except Skipped as reason:
                why = f" ({reason})"
        for block in unchecked:
            print(f"not checked in this build: {block}, the code of another build{why}")
        for block, text in measured.items():
            if block not in shown:
                print(f"FAIL: no committed block docs/generated/facts/blocks/{block}.txt; the build measures:\n{text}")
                failed += 1
            elif shown[block] != text:
                print(f"FAIL: the block docs/generated/facts/blocks/{block}.txt differs from what this build measures:")
                sys.stdout.writelines(
                    difflib.unified_diff(
                        shown[block].splitlines(keepends=True), text.splitlines(keepends=True), "committed", "measured"
                    )
                )
                failed += 1
        if failed:
            print(
                "If the experiment or the programs changed on purpose, measure the blocks anew with the "
                "experiments target; if not, a program has regressed and its own tests say where."
            )
            return 1
        print(f"the committed blocks are what the build measures: {', '.join(measured)}")
        return 0
    measured = {}
    for args in registered:
        name = args["experiment"]
        try:
            measured.update(result_function(args)(args))
        except Skipped as reason:
            print(f"{name}: not measured here, its blocks are kept: {reason}")
        except (RuntimeError, OSError, StopIteration, KeyError) as error:
            print(f"FAIL: the experiment {name} cannot be measured, and nothing is recorded: {error}")
            return 1
    changed = [block for block, text in measured.items() if shown.get(block) != text]
    for block in changed:
        files.replace_file(os.path.join(registered[0]["blocks"], block + ".txt"), measured[block])
        print(f"measured anew: docs/generated/facts/blocks/{block}.txt")
    if not changed:
        print("the committed blocks are what the build measures")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
