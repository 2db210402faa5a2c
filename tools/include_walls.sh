#!/usr/bin/env bash
# Checks the includes of the product folders from their text, where the compiler cannot see them:
# every file of the rooms that cmake/Rooms.cmake lists includes only headers of its own folder, of
# the rooms that its entry there says it may use, and of the C++ standard library. Each include
# that crosses a wall (by a path of the tree, or climbing out of its folder with ..), names a header
# that is neither the project's nor the standard library's, or cannot be read (a macro's), is named
# with its file and line, and the status is 1. The build holds the same walls with the include paths of the rooms' targets, and its
# probes of tests/walls/ check those paths; this check gives pre-commit its answer without a build,
# and catches the includes that an include path lets through.
# The files are those of the source tree that git tracks or would track (new ones not ignored), or,
# outside a git checkout, every file of those folders. An include is looked up as the build looks it
# up: a quoted one beside its file first, then from the top of the source tree and from each room's
# include root (ROOM/include/); one that names no file of the project must be a standard header.
# Usage: tools/include_walls.sh [SOURCE_DIR]   (by default the tree that holds this script)
# git and cmake are those on PATH, or those that OBJECTDEMOS_GIT and OBJECTDEMOS_CMAKE name.
set -euo pipefail
git=${OBJECTDEMOS_GIT:-git}
cmake=${OBJECTDEMOS_CMAKE:-cmake}
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
# The path with every link resolved, as git and realpath give it.
root=$(pwd -P)

# The rooms, each with the rooms whose headers it may use, as cmake/Rooms.cmake lists them
# (ROOM:USED,...), one a line.
if ! listed=$("$cmake" -P cmake/Rooms.cmake); then
    echo "FAIL: $root/cmake/Rooms.cmake, which lists the rooms, cannot be run by $cmake -P"
    exit 1
fi
declare -A may_use
while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    used=
    [[ $entry != *:* ]] || used=${entry#*:}
    may_use[${entry%%:*}]=${used//,/ }
done <<<"$listed"
if [ "${#may_use[@]}" -eq 0 ]; then
    echo "FAIL: $root/cmake/Rooms.cmake lists no room"
    exit 1
fi
# The headers of the C++ standard library, as C++17 lists them ([headers], its tables of the C++
# library headers and of the C++ headers for C library facilities); C++17 is the least standard
# that the products are built in.
standard_headers=(
    algorithm any array atomic bitset chrono codecvt complex condition_variable deque exception
    execution filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd
    iostream istream iterator limits list locale map memory memory_resource mutex new numeric
    optional ostream queue random ratio regex scoped_allocator set shared_mutex sstream stack
    stdexcept streambuf string string_view strstream system_error thread tuple type_traits typeindex
    typeinfo unordered_map unordered_set utility valarray variant vector
    cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath csetjmp
    csignal cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar
    cwchar cwctype
)
declare -A standard
for header in "${standard_headers[@]}"; do
    standard[$header]=1
done

mapfile -t rooms < <(printf '%s\n' "${!may_use[@]}" | LC_ALL=C sort)
# A tree inside another one's work tree (a copy in a build folder) is not that tree's: it is read
# as a tree outside git.
if [ "$("$git" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    mapfile -t files < <("$git" ls-files --cached --others --exclude-standard -- "${rooms[@]}" | LC_ALL=C sort -u)
else
    mapfile -t files < <(find "${rooms[@]}" -type f 2>/dev/null | LC_ALL=C sort)
fi
if [ "${#files[@]}" -eq 0 ]; then
    echo "FAIL: $root holds no file of the product folders (${rooms[*]})"
    exit 1
fi

# Prints the project file, relative to the top of the tree, that an include of NAME from FILE
# reaches, or nothing where it names no file of the project. Usage: project_header FILE QUOTED NAME
project_header() {
    local file=$1 quoted=$2 name=$3 candidate found
    for candidate in ${quoted:+"$(dirname "$file")/$name"} "$name" "${rooms[@]/%//include/$name}"; do
        if [ -f "$candidate" ]; then
            found=$(realpath --relative-to="$root" "$candidate")
            [[ $found == ../* ]] || echo "$found"
            return
        fi
    done
}

crossings=0
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    room=${file%%/*}
    allowed=" $room ${may_use[$room]} "
    while IFS=: read -r line directive; do
        if [[ $directive =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            quoted=yes
        elif [[ $directive =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            quoted=
        else
            echo "$file:$line: an include this check cannot read: $directive"
            crossings=$((crossings + 1))
            continue
        fi
        name=${BASH_REMATCH[1]}
        header=$(project_header "$file" "$quoted" "$name")
        if [ -n "$header" ]; then
            [[ $allowed == *" ${header%%/*} "* ]] && continue
            echo "$file:$line: ${directive#"${directive%%#*}"} reaches $header, in ${header%%/*}/, which $room/ may not use"
        elif [ -z "${standard[$name]:-}" ]; then
            echo "$file:$line: ${directive#"${directive%%#*}"} is no header of the project nor of the standard library"
        else
            continue
        fi
        crossings=$((crossings + 1))
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

if [ "$crossings" -ne 0 ]; then
    for room in "${rooms[@]}"; do
        echo "  $room/ may use: $room/ ${may_use[$room]:+${may_use[$room]}/ }and the standard library"
    done
    echo "FAIL: $crossings include(s) cross the walls of the product folders"
    exit 1
fi
echo "the product folders include only what they may use"
