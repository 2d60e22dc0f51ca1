// The FluidSynth stream module: plays MIDI and MUS songs with a SoundFont,
// rendering 32-bit float stereo at 44100 Hz for the OpenAL music module's
// player thread.  Each sound font found is one device of the music player
// list; a SNDFONT lump in the data files is read from memory and is then the
// only device.
//
// A song is read with the program's own MIDI reader, so that damaged data,
// and a time division FluidSynth does not play, are refused with a reason;
// the module then sends the song's events to the synthesizer itself,
// straight from the song's tracks (nothing is laid out when a song opens,
// so that a player change or a level start costs no more than reading the
// song), block by block of the synthesizer, so that the work of one render
// is bounded
// whatever the song holds: a song with more events at once than the budget
// of a render plays more slowly instead of holding the player thread (and
// every stop that waits for it) for seconds.  A looping song is looped
// without a synthesizer reset at the loop point, so that held notes and
// reverb carry across it.  A song in which no tick passes between its first
// event and its end is played once.  Each distinct FluidSynth message is
// printed once a song; the errors of a sound font that does not load become
// the reason of one line that names it.
//
// A synthesizer with its sound font loaded is kept, one for each font file
// (and for the SNDFONT lump) and the settings it was made with, for the
// font in use and the one that played before it, so that a player change
// back to the last font costs no load while a user browsing large fonts in
// the menu does not hold them all.  A font picked while the game runs that
// is not kept loads on a thread of its own (the SNDFONT lump from a copy of
// it): the song plays in silence meanwhile and starts from its beginning
// once the font is there.  That thread prints nothing: the line it leaves
// (the font in use, or why it did not load) is printed on the game's
// thread, which also makes a font that does not load give way to another
// player (see the OpenAL music module).  At start-up a font loads before
// FluidSynth starts, so that one that does not load gives way to the next
// player at once.
//
// The game's thread never waits for a loader: a load that is no longer
// wanted (another font picked, other settings, the music shut down at the
// quit) is left to end on its own, and its loader then lets go of what it
// loaded.  Nor does it free a synthesizer: freeing one with a large font
// takes as long as a few frames, so a font it lets go of (a pick, a setting
// change, a player change, the quit) goes to a thread of its own that frees
// it, which the exit does not wait for either.  A loader or a freer owns
// what it works on with the game's thread, and what it touches besides
// lives as long as the program, so that one still at work at the exit
// touches nothing the exit releases; what it has not freed by then is
// still its own, not a leak.  Only a sanitizer build joins them, at the
// very end of its exit, so that its leak check finds none at work.
// Loaders take turns, and one whose font is no longer wanted when its turn
// comes loads nothing.  A loader the system refuses its thread, or whose
// memory runs out, fails its font with a line that says so (the font
// gives way as one that does not load); a font whose freer is refused its
// thread is kept until the program ends.
//
// The libraries under FluidSynth log through GLib; the lines they log while
// they load a font, like FluidSynth's own warnings, are the program's debug
// lines.  Every other GLib line of the process, and every fatal one, goes
// where it went before.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <new>
#include <thread>
#include <vector>

#include <fluidsynth.h>
#include <glib.h>

#include "audio/i_music.h"
#include "audio/midifile.h"
#include "core/i_glob.h"
#include "core/i_paths.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/kv_sanitizer.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/m_memio.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

char *soundfont_dirs;

namespace
{

int fl_polyphony = 256;
int fl_interpolation;
int fl_reverb;
int fl_chorus;
int fl_reverb_damp = 30;
int fl_reverb_level = 70;
int fl_reverb_roomsize = 50;
int fl_reverb_width = 80;
int fl_chorus_depth = 360;
int fl_chorus_level = 55;
int fl_chorus_nr = 4;
int fl_chorus_speed = 36;
int fl_note_cut = 1;

const config_row_t fl_rows[] = {
    CFG_Str("soundfont_dirs", &soundfont_dirs, "", 0, "[FluidSynth] Soundfont directories"),
    CFG_Num("fl_polyphony", &fl_polyphony, nullptr, 256, 1, 65535, SETUP_SCREEN_NONE,
            "[FluidSynth] Number of voices that can be played in parallel"),
    CFG_Num("fl_interpolation", &fl_interpolation, nullptr, 0, 0, 1, SETUP_SCREEN_NONE,
            "[FluidSynth] Interpolation method (0 = Default; 1 = Highest Quality)"),
    CFG_Bool("fl_reverb", &fl_reverb, nullptr, 0, SETUP_SCREEN_MUSIC, 0, "[FluidSynth] Enable reverb effects"),
    CFG_Bool("fl_chorus", &fl_chorus, nullptr, 0, SETUP_SCREEN_MUSIC, 0, "[FluidSynth] Enable chorus effects"),
    CFG_Num("fl_reverb_damp", &fl_reverb_damp, nullptr, 30, 0, 100, SETUP_SCREEN_NONE, "[FluidSynth] Reverb damping"),
    CFG_Num("fl_reverb_level", &fl_reverb_level, nullptr, 70, 0, 100, SETUP_SCREEN_NONE,
            "[FluidSynth] Reverb output level"),
    CFG_Num("fl_reverb_roomsize", &fl_reverb_roomsize, nullptr, 50, 0, 100, SETUP_SCREEN_NONE,
            "[FluidSynth] Reverb room size"),
    CFG_Num("fl_reverb_width", &fl_reverb_width, nullptr, 80, 0, 10000, SETUP_SCREEN_NONE,
            "[FluidSynth] Reverb width (stereo spread)"),
    CFG_Num("fl_chorus_depth", &fl_chorus_depth, nullptr, 360, 0, 25600, SETUP_SCREEN_NONE,
            "[FluidSynth] Chorus modulation depth"),
    CFG_Num("fl_chorus_level", &fl_chorus_level, nullptr, 55, 0, 1000, SETUP_SCREEN_NONE,
            "[FluidSynth] Chorus output level"),
    CFG_Num("fl_chorus_nr", &fl_chorus_nr, nullptr, 4, 0, 99, SETUP_SCREEN_NONE, "[FluidSynth] Chorus voice count"),
    CFG_Num("fl_chorus_speed", &fl_chorus_speed, nullptr, 36, 10, 500, SETUP_SCREEN_NONE,
            "[FluidSynth] Chorus modulation speed"),
    CFG_Num("fl_note_cut", &fl_note_cut, nullptr, 1, 0, 2, SETUP_SCREEN_NONE,
            "[FluidSynth] Note cut mode for compatibility with MS GS Wavetable Synth (0 = Off; 1 = Drums; 2 = All)"),
};

// A synthesizer with one sound font loaded.  Its loader (this thread, or
// one of its own) makes the synthesizer and loads the font, then sets the
// state; nothing else touches the synthesizer before.  A font whose load
// is no longer wanted is dropped while it loads: its loader then lets go
// of it when the load ends.
enum font_state_t
{
    FONT_LOADING,
    FONT_READY,
    FONT_FAILED,
    FONT_DROPPED,
};

struct kept_font_t
{
    std::string file;  // the path, or the SNDFONT lump's name and place
    std::string setup; // the settings the synthesizer was made with
    fluid_settings_t *settings = nullptr;
    fluid_synth_t *synth = nullptr;
    bool from_lump = false;    // the SNDFONT lump, read through the file callbacks
    std::vector<uint8_t> lump; // a copy of that lump while it loads
    int block_size = 64;
    std::atomic<int> state{FONT_LOADING};
    // The lines a loader thread leaves for the game's thread, set before
    // the state; printed once.  The libraries' messages of the load are
    // debug lines before the line that names the font.
    print_level_t report_level = PRINT_INFO;
    std::string report;
    std::vector<std::string> notes;

