// Stand-ins for audio entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "audio/i_sound.h"
#include "audio/s_sound.h"
#include "core/m_config.h"

// Wait for the music modules and the music front end.
[[gnu::weak]] void I_StartMusicOutput(void) {}
[[gnu::weak]] void S_ParseTrakInfo(int) {}
[[gnu::weak]] void S_ChangeMusInfoMusic(int, int) {}
[[gnu::weak]] int S_MusicPlayingLump(void) { return -1; }
[[gnu::weak]] void S_SetPendingMusInfo(int) {}
[[gnu::weak]] int mus_paused;
[[gnu::weak]] void I_PauseSong(void) {}
[[gnu::weak]] void I_ResumeSong(void) {}
[[gnu::weak]] void S_SetMusicVolume(int volume)
{
    snd_MusicVolume = volume;
}
[[gnu::weak]] bool S_MusicPlaying(void) { return false; }
[[gnu::weak]] const char *S_MusicTrackName(int) { return nullptr; }
[[gnu::weak]] void S_RestartMusic(void) {}
// Wait for the music settings.
[[gnu::weak]] void I_OAL_BindVariables(void) {}
[[gnu::weak]] void I_MID_BindVariables(void) {}

// Wait for the OpenAL 3D module: it never opens, so the output stays silent
// when it is chosen.
[[gnu::weak]] int I_3D_InitSound(void) { return 0; }
[[gnu::weak]] int I_3D_ReinitSound(void) { return 0; }
[[gnu::weak]] int I_3D_AdjustSoundParams(const mobj_s *, const mobj_s *, sfxparams_t *) { return 0; }
[[gnu::weak]] void I_3D_UpdateSoundParams(int, const sfxparams_t *) {}
[[gnu::weak]] void I_3D_UpdateListenerParams(const mobj_s *) {}
[[gnu::weak]] int I_3D_StartSound(int, sfxinfo_t *, const sfxparams_t *) { return 0; }
// Wait for the PC-speaker module: likewise.
[[gnu::weak]] int I_PCS_InitSound(void) { return 0; }
[[gnu::weak]] int I_PCS_ReinitSound(void) { return 0; }
[[gnu::weak]] int I_PCS_CacheSound(sfxinfo_t *) { return 0; }
[[gnu::weak]] int I_PCS_AdjustSoundParams(const mobj_s *, const mobj_s *, sfxparams_t *) { return 0; }
[[gnu::weak]] void I_PCS_UpdateSoundParams(int, const sfxparams_t *) {}
[[gnu::weak]] int I_PCS_StartSound(int, sfxinfo_t *, const sfxparams_t *) { return 0; }
[[gnu::weak]] void I_PCS_StopSound(int) {}
[[gnu::weak]] int I_PCS_SoundIsPlaying(int) { return 0; }
[[gnu::weak]] void I_PCS_ShutdownSound(void) {}
[[gnu::weak]] void I_PCS_ShutdownModule(void) {}

// Wait for the options screens.
[[gnu::weak]] void MN_UpdateAdvancedSoundItems(int) {}
[[gnu::weak]] void MN_UpdateEqualizerItems(void) {}
