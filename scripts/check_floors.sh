#!/usr/bin/env bash
# The floors of the house, checked from the includes of src/:
#   0 core    the ground floor
#   1 state   the game's shared state and shared types
#   2 the subsystems: world actors render screens menus audio saves net
#     textui launcher (they may include each other)
#   3 frame   start-up, main loop, tic running, platform layers, game flow
# A file includes only headers of its own floor or the floors below it; in
# particular no folder but the frame includes a frame header.  The lines of
# scripts/floor_exceptions.txt ("src/folder/file: folder/header.h") are the
# includes still allowed while the moves below the frame are unfinished.
#   check_floors.sh [root]   (exit status 1 and one line per violation)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
exceptions="$root/scripts/floor_exceptions.txt"
cd "$root"
[ -f "$exceptions" ] || exceptions=/dev/null
{ grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' src --include='*.h' --include='*.cpp' --include='*.c' || true; } |
    awk -v exceptions="$exceptions" -v folders="$(ls src | tr '\n' ' ')" '
        function floor_of(f) { return f == "core" ? 0 : f == "state" ? 1 : f == "frame" ? 3 : 2 }
        BEGIN {
            while ((getline line < exceptions) > 0) allowed[line] = 1
            n = split(folders, list, " "); for (i = 1; i <= n; i++) known[list[i]] = 1
        }
        {
            file = substr($0, 1, index($0, ":") - 1)
            header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
            split(file, parts, "/"); from = parts[2]
            to = header; sub(/\/.*$/, "", to)
            if (!(to in known) || from == to || floor_of(to) <= floor_of(from)) next
            if ((file ": " header) in allowed) next
            if (to == "frame") print file " includes the frame header " header > "/dev/stderr"
            else print file " (floor " floor_of(from) ") includes " header " of a higher floor" > "/dev/stderr"
            bad = 1
        }
        END { exit bad }'
