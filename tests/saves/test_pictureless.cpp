// Saves of levels whose things show a sprite without pictures in the
// loaded files load and play on: a save is checked against what a game can
// hold, not against the pictures of the files loaded now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "render/r_things.h"
#include "state/p_info.h"
#include "support/json_tree.h"
#include "support/save_game.h"
#include "support/save_level.h"

namespace
{

using kvtest::JsonNode;

// A save the game writes of a level whose things show a sprite without
// pictures in the files loaded now loads back to the saved play; a sprite
// or frame no game can hold is still refused.
TEST(PicturelessSave, ThingsOfASpriteWithoutPicturesLoad)
{
    kvtest::SaveGame game;
    spritedef_t *const saved_sprites = sprites;
    // Every sprite of the fixture's tables has a picture but the one its
    // things show.
    std::vector<spriteframe_t> frame(1);
    std::vector<spritedef_t> defs(size_t(num_sprites + NUM_ALT_SPRITES), spritedef_t{1, frame.data()});
    int shown = -1;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker)
            shown = reinterpret_cast<mobj_t *>(th)->sprite;
    }
    ASSERT_GE(shown, 0);
    defs[size_t(shown)] = spritedef_t{0, nullptr};
    sprites = defs.data();

    game.Save();
    game.level->RunTics(10);
    EXPECT_EQ(game.Load(game.file), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    game.level->RunTics(10);

    // The first thing record of the save.
    size_t first = 0;
    while (game.root["thinkers"][first]["class"].integer != 0)
        ++first;
    struct Row
    {
        const char *label;
        const char *key;
        int64_t value;
        bool loads;
    };
    const Row rows[] = {
        {"a frame past the frames of any sprite", "frame", 28, true},
        {"a full-bright frame", "frame", 0x8000 | 3, true},
        {"a frame with bits beyond the frame bits", "frame", 0x10000, false},
        {"a negative frame", "frame", -1, false},
        {"a sprite past the sprite table", "sprite", num_sprites, false},
        {"a negative sprite", "sprite", -1, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        JsonNode root = game.root;
        root["thinkers"][first]["thinker"][row.key] = JsonNode::Int(row.value);
        if (row.loads)
        {
            EXPECT_EQ(game.LoadTree(root), 1) << kvtest::SaveGame::Prompt();
        }
        else
        {
            EXPECT_EQ(game.LoadTree(root), 0);
            EXPECT_NE(kvtest::SaveGame::Prompt().find(std::string(row.key) + ": Wrong index: "
                                                      + std::to_string(row.value)),
                      std::string::npos)
                << kvtest::SaveGame::Prompt();
        }
    }
    sprites = saved_sprites;
}

} // namespace
