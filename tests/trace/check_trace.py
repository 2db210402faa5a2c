"""Checks objectdemos-trace against programs that print their own events, and on bad inputs.

Usage: check_trace.py TOOL CHECK PROGRAM [EXPECTED_OUTPUT]

CHECK is what PROGRAM prints of its own events, which the tool's must equal, in order:
  counter    counter-demo: "copy constructor called" and "destructor called" on standard output
  complex    the tracing Complex: a line for each of its operations on standard error
  singleton  singleton-demo: its constructor's line first, before main, its destructor's last
  tracked    the all-events class: "EVENT STORAGE THIS [SOURCE]" on standard output
  reused     a class without a destructor, made three times in one place: "construct THIS"
  refusals   the bad inputs: PROGRAM is the no-debug-information program, then the ptrace
             refusing wrapper, then a program built with -g
  process    PROGRAM's standard streams, arguments, environment and exit status are its own
  terminal   on a terminal, PROGRAM reads what is typed, and ^C ends it

Each run works in a scratch folder of its own under OBJECTDEMOS_SCRATCH, HOME and TMPDIR too.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

failures = []


def fail(message):
    """Notes one failed check."""
    failures.append(message)
    print(f"FAIL: {message}")


def run(command, **options):
    """Runs a command with the scratch environment; returns the completed process."""
    return subprocess.run(command, capture_output=True, env=options.pop("env", ENV), check=False, **options)


def trace(program, *arguments, classes=(), stdin=None, env=None):
    """Runs the tool on PROGRAM; returns (process, events, exit record)."""
    json_file = os.path.join(SCRATCH, "events.jsonl")
    if os.path.exists(json_file):
        os.remove(json_file)
    command = [TOOL, "--json", json_file]
    for name in classes:
        command += ["--class", name]
    done = run(command + ["--", program, *arguments], input=stdin, env=env or ENV)
    records = []
    if os.path.exists(json_file):
        with open(json_file, encoding="utf-8") as lines:
            records = [json.loads(line) for line in lines]
    events = [record for record in records if record["event"] != "exit"]
    ends = [record for record in records if record["event"] == "exit"]
    if done.returncode != 2 and len(ends) != 1:
        fail(f"the JSON of {os.path.basename(program)} does not end with one exit record: {records[-1:]}")
    return done, events, ends[0] if ends else None


def split_errors(stderr):
    """Returns (the tool's event lines, the program's own lines) of a run's standard error."""
    lines = stderr.decode("utf-8", "replace").splitlines()
    return [line for line in lines if line.startswith("[trace] ")], [
        line for line in lines if not line.startswith("[trace] ")
    ]


def compare(what, want, got):
    """Fails where two lists of events differ, showing both."""
    if want != got:
        fail(f"{what}: the tool's events differ from the program's own")
        print("  the program's:", *want, sep="\n    ")
        print("  the tool's:", *got, sep="\n    ")


def check_common(name, done, events, end, expected_output, status=0):
    """The checks of every traced run: the output byte for byte, the status, the text events."""
    if done.returncode != status:
        fail(f"{name} under the tool exited with {done.returncode}, not {status}: {done.stderr.decode()[-500:]}")
    if expected_output is not None:
        with open(expected_output, "rb") as expected:
            if done.stdout != expected.read():
                fail(f"{name}'s standard output under the tool is not {expected_output}")
    text, _ = split_errors(done.stderr)
    event_lines = [line for line in text if not line.startswith(("[trace] could not watch", "[trace] missed"))]
    if len(event_lines) != len(events):
        fail(f"{name}: {len(event_lines)} event lines on standard error, but {len(events)} JSON events")
    for line, event in zip(event_lines, events):
        head = f"[trace] {event['event']} {event['class']} #{event['id']}"
        if not line.startswith(head) or f"{event['storage']} storage at {event['this']}" not in line:
            fail(f"{name}: the line '{line}' does not say what the JSON event {event} says")
    if end is not None and end["status"] != status:
        fail(f"{name}: the exit record gives status {end['status']}, not {status}")


