// The automap's configuration entries.  Until the automap is built it
// registers nothing; its own definition replaces this weak one.
#include "core/m_config.h"

[[gnu::weak]] void AM_BindAutomapVariables(void)
{
}
