// Builders of finale definition lumps and pictures (see finale_builder.h).
#include "support/finale_builder.h"

#include "support/sbardef_builder.h"

namespace kvtest
{

// Joins JSON text for finale lumps, from single frames up to a two-member cast, and makes the
// lumps that cast names. Text is pasted in unescaped, so callers must pass what is valid inside
// JSON. The lump names in SampleCastFinaleData and SampleCastLumps must stay matched.
std::string FinaleLump(const std::string &data)
{
    return JsonLump("finale", "1.0.0", data);
}

std::string FinaleFrame(const std::string &lump, const std::string &duration, int sound)
{
    return "{\"lump\": \"" + lump + "\", \"duration\": " + duration + ", \"sound\": " + std::to_string(sound) + "}";
}

std::string SampleCastFinaleData()
{
    // Durations are in seconds. At 35 tics a second 0.06 is 2.1 tics, 0.09 is 3.15 and 0.03 is
    // 1.05, a little over the whole number wanted.
    return "{\"type\": 2, \"music\": \"D_CAST\", \"background\": \"CASTBG\", \"musicloops\": true,"
           " \"castrollcall\": {\"castanims\": ["
           "{\"name\": \"CC_ZOMBIE\", \"alertsound\": 36, \"aliveframes\": [" +
           FinaleFrame("CASTA0", "0.06", 0) + ", " + FinaleFrame("CASTB0", "0.09", 1) + "], \"deathframes\": [" +
           FinaleFrame("CASTC0", "0.03", 2) + ", " + FinaleFrame("CASTD0", "0.03", 0) +
           "]},"
           "{\"name\": \"CC_IMP\", \"alertsound\": 39, \"aliveframes\": [" +
           FinaleFrame("CASTE0", "0.03", 0) + "], \"deathframes\": [" + FinaleFrame("CASTF0", "0.03", 0) +
           "]}]}}";
}

std::vector<Lump> SampleCastLumps()
{
    std::vector<Lump> lumps = {
        {"D_CAST", Bytes("MUS\x1a")},
        {"CASTBG", SolidPicture(320, 200, 5)},
        {"S_START", {}},
    };
    const char *frames[] = {"CASTA0", "CASTB0", "CASTC0", "CASTD0", "CASTE0", "CASTF0"};
    int colour = 40;
    for (const char *name : frames)
    {
        // The colours run from 40 to 45, so each frame differs in its pixels.
        lumps.push_back({name, SolidPicture(8, 8, colour++)});
    }
    lumps.push_back({"S_END", {}});
    return lumps;
}

} // namespace kvtest