def check_counter(program, expected_output):
    """counter-demo prints each copy and each destruction; its default constructions are silent."""
    done, events, end = trace(program)
    check_common("counter-demo", done, events, end, expected_output)
    printed = {"copy constructor called": "copy-construct", "destructor called": "destroy"}
    want = [printed[line] for line in done.stdout.decode().splitlines() if line in printed]
    compare("counter-demo", want, [e["event"] for e in events if e["event"] != "construct"])
    constructed = [e for e in events if e["event"] == "construct"]
    if len(constructed) != 5 or {e["storage"] for e in constructed} != {"automatic", "dynamic"}:
        fail(f"counter-demo makes three automatic and two dynamic objects by default construction: {constructed}")
    dynamic = sorted(e["id"] for e in constructed if e["storage"] == "dynamic")
    if dynamic != [2, 5]:
        fail(f"the objects on the free store are #2 and #5, not {dynamic}")
    copies = [e for e in events if e["event"] == "copy-construct"]
    if [(c["source_id"], c["storage"]) for c in copies] != [(1, "automatic")]:
        fail(f"the parameter of func is an automatic copy of #1: {copies}")
    destroyed = [e["id"] for e in events if e["event"] == "destroy"]
    if destroyed != [4, 3, 2, 5, 6, 1]:
        fail(f"the objects are destroyed in the order #4 #3 #2 #5 #6 #1, not {destroyed}")
    if end["stdout_bytes"] != len(done.stdout):
        fail(f"the exit record counts {end['stdout_bytes']} bytes of output, not {len(done.stdout)}")


def complex_events(lines):
    """Turns the tracing Complex's report into events: (event, id, source id)."""
    events, next_id = [], 1
    for line in lines:
        line = re.sub(r" \[pending \d+\]$", "", line)
        if match := re.fullmatch(r"Complex\(#(\d+)\) -> #(\d+)", line):
            events.append(("copy-construct", int(match[2]), int(match[1])))
        elif match := re.fullmatch(r"Complex\([^#]*\) -> #(\d+)", line):
            events.append(("construct", int(match[1]), None))
        elif match := re.fullmatch(r"#(\d+) = #(\d+)", line):
            events.append(("copy-assign", int(match[1]), int(match[2])))
        elif match := re.fullmatch(r"~#(\d+)", line):
            events.append(("destroy", int(match[1]), None))
        elif re.fullmatch(r"#\d+ \+ #\d+", line):
            # operator+ makes its result with a constructor that it calls, which reports nothing
            # of its own, as it is not the driver's call; the result takes the next number.
            events.append(("construct", next_id, None))
        else:
            continue
        if events[-1][0].endswith("construct"):
            next_id = events[-1][1] + 1
    return events


def check_complex(program, expected_output):
    """The tracing Complex reports every call that the driver makes on standard error."""
    done, events, end = trace(program)
    check_common("complex-trace", done, events, end, expected_output)
    _, own = split_errors(done.stderr)
    compare("complex-trace", complex_events(own), [(e["event"], e["id"], e["source_id"]) for e in events])
    # Each event's line is written as the operation begins, before the operation's own report,
    # on the standard error that both share; operator+ reports itself before it makes the sum.
    seen_tool = seen_own = 0
    for line in done.stderr.decode().splitlines():
        if line.startswith("[trace] ") and not line.startswith(("[trace] could not watch", "[trace] missed")):
            seen_tool += 1
        elif complex_events([line]):
            seen_own += 1
            want = seen_own - 1 if " + " in line else seen_own
            if seen_tool != want:
                fail(f"the program's event {seen_own} ({line}) comes after {seen_tool} of the tool's lines, not {want}")
                break
    if {e["storage"] for e in events} != {"automatic"}:
        fail(f"every Complex of the driver is automatic: {sorted({e['storage'] for e in events})}")
    sums = [e for e in events if e["function"].startswith("operator+")]
    if len(sums) != 1 or not sums[0]["file"].endswith("complex_trace.cpp"):
        fail(f"the sum is constructed by operator+, in complex_trace.cpp: {sums}")


