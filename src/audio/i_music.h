// The music back ends: the table every music module fills (the OpenAL music
// module that decodes songs itself, the native MIDI module that sends events
// to a port), the table of the decoders the OpenAL module streams from, the
// choice of the music player, the music start-up and exit, and the reasons
// the modules give when they refuse a song or stop one that fails.
#pragma once

#include <cstddef>
#include <memory>

#include "core/kv_types.h"

typedef enum
{
    MIDI_PLAYER_NONE = 0,
    MIDI_PLAYER_NATIVE = 1,
    MIDI_PLAYER_FLUIDSYNTH = 2,
    MIDI_PLAYER_OPL = 3,
} midiplayertype_t;

typedef struct
{
    bool (*InitMusic)(int device);
    void (*ShutdownMusic)(void);
    void (*SetMusicVolume)(int volume);
    void (*PauseSong)(void *handle);
    void (*ResumeSong)(void *handle);
    void *(*RegisterSong)(void *data, int len);
    void (*PlaySong)(void *handle, bool looping);
    void (*StopSong)(void *handle);
    void (*UnRegisterSong)(void *handle);
    const char **(*DeviceList)(void);
    void (*BindVariables)(void);
    midiplayertype_t (*MidiPlayerType)(void);
    const char *(*MusicFormat)(void);
} music_module_t;

// AL formats the stream modules report.
constexpr int MUSIC_AL_FORMAT_MONO16 = 0x1101;
constexpr int MUSIC_AL_FORMAT_STEREO16 = 0x1103;
constexpr int MUSIC_AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int MUSIC_AL_FORMAT_STEREO_FLOAT32 = 0x10011;

typedef struct
{
    bool (*InitStream)(int device);
    bool (*OpenStream)(void *data, int size, int *format, int *freq, int *frame_size);
    int (*FillStream)(void *buffer, int frames);
    void (*PlayStream)(bool looping);
    void (*CloseStream)(void);
    void (*ShutdownStream)(void);
    const char **(*DeviceList)(void);
    void (*BindVariables)(void);
    const char *(*MusicFormat)(void);
} stream_module_t;

extern const music_module_t music_oal_module;
extern const music_module_t music_mid_module;
// Not const so that tests can put a recording module in a slot.
extern const music_module_t *music_modules[2];

extern const stream_module_t stream_fl_module;
extern const stream_module_t stream_opl_module;
extern const stream_module_t stream_snd_module;
extern const stream_module_t stream_xmp_module;
extern const stream_module_t stream_mp3_module;

// The selected music player.
extern const music_module_t *midi_module;
extern int midi_player_menu;
extern char *midi_player_string;

// Music start-up (after the sound start-up), player choice, combined device
// list (OpenAL module's devices, then the native MIDI module's), exit.
void I_InitMusic(void);
// The user's pick in the menu (midi_player_menu): started, and saved as
// the configured player once it plays.  A pick that cannot start gives way
// to the player that played before (else the first that starts), which is
// not saved over it.
void I_SetMidiPlayer(void);
// Starts the player in use again after one of its options changed; the
// configured player stays as it is.
void I_RestartMidiPlayer(void);
// A player started in play counts as started only once it plays: a sound
// font that loads on its own thread is saved (when picked) once it has
// loaded, and one that fails to load gives way, as at start-up, to the
// player that played before (else the next that starts), with the song
// started again on it, one line naming both, and nothing saved.  The
// main loop calls this each frame.
void I_UpdateMidiPlayer(void);
const char **I_DeviceList(void);
void I_ShutdownMusic(void);

// Settings of the OpenAL music module (also binds the FluidSynth and OPL
// keys) and of the native MIDI module.
void I_OAL_BindVariables(void);
void I_MID_BindVariables(void);
extern int auto_gain;
extern int fl_gain;
extern int opl_gain;

// The OpenAL music module's gain factor of the current song (1.0 when none
// is registered); tests watch automatic gain through it.
float I_OAL_AutoGainFactor(void);
// Runs the automatic-gain step on frames in the current song's format.
void I_OAL_AutoGainStep(const void *frames, int count);
// Tests: whether the OpenAL music module's player thread still runs.  It
// ends by itself only once its decoder gives no more frames (the song's
// end, or a decoder that gave up) and the source has played all it had.
bool I_OAL_PlayerRunning(void);