    kept_font_t() = default;
    kept_font_t(const kept_font_t &) = delete;
    kept_font_t &operator=(const kept_font_t &) = delete;
    // On the thread that lets go of it last: its freer, or its loader (the
    // game's for a start-up load that failed, which left nothing loaded).
    ~kept_font_t()
    {
        if (synth)
        {
            delete_fluid_synth(synth);
        }
        if (settings)
        {
            delete_fluid_settings(settings);
        }
    }
};

// The fonts kept, each shared with its loader thread while that runs.
// Never destroyed: what is kept at the exit is left to the process's end
// rather than freed on the exiting thread.
std::vector<std::shared_ptr<kept_font_t>> &kept_fonts = *new std::vector<std::shared_ptr<kept_font_t>>;
// The font in use (recent[0]) and the one that played before it: the ones
// kept.  A font that has not loaded does not push out the one before it.
kept_font_t *recent[2];
// Loaders take turns.  The lock is never destroyed: a loader may still
// hold it when the program exits.
std::mutex &LoadLock(void)
{
    static std::mutex *const lock = new std::mutex;
    return *lock;
}
// Loader and freer threads still running (tests wait for them to end).
std::atomic<int> font_threads;

// A sanitizer build ends with a leak check, which stops every thread of
// the process to trace its memory: a loader or freer still at work then,
// or still ending (its thread's own memory going), can make the check
// itself fail.  There, their threads are kept to be joined at the very end
// of the exit, after all the exit does besides (the program's exit
// functions and its statics' destructors go by without waiting, as in any
// build); elsewhere nothing waits for them.  A kept thread whose work is
// done is joined as the next one starts.  The list and its lock are never
// destroyed, as the lock of the loads.
struct font_thread_t
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::mutex &FontThreadLock(void)
{
    static std::mutex *const lock = new std::mutex;
    return *lock;
}

std::vector<font_thread_t> &JoinedAtExit(void)
{
    static std::vector<font_thread_t> *const threads = new std::vector<font_thread_t>;
    return *threads;
}

// Runs a loader's or freer's work on a thread of its own, counted in
// font_threads until the work has let go of all it holds: 0, or the errno
// of the system's refusal of the thread, the work then not done and given
// back in *work.
int StartFontThread(std::function<void()> *work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The work's holder: the thread's, or the caller's again when refused.
    auto held = std::make_shared<std::function<void()>>(std::move(*work));
    ++font_threads;
    std::thread thread;
    const int refused = I_StartThread(&thread, [held, done] {
        (*held)();
        *held = nullptr;
        --font_threads;
        *done = true;
    });
    if (refused != 0)
    {
        --font_threads;
        *work = std::move(*held);
        return refused;
    }
    if constexpr (KV_ASAN)
    {
        std::lock_guard<std::mutex> guard(FontThreadLock());
        std::erase_if(JoinedAtExit(), [](font_thread_t &kept) {
            if (!*kept.done)
            {
                return false;
            }
            kept.thread.join();
            return true;
        });
        JoinedAtExit().push_back({std::move(thread), done});
    }
    else
    {
        thread.detach();
    }
    return 0;
}

// The frees whose thread the system refused: their fonts are kept until
// the program ends (freeing one here could pull its synthesizer from under
// a render under way).  Never destroyed, as the list of kept threads.
std::vector<std::function<void()>> &Unfreed(void)
{
    static std::vector<std::function<void()>> *const frees = new std::vector<std::function<void()>>;
    return *frees;
}

// The end of a sanitizer build's exit: the frees let go of start (one let
// go of after the exit's music shut-down would wait for a frame), and
// every kept thread is joined.
void JoinFontThreads(void)
{
    I_FL_StartFrees();
    std::vector<font_thread_t> threads;
    {
        std::lock_guard<std::mutex> guard(FontThreadLock());
        threads.swap(JoinedAtExit());
    }
    for (font_thread_t &kept : threads)
    {
        kept.thread.join();
    }
}

// Registered before the program's statics are made, so that it runs after
// their destructors at the exit, and after the sanitizer's leak check is
// registered (at the process's start), so that it runs before that.  A
// test may register a function of its own with the priority before (101)
// to look at what this left.
[[gnu::constructor(102)]] void JoinFontThreadsAtTheEnd(void)
{
    // A plain test, so that the join stays referenced (and compiled) in
    // every build.
    if (KV_ASAN)
    {
        std::atexit(JoinFontThreads);
    }
}

// The font of the started player, or null; the synthesizer the module
// plays through: null until that font has loaded (the player thread takes
// it up once it has).
kept_font_t *font;
fluid_synth_t *synth;
int interp_method = FLUID_INTERP_4THORDER;
const char *music_format = "Unknown";
char **soundfonts;
const char **devices;
// The SNDFONT lump's bytes for the file callbacks while its font loads on
// this thread.
thread_local const uint8_t *lump;
thread_local size_t lumplen;

// Frames left in the synthesizer's current block: events sent between two
// writes take effect at the start of its next block.
int block_size = 64;
int block_left;

// Whether the open song is played once whatever the looping flag says (no
// tick passes in it); whether the last render failed.
bool song_once;
bool render_failed;

// FluidSynth logs from the main thread and from the player thread, and
// the libraries under it through GLib.  The messages printed for the open
// song, at most MAX_LOGGED of them; while a sound font loads, the first
// error instead, as the reason of its failure, and the messages of the
// load as notes, printed at debug level with the line of the load.
constexpr size_t MAX_LOGGED = 100;
constexpr size_t MAX_NOTES = 20;
std::mutex log_lock;
std::set<std::string, std::less<>> logged;
bool logged_full;
// Whether this thread loads a sound font (a loader thread does for all its
// life, and touches nothing shared when it logs), the first error of that
// load and its messages.
thread_local bool loading_font;
thread_local std::string load_error;
thread_local std::vector<std::string> load_notes;

void Log(print_level_t level, const char *message)
{
    if (loading_font)
    {
        if (level == PRINT_ERROR && load_error.empty())
        {
            load_error = message;
        }
        else if (load_notes.size() < MAX_NOTES &&
                 std::find(load_notes.begin(), load_notes.end(), message) == load_notes.end())
        {
            load_notes.push_back(message);
        }
        return;
    }
    if (level > verbosity)
    {
        return; // not printed: a song that makes thousands of them costs nothing
    }
    std::lock_guard<std::mutex> guard(log_lock);
    if (logged.find(std::string_view(message)) != logged.end())
    {
        return;
    }
    if (logged.size() >= MAX_LOGGED)
    {
        if (!logged_full)
        {
            logged_full = true;
            I_Printf(level, "FluidSynth: further messages of this song are not shown.");
        }
        return;
    }
    logged.insert(message);
    I_Printf(level, "FluidSynth: \"%s\"", message);
}

// A new song: its messages are printed again.
void ForgetLogged(void)
{
    std::lock_guard<std::mutex> guard(log_lock);
    logged.clear();
    logged_full = false;
}

void I_FL_Log_Error(int, const char *message, void *)
{
    Log(PRINT_ERROR, message);
}

void I_FL_Log_Debug(int, const char *message, void *)
{
    Log(PRINT_DEBUG, message);
}

// The handler GLib had before this module's (GLib's own; nothing here sets
// one with data): every GLib line that is not a sound-font load's goes
// there.
std::atomic<GLogFunc> glib_handler;

// What the libraries under FluidSynth log through GLib while they load a
// sound font (a damaged one makes the instrument library complain): a line
// of the load, printed at debug level with the line that names the font.
// Such a thread runs nothing but the load, and the instrument library logs
// without a domain of its own, so the thread, not the domain, tells its
// lines.  A fatal line (GLib then ends the program), and every line of
// another thread or outside a load, goes to the handler before.
void I_FL_Log_GLib(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    if (loading_font && !(level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)))
    {
        const std::string line = std::string(domain ? domain : "GLib") + ": " + (message ? message : "");
        Log(PRINT_DEBUG, line.c_str());
        return;
    }
    const GLogFunc before = glib_handler.load();
    (before ? before : g_log_default_handler)(domain, level, message, nullptr);
}