def check_singleton(program, expected_output):
    """The static singleton is built before main and destroyed after it."""
    done, events, end = trace(program)
    check_common("singleton-demo", done, events, end, expected_output)
    printed = {"Singleton constructor called": "construct", "Singleton destructor called": "destroy"}
    want = [printed[line] for line in done.stdout.decode().splitlines() if line in printed]
    compare("singleton-demo", want, [e["event"] for e in events])
    got = [(e["event"], e["id"], e["storage"], e["phase"]) for e in events]
    if got != [("construct", 1, "static", "before-main"), ("destroy", 1, "static", "exit")]:
        fail(f"Singleton::s is built before main and destroyed at exit, both static: {got}")
    if events and events[0]["stdout_bytes"] != 0:
        fail(f"nothing is written before Singleton::s is built: {events[0]['stdout_bytes']} bytes")
    if events and events[-1]["file"] is not None and events[-1]["file"].endswith(("main.cpp", "oneobj.cpp")):
        fail(f"the destruction is called by the C library at exit, not from {events[-1]['file']}")


def check_tracked(program):
    """The all-events class prints every event with its object and its source."""
    done, events, end = trace(program)
    check_common("all-events", done, events, end, None)
    want = []
    for line in done.stdout.decode().splitlines():
        words = line.split()
        want.append((words[0], words[1], int(words[2], 16), int(words[3], 16) if len(words) > 3 else None))
    ids = {}
    got = []
    for event in events:
        this = int(event["this"], 16)
        source = None
        if event["source_id"] is not None:
            source = ids.get(event["source_id"])
        ids[event["id"]] = this
        got.append((event["event"], event["storage"], this, source))
    compare("the all-events class", want, got)
    kinds = {e["event"] for e in events}
    every = {"construct", "copy-construct", "move-construct", "copy-assign", "move-assign", "destroy"}
    if kinds != every:
        fail(f"the all-events class shows every kind of event, but the tool saw only {sorted(kinds)}")
    unwound = [e for e in events if e["event"] == "destroy" and "throwing" in e["function"]]
    if len(unwound) != 1:
        fail(f"the exception's unwinding destroys one object in throwing(): {unwound}")
    if end["unwatched"]:
        fail(f"every special member of the all-events class has code to watch: {end['unwatched']}")


def check_reused(program):
    """Objects of a class without a destructor, made one after another in one place: each is a new
    object, with an id of its own."""
    done, events, end = trace(program, classes=("Cursor",))
    check_common("reused", done, events, end, None)
    printed = [int(line.split()[1], 16) for line in done.stdout.decode().splitlines()]
    if len(printed) != 3 or len(set(printed)) != 1:
        fail(f"the loop makes its three objects in one place, which the check needs: {done.stdout.decode()}")
    compare(
        "the objects made in one place",
        [("construct", this, number) for number, this in enumerate(printed, start=1)],
        [(event["event"], int(event["this"], 16), event["id"]) for event in events],
    )


def one_line_refusal(what, done, pattern):
    """Checks a refusal: status 2, nothing on standard output, one line on standard error."""
    err = done.stderr.decode("utf-8", "replace")
    if done.returncode != 2:
        fail(f"{what}: status {done.returncode}, not 2 ({err.strip()})")
    if done.stdout:
        fail(f"{what}: something on standard output: {done.stdout[:200]!r}")
    if err.count("\n") != 1 or not re.fullmatch(r"objectdemos-trace: " + pattern + r"\n", err):
        fail(f"{what}: the message is not one line matching '{pattern}': {err!r}")


