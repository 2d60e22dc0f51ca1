// Stand-ins for audio entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "audio/i_music.h"
#include "audio/i_sound.h"
#include "audio/s_sound.h"
#include "core/m_config.h"

// Wait for the native MIDI module: it has no device and takes no song, so
// the player choice never lands on it.
namespace
{
bool NoInitMusic(int) { return false; }
void NoMusicCall(void) {}
void NoVolume(int) {}
void NoSongCall(void *) {}
void *NoRegisterSong(void *, int) { return nullptr; }
void NoPlaySong(void *, bool) {}
const char **NoDevices(void) { return nullptr; }
midiplayertype_t NoPlayerType(void) { return MIDI_PLAYER_NONE; }
const char *NoFormat(void) { return "Unknown"; }
} // namespace
[[gnu::weak]] extern const music_module_t music_mid_module = {
    NoInitMusic, NoMusicCall, NoVolume, NoSongCall, NoSongCall, NoRegisterSong, NoPlaySong,
    NoSongCall, NoSongCall, NoDevices, NoMusicCall, NoPlayerType, NoFormat,
};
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
