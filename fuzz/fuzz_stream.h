// The part the stream-music fuzz targets share: offering the input to one
// stream module as the music module offers a song lump, and playing what
// the module takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/i_music.h"

namespace kvfuzz
{

// Opens the data on the module from an exact copy (the modules read a lump
// in place); when the module takes it, plays up to `requests` requests of
// 4096 frames, looping or not, names its format and closes it.
inline void PlayStreamSong(const stream_module_t &module, const uint8_t *data, size_t size, bool looping,
                           int requests)
{
    std::vector<uint8_t> copy(data, data + size);
    int format = 0, rate = 0, frame_size = 0;
    if (!module.OpenStream(copy.data(), static_cast<int>(copy.size()), &format, &rate, &frame_size))
    {
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(frame_size) * 4096);
    module.PlayStream(looping);
    for (int i = 0; i < requests && module.FillStream(buffer.data(), 4096) > 0; ++i)
    {
    }
    module.MusicFormat();
    module.CloseStream();
}

// The whole run of a target over one module's decoding: the module started
// as the music start-up starts it (every input; a start keeps what an
// earlier one made), then the input played for up to 48 requests (about
// 4.5 seconds at 44100 Hz, past the end of the seed songs), looping when
// its last byte is odd.
inline void PlayModuleInput(const stream_module_t &module, const uint8_t *data, size_t size)
{
    if (module.InitStream(0))
    {
        PlayStreamSong(module, data, size, size > 0 && (data[size - 1] & 1), 48);
    }
}

} // namespace kvfuzz
