// Fuzzes the reading of sampled music: the loop-point scan over FLAC
// metadata and Ogg pages, the loop-point time syntax, and opening and
// decoding a few requests through the sampled stream module with whatever
// loop points the data names.  Any bytes must give a song or a refusal,
// never a crash or a read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sndfile.h>

#include "audio/i_music.h"
#include "audio/i_sndstream.h"
#include "core/i_system.h"
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;

    int64_t start = 0, end = 0;
    ScanLoopPoints(data, size, SF_FORMAT_FLAC, 44100, &start, &end);
    ScanLoopPoints(data, size, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, &start, &end);
    ParseVorbisComments(data, size, 48000, &start, &end);
    const std::string text(reinterpret_cast<const char *>(data), size < 64 ? size : 64);
    ParseVorbisTime(44100, text.c_str());

    kvfuzz::PlayStreamSong(stream_snd_module, data, size, size & 1, 8);
    return 0;
}