// Settings are set only where this FluidSynth has them, so that an older
// or newer version's missing setting does not reach its error log.
bool HasSetting(fluid_settings_t *settings, const char *name, int type)
{
    return fluid_settings_get_type(settings, name) == type;
}

void SetInt(fluid_settings_t *settings, const char *name, int value)
{
    if (HasSetting(settings, name, FLUID_INT_TYPE))
    {
        fluid_settings_setint(settings, name, value);
    }
}

void SetNum(fluid_settings_t *settings, const char *name, double value)
{
    if (HasSetting(settings, name, FLUID_NUM_TYPE))
    {
        fluid_settings_setnum(settings, name, value);
    }
}

void SetStr(fluid_settings_t *settings, const char *name, const char *value)
{
    if (HasSetting(settings, name, FLUID_STR_TYPE))
    {
        fluid_settings_setstr(settings, name, value);
    }
}

void ScanDir(const char *dir, bool create)
{
    I_Printf(PRINT_DEBUG, "Scanning for soundfonts in %s", dir);
    if (create)
    {
        M_MakeDirectories(dir, 0755);
    }
    i_glob_t *glob = I_StartMultiGlob(dir, GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED, "*.sf2", "*.sf3", "*.dls");
    const char *path;
    while ((path = I_NextGlob(glob)) != nullptr)
    {
        array_push(soundfonts, M_StringDuplicate(path));
    }
    I_EndGlob(glob);
}

void ScanJoined(const char *dir, const char *sub, bool create)
{
    const std::string path = std::string(dir) + "/" + sub;
    ScanDir(path.c_str(), create);
}

void GetSoundFonts(void)
{
    const char *pref = D_VarkPrefDir();
    const char *exe = D_VarkExeDir();
    ScanJoined(pref, "soundfonts", true);
    if (pref != exe)
    {
        ScanJoined(exe, "soundfonts", false);
    }
    ScanDir("/usr/share/soundfonts", false);
    ScanJoined(M_DataDir(), "soundfonts", false);
    ScanDir("/usr/share/sounds/sf2", false);
    ScanJoined(M_DataDir(), "sounds/sf2", false);
    ScanDir("/usr/share/sounds/sf3", false);
    ScanJoined(M_DataDir(), "sounds/sf3", false);
    ScanJoined(exe, "../share/kestro-vark/soundfonts", false);
}

