#!/usr/bin/env bash
# Checks that a page of the learner's guide tells what the programs really do:
# - a fenced block after "<!-- output of PROGRAM -->" holds PROGRAM's complete standard output,
#   byte for byte, from a run that exits 0 and writes nothing on standard error;
# - in a ```console block, every "$ COMMAND" line is run, in order, in one scratch directory
#   with the programs on PATH, and what it prints on standard output and standard error
#   together must be the lines under it (the padding strace puts before "= N" and traced
#   writes to descriptors above 2, which belong to a sanitizer's run time, do not count);
#   a command sees the exit status of the one before it as $?; where ptrace or a pseudo-terminal
#   is not allowed, a block with a command that needs strace or script is left out, and a page
#   that passes every other check ends as skipped, saying why;
# - every statement the page quotes (a code span ending in ";" or "{") is followed, in its
#   paragraph, by the source file it comes from, which must hold it verbatim; line breaks and
#   the indentation around them read as one space, and a "//" comment as nothing.
# A page with no output block or no quotation fails, and so does a missing tool.
# Usage: check_docs_page.sh PAGE SOURCE_DIR PROGRAM...
set -euo pipefail
page=$1 source_dir=$2
shift 2
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

[ -x "${OBJECTDEMOS_STRACE:-}" ] || fail "strace is not installed, and checking the page needs it"
for tool in script perl; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed, and checking the page needs it"
done
[ "$failures" -eq 0 ] || finish_checks ""
[ -f "$page" ] || {
    fail "no page $page"
    finish_checks ""
}

# The programs, found on PATH under the names the page uses, and the strace that the build found.
mkdir "$scratch/bin" "$scratch/run"
for program in "$@"; do
    ln -s "$(realpath "$program")" "$scratch/bin/$(basename "$program")"
done
ln -s "$OBJECTDEMOS_STRACE" "$scratch/bin/strace"
export PATH="$scratch/bin:$PATH"
# LeakSanitizer cannot work under ptrace, and shapes-demo keeps its shapes by design; the
# programs' own tests look for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# Drops the column padding strace puts between a call and its result.
unpad() {
    sed -E 's/\) +(= -?[0-9]+)$/) \1/'
}

# Drops the traced writes to descriptors above 2: the programs open none, but the sanitizers'
# run time writes to pipes of its own.
own_writes() {
    grep -vE '^write\(([3-9]|[1-9][0-9]+),' || true
}

# Compares the real output of a block or command with the page's text; both are files.
compare() {
    local what=$1 expected=$2 actual=$3
    if ! cmp -s <(unpad <"$expected") <(own_writes <"$actual" | unpad); then
        fail "$what: the page differs from a real run (< page, > real run):"
        diff <(unpad <"$expected") <(own_writes <"$actual" | unpad) || true
    fi
}

