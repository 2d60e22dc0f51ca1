// Fuzzes the MPEG audio stream: the input is offered to the module as a
// song lump is, and when it is taken it is decoded for a few requests
// (looping or not by the input's last bit, so that the rewind at the end
// runs too), its format named and closed.  Any bytes must give a song or a
// refusal, never a crash or a read out of bounds.

#include <cstddef>
#include <cstdint>

#include "audio/i_music.h"
#include "core/i_system.h"
#include "fuzz_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    kvfuzz::PlayModuleInput(stream_mp3_module, data, size);
    return 0;
}
