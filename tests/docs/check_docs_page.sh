#!/usr/bin/env bash
# Checks that a page of the learner's guide that is not rendered from a template yet tells what the
# programs really do, reading the markers that such a page still carries:
# - a fenced block after "<!-- output of PROGRAM -->" holds PROGRAM's complete standard output,
#   byte for byte, from a run that exits 0 and writes nothing on standard error;
# - in a ```console block, every "$ COMMAND" line is run, in order, in one scratch directory
#   with the programs on PATH, and what it prints on standard output and standard error
#   together must be the lines under it (the padding strace puts before "= N" and traced
#   writes to descriptors above 2, which belong to a sanitizer's run time, do not count);
#   a command sees the exit status of the one before it as $?; where ptrace or a pseudo-terminal
#   is not allowed, a block with a command that needs strace or script is left out, and a page
#   that passes every other check ends as skipped, saying why;
# - every number that the prose states is followed by a marker, an HTML comment that a rendered
#   page does not show (and so never starts a line, which would end the paragraph there), naming
#   where the number comes from. The number right before the marker
#   (digits or a word from "zero" to "twenty", and at most two words after it, as in "six
#   labelled lines") must be what the marker measures:
#     <!-- measured: lines of PROGRAM -->          the lines of PROGRAM's standard output
#     <!-- measured: bytes of PROGRAM -->          its bytes
#     <!-- measured: writes of PROGRAM -->         its write calls on a standard output that is no
#                                                  terminal (a file)
#     <!-- measured: writes of PROGRAM on a terminal -->   its write calls on a pseudo-terminal
#     <!-- measured: bytes of write N of PROGRAM -->       the bytes of the Nth write to the file
#     <!-- measured: lines of write N of PROGRAM -->       the lines that write carries
#     <!-- fact FILE: WORD... KEY -->   in docs/facts/FILE.txt, the one line that begins with the
#                                       WORDs: the value after its KEY (KEY+KEY: the sum of both)
#     <!-- count FILE: WORD... -->      how many lines of docs/facts/FILE.txt begin with the WORDs
#     <!-- kinds FILE: WORD... -->      how many different lines of docs/facts/FILE.txt begin with
#                                       the WORDs once their object numbers (#N) and other numbers
#                                       are blanked: the kinds of call in a trace of calls
#     <!-- alive FILE: WORD... -->      in a lifetime trace (lines "new", "copy" and "end" of an
#                                       object), how many objects are alive right after the one
#                                       line that begins with the WORDs
#   A count of lines, bytes, writes, slots, entries or registrations without a marker fails;
# - every order that the prose states stands between "<!-- order FILE: PREFIX -->" and
#   "<!-- end order -->", and the things it lists in that stretch must be, in the same order, the
#   items of the lines of docs/facts/FILE.txt that begin with PREFIX: the rest of the word that
#   PREFIX ends in, or the word after PREFIX where it ends a word; with "PREFIX (KEY)" the word
#   after KEY, with "PREFIX (word K)" the Kth word of the line and with "PREFIX (word K up to C)"
#   that word up to its first character C. ", N to M" after it keeps the items N to M alone. Where
#   the items are numbers, the stretch lists numbers (digits or words), otherwise code spans;
# - a line of output that the prose cites as 'line N, "TEXT"' must be line N of the output of
#   the program whose output the page shows;
# - every statement the page quotes (a code span ending in ";", "{" or "}", or an expression
#   ending in ")") is followed, in its paragraph, by the source file it comes from, which must
#   hold it verbatim, starting and ending at a token's edge; where the page names a function
#   right before the file ("in `FUNCTION` of `FILE`", "in `FUNCTION` in `FILE`"), the quote must
#   stand in that function's definition. Line breaks and the indentation around them read as one
#   space, and a "//" comment as nothing.
# - the page links to platform.md, which says where the measured facts hold.
# A page that checks nothing fails, and so does a missing tool.
# Usage: check_docs_page.sh PAGE SOURCE_DIR PROGRAM...
set -euo pipefail
page=$1 source_dir=$2
shift 2
# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"

