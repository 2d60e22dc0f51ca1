// The automap's lumps for tests and fuzz seeds (see amapdef_builder.h).

#include "support/amapdef_builder.h"

namespace kvtest
{

// Supplies fixed automap input built in memory: one JSON text of line shapes and ten digit lumps,
// with nothing read from disk or kept between calls.
std::string SampleAmapDefData()
{
    // Adjacent raw literals join into one string, so the commas between pieces have to stay inside
    // them.
    return R"({"player": {"lines": [{"x1": -1, "y1": 0, "x2": 1, "y2": 0},)"
           R"( {"x1": 1, "y1": 0, "x2": 0.5, "y2": 0.5}, {"x1": 1, "y1": 0, "x2": 0.5, "y2": -0.5}]},)"
           R"( "player_cheat": {"lines": [{"x1": 1, "y1": 0, "x2": -1, "y2": 1}, {"x1": -1, "y1": 1, "x2": -0.5, "y2": 0},)"
           R"( {"x1": -0.5, "y1": 0, "x2": -1, "y2": -1}, {"x1": -1, "y1": -1, "x2": 1, "y2": 0}]},)"
           R"( "thing": {"lines": [{"x1": 1, "y1": 0, "x2": -1, "y2": 1}, {"x1": -1, "y1": 1, "x2": -1, "y2": -1},)"
           R"( {"x1": -1, "y1": -1, "x2": 1, "y2": 0}]},)"
           R"( "key": {"lines": [{"x1": -1, "y1": 0, "x2": 1, "y2": 0}, {"x1": 1, "y1": 0, "x2": 1, "y2": -0.5}]}})";
}

std::vector<Lump> MarkDigitLumps()
{
    std::vector<Lump> lumps;
    for (int d = 0; d < 10; d++)
    {
        // The 24 colours fill 4 x 6 pixels; digit 3 gives AMMNUM3 in colour 203.
        lumps.push_back({"AMMNUM" + std::to_string(d), MakePatch(4, 6, std::vector<int>(24, 200 + d))});
    }
    return lumps;
}

} // namespace kvtest
