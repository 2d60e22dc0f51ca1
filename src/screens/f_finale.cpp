// The start of a finale: the built-in text, background and music by game
// mode, episode and map, the overrides of the current map-information
// entry, and the reader of the finale definition lump an entry may name.
// It also defines the finale state the text, art, scroller and cast screens
// run on.

#include "screens/f_finale.h"

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/p_deh.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "screens/f_wipe.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "world/p_setup.h"

// Chooses what a finale shows and resets the state it runs on. F_StartFinale first takes text,
// background and music from built-in tables, then lets the current map entry replace them, and
// settles the music last. When the entry names a definition lump, F_ParseEndFinale turns its JSON
// into a record that endfinale holds until the next F_StartFinale frees it. The reader builds that
// record step by step and gives up ownership only when it is complete.
int finalestage;
int finalecount;
const char *finaletext;
const char *finaleflat;
int midstage;
int acceleratestage;
int mapinfo_finale;
finale_t *endfinale;

namespace
{

constexpr int mus_victor = 40;
constexpr int mus_read_m = 74;

// A record being read; a fatal error in the middle of it leaves it here,
// reachable, to be freed by the next read.
finale_t *reading;

const char *Text(const char *mnemonic)
{
    return DEH_String(DEH_StringForMnemonic(mnemonic));
}

// Copies at most 8 characters of a name.
void CopyName(char (&to)[9], const char *from)
{
    std::memset(to, 0, sizeof(to));
    if (from)
    {
        // The array was zeroed above, so a name of 8 or more characters is cut to 8 and still ends
        // in the zero at index 8.
        std::strncpy(to, from, 8);
    }
}

const char *StringMember(const json_t *object, const char *key)
{
    const json_t *value = JS_GetObject(object, key);
    return value && JS_IsString(value) ? JS_GetString(value) : nullptr;
}

int BoolMember(const json_t *object, const char *key)
{
    const json_t *value = JS_GetObject(object, key);
    return value && JS_IsBoolean(value) && JS_GetBoolean(value) ? 1 : 0;
}

// Seconds to tics, truncated toward zero; at least 1, and saturated when
// the value is too large for a tic count.
int DurationTics(double seconds)
{
    // 0.5 seconds is 17.5 tics and becomes 17; 0.02 seconds is 0.7, truncates to 0 and is raised
    // to 1 below.
    const double tics = std::trunc(seconds * 35.0);
    // NaN fails both limit comparisons, so without its own test it would reach the conversion to
    // int, which is undefined for it as it is for a value beyond the int range.
    if (std::isnan(tics) || tics < 1.0)
    {
        return 1;
    }
    if (tics >= double(INT_MAX))
    {
        return INT_MAX;
    }
    return int(tics);
}

void ParseBunny(finale_t *finale, const json_t *bunny, const char *lumpname)
{
    const char *stitch = StringMember(bunny, "stitchimage");
    char name[9];
    CopyName(name, stitch);
    // The lookup uses the cut copy, the same 8 characters that are stored. A failed check only
    // warns: stitchimage stays empty from the zeroed record and the overlay fields are still read.
    if (stitch && W_CheckNumForName(name, LUMPNS_GLOBAL) >= 0)
    {
        CopyName(finale->stitchimage, stitch);
    }
    else
    {
        I_Printf(PRINT_WARNING, "EndFinale: invalid bunny stitchimage field on lump '%s'\n", lumpname);
    }
    const js_place_t place{lumpname, "data.bunny"};
    finale->overlay = JS_GetIntegerIn(bunny, "overlay", INT_MIN, INT_MAX, place);
    finale->overlaycount = JS_GetIntegerIn(bunny, "overlaycount", INT_MIN, INT_MAX, place);
    finale->overlaysound = QSPH_SoundTranslate(JS_GetIntegerIn(bunny, "overlaysound", INT_MIN, INT_MAX, place));
    finale->overlayx = JS_GetIntegerIn(bunny, "overlayx", INT_MIN, INT_MAX, place);
    finale->overlayy = JS_GetIntegerIn(bunny, "overlayy", INT_MIN, INT_MAX, place);
}

void AppendFrames(const json_t *member, const char *key, finale_castframe_t **frames, int *count,
                  const char *lumpname, const std::string &path)
{
    const json_t *list = JS_GetObject(member, key);
    if (!list || !JS_IsArray(list))
    {
        return;
    }
    json_iter_t iter = JS_ArrayIterator(list);
    while (const json_t *frame = JS_IterNext(&iter))
    {
        // The iterator's index has already moved past the frame in hand, hence the minus 1: the
        // first alive frame of the first member is data.castrollcall.castanims[0].aliveframes[0].
        const std::string at = path + "." + key + "[" + std::to_string(iter.index - 1) + "]";
        ParseEndFinale_CastFrame(frame, frames, count, lumpname, at.c_str());
    }
}

void ParseCast(finale_t *finale, const json_t *rollcall, const char *lumpname)
{
    const json_t *anims = JS_GetObject(rollcall, "castanims");
    if (!anims || !JS_IsArray(anims))
    {
        return;
    }
    json_iter_t iter = JS_ArrayIterator(anims);
    while (const json_t *member = JS_IterNext(&iter))
    {
        finale_castanim_t anim{};
        // Held by the record while being filled, so that nothing is lost when
        // a frame turns out to be fatal.
        array_push(finale->castanims, anim);
        // Taken after the push because growing the array may move it. The pointer stays good for
        // the rest of the pass, since frames go into the member's own arrays and castanims does
        // not grow again until the next member.
        finale_castanim_t *slot = &finale->castanims[array_size(finale->castanims) - 1];
        slot->name = DEH_String(DEH_StringForMnemonic(StringMember(member, "name")));
        const std::string path = "data.castrollcall.castanims[" + std::to_string(iter.index - 1) + "]";
        slot->alertsound =
            QSPH_SoundTranslate(JS_GetIntegerIn(member, "alertsound", INT_MIN, INT_MAX, {lumpname, path.c_str()}));
        AppendFrames(member, "aliveframes", &slot->aliveframes, &slot->alivecount, lumpname, path);
        AppendFrames(member, "deathframes", &slot->deathframes, &slot->deathcount, lumpname, path);
        finale->castcount = array_size(finale->castanims);
    }
}

} // namespace

