// Loaded games and the configuration file: a save changes what the game
// uses now (the automap's follow mode, the game options), never a byte of
// the configuration file the program writes at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "saves/g_demo.h"
#include "render/r_data.h"
#include "saves/g_save.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "support/binsave_builder.h"
#include "support/kept_settings.h"
#include "support/save_game.h"

namespace
{

using kvtest::JsonNode;
using kvtest::SaveGame;

TEST(ConfigKept, NoLoadedGameChangesTheConfigurationFile)
{
    // The configuration's defaults and the loads below set the settings the
    // tests after this one would play by: they get back those they had.
    kvtest::KeptSettings settings;
    static kvtest::TempDir home;
    std::free(defaultfile);
    defaultfile = strdup(home.File("kestro-vark.cfg").c_str());
    M_LoadDefaults();
    AM_TakeConfiguredSettings();
    ASSERT_EQ(followplayer, 1);
    M_SaveDefaults();
    const std::vector<uint8_t> written = kvtest::ReadFile(defaultfile);
    ASSERT_FALSE(written.empty());

    SaveGame game;
    game.Save();
    struct Case
    {
        const char *what;
        void (*edit)(JsonNode &root);
        int follow;   // the follow mode the loaded game uses; -1: refused
    };
    static const Case cases[] = {
        {"save without its automap block", [](JsonNode &r) { r.Erase("automap"); }, -1},
        {"save with follow mode off", [](JsonNode &r) { r["automap"]["followplayer"] = JsonNode::Int(0); }, 0},
        {"save with other game options",
         [](JsonNode &r) {
             for (auto &[key, value] : r["gameoptions"].members)
             {
                 if (value.kind == JsonNode::INT && key != "rngseed")
                 {
                     value = JsonNode::Int(value.integer ? 0 : 1);
                 }
             }
         },
         1},
        {"save made walking under hanging bodies", [](JsonNode &r) { r["hangsolid"] = JsonNode::Int(1); }, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonNode root = game.root;
        c.edit(root);
        ASSERT_EQ(game.LoadTree(root), c.follow >= 0 ? 1 : 0) << SaveGame::Prompt();
        EXPECT_EQ(followplayer, c.follow >= 0 ? c.follow : 1) << "the save's follow mode is used now";
        M_SaveDefaults();
        EXPECT_EQ(kvtest::ReadFile(defaultfile), written);
        followplayer = 1;
    }

    // An older binary save carries the automap fields as well.
    const int textures = numtextures;
    numtextures = 4096;
    kvtest::BinSave binary;
    binary.episode = gameepisode;
    binary.map = gamemap;
    binary.signature = static_cast<uint64_t>(G_Signature(gameepisode, gamemap));
    binary.things.push_back({.x = 64 << 16, .y = 64 << 16, .type = 1, .player = 1});
    ASSERT_EQ(game.Load(kvtest::BuildBinarySave(binary)), 1) << SaveGame::Prompt();
    numtextures = textures;
    EXPECT_EQ(followplayer, 0);
    M_SaveDefaults();
    EXPECT_EQ(kvtest::ReadFile(defaultfile), written);
}

} // namespace
