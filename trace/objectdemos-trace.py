#!/usr/bin/python3
"""objectdemos-trace: reports every construction, copy, move, assignment and destruction of the
objects of a program's own classes, from a real run of the program under gdb.

This one file is both the launcher, which a person runs, and the script that gdb runs inside
itself: the launcher starts gdb with this file, which then finds itself imported under the name
of TRACER_NAME and traces the program.
"""

import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

TRACER_NAME = "objectdemos_trace_in_gdb"
TOOL = "objectdemos-trace"
# How the launcher hands the program's standard streams and the event text to gdb, which passes
# the streams on to the program and writes the events to the last one.
PROGRAM_STDIN_FD, PROGRAM_STDOUT_FD, PROGRAM_STDERR_FD, EVENTS_FD = 3, 4, 5, 6
USAGE_STATUS = 2

HELP = f"""\
NAME
    {TOOL} - report the life of each object of a program's classes

SYNOPSIS
    {TOOL} [--class NAME]... [--json FILE] [--] PROGRAM [ARGS...]

DESCRIPTION
    Runs PROGRAM with ARGS under gdb and reports each event in the life of each object of the
    classes chosen: every construction, copy, move, assignment and destruction, with the object's
    address, the kind of storage it lives in, and the function, source file and line of the call
    that caused it. PROGRAM must be built with debug information (-g); its source is not changed.

    PROGRAM's standard input, standard output and standard error are its own: its output passes
    through byte for byte, and gdb neither reads its input nor writes to its output. The events
    are written to standard error, one line each, as they happen.

    By default the classes are those whose constructors PROGRAM's own sources define: the
    compilers' and the system's headers (below /usr/include, /usr/lib and /usr/local/include),
    and the files of code that was built elsewhere and linked in, which are not on this machine,
    are not PROGRAM's own.

    Where the compiler left no code of a special member function to break on (inlined away, never
    called, or deleted), {TOOL} says once, before PROGRAM starts, which functions it cannot watch.
    Where a call was inlined, the event is reported from the inlined code, which an optimised
    build may leave without a trace of the object it is for: {TOOL} then says, once for each such
    place, that it missed a call there.

OPTIONS
    --class NAME
        Trace the class NAME only: its name as written in the program (ManyObj, shapes::Circle),
        or without its namespaces or template arguments (Circle, Box for every Box<T>). Give it
        again for more classes. A class that PROGRAM does not define is an error, which names the
        nearest ones that it does.
    --json FILE
        Also write the events to FILE as JSON Lines: one JSON object a line, in the order of the
        events, then one last line for the end of the run.
    --help
        Print this help and exit.

EVENTS
    construct        a constructor other than the copy and move constructors ran
    copy-construct   the copy constructor ran; the source is named
    move-construct   the move constructor ran; the source is named
    copy-assign      the copy assignment operator ran; the source is named
    move-assign      the move assignment operator ran; the source is named
    destroy          the destructor ran

    Each object gets a short id, #1, #2, ..., in the order in which it is first seen: the order
    of construction, for every object whose construction is watched. Each construction makes a new
    object, with an id of its own, even in the place of an object that was never seen destroyed
    (one whose class has no destructor). An event is reported as the function is entered, before
    its body runs.

    Its storage is told from its address and the process's memory mappings: static (the data
    of PROGRAM or of a library it loaded), automatic (a thread's stack), or dynamic (the free
    store, or any other memory PROGRAM mapped).

    The caller is the innermost function on the stack whose source is PROGRAM's own (a call from
    inside the standard library is shown where PROGRAM called it), or the immediate caller where
    there is none, as for a static object destroyed at exit by the C library.

JSON FIELDS
    event       one of the events above
    class       the class, as the debug information names it
    this        the object's address, as a string: "0x7ffd5e8c7a4c"
    id          the object's id, a number
    source_id   the source's id for a copy, a move or an assignment; null for the others, and
                for a source that was never seen constructed (built by code that could not
                be watched)
    storage     "static", "automatic" or "dynamic"
    function    the caller's name
    file        the caller's source file, as the debug information names it, or null
    line        the line of the call in that file, or null
    phase       "before-main" (static initialisation), "main", or "exit" (once exit has begun:
                the destruction of static objects)
    stdout_bytes  the number of bytes that PROGRAM had written to its standard output (write(2)
                and writev(2) on descriptor 1) before the event: output still waiting in a
                buffer of the program is not counted

    The last line is {{"event": "exit", "status": S, "signal": N or null, "stdout_bytes": B,
    "unwatched": [...], "missed": [...]}}: the exit status, the signal that ended PROGRAM, the
    bytes of standard output it wrote in all, the functions that could not be watched, and the
    places of inlined calls whose object could not be found.

EXIT STATUS
    PROGRAM's own exit status; 128+N where signal N ended it, after the events up to the signal.
    2, with a one-line message, where PROGRAM cannot be traced: it does not exist, it has no debug
    information (build it with -g), a class given is not one of its own, gdb is missing (Debian's
    package gdb brings it), or the system refuses ptrace, which gdb needs.

EXAMPLES
    g++ -g -o demo demo.cpp
    {TOOL} ./demo
    {TOOL} --class Widget --json events.jsonl ./demo < input.txt > output.txt
"""