void ParseEndFinale_CastFrame(const json_t *object, finale_castframe_t **frames, int *count, const char *lumpname,
                              const char *path)
{
    const char *lump = StringMember(object, "lump");
    if (!lump || !lump[0])
    {
        // A frame without a picture name is fatal, unlike the refusals in F_ParseEndFinale, which
        // warn and return null.
        I_ErrorInternal("ParseEndFinale_CastFrame", "EndFinale: invalid cast anim lump field on lump '%s'", lumpname);
    }
    finale_castframe_t frame{};
    CopyName(frame.lump, lump);
    CopyName(frame.tranmap, StringMember(object, "tranmap"));
    CopyName(frame.translation, StringMember(object, "translation"));
    frame.flipped = BoolMember(object, "flipped");
    frame.duration = DurationTics(JS_GetNumberValue(object, "duration"));
    frame.sound = QSPH_SoundTranslate(JS_GetIntegerIn(object, "sound", INT_MIN, INT_MAX, {lumpname, path}));
    array_push(*frames, frame);
    // The count must rise with each push, because the cast code bounds its frame indexes by it and
    // not by the array's own size.
    ++*count;
}

void F_FreeEndFinale(finale_t *finale)
{
    if (!finale)
    {
        return;
    }
    // The frame arrays hang on the members, so they go first; once castanims is freed their
    // addresses are gone.
    for (int i = 0; i < array_size(finale->castanims); i++)
    {
        array_free(finale->castanims[i].aliveframes);
        array_free(finale->castanims[i].deathframes);
    }
    array_free(finale->castanims);
    std::free(finale);
}

