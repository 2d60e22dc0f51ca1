#!/usr/bin/env bash
# The floor check refuses each kind of include across floors, planted in a
# small tree, and allows includes within a floor, downwards and listed
# exceptions.
#   test_check_floors.sh <path of scripts/check_floors.sh>
set -uo pipefail
check="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
plant() { # plant <name> <expected status> <file> <include> [exception line]
    local name="$1" want="$2" file="$3" header="$4" exception="${5:-}"
    local tree="$tmp/$name"
    mkdir -p "$tree/scripts"
    for d in core state world actors frame; do
        mkdir -p "$tree/src/$d"
        printf '#pragma once\n' > "$tree/src/$d/h.h"
    done
    printf '#include "core/h.h"\n' > "$tree/src/state/ok.cpp"
    printf '#include "state/h.h"\n#include "actors/h.h"\n' > "$tree/src/world/ok.cpp"
    printf '#include "world/h.h"\n#include "state/h.h"\n' > "$tree/src/frame/ok.cpp"
    [ -n "$file" ] && printf '#include <vector>\n#include "%s"\n' "$header" >> "$tree/src/$file"
    [ -n "$exception" ] && printf '%s\n' "$exception" > "$tree/scripts/floor_exceptions.txt"
    bash "$check" "$tree" 2> "$tree/out.txt"
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: status $got, expected $want"; cat "$tree/out.txt"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}
plant clean 0 "" ""
plant world_includes_frame 1 world/a.cpp frame/h.h
plant actors_header_includes_frame 1 actors/h.h frame/h.h
plant state_includes_world 1 state/a.cpp world/h.h
plant state_includes_frame 1 state/a.h frame/h.h
plant core_includes_state 1 core/a.cpp state/h.h
plant listed_exception 0 world/a.cpp frame/h.h "src/world/a.cpp: frame/h.h"
plant other_exception_listed 1 world/a.cpp frame/h.h "src/world/b.cpp: frame/h.h"
plant same_floor 0 actors/a.cpp world/h.h
exit $((failures > 0))