// Why the song last offered to the music modules was refused, for the front
// end's warning (main thread).  A module that knows the data's format but
// cannot play it records why; the first reason of an offer is kept.
void I_MusicRefusal(const char *format, ...) PRINTF_ATTR(1, 2);
// The reason recorded since the last clear; empty when none.
const char *I_MusicRefusalReason(void);
void I_ClearMusicRefusal(void);

// The name of the song the front end offers next (its lump and file), for
// the line that says why it stopped.
void I_SetMusicSongName(const char *name);
// A stream module whose song cannot go on (a read or a seek of its decoder
// failed) says why, on the player thread, and then gives no more frames:
// one line names the song and the reason, once a song.
void I_MusicStreamFailed(const char *format, ...) PRINTF_ATTR(1, 2);

// Reads MIDI or MUS data (MUS converted) as the MIDI players play it; null,
// the reason recorded as the offer's refusal, when the data is damaged.
// The song read last is kept with a copy of its bytes: the same song
// offered again (a player change restarts it) is not read again.
typedef struct midi_file_s midi_file_t;
std::shared_ptr<midi_file_t> I_LoadMidiSong(const void *data, size_t size);

// The stream modules the OpenAL music module offers a song to, in order:
// FluidSynth, OPL, libsndfile, libxmp, MP3.  Not const so that tests can
// put a stream module of their own in a slot.
extern const stream_module_t *oal_stream_modules[5];

// The FluidSynth module's settings.
extern char *soundfont_dirs;
void I_FL_ResetSoundFonts(void);
// Whether a sound font that has not been loaded in this run is loaded on a
// thread of its own (a player started while the game runs) rather than
// before FluidSynth starts (the start-up, whose failure gives way to the
// next player).  The game's thread never waits for such a load.
extern bool fl_load_in_background;
// Lets go of every synthesizer kept with its sound font but the one in use
// (at exit); each is freed on a thread of its own, at once, which nothing
// waits for (but the very end of a sanitizer build's exit, before its leak
// check), and a font still loading is left to its loader, which lets go of
// it when its load ends.
void I_FL_FreeSoundFonts(void);
// Once a frame: the sound fonts let go of before it are freed now, each on
// its thread (the frame that let go of one may still start threads, which
// a free going on would hold up).
void I_FL_StartFrees(void);
// The sound font of the FluidSynth player started last: none (no
// FluidSynth player is started), still loading on its own thread, loaded,
// or failed to load.
typedef enum
{
    FL_FONT_NONE,
    FL_FONT_LOADING,
    FL_FONT_READY,
    FL_FONT_FAILED,
} fl_font_state_t;
fl_font_state_t I_FL_FontState(void);
// On the main thread: prints the line the load of the sound font in use
// left once it has ended on its own thread (the font in use, or why it did
// not load), and lets go of the fonts that are neither in use nor the one
// that played before.  The state of the font in use that it went by: a
// caller acts on this one, so that a load that ends meanwhile is not acted
// on before its line is printed.
fl_font_state_t I_FL_ReportLoads(void);
// How many sound fonts are kept loaded or loading (tests).
int I_FL_KeptFonts(void);
// Tests: how many loader and freer threads still run (a dropped load among
// them); a routine each loader calls on its own thread as its load starts,
// with the font's name (the path, or "SNDFONT lump"), and one each freer
// calls as its free starts, with the font's file (the path, or the lump's
// name and place), so that a test can hold a load or a free open; null for
// none.
int I_FL_FontThreadsRunning(void);
void I_FL_SetLoadHook(void (*hook)(const char *name));
void I_FL_SetFreeHook(void (*hook)(const char *name));
// The file of FluidSynth device `device` as found through soundfont_dirs
// (or the default folders when it is empty); null for the SNDFONT lump or
// an index past the list.
const char *I_FL_SoundFontPath(int device);
// Forgets the cached device lists and sound fonts, so that the next call
// looks again (tests change the folders and lumps between cases).
void I_ResetMusicDeviceLists(void);
