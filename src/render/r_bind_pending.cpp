// The renderer's configuration entries.  Until the renderer is built it
// registers nothing; its own definition replaces this weak one.
#include "core/m_config.h"

[[gnu::weak]] void R_BindRenderVariables(void)
{
}
