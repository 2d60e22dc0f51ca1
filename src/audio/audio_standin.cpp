// Entry points of the audio module called by the program frame.  The audio
// module is not built yet: each does nothing until its real definition
// replaces it.
#include "audio/s_sound.h"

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