finale_t *F_ParseEndFinale(const char *lumpname)
{
    F_FreeEndFinale(reading);
    reading = nullptr;

    const json_t *json = JS_Open(lumpname, "finale", {1, 0, 0});
    if (!json)
    {
        I_Printf(PRINT_WARNING, "EndFinale: invalid lump '%s'\n", lumpname);
        return nullptr;
    }
    const json_t *data = JS_GetObject(json, "data");
    if (!data || !JS_IsObject(data))
    {
        I_Printf(PRINT_WARNING, "EndFinale: data object undefined on lump '%s'\n", lumpname);
        JS_Close(lumpname);
        return nullptr;
    }

    // Zeroed memory gives empty names, zero counts and a null castanims, so the type's own reader
    // only has to fill in what the lump supplies.
    reading = static_cast<finale_t *>(std::calloc(1, sizeof(finale_t)));
    finale_t *finale = reading;
    finale->type = JS_GetIntegerIn(data, "type", INT_MIN, INT_MAX, {lumpname, "data"});
    finale->donextmap = BoolMember(data, "donextmap");
    finale->musicloops = BoolMember(data, "musicloops");
    const char *music = StringMember(data, "music");
    const char *background = StringMember(data, "background");
    if (!music || !background)
    {
        I_Printf(PRINT_WARNING, "EndFinale: invalid music or background fields on lump '%s'\n", lumpname);
        F_FreeEndFinale(finale);
        // Cleared together with the free, or the next call would free the same record a second
        // time.
        reading = nullptr;
        JS_Close(lumpname);
        return nullptr;
    }
    CopyName(finale->music, music);
    CopyName(finale->background, background);

    switch (finale->type)
    {
        case FINALE_ART:
            break;
        case FINALE_BUNNY:
            ParseBunny(finale, JS_GetObject(data, "bunny"), lumpname);
            break;
        case FINALE_CAST:
            ParseCast(finale, JS_GetObject(data, "castrollcall"), lumpname);
            break;
        default:
            I_Printf(PRINT_WARNING, "EndFinale: unknown entry of type '%d' on lump %s, skipping\n", finale->type,
                     lumpname);
            F_FreeEndFinale(finale);
            reading = nullptr;
            JS_Close(lumpname);
            return nullptr;
    }
    JS_Close(lumpname);
    // From here the caller owns the record. Left set, this pointer would make the next call free
    // it behind the caller's back.
    reading = nullptr;
    return finale;
}

void F_ForceWipe(void)
{
    wipe_Force();
}

void F_StartBuiltinMusic(int musicnum, int looping)
{
    musinfo.current_item = -1;
    S_music[mus_musinfo].lumpnum = -1;
    // Recorded even when music is switched off; only the call that starts the track is skipped.
    current_musicnum = musicnum;
    if (!nomusicparm)
    {
        S_ChangeMusic(musicnum, looping);
    }
}

