// The save writer: the text it writes is the text its earlier version wrote
// for the same game, value for value, whether the records' values are read
// on this thread or on the worker pool.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_random.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/p_info.h"
#include "support/crowded_level.h"
#include "support/definition_tables.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/made_up_level.h"
#include "support/save_game.h"
#include "support/test_env.h"
#include "world/p_map.h"
#include "world/p_setup.h"
#include "world/p_trace.h"

namespace test_save_writer
{

namespace
{

std::string Fixture(const char *name)
{
    return std::string(getenv("KV_TEST_SOURCE_DIR")) + "/tests/saves/" + name;
}

std::string TextOf(const std::vector<uint8_t> &file)
{
    size_t length = 0;
    byte *text = G_UnwrapSave(file.data(), file.size(), &length);
    std::string out = text ? std::string(reinterpret_cast<const char *>(text), length) : std::string();
    std::free(text);
    return out;
}

// The members of the text's root object: each key and its value's text as
// written.
std::vector<std::pair<std::string, std::string>> RootMembers(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> members;
    size_t at = 1;
    while (at < text.size() && text[at] == '"')
    {
        const size_t key_end = text.find('"', at + 1);
        const std::string key = text.substr(at + 1, key_end - at - 1);
        const size_t value = key_end + 2;
        int depth = 0;
        bool quoted = false;
        size_t end = value;
        for (; end < text.size(); ++end)
        {
            const char c = text[end];
            if (quoted)
            {
                if (c == '\\')
                {
                    ++end;
                }
                quoted = c != '"';
                continue;
            }
            if (c == '"')
            {
                quoted = true;
            }
            else if (c == '{' || c == '[')
            {
                ++depth;
            }
            else if ((c == '}' || c == ']') && depth-- == 0)
            {
                break;
            }
            else if (c == ',' && depth == 0)
            {
                break;
            }
        }
        members.emplace_back(key, text.substr(value, end - value));
        at = end + 1;
    }
    return members;
}

// Where two texts first differ, with a little of each; "" when they do not.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
    {
        ++i;
    }
    if (i == a.size() && i == b.size())
    {
        return "";
    }
    const size_t from = i > 40 ? i - 40 : 0;
    return "at byte " + std::to_string(i) + ": \"" + a.substr(from, 80) + "\" against \"" + b.substr(from, 80) + "\"";
}

} // namespace

// saved-crowd.dsg: the save of the crowded level (every thing type, four
// thinkers of every other kind, two levels visited) as the writer that
// built the document value by value wrote it, at commit 67feaab.  Made by
// this test with KV_MAKE_SAVE_FIXTURES=1 there.  The writer now writes the
// same text; a key a later version adds to the root may come between the
// stored ones.
TEST(SaveWriter, WritesTheTextOfTheEarlierWriterValueForValue)
{
    // The game as a level's play has it, whatever the tests before left.
    kvtest::SavedGameFlags flags;
    kvtest::KeptInts tics({&gametic, &sarn_basetic, &totalleveltimes, &max_kill_requirement, &complete_milestones});
    gamestate = GAMESTATE_LEVEL;
    gameaction = GAMEACTION_NONE;
    paused = menuactive = netgame = demoplayback = demorecording = casual_play = 0;
    consoleplayer = displayplayer = 0;
    gametic = sarn_basetic = totalleveltimes = max_kill_requirement = complete_milestones = 0;
    // The seed and the last line opening and trace as the program starts
    // with them: the crowd's play sets neither.
    const uint64_t seed = rngseed;
    const divline_t last_trace = trace;
    kvtest::KeptInts opening({&opentop, &openbottom, &openrange, &lowfloor});
    rngseed = 1993;
    trace = divline_t{};
    opentop = openbottom = openrange = lowfloor = 0;
    std::vector<uint8_t> file;
    {
        kvtest::DefinitionTablesScope tables;
        kvtest::CrowdedLevel level(NUM_ORIGINAL_MOBJTYPES, 4);
        const kvtest::VisitedLevels visited;
        file = level.Save();
    }
    rngseed = seed;
    trace = last_trace;
    ASSERT_FALSE(file.empty()) << "the game did not write the save";
    const std::string path = Fixture("saved-crowd.dsg");
    if (getenv("KV_MAKE_SAVE_FIXTURES"))
    {
        kvtest::WriteFile(path, file);
        return;
    }
    const std::string text = TextOf(file), stored = TextOf(kvtest::ReadFile(path));
    ASSERT_FALSE(stored.empty()) << path;
    const auto members = RootMembers(text), stored_members = RootMembers(stored);
    ASSERT_GT(stored_members.size(), 50u);
    size_t next = 0;
    for (const auto &[key, value] : stored_members)
    {
        while (next < members.size() && members[next].first != key)
        {
            ++next;
        }
        ASSERT_LT(next, members.size()) << key << " is missing or out of order";
        EXPECT_EQ(FirstDifference(members[next].second, value), "") << key;
        ++next;
    }
}

// The records are read on the worker pool in shares of a few hundred: the
// text is the one read on this thread alone, and of two values outside
// their rows the first in the text is the one named.
TEST(SaveWriter, RecordsReadOnTheWorkerPoolWriteTheSameTextAndNameTheFirstFault)
{
    kvtest::SaveGame game;
    std::vector<mobj_t *> crowd;
    for (int i = 0; i < 2000; ++i)
    {
        crowd.push_back(game.level->Spawn(16 + (i * 11) % 224, 16 + (i * 7) % 96, 1));
    }
    game.Save();
    const std::string alone = game.text;

    ASSERT_EQ(num_threads, 1u) << "no pool yet";
    cvar_worker_threads = 3;
    I_InitThreading();
    game.Save();
    const std::string pooled = game.text;
    crowd[1800]->movedir = 60;
    crowd[300]->movedir = 50;
    std::string path = game.path;
    DoSaveGame(path.data());
    const char *message = players[displayplayer].message;
    I_ShutdownThreading();
    cvar_worker_threads = -1;
    crowd[1800]->movedir = crowd[300]->movedir = 0;

    EXPECT_EQ(FirstDifference(pooled, alone), "");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message).find(".movedir: 50 is not a value the game has"), std::string::npos) << message;
}

} // namespace test_save_writer