void FindSoundFonts(void)
{
    if (soundfonts && array_size(soundfonts) > 0)
    {
        return;
    }
    if (soundfont_dirs && soundfont_dirs[0])
    {
        std::string list = soundfont_dirs;
        size_t start = 0;
        while (start <= list.size())
        {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
            {
                end = list.size();
            }
            const std::string dir = list.substr(start, end - start);
            if (!dir.empty())
            {
                ScanDir(dir.c_str(), false);
            }
            start = end + 1;
        }
        return;
    }
    GetSoundFonts();
}

int SoundFontCount(void)
{
    return soundfonts ? array_size(soundfonts) : 0;
}

// The SNDFONT lump as a file for FluidSynth's loader.
void *FL_sfopen(const char *)
{
    return mem_fopen_read(lump, lumplen);
}

int FL_sfread(void *buffer, fluid_long_long_t count, void *stream)
{
    if (count < 0)
    {
        return FLUID_FAILED;
    }
    const long got = mem_fread(buffer, static_cast<size_t>(count), static_cast<mem_stream_t *>(stream));
    return got == count ? FLUID_OK : FLUID_FAILED;
}

int FL_sfseek(void *stream, fluid_long_long_t offset, int whence)
{
    return mem_fseek(static_cast<mem_stream_t *>(stream), static_cast<long>(offset), whence) == 0 ? FLUID_OK
                                                                                                 : FLUID_FAILED;
}

fluid_long_long_t FL_sftell(void *stream)
{
    return mem_ftell(static_cast<mem_stream_t *>(stream));
}

int FL_sfclose(void *stream)
{
    mem_fclose(static_cast<mem_stream_t *>(stream));
    return FLUID_OK;
}

// Prints the lines a load left, once.
void Report(kept_font_t *kept)
{
    for (const std::string &note : kept->notes)
    {
        I_Printf(PRINT_DEBUG, "FluidSynth: \"%s\"", note.c_str());
    }
    kept->notes.clear();
    if (!kept->report.empty())
    {
        I_Printf(kept->report_level, "%s", kept->report.c_str());
        kept->report.clear();
    }
}

// Called on a loader thread when its load starts, and on a freer thread
// when its free starts (tests hold either open).
std::atomic<void (*)(const char *)> load_hook;
std::atomic<void (*)(const char *)> free_hook;

// Frees start once the game's thread has ended what it was doing when it
// let go of their fonts: at its next frame, or at once at the exit.  A
// free of a large font holds the process's memory map for as long as a
// few frames, and the game's thread may still start threads meanwhile (a
// loader, the music's player), whose stacks would wait for it.  Never
// destroyed: a freer may still wait here while the program exits.
struct free_gate_t
{
    std::mutex lock;
    std::condition_variable opened;
    uint64_t frame = 0;
};

free_gate_t &FreeGate(void)
{
    static free_gate_t *const gate = new free_gate_t;
    return *gate;
}

uint64_t FreeFrame(void)
{
    free_gate_t &gate = FreeGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    return gate.frame;
}

// A freer thread: lets go of a font the game's thread no longer keeps, let
// go of in `frame`.  The font is freed here, unless its loader still holds
// it: it goes with the loader's hold then.
void FreeFont(std::shared_ptr<kept_font_t> kept, uint64_t frame)
{
    if (void (*hook)(const char *) = free_hook.load())
    {
        hook(kept->file.c_str());
    }
    {
        free_gate_t &gate = FreeGate();
        std::unique_lock<std::mutex> guard(gate.lock);
        gate.opened.wait(guard, [&gate, frame] { return gate.frame != frame; });
    }
    kept.reset();
}

// Forgets a kept font (not the one in use), and what its load left
// unprinted: the lines of a load are printed only for the font in use.
// The font is freed on a thread of its own; one still loading is left to
// its loader, which lets go of it when the load ends.
void DropFont(kept_font_t *kept)
{
    for (kept_font_t *&r : recent)
    {
        r = r == kept ? nullptr : r;
    }
    for (auto it = kept_fonts.begin(); it != kept_fonts.end(); ++it)
    {
        if (it->get() == kept)
        {
            int loading = FONT_LOADING;
            kept->state.compare_exchange_strong(loading, FONT_DROPPED);
            std::shared_ptr<kept_font_t> dropped = std::move(*it);
            kept_fonts.erase(it);
            std::function<void()> free = [dropped = std::move(dropped), frame = FreeFrame()]() mutable {
                FreeFont(std::move(dropped), frame);
            };
            if (StartFontThread(&free) != 0)
            {
                Unfreed().push_back(std::move(free));
            }
            return;
        }
    }
}

// Lets go of every font but the one in use and the one that played before
// it.
void TrimFonts(void)
{
    for (size_t i = 0; i < kept_fonts.size();)
    {
        kept_font_t *kept = kept_fonts[i].get();
        if (kept == font || kept == recent[0] || kept == recent[1])
        {
            ++i;
            continue;
        }
        DropFont(kept);
    }
}

// The font a FluidSynth start uses becomes the newest of the recent two;
// the one it replaces is kept as the one before only when it has loaded,
// so that picks of fonts that are still loading (or never load) do not
// push out the font that played.
void UseFont(kept_font_t *kept)
{
    if (recent[0] != kept)
    {
        if (recent[0] && recent[0]->state.load() == FONT_READY)
        {
            recent[1] = recent[0];
        }
        recent[0] = kept;
        recent[1] = recent[1] == kept ? nullptr : recent[1];
    }
    TrimFonts();
}

const char **FL_DeviceList(void)
{
    if (devices && array_size(devices) > 0)
    {
        return devices;
    }
    if (W_CheckNumForName("SNDFONT", LUMPNS_GLOBAL) >= 0)
    {
        array_push(devices, static_cast<const char *>(M_StringDuplicate("FluidSynth: SNDFONT")));
        return devices;
    }
    FindSoundFonts();
    if (SoundFontCount() == 0)
    {
        return nullptr;
    }
    for (int i = 0; i < SoundFontCount(); ++i)
    {
        char name[64];
        M_snprintf(name, sizeof name, "FluidSynth: %.25s", M_BaseName(soundfonts[i]));
        array_push(devices, static_cast<const char *>(M_StringDuplicate(name)));
    }
    return devices;
}

