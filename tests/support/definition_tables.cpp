// The built-in definition tables again (see definition_tables.h).

#include "support/definition_tables.h"

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "frame/d_main.h"

namespace kvtest
{

void UseBuiltInDefinitionTables()
{
    D_FreeDefinitionTables();
    QSPH_Reset();
    D_InitDefinitionTables();
    array_resize(S_sfx, NUM_ORIGINAL_SFX);
    num_sfx = NUM_ORIGINAL_SFX;
    max_sfx_number = NUM_ORIGINAL_SFX - 1;
}

} // namespace kvtest
