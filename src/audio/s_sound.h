// Services of the audio module used by the program frame.
#pragma once

#include "state/info_sounds.h"

// A sound effect of the S_sfx table (only the fields the frame reads).
typedef struct sfxinfo_s
{
    const char *name;
    int lumpnum;   // -1 until looked up
    float length;  // seconds; measured for ambient sounds only, else 0
    int flags;     // SFX_RANDOM, SFX_AMBIENT, SFX_FULL_NAME
    int looping;   // 1: played looped, ends never faded (continuous ambient sounds)
} sfxinfo_t;

// Bits of sfxinfo_t::flags.
constexpr int SFX_RANDOM = 1;    // a random set: random_sounds holds its members
constexpr int SFX_AMBIENT = 2;   // played by ambient emitters
constexpr int SFX_FULL_NAME = 4; // the name is the whole lump name (no "ds")

// Clipping distance of ordinary sounds (map units); the default of ambient
// definitions.
extern int S_CLIPPING_DIST;

extern sfxinfo_t *S_sfx;
extern int num_sfx;

// Start-up: sound module, music output, front end.
void I_InitSound(void);
void I_StartMusicOutput(void);
void S_Init(int sfxvolume, int musicvolume);
extern int snd_SfxVolume;
extern int snd_MusicVolume;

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
extern int mus_paused;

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
void S_StopAllChannels(void);
void S_UpdateListener(void);
const char *S_MusicTrackName(int track);
void S_StartSound(const void *origin, int sfx_id);
void S_StartSoundPitchEffect(const void *origin, int sfx_id, int pitch, int rumble);
// The same with an ambient emitter whose distances, volume and offset the
// sound code reads; nonzero when the sound started.
int StartSoundEx(void *origin, int sound, int pitch_mode, int rumble, void *ambient);
// Lump numbers of the optional sounds (rows 121 to 144), -1 when missing.
extern int optional_sounds[24];
