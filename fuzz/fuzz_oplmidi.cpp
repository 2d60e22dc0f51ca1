// Fuzzes the FM music player: the input is opened as a song (MIDI, or MUS
// through the converter) on the OPL stream module over two emulated chips
// with a full instrument bank, played looping or not, and rendered for
// about two thirds of a second.  Any bytes must give a song or a refusal,
// and any song must play without a crash, a read out of bounds, a hang or
// a leak: data bytes beyond 7 bits, tempo changes of any length or value,
// huge delta times, thousands of tracks against the callback queue.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/i_music.h"
#include "audio/opl_driver.h"
#include "fuzz_harness.h"

namespace
{

void PutLE32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A bank whose instruments differ: double voices, fixed notes, additive
// connections, feedback and base note offsets all appear.
std::vector<uint8_t> MakeBank(void)
{
    std::vector<uint8_t> bank(8 + 175 * 36, 0);
    std::memcpy(bank.data(), "#OPL_II#", 8);
    for (size_t i = 0; i < 175; ++i)
    {
        uint8_t *p = &bank[8 + i * 36];
        p[0] = static_cast<uint8_t>((i % 3 == 0 ? 0x04 : 0) | (i % 5 == 0 ? 0x01 : 0));
        p[2] = static_cast<uint8_t>(i * 7);
        p[3] = static_cast<uint8_t>(i % 128);
        for (int v = 0; v < 2; ++v)
        {
            uint8_t *voice = p + 4 + 16 * v;
            voice[0] = static_cast<uint8_t>(0x20 | (i & 0xCF));
            voice[1] = static_cast<uint8_t>(0xF0 | (i & 0x0F));
            voice[2] = static_cast<uint8_t>(i * 13);
            voice[3] = static_cast<uint8_t>(i & 7);
            voice[4] = static_cast<uint8_t>(i << 6);
            voice[5] = static_cast<uint8_t>(i % 64);
            voice[6] = static_cast<uint8_t>(i & 0x0F);
            voice[7] = 0x21;
            voice[8] = 0xF2;
            voice[9] = static_cast<uint8_t>(i * 3);
            voice[10] = static_cast<uint8_t>((i >> 3) & 7);
            voice[11] = static_cast<uint8_t>(i << 6);
            const auto offset = static_cast<int16_t>(static_cast<int>(i % 97) - 48);
            std::memcpy(voice + 14, &offset, 2);
        }
    }
    return bank;
}

// A one-lump PWAD.
std::vector<uint8_t> MakeWad(const char *name, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> wad = {'P', 'W', 'A', 'D'};
    PutLE32(wad, 1);
    PutLE32(wad, static_cast<uint32_t>(12 + data.size()));
    wad.insert(wad.end(), data.begin(), data.end());
    PutLE32(wad, 12);
    PutLE32(wad, static_cast<uint32_t>(data.size()));
    char padded[8] = {};
    std::strncpy(padded, name, 8);
    wad.insert(wad.end(), padded, padded + 8);
    return wad;
}

bool StartStream(void)
{
    const std::vector<uint8_t> wad = MakeWad("GENMIDI", MakeBank());
    const std::string path = kvfuzz::TempPath("genmidi.wad");
    kvfuzz::WriteInput(path, wad.data(), wad.size());
    if (!W_AddPath(path.c_str()))
    {
        return false;
    }
    W_InitMultipleFiles();
    num_opl_chips = 2;
    return stream_opl_module.InitStream(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    static const bool started = StartStream();
    if (!started)
    {
        __builtin_trap();
    }

    std::vector<uint8_t> copy(data, data + size);
    int format = 0, rate = 0, frame_size = 0;
    if (stream_opl_module.OpenStream(copy.data(), static_cast<int>(copy.size()), &format, &rate, &frame_size))
    {
        std::vector<int16_t> buffer(2 * 4096);
        stream_opl_module.PlayStream(size & 1);
        for (int i = 0; i < 8; ++i)
        {
            if (stream_opl_module.FillStream(buffer.data(), 4096) != 4096)
            {
                __builtin_trap();
            }
        }
        stream_opl_module.CloseStream();
    }
    return 0;
}
