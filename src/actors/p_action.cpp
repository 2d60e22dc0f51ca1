// The table of action definitions: one row per action number, pointing at
// the thing and weapon forms of the action.  Actions whose code is not
// built yet point at do-nothing stand-ins (see actors_standin.cpp).
#include "actors/p_action.h"

#include <strings.h>

#include "actors/p_deh.h"

const actiondef_t actiondefs[NUMACTIONS] = {
    {nullptr, nullptr, nullptr},
    {"A_Light0", nullptr, A_Light0},
    {"A_Light1", nullptr, A_Light1},
    {"A_Light2", nullptr, A_Light2},
};

int P_ActionByName(const char *name)
{
    if (!name)
    {
        return -1;
    }
    const char *bare = (strncasecmp(name, "A_", 2) == 0) ? name + 2 : name;
    for (int i = 1; i < NUMACTIONS; ++i)
    {
        if (strcasecmp(actiondefs[i].name + 2, bare) == 0)
        {
            return i;
        }
    }
    return -1;
}