// Makes the font's synthesizer and loads a sound font into it (the SNDFONT
// lump through the file callbacks under the empty name), then sets its
// state, unless the font was dropped meanwhile.  A font FluidSynth cannot
// load is named in one line with FluidSynth's reason (and shown in a
// message box when this is the game's thread); the synthesizer is then
// deleted.  The line, and the libraries' messages of the load, are left in
// the font for the game's thread, which prints them here when it loads the
// font itself.
void LoadSoundFont(kept_font_t *kept, const std::string &path, const std::string &name, const std::string &where,
                   bool main_thread)
{
    const bool was_loading = loading_font;
    loading_font = true;
    load_error.clear();
    load_notes.clear();
    auto end = [kept, main_thread, was_loading](font_state_t state, print_level_t level, std::string line) {
        kept->notes = std::move(load_notes);
        kept->report_level = level;
        kept->report = std::move(line);
        int loading = FONT_LOADING;
        kept->state.compare_exchange_strong(loading, state);
        loading_font = was_loading;
        if (main_thread)
        {
            Report(kept);
        }
    };
    kept->synth = new_fluid_synth(kept->settings);
    if (!kept->synth)
    {
        end(FONT_FAILED, PRINT_ERROR, "FluidSynth: Failed to initialize synth.");
        return;
    }
    kept->block_size = std::max(fluid_synth_get_internal_bufsize(kept->synth), 1);
    if (kept->from_lump)
    {
        lump = kept->lump.data();
        lumplen = kept->lump.size();
        fluid_sfloader_t *loader = new_fluid_defsfloader(kept->settings);
        fluid_sfloader_set_callbacks(loader, FL_sfopen, FL_sfread, FL_sfseek, FL_sftell, FL_sfclose);
        fluid_synth_add_sfloader(kept->synth, loader);
    }
    if (void (*hook)(const char *) = load_hook.load(); hook && !main_thread)
    {
        hook(name.c_str());
    }
    const bool loaded = fluid_synth_sfload(kept->synth, path.c_str(), 1) != FLUID_FAILED;
    kept->lump = {};
    lump = nullptr;
    lumplen = 0;
    if (!loaded)
    {
        if (main_thread)
        {
            I_MessageBox("Error loading FluidSynth soundfont: %s", name.c_str());
        }
        delete_fluid_synth(kept->synth);
        kept->synth = nullptr;
        end(FONT_FAILED, PRINT_ERROR,
            "FluidSynth: " + where + " is not a sound font FluidSynth can load: " +
                (load_error.empty() ? std::string("no reason given") : load_error));
        return;
    }
    end(FONT_READY, PRINT_INFO, "FluidSynth Init: Using '" + name + "'.");
}

// A loader thread: loads the font when its turn comes, unless it is no
// longer wanted by then, and lets go of it.  It shares the font with the
// game's thread, which may drop it meanwhile: the font then goes with the
// loader's hold on it.
void LoadInTurn(std::shared_ptr<kept_font_t> kept, const std::string &path, const std::string &name,
                const std::string &where)
{
    loading_font = true;
    {
        std::lock_guard<std::mutex> turn(LoadLock());
        if (kept->state.load() == FONT_LOADING)
        {
            // Memory that runs out fails the load (the font gives way as
            // one that does not load).
            try
            {
                LoadSoundFont(kept.get(), path, name, where, false);
            }
            catch (const std::bad_alloc &)
            {
                try
                {
                    kept->report_level = PRINT_ERROR;
                    kept->report = "FluidSynth: Out of memory loading " + where + ".";
                }
                catch (const std::bad_alloc &)
                {
                }
                int loading = FONT_LOADING;
                kept->state.compare_exchange_strong(loading, FONT_FAILED);
            }
        }
    }
    kept.reset();
}

// The settings a synthesizer is made with, as one text.
std::string Setup(void)
{
    char text[256];
    M_snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d %d %d", fl_polyphony, fl_reverb, fl_chorus,
               fl_note_cut, fl_reverb ? fl_reverb_damp : 0, fl_reverb ? fl_reverb_level : 0,
               fl_reverb ? fl_reverb_roomsize : 0, fl_reverb ? fl_reverb_width : 0, fl_chorus ? fl_chorus_depth : 0,
               fl_chorus ? fl_chorus_level : 0, fl_chorus ? fl_chorus_nr : 0, fl_chorus ? fl_chorus_speed : 0);
    return text;
}

fluid_settings_t *NewSettings(void)
{
    fluid_settings_t *settings = new_fluid_settings();
    SetInt(settings, "synth.polyphony", fl_polyphony);
    SetNum(settings, "synth.gain", 0.2);
    SetNum(settings, "synth.sample-rate", 44100);
    SetInt(settings, "synth.device-id", 0);
    SetStr(settings, "synth.midi-bank-select", "gs");
    SetInt(settings, "synth.reverb.active", fl_reverb);
    SetInt(settings, "synth.chorus.active", fl_chorus);
    if (!HasSetting(settings, "synth.note-cut", FLUID_INT_TYPE))
    {
        I_Printf(PRINT_DEBUG, "FluidSynth: this version has no note cut; fl_note_cut is kept but not used.");
    }
    SetInt(settings, "synth.note-cut", fl_note_cut);
    if (fl_reverb)
    {
        SetNum(settings, "synth.reverb.damp", fl_reverb_damp / 100.0);
        SetNum(settings, "synth.reverb.level", fl_reverb_level / 100.0);
        SetNum(settings, "synth.reverb.room-size", fl_reverb_roomsize / 100.0);
        SetNum(settings, "synth.reverb.width", fl_reverb_width / 100.0);
    }
    if (fl_chorus)
    {
        SetNum(settings, "synth.chorus.depth", fl_chorus_depth / 100.0);
        SetNum(settings, "synth.chorus.level", fl_chorus_level / 100.0);
        SetInt(settings, "synth.chorus.nr", fl_chorus_nr);
        SetNum(settings, "synth.chorus.speed", fl_chorus_speed / 100.0);
    }
    return settings;
}