def check_refusals(no_debug, deny_ptrace, program):
    """Every bad input gets one line and status 2."""
    missing = os.path.join(SCRATCH, "no-such-program")
    one_line_refusal("a program that does not exist", run([TOOL, missing]), r"no such program: .*no-such-program")
    one_line_refusal(
        "a name not on PATH",
        run([TOOL, "objectdemos-no-such-program"]),
        r"no such program: objectdemos-no-such-program",
    )
    one_line_refusal("no debug information", run([TOOL, no_debug]), r".* has no debug information: build it with -g")
    one_line_refusal(
        "a class that the program does not define",
        run([TOOL, "--class", "Trackd", program]),
        r".* defines no class Trackd; the nearest it defines: Tracked",
    )
    empty = os.path.join(SCRATCH, "empty-path")
    os.makedirs(empty, exist_ok=True)
    one_line_refusal(
        "gdb missing",
        run([sys.executable, TOOL, program], env=dict(ENV, PATH=empty)),
        r"gdb is missing: install the Debian package gdb",
    )
    one_line_refusal("no PROGRAM", run([TOOL, "--class", "Tracked"]), r"no PROGRAM given .*")
    one_line_refusal("an unknown option", run([TOOL, "--clas", "Tracked", program]), r"unknown option --clas .*")
    one_line_refusal(
        "ptrace refused",
        run([deny_ptrace, TOOL, program]),
        r"the system refuses ptrace here, which gdb needs to trace .*",
    )
    helped = run([TOOL, "--help"])
    for section in ("SYNOPSIS", "JSON FIELDS", "EXIT STATUS", "source_id", "stdout_bytes"):
        if section.encode() not in helped.stdout:
            fail(f"--help says nothing of {section}")


def check_process(program):
    """The program's streams, arguments, environment and status are its own under the tool."""
    arguments = ["a b", "$HOME", "'quoted'", '"double"', "semi;colon", "*", ""]
    direct = run([program, "echo", *arguments], input=b"line one\nline two\n")
    traced, _, _ = trace(program, "echo", *arguments, stdin=b"line one\nline two\n")
    if traced.stdout != direct.stdout or direct.returncode != 0 or traced.returncode != 0:
        fail(f"the arguments and standard input differ under the tool: {direct.stdout!r} against {traced.stdout!r}")
    direct = run([program, "environment"])
    traced, _, _ = trace(program, "environment")
    # The shell that gdb starts the program with passes the environment on in an order of its own.
    want = sorted(direct.stdout.decode().splitlines())
    got = sorted(traced.stdout.decode().splitlines())
    if want != got:
        fail(
            f"the environment differs under the tool: missing {sorted(set(want) - set(got))}, added {sorted(set(got) - set(want))}"
        )
    traced, _, end = trace(program, "status", "3")
    if traced.returncode != 3 or end["status"] != 3:
        fail(f"a program that exits with 3 makes the tool exit with {traced.returncode}")
    traced, events, end = trace(program, "abort")
    if traced.returncode != 128 + 6 or end["signal"] != 6:
        fail(f"a program that SIGABRT ends makes the tool exit with {traced.returncode}, not 134: {end}")
    if [e["event"] for e in events] != ["construct"]:
        fail(f"the events up to the signal are reported: {events}")
    _, own = split_errors(traced.stderr)
    if not any("aborting" in line for line in own):
        fail(f"the program's own standard error passes through: {traced.stderr!r}")


