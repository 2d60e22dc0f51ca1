// A private home for one run of the game program (see game_home.h).

#include "support/game_home.h"

#include <cstdlib>
#include <filesystem>
#include <string>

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
        // The translucency maps, seconds of work for every start of the
        // sanitizer build, are kept for the test's other runs as the game
        // keeps them between its own: the homes of one test process share
        // a cache folder of its run home (gone with it).  The game writes
        // each map under a temporary name and renames it, so runs at the
        // same time share it safely.
        if (const char *run_home = getenv("KV_TEST_RUN_HOME"); run_home != nullptr && run_home[0] != '\0')
        {
            const std::string shared = std::string(run_home) + "/game-tranmaps";
            std::filesystem::create_directories(shared);
            std::filesystem::create_directory_symlink(shared, dir.path + "/data/kestro-vark/tranmaps");
        }
    }
}

} // namespace kvtest