# ---------------------------------------------------------------------------------------------
# The launcher


class UsageError(Exception):
    """A command line or a program that cannot be traced: one line, and status 2."""


def parse_arguments(argv):
    """Returns (classes, json_file, program, arguments) from the command line."""
    classes, json_file = [], None
    position = 0
    while position < len(argv):
        word = argv[position]
        if word == "--":
            position += 1
            break
        if word in ("-h", "--help"):
            sys.stdout.write(HELP)
            sys.exit(0)
        if word in ("--class", "--json") or word.startswith(("--class=", "--json=")):
            name, _, value = word.partition("=")
            if not _:
                position += 1
                if position == len(argv):
                    raise UsageError(f"{name} needs a value")
                value = argv[position]
            if not value:
                raise UsageError(f"{name} needs a value")
            if name == "--class":
                classes.append(value)
            else:
                json_file = value
            position += 1
            continue
        if word.startswith("-") and word != "-":
            raise UsageError(f"unknown option {word} (see {TOOL} --help)")
        break
    if position == len(argv):
        raise UsageError(f"no PROGRAM given (usage: {TOOL} [--class NAME]... [--json FILE] [--] PROGRAM [ARGS...])")
    return classes, json_file, argv[position], argv[position + 1 :]


def find_program(program):
    """Returns the path of the program as a shell would run it: a name without a slash is looked
    up on PATH."""
    if "/" not in program:
        found = shutil.which(program)
        if found is None:
            raise UsageError(f"no such program: {program}")
        return found
    if not os.path.exists(program):
        raise UsageError(f"no such program: {program}")
    if os.path.isdir(program) or not os.access(program, os.X_OK):
        raise UsageError(f"{program} is not a program that can be run")
    return program


def launch(argv):
    """Runs the program under gdb and returns the exit status of the tool."""
    classes, json_file, program, arguments = parse_arguments(argv)
    path = find_program(program)
    gdb = shutil.which("gdb")
    if gdb is None:
        raise UsageError("gdb is missing: install the Debian package gdb")
    with tempfile.TemporaryDirectory(prefix="objectdemos-trace.") as scratch:
        result_file = os.path.join(scratch, "result.json")
        request = {
            "program": os.path.abspath(path),
            "arguments": arguments,
            "classes": classes,
            "json": os.path.abspath(json_file) if json_file else None,
            "result": result_file,
            "environment": {name: original_environment().get(name) for name in ("LINES", "COLUMNS")},
            "cwd": os.getcwd(),
        }
        request_file = os.path.join(scratch, "request.json")
        with open(request_file, "w", encoding="utf-8") as out:
            json.dump(request, out)
        # gdb gets no terminal and no stream of the program's: its standard input is empty, and
        # what it says itself is kept for an error. The program's streams go to it as descriptors
        # 3 to 5, which the startup shell moves to 0 to 2; the events go to standard error.
        streams = {
            PROGRAM_STDIN_FD: 0,
            PROGRAM_STDOUT_FD: 1,
            PROGRAM_STDERR_FD: 2,
            EVENTS_FD: 2,
        }
        saved = []
        # ^C on the terminal is the program's, which gdb makes its foreground: the launcher
        # waits for gdb to report how the program ended, as system(3) waits for a command.
        interrupt = signal.signal(signal.SIGINT, signal.SIG_IGN)
        quit_signal = signal.signal(signal.SIGQUIT, signal.SIG_IGN)
        try:
            for target, source in streams.items():
                saved.append((target, os.dup(target) if fd_open(target) else None))
                os.dup2(source, target, inheritable=True)
            command = [
                gdb,
                "-nx",
                "-batch",
                "-iex",
                "set auto-load off",
                "-iex",
                "set debuginfod enabled off",
                "-ex",
                f"python import runpy; runpy.run_path({os.path.abspath(__file__)!r}, "
                f"init_globals={{'REQUEST_FILE': {request_file!r}}}, run_name={TRACER_NAME!r})",
            ]
            with open(os.path.join(scratch, "gdb.log"), "w+b") as log:
                status = subprocess.run(
                    command,
                    stdin=subprocess.DEVNULL,
                    stdout=log,
                    stderr=log,
                    pass_fds=tuple(streams),
                    preexec_fn=default_interrupts,
                    env=original_environment(),
                    check=False,
                ).returncode
                log.seek(0)
                said = log.read().decode("utf-8", "replace")
                if os.environ.get("OBJECTDEMOS_TRACE_DEBUG"):
                    sys.stderr.write(said)
        finally:
            signal.signal(signal.SIGINT, interrupt)
            signal.signal(signal.SIGQUIT, quit_signal)
            for target, copy in reversed(saved):
                if copy is None:
                    os.close(target)
                else:
                    os.dup2(copy, target)
                    os.close(copy)
        try:
            with open(result_file, encoding="utf-8") as result_in:
                result = json.load(result_in)
        except (OSError, ValueError):
            lines = [line for line in said.splitlines() if line.strip()]
            reason = lines[-1] if lines else f"gdb ended with status {status} and said nothing"
            raise UsageError(f"gdb could not trace {program}: {reason}") from None
    if result.get("error"):
        if result.get("startup_failed") and not ptrace_allowed():
            raise UsageError(f"the system refuses ptrace here, which gdb needs to trace {program}")
        raise UsageError(result["error"])
    if result.get("signal") is not None:
        return 128 + result["signal"]
    return result["status"]


