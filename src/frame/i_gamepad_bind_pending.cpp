// The gamepad's configuration entries.  Until the gamepad code is built it
// registers nothing; its own definition replaces this weak one.
#include "core/m_config.h"

[[gnu::weak]] void I_BindGamepadVariables(void)
{
}