outputs=0
# Runs the program and compares its standard output with the page's block.
check_output_block() {
    local program=$1 block=$2 status=0
    outputs=$((outputs + 1))
    if [ ! -e "$scratch/bin/$program" ]; then
        fail "the page shows the output of $program, which this check was not given"
        return
    fi
    (cd "$scratch/run" && "$program" >"$scratch/out" 2>"$scratch/err" </dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "$program: exit status $status, expected 0"
    [ ! -s "$scratch/err" ] || fail "$program: wrote to standard error: $(cat "$scratch/err")"
    compare "output of $program" "$block" "$scratch/out"
}

# Why the commands that trace a program or give it a terminal cannot run here, if they cannot.
trace_reason=
if ! why=$(strace -qq -e trace=none -o /dev/null true 2>&1); then
    trace_reason="strace cannot trace a program here, ptrace is not allowed (${why//$'\n'/; })"
fi
terminal_reason=
if ! why=$(script -qec true /dev/null </dev/null 2>&1 >/dev/null); then
    terminal_reason="script cannot open a pseudo-terminal here (${why//$'\n'/; })"
fi
left_out=0

last_status=0
# Runs one command of a console block and compares what it prints with the page's lines.
check_command() {
    local command=$1 expected=$2
    (cd "$scratch/run" && bash -c "(exit $last_status); $command" >"$scratch/out" 2>&1 </dev/null) &&
        last_status=0 || last_status=$?
    compare "\$ $command" "$expected" "$scratch/out"
}

# Runs the commands of a console block, kept in $block.N with the lines under each, unless one of
# them needs a tool that cannot work here.
check_console_block() {
    local i
    for ((i = 0; i < ${#commands[@]}; i++)); do
        if { [ -n "$trace_reason" ] && [[ ${commands[i]} =~ (^|[^a-z])strace([^a-z]|$) ]]; } ||
            { [ -n "$terminal_reason" ] && [[ ${commands[i]} =~ (^|[^a-z])script([^a-z]|$) ]]; }; then
            left_out=$((left_out + 1))
            return
        fi
    done
    for ((i = 0; i < ${#commands[@]}; i++)); do
        check_command "${commands[i]}" "$block.$i"
    done
}

# Walks the page's fenced blocks.
pending_output=
fence=
block=$scratch/block
commands=()
while IFS= read -r line || [ -n "$line" ]; do
    if [ -z "$fence" ]; then
        if [[ $line =~ ^\<!--\ output\ of\ ([a-z-]+)\ --\>$ ]]; then
            pending_output=${BASH_REMATCH[1]}
        elif [[ $line =~ ^\`\`\`([a-z]*)$ ]]; then
            fence=${BASH_REMATCH[1]:-plain}
            [ -z "$pending_output" ] || fence=output
            : >"$block"
            commands=()
        fi
        continue
    fi
    if [ "$line" = '```' ]; then
        if [ "$fence" = output ]; then
            check_output_block "$pending_output" "$block"
            pending_output=
        elif [ "$fence" = console ]; then
            check_console_block
        fi
        fence=
        continue
    fi
    if [ "$fence" = console ] && [[ $line == '$ '* ]]; then
        commands+=("${line#'$ '}")
        : >"$block.$((${#commands[@]} - 1))"
    elif [ "$fence" = output ]; then
        printf '%s\n' "$line" >>"$block"
    elif [ "$fence" = console ] && [ "${#commands[@]}" -ne 0 ]; then
        printf '%s\n' "$line" >>"$block.$((${#commands[@]} - 1))"
    fi
done <"$page"
[ -z "$fence" ] || fail "a fenced block is not closed"
[ "$outputs" -ne 0 ] || fail "the page has no block marked as a program's output"

# Every quoted statement must still stand in the file it is quoted from: a code span that ends
# like a statement, in ";" or "{", is read with the next source file named after it in the
# same paragraph, outside fenced blocks.
quotes=0
while IFS=$'\x1f' read -r file statement; do
    quotes=$((quotes + 1))
    if [ -z "$file" ]; then
        fail "the page quotes a statement without naming its file: $statement"
    elif [ ! -f "$source_dir/$file" ]; then
        fail "the page quotes $file, which does not exist"
    elif ! perl -0pe 's{("(?:\\.|[^"\\\n])*")|[ \t]*//[^\n]*}{$1 // ""}ge; s/[ \t]*\n[ \t]*/ /g' \
        "$source_dir/$file" | grep -qF -- "$statement"; then
        fail "$file does not hold the quoted statement: $statement"
    fi
done < <(perl -ne '
    if (/^```/) { $fenced = !$fenced; next }
    next if $fenced;
    if (/^\s*$/) { flush_paragraph(); next }
    chomp; $paragraph .= " $_";
    END { flush_paragraph() }
    sub flush_paragraph {
        my @spans = $paragraph =~ /`([^`]+)`/g;
        $paragraph = "";
        for my $i (0 .. $#spans) {
            next unless $spans[$i] =~ /[;{]$/;
            my ($file) = grep { m{^[a-z_]+/[a-z_/]+\.(?:cpp|h)$} } @spans[$i + 1 .. $#spans];
            print(($file // ""), "\x1f", $spans[$i], "\n");
        }
    }' "$page")
[ "$quotes" -ne 0 ] || fail "the page quotes no statement of a source file"

if [ "$left_out" -ne 0 ] && [ "$failures" -eq 0 ]; then
    reasons=$trace_reason${trace_reason:+${terminal_reason:+; }}$terminal_reason
    echo "SKIP: $left_out console block(s) of $(basename "$page") left out: $reasons." \
        "The rest of the page matches: $outputs output block(s), the other console blocks and $quotes quotation(s)."
    exit "$skipped_status"
fi
finish_checks "$(basename "$page"): $outputs output block(s) and $quotes quotation(s) match"