def default_interrupts():
    """Gives gdb, and so the program, the default actions of SIGINT and SIGQUIT, which the
    launcher ignores while it waits."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def ptrace_allowed():
    """Tells whether a child of this process may ask to be traced, as gdb's children do: some
    containers' seccomp filters refuse ptrace."""
    import ctypes  # pylint: disable=import-outside-toplevel

    child = os.fork()
    if child == 0:
        libc = ctypes.CDLL(None, use_errno=True)
        os._exit(0 if libc.ptrace(0, 0, None, None) == 0 else 1)  # PTRACE_TRACEME
    _, status = os.waitpid(child, 0)
    return os.waitstatus_to_exitcode(status) == 0


def original_environment():
    """Returns the environment that this process was started with: Python's start may add to its
    own (LC_CTYPE, where it coerces the C locale), which the program must not get."""
    try:
        with open("/proc/self/environ", "rb") as text:
            pairs = [entry.partition(b"=") for entry in text.read().split(b"\0") if entry]
    except OSError:
        return dict(os.environ)
    return {os.fsdecode(name): os.fsdecode(value) for name, _, value in pairs}


def fd_open(fd):
    """Tells whether the descriptor is open."""
    try:
        os.fstat(fd)
    except OSError:
        return False
    return True


def main(argv):
    """The launcher's entry point."""
    try:
        return launch(argv)
    except UsageError as error:
        sys.stderr.write(f"{TOOL}: {error}\n")
        return USAGE_STATUS


# ---------------------------------------------------------------------------------------------
# The tracer, which runs inside gdb