void F_StartFinale(void)
{
    gameaction = GAMEACTION_NONE;
    gamestate = GAMESTATE_FINALE;
    viewactive = 0;
    automapactive = 0;
    midstage = 0;
    acceleratestage = 0;
    finaletext = nullptr;
    finaleflat = nullptr;
    mapinfo_finale = 0;

    int music = mus_read_m;
    switch (gamemode)
    {
        case GAMEMODE_COMMERCIAL:
        {
            struct
            {
                int map;
                const char *flat, *wqz, *sorvanta, *other;
            } static const rows[] = {
                {6, "BGFLAT06", "T1TEXT", "P1TEXT", "C1TEXT"},  {11, "BGFLAT11", "T2TEXT", "P2TEXT", "C2TEXT"},
                {20, "BGFLAT20", "T3TEXT", "P3TEXT", "C3TEXT"}, {30, "BGFLAT30", "T4TEXT", "P4TEXT", "C4TEXT"},
                {15, "BGFLAT15", "T5TEXT", "P5TEXT", "C5TEXT"}, {31, "BGFLAT31", "T6TEXT", "P6TEXT", "C6TEXT"},
            };
            // Map 11 gives BGFLAT11 with T2TEXT, P2TEXT or C2TEXT by mission. A map without a row,
            // such as 7, leaves text and background null for the map entry to fill in.
            for (const auto &row : rows)
            {
                if (row.map == gamemap)
                {
                    finaleflat = Text(row.flat);
                    finaletext = Text(gamemission == MISSION_WQZ        ? row.wqz
                                      : gamemission == MISSION_SORVANTA ? row.sorvanta
                                                                        : row.other);
                }
            }
            break;
        }
        case GAMEMODE_SHAREWARE:
        case GAMEMODE_REGISTERED:
        case GAMEMODE_RETAIL:
        {
            music = mus_victor;
            static const char *const flats[] = {"BGFLATE1", "BGFLATE2", "BGFLATE3", "BGFLATE4"};
            static const char *const texts[] = {"E1TEXT", "E2TEXT", "E3TEXT", "E4TEXT"};
            // Keeps the index within the four-entry tables. Another episode still gets mus_victor,
            // but no text or background at this point.
            if (gameepisode >= 1 && gameepisode <= 4)
            {
                finaleflat = Text(flats[gameepisode - 1]);
                finaletext = Text(texts[gameepisode - 1]);
            }
            break;
        }
        default:
            finaleflat = "F_SKY1";
            finaletext = Text("C1TEXT");
            break;
    }

    // Freed before the map entry is looked at, so a map without a definition lump is left with
    // null and not with the previous finale's record.
    if (endfinale)
    {
        F_FreeEndFinale(endfinale);
        endfinale = nullptr;
    }

    if (gamemapinfo)
    {
        const mapinfo_t *mi = gamemapinfo;
        if (secretexit)
        {
            // The clear flag wins over a text of the entry's own, and with neither the built-in
            // text stands. The normal exit below follows the same rule with its own flag and text.
            if (mi->flags & MI_INTERTEXTSECRET_CLEAR)
            {
                finaletext = nullptr;
            }
            else if (mi->intertextsecret)
            {
                finaletext = mi->intertextsecret;
            }
        }
        else
        {
            if (mi->flags & MI_INTERTEXT_CLEAR)
            {
                finaletext = nullptr;
            }
            else if (mi->intertext)
            {
                finaletext = mi->intertext;
            }
        }

        if (mi->interbackdrop[0])
        {
            // Points into the map entry rather than at a copy, so the entry must stay in place
            // while the finale is shown.
            finaleflat = mi->interbackdrop;
        }
        else if (!finaleflat)
        {
            finaleflat = "FLOOR4_8";
        }

        // An empty or unknown name gives -1, which sends the function on to the built-in music at
        // its end.
        const int intermusic = mi->intermusic[0] ? W_CheckNumForName(mi->intermusic, LUMPNS_GLOBAL) : -1;
        if (intermusic >= 0)
        {
            S_ChangeMusInfoMusic(intermusic, 1);
        }

        // An unknown lump name is passed over without a warning. The reader may still refuse a
        // lump that exists, so endfinale can be null after this too.
        if (mi->endfinale[0] && W_CheckNumForName(mi->endfinale, LUMPNS_GLOBAL) >= 0)
        {
            endfinale = F_ParseEndFinale(mi->endfinale);
        }
        mapinfo_finale = 1;

        // The entry's music has already been started, and F_StartBuiltinMusic would replace it.
        // The stage counters are therefore reset here as well before leaving early.
        if (intermusic >= 0)
        {
            finalestage = 0;
            finalecount = 0;
            return;
        }
    }

    F_StartBuiltinMusic(music, 1);
    finalestage = 0;
    finalecount = 0;
}
