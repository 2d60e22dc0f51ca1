// Fuzzes the native MIDI player and its event processors: the first byte
// chooses the compatibility level, reset type, fallback, volume method and
// looping; the rest is the song (MIDI or MUS).  The song is stepped through
// the player on a clock that jumps ahead whenever the player would sleep,
// and every message it sends is checked: a channel message carries only
// data bytes after its status byte, a SysEx starts with 0xF0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/i_midimusic.h"
#include "audio/i_music.h"
#include "core/i_system.h"
#include "core/i_timer.h"

using namespace midi_native;

namespace
{

uint64_t fake_counter;

uint64_t Counter(void)
{
    return fake_counter;
}

uint64_t Frequency(void)
{
    return 1000000;
}

bool listed;

bool SinkInit(void)
{
    if (!listed)
    {
        MID_AddPort("Fuzz", 0, 128);
        listed = true;
    }
    return true;
}
void SinkCleanup(void) {}
bool SinkOpen(int)
{
    return true;
}
void SinkSend(const uint8_t *bytes, unsigned length)
{
    if (length == 0)
    {
        return;
    }
    if (bytes[0] == 0xF0)
    {
        return;
    }
    if (bytes[0] < 0x80 || bytes[0] >= 0xF0 || length > 3)
    {
        __builtin_trap();
    }
    for (unsigned i = 1; i < length; ++i)
    {
        if (bytes[i] & 0x80)
        {
            __builtin_trap();
        }
    }
}
const midi_output_t sink = {SinkInit, SinkCleanup, SinkOpen, SinkSend};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    verbosity = PRINT_ALWAYS; // refusals are expected here
    static bool started = false;
    if (!started)
    {
        I_PerformanceCounter = Counter;
        I_PerformanceFrequency = Frequency;
        fake_counter = 1;
        MID_SetOutput(&sink);
        started = true;
    }
    const uint8_t b = data[0];
    midi_complevel = b % 3;
    midi_reset_type = (b >> 2) & 3;
    midi_ctf = (b >> 4) & 1;
    midi_sysex_volume = (b >> 5) & 1;
    midi_reset_delay = 0;
    midi_gain = 0;

    if (!music_mid_module.InitMusic(0))
    {
        __builtin_trap();
    }
    music_mid_module.SetMusicVolume(15);
    std::vector<uint8_t> song_bytes(data + 1, data + size);
    void *handle = music_mid_module.RegisterSong(song_bytes.data(), static_cast<int>(song_bytes.size()));
    if (handle)
    {
        song.looping = (b >> 6) & 1;
        midi_state = MIDI_STATE_STARTUP;
        for (int pass = 0; pass < 20000 && midi_state != MIDI_STATE_STOPPED; ++pass)
        {
            if (MID_PlayerPass())
            {
                fake_counter += 50000; // 50 ms
            }
        }
        music_mid_module.UnRegisterSong(handle);
    }
    music_mid_module.ShutdownMusic();
    return 0;
}
