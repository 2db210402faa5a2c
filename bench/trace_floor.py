"""The floor of the trace tool's benchmark, run inside gdb: a bare Python breakpoint at the entry of
each of LoopObject's constructor and destructor that records only the object's address, this,
read in the fastest way gdb's Python offers, and stops nowhere.

Run as: gdb -nx -batch -x trace_floor.py --args PROGRAM COUNT
"""

import gdb  # pylint: disable=import-error

gdb.execute("set breakpoint pending on")
gdb.execute("starti", to_string=True)
seen = []


class Floor(gdb.Breakpoint):
    """Records this and goes on."""

    def stop(self):
        seen.append(int(gdb.parse_and_eval("$rdi")))
        return False


for name in ("LoopObject::LoopObject", "LoopObject::~LoopObject"):
    probe = gdb.Breakpoint(f"-qualified -function {name}", internal=True)
    entries = set()
    for location in probe.locations:
        block, function = gdb.block_for_pc(location.address), None
        while block is not None and not block.is_static and not block.is_global:
            function = block.function or function
            block = block.superblock
        entries.add(int(function.value().address))
    probe.delete()
    for entry in entries:
        Floor(f"*{entry:#x}", internal=True)
gdb.execute("continue", to_string=True)
