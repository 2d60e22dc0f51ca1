// A save holds what plays and what that names, not every block the level's
// arenas ever handed out: after a burst of things that die, the next save
// is the size of one made before the burst, it loads into arenas that hold
// only its records, and the game plays on from it.  A freed thing the
// player still names as its last attacker (a pointer the game does not
// count) is held and comes back named.
#include <gtest/gtest.h>

#include <vector>

#include "actors/p_mobj.h"
#include "core/m_arena.h"
#include "state/d_state.h"
#include "support/save_game.h"
#include "world/p_maputl.h"

namespace test_live_records
{

namespace
{

using kvtest::SaveGame;

// Things spawned over the start room, then removed: freed on the next
// tics, with the touching-sector nodes they took.  The one in the middle
// hurt the player last.
constexpr int kBurst = 2000;

void Burst(SaveGame &game, int count)
{
    std::vector<mobj_t *> things;
    for (int i = 0; i < count; ++i)
    {
        things.push_back(game.level->Spawn(16 + (i * 37) % 224, 16 + (i * 53) % 96, 1));
    }
    players[0].attacker = things[static_cast<size_t>(count / 2)];
    for (mobj_t *mo : things)
    {
        P_RemoveMobj(mo);
    }
    game.level->RunTics(3);
}

int ArenaBlocks(const arena_t *arena)
{
    return arena->block_map->count;
}

TEST(LiveRecords, SaveAfterABurstHoldsTheLiveThingsAndPlaysOn)
{
    SaveGame game;
    game.Save();
    const size_t text_before = game.text.size();
    const size_t records_before = game.root["thinkers"].elements.size();
    const size_t nodes_before = game.root["msecnodes"].elements.size();

    Burst(game, kBurst);
    ASSERT_GE(static_cast<size_t>(ArenaBlocks(thinkers_arena)), records_before + kBurst) << "the level's peak";
    ASSERT_GE(static_cast<size_t>(ArenaBlocks(msecnodes_arena)), nodes_before + kBurst);
    const mobj_t *attacker = players[0].attacker;
    ASSERT_NE(attacker, nullptr);
    ASSERT_EQ(attacker->thinker.function, P_RemoveMobjThinkerDelayed);
    bool listed = false;
    for (const thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        listed |= th == &attacker->thinker;
    }
    ASSERT_FALSE(listed) << "the attacker's block is freed";

    game.Save();
    // The live records and the freed attacker, as many touching-sector
    // nodes as the live things touch: a thing record is some 1,200 bytes
    // of text, a node some 100.
    EXPECT_EQ(game.root["thinkers"].elements.size(), records_before + 1);
    EXPECT_LT(game.root["msecnodes"].elements.size(), nodes_before + 10);
    EXPECT_LT(game.text.size(), text_before + 2000) << "a text of " << game.text.size() << " bytes";
    EXPECT_EQ(game.root["headsecnode"].integer, -1) << "free nodes are all alike";
    const int64_t attacker_code = game.root["players"][0]["attacker"].integer;
    ASSERT_GE(attacker_code, 0);
    EXPECT_EQ(game.root["thinkers"][static_cast<size_t>(attacker_code)]["class"].integer, 1);

    // Play on from the save's moment, then from its load: the same.
    game.level->RunTics(35);
    const uint64_t played = kvtest::PlayDigest();
    ASSERT_EQ(game.Load(game.file), 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    EXPECT_EQ(static_cast<size_t>(ArenaBlocks(thinkers_arena)), game.root["thinkers"].elements.size())
        << "the loaded level holds the save's records only";
    EXPECT_EQ(static_cast<size_t>(ArenaBlocks(msecnodes_arena)), game.root["msecnodes"].elements.size());
    ASSERT_NE(players[0].attacker, nullptr);
    EXPECT_EQ(players[0].attacker->thinker.function, P_RemoveMobjThinkerDelayed);
    game.level->RunTics(35);
    EXPECT_EQ(kvtest::PlayDigest(), played);
}

} // namespace

} // namespace test_live_records
