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
# The network files the launcher shares with the game (packets, UDP, the
# query client): the object library kv_netquery (src/CMakeLists.txt), which
# the game archive takes in beside kv_net, so they are compiled once.
set(KV_NETQUERY_SOURCES
    net/net_packet.cpp net/net_structrw.cpp net/net_io.cpp net/net_udp.cpp net/net_common.cpp
    net/net_master.cpp net/net_settings.cpp net/net_query.cpp)

# The sanitizer build compiles each library's files in unity groups
# (cmake/UnityGroups.cmake), KV_ENGINE_UNITY_GROUPS of them a library.  A
# test program that links its own version of an engine function
# (tests/frame/test_doubles.cpp, tests/menus/test_menu_text.cpp) relies on
# the file that defines the engine's staying out of the program, so each
# such file is compiled on its own: a file of a group would be taken in with
# the group for another name, and its definition would clash with the
# test's.
set(KV_ENGINE_UNITY_GROUPS 6)
set(KV_TEST_REPLACED_SOURCES
    audio/s_startsound.cpp menus/mn_responder.cpp saves/g_demo_tic.cpp screens/am_responder.cpp
    screens/hu_chatinput.cpp screens/hu_print.cpp screens/v_patchcalls.cpp screens/wi_begin.cpp)

function(kv_add_module name)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    if(name STREQUAL "net")
        foreach(shared IN LISTS KV_NETQUERY_SOURCES)
            list(REMOVE_ITEM srcs ${PROJECT_SOURCE_DIR}/src/${shared})
        endforeach()
    endif()
    if(NOT srcs)
        set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    if(name STREQUAL "core")
        add_library(kv_${name} STATIC ${srcs})
    else()
        add_library(kv_${name} OBJECT ${srcs})
    endif()
    target_include_directories(kv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(KV_UNITY_BUILD AND KV_SANITIZE)
        list(TRANSFORM KV_TEST_REPLACED_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/ OUTPUT_VARIABLE replaced)
        kv_unity_groups(kv_${name} ${KV_ENGINE_UNITY_GROUPS} ALONE ${replaced})
    endif()
endfunction()
