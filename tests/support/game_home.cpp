// A private home for one run of the game program (see game_home.h).

#include "support/game_home.h"

#include <filesystem>

namespace kvtest
{

GameHome::GameHome(bool with_package)
{
    env = {"HOME=" + dir.path,
           "XDG_DATA_HOME=" + dir.path + "/data",
           "XDG_CONFIG_HOME=" + dir.path + "/config",
           "SDL_VIDEODRIVER=dummy",
           "SDL_AUDIODRIVER=dummy",
           "VARKWADDIR=",
           "VARKWADPATH="};
    if (with_package)
    {
        std::filesystem::create_directories(dir.path + "/data/kestro-vark");
        std::filesystem::copy_file(Pk3Path(), dir.path + "/data/kestro-vark/kestro-vark.pk3");
    }
}

} // namespace kvtest
