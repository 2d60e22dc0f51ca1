// Entry points and tables of the actors module used by the program frame.
// The actors module is not built yet: each does nothing (or gives the
// neutral value) until its real definition replaces it.
#include <cstring>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"

[[gnu::weak]] state_t original_states[NUM_ORIGINAL_STATES];
[[gnu::weak]] mobjinfo_t original_mobjinfo[NUM_ORIGINAL_MOBJTYPES];
[[gnu::weak]] const char *original_sprnames[NUM_ORIGINAL_SPRITES];

[[gnu::weak]] state_t *states;
[[gnu::weak]] int num_states;
[[gnu::weak]] mobjinfo_t *mobjinfo;
[[gnu::weak]] int num_mobj_types;
[[gnu::weak]] char **sprnames;
[[gnu::weak]] int num_sprites;
[[gnu::weak]] weaponinfo_t weaponinfo[NUMWEAPONS + 1];
[[gnu::weak]] int maxammo[NUMAMMO] = {200, 50, 300, 50};
[[gnu::weak]] thinker_t thinkercap;

[[gnu::weak]] int max_frame_number;
[[gnu::weak]] int max_thing_number;
[[gnu::weak]] int max_sfx_number;
[[gnu::weak]] int max_sprite_number;

[[gnu::weak]] const char *DEH_String(const char *text) { return text; }
[[gnu::weak]] bool DEH_HasStringReplacement(const char *) { return false; }
[[gnu::weak]] void DEH_LoadLump(int) {}
[[gnu::weak]] void DEH_LoadFile(const char *) {}
[[gnu::weak]] void DEH_AutoLoadPatches(const char *) {}
[[gnu::weak]] void DEH_ValidateStateArgs(void) {}
[[gnu::weak]] bool deh_loaded;
[[gnu::weak]] int deh_bfgcells = 40;
[[gnu::weak]] bool deh_bfgcells_modified;

[[gnu::weak]] void DECL_Parse(int) {}
[[gnu::weak]] void DECL_Install(void) {}
[[gnu::weak]] int QSPH_ThingTranslate(int number) { return number; }

[[gnu::weak]] char *CleanString(char *text)
{
    char *start = text;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
    {
        ++start;
    }
    size_t len = strlen(start);
    while (len > 0 && (start[len - 1] == ' ' || start[len - 1] == '\t' || start[len - 1] == '\n'
                       || start[len - 1] == '\r'))
    {
        --len;
    }
    memmove(text, start, len);
    text[len] = '\0';
    return text;
}

[[gnu::weak]] void A_Light0(void) {}
[[gnu::weak]] void A_Light1(void) {}
[[gnu::weak]] void A_Light2(void) {}
[[gnu::weak]] void WANL_AnalyzeStates(int, int) {}
