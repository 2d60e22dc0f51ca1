// Fuzz target: the sample cache's decoding of a sound lump (the game's
// digital format, or anything libsndfile reads) and the rumble envelope of
// what it decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/i_oalsound.h"
#include "core/i_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here
    oal_sample_t sample;
    const int looping = size > 0 && (data[size - 1] & 1);
    if (I_OAL_DecodeSound(data, size, "DSFUZZ", looping, &sample) && sample.rate <= 96000)
    {
        sfxinfo_t row{};
        I_OAL_MakeRumble(&row, sample.format, sample.bytes.data(), static_cast<int>(sample.bytes.size()), sample.rate);
        free(row.rumble_low);
        free(row.rumble_high);
    }
    return 0;
}