# The page is read in the C locale, whatever the caller's: a letter range like [a-z] holds the
# letters of the page's names only there (Turkish collation, for one, leaves out "i"). The
# programs and the page's commands run in the caller's locale, as a reader's would.
caller_locale=${LC_ALL-} caller_has_locale=${LC_ALL+set}
export LC_ALL=C
# Runs a command in the caller's locale.
in_caller_locale() {
    if [ -n "$caller_has_locale" ]; then
        LC_ALL=$caller_locale "$@"
    else
        env -u LC_ALL "$@"
    fi
}

[ -x "${OBJECTDEMOS_STRACE:-}" ] || fail "strace is not installed, and checking the page needs it"
[ -x "${OBJECTDEMOS_SCRIPT:-}" ] || fail "script is not installed, and checking the page needs it"
command -v perl >/dev/null 2>&1 || fail "perl is not installed, and checking the page needs it"
[ "$failures" -eq 0 ] || finish_checks ""
[ -f "$page" ] || {
    fail "no page $page"
    finish_checks ""
}

grep -qF '](platform.md)' "$page" || fail "the page does not link to platform.md, which says where its facts hold"

# The programs, found on PATH under the names the page uses, and the strace and script that the
# build found.
mkdir "$scratch/bin" "$scratch/run" "$scratch/measured"
for program in "$@"; do
    ln -s "$(realpath "$program")" "$scratch/bin/$(basename "$program")"
done
ln -s "$OBJECTDEMOS_STRACE" "$scratch/bin/strace"
ln -s "$OBJECTDEMOS_SCRIPT" "$scratch/bin/script"
export PATH="$scratch/bin:$PATH"
# LeakSanitizer cannot work under ptrace, which strace and the page's traced commands use, so it
# is off for every program this check runs; the programs' own tests look for leaks.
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