def tracer_main():
    """Traces the program that the launcher's request names, inside gdb."""
    import bisect  # pylint: disable=import-outside-toplevel
    import difflib  # pylint: disable=import-outside-toplevel

    import gdb  # pylint: disable=import-error,import-outside-toplevel

    with open(globals()["REQUEST_FILE"], encoding="utf-8") as request_in:
        request = json.load(request_in)
    # The shell that starts the program is one whose quoting the request's arguments follow; the
    # program's environment, which gdb took at its start, keeps the user's SHELL.
    os.environ["SHELL"] = "/bin/sh"
    result = {"status": None, "signal": None, "error": None}

    def finish():
        with open(request["result"], "w", encoding="utf-8") as out:
            json.dump(result, out)

    def refuse(message):
        result["error"] = message
        finish()

    program = request["program"]
    shown = os.path.relpath(program, request["cwd"]) if program.startswith(request["cwd"] + "/") else program
    for setting in ("pagination off", "confirm off", "breakpoint pending on", "print demangle on"):
        gdb.execute("set " + setting)
    try:
        gdb.execute("file " + gdb_quote(program), to_string=True)
    except gdb.error as error:
        refuse(f"gdb cannot read {shown}: {error}")
        return
    system_prefixes = ("/usr/include/", "/usr/lib/", "/usr/local/include/")
    # Debug information of PROGRAM's own: a source file of it that is on this machine, outside the
    # system's headers, not only the files of code built elsewhere and linked in (a sanitizer's).
    try:
        sources = gdb.execute("info sources", to_string=True)
    except gdb.error:  # "No symbol table is loaded."
        sources = ""
    listed = [name for text in sources.splitlines() for name in text.split(", ") if name.startswith("/")]
    if not any(os.path.exists(name) and not name.startswith(system_prefixes) for name in listed):
        refuse(f"{shown} has no debug information: build it with -g")
        return

    # The program's environment is the launcher's, but for the terminal's size, which gdb sets
    # for its own use.
    for variable, value in request["environment"].items():
        if value is None:
            gdb.execute(f"unset environment {variable}")
        else:
            gdb.execute(f"set environment {variable}={value}")
    words = " ".join(shlex.quote(argument) for argument in request["arguments"])
    redirections = (
        f"0<&{PROGRAM_STDIN_FD} 1>&{PROGRAM_STDOUT_FD} 2>&{PROGRAM_STDERR_FD} "
        f"{PROGRAM_STDIN_FD}<&- {PROGRAM_STDOUT_FD}>&- {PROGRAM_STDERR_FD}>&- {EVENTS_FD}>&-"
    )

    try:
        gdb.execute(f"starti {words} {redirections}", to_string=True)
    except gdb.error as error:
        result["startup_failed"] = True
        refuse(f"gdb cannot run {shown}: {error}")
        return
    if gdb.selected_inferior().pid == 0:
        result["startup_failed"] = True
        refuse(f"gdb cannot run {shown}: it ended before its first instruction")
        return
    terminal = next((fd for fd in (PROGRAM_STDIN_FD, PROGRAM_STDOUT_FD, PROGRAM_STDERR_FD) if os.isatty(fd)), None)
    handed = None
    if terminal is not None:
        handed = hand_terminal(terminal, os.getpgid(gdb.selected_inferior().pid))

    def own_file(name):
        return name is not None and not os.path.normpath(name).startswith(system_prefixes)

    # The special member functions that PROGRAM's own sources define, by class.
    listing = gdb.execute("info functions -q -n ::", to_string=True)
    classes = {}
    current_file = None
    for text in listing.splitlines():
        if text.startswith("File ") and text.endswith(":"):
            current_file = text[5:-1]
            continue
        match = re.match(r"^\d+:\s+(.*);$", text)
        if not match or not own_file(current_file):
            continue
        name, parameters = split_signature(match.group(1))
        if name is None:
            continue
        owner, _, member = name.rpartition("::")
        if not owner:
            continue
        bare = strip_template(owner.rpartition("::")[2])
        if member == bare:
            classes.setdefault(owner, set()).add(f"{name}({parameters})")
        elif member in ("~" + bare, "operator="):
            classes.setdefault(owner, set())
            classes[owner].add(f"{name}({parameters})")
    # The classes of PROGRAM's own sources whose constructors were inlined wherever they are
    # called, which have no function of their own to list, declare them all the same.
    current_file = None
    for text in gdb.execute("info types -q", to_string=True).splitlines():
        if text.startswith("File ") and text.endswith(":"):
            current_file = text[5:-1]
            continue
        match = re.match(r"^\d+:\s+(.*);$", text)
        if not match or not own_file(current_file) or match.group(1) in classes:
            continue
        owner = match.group(1)
        try:
            members = declared_special_members(gdb.execute(f"ptype {owner}", to_string=True), owner)
        except gdb.error:
            continue
        if any(is_constructor(member, owner) for member in members):
            classes[owner] = set(members)
    # A class is PROGRAM's own where its definition's file is, on this machine: code linked into
    # PROGRAM from elsewhere (a sanitizer's run time) names files of the machine that built it.
    for owner in list(classes):
        definition = None
        for lookup in (gdb.lookup_global_symbol, gdb.lookup_static_symbol):
            try:
                definition = definition or lookup(owner, gdb.SYMBOL_STRUCT_DOMAIN)
            except gdb.error:
                pass
        if definition is not None and definition.symtab is not None:
            where = definition.symtab.fullname()
            if not os.path.exists(where) or not own_file(where):
                del classes[owner]
    defined = {owner for owner, members in classes.items() if any(is_constructor(m, owner) for m in members)}
    chosen = set()
    for wanted in request["classes"]:
        matches = {
            owner
            for owner in defined
            if wanted
            in (owner, owner.rpartition("::")[2], strip_template(owner), strip_template(owner.rpartition("::")[2]))
        }
        if not matches:
            names = sorted(defined)
            nearest = difflib.get_close_matches(wanted, names, n=3, cutoff=0.5) or names[:5]
            refuse(
                f"{shown} defines no class {wanted}"
                + (
                    f"; the nearest it defines: {', '.join(nearest)}"
                    if nearest
                    else "; it defines no class with a constructor in its own sources"
                )
            )
            return
        chosen |= matches
    if not request["classes"]:
        chosen = defined

    # Every declared special member of the chosen classes, as gdb prints the class, so that one
    # with no code left can be named.
    declared = {}
    for owner in chosen:
        try:
            text = gdb.execute(f"ptype {gdb_type_quote(owner)}", to_string=True)
        except gdb.error:
            continue
        declared[owner] = declared_special_members(text, owner)

    # Breakpoints: one at each function's entry, where the registers hold what the calling
    # convention puts there, and one at each place where a call of it was inlined.
    watched_ranges = []  # (start, end, owner, family)
    entries = []  # (address, owner, kind)
    inlined = []  # (address, owner, kind, name)
    unwatched = []
    for owner in sorted(chosen):
        bare = strip_template(owner.rpartition("::")[2])
        found = set()
        for member in (f"{owner}::{bare}", f"{owner}::~{bare}", f"{owner}::operator="):
            probe = gdb.Breakpoint(f"-qualified -function {member}", internal=True)
            addresses = [] if probe.pending else [int(location.address) for location in probe.locations]
            probe.delete()
            for address in sorted(set(addresses)):
                # The functions that hold the place, innermost first: the special member itself,
                # entered there, or within another one into which a call of it was inlined.
                chain, block = [], gdb.block_for_pc(address)
                while block is not None and not block.is_global and not block.is_static:
                    if block.function is not None:
                        chain.append(block)
                    block = block.superblock
                # A function's own place may lie in code inlined into it: its entry comes first.
                matching = [b for b in chain if same_function(strip_parameters(b.function.print_name), member)]
                target = chain[-1] if chain and chain[-1] in matching else next(iter(matching), None)
                if target is None:
                    continue
                signature = target.function.print_name
                kind = event_kind(signature, owner)
                if kind is None:
                    continue
                found.add(signature.replace(" ", ""))
                outermost = chain[-1]
                if target is outermost:
                    entries.append((int(outermost.function.value().address), owner, kind))
                    watched_ranges.append((outermost.start, outermost.end, owner, family(kind)))
                    continue
                host = event_kind(outermost.function.print_name, owner)
                if host is not None and family(host) == family(kind):
                    # A call inlined into another special member of the class for the same
                    # object, as a delegated constructor's, is that member's event.
                    continue
                inlined.append((address, owner, kind, signature))
        for signature in declared.get(owner, ()):
            if event_kind(signature, owner) is None or signature.replace(" ", "") in found:
                continue
            # The class's declaration may name a parameter's type by a typedef (std::string),
            # which gdb's search resolves as it finds the function.
            probe = gdb.Breakpoint(f"-qualified -function {signature}", internal=True)
            has_code = not probe.pending
            probe.delete()
            if not has_code:
                unwatched.append(signature)
    unwatched = sorted(set(unwatched))
    watched_ranges.sort()
    range_starts = [start for start, _, _, _ in watched_ranges]

    # The event lines wait in a buffer, which is flushed before each write(2) of the program, so
    # that on a terminal that they share with its output they stand where they happened.
    events_out = os.fdopen(EVENTS_FD, "w", buffering=1 << 16, encoding="utf-8", errors="replace")
    json_out = None
    if request["json"]:
        try:
            json_out = open(request["json"], "w", encoding="utf-8")
        except OSError as error:
            refuse(f"cannot write {request['json']}: {error.strerror}")
            return

    if unwatched:
        events_out.write(
            f"[trace] could not watch {len(unwatched)} function{'s' if len(unwatched) != 1 else ''}, of which "
            f"{shown} holds no code (deleted, never called, or inlined away with nothing left to break on): {'; '.join(unwatched)}\n"
        )

    state = {"next_id": 1, "phase": "before-main", "stdout": 0, "last": None, "maps": None, "static": None}
    live = {}
    callers = {}
    places = {}
    missed = []  # the places of inlined calls whose object could not be found

    def inferior_pid():
        return gdb.selected_inferior().pid

    def read_static_ranges():
        ranges = []
        text = gdb.execute("info files", to_string=True)
        for found in re.finditer(r"(0x[0-9a-f]+) - (0x[0-9a-f]+) is (\.data|\.bss|\.data\.rel\.ro)\b", text):
            ranges.append((int(found.group(1), 16), int(found.group(2), 16), "static"))
        return ranges

    def read_maps():
        ranges = []
        sp = int(gdb.newest_frame().read_register("rsp"))
        with open(f"/proc/{inferior_pid()}/maps", encoding="utf-8") as maps:
            for text in maps:
                fields = text.split(maxsplit=5)
                low, high = (int(part, 16) for part in fields[0].split("-"))
                path = fields[5].strip() if len(fields) > 5 else ""
                if path == "[stack]" or low <= sp < high:
                    ranges.append((low, high, "automatic"))
                elif path == "[heap]" or (path == "" and "w" in fields[1]):
                    ranges.append((low, high, "dynamic"))
                elif path and not path.startswith("[") and "w" in fields[1]:
                    ranges.append((low, high, "static"))
        return ranges

    def lookup(ranges, address):
        position = bisect.bisect_right(ranges[0], address) - 1
        if position >= 0 and address < ranges[1][position][1]:
            return ranges[1][position][2]
        return None

    def indexed(ranges):
        ranges = sorted(ranges)
        return ([low for low, _, _ in ranges], ranges)

    def storage_of(address):
        # The ELF sections first, which tell a program's data from the anonymous memory beside
        # it; the mappings are read once, and again only for an address outside them all.
        for attempt in (False, True):
            if state["static"] is None or attempt:
                state["static"] = indexed(read_static_ranges())
                state["maps"] = indexed(read_maps())
            kind = lookup(state["static"], address) or lookup(state["maps"], address)
            if kind is not None:
                return kind
        return "dynamic"

    def own_frame_caller(frame):
        """The innermost frame older than FRAME whose source is PROGRAM's own, or the immediate
        caller where there is none."""
        immediate = frame.older()
        candidate = immediate
        while candidate is not None:
            sal = candidate.find_sal()
            if sal.symtab is not None and own_file(sal.symtab.filename):
                return candidate
            candidate = candidate.older()
        return immediate

    def describe_frame(frame):
        if frame is None:
            return ("?", None, None)
        sal = frame.find_sal()
        name = frame.function().print_name if frame.function() is not None else (frame.name() or "?")
        if sal.symtab is None:
            return (name, None, None)
        return (name, sal.symtab.filename, sal.line)

    def caller_at_entry(return_address):
        """The caller of a function at its entry, from its return address: cached by that
        address, since a call site stays where it is."""
        known = callers.get(return_address)
        if known is not None:
            return known
        sal = gdb.find_pc_line(return_address - 1)
        block = gdb.block_for_pc(return_address - 1)
        function = None
        while block is not None:
            if block.function is not None:
                function = block.function
                break
            block = block.superblock
        if (
            sal.symtab is not None
            and own_file(sal.symtab.filename)
            and function is not None
            and not block_is_inlined_any(block)
        ):
            known = (function.print_name, sal.symtab.filename, sal.line)
        else:
            known = describe_frame(own_frame_caller(gdb.newest_frame()))
        callers[return_address] = known
        return known

    def identify(owner, address):
        key = (owner, address)
        if key not in live:
            live[key] = state["next_id"]
            state["next_id"] += 1
        return live[key]

    def emit(kind, owner, this, source, caller):
        if kind in ("construct", "copy-construct", "move-construct"):
            # A construction makes a new object, even where one was never seen destroyed (its class
            # has no destructor to watch): it gets an id of its own.
            live.pop((owner, this), None)
        object_id = identify(owner, this)
        source_id = None
        if source is not None:
            source_id = live.get((owner, source))
        if kind == "destroy":
            live.pop((owner, this), None)
        storage = storage_of(this)
        function, file_name, line = caller
        place = places.get(caller)
        if place is None:
            place = "" if file_name is None else f" at {display_path(file_name, request['cwd'])}:{line}"
            places[caller] = place
        text = f"[trace] {kind} {owner} #{object_id}"
        if source is not None:
            text += f" from #{source_id}" if source_id is not None else " from an object not seen constructed"
        text += f": {storage} storage at {this:#x}, called from {function}{place}"
        if state["phase"] != "main":
            text += " (before main)" if state["phase"] == "before-main" else " (at exit)"
        events_out.write(text + "\n")
        if json_out is not None:
            record = {
                "event": kind,
                "class": owner,
                "this": f"{this:#x}",
                "id": object_id,
                "source_id": source_id,
                "storage": storage,
                "function": function,
                "file": file_name,
                "line": line,
                "phase": state["phase"],
                "stdout_bytes": state["stdout"],
            }
            json_out.write(json.dumps(record) + "\n")

    def nested_part(owner, kind_family, return_address, entry, last):
        """Tells whether the entry of a special member is the inner part of the event just
        reported for the same object: a constructor that another constructor of the class
        delegates to, a complete or base object variant that another variant calls or jumps to,
        or the destructor that a deleting destructor calls."""
        if last[0] != owner or last[1] != kind_family:
            return False
        position = bisect.bisect_right(range_starts, return_address) - 1
        if position >= 0:
            start, end, range_owner, range_family = watched_ranges[position]
            if start <= return_address < end and range_owner == owner and range_family == kind_family:
                return True
        # A variant that jumps to another leaves the same return address for both; the same entry
        # again from the same place is a new event, as a loop makes one object after another there.
        return last[3] == return_address and last[4] != entry

    parse_and_eval = gdb.parse_and_eval
    read_memory = gdb.selected_inferior().read_memory

    class Entry(gdb.Breakpoint):
        """A special member's entry: stops nowhere, reports the event."""

        def __init__(self, address, owner, kind):
            super().__init__(f"*{address:#x}", internal=True)
            self.address, self.owner, self.kind, self.family = address, owner, kind, family(kind)
            self.has_source = kind not in ("construct", "destroy")

        def stop(self):
            # At a function's entry, the registers hold what the calling convention puts there:
            # this in rdi, a source in rsi, and the return address on top of the stack. gdb reads
            # registers from an expression far faster than through a frame, and memory faster
            # still.
            this = int(parse_and_eval("$rdi"))
            return_address = int.from_bytes(read_memory(int(parse_and_eval("$rsp")), 8), "little")
            last = state["last"]
            if (
                last is not None
                and last[2] == this
                and nested_part(self.owner, self.family, return_address, self.address, last)
            ):
                return False
            source = int(parse_and_eval("$rsi")) if self.has_source else None
            emit(self.kind, self.owner, this, source, caller_at_entry(return_address))
            state["last"] = (self.owner, self.family, this, return_address, self.address)
            return False

    class Inlined(gdb.Breakpoint):
        """A place where a call of a special member was inlined: stops, so that the main loop can
        find the object, which the inlined code may hold only a few instructions on."""

        def __init__(self, address):
            # A user's breakpoint: gdb shows the inlined call's own frame only where one stops.
            super().__init__(f"*{address:#x}")

        def stop(self):
            return True

    class PhaseMark(gdb.Breakpoint):
        """main's entry, or exit's: stops nowhere, notes the phase."""

        def __init__(self, location, phase):
            super().__init__(location, internal=True)
            self.phase = phase

        def stop(self):
            if self.phase != "main" or state["phase"] == "before-main":
                state["phase"] = self.phase
            return False

    class ExitRegistration(gdb.Breakpoint):
        """__cxa_atexit: stops nowhere; gives the address of a static object whose construction
        was seen inlined without it, as the object its destructor is registered with."""

        def stop(self):
            awaiting = state.get("awaiting")
            if awaiting is None:
                return False
            frame = gdb.newest_frame()
            function = int(frame.read_register("rdi"))
            if (function, awaiting[0]) in destructor_entries:
                state["awaiting"] = None
                this = int(frame.read_register("rsi"))
                emit(awaiting[1], awaiting[0], this, None, awaiting[2])
                state["last"] = (awaiting[0], family(awaiting[1]), this, None, None)
            return False

    destructor_entries = {(address, owner) for address, owner, kind in entries if kind == "destroy"}
    for address, owner, kind in sorted(set(entries)):
        Entry(address, owner, kind)
    if inlined:
        ExitRegistration("-qualified __cxa_atexit", internal=True)
    inlined_points = {}
    for address, owner, kind, signature in inlined:
        if address not in inlined_points:
            inlined_points[address] = (Inlined(address), [])
        inlined_points[address][1].append((owner, kind, signature))
    # main may come without debug information, from an object file built without -g.
    PhaseMark(f"*{int(gdb.parse_and_eval('(long) &main')):#x}", "main")
    PhaseMark("-qualified exit", "exit")
    gdb.execute("catch syscall write writev", to_string=True)
    for signal_setting in ("all", "SIGINT"):
        gdb.execute(f"handle {signal_setting} nostop noprint pass", to_string=True)

    def alive():
        selected = gdb.selected_inferior()
        return selected is not None and selected.pid != 0

    def pending_inline_event(owner, kind, signature):
        """Reports the event of an inlined call where the main loop stopped, once the object it
        is for can be read: the inlined code may keep it in a register a few instructions on."""
        target_seen = [None]
        for _ in range(64):
            frame = gdb.newest_frame()
            target = None
            while frame is not None and frame.type() == gdb.INLINE_FRAME:
                name = frame.function().print_name if frame.function() else ""
                if same_function(name, signature):
                    target = frame
                    break
                frame = frame.older()
            if target is None:
                break
            if target_seen[0] is None:
                target_seen[0] = describe_frame(own_frame_caller(target))
            try:
                value = target.read_var("this")
                if not value.is_optimized_out:
                    this = int(value)
                    source = None
                    if kind not in ("construct", "destroy"):
                        source = referenced_address(target.read_var(first_parameter_name(target)))
                    emit(kind, owner, this, source, target_seen[0])
                    state["last"] = (owner, family(kind), this, None, None)
                    return True
            except (gdb.error, ValueError):
                pass
            gdb.execute("nexti", to_string=True)
        if target_seen[0] is not None and kind == "construct" and state["phase"] == "before-main":
            # A static object built by inlined code that keeps no trace of its address, as
            # clang's does: its destructor is registered for exit with that address right after.
            state["awaiting"] = (owner, kind, target_seen[0])
            return False
        function, file_name, line = target_seen[0] or ("?", None, None)
        place = f"{function}" + ("" if file_name is None else f" at {display_path(file_name, request['cwd'])}:{line}")
        if f"{signature} in {place}" not in missed:
            missed.append(f"{signature} in {place}")
            events_out.write(
                f"[trace] missed a call of {signature} inlined into {place}: the compiler kept no "
                "trace there of the object it is for\n"
            )
        return False

    gdb.execute("continue", to_string=True)
    while alive():
        frame = gdb.newest_frame()
        pc = int(frame.pc())
        if pc in inlined_points:
            # Several inlined calls may begin at one place; each is found in its own frame.
            for owner, kind, signature in inlined_points[pc][1]:
                pending_inline_event(owner, kind, signature)
        else:
            rax = int(frame.read_register("rax"))
            if rax == -38:  # -ENOSYS: the entry of the call, before the kernel writes
                events_out.flush()
            elif int(frame.read_register("rdi")) == 1 and rax > 0:
                state["stdout"] += rax
        try:
            gdb.execute("continue", to_string=True)
        except gdb.error:
            break
    if handed is not None:
        hand_terminal(terminal, handed)
    signal = gdb.convenience_variable("_exitsignal")
    code = gdb.convenience_variable("_exitcode")
    result["signal"] = int(signal) if signal is not None else None
    result["status"] = int(code) if code is not None else 0
    if json_out is not None:
        json_out.write(
            json.dumps(
                {
                    "event": "exit",
                    "status": result["status"],
                    "signal": result["signal"],
                    "stdout_bytes": state["stdout"],
                    "unwatched": unwatched,
                    "missed": missed,
                }
            )
            + "\n"
        )
        json_out.close()
    events_out.flush()
    finish()


