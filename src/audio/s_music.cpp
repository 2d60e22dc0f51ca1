// The music front end: looks the song of a track up, caches it, swaps it for
// an extra-soundtrack track when TRAKINFO lists one, offers it to the OpenAL
// music module and then to the native MIDI module, and plays, pauses,
// resumes, changes the volume of and stops it through the module that took
// it.  A track whose lump is missing, or whose data no module takes, plays
// nothing and is named once, with the reason; the modules name a song that
// stops because its data fails while it plays.

#include "audio/s_music.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/m_sha1.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_gameopts.h"
#include "core/d_ticcmd.h"
#include "state/d_state.h"
#include "saves/g_demo.h"
#include "world/p_setup.h"

// Turns a track number or a MUSINFO lump into a row of S_music and keeps at most one row playing.
// Both ways of changing the song end in StartRow, which caches the lump and looks for a module;
// mus_playing, mus_paused and active_module then tell pause, resume and stop what to act on.
// musinfo.current_item decides what S_RestartMusic brings back: -1 means the track in
// current_musicnum, otherwise it is a lump number. A TRAKINFO lump has to be parsed before a song
// starts for its replacements to reach that song.
#define MUSIC(stem) {const_cast<char *>(stem), 0, nullptr, nullptr}

// The position is the track number, so the order is fixed: S_MusicFallbacks counts on e4m1 being
// row 28. The last row, 78, is lent to MUSINFO songs and gets its lump at each start.
musicinfo_t S_music[mus_musinfo + 1] = {
    {nullptr, 0, nullptr, nullptr},
    MUSIC("e1m1"), MUSIC("e1m2"), MUSIC("e1m3"), MUSIC("e1m4"), MUSIC("e1m5"), MUSIC("e1m6"), MUSIC("e1m7"),
    MUSIC("e1m8"), MUSIC("e1m9"), MUSIC("e2m1"), MUSIC("e2m2"), MUSIC("e2m3"), MUSIC("e2m4"), MUSIC("e2m5"),
    MUSIC("e2m6"), MUSIC("e2m7"), MUSIC("e2m8"), MUSIC("e2m9"), MUSIC("e3m1"), MUSIC("e3m2"), MUSIC("e3m3"),
    MUSIC("e3m4"), MUSIC("e3m5"), MUSIC("e3m6"), MUSIC("e3m7"), MUSIC("e3m8"), MUSIC("e3m9"), MUSIC("e4m1"),
    MUSIC("e4m2"), MUSIC("e4m3"), MUSIC("e4m4"), MUSIC("e4m5"), MUSIC("e4m6"), MUSIC("e4m7"), MUSIC("e4m8"),
    MUSIC("e4m9"), MUSIC("inter"), MUSIC("intro"), MUSIC("bunny"), MUSIC("victor"), MUSIC("introa"),
    MUSIC("runnin"), MUSIC("stalks"), MUSIC("countd"), MUSIC("betwee"), MUSIC("vark"), MUSIC("the_da"),
    MUSIC("pelko"), MUSIC("qmrblu"), MUSIC("in_cit"), MUSIC("dead"), MUSIC("stlks2"), MUSIC("theda2"),
    MUSIC("vark2"), MUSIC("qmrbl2"), MUSIC("runni2"), MUSIC("dead2"), MUSIC("stlks3"), MUSIC("gavrin"),
    MUSIC("pelko2"), MUSIC("messag"), MUSIC("count2"), MUSIC("qmrbl3"), MUSIC("ampie"), MUSIC("theda3"),
    MUSIC("elvarn"), MUSIC("messg2"), MUSIC("gavri2"), MUSIC("tense"), MUSIC("pelko3"), MUSIC("openin"),
    MUSIC("evil"), MUSIC("ultima"), MUSIC("read_m"), MUSIC("vk2ttl"), MUSIC("vk2int"),
    {nullptr, 0, nullptr, nullptr},
    MUSIC("musinfo"),
};

#undef MUSIC