checked=0
outputs=0
# Runs the program and compares its standard output with the page's block.
check_output_block() {
    local program=$1 block=$2 status=0
    outputs=$((outputs + 1))
    if [ ! -e "$scratch/bin/$program" ]; then
        fail "the page shows the output of $program, which this check was not given"
        return
    fi
    (cd "$scratch/run" && in_caller_locale "$program" >"$scratch/out" 2>"$scratch/err" </dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "$program: exit status $status, expected 0"
    [ ! -s "$scratch/err" ] || fail "$program: wrote to standard error: $(cat "$scratch/err")"
    compare "output of $program" "$block" "$scratch/out"
}

commands=0
# Why the commands that trace a program or give it a terminal cannot run here, if they cannot.
trace_reason=
why=$(ptrace_refusal)
[ -z "$why" ] || trace_reason="strace cannot trace a program here, ptrace is not allowed ($why)"
terminal_reason=
if ! why=$(script -qec true /dev/null </dev/null 2>&1 >/dev/null); then
    terminal_reason="script cannot open a pseudo-terminal here (${why//$'\n'/; })"
fi
left_out=0

last_status=0
# Runs one command of a console block and compares what it prints with the page's lines.
check_command() {
    local command=$1 expected=$2
    commands=$((commands + 1))
    (cd "$scratch/run" && in_caller_locale bash -c "(exit $last_status); $command" >"$scratch/out" 2>&1 </dev/null) &&
        last_status=0 || last_status=$?
    compare "\$ $command" "$expected" "$scratch/out"
}

# Runs the commands of a console block, kept in $block.N with the lines under each, unless one of
# them needs a tool that cannot work here.
check_console_block() {
    local i
    for ((i = 0; i < ${#block_commands[@]}; i++)); do
        if { [ -n "$trace_reason" ] && [[ ${block_commands[i]} =~ (^|[^a-z])strace([^a-z]|$) ]]; } ||
            { [ -n "$terminal_reason" ] && [[ ${block_commands[i]} =~ (^|[^a-z])script([^a-z]|$) ]]; }; then
            left_out=$((left_out + 1))
            return
        fi
    done
    for ((i = 0; i < ${#block_commands[@]}; i++)); do
        check_command "${block_commands[i]}" "$block.$i"
    done
}

# Walks the page's fenced blocks.
pending_output=
shown_program=
fence=
block=$scratch/block
block_commands=()
while IFS= read -r line || [ -n "$line" ]; do
    if [ -z "$fence" ]; then
        if [[ $line =~ ^\<!--\ output\ of\ ([a-z-]+)\ --\>$ ]]; then
            pending_output=${BASH_REMATCH[1]}
            shown_program=${shown_program:-$pending_output}
        elif [[ $line =~ ^\`\`\`([a-z]*)$ ]]; then
            fence=${BASH_REMATCH[1]:-plain}
            [ -z "$pending_output" ] || fence=output
            : >"$block"
            block_commands=()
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
        block_commands+=("${line#'$ '}")
        : >"$block.$((${#block_commands[@]} - 1))"
    elif [ "$fence" = output ]; then
        printf '%s\n' "$line" >>"$block"
    elif [ "$fence" = console ] && [ "${#block_commands[@]}" -ne 0 ]; then
        printf '%s\n' "$line" >>"$block.$((${#block_commands[@]} - 1))"
    fi
done <"$page"
[ -z "$fence" ] || fail "a fenced block is not closed"
checked=$((outputs + commands))

# Runs PROGRAM once, with standard output to a file and traced, and once on a pseudo-terminal,
# keeping its output and the sizes of its writes to standard output; later calls reuse them. Where
# ptrace is not allowed it keeps the output of an untraced run alone, and where no pseudo-terminal
# can be had, no terminal's writes.
measure_program() {
    local program=$1 dir=$scratch/measured/$1
    [ ! -d "$dir" ] || return 0
    mkdir "$dir"
    [ -e "$scratch/bin/$program" ] || return 1
    if [ -n "$trace_reason" ]; then
        (cd "$scratch/run" && in_caller_locale "$program" >"$dir/out" 2>/dev/null </dev/null) || true
        return 0
    fi
    (cd "$scratch/run" && in_caller_locale strace -qq -e trace=write -e signal=none -o "$dir/file.trace" \
        "$program" >"$dir/out" 2>/dev/null </dev/null) || true
    [ -z "$terminal_reason" ] && (cd "$scratch/run" && in_caller_locale script -qc \
        "strace -qq -e trace=write -e signal=none -o '$dir/tty.trace' '$program'" /dev/null >/dev/null 2>&1 </dev/null) || true
    local kind
    for kind in file tty; do
        [ ! -f "$dir/$kind.trace" ] ||
            sed -nE 's/^write\(1, .*, ([0-9]+)\) += [0-9]+$/\1/p' "$dir/$kind.trace" >"$dir/$kind.writes"
    done
}

# Prints why the marker given cannot be measured here, if it counts write(2) calls that strace, or
# a pseudo-terminal, cannot be had for; prints nothing otherwise.
unmeasurable_here() {
    if [[ $1 =~ ^measured:\ (writes\ of|(bytes|lines)\ of\ write\ ) ]] && [ -n "$trace_reason" ]; then
        echo "$trace_reason"
    elif [[ $1 =~ ^measured:\ writes\ .*\ on\ a\ terminal$ ]] && [ -n "$terminal_reason" ]; then
        echo "$terminal_reason"
    fi
}

# Prints the value that a marker's text names, or fails with the reason.
resolve_marker() {
    local marker=$1 program n facts words key
    if [[ $marker =~ ^measured:\ (lines|bytes|writes)\ of\ ([a-z-]+)(\ on\ a\ terminal)?$ ]]; then
        program=${BASH_REMATCH[2]}
        [ -z "${BASH_REMATCH[3]}" ] || [ "${BASH_REMATCH[1]}" = writes ] || return 1
        measure_program "$program" || return 1
        case ${BASH_REMATCH[1]}${BASH_REMATCH[3]:+-tty} in
        lines) wc -l <"$scratch/measured/$program/out" ;;
        bytes) wc -c <"$scratch/measured/$program/out" ;;
        writes) wc -l <"$scratch/measured/$program/file.writes" ;;
        writes-tty) wc -l <"$scratch/measured/$program/tty.writes" ;;
        esac
    elif [[ $marker =~ ^measured:\ (bytes|lines)\ of\ write\ ([0-9]+)\ of\ ([a-z-]+)$ ]]; then
        n=${BASH_REMATCH[2]} program=${BASH_REMATCH[3]}
        measure_program "$program" || return 1
        local sizes=$scratch/measured/$program/file.writes
        [ "$n" -ge 1 ] && [ "$n" -le "$(wc -l <"$sizes")" ] || return 1
        if [ "${BASH_REMATCH[1]}" = bytes ]; then
            sed -n "${n}p" "$sizes"
        else
            local skip
            skip=$(head -n "$((n - 1))" "$sizes" | awk '{ s += $1 } END { print s + 0 }')
            tail -c "+$((skip + 1))" "$scratch/measured/$program/out" | head -c "$(sed -n "${n}p" "$sizes")" | wc -l
        fi
    elif [[ $marker =~ ^kinds\ ([a-z-]+):\ (.+)$ ]]; then
        facts=$source_dir/docs/facts/${BASH_REMATCH[1]}.txt
        [ -f "$facts" ] || return 1
        awk -v prefix="${BASH_REMATCH[2]}" '
            $0 == prefix || index($0, prefix " ") == 1 {
                gsub(/#[0-9]+/, "#")
                gsub(/-?[0-9]+(\.[0-9]+)?/, "N")
                if (!($0 in seen)) { seen[$0] = 1; n++ }
            }
            END { print n + 0 }' "$facts"
    elif [[ $marker =~ ^alive\ ([a-z-]+):\ (.+)$ ]]; then
        facts=$source_dir/docs/facts/${BASH_REMATCH[1]}.txt
        [ -f "$facts" ] || return 1
        awk -v prefix="${BASH_REMATCH[2]}" '
            $1 == "new" || $1 == "copy" { alive++ }
            $1 == "end" { alive-- }
            $0 == prefix || index($0, prefix " ") == 1 { found++; value = alive }
            END { if (found != 1) exit 1; print value }' "$facts"
    elif [[ $marker =~ ^(fact|count)\ ([a-z-]+):\ (.+)$ ]]; then
        facts=$source_dir/docs/facts/${BASH_REMATCH[2]}.txt
        read -ra words <<<"${BASH_REMATCH[3]}"
        [ -f "$facts" ] || return 1
        if [ "${BASH_REMATCH[1]}" = count ]; then
            awk -v prefix="${words[*]}" '$0 == prefix || index($0, prefix " ") == 1 { n++ } END { print n + 0 }' "$facts"
            return 0
        fi
        key=${words[-1]}
        unset 'words[-1]'
        [ "${#words[@]}" -ne 0 ] || return 1
        awk -v prefix="${words[*]} " -v keys="$key" '
            index($0, prefix) == 1 {
                lines++
                n = split(keys, key, "+")
                for (k = 1; k <= n; k++) {
                    found = 0
                    for (i = 1; i < NF; i++) if ($i == key[k] && $(i + 1) ~ /^-?[0-9]+$/) { value += $(i + 1); found = 1; break }
                    if (!found) missing = 1
                }
            }
            END { if (lines != 1 || missing) exit 1; print value }' "$facts"
    else
        return 1
    fi
}

# Prints, one a line, the items of the sequence that an order marker's text names, or fails.
resolve_order() {
    local marker=$1 facts
    local form='^order ([a-z-]+): ([^(,]*[^ (,])( \(([^()]+)\))?(, ([0-9]+) to ([0-9]+))?$'
    [[ $marker =~ $form ]] || return 1
    facts=$source_dir/docs/facts/${BASH_REMATCH[1]}.txt
    [ -f "$facts" ] || return 1
    local key=${BASH_REMATCH[4]} word=0 upto=
    local from=${BASH_REMATCH[6]:-1} to=${BASH_REMATCH[7]:-0} prefix=${BASH_REMATCH[2]}
    if [[ $key =~ ^word\ ([0-9]+)(\ up\ to\ (.))?$ ]]; then
        word=${BASH_REMATCH[1]} upto=${BASH_REMATCH[3]} key=
    elif [[ $key == *' '* ]]; then
        return 1
    fi
    awk -v prefix="$prefix" -v key="$key" -v word="$word" -v upto="$upto" -v from="$from" -v to="$to" '
        index($0, prefix) == 1 {
            item = ""
            if (word > 0) {
                item = $word
                if (upto != "") item = index(item, upto) ? substr(item, 1, index(item, upto)) : ""
            } else if (key != "") {
                for (i = 1; i < NF; i++) if ($i == key) { item = $(i + 1); break }
            } else {
                rest = substr($0, length(prefix) + 1)
                if (rest ~ /^ /) { sub(/^ +/, "", rest) }
                sub(/ .*/, "", rest)
                item = rest
            }
            if (item == "") exit 1
            items[++n] = item
        }
        END {
            if (to == 0) to = n
            if (n == 0 || from < 1 || to > n || from > to) exit 1
            for (i = from; i <= to; i++) print items[i]
        }' "$facts"
}

# Reads the page's prose, outside fenced blocks, paragraph by paragraph, and prints one record
# per thing to check, its fields separated by \x1f:
#   quote FILE FUNCTION STATEMENT    a quoted statement, the file and function it is quoted from
#   number VALUE MARKER              a number and the marker after it
#   unmarked TEXT                    a count with no marker
#   stray MARKER                     a marker with no number before it
#   order MARKER SPANS NUMBERS       an order marker, the code spans and the numbers of its
#                                    stretch, each list separated by \x1e
#   unclosed MARKER                  an order marker with no end in its paragraph
#   unopened                         an end of order with no order marker before it
#   cite N TEXT                      a line of output cited by its number
#   line-start N                     a marker that starts line N of the page
read_prose() {
    perl -ne '
        BEGIN {
            @words = qw(zero one two three four five six seven eight nine ten eleven twelve thirteen
                        fourteen fifteen sixteen seventeen eighteen nineteen twenty);
            %value = map { $words[$_] => $_ } 0 .. $#words;
            $number = "(?<![\\w.-])(\\d+|" . join("|", @words) . ")";
            $file = qr{^[A-Za-z0-9_]+/[A-Za-z0-9_/]+\.(?:cpp|h)$};
            $function = qr{^~?[A-Za-z_][\w:~]*(?:operator\S+)?$};
        }
        if (/^```/) { $fenced = !$fenced; next }
        next if $fenced;
        # A comment that starts a line starts a block of raw HTML, which ends the paragraph.
        print "line-start\x1f$.\n" if /^\s*<!--/ && !/^<!-- output of [a-z-]+ -->$/;
        if (/^\s*$/) { flush_paragraph(); next }
        chomp; $paragraph .= " $_";
        END { flush_paragraph() }
        sub is_quote {
            my ($span) = @_;
            return $span =~ /[;{}]$/ || $span =~ /[\w\]>]\s*\(.*\)$/;
        }
        sub flush_paragraph {
            my @parts = split /`([^`]+)`/, $paragraph;
            $paragraph = "";
            # Even parts are prose, odd parts code spans.
            for (my $i = 1; $i < @parts; $i += 2) {
                next if $parts[$i] =~ $file || !is_quote($parts[$i]);
                my $j = $i + 2;
                $j += 2 while $j < @parts && $parts[$j] !~ $file;
                my ($where, $in) = ("", "");
                if ($j < @parts) {
                    $where = $parts[$j];
                    if ($j - 2 > $i && $parts[$j - 2] =~ $function && !is_quote($parts[$j - 2])
                        && $parts[$j - 1] =~ /^\s*(?:in|of|,)\s*$/ && $parts[$j - 3] =~ /\b(?:in|of)\s+$/) {
                        $in = $parts[$j - 2];
                    }
                }
                print "quote\x1f$where\x1f$in\x1f$parts[$i]\n";
            }
            # An order marker and the stretch up to its end, with the code spans kept.
            my $raw = join "`", @parts;
            while ($raw =~ /<!--\s*(order\b.*?)\s*-->(.*?)(<!--\s*end order\s*-->|$)/g) {
                my ($marker, $stretch, $end) = ($1, $2, $3);
                if ($end eq "" || $stretch =~ /<!--\s*order\b/) { print "unclosed\x1f$marker\n"; next }
                my @spans = $stretch =~ /`([^`]+)`/g;
                (my $text = $stretch) =~ s/`[^`]+`/ /g;
                my @numbers = map { $value{lc $_} // $_ } $text =~ /$number(?![\w.-])/gi;
                print "order\x1f$marker\x1f", join("\x1e", @spans), "\x1f", join("\x1e", @numbers), "\n";
            }
            $raw =~ s/<!--\s*order\b.*?-->.*?<!--\s*end order\s*-->//g;
            print "unopened\n" while $raw =~ /<!--\s*end order\s*-->/g;
            my $prose = join " ", map { $_ % 2 ? "`code`" : $parts[$_] } 0 .. $#parts;
            while ($prose =~ /\blines?\s+(\d+),\s+"([^"]*)"/g) {
                print "cite\x1f$1\x1f$2\n";
            }
            while ($prose =~ /<!--\s*((?:measured|fact|count|kinds|alive)\b.*?)\s*-->/g) {
                my ($marker, $start) = ($1, $-[0]);
                my $before = substr($prose, 0, $start);
                if ($before =~ /$number(?:\s+[A-Za-z-]+){0,2}\s*$/i) {
                    print "number\x1f", $value{lc $1} // $1, "\x1f$marker\n";
                } else {
                    print "stray\x1f$marker\n";
                }
            }
            while ($prose =~ /$number\s+(lines|bytes|writes|slots|entries|registrations)\b(?!\s*<!--\s*(?:measured|fact|count|kinds|alive))/gi) {
                print "unmarked\x1f$&\n";
            }
        }' "$page"
}

# The source file, its "//" comments dropped (outside string literals) and its lines joined.
joined_source() {
    perl -0pe 's{("(?:\\.|[^"\\\n])*")|[ \t]*//[^\n]*}{$1 // ""}ge; s/[ \t]*\n[ \t]*/ /g' "$1"
}

# Tells whether the statement stands in the joined source given on standard input, within the
# definition of FUNCTION where one is named, starting and ending at a token's edge.
holds_statement() {
    STATEMENT=$1 FUNCTION=$2 perl -0ne '
        my ($text, $statement, $function) = ($_, $ENV{STATEMENT}, $ENV{FUNCTION});
        my @regions = ($text);
        if ($function ne "") {
            @regions = ();
            while ($text =~ /(?<![\w:~])\Q$function\E\s*\(/g) {
                my $at = $-[0];
                my $start = rindex(substr($text, 0, $at), ";");
                for my $mark ("{", "}") { my $p = rindex(substr($text, 0, $at), $mark); $start = $p if $p > $start }
                # The parameter list, then the body: a definition has a "{" before any ";".
                my ($depth, $i) = (0, pos($text) - 1);
                for (; $i < length $text; $i++) {
                    my $c = substr($text, $i, 1);
                    $depth++ if $c eq "(";
                    $depth-- if $c eq ")";
                    last if $depth == 0;
                }
                my $rest = substr($text, $i);
                next unless $rest =~ /^[^;{]*\{/;
                my $open = $i + $+[0] - 1;
                $depth = 0;
                for ($i = $open; $i < length $text; $i++) {
                    my $c = substr($text, $i, 1);
                    $depth++ if $c eq "{";
                    $depth-- if $c eq "}";
                    last if $depth == 0;
                }
                push @regions, substr($text, $start + 1, $i - $start);
                pos($text) = $at + 1;
            }
        }
        my $edge_start = $statement =~ /^\w/ ? "(?<!\\w)" : "";
        my $edge_end = $statement =~ /\w$/ ? "(?!\\w)" : "";
        for my $region (@regions) { exit 0 if $region =~ /$edge_start\Q$statement\E$edge_end/ }
        exit 1'
}

quotes=0 numbers=0 orders=0 cites=0
while IFS=$'\x1f' read -r kind first second third; do
    case $kind in
    quote)
        quotes=$((quotes + 1))
        file=$first function=$second statement=$third
        if [ -z "$file" ]; then
            fail "the page quotes a statement without naming its file: $statement"
        elif [ ! -f "$source_dir/$file" ]; then
            fail "the page quotes $file, which does not exist"
        elif ! joined_source "$source_dir/$file" | holds_statement "$statement" "$function"; then
            fail "${function:+$function in }$file does not hold the quoted statement: $statement"
        fi
        ;;
    number)
        if [ -n "$(unmeasurable_here "$second")" ]; then
            left_out=$((left_out + 1))
            continue
        fi
        numbers=$((numbers + 1))
        if ! actual=$(resolve_marker "$second"); then
            fail "the marker <!-- $second --> measures nothing"
        elif ! [[ $actual =~ ^\ *[0-9]+$ ]]; then
            fail "the marker <!-- $second --> measures no number: $actual"
        elif [ "$first" != "$((actual))" ]; then
            fail "the page says $first where the marker <!-- $second --> measures $((actual))"
        fi
        ;;
    order)
        orders=$((orders + 1))
        if ! items=$(resolve_order "$first"); then
            fail "the marker <!-- $first --> lists nothing"
            continue
        fi
        if grep -qvxE -- '-?[0-9]+' <<<"$items"; then listed=$second; else listed=$third; fi
        if [ "$listed" != "${items//$'\n'/$'\x1e'}" ]; then
            fail "the page lists ${listed//$'\x1e'/, } where the marker <!-- $first --> measures ${items//$'\n'/, }"
        fi
        ;;
    cite)
        cites=$((cites + 1))
        if [ -z "$shown_program" ] || ! measure_program "$shown_program"; then
            fail "the page cites line $first of an output that it does not show"
        elif [ "$(sed -n "${first}p" "$scratch/measured/$shown_program/out")" != "$second" ]; then
            fail "the page cites line $first as \"$second\", where $shown_program writes \"$(sed -n "${first}p" "$scratch/measured/$shown_program/out")\""
        fi
        ;;
    unmarked) fail "the page states a count that no marker checks: \"$first\"" ;;
    stray) fail "the marker <!-- $first --> follows no number" ;;
    unclosed) fail "the marker <!-- $first --> starts an order that no <!-- end order --> ends in its paragraph" ;;
    unopened) fail "a marker <!-- end order --> ends no order" ;;
    line-start) fail "line $first starts with a marker, which would end its paragraph on the rendered page" ;;
    esac
done < <(read_prose)
checked=$((checked + quotes + numbers + orders + cites))
[ "$checked" -ne 0 ] || fail "the page shows no output, runs no command, quotes nothing and measures nothing"

if [ "$left_out" -ne 0 ] && [ "$failures" -eq 0 ]; then
    reasons=$trace_reason${trace_reason:+${terminal_reason:+; }}$terminal_reason
    echo "SKIP: $left_out console block(s) and counts of write(2) calls of $(basename "$page") left out: $reasons." \
        "The rest of the page matches: $outputs output block(s), $commands command(s), $quotes quotation(s), $numbers measured number(s), $orders order(s) and $cites cited line(s)."
    exit "$skipped_status"
fi
finish_checks "$(basename "$page"): $outputs output block(s), $commands command(s), $quotes quotation(s), $numbers measured number(s), $orders order(s) and $cites cited line(s) match"
