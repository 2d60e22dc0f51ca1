// The built-in sound table: the 700 rows copied into the growable S_sfx at
// start-up.  Rows 1-108 are the game's own sounds ("ds" + name in the base
// data), 109-120 the engine's extra sounds that have substitutes when the
// data lacks them, 121-144 the optional sounds (menu, intermission, player
// and milestone sounds) that callers replace by a stock sound when missing,
// 145-499 empty rows and 500-699 the free rows "fre000".."fre199" that
// patches give names.  Priorities (smaller = more important) and the
// singularity classes are this engine's own choice: pickups, weapon pickups,
// the grunt and power-ups each form a class, so one origin never stacks two
// of them.
#include <cstdio>

#include "audio/s_sound.h"

namespace
{

// Singularity classes.
constexpr int SG_NONE = 0;
constexpr int SG_ITEMUP = 1;
constexpr int SG_WPNUP = 2;
constexpr int SG_OOF = 3;
constexpr int SG_GETPOW = 4;

struct builtin_row_t
{
    const char *name;
    int singularity;
    int priority;
};

// Rows 0-144 in order.
constexpr builtin_row_t builtin_rows[] = {
    {"none", SG_NONE, 0},
    {"pistol", SG_NONE, 64},   {"shotgn", SG_NONE, 64},   {"sgcock", SG_NONE, 64},
    {"dshtgn", SG_NONE, 64},   {"dbopn", SG_NONE, 64},    {"dbcls", SG_NONE, 64},
    {"dbload", SG_NONE, 64},   {"plasma", SG_NONE, 64},   {"bfg", SG_NONE, 64},
    {"sawup", SG_NONE, 64},    {"sawidl", SG_NONE, 118},  {"sawful", SG_NONE, 64},
    {"sawhit", SG_NONE, 64},   {"rlaunc", SG_NONE, 64},   {"rxplod", SG_NONE, 70},
    {"firsht", SG_NONE, 70},   {"firxpl", SG_NONE, 70},   {"pstart", SG_NONE, 100},
    {"pstop", SG_NONE, 100},   {"doropn", SG_NONE, 100},  {"dorcls", SG_NONE, 100},
    {"stnmov", SG_NONE, 119},  {"swtchn", SG_NONE, 78},   {"swtchx", SG_NONE, 78},
    {"plpain", SG_NONE, 96},   {"dmpain", SG_NONE, 96},   {"popain", SG_NONE, 96},
    {"vipain", SG_NONE, 96},   {"mnpain", SG_NONE, 96},   {"pepain", SG_NONE, 96},
    {"slop", SG_NONE, 78},     {"itemup", SG_ITEMUP, 78}, {"wpnup", SG_WPNUP, 78},
    {"oof", SG_OOF, 96},       {"telept", SG_NONE, 32},   {"posit1", SG_NONE, 98},
    {"posit2", SG_NONE, 98},   {"posit3", SG_NONE, 98},   {"bgsit1", SG_NONE, 98},
    {"bgsit2", SG_NONE, 98},   {"sgtsit", SG_NONE, 98},   {"cacsit", SG_NONE, 98},
    {"brssit", SG_NONE, 94},   {"cybsit", SG_NONE, 92},   {"spisit", SG_NONE, 90},
    {"bspsit", SG_NONE, 90},   {"kntsit", SG_NONE, 90},   {"vilsit", SG_NONE, 90},
    {"mansit", SG_NONE, 90},   {"pesit", SG_NONE, 90},    {"sklatk", SG_NONE, 70},
    {"sgtatk", SG_NONE, 70},   {"skepch", SG_NONE, 70},   {"vilatk", SG_NONE, 70},
    {"claw", SG_NONE, 70},     {"skeswg", SG_NONE, 70},   {"pldeth", SG_NONE, 32},
    {"pdiehi", SG_NONE, 32},   {"podth1", SG_NONE, 70},   {"podth2", SG_NONE, 70},
    {"podth3", SG_NONE, 70},   {"bgdth1", SG_NONE, 70},   {"bgdth2", SG_NONE, 70},
    {"sgtdth", SG_NONE, 70},   {"cacdth", SG_NONE, 70},   {"skldth", SG_NONE, 70},
    {"brsdth", SG_NONE, 32},   {"cybdth", SG_NONE, 32},   {"spidth", SG_NONE, 32},
    {"bspdth", SG_NONE, 32},   {"vildth", SG_NONE, 32},   {"kntdth", SG_NONE, 32},
    {"pedth", SG_NONE, 32},    {"skedth", SG_NONE, 32},   {"posact", SG_NONE, 120},
    {"bgact", SG_NONE, 120},   {"dmact", SG_NONE, 120},   {"bspact", SG_NONE, 100},
    {"bspwlk", SG_NONE, 100},  {"vilact", SG_NONE, 100},  {"noway", SG_OOF, 78},
    {"barexp", SG_NONE, 60},   {"punch", SG_NONE, 64},    {"hoof", SG_NONE, 70},
    {"metal", SG_NONE, 70},    {"chgun", SG_NONE, 64},    {"tink", SG_NONE, 60},
    {"bdopn", SG_NONE, 100},   {"bdcls", SG_NONE, 100},   {"itmbk", SG_NONE, 100},
    {"flame", SG_NONE, 32},    {"flamst", SG_NONE, 32},   {"getpow", SG_GETPOW, 60},
    {"bospit", SG_NONE, 70},   {"boscub", SG_NONE, 70},   {"bossit", SG_NONE, 70},
    {"bospn", SG_NONE, 70},    {"bosdth", SG_NONE, 70},   {"manatk", SG_NONE, 70},
    {"mandth", SG_NONE, 70},   {"sssit", SG_NONE, 70},    {"ssdth", SG_NONE, 70},
    {"pirapn", SG_NONE, 70},   {"piradt", SG_NONE, 70},   {"skeact", SG_NONE, 70},
    {"skesit", SG_NONE, 70},   {"skeatk", SG_NONE, 70},   {"radio", SG_NONE, 60},
    // 109-120: engine sounds with substitutes (see the module start-up).
    {"secret", SG_NONE, 60},   {"splash", SG_NONE, 70},   {"ploosh", SG_NONE, 70},
    {"lvsiz", SG_NONE, 70},    {"splsml", SG_NONE, 70},   {"plosml", SG_NONE, 70},
    {"lavsml", SG_NONE, 70},   {nullptr, SG_NONE, 127},   {nullptr, SG_NONE, 127},
    {nullptr, SG_NONE, 127},   {nullptr, SG_NONE, 127},   {nullptr, SG_NONE, 127},
    // 121-144: optional sounds.
    {"pljump", SG_NONE, 96},   {"plland", SG_NONE, 96},   {"locked", SG_NONE, 78},
    {"keyup", SG_ITEMUP, 78},  {"keybnk", SG_NONE, 78},   {"mnuopn", SG_NONE, 60},
    {"mnucls", SG_NONE, 60},   {"mnuact", SG_NONE, 60},   {"mnubak", SG_NONE, 60},
    {"mnumov", SG_NONE, 60},   {"mnusli", SG_NONE, 60},   {"mnuerr", SG_NONE, 60},
    {"inttic", SG_NONE, 60},   {"inttot", SG_NONE, 60},   {"intnex", SG_NONE, 60},
    {"intnet", SG_NONE, 60},   {"intdms", SG_NONE, 60},   {"ppai25", SG_NONE, 96},
    {"ppai50", SG_NONE, 96},   {"ppai75", SG_NONE, 96},   {"ppa100", SG_NONE, 96},
    {"ktslon", SG_NONE, 60},   {"ktslof", SG_NONE, 60},   {"milest", SG_NONE, 60},
};
static_assert(sizeof builtin_rows / sizeof builtin_rows[0] == 145);

constexpr int FIRST_FREE_ROW = 500;
char free_names[NUM_BUILTIN_SFX - FIRST_FREE_ROW][8];

constexpr int ROW_PISTOL = 1;
constexpr int ROW_CHGUN = 86;

bool FillTable(void)
{
    for (int i = 0; i < NUM_BUILTIN_SFX; ++i)
    {
        sfxinfo_t &row = original_S_sfx[i];
        row = sfxinfo_t{};
        row.lumpnum = -1;
        row.priority = 127;
        if (i < 145)
        {
            row.name = builtin_rows[i].name;
            row.singularity = builtin_rows[i].singularity;
            row.priority = builtin_rows[i].priority;
        }
        else if (i >= FIRST_FREE_ROW)
        {
            char *name = free_names[i - FIRST_FREE_ROW];
            std::snprintf(name, sizeof free_names[0], "fre%03d", i - FIRST_FREE_ROW);
            row.name = name;
        }
    }
    original_S_sfx[ROW_CHGUN].link = ROW_PISTOL;
    return true;
}

} // namespace

sfxinfo_t original_S_sfx[NUM_BUILTIN_SFX];
static const bool table_filled = FillTable();

const char *S_OriginalSfxName(int sound)
{
    (void)table_filled;
    if (sound < 1 || sound >= NUM_BUILTIN_SFX)
    {
        return nullptr;
    }
    return original_S_sfx[sound].name;
}
