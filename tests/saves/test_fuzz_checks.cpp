// The save and archive fuzz targets take what the game writes: a save the
// game writes of the crowded level, with a hundred thinkers of every kind,
// things of every type, a thing in the last row of the state table and the
// levels the player finished before, passes the checks both targets run on
// their input (the load's checks of the file against the game's level
// directory and the level its arrays ask for; the archive read into that
// level and written out again).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/js_json.h"
#include "frame/d_main.h"
#include "saves/g_load.h"
#include "state/p_info.h"
#include "state/p_records.h"
#include "support/crowded_level.h"
#include "support/definition_tables.h"
#include "support/json_tree.h"
#include "support/made_up_level.h"
#include "support/save_level.h"

namespace
{

class FuzzChecks : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        D_FreeDefinitionTables();
        QSPH_Reset();
        verbosity = saved_verbosity_;
    }

    print_level_t saved_verbosity_ = PRINT_ALWAYS;
};

TEST_F(FuzzChecks, SaveOfAHundredThinkersOfEveryKindPassesTheSaveTargetsChecks)
{
    std::vector<uint8_t> file;
    std::string archive;
    {
        kvtest::CrowdedLevel level(NUM_ORIGINAL_MOBJTYPES, 100);
        const kvtest::VisitedLevels visited;
        file = level.Save();
        archive = kvtest::ArchiveText();
    }
    ASSERT_FALSE(file.empty()) << "the game did not write the save";

    json_t *root = JS_OpenString(archive.data(), archive.size());
    ASSERT_NE(root, nullptr);
    json_iter_t players = JS_ArrayIterator(JS_GetObject(root, "players"));
    std::map<int, int> kinds;
    std::set<int> types, states;
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "thinkers"));
    while (const json_t *record = JS_IterNext(&it))
    {
        const int kind = JS_GetIntegerValue(record, "class");
        ++kinds[kind];
        if (kind <= 1)
        {
            const json_t *thing = JS_GetObject(record, "thinker");
            types.insert(JS_GetIntegerValue(thing, "type"));
            states.insert(JS_GetIntegerValue(thing, "state"));
        }
    }
    for (int kind = 0; kind < NUMTHINKERKINDS; ++kind)
    {
        EXPECT_GE(kinds[kind], 100) << "kind " << kind;
    }
    // Every type but the dead lost soul, whose spawn state ends in its
    // removal.
    for (int type = 0; type < num_mobj_types; ++type)
    {
        EXPECT_EQ(types.count(type), type != MT_DeadLostSoul) << "type " << type;
    }
    EXPECT_TRUE(states.count(num_states - 1));

    EXPECT_EQ(JS_ArrayLength(JS_GetObject(JS_IterNext(&players), "visitedlevels")), 2u);
    JS_CloseOptions(-1);
    EXPECT_EQ(kvtest::TargetsRefusal(file.data(), file.size(), archive), "");
    // Without a level directory the game has no room for a visited level.
    EXPECT_NE(kvtest::CheckSaveFile(file.data(), file.size()).find("visitedlevels"), std::string::npos);
}

// The made-up level gives a line a back side when its flags mark it
// two-sided, as the game's levels have them: a one-sided line whose record
// gives a back side is refused by both targets, the save's checks and the
// archive's read.
TEST_F(FuzzChecks, AOneSidedLineWithABackSideIsRefusedByBothTargets)
{
    std::vector<uint8_t> file;
    std::string archive;
    {
        kvtest::CrowdedLevel level(1, 1);
        file = level.Save();
        archive = kvtest::ArchiveText();
    }
    ASSERT_FALSE(file.empty()) << "the game did not write the save";
    size_t length = 0;
    byte *unwrapped = G_UnwrapSave(file.data(), file.size(), &length);
    const std::string save_text = unwrapped ? std::string(reinterpret_cast<const char *>(unwrapped), length)
                                            : std::string(file.begin(), file.end());
    std::free(unwrapped);

    // The first one-sided line of each text gets its front side as a back
    // side too.
    int one_sided = 0, two_sided = 0;
    auto give_back_side = [&](const std::string &text) {
        kvtest::JsonNode root = kvtest::ParseJson(text);
        one_sided = two_sided = 0;
        bool given = false;
        for (kvtest::JsonNode &line : root["lines"].elements)
        {
            const bool two = (line["flags"].integer & ML_TWOSIDED) != 0;
            (two ? two_sided : one_sided)++;
            if (!two && !given)
            {
                line["sides"][1] = line["sides"][0];
                given = true;
            }
        }
        return kvtest::WriteJson(root);
    };
    const std::string damaged_save = give_back_side(save_text);
    const std::string damaged_archive = give_back_side(archive);
    ASSERT_GT(one_sided, 0);
    ASSERT_GT(two_sided, 0);

    const std::string refusal = kvtest::TargetsRefusal(reinterpret_cast<const uint8_t *>(damaged_save.data()),
                                                       damaged_save.size(), damaged_archive);
    EXPECT_NE(refusal.find("the save: "), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("the world: "), std::string::npos) << refusal;
    size_t times = 0;
    for (size_t at = refusal.find("the line has no back side"); at != std::string::npos;
         at = refusal.find("the line has no back side", at + 1))
    {
        ++times;
    }
    EXPECT_EQ(times, 2u) << refusal;
}

} // namespace
