// The self-ending level for network games (see exit_level_net.h).

#include "support/exit_level_net.h"

namespace kvtest
{

// Makes one small picture for each of the 23 frames A to W and passes them to the exit level
// builder as extra lumps.
std::vector<Lump> PlayerSpriteLumps()
{
    std::vector<Lump> lumps = {{"S_START", {}}};
    for (char frame = 'A'; frame <= 'W'; frame++)
    {
        // Rotation 0 serves every viewing angle.
        lumps.push_back({std::string("PLAY") + frame + "0", MakePatch(4, 8, std::vector<int>(32, 112), 2, 8)});
    }
    lumps.push_back({"S_END", {}});
    return lumps;
}

std::vector<uint8_t> BuildNetExitLevelWad(int starts)
{
    return BuildExitLevelWad("MAP01", starts, PlayerSpriteLumps());
}

} // namespace kvtest
