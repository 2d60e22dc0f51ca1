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
[[gnu::weak]] void S_ParseTrakInfo(int) {}
[[gnu::weak]] int I_GetSfxLumpNum(sfxinfo_t *) { return -1; }
[[gnu::weak]] void S_UpdateSounds(void) {}
[[gnu::weak]] void S_StopChannel(int) {}
[[gnu::weak]] int S_ChannelPlaying(int) { return 0; }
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
// Waits for sound playback and restarting the music.
[[gnu::weak]] void S_StartSound(const void *, int) {}
[[gnu::weak]] void S_StartSoundPitchEffect(const void *, int, int, int) {}

[[gnu::weak]] void S_RestartMusic(void)
{
}
