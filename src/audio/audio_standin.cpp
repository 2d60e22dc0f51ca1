// Stand-ins for audio entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "audio/s_sound.h"
#include "core/m_config.h"

// Waits for the sound table and the sound and music modules.
[[gnu::weak]] sfxinfo_t *S_sfx;
[[gnu::weak]] int num_sfx;
[[gnu::weak]] void I_InitSound(void) {}
[[gnu::weak]] void I_StartMusicOutput(void) {}
[[gnu::weak]] void S_Init(int, int) {}
[[gnu::weak]] int snd_SfxVolume = 8;
[[gnu::weak]] int snd_MusicVolume = 8;
[[gnu::weak]] void S_ParseTrakInfo(int) {}
[[gnu::weak]] int I_GetSfxLumpNum(sfxinfo_t *) { return -1; }
[[gnu::weak]] void S_UpdateSounds(void) {}
[[gnu::weak]] void S_StopChannel(int) {}
[[gnu::weak]] int S_ChannelPlaying(int) { return 0; }
[[gnu::weak]] int snd_channels = 8;
[[gnu::weak]] void S_ChangeMusInfoMusic(int, int) {}
[[gnu::weak]] int S_MusicPlayingLump(void) { return -1; }
[[gnu::weak]] void S_SetPendingMusInfo(int) {}
[[gnu::weak]] int mus_paused;
[[gnu::weak]] void I_MuteSound(void) {}
[[gnu::weak]] void I_UnmuteSound(void) {}
[[gnu::weak]] void I_PauseSong(void) {}
[[gnu::weak]] void I_ResumeSong(void) {}
// Waits for the sound and music settings.
[[gnu::weak]] void I_TVQ_BindVariables(void)
{
}
[[gnu::weak]] void I_OAL_BindSoundVariables(void)
{
}
[[gnu::weak]] void I_OAL_BindVariables(void)
{
}
[[gnu::weak]] void I_MID_BindVariables(void)
{
}
// Waits for sound playback, pausing and the rumble queue.
[[gnu::weak]] void StartSoundEx(void *, int, int, int) {}
[[gnu::weak]] void S_PauseSound(void) {}
[[gnu::weak]] void S_ResumeSound(void) {}
[[gnu::weak]] void S_StartSoundPitchOptional(int, int, int) {}
[[gnu::weak]] bool S_MusicPlaying(void) { return false; }
[[gnu::weak]] void I_StopAllRumble(void) {}
[[gnu::weak]] void S_StopAllChannels(void) {}
[[gnu::weak]] void S_UpdateListener(void) {}
[[gnu::weak]] const char * S_MusicTrackName(int) { return nullptr; }
// Waits for the sound, music and equalizer settings.
[[gnu::weak]] int pitched_sounds;
[[gnu::weak]] int pitched_sounds_range;
[[gnu::weak]] int full_sounds;
[[gnu::weak]] int s_clipping_dist_x2;
[[gnu::weak]] int snd_limiter;
[[gnu::weak]] int snd_channels_per_sfx;
[[gnu::weak]] int snd_volume_per_sfx;
[[gnu::weak]] int snd_module;
[[gnu::weak]] int midi_player_menu;
[[gnu::weak]] char *midi_player_string;
[[gnu::weak]] int extra_music;
[[gnu::weak]] int default_equalizer;
[[gnu::weak]] int snd_equalizer;
[[gnu::weak]] int default_preamp;
[[gnu::weak]] int snd_eq_preamp;
[[gnu::weak]] int default_low_gain;
[[gnu::weak]] int snd_eq_low_gain;
[[gnu::weak]] int default_low_cutoff;
[[gnu::weak]] int snd_eq_low_cutoff;
[[gnu::weak]] int default_mid1_gain;
[[gnu::weak]] int snd_eq_mid1_gain;
[[gnu::weak]] int default_mid1_center;
[[gnu::weak]] int snd_eq_mid1_center;
[[gnu::weak]] int default_mid1_width;
[[gnu::weak]] int snd_eq_mid1_width;
[[gnu::weak]] int default_mid2_gain;
[[gnu::weak]] int snd_eq_mid2_gain;
[[gnu::weak]] int default_mid2_center;
[[gnu::weak]] int snd_eq_mid2_center;
[[gnu::weak]] int default_mid2_width;
[[gnu::weak]] int snd_eq_mid2_width;
[[gnu::weak]] int default_high_gain;
[[gnu::weak]] int snd_eq_high_gain;
[[gnu::weak]] int default_high_cutoff;
[[gnu::weak]] int snd_eq_high_cutoff;
// Waits for sound playback and restarting the music.
[[gnu::weak]] void S_StartSound(const void *, int) {}
[[gnu::weak]] void S_StartSoundPitchEffect(const void *, int, int, int) {}

[[gnu::weak]] void S_RestartMusic(void)
{
}
