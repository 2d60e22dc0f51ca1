// Synchronised random numbers.

#include "core/m_random.h"

rng_t rng;
int rng_override = -1;
int wrndindex;

// The game flow's clock and compatibility level, which every draw depends
// on.  They live here, beside the generator that reads them; the game flow
// sets them.
int demo_version = 109;
int demo_insurance = 0;
int gametic = 0;
int sarn_basetic;

// clang-format off
const byte rndtable[256] = {
    0, 8, 109, 220, 222, 241, 149, 107, 75, 248, 254, 140, 16, 66, 74, 21,
    211, 47, 80, 242, 154, 27, 205, 128, 161, 89, 77, 36, 95, 110, 85, 48,
    212, 140, 211, 249, 22, 79, 200, 50, 28, 188, 52, 140, 202, 120, 68, 145,
    62, 70, 184, 190, 91, 197, 152, 224, 149, 104, 25, 178, 252, 182, 202, 182,
    141, 197, 4, 81, 181, 242, 145, 42, 39, 227, 156, 198, 225, 193, 219, 93,
    122, 175, 249, 0, 175, 143, 70, 239, 46, 246, 163, 53, 163, 109, 168, 135,
    2, 235, 25, 92, 20, 145, 138, 77, 69, 166, 78, 176, 173, 212, 166, 113,
    94, 161, 41, 50, 239, 49, 111, 164, 70, 60, 2, 37, 171, 75, 136, 156,
    11, 56, 42, 146, 138, 229, 73, 146, 77, 61, 98, 196, 135, 106, 63, 197,
    195, 86, 96, 203, 113, 101, 170, 247, 181, 113, 80, 250, 108, 7, 255, 237,
    129, 226, 79, 107, 112, 166, 103, 241, 24, 223, 239, 120, 198, 58, 60, 82,
    128, 3, 184, 66, 143, 224, 145, 224, 81, 206, 163, 45, 63, 90, 168, 114,
    59, 33, 159, 95, 28, 139, 123, 98, 125, 196, 15, 70, 194, 253, 54, 14,
    109, 226, 71, 17, 161, 93, 186, 87, 244, 138, 20, 52, 123, 251, 26, 36,
    17, 46, 52, 231, 232, 76, 31, 221, 84, 37, 216, 165, 212, 106, 197, 242,
    98, 43, 39, 175, 254, 145, 190, 84, 118, 222, 187, 136, 120, 163, 236, 249,
};
// clang-format on

namespace {

constexpr random_class_t pr_shared_seed = 49; // seed of every class without demo insurance

} // namespace

int P_Random(random_class_t pr_class)
{
    if (rng_override >= 0)
    {
        return rng_override;
    }

    // Class numbers are fixed by the callers; keep a stray one inside the
    // seed table.
    const unsigned cls = unsigned(pr_class) & (NUMRANDOMCLASSES - 1);

    int index;
    uint64_t *seed;
    uint64_t addend;
    if (cls == pr_own_index)
    {
        rng.prndindex = (rng.prndindex + 1) & 0xff;
        index = rng.prndindex;
        seed = &rng.seeds[pr_own_index];
        addend = 2 * pr_own_index;
    }
    else
    {
        rng.rndindex = (rng.rndindex + 1) & 0xff;
        index = rng.rndindex;
        if (demo_insurance)
        {
            seed = &rng.seeds[cls];
            addend = 2 * uint64_t(cls);
        }
        else
        {
            seed = &rng.seeds[pr_shared_seed];
            addend = 2 * pr_shared_seed;
        }
    }

    // The seed advances in every mode.
    const uint64_t old = *seed;
    *seed = old * 1664525 + 221297 + addend;

    if (demo_version < 200)
    {
        return rndtable[index];
    }

    uint64_t r = old >> 20;
    if (demo_insurance)
    {
        // 7 * (gametic - sarn_basetic) as a wrapping signed 32-bit product.
        const uint32_t ticks = uint32_t(gametic) - uint32_t(sarn_basetic);
        const int32_t offset = int32_t(7u * ticks);
        r += uint64_t(int64_t(offset));
    }
    return int(r & 0xff);
}

int Quib_Random(void)
{
    if (rng_override >= 0)
    {
        return rng_override;
    }
    wrndindex = (wrndindex + 1) & 0xff;
    return rndtable[wrndindex];
}

void P_SeedRandom(uint64_t rngseed)
{
    uint64_t s = rngseed * 2 + 1;
    for (int i = 0; i < NUMSAVEDSEEDS; ++i)
    {
        s *= 69069;
        rng.seeds[i] = s;
    }
    rng.rndindex = 0;
    rng.prndindex = 0;
    wrndindex = 0;
}
