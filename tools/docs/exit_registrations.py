"""A gdb script that records a program's exit-time registrations and the order they run in.

Run as: gdb -batch -nx -x exit_registrations.py PROGRAM, with OBJECTDEMOS_EXIT_FACTS naming the
file for the facts and OBJECTDEMOS_EXIT_OUTPUT the file for the program's standard output.
A breakpoint on __cxa_atexit records each function registered with the program's own DSO handle
(those that the C++ library registers for itself carry its handle, and those of a sanitizer's run
time linked into the program are left out), and the object it is given;
a breakpoint on each registered function records when it runs with that object, and one on
write(2) records the writes to standard output that each of them makes.
With OBJECTDEMOS_EXIT_TERMINAL set, the program's standard output is gdb's own (a terminal, where
script runs gdb), and every write to it is recorded with the phase it is made in: before main, in
main, or by a handler.
"""

import os
import shlex

import gdb  # pylint: disable=import-error


def without_parameters(name):
    """Returns a demangled function name without its trailing parameter list."""
    if not name.endswith(")"):
        return name
    depth = 0
    for position in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[position], 0)
        if depth == 0:
            return name[:position]
    return name


def symbol(address):
    """Returns the demangled name of the symbol at the address, without its parameters."""
    text = gdb.execute(f"info symbol {address:#x}", to_string=True).strip()
    if text.startswith("No symbol"):
        return f"{address:#x}"
    return without_parameters(text.split(" in section ")[0].split(" + ")[0])


def unit_file(symtab):
    """Returns the base name of the source file compiled into the unit that holds the symbol table:
    a header's symbol table belongs to the unit of the .cpp file that included it."""
    files = set()
    for block in (symtab.global_block(), symtab.static_block()):
        for member in block:
            if member.symtab is not None and member.symtab.filename.endswith(".cpp"):
                files.add(os.path.basename(member.symtab.filename))
    return files.pop() if len(files) == 1 else "?"


def defining_file(name, address):
    """Returns the base name of the source file whose unit defines the object at the address."""
    candidates = list(gdb.lookup_static_symbols(name))
    found = gdb.lookup_global_symbol(name)
    if found is not None:
        candidates.append(found)
    for candidate in candidates:
        try:
            if int(candidate.value().address) == address and candidate.symtab is not None:
                return unit_file(candidate.symtab)
        except gdb.error:
            continue
    return "?"


def in_libc():
    """Tells whether the newest frame is in the C library."""
    library = gdb.solib_name(gdb.newest_frame().pc())
    return library is not None and os.path.basename(library).startswith("libc.so")


facts = []
# The names of the functions of the sanitizers' run time, which a clang build links statically.
SANITIZER_PREFIXES = ("__sanitizer", "__asan", "__lsan", "__ubsan")

names = []  # the registered functions' names, by registration number - 1
running = []  # registration numbers whose functions have started, in order


def register_value(name):
    """Returns an integer register of the newest frame."""
    return int(gdb.parse_and_eval(f"${name}"))


class HandlerRuns(gdb.Breakpoint):
    """Stops nowhere; notes each time the registered function runs with its registered object."""

    def __init__(self, number, function, argument):
        super().__init__(f"*{function:#x}", internal=True)
        self.registration, self.argument = number, argument

    def stop(self):
        if register_value("rdi") == self.argument:
            facts.append(f"run {self.registration}")
            running.append(self.registration)
        return False


class Registration(gdb.Breakpoint):
    """Stops nowhere; notes each registration that carries the program's own DSO handle."""

    def stop(self):
        if not in_libc():
            return False  # a sanitizer's interceptor of the same name, which calls the C library's
        handle = register_value("rdx")
        if handle == 0 or gdb.solib_name(handle) is not None:
            return False
        function, argument = register_value("rdi"), register_value("rsi")
        if symbol(function).startswith(SANITIZER_PREFIXES):
            return False  # a sanitized build's run time, linked into the program, registers its own
        names.append(symbol(function))
        number = len(names)
        if argument:
            name = symbol(argument)
            facts.append(f"register {number} {names[-1]} object {name} of {defining_file(name, argument)}")
        else:
            facts.append(f"register {number} {names[-1]} object none")
        HandlerRuns(number, function, argument)
        return False


# Whether the program writes to gdb's terminal, and whether its main has begun.
ON_TERMINAL = bool(os.environ.get("OBJECTDEMOS_EXIT_TERMINAL"))
main_begun = []


class MainBegins(gdb.Breakpoint):
    """Stops nowhere; notes that main has begun."""

    def stop(self):
        main_begun.append(True)
        return False


def functions_on_stack():
    """Returns the names of the functions on the stack, without their parameters."""
    on_stack, frame = set(), gdb.newest_frame()
    while frame is not None:
        if frame.name():
            on_stack.add(without_parameters(frame.name()))
        frame = frame.older()
    return on_stack


def phase_of_write(on_stack):
    """Returns the phase in which a write is made: "by N" within the latest started handler whose
    function is on the stack, "after-handlers" once a handler has run, "in-main", "after-main" or
    "before-main"."""
    for number in reversed(running):
        if names[number - 1] in on_stack:
            return f"by {number}"
    if running:
        return "after-handlers"
    if "main" in on_stack:
        return "in-main"
    return "after-main" if main_begun else "before-main"


class StandardOutputWrite(gdb.Breakpoint):
    """Stops nowhere; notes the writes to standard output made once a handler has run, each with
    the handler it is made in: the latest one started whose function is on the stack; on a
    terminal, every write to it, each with its phase."""

    def stop(self):
        if not in_libc() or register_value("rdi") != 1:
            return False
        size = register_value("rdx")
        if ON_TERMINAL:
            facts.append(f"terminal-write {size} {phase_of_write(functions_on_stack())}")
        elif running:
            facts.append(f"write {size} {phase_of_write(functions_on_stack())}")
        return False


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set breakpoint pending on")
Registration("__cxa_atexit", internal=True)
StandardOutputWrite("write", internal=True)
MainBegins("main", internal=True)
if ON_TERMINAL:
    gdb.execute("run </dev/null")
else:
    # gdb starts the program through a shell, which would split a path with a blank.
    gdb.execute(f"run >{shlex.quote(os.environ['OBJECTDEMOS_EXIT_OUTPUT'])} </dev/null")
with open(os.environ["OBJECTDEMOS_EXIT_FACTS"], "w", encoding="utf-8") as out:
    out.write("".join(line + "\n" for line in facts))
