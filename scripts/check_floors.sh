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
floor_of() {
    case "$1" in
        core) echo 0 ;;
        state) echo 1 ;;
        frame) echo 3 ;;
        *) echo 2 ;;
    esac
}
status=0
while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    header="$(sed -E 's/.*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$rest")"
    from="$(cut -d/ -f2 <<<"$file")"
    to="${header%%/*}"
    [ -d "$root/src/$to" ] || continue
    [ "$from" = "$to" ] && continue
    if [ "$(floor_of "$to")" -le "$(floor_of "$from")" ]; then
        continue
    fi
    if [ -f "$exceptions" ] && grep -qxF "$file: $header" "$exceptions"; then
        continue
    fi
    if [ "$to" = frame ]; then
        echo "$file includes the frame header $header" >&2
    else
        echo "$file (floor $(floor_of "$from")) includes $header of a higher floor" >&2
    fi
    status=1
done < <(cd "$root" && grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' src --include='*.h' --include='*.cpp' --include='*.c' || true)
exit $status
