// Stand-ins for audio entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "audio/i_music.h"
#include "audio/i_sound.h"
#include "audio/s_sound.h"
#include "core/m_config.h"

namespace
{
void NoMusicCall(void) {}
const char **NoDevices(void) { return nullptr; }
const char *NoFormat(void) { return "Unknown"; }
bool NoInitStream(int) { return false; }
bool NoOpenStream(void *, int, int *, int *, int *) { return false; }
int NoFillStream(void *, int) { return 0; }
void NoPlayStream(bool) {}
} // namespace
// Wait for the OPL emulation stream: it never starts, so it never takes a song.
[[gnu::weak]] extern const stream_module_t stream_opl_module = {
    NoInitStream, NoOpenStream, NoFillStream, NoPlayStream, NoMusicCall, NoMusicCall,
    NoDevices, NoMusicCall, NoFormat,
};

// Wait for the options screens.
[[gnu::weak]] void MN_UpdateAdvancedSoundItems(int) {}
[[gnu::weak]] void MN_UpdateEqualizerItems(void) {}