def on_terminal(command, ready, keys):
    """Runs the command on a new pseudo-terminal and, once the terminal shows READY, types the keys,
    each once the terminal has echoed the one before; returns (what the terminal showed, the exit
    status), or None for a command that has not ended ten seconds after that (then killed)."""
    import pty  # pylint: disable=import-outside-toplevel
    import select  # pylint: disable=import-outside-toplevel
    import time  # pylint: disable=import-outside-toplevel

    child, terminal = pty.fork()
    if child == 0:
        os.execve(command[0], command, ENV)
    shown = b""

    def read_until(done, seconds=10):
        nonlocal shown
        end = time.monotonic() + seconds
        while not done() and time.monotonic() < end:
            if select.select([terminal], [], [], 0.05)[0]:
                try:
                    shown += os.read(terminal, 4096)
                except OSError:
                    return

    read_until(lambda: ready in shown)
    for key in keys:
        before = len(shown)
        os.write(terminal, key)
        read_until(lambda: len(shown) > before, seconds=2)
    status = None
    end = time.monotonic() + 10
    while status is None and time.monotonic() < end:
        read_until(lambda: False, seconds=0.1)
        done, code = os.waitpid(child, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(code)
    if status is None:
        os.kill(child, 9)
        os.waitpid(child, 0)
        return None
    os.close(terminal)
    return shown, status


def check_terminal(program):
    """On a terminal, the program reads what is typed, and ^C ends it, not the tool."""
    ran = on_terminal([TOOL, program, "echo", "typed"], b"[typed]", [b"hello\n", b"\x04"])
    if ran is None:
        fail("on a terminal, the program under the tool never got what was typed, or its end")
    elif b"[typed]\r\nhello\r\nhello\r\n" not in ran[0] or ran[1] != 0:
        fail(f"on a terminal, the program under the tool read other than what was typed: {ran}")
    ran = on_terminal([TOOL, program, "echo", "waiting"], b"[waiting]", [b"\x03"])
    if ran is None or ran[1] != 128 + 2:
        fail(f"on a terminal, ^C does not end the program, with the tool's status 130: {ran}")


def main():
    """Runs the check given."""
    check, program = sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    if check == "counter":
        check_counter(program, rest[0])
    elif check == "complex":
        check_complex(program, rest[0])
    elif check == "singleton":
        check_singleton(program, rest[0])
    elif check == "tracked":
        check_tracked(program)
    elif check == "reused":
        check_reused(program)
    elif check == "refusals":
        check_refusals(program, rest[0], rest[1])
    elif check == "process":
        check_process(program)
    elif check == "terminal":
        check_terminal(program)
    else:
        sys.exit(f"unknown check {check}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)
    print(f"{check}: the tool's events are the program's own")


def ptrace_refusal():
    """Returns why gdb cannot trace a program here, or None where it can."""
    done = run(["gdb", "-nx", "-batch", "-ex", "run", "--args", "/bin/true"])
    said = (done.stdout + done.stderr).decode("utf-8", "replace")
    if "exited normally" in said:
        return None
    return " ".join(said.split())[:200] or "gdb said nothing"


TOOL = sys.argv[1]
os.makedirs(os.environ["OBJECTDEMOS_SCRATCH"], exist_ok=True)
SCRATCH = tempfile.mkdtemp(prefix="check_trace.", dir=os.environ["OBJECTDEMOS_SCRATCH"])
for folder in ("home", "tmp"):
    os.makedirs(os.path.join(SCRATCH, folder))
ENV = dict(
    os.environ,
    HOME=os.path.join(SCRATCH, "home"),
    # A shell gives PWD the working directory where the one inherited names another, as ctest's does.
    PWD=os.getcwd(),
    TMPDIR=os.path.join(SCRATCH, "tmp"),
    ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0",
)

if __name__ == "__main__":
    why = ptrace_refusal() if sys.argv[2] != "refusals" else None
    if why is not None:
        print(f"SKIP: the trace tool needs ptrace, which gdb cannot use here: {why}")
        sys.exit(77)
    if sys.argv[2] == "terminal":
        try:
            os.close(os.openpty()[0])
        except OSError as error:
            print(f"SKIP: the check on a terminal needs a pseudo-terminal, which is not allowed here: {error}")
            sys.exit(77)
    try:
        main()
    finally:
        subprocess.run(["rm", "-rf", SCRATCH], check=False)
