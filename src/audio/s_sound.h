// Services of the audio module used by the program frame.
#pragma once

#include <cstdint>

#include "state/info_sounds.h"

// A sound effect: one row of the growable table S_sfx.
typedef struct sfxinfo_s
{
    const char *name; // without "ds" (or the whole lump name with SFX_FULL_NAME)
    int singularity;  // class 0-4: a new sound stops the same class from the same origin
    int priority;     // smaller is more important
    int link;         // row played when this one has no lump, 0 none (a row number,
                      // not a pointer: patches may move the growable table)
    unsigned buffer;  // OpenAL buffer of the cached sample
    int lumpnum;      // -1 not looked up, -2 caching failed, other negative: no lump
    float length;     // seconds; measured for ambient sounds only, else 0
    int flags;        // SFX_RANDOM, SFX_AMBIENT, SFX_FULL_NAME
    int looping;      // 1: played looped, ends never faded (continuous ambient sounds)
    int cached;       // buffer holds the sample
    float *rumble_low;  // gamepad envelopes, one value per tic (malloc'd)
    float *rumble_high;
    int rumble_length;
    int usage;        // front-end channels holding the sound
    int volume_sum;   // scratch of the per-sound volume limiter
} sfxinfo_t;

// The built-in rows copied into S_sfx at start-up.
constexpr int NUM_BUILTIN_SFX = 700;
extern sfxinfo_t original_S_sfx[NUM_BUILTIN_SFX];
// The built-in name of a row (not a patch's rename), or null.
const char *S_OriginalSfxName(int sound);

// Bits of sfxinfo_t::flags.
constexpr int SFX_RANDOM = 1;    // a random set: random_sounds holds its members
constexpr int SFX_AMBIENT = 2;   // played by ambient emitters
constexpr int SFX_FULL_NAME = 4; // the name is the whole lump name (no "ds")

extern sfxinfo_t *S_sfx;
extern int num_sfx;

// Start-up: sound module, music output, front end.
void I_InitSound(void);
void I_StartMusicOutput(void);
void S_Init(int sfxvolume, int musicvolume);
extern int snd_SfxVolume;
extern int snd_MusicVolume;
// Checks and sets the music volume (0-16) of the music module in use.
void S_SetMusicVolume(int volume);

// Parses one TRAKINFO lump (callback of W_ProcessInWads).
void S_ParseTrakInfo(int lump);

// Lump number of a sound, negative when missing.
int I_GetSfxLumpNum(sfxinfo_t *sfx);

// Per-batch update; channels.
void S_UpdateSounds(void);
void S_RestartMusic(void);
void S_StopChannel(int channel);
int S_ChannelPlaying(int channel);
extern int snd_channels;

// Music.
void S_ChangeMusInfoMusic(int lumpnum, int looping);
int S_MusicPlayingLump(void);     // lump of the music playing, -1 none
void S_SetPendingMusInfo(int lumpnum);

// Mute/unmute effects and pause/resume the song (window focus).
void I_MuteSound(void);
void I_UnmuteSound(void);
void I_PauseSong(void);
void I_ResumeSong(void);

// Pause and resume all sounds and the music.
void S_PauseSound(void);
void S_ResumeSound(void);

void StartSoundEx(void *origin, int sound, int pitch_mode, int rumble);
void S_StartSoundPitchOptional(int sound, int fallback, int pitch);
bool S_MusicPlaying(void);            // a song is playing
void I_StopAllRumble(void);           // empties the rumble queue and stops the gamepad
// Stops every channel an ambient emitter started (level load and exit).
void S_StopAmbientChannels(void);
// Stops a channel like S_StopChannel, first keeping an ambient emitter's
// place in its sound so that it resumes there.
void S_EvictChannel(int channel);
// Records in each playing ambient emitter where its sound is now and the
// tic (a save stores them, and a load resumes there).
void S_KeepAmbientOffsets(void);
// Evicts every channel (game end, channel count change, module switch).
void S_EvictChannels(void);
// Unlinks (as from a removed thing) every channel but an ambient
// emitter's that plays from an origin in the bytes [begin, end): a
// restore is about to replace the records there.
void S_UnlinkSoundsWithin(const void *begin, const void *end);
void S_UpdateListener(void);
const char *S_MusicTrackName(int track);
void S_StartSound(const void *origin, int sfx_id);
void S_StartSoundPitchEffect(const void *origin, int sfx_id, int pitch, int rumble);
// The same with an ambient emitter whose distances, volume and offset the
// sound code reads; nonzero when the sound started.
int StartSoundEx(void *origin, int sound, int pitch_mode, int rumble, void *ambient);
// Lump numbers of the optional sounds (rows 121 to 144), -1 when missing.
extern int optional_sounds[24];

// The sound work of one game tic is bounded whatever number of starts the
// game asks for: past S_STARTS_A_TIC starts in one tic, or once
// S_HEARD_STARTS_A_TIC of them were heard (went on to choose a channel and
// start a voice of the module), a start is dropped as when every channel
// is busy.  The play tic's work budget does not see sound, and
// sound changes nothing the simulation reads.
//
// Measured in release (bench_audio, an OpenAL loopback device, a machine
// shared with other builds): ten and fifty thousand monsters of twelve
// kinds woken at once on the fifth skill with fast monsters, the player
// firing, ask for at most 10,279 and 51,332 starts in one tic, of them
// 1,138 and 1,133 heard (the crowd within earshot); two thousand barrels
// blowing up in chains 511, 384 heard.  A heard start costs some 2 to 3 us
// (the module stops and starts a voice), one out of earshot some 40 ns, one
// dropped nearly nothing: a tic that asks for millions of one kind spends
// 35 to 50 ms on its sounds, of both kinds at most some 90 ms.
constexpr int S_STARTS_A_TIC = 1 << 20;
constexpr int S_HEARD_STARTS_A_TIC = 1 << 14;
// The starts the game tic under way (or the last) asked for, and of those
// the ones heard and worked on (at most S_HEARD_STARTS_A_TIC).  A tic is
// told by gametic: starts between two tics count with the next.
typedef struct
{
    int64_t asked;
    int heard;
} sound_tic_starts_t;
sound_tic_starts_t S_TicStarts(void);