// The kept font of this file and these settings, or null.  The same file
// kept with other settings is dropped, as is one that failed to load (one
// still loading is left to end on its own).
kept_font_t *KeptFont(const std::string &file, const std::string &setup)
{
    for (const auto &kept : kept_fonts)
    {
        if (kept->file != file)
        {
            continue;
        }
        if (kept->setup == setup && kept->state.load() != FONT_FAILED)
        {
            return kept.get();
        }
        DropFont(kept.get());
        return nullptr;
    }
    return nullptr;
}

// Makes the synthesizer of a font and loads the font: here, or on a thread
// of its own when `background`.  The new kept font; null when it failed
// here.
kept_font_t *LoadFont(const std::string &file, const std::string &setup, const std::string &path,
                      const std::string &name, const std::string &where, bool from_lump,
                      std::vector<uint8_t> lump_bytes, bool background)
{
    auto kept = std::make_shared<kept_font_t>();
    kept->file = file;
    kept->setup = setup;
    kept->settings = NewSettings();
    kept->from_lump = from_lump;
    kept->lump = std::move(lump_bytes);
    kept_fonts.push_back(kept);
    if (background)
    {
        std::function<void()> load = [kept, path, name, where]() mutable {
            LoadInTurn(std::move(kept), path, name, where);
        };
        if (const int refused = StartFontThread(&load); refused != 0)
        {
            // Told, and given way to, as a font that does not load.
            kept->report_level = PRINT_ERROR;
            kept->report = "FluidSynth: No thread to load " + where + " (" + strerror(refused) + ").";
            kept->state.store(FONT_FAILED);
        }
        return kept.get();
    }
    LoadSoundFont(kept.get(), path, name, where, true);
    if (kept->state.load() != FONT_READY)
    {
        kept_fonts.pop_back();
        return nullptr;
    }
    return kept.get();
}

void FL_ShutdownStream(void);

