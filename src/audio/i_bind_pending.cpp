// Configuration entries of the sound and music modules.  Until those modules
// are built they register nothing; their own definitions replace these weak
// ones.
#include "core/m_config.h"

[[gnu::weak]] void I_TVQ_BindVariables(void)
{
}

[[gnu::weak]] void I_OAL_BindSoundVariables(void)
{
}

[[gnu::weak]] void I_OAL_BindVariables(void)
{
}

[[gnu::weak]] void I_MID_BindVariables(void)
{
}
