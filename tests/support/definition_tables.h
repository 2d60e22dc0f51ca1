// The thing, state and sound tables as start-up makes them before any patch
// or DECLARE lump: the tables made again from the built-in ones, the patch
// reader's sound-name copies dropped and a sound table of the built-in size
// standing in for the audio module's.  Used by the tests and fuzz targets
// that change the tables; a reader's own reset (patch, DECLARE) comes first.
#pragma once

#include "core/d_mode.h"
#include "core/i_system.h"

namespace kvtest
{

void UseBuiltInDefinitionTables();

// While it lives, a game of the commercial mode whose actions take their
// arguments, quiet but for errors, its definition tables built in and no
// patch, DECLARE lump or map information read; the tables' readers are
// reset and what it changed put back when it goes.
struct DefinitionTablesScope
{
    DefinitionTablesScope();
    ~DefinitionTablesScope();
    DefinitionTablesScope(const DefinitionTablesScope &) = delete;
    DefinitionTablesScope &operator=(const DefinitionTablesScope &) = delete;
    // The readers reset and the built-in tables made again.
    static void Reset();

    print_level_t saved_verbosity;
    gamemode_t saved_mode;
    int saved_demo_version;
};

} // namespace kvtest
