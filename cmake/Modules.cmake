# One library per source folder.  Every .cpp in src/<folder>/ belongs to the
# library kv_<folder>, except main.cpp, which is a program's entry point.
#
# The folders stand on floors; a file includes only headers of its own floor
# or of the floors below (scripts/check_floors.sh checks it):
#   core      the ground floor (kv_core, a static library): links only system
#             libraries and calls nothing above it
#   state     the game's shared state and shared types: game state, players,
#             options, compatibility level, screen and palette tables, the
#             thing, player and map records, and the table of hooks through
#             which the subsystems ask the frame (state/g_hooks.h)
#   the subsystems  world actors render screens menus audio saves net textui
#   frame     the top: start-up, main loop, tic running, platform layers and
#             game flow; it calls every subsystem and fills the hooks
# Every folder of the game above core is an object library kv_<folder>,
# archived together as kv_game on top of kv_core.  Some globals declared on
# the state floor are still defined by the frame's files that write them;
# those references stay inside the one archive kv_game, whose members the
# linker resolves among themselves in any order; nothing in kv_game is called
# from core.
# The launcher is a program of its own: kv_launcher links the toolkit and
# core and never the game archive, whose globals of the same names (skill,
# deathmatch ...) are the game's.
set(KV_MODULES core state frame world actors render screens menus audio saves net textui launcher)
set(KV_GAME_MODULES state frame world actors render screens menus audio saves net textui)

function(kv_add_module name)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    if(NOT srcs)
        set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    if(name STREQUAL "core")
        add_library(kv_${name} STATIC ${srcs})
    else()
        add_library(kv_${name} OBJECT ${srcs})
    endif()
    target_include_directories(kv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
