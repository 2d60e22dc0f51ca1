# One library per source folder.  Every .cpp in src/<folder>/ belongs to the
# library kv_<folder>, except main.cpp, which is a program's entry point.
#
# The libraries link in two layers, with no cycle declared to CMake:
#   core      the ground floor (kv_core, a static library): links only system
#             libraries and calls nothing above it
#   the game  the frame and the subsystems (world actors render screens menus
#             audio saves net textui), each folder an object library
#             kv_<folder>, archived together as kv_game on top of kv_core
# The launcher is a program of its own: kv_launcher links the toolkit and
# core and never the game archive, whose globals of the same names (skill,
# deathmatch ...) are the game's.
# The frame starts and calls every subsystem, and the subsystems read the
# frame's shared state back (the video buffer and palette, the game state, the
# compatibility flags), because the game's parts are written as one program
# over shared globals.  Those calls both ways stay inside the one archive
# kv_game, whose members the linker resolves among themselves in any order;
# nothing in kv_game is called from core.
set(KV_MODULES core frame world actors render screens menus audio saves net textui launcher)
set(KV_GAME_MODULES frame world actors render screens menus audio saves net textui)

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
