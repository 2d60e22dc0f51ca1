// The title loop: the sequence of title pages, demos and music shown while no
// game runs, read from the add-on's own loop lump when it has one and built
// in otherwise, and the ticking of the current page.
#include "frame/d_titleloop.h"

#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "state/d_gameopts.h"


// Builds the array of loop entries and counts down the page on show. D_SetupDemoLoop tries the
// DEMOLOOP lump first and falls back to a table picked by gamemode, so after it demoloop points
// either at an allocated list or at a static table. loop_from_lump records which of the two it is,
// and so whether the list may be freed. Names are copied into the entries, which are then patched
// in place to suit the lumps at hand. D_TickTitlePage runs per tic and only raises advancedemo; it
// does not change the page itself.
demoloop_entry_t *demoloop;
int demoloop_count;
int demosequence = -1;
demoloop_entry_t *demoloop_point;
demoloop_entry_t *demoloop_prev;
const char *pagename;
int pagetic;

namespace
{

// Rows of the music table used by the built-in title pages.
constexpr int mus_intro = 38;
constexpr int mus_vk2ttl = 75;

// At 35 tics a second, 385 tics show a page for 11 seconds. DEMO4 stands last so that BuiltinLoop
// can drop it by lowering the count from 7 to 6.
constexpr demoloop_entry_t builtin_commercial[7] = {
    {"TITLEPIC", "", 385, DEMOLOOP_ART, -1}, {"DEMO1", "", 0, DEMOLOOP_DEMO, -1},
    {"CREDIT", "", 200, DEMOLOOP_ART, -1},   {"DEMO2", "", 0, DEMOLOOP_DEMO, -1},
    {"TITLEPIC", "", 385, DEMOLOOP_ART, -1}, {"DEMO3", "", 0, DEMOLOOP_DEMO, -1},
    {"DEMO4", "", 0, DEMOLOOP_DEMO, -1},
};

// BuiltinLoop addresses these rows by number: row 0 receives the music and row 4, the second
// CREDIT, may become HELP2. Reordering the rows means changing those indexes too.
constexpr demoloop_entry_t builtin_retail[7] = {
    {"TITLEPIC", "", 170, DEMOLOOP_ART, -1}, {"DEMO1", "", 0, DEMOLOOP_DEMO, -1},
    {"CREDIT", "", 200, DEMOLOOP_ART, -1},   {"DEMO2", "", 0, DEMOLOOP_DEMO, -1},
    {"CREDIT", "", 200, DEMOLOOP_ART, -1},   {"DEMO3", "", 0, DEMOLOOP_DEMO, -1},
    {"DEMO4", "", 0, DEMOLOOP_DEMO, -1},
};

constexpr demoloop_entry_t builtin_registered[6] = {
    {"TITLEPIC", "", 170, DEMOLOOP_ART, -1}, {"DEMO1", "", 0, DEMOLOOP_DEMO, -1},
    {"CREDIT", "", 200, DEMOLOOP_ART, -1},   {"DEMO2", "", 0, DEMOLOOP_DEMO, -1},
    {"HELP2", "", 200, DEMOLOOP_ART, -1},    {"DEMO3", "", 0, DEMOLOOP_DEMO, -1},
};

// The tables in use; set-up edits them in place (music, HELP2, DMENUPIC).
demoloop_entry_t demoloop_commercial[7];
demoloop_entry_t demoloop_retail[7];
demoloop_entry_t demoloop_registered[6];
// True only while demoloop owns a list allocated by ReadLumpLoop. The built-in tables are static
// and must never reach array_free.
bool loop_from_lump;

// Copies at most eight characters and ends them with a zero, so dest needs nine bytes. Longer
// names are cut: "TITLEPIC2" becomes "TITLEPIC".
void CopyName(char *dest, const char *src)
{
    const size_t n = strnlen(src, 8);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

bool LumpExists(const char *name)
{
    return W_CheckNumForName(name, LUMPNS_GLOBAL) >= 0;
}

// The page's music lump, from the track's current name; a lump the data
// lacks is named once, as the music front end names a missing track.
void MusicName(char *dest, int track, const char *initial)
{
    const char *name = S_MusicTrackName(track);
    char text[32];
    // The "d_" prefix leaves six of the eight lump name characters for the track, so "vk2ttl" just
    // fits as "d_vk2ttl".
    M_snprintf(text, sizeof(text), "d_%s", name ? name : initial);
    CopyName(dest, text);
    if (!LumpExists(dest))
    {
        S_WarnMissingMusic("D_SetupDemoLoop", dest);
    }
}

// Leaves demoloop null with a count of 0 in both cases, so a loop has to be set up again before
// entries are read.
void FreeLumpLoop(void)
{
    if (loop_from_lump)
    {
        array_free(demoloop);
        loop_from_lump = false;
    }
    demoloop = nullptr;
    demoloop_count = 0;
}

// Reads the DEMOLOOP lump; false (with the loop freed) when it cannot be used.
bool ReadLumpLoop(void)
{
    // Every return after a successful open closes the document first; a new exit has to do the
    // same.
    json_t *json = JS_Open("DEMOLOOP", "demoloop", {1, 1, 0});
    if (json == nullptr)
    {
        return false;
    }

    const json_t *data = JS_GetObject(json, "data");
    if (data == nullptr || JS_IsNull(data) || !JS_IsObject(data))
    {
        I_Printf(PRINT_WARNING, "DEMOLOOP: data object not defined");
        JS_Close("DEMOLOOP");
        return false;
    }
    const json_t *entries = JS_GetObject(data, "entries");
    if (entries == nullptr || JS_IsNull(entries) || !JS_IsArray(entries))
    {
        I_Printf(PRINT_WARNING, "DEMOLOOP: no entries defined");
        JS_Close("DEMOLOOP");
        return false;
    }

    json_iter_t iter = JS_ArrayIterator(entries);
    const char *failure = nullptr;
    // Entries gather in a local list, so a bad entry halfway through leaves demoloop as it was.
    demoloop_entry_t *list = nullptr;
    for (json_t *item = JS_IterNext(&iter); item; item = JS_IterNext(&iter))
    {
        demoloop_entry_t entry;
        std::memset(&entry, 0, sizeof(entry));

        const std::string path = "data.entries[" + std::to_string(iter.index - 1) + "]";
        const js_place_t place{"DEMOLOOP", path.c_str()};
        const int type = JS_GetIntegerIn(item, "type", INT_MIN, INT_MAX, place);
        // A bad type or a missing primary lump name rejects the whole lump, while a bad outrowipe
        // is merely replaced.
        if (type != DEMOLOOP_ART && type != DEMOLOOP_DEMO)
        {
            failure = "DEMOLOOP: invalid type";
            break;
        }
        entry.type = static_cast<demoloop_type_t>(type);

        const char *primary = JS_GetStringValue(item, "primarylump");
        if (primary == nullptr || primary[0] == '\0')
        {
            failure = "DEMOLOOP: undefined primarylump";
            break;
        }
        // The text is copied, so the entry does not depend on the JSON document after it is
        // closed. Whether this lump exists is checked later, in D_SetupDemoLoop, because
        // D_TitlePicFix may still rename it.
        CopyName(entry.primary_lump, primary);

        if (entry.type == DEMOLOOP_ART)
        {
            const char *secondary = JS_GetStringValue(item, "secondarylump");
            if (secondary && secondary[0])
            {
                CopyName(entry.secondary_lump, secondary);
                if (!LumpExists(entry.secondary_lump))
                {
                    failure = "DEMOLOOP: invalid secondarylump";
                    break;
                }
            }
            // The lump gives seconds: 5.5 becomes 192.5 tics, rounded to 193. Demo entries skip
            // this block and keep the 0 from memset.
            double t = JS_GetNumberValue(item, "duration") * 35.0;
            // Written as a negated test so that NaN, which fails every comparison, becomes 0 along
            // with negative values.
            if (!(t >= 0.0))
            {
                t = 0.0;
            }
            // The limit is the largest int32_t; converting a larger double to that type would be
            // undefined.
            if (t > 2147483647.0)
            {
                t = 2147483647.0;
            }
            entry.duration = static_cast<int32_t>(std::round(t));
        }

        entry.outro_wipe = JS_GetIntegerIn(item, "outrowipe", INT_MIN, INT_MAX, place);
        // The -1 used by the built-in tables is not accepted from a lump; it becomes 1 as other
        // values outside 0 to 4 do.
        if (entry.outro_wipe < 0 || entry.outro_wipe > 4)
        {
            I_Printf(PRINT_WARNING, "DEMOLOOP: invalid outrowipe, using screen melt");
            entry.outro_wipe = 1;
        }
        array_push(list, entry);
    }

    if (failure)
    {
        I_Printf(PRINT_WARNING, "%s", failure);
        array_free(list);
        JS_Close("DEMOLOOP");
        return false;
    }

    demoloop = list;
    demoloop_count = array_size(list);
    // An empty entries array leaves list null, so the function returns false and the built-in loop
    // is used.
    loop_from_lump = list != nullptr;
    JS_Close("DEMOLOOP");
    return list != nullptr;
}

void BuiltinLoop(void)
{
    switch (gamemode)
    {
        case GAMEMODE_COMMERCIAL:
            // Rows 0 and 4 are the two TITLEPIC pages, and both get the same music.
            MusicName(demoloop_commercial[0].secondary_lump, mus_vk2ttl, "vk2ttl");
            MusicName(demoloop_commercial[4].secondary_lump, mus_vk2ttl, "vk2ttl");
            demoloop = demoloop_commercial;
            demoloop_count = LumpExists("DEMO4") ? 7 : 6;
            break;
        case GAMEMODE_SHAREWARE:
        case GAMEMODE_REGISTERED:
            MusicName(demoloop_registered[0].secondary_lump, mus_intro, "intro");
            demoloop = demoloop_registered;
            demoloop_count = 6;
            break;
        case GAMEMODE_RETAIL:
            MusicName(demoloop_retail[0].secondary_lump, mus_intro, "intro");
            if (pwad_help2)
            {
                CopyName(demoloop_retail[4].primary_lump, "HELP2");
            }
            demoloop = demoloop_retail;
            demoloop_count = 7;
            break;
        default:
            I_ErrorInternal("D_GetDefaultDemoLoop", "Invalid gamemode");
    }
    D_TitlePicFix();
}

} // namespace

// After this demoloop is null until D_SetupDemoLoop runs. The point and prev pointers are cleared
// as well, since they could otherwise refer to the list just freed.
void D_ResetDemoLoop(void)
{
    FreeLumpLoop();
    std::memcpy(demoloop_commercial, builtin_commercial, sizeof(demoloop_commercial));
    std::memcpy(demoloop_retail, builtin_retail, sizeof(demoloop_retail));
    std::memcpy(demoloop_registered, builtin_registered, sizeof(demoloop_registered));
    demosequence = -1;
    demoloop_point = nullptr;
    demoloop_prev = nullptr;
    pagename = nullptr;
    pagetic = 0;
}

// Puts DMENUPIC in place of TITLEPIC only when the first exists and the second does not. It edits
// the current loop, so demoloop must already be set.
void D_TitlePicFix(void)
{
    if (LumpExists("TITLEPIC") || !LumpExists("DMENUPIC"))
    {
        return;
    }
    for (int i = 0; demoloop && i < demoloop_count; ++i)
    {
        if (strcasecmp(demoloop[i].primary_lump, "TITLEPIC") == 0)
        {
            CopyName(demoloop[i].primary_lump, "DMENUPIC");
        }
    }
}

void D_SetupDemoLoop(void)
{
    // The static tables start as zeros, so an empty first name means that they were never filled
    // from the constants.
    if (demoloop_commercial[0].primary_lump[0] == '\0')
    {
        D_ResetDemoLoop();
    }

    if (ReadLumpLoop())
    {
        // Has to come before the check below: an entry naming an absent TITLEPIC is valid once it
        // has been turned into DMENUPIC.
        D_TitlePicFix();
        bool valid = true;
        for (int i = 0; i < demoloop_count; ++i)
        {
            if (!LumpExists(demoloop[i].primary_lump))
            {
                I_Printf(PRINT_WARNING, "DEMOLOOP: invalid primarylump");
                valid = false;
                break;
            }
        }
        if (valid)
        {
            return;
        }
        // One missing primary lump discards the whole list, which is freed before BuiltinLoop
        // replaces the pointer.
        FreeLumpLoop();
    }
    BuiltinLoop();
}

void D_TickTitlePage(void)
{
    // An open menu holds the countdown only outside a network game and with menu_pause_demos set.
    if (menuactive && !netgame && menu_pause_demos)
    {
        return;
    }
    if (singledemo)
    {
        return;
    }
    // The test is for below zero, so a pagetic of 170 asks for the next entry on the 171st counted
    // call.
    if (--pagetic < 0)
    {
        advancedemo = 1;
    }
}
