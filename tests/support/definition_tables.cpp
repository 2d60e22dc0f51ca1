// The built-in definition tables again (see definition_tables.h).

#include "support/definition_tables.h"

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "world/g_umapinfo.h"

namespace kvtest
{

// Makes the thing, state and sound tables afresh by freeing them and running the game's own
// start-up code, and offers a scope that does so around a test. The scope saves three globals
// before overwriting them. Its destructor resets the readers, frees the tables, and only then
// restores the globals.
void UseBuiltInDefinitionTables()
{
    D_FreeDefinitionTables();
    QSPH_Reset();
    D_InitDefinitionTables();
    // max_sfx_number is the last index, so it stays one below num_sfx.
    array_resize(S_sfx, NUM_ORIGINAL_SFX);
    num_sfx = NUM_ORIGINAL_SFX;
    max_sfx_number = NUM_ORIGINAL_SFX - 1;
}

DefinitionTablesScope::DefinitionTablesScope()
    : saved_verbosity(verbosity), saved_mode(gamemode), saved_demo_version(demo_version)
{
    verbosity = PRINT_ERROR;
    gamemode = GAMEMODE_COMMERCIAL;
    demo_version = 221; // actions take their arguments
    Reset();
}

DefinitionTablesScope::~DefinitionTablesScope()
{
    Reset();
    D_FreeDefinitionTables();
    QSPH_Reset();
    W_ResetDirectory();
    gamemode = saved_mode;
    verbosity = saved_verbosity;
    demo_version = saved_demo_version;
}

void DefinitionTablesScope::Reset()
{
    DEH_Reset();
    DECL_Reset();
    G_ClearMapInfo();
    UseBuiltInDefinitionTables();
}

} // namespace kvtest