bool FL_InitStream(int device)
{
    // Once: a font may be loading on its thread, logging through them.
    static const bool routed = [] {
        fluid_set_log_function(FLUID_PANIC, I_FL_Log_Error, nullptr);
        fluid_set_log_function(FLUID_ERR, I_FL_Log_Error, nullptr);
        fluid_set_log_function(FLUID_WARN, I_FL_Log_Debug, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        glib_handler.store(g_log_set_default_handler(I_FL_Log_GLib, nullptr));
        return true;
    }();
    (void)routed;

    FL_ShutdownStream();
    interp_method = fl_interpolation ? FLUID_INTERP_7THORDER : FLUID_INTERP_4THORDER;
    const std::string setup = Setup();

    const int sndfont = W_CheckNumForName("SNDFONT", LUMPNS_GLOBAL);
    if (sndfont >= 0)
    {
        const char *wad = lumpinfo[sndfont].wad_file;
        const std::string where = std::string("the SNDFONT lump (") + (wad ? M_BaseName(wad) : "lump") + ")";
        const std::string file = where + " " + std::to_string(sndfont) + " " + std::to_string(W_LumpLength(sndfont));
        font = KeptFont(file, setup);
        if (!font)
        {
            // The loader reads a copy: the lump may be purged meanwhile.
            void *cached = W_CacheLumpNum(sndfont, TAG_STATIC);
            const auto *data = static_cast<const uint8_t *>(cached);
            std::vector<uint8_t> bytes(data, data + W_LumpLength(sndfont));
            Z_ChangeTag(cached, TAG_CACHE);
            font = LoadFont(file, setup, "", "SNDFONT lump", where, true, std::move(bytes), fl_load_in_background);
        }
    }
    else
    {
        FindSoundFonts();
        if (device < 0 || device >= SoundFontCount())
        {
            return false;
        }
        const std::string path = soundfonts[device];
        font = KeptFont(path, setup);
        if (!font)
        {
            font = LoadFont(path, setup, path, path, path, false, {}, fl_load_in_background);
        }
    }
    if (!font)
    {
        return false;
    }
    UseFont(font);
    block_left = 0;
    if (font->state.load() == FONT_READY)
    {
        synth = font->synth;
        block_size = font->block_size;
    }
    return true;
}

// The open song is played straight from its tracks: a cursor per track,
// kept in a heap ordered by the tick of its next event (an earlier track
// first at the same tick), hands out the song's events in the order they
// sound, and the tempo since the last tempo change turns ticks into frames
// of a pass as they come.  Nothing is laid out when the song opens, so that
// opening a song of hundreds of thousands of notes costs no more than
// reading it, and the work of a render is bounded by its budget of events.
struct cursor_t
{
    uint64_t tick;  // of the next event
    uint32_t track;
    int32_t next;   // index of the next event in the track
};

// Whether cursor a comes after cursor b (the heap's order, earliest on top).
bool Later(const cursor_t &a, const cursor_t &b)
{
    return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
}

std::shared_ptr<midi_file_t> song_file;
std::vector<cursor_t> cursors;
uint64_t song_end_tick; // a pass ends where its longest track ends
bool song_looping;
bool song_ended;

// The tempo of the pass: the tick and frame of the last tempo change, and
// frames a tick since it.  Each pass starts at the default tempo.
uint64_t tempo_tick;
double tempo_frame;
double frames_per_tick;

// The song clock: frames of this pass played.
double pass_clock;

constexpr int SAMPLE_RATE = 44100;
constexpr uint32_t DEFAULT_TEMPO = 500000; // microseconds a beat

void CloseSong(void)
{
    song_file.reset();
    cursors.clear();
    cursors.shrink_to_fit();
    song_ended = true;
}

// The SysEx message without its status byte and closing 0xF7, as the
// synthesizer takes it.
void SendSysEx(const midi_sysex_event_data_t &sysex)
{
    if (sysex.length < 2 || sysex.data[0] != MIDI_EVENT_SYSEX)
    {
        return;
    }
    uint32_t length = sysex.length - 1;
    if (sysex.data[sysex.length - 1] == 0xF7)
    {
        --length;
    }
    fluid_synth_sysex(synth, reinterpret_cast<const char *>(sysex.data + 1), static_cast<int>(length), nullptr,
                      nullptr, nullptr, 0);
}

void Send(const midi_event_t &event)
{
    const int channel = static_cast<int>(event.data.channel.channel);
    const int p1 = static_cast<int>(event.data.channel.param1);
    const int p2 = static_cast<int>(event.data.channel.param2);
    switch (event.event_type)
    {
        case MIDI_EVENT_NOTE_OFF: fluid_synth_noteoff(synth, channel, p1); break;
        case MIDI_EVENT_NOTE_ON: fluid_synth_noteon(synth, channel, p1, p2); break;
        case MIDI_EVENT_AFTERTOUCH: fluid_synth_key_pressure(synth, channel, p1, p2); break;
        case MIDI_EVENT_CONTROLLER: fluid_synth_cc(synth, channel, p1, p2); break;
        case MIDI_EVENT_PROGRAM_CHANGE: fluid_synth_program_change(synth, channel, p1); break;
        case MIDI_EVENT_CHAN_AFTERTOUCH: fluid_synth_channel_pressure(synth, channel, p1); break;
        case MIDI_EVENT_PITCH_BEND: fluid_synth_pitch_bend(synth, channel, p2 << 7 | p1); break;
        case MIDI_EVENT_SYSEX: SendSysEx(event.data.sysex); break;
        default: break;
    }
}

// The microseconds a beat that a tempo change sets; 0 for any other event,
// and for a tempo of 0, which would make every later event due at once and
// is left out.
uint32_t TempoOf(const midi_event_t &event)
{
    const midi_meta_event_data_t &meta = event.data.meta;
    if (event.event_type != MIDI_EVENT_META || meta.type != MIDI_META_SET_TEMPO || meta.length != 3)
    {
        return 0;
    }
    return static_cast<uint32_t>(meta.data[0]) << 16 | static_cast<uint32_t>(meta.data[1]) << 8 | meta.data[2];
}

// Whether the synthesizer acts on the event: channel events and SysEx
// messages; meta events and SysEx continuations are not sent.
bool Sendable(const midi_event_t &event)
{
    return event.event_type != MIDI_EVENT_META && event.event_type != MIDI_EVENT_SYSEX_SPLIT;
}

// The frame of a pass at which tick falls, at the tempo since the last
// tempo change.
double FrameOf(uint64_t tick)
{
    return tempo_frame + static_cast<double>(tick - tempo_tick) * frames_per_tick;
}

void SetTempo(uint64_t tick, uint32_t tempo)
{
    tempo_frame = FrameOf(tick);
    tempo_tick = tick;
    frames_per_tick = static_cast<double>(tempo) * SAMPLE_RATE / (1000000.0 * MIDI_TimeDivision(song_file.get()));
}

// The start of a pass: every track at its first event, the default tempo.
void StartPass(void)
{
    cursors.clear();
    for (uint32_t t = 0; t < song_file->num_tracks; ++t)
    {
        const midi_track_t &track = song_file->tracks[t];
        if (track.num_events > 0)
        {
            cursors.push_back({track.events[0].delta_time, t, 0});
        }
    }
    std::make_heap(cursors.begin(), cursors.end(), Later);
    tempo_tick = 0;
    tempo_frame = 0.0;
    SetTempo(0, DEFAULT_TEMPO);
}

// Moves the cursor on top past its event.
void Advance(void)
{
    std::pop_heap(cursors.begin(), cursors.end(), Later);
    cursor_t &cursor = cursors.back();
    const midi_track_t &track = song_file->tracks[cursor.track];
    if (++cursor.next < track.num_events)
    {
        cursor.tick += track.events[cursor.next].delta_time;
        std::push_heap(cursors.begin(), cursors.end(), Later);
    }
    else
    {
        cursors.pop_back();
    }
}

// Where a pass ends, and whether some tick passes between the first event
// of the song and its end: a song in which none does is played once.
void MeasureSong(const midi_file_t *file)
{
    uint64_t first = UINT64_MAX;
    uint64_t end = 0;
    for (uint32_t t = 0; t < file->num_tracks; ++t)
    {
        const midi_track_t &track = file->tracks[t];
        uint64_t tick = 0;
        for (int32_t i = 0; i < track.num_events; ++i)
        {
            const midi_event_t &event = track.events[i];
            tick += event.delta_time;
            if (event.event_type != MIDI_EVENT_META || event.data.meta.type != MIDI_META_END_OF_TRACK)
            {
                first = std::min(first, tick);
            }
        }
        end = std::max(end, tick);
    }
    song_end_tick = end;
    song_once = first == UINT64_MAX || end <= first;
}

// Sends the events due before the end of the synthesizer block that starts
// at the song clock, taking one of `budget` for each event passed (sent,
// a tempo change, or one not sent) and for each new pass.  False when the
// budget ran out first: the rest is sent at the next block, and the song
// clock waits until it has been.
bool SendDue(int *budget)
{
    double block_end = pass_clock + block_size;
    while (!song_ended)
    {
        if (!cursors.empty())
        {
            const cursor_t &top = cursors.front();
            const midi_event_t &event = song_file->tracks[top.track].events[top.next];
            const bool sendable = Sendable(event);
            if (sendable && FrameOf(top.tick) >= block_end)
            {
                return true;
            }
            if (*budget <= 0)
            {
                return false;
            }
            --*budget;
            if (sendable)
            {
                Send(event);
            }
            else if (const uint32_t tempo = TempoOf(event))
            {
                SetTempo(top.tick, tempo);
            }
            Advance();
            continue;
        }
        const double end_frame = FrameOf(song_end_tick);
        if (end_frame >= block_end)
        {
            return true;
        }
        if (!song_looping)
        {
            // A song played once falls silent at its end.
            song_ended = true;
            fluid_synth_system_reset(synth);
            return true;
        }
        if (*budget <= 0)
        {
            return false;
        }
        --*budget;
        // The next pass starts where this one ends, with held notes and
        // the channels' settings carried over.
        pass_clock -= end_frame;
        block_end -= end_frame;
        StartPass();
    }
    return true;
}

bool Refuse(void)
{
    I_Printf(PRINT_ERROR, "FluidSynth: Failed to load in-memory song.");
    return false;
}

bool FL_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    if (size <= 4 || !data || !font || font->state.load() == FONT_FAILED)
    {
        return false;
    }
    const bool midi = !std::memcmp(bytes, "MThd", 4);
    const bool mus = !std::memcmp(bytes, "MUS\x1a", 4);
    if (!midi && !mus)
    {
        return false;
    }
    CloseSong();
    music_format = midi ? "MIDI (FluidSynth)" : "MUS (FluidSynth)";
    std::shared_ptr<midi_file_t> file = I_LoadMidiSong(data, static_cast<size_t>(size));
    if (!file)
    {
        return Refuse();
    }
    const uint16_t division = MIDI_TimeDivision(file.get());
    if (division & 0x8000)
    {
        I_MusicRefusal("its time division counts SMPTE frames (0x%04x), which FluidSynth does not play", division);
        return Refuse();
    }
    song_file = file;
    ForgetLogged();
    render_failed = false;
    *format = MUSIC_AL_FORMAT_STEREO_FLOAT32;
    *freq = SAMPLE_RATE;
    *frame_size = 8;
    return true;
}

