// Fuzzes the reader of the intermission's background definitions and the
// timing of the animations it reads.  The input is the text of an
// INTERLEVEL lump, put in a WAD of its own; the definition read is shown
// on the leaving and the entering screen for a few hundred tics (without
// drawing) and released.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/i_system.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"
#include "screens/wi_stuff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("INTERLVL", data, size);
    static wminfo_t record;
    record = wminfo_t{};
    record.last = 4;
    record.next = 5;
    wi = wi_state_t{};
    wi.wbs = &record;
    kvfuzz::RunWithWad("interlevel.wad", wad, [&] {
        interlevel_t *definition = WI_ParseInterlevel("INTERLVL");
        if (!definition)
        {
            return;
        }
        wi.animation = static_cast<intermission_anims_t *>(std::calloc(1, sizeof(intermission_anims_t)));
        wi.animation->leaving = definition;
        wi.animation->entering = WI_ParseInterlevel("INTERLVL");
        for (const intermission_stage_t stage : {STAGE_STATS, STAGE_NEXT_LOCATION})
        {
            wi.state = stage;
            WI_initAnimatedBack(stage == STAGE_STATS);
            for (int tic = 0; tic < 300; tic++)
            {
                rng_override = (tic * 37) & 255;
                WI_updateAnimatedBack();
            }
        }
    });
    rng_override = -1;
    WI_FreeAnimation();
    wi = wi_state_t{};
    W_ResetDirectory();
    return 0;
}