def hand_terminal(fd, group):
    """Makes the process group the foreground of the terminal on the descriptor, where it is a
    terminal whose foreground is this process's group: gdb runs the program in a group of its own,
    which could otherwise not read from the terminal that the tool was started on, and would
    not get its ^C. Returns the group that was in the foreground, or None where nothing changed."""
    try:
        if not os.isatty(fd) or os.tcgetpgrp(fd) not in (os.getpgrp(), group):
            return None
        before = os.tcgetpgrp(fd)
        # A process outside the foreground that sets it gets SIGTTOU, unless it ignores it.
        previous = signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        try:
            os.tcsetpgrp(fd, group)
        finally:
            signal.signal(signal.SIGTTOU, previous)
        return before
    except OSError:
        return None


def gdb_quote(path):
    """Quotes a file name for gdb's file command."""
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def gdb_type_quote(name):
    """Returns the class name as ptype reads it."""
    return name


def split_signature(text):
    """Returns (qualified name, parameters) of a function as gdb's info functions prints it,
    with its return type, if any, left out; (None, None) for what is no member function."""
    if not text.endswith(")"):
        return None, None
    depth = 0
    for position in range(len(text) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(text[position], 0)
        if depth == 0:
            head, parameters = text[:position], text[position + 1 : -1]
            break
    else:
        return None, None
    # The name is the last word of the head, templates' angle brackets and blanks within them
    # kept together: "void Box<int, long>::Box" gives "Box<int, long>::Box".
    depth = 0
    for position in range(len(head) - 1, -1, -1):
        char = head[position]
        depth += {">": 1, "<": -1, ")": 1, "(": -1}.get(char, 0)
        if depth == 0 and char in " *&":
            if head[position + 1 :].startswith("operator"):
                return head[position + 1 :], parameters
            name = head[position + 1 :]
            break
    else:
        name = head
    if parameters == "void":
        parameters = ""
    return name, parameters


def same_function(name, signature):
    """Tells whether a function's name, as gdb prints it, is the signature's."""
    return name.replace(" ", "") == signature.replace(" ", "")


def strip_template(name):
    """Returns the name without its template arguments: "Box<int>" gives "Box"."""
    return name.split("<", 1)[0]


def strip_parameters(name):
    """Returns a function's name without its parameter list."""
    return name.split("(", 1)[0]


def is_constructor(signature, owner):
    """Tells whether the signature is one of the constructors of the class."""
    name = strip_parameters(signature)
    return name == owner + "::" + strip_template(owner.rpartition("::")[2])


def normal_type(text):
    """Returns a parameter type with its blanks as gdb's demangler writes them."""
    text = text.strip()
    for keyword in ("class ", "struct ", "union ", "enum "):
        text = text.replace(keyword, "")
    text = text.replace(" &", "&").replace(" *", "*")
    if text.startswith("const "):
        # gdb's demangler writes the const after the type it qualifies: "char const*".
        rest = text[6:]
        base = rest.rstrip("*&")
        text = f"{base} const{rest[len(base):]}"
    return text


def event_kind(signature, owner):
    """Returns the event that a special member function of the class reports, or None for a
    function that is no special member (an assignment from another type)."""
    name = strip_parameters(signature)
    parameters = signature[len(name) + 1 : -1]
    bare = strip_template(owner.rpartition("::")[2])
    single = [normal_type(part) for part in split_parameters(parameters)]
    copy_types = {owner + "&", owner + " const&", owner + " volatile&", owner + " const volatile&"}
    move_types = {owner + "&&", owner + " const&&"}
    if name == owner + "::~" + bare:
        return "destroy"
    if name == owner + "::" + bare:
        if len(single) == 1 and single[0] in copy_types:
            return "copy-construct"
        if len(single) == 1 and single[0] in move_types:
            return "move-construct"
        return "construct"
    if name == owner + "::operator=" and len(single) == 1:
        if single[0] in copy_types or single[0] == owner:
            return "copy-assign"
        if single[0] in move_types:
            return "move-assign"
    return None


def split_parameters(text):
    """Splits a parameter list at its top-level commas."""
    if not text.strip():
        return []
    parts, depth, current = [], 0, ""
    for char in text:
        depth += {"<": 1, "(": 1, ">": -1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += char
    parts.append(current)
    return parts


def family(kind):
    """Returns which family an event belongs to: the constructions, the assignments or the
    destruction."""
    if kind.endswith("construct"):
        return "construct"
    if kind.endswith("assign"):
        return "assign"
    return "destroy"


def declared_special_members(text, owner):
    """Returns the special members that the class declares, as gdb's ptype prints it, written as
    the debug information's demangled names are."""
    bare = strip_template(owner.rpartition("::")[2])
    # A class template's members are printed with its parameters' names: "[with T = int]".
    with_clause = re.search(r"\[with (.*)\] \{", text.splitlines()[0] if text else "")
    arguments = {}
    if with_clause:
        for binding in split_parameters(with_clause.group(1)):
            name, _, value = binding.partition(" = ")
            arguments[name.strip()] = value.strip()
    found = []
    for line in text.splitlines():
        line = line.strip().rstrip(";")
        for prefix in ("virtual ",):
            if line.startswith(prefix):
                line = line[len(prefix) :]
        head, _, rest = line.partition("(")
        if not rest.endswith(")"):
            continue
        parameters = rest[:-1]
        if parameters == "void":
            parameters = ""
        head = head.strip()
        words = head.split()
        if not words:
            continue
        member = words[-1]
        if member in (bare, "~" + bare):
            pass
        elif member == "operator=":
            pass
        else:
            continue
        for name, value in arguments.items():
            parameters = re.sub(r"\b" + re.escape(name) + r"\b", value, parameters)
        normal = ", ".join(normal_type(part) for part in split_parameters(parameters))
        found.append(f"{owner}::{member}({normal})")
    return found


def block_is_inlined_any(block):
    """Tells whether the function block is an inlined call within another function."""
    upper = block.superblock
    while upper is not None:
        if upper.function is not None:
            return True
        upper = upper.superblock
    return False


def first_parameter_name(frame):
    """Returns the name of the first parameter other than this of the frame's function."""
    block = frame.block()
    while block is not None and block.function is None:
        block = block.superblock
    for symbol in block or ():
        if symbol.is_argument and symbol.name != "this":
            return symbol.name
    raise ValueError("no parameter")


def referenced_address(value):
    """Returns the address of the object that a parameter refers to, or of the parameter itself
    where it is taken by value."""
    import gdb  # pylint: disable=import-error,import-outside-toplevel

    if value.type.strip_typedefs().code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
        return int(value.referenced_value().address)
    return int(value.address)


def display_path(path, cwd):
    """Returns a path relative to the working directory where it lies below it."""
    if path.startswith(cwd.rstrip("/") + "/"):
        return os.path.relpath(path, cwd)
    return path


if __name__ == TRACER_NAME:
    tracer_main()
elif __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