// A looping song is looped without a synthesizer reset at the loop point,
// so that held notes and reverb carry across it.
void FL_PlayStream(bool looping)
{
    if (!song_file)
    {
        return;
    }
    MeasureSong(song_file.get());
    song_looping = looping && !song_once;
    song_ended = false;
    pass_clock = 0.0;
    StartPass();
    if (synth)
    {
        fluid_synth_set_interp_method(synth, -1, interp_method);
    }
}

// Takes the font up once its loader has loaded it; until then the song
// waits at its start.  On the player thread (or the game's while none
// plays).
bool FontLoaded(void)
{
    if (!synth && font && font->state.load() == FONT_READY)
    {
        synth = font->synth;
        block_size = font->block_size;
        block_left = 0;
        fluid_synth_set_interp_method(synth, -1, interp_method);
    }
    return synth != nullptr;
}

// Renders in the synthesizer's blocks, sending each block's events before
// it.  At most a quarter as many events as frames are sent a call: a song
// that asks for more (thousands of notes at one tick) is played more slowly
// instead of holding the player thread for seconds.
int FL_FillStream(void *buffer, int frames)
{
    float *out = static_cast<float *>(buffer);
    if (!FontLoaded())
    {
        // The font is still loading (or did not load: its line named it).
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
        return frames;
    }
    int budget = std::max(frames / 4, 1);
    bool failed = false;
    for (int done = 0; done < frames && !failed;)
    {
        if (block_left == 0)
        {
            if (!song_file || SendDue(&budget))
            {
                pass_clock += block_size;
            }
            block_left = block_size;
        }
        const int n = std::min(block_left, frames - done);
        float *at = out + 2 * static_cast<size_t>(done);
        failed = fluid_synth_write_float(synth, n, at, 0, 2, at, 1, 2) != FLUID_OK;
        block_left -= n;
        done += n;
    }
    if (failed)
    {
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
        if (!render_failed)
        {
            I_Printf(PRINT_ERROR, "FluidSynth: Error generating audio");
        }
    }
    render_failed = failed;
    return frames;
}

void FL_CloseStream(void)
{
    if (song_file && synth)
    {
        fluid_synth_program_reset(synth);
        fluid_synth_system_reset(synth);
    }
    CloseSong();
}

// The synthesizer and its font are kept for the next start of the font.
void FL_ShutdownStream(void)
{
    FL_CloseStream();
    synth = nullptr;
    font = nullptr;
}

void FL_BindVariables(void)
{
    M_RegisterRows(fl_rows);
}

const char *FL_MusicFormat(void)
{
    return music_format;
}

} // namespace

const stream_module_t stream_fl_module = {
    FL_InitStream, FL_OpenStream, FL_FillStream, FL_PlayStream, FL_CloseStream,
    FL_ShutdownStream, FL_DeviceList, FL_BindVariables, FL_MusicFormat,
};

bool fl_load_in_background;

void I_FL_StartFrees(void)
{
    free_gate_t &gate = FreeGate();
    std::lock_guard<std::mutex> guard(gate.lock);
    ++gate.frame;
    gate.opened.notify_all();
}

void I_FL_FreeSoundFonts(void)
{
    for (size_t i = 0; i < kept_fonts.size();)
    {
        if (kept_fonts[i].get() == font)
        {
            ++i;
            continue;
        }
        DropFont(kept_fonts[i].get());
    }
    I_FL_StartFrees();
}

fl_font_state_t I_FL_FontState(void)
{
    if (!font)
    {
        return FL_FONT_NONE;
    }
    switch (font->state.load())
    {
        case FONT_LOADING: return FL_FONT_LOADING;
        case FONT_READY: return FL_FONT_READY;
        default: return FL_FONT_FAILED;
    }
}

fl_font_state_t I_FL_ReportLoads(void)
{
    // One look at the state: a load that ends on its thread after this is
    // reported by the next call, not acted on unreported by the caller.
    const fl_font_state_t state = I_FL_FontState();
    if (state != FL_FONT_NONE && state != FL_FONT_LOADING)
    {
        Report(font);
    }
    TrimFonts();
    return state;
}

int I_FL_KeptFonts(void)
{
    return static_cast<int>(kept_fonts.size());
}

int I_FL_FontThreadsRunning(void)
{
    return font_threads.load();
}

void I_FL_SetLoadHook(void (*hook)(const char *name))
{
    load_hook.store(hook);
}

void I_FL_SetFreeHook(void (*hook)(const char *name))
{
    free_hook.store(hook);
}

// Forgets the sound fonts and devices found, and the fonts loaded from them
// but the one in use (tests change the folders).
void I_FL_ResetSoundFonts(void)
{
    I_FL_FreeSoundFonts();
    for (int i = 0; i < SoundFontCount(); ++i)
    {
        std::free(soundfonts[i]);
    }
    array_free(soundfonts);
    for (int i = 0; devices && i < array_size(devices); ++i)
    {
        std::free(const_cast<char *>(devices[i]));
    }
    array_free(devices);
}

const char *I_FL_SoundFontPath(int device)
{
    if (W_CheckNumForName("SNDFONT", LUMPNS_GLOBAL) >= 0)
    {
        return nullptr;
    }
    FindSoundFonts();
    return device >= 0 && device < SoundFontCount() ? soundfonts[device] : nullptr;
}