// Null until the first entry is pushed, hence the pointer test in the loops. Each entry owns its
// two strings.
trakinfo_t *trakinfo;
// Set once a TRAKINFO lump has opened, even if it gave no entries. Until then S_GetExtra returns
// without hashing the song.
bool trakinfo_found;

// Also set for a song no module took, with a null handle, so asking for the same track again does
// not repeat the attempt.
musicinfo_t *mus_playing;
int mus_paused;
int current_musicnum = -1;

namespace
{

// S_StopMusic leaves this set, so it does not tell whether a song plays; mus_playing does.
const music_module_t *active_module;
std::set<std::string> missing_warned;
// Holds the lump actually offered, after any swap, so a refused replacement and a refused original
// are each named.
std::set<int> refused_warned;

const char *LumpSource(int lump)
{
    if (lump < 0 || lump >= numlumps)
    {
        return "invalid";
    }
    const char *file = lumpinfo[lump].wad_file;
    if (!file)
    {
        return "lump";
    }
    const char *slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

// Caches, swaps for the extra track, and offers the row to the modules;
// returns the format text.  A lump no module takes is named once, with the
// reason the module that knew its format gave.
const char *StartRow(musicinfo_t *music, int looping, const char *caller)
{
    music->data = W_CacheLumpNum(music->lumpnum, TAG_STATIC);
    // Runs after the caching because it hashes the data, and before the size and name are read
    // because it may change both lumpnum and data.
    if (extra_music)
    {
        S_GetExtra(music, extra_music);
    }
    if (music->lumpnum >= numlumps)
    {
        I_Error("%i >= numlumps", music->lumpnum);
    }
    const int size = W_LumpLength(music->lumpnum);
    active_module = nullptr;
    // S_StopMusic leaves the old handle in the row; clearing it keeps a refused song from carrying
    // a handle that is already unregistered.
    music->handle = nullptr;
    I_ClearMusicRefusal();
    char name[64];
    M_snprintf(name, sizeof name, "%.8s (%s)", lumpinfo[music->lumpnum].name, LumpSource(music->lumpnum));
    I_SetMusicSongName(name);
    // The order of music_modules is the preference: the first module to return a handle gets the
    // song and the later ones are not asked.
    for (const music_module_t *module : music_modules)
    {
        void *handle = module->RegisterSong(music->data, size);
        if (handle)
        {
            active_module = module;
            music->handle = handle;
            break;
        }
    }
    if (!active_module)
    {
        if (refused_warned.insert(music->lumpnum).second)
        {
            const char *reason = I_MusicRefusalReason();
            I_Printf(PRINT_WARNING, "%s: music lump %s plays nothing: %s", caller, name,
                     reason[0] ? reason : "no music player takes its format");
        }
        return "Unknown";
    }
    // S_SetMusicVolume reaches only the module active at the time, so the stored volume is handed
    // over here, before the first note.
    active_module->SetMusicVolume(snd_MusicVolume);
    active_module->PlaySong(music->handle, looping);
    return active_module->MusicFormat();
}

void PlayRow(musicinfo_t *music, int own_lump, int looping)
{
    const char *format = StartRow(music, looping, "S_ChangeMusic");
    const int played = music->lumpnum;
    I_Printf(PRINT_DEBUG, "S_ChangeMusic: %.8s (%s), %s", played >= 0 && played < numlumps ? lumpinfo[played].name : "",
             LumpSource(played), format);
    mus_playing = music;
    // Undoes the lump number S_GetExtra may have written. Otherwise the next start would hash the
    // replacement instead of the original and find no entry for it.
    music->lumpnum = own_lump;
    // Item 0 stands for the level's default song; the first track played while it is still 0 fills
    // it in.
    if (musinfo.items[0] == 0)
    {
        musinfo.items[0] = own_lump;
        S_music[mus_musinfo].lumpnum = -1;
    }
}

// Steps 4 to 8 of a change: the row is found and played unless it plays.
void ChangeRow(int musicnum, int looping)
{
    musicinfo_t *music = &S_music[musicnum];
    // The same row plays on untouched: a different looping value is ignored and a paused song
    // stays paused.
    if (mus_playing == music)
    {
        return;
    }
    S_StopMusic();
    // A found lump is remembered, so a name changed later is no longer looked up. A failed search
    // leaves 0 and is repeated next time. "runnin" gives "d_runnin", which just fills the eight
    // characters.
    if (music->lumpnum == 0)
    {
        char name[9];
        M_snprintf(name, sizeof name, "d_%s", DEH_String(music->name));
        const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            S_WarnMissingMusic("S_ChangeMusic", name);
            return;
        }
        music->lumpnum = lump;
    }
    PlayRow(music, music->lumpnum, looping);
}

void MusInfoStart(int lumpnum, int looping)
{
    // The row may be the one playing. It has to be stopped while its data and handle still belong
    // to the old song, since StartRow overwrites both.
    S_StopMusic();
    musicinfo_t *music = &S_music[mus_musinfo];
    music->lumpnum = lumpnum;
    const char *format = StartRow(music, looping, "S_ChangeMusInfoMusic");
    I_Printf(PRINT_DEBUG, "S_ChangeMusInfoMusic: %.8s (%s), %s",
             music->lumpnum >= 0 && music->lumpnum < numlumps ? lumpinfo[music->lumpnum].name : "",
             LumpSource(music->lumpnum), format);
    music->lumpnum = lumpnum;
    musinfo.current_item = lumpnum;
    mus_playing = music;
}

void CheckMusicNumber(int musicnum)
{
    if (musicnum <= 0 || musicnum >= NUMMUSIC)
    {
        I_Error("Bad music number %d", musicnum);
    }
}

// Reads the first 40 characters as hex pairs and ignores the rest: "a9" becomes 10 * 16 + 9 = 169.
// On false the digest may be partly written, so the caller drops it.
bool ReadDigest(const char *key, uint8_t digest[20])
{
    if (std::strlen(key) < 40)
    {
        return false;
    }
    for (int i = 0; i < 20; ++i)
    {
        int value = 0;
        for (int k = 0; k < 2; ++k)
        {
            const char c = key[2 * i + k];
            int nibble;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            else
                return false;
            value = value * 16 + nibble;
        }
        digest[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Returns a copy the caller must free, or null when the member is absent or no string. The copy
// outlives the JSON document, which S_ParseTrakInfo closes.
char *StringMember(const json_t *object, const char *key)
{
    const json_t *value = JS_GetObject(object, key);
    return value && JS_IsString(value) ? M_StringDuplicate(JS_GetString(value)) : nullptr;
}

} // namespace

const music_module_t *S_ActiveMusicModule(void)
{
    return active_module;
}

void S_ResetMissingMusicWarnings(void)
{
    missing_warned.clear();
    refused_warned.clear();
}

void S_WarnMissingMusic(const char *caller, const char *lumpname)
{
    // Takes at most eight characters, so a name that fills its field without a terminator is not
    // read past its end.
    std::string key(lumpname, strnlen(lumpname, 8));
    for (char &c : key)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (missing_warned.insert(key).second)
    {
        I_Printf(PRINT_WARNING, "%s: music lump %s not found", caller, key.c_str());
    }
}

void S_ChangeMusic(int musicnum, int looping)
{
    musinfo.current_item = -1;
    S_music[mus_musinfo].lumpnum = -1;
    CheckMusicNumber(musicnum);
    // Recorded even when music is off or the lump turns out to be missing, so S_RestartMusic knows
    // the level's track.
    current_musicnum = musicnum;
    if (nomusicparm)
    {
        return;
    }
    ChangeRow(musicnum, looping);
}

void S_ChangeMusInfoMusic(int lumpnum, int looping)
{
    // Only the choice is noted while a demo is skipped through; S_RestartMusic starts the song
    // later.
    if (G_DemoFastForward())
    {
        musinfo.current_item = lumpnum;
        return;
    }
    // Compares lumps, not rows, so a level track that already plays this lump is not restarted.
    if (nomusicparm || (mus_playing && mus_playing->lumpnum == lumpnum))
    {
        return;
    }
    MusInfoStart(lumpnum, looping);
}

void S_RestartMusic(void)
{
    if (musinfo.current_item == -1)
    {
        if (current_musicnum != -1)
        {
            S_music[mus_musinfo].lumpnum = -1;
            CheckMusicNumber(current_musicnum);
            if (!nomusicparm)
            {
                ChangeRow(current_musicnum, 1);
            }
        }
    }
    // A MUSINFO item that names no lump (nothing chose one yet) plays nothing.
    else if (musinfo.current_item >= 0 && musinfo.current_item < numlumps && !G_DemoFastForward() && !nomusicparm &&
             !(mus_playing && mus_playing == &S_music[mus_musinfo] && mus_playing->lumpnum == musinfo.current_item))
    {
        MusInfoStart(musinfo.current_item, 1);
    }
    // A song started while the game is paused has to fall silent at once; mus_paused lets the
    // later resume find it.
    if (paused && mus_playing && !mus_paused)
    {
        if (active_module)
        {
            active_module->PauseSong(mus_playing->handle);
        }
        mus_paused = 1;
    }
}

void S_StopMusic(void)
{
    if (!mus_playing)
    {
        return;
    }
    // Resumes first so that the module is not left in a paused state for the next song.
    if (mus_paused)
    {
        if (active_module)
        {
            active_module->ResumeSong(mus_playing->handle);
        }
        mus_paused = 0;
    }
    if (active_module)
    {
        active_module->StopSong(mus_playing->handle);
        active_module->UnRegisterSong(mus_playing->handle);
    }
    // The data may become purgeable only after the module has unregistered the song, since it may
    // read from the buffer until then.
    if (mus_playing->data)
    {
        Z_ChangeTag(mus_playing->data, TAG_CACHE);
    }
    mus_playing->data = nullptr;
    mus_playing = nullptr;
}

void S_PauseMusic(void)
{
    if (mus_playing && !mus_paused)
    {
        if (active_module)
        {
            active_module->PauseSong(mus_playing->handle);
        }
        mus_paused = 1;
    }
}

void S_ResumeMusic(void)
{
    if (mus_playing && mus_paused)
    {
        if (active_module)
        {
            active_module->ResumeSong(mus_playing->handle);
        }
        mus_paused = 0;
    }
}

// Accepts 0 to 16; anything else is a fatal error. With music off it returns first and leaves the
// stored volume alone.
void S_SetMusicVolume(int volume)
{
    if (nomusicparm)
    {
        return;
    }
    if (volume < 0 || volume > 16)
    {
        I_Error("Attempt to set music volume at %d\n", volume);
    }
    if (active_module)
    {
        active_module->SetMusicVolume(volume);
    }
    snd_MusicVolume = volume;
}

void S_ParseTrakInfo(int lump)
{
    json_t *json = JS_OpenOptions(lump, 1);
    if (!json)
    {
        return;
    }
    if (JS_IsObject(json))
    {
        json_iter_t iter = JS_ObjectIterator(json);
        json_t *member;
        while ((member = JS_IterNext(&iter)) != nullptr)
        {
            const char *key = JS_GetKey(member);
            trakinfo_t entry{};
            if (!ReadDigest(key, entry.sha1))
            {
                I_Printf(PRINT_ERROR, "TRAKINFO: wrong key %s", key);
                continue;
            }
            if (JS_IsObject(member))
            {
                entry.remixed = StringMember(member, "Remixed");
                entry.midi = StringMember(member, "MIDI");
            }
            bool replaced = false;
            // A later lump overrides an earlier entry with the same digest. The whole entry is
            // replaced, so a name missing from the new one is lost, not inherited.
            for (int i = 0; trakinfo && i < array_size(trakinfo); ++i)
            {
                if (!std::memcmp(trakinfo[i].sha1, entry.sha1, sizeof entry.sha1))
                {
                    std::free(trakinfo[i].remixed);
                    std::free(trakinfo[i].midi);
                    trakinfo[i] = entry;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
            {
                array_push(trakinfo, entry);
            }
        }
    }
    JS_CloseOptions(lump);
    trakinfo_found = true;
}

// Needs music->data to be the cached lump of music->lumpnum. On a match it replaces both; in every
// other case the row is unchanged and the original song plays.
void S_GetExtra(musicinfo_t *music, int choice)
{
    if (!trakinfo_found)
    {
        return;
    }
    sha1_context_t context;
    uint8_t digest[20];
    SHA1_Init(&context);
    SHA1_Update(&context, static_cast<const byte *>(music->data), static_cast<size_t>(W_LumpLength(music->lumpnum)));
    SHA1_Final(&context, digest);
    const char *name = nullptr;
    for (int i = 0; trakinfo && i < array_size(trakinfo); ++i)
    {
        if (!std::memcmp(trakinfo[i].sha1, digest, sizeof digest))
        {
            // Choice 1 picks the remix and any other value the MIDI version; the name may be null
            // if the entry listed only one of them.
            name = choice == 1 ? trakinfo[i].remixed : trakinfo[i].midi;
            break;
        }
    }
    if (!name)
    {
        I_Printf(PRINT_DEBUG, "TRAKINFO: extra track is not found");
        return;
    }
    char lumpname[9];
    M_snprintf(lumpname, sizeof lumpname, "%s", name);
    const int lump = W_CheckNumForName(lumpname, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        I_Printf(PRINT_ERROR, "TRAKINFO: lump '%s' is not found", name);
        return;
    }
    // Releases the original before the row forgets its pointer; S_StopMusic will release only the
    // replacement.
    Z_ChangeTag(music->data, TAG_CACHE);
    music->lumpnum = lump;
    music->data = W_CacheLumpNum(lump, TAG_STATIC);
}

void S_MusicFallbacks(void)
{
    // Entry k replaces row 28 + k: for k = 0, e4m1 takes the name of row 22, e3m4. All sources lie
    // below row 28, so no fallback copies another fallback.
    static const int spmus[9] = {22, 20, 21, 5, 16, 13, 15, 14, 9};
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        return;
    }
    for (int k = 0; k < 9; ++k)
    {
        char name[9];
        M_snprintf(name, sizeof name, "d_%s", DEH_String(S_music[28 + k].name));
        if (W_CheckNumForName(name, LUMPNS_GLOBAL) < 0)
        {
            S_music[28 + k].name = S_music[spmus[k]].name;
        }
    }
}

// The services the rest of the game calls.

void I_StartMusicOutput(void)
{
    // No level has chosen MUSINFO music yet: the level music rules.
    musinfo.current_item = -1;
    I_InitMusic();
}

void I_PauseSong(void)
{
    S_PauseMusic();
}

void I_ResumeSong(void)
{
    S_ResumeMusic();
}

bool S_MusicPlaying(void)
{
    return mus_playing != nullptr;
}

int S_MusicPlayingLump(void)
{
    // Gives the row's own lump, not the extra track that may be sounding in its place.
    return mus_playing ? mus_playing->lumpnum : -1;
}

void S_SetPendingMusInfo(int lumpnum)
{
    // Starts nothing; the lump is played by the next S_RestartMusic.
    musinfo.current_item = lumpnum;
}

void S_ForgetMusInfoLump(void)
{
    // With -1 the row matches no lump, so the next request for the same MUSINFO song starts it
    // afresh.
    S_music[mus_musinfo].lumpnum = -1;
}

const char *S_MusicTrackName(int track)
{
    return track > 0 && track < NUMMUSIC ? S_music[track].name : nullptr;
}

char **S_MusicNameSlot(int row)
{
    // Lets the caller rename a row in place. This works only before the row's first successful
    // lookup, as ChangeRow keeps the lump it found.
    return row > 0 && row < NUMMUSIC ? &S_music[row].name : nullptr;
}
