// The world archive on the fixture level of every record kind: the round
// trip (thing chains come back reversed, a second round trip restores the
// first archive exactly), the kinds it gives stopped and removed records,
// play after a load, the checking pass against damaged archives, the
// changed-line and changed-side lists, and the values a staged record of
// each table is counted as.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "saves/g_demo.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"
#include "support/json_tree.h"
#include "support/save_level.h"
#include "world/p_ambient.h"
#include "world/p_hitscan.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

namespace
{

using kvtest::JsonNode;

// A level loaded afresh with player 0 in the game, as the save loader
// leaves it before it reads the archive.
std::unique_ptr<kvtest::TicHarness> FreshLevel()
{
    auto h = kvtest::LoadSaveLevel(false);
    playeringame[0] = 1;
    return h;
}

// The archive with every "thinglist" array and blockmap cell reversed.
JsonNode ReverseChains(JsonNode root)
{
    // The tree is taken by value, so the caller's copy keeps its order and the result can be
    // compared with it. A chain [4, 7, 9] becomes [9, 7, 4], while an empty chain or one of a
    // single thing stays as it is. The rest of the tree is left alone, so a text match after this
    // call also proves that nothing but chain order changed.
    for (JsonNode &sector : root["sectors"].elements)
    {
        std::reverse(sector["thinglist"].elements.begin(), sector["thinglist"].elements.end());
    }
    for (JsonNode &cell : root["blocklinks"].elements)
    {
        std::reverse(cell.elements.begin(), cell.elements.end());
    }
    return root;
}

// The shared starting point of the tests below. SetUp loads the staged level and takes its digest
// and its archive text. A test then usually drops that level, loads the text into a fresh one and
// compares digests or a second archive text with the kept values.
class Archive : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The verbosity is a global, so the old value is kept here and put back in TearDown. That
        // also covers a test that raises it partway through.
        saved_verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        level_ = kvtest::LoadSaveLevel();
        // The digest and the archive are taken one after the other with no tic run between them,
        // so both describe the same moment of play.
        digest_ = kvtest::PlayDigest();
        archive_ = kvtest::ArchiveText();
    }
    void TearDown() override
    {
        level_.reset();
        // The active ceiling and lift lists are globals that the tests walk directly. They are
        // cleared here so that the next test does not start with nodes of this one.
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        verbosity = saved_verbosity_;
    }

    std::unique_ptr<kvtest::TicHarness> level_;
    uint64_t digest_ = 0;
    std::string archive_;
    print_level_t saved_verbosity_ = PRINT_ERROR;
};

TEST_F(Archive, RoundTripReversesChainsOnceAndRestoresPlayState)
{
    // Later checks send an archive through ParseJson and WriteJson before comparing it as text.
    // That is only fair if parsing and writing alone give back the same characters, so this is
    // settled first.
    EXPECT_EQ(kvtest::WriteJson(kvtest::ParseJson(archive_)), archive_) << "compact text, integers only";
    // The old level must be gone before the new one is loaded, as both work on the same globals.
    // With the assignment alone, FreshLevel would run first and the old harness would be destroyed
    // afterwards, on top of the newly loaded level.
    level_.reset();
    level_ = FreshLevel();
    // LoadArchiveText returns an empty string on success and a message on refusal, so a failure
    // here prints the reason. ASSERT ends the test, since the checks that follow mean nothing
    // without a loaded archive.
    ASSERT_EQ(kvtest::LoadArchiveText(archive_), "");
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
    const std::string second = kvtest::ArchiveText();
    // Guards the next check: if no chain held two things or more, reversing would change nothing
    // and the order of chains would go untested.
    EXPECT_NE(second, archive_) << "the fixture has chains of more than one thing";
    EXPECT_EQ(kvtest::WriteJson(ReverseChains(kvtest::ParseJson(archive_))), second);

    level_.reset();
    level_ = FreshLevel();
    // Loading the already reversed text turns the chains round once more: [4, 7, 9] went to [9, 7,
    // 4] and now returns to [4, 7, 9]. The third text must therefore equal the first without any
    // help from ReverseChains.
    ASSERT_EQ(kvtest::LoadArchiveText(second), "");
    EXPECT_EQ(kvtest::ArchiveText(), archive_);
}

// Trail puffs and flakes are things of their own chain, without a state:
// a save holding them loads and plays on as the game that made it.
TEST_F(Archive, VisualThingsComeBackAndPlayOn)
{
    const mobj_t *player = players[0].mo;
    ASSERT_NE(player, nullptr);
    mobj_t *puff = P_SpawnVisualMobj(player->x, player->y, player->z + 20 * FRACUNIT, 1);
    mobj_t *flake = P_SpawnVisualMobj(player->x + 16 * FRACUNIT, player->y, player->z + 40 * FRACUNIT, 8);
    ASSERT_TRUE(puff && flake);
    // The fixture's sprite table is shorter than the game's, which holds
    // the sprite a visual thing is given.
    puff->sprite = flake->sprite = 0;
    // With gravity off and a downward momentum of one map unit, the flake has a motion of its own
    // that the loaded game has to carry on in the same way.
    flake->flags |= MF_NOGRAVITY;
    flake->momz = -FRACUNIT;
    flake->alttics = 30;
    ASSERT_EQ(puff->state, nullptr);
    // Digest and text are taken before the two tics are run, and the second digest after them. The
    // loaded level is held against both: the first shows that the state came back, the second that
    // it also plays on alike.
    const uint64_t digest = kvtest::PlayDigest();
    const std::string text = kvtest::ArchiveText();
    // Short of the puff's next row (and its translucency).
    level_->RunTics(2);
    const uint64_t later = kvtest::PlayDigest();

    level_.reset();
    level_ = FreshLevel();
    ASSERT_EQ(kvtest::LoadArchiveText(text), "");
    EXPECT_EQ(kvtest::PlayDigest(), digest);
    level_->RunTics(2);
    EXPECT_EQ(kvtest::PlayDigest(), later);
}

TEST_F(Archive, StoppedRemovedAndPlaceholderRecordsComeBack)
{
    // This tree is the archive as it was written, before any load. It serves twice: for the class
    // numbers here, and for the written forms of single fields at the end of the test.
    JsonNode root = kvtest::ParseJson(archive_);
    const JsonNode &thinkers = root["thinkers"];
    // Holds the class of each record in archive order, so classes[i] belongs to record i of the
    // archive and, after the load, to entry i of the arena's table.
    std::vector<int> classes;
    for (const JsonNode &e : thinkers.elements)
    {
        // The elements are reached through a const reference, and the cast is there only to call
        // operator[] for a read.
        classes.push_back(static_cast<int>(const_cast<JsonNode &>(e)["class"].integer));
    }
    EXPECT_NE(std::find(classes.begin(), classes.end(), 8), classes.end()) << "stopped lift";
    EXPECT_NE(std::find(classes.begin(), classes.end(), 2), classes.end()) << "crusher in stasis";
    EXPECT_NE(std::find(classes.begin(), classes.end(), 1), classes.end()) << "removed, referenced monster";
    EXPECT_EQ(std::find(classes.begin(), classes.end(), 9), classes.end()) << "the finished lift, freed, is not held";
    EXPECT_EQ(root["platlist"].elements.size(), 1u) << "nor its freed node";

    level_.reset();
    level_ = FreshLevel();
    ASSERT_EQ(kvtest::LoadArchiveText(archive_), "");

    // The stopped lift is on the active list again, with the moving
    // function and its stasis status.
    int listed = 0;
    // The flag is ORed over the nodes, so one fitting node is enough to set it. Together with the
    // count of exactly one, it says that the only listed lift is the stopped one.
    bool stopped = false;
    for (platlist_t *node = activeplats; node; node = node->next)
    {
        ++listed;
        stopped |= node->plat->status == PLAT_IN_STASIS && node->plat->thinker.function == T_PlatRaiseAdapter;
    }
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(stopped);
    ASSERT_NE(activeceilings, nullptr);
    EXPECT_EQ(activeceilings->ceiling->thinker.function, T_MoveCeilingAdapter);

    // The removed monster: one record, still referenced by its chaser.
    mobj_t *removed = nullptr, *chaser = nullptr, *aimer = nullptr, *tagged = tidhash[200 % TIDHASHSIZE];
    ambient_t *ambient = nullptr;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        thinker_t *th = nullptr;
        // Records are allocated in archive order: walk the arena's table.
        void **table = M_ArenaTable(thinkers_arena);
        th = static_cast<thinker_t *>(table[i]);
        // The table is a separate allocation that the caller has to free. The record that th
        // points to belongs to the arena and stays valid after this.
        free(table);
        if (classes[i] == 1)
        {
            removed = reinterpret_cast<mobj_t *>(th);
        }
        // The address of dummy_mobj marks a target that is a placeholder and not a thing of the
        // level. It must be told apart from a real target, because both are non-null.
        if (classes[i] == 0 && reinterpret_cast<mobj_t *>(th)->target == &dummy_mobj)
        {
            aimer = reinterpret_cast<mobj_t *>(th);
        }
        // Leaves out things without a target and those aiming at the placeholder. If several
        // things fit, the last one in archive order is kept.
        if (classes[i] == 0 && reinterpret_cast<mobj_t *>(th)->target && reinterpret_cast<mobj_t *>(th)->target != &dummy_mobj)
        {
            chaser = reinterpret_cast<mobj_t *>(th);
        }
        if (classes[i] == 19)
        {
            ambient = reinterpret_cast<ambient_t *>(th);
        }
    }
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(chaser, nullptr);
    EXPECT_EQ(chaser->target, removed);
    // The count has to agree with the one pointer found above, the chaser's target.
    EXPECT_EQ(removed->thinker.references, 1);
    EXPECT_EQ(removed->thinker.function, P_RemoveMobjThinkerDelayed);
    ASSERT_NE(aimer, nullptr);
    // The OR of the three coordinates is zero only if each of them is zero, so one check covers
    // all three. Loading a reference to the placeholder must not write into the placeholder
    // itself.
    EXPECT_EQ(dummy_mobj.x | dummy_mobj.y | dummy_mobj.z, 0);
    EXPECT_EQ(dummy_mobj.flags, 0u);
    // The chain number is the remainder of the tid by the table size. Only the head of the chain
    // is looked at, so the thing with tid 200 has to be first in it.
    ASSERT_NE(tagged, nullptr) << "tid 200 is in chain 69";
    EXPECT_EQ(tagged->tid, 200);
    ASSERT_NE(ambient, nullptr);
    EXPECT_FLOAT_EQ(ambient->offset, 0.5f);
    EXPECT_EQ(ambient->recheck_tics, -1);
    EXPECT_EQ(ambient->source, tagged);
    EXPECT_EQ(markpointnum, 2);
    EXPECT_EQ(markpoints[0].color, 3);

    // The written forms of the placeholder, the offset and "no translucency".
    bool placeholder = false, offset = false, no_tranmap = false;
    for (JsonNode &e : root["thinkers"].elements)
    {
        JsonNode &record = e["thinker"];
        if (e["class"].integer == 0)
        {
            // References that are not an index are written as negative numbers, and -3 is the one
            // for dummy_mobj. The test for -1 below is on a percentage, where it stands for no
            // translucency.
            placeholder |= record["target"].integer == -3;
            no_tranmap |= record["gentranmap_pct"].integer == -1;
        }
        if (e["class"].integer == 19)
        {
            // The float offset is written in 16.16 fixed point, 0.5 * 65536 = 32768, which keeps
            // the archive to integers. The flag is assigned and not ORed, so the last record of
            // class 19 decides.
            offset = record["offset"].integer == 32768;
        }
    }
    EXPECT_TRUE(placeholder && offset && no_tranmap);
}

// Ceilings and lifts on their active lists, as the play code walks them.
std::pair<int, int> ListedMovers()
{
    // Returns ceilings first and lifts second. A null list head counts as zero, so two empty lists
    // give {0, 0}.
    int ceilings = 0, lifts = 0;
    for (const ceilinglist_t *node = activeceilings; node; node = node->next)
    {
        ++ceilings;
    }
    for (const platlist_t *node = activeplats; node; node = node->next)
    {
        ++lifts;
    }
    return {ceilings, lifts};
}

TEST_F(Archive, FinishedCeilingsAndLiftsStayOffTheirListsAfterALoad)
{
    // A ceiling lowers in the finished lift's sector and finishes too: the
    // save holds neither finished record nor its freed node, and a line of
    // their tag works after the load as it did after the save.
    line_t tagged = lines[0];
    // The line is a copy with a tag of its own, so the tag of the level's lines[0] is not changed.
    tagged.tag = 4;
    ASSERT_TRUE(EV_DoCeiling(&tagged, CEIL_LOWER_TO_FLOOR));
    // The run has to be long enough for the new ceiling to reach its end. The count below confirms
    // it: a ceiling still moving would be listed next to the crusher and give 2.
    level_->RunTics(200);
    ASSERT_EQ(ListedMovers(), std::make_pair(1, 1)) << "the crusher and the stopped lift";
    const std::string text = kvtest::ArchiveText();
    ASSERT_EQ(kvtest::ParseJson(text)["ceilinglist"].elements.size(), 1u);

    // The same lines worked after the save and after the load play alike.
    auto play = [&] {
        // Both return values and the digest go into one vector, so a single comparison covers
        // whether each action took effect and how the level then played. The lambda captures by
        // reference, so its second call runs the level loaded in between.
        std::vector<uint64_t> out{EV_CeilingCrushStop(&tagged) ? 1u : 0u};
        tagged.tag = 4;
        out.push_back(EV_DoPlat(&tagged, PLAT_PERPETUAL_RAISE, 0) ? 1u : 0u);
        level_->RunTics(100);
        out.push_back(kvtest::PlayDigest());
        return out;
    };
    // The text was taken before this first play, so the loaded level starts its own play from the
    // same moment.
    const std::vector<uint64_t> saved = play();
    level_.reset();
    level_ = FreshLevel();
    ASSERT_EQ(kvtest::LoadArchiveText(text), "");
    EXPECT_EQ(ListedMovers(), std::make_pair(1, 1));
    // This comparison must come before the second play, which moves the level on and would change
    // the text.
    EXPECT_EQ(kvtest::ArchiveText(), kvtest::WriteJson(ReverseChains(kvtest::ParseJson(text))))
        << "the held nodes keep their indexes";
    EXPECT_EQ(play(), saved);
}

TEST_F(Archive, ThinkerWithoutFunctionOnNoActiveListIsHeaderOnly)
{
    // Only a bare header is allocated. Archiving this record as a larger kind would read past its
    // end, so the function pointer has to be enough to tell that it has no body.
    thinker_t *bare = static_cast<thinker_t *>(M_ArenaAlloc(thinkers_arena, sizeof(thinker_t), 8));
    P_AddThinker(bare);
    // The function is cleared after the thinker has been linked in, so the archiver still meets it
    // on the thinker list but cannot tell its kind.
    bare->function = nullptr;
    // SetUp lets only errors through, so the level is raised for the warning to be printed. The
    // capture starts before ArchiveText because the warning comes out while the archive is being
    // written.
    verbosity = PRINT_WARNING;
    testing::internal::CaptureStderr();
    JsonNode root = kvtest::ParseJson(kvtest::ArchiveText());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PrepareArchiveThinkers: Unknown thinker class"), std::string::npos);
    // The bare thinker was added last, so its record is the last of the table.
    JsonNode &last = root["thinkers"].elements.back();
    // 22 is the highest class the loader knows: the damaged archives below include a 23, which is
    // refused as unknown.
    EXPECT_EQ(last["class"].integer, 22);
    EXPECT_EQ(last["thinker"].members.size(), 5u) << "only the header";
    EXPECT_EQ(last["thinker"].members[0].first, "prev");
}

// The values a staged record is counted as are those the staged reader
// takes, for every record table: a field kind a thinker record never keeps
// (a line's sides, a thing list) counts none.
TEST(ArchiveStaging, ValuesAreCountedAsTheStagedReaderTakesThem)
{
    std::vector<archive_fields_t> tables = {archive_header_fields, archive_sector_fields, archive_line_fields,
                                            archive_side_fields,   archive_player_fields, archive_msecnode_fields};
    // The loop stops before ARCHIVE_KIND_BARE, the kind that has a header and no fields of its
    // own.
    for (int kind = 0; kind < ARCHIVE_KIND_BARE; ++kind)
    {
        tables.push_back(P_ArchiveKindFields(kind));
    }
    for (size_t t = 0; t < tables.size(); ++t)
    {
        SCOPED_TRACE(t);
        // The count is worked out from the table alone, before anything is read. The reader then
        // walks the same table over real values, and the two must agree, or records placed one
        // after another would be read from the wrong place.
        const uint64_t counted = P_FieldValues(tables[t], VALUES_STAGED);
        // -1 is no record and no thinker in every kind of field.
        const std::vector<int32_t> values(counted + 1, -1);
        // Scratch memory for the record being filled. It is made of max_align_t so that it is
        // aligned for whichever record type the table describes, and it is far larger than the
        // fields need.
        std::vector<std::max_align_t> record(1 << 14);
        // The reader moves this pointer past each value it takes, so its distance from the start
        // is the number of values used. The spare value at the end of the vector leaves room for a
        // reader that takes one too many, which then shows up as a wrong distance.
        const int32_t *at = values.data();
        P_ReadStagedFields(at, record.data(), tables[t]);
        EXPECT_EQ(static_cast<uint64_t>(at - values.data()), counted);
    }
}

TEST_F(Archive, OneArchiveLoadedTwicePlaysTheSameThousandTics)
{
    level_.reset();
    level_ = FreshLevel();
    ASSERT_EQ(kvtest::LoadArchiveText(archive_), "");
    std::vector<uint64_t> first;
    for (int t = 0; t < 1000; ++t)
    {
        // The tics are run one at a time with a digest after each, so that a difference is
        // reported at the tic where it first appears and not only at the end.
        level_->RunTics(1);
        first.push_back(kvtest::PlayDigest());
    }
    level_.reset();
    level_ = FreshLevel();
    ASSERT_EQ(kvtest::LoadArchiveText(archive_), "");
    for (int t = 0; t < 1000; ++t)
    {
        level_->RunTics(1);
        // Once the two runs part, later tics would differ as well, so ASSERT stops at the first
        // one.
        ASSERT_EQ(kvtest::PlayDigest(), first[static_cast<size_t>(t)]) << "tic " << t;
    }
    // A level in which nothing moved would pass the comparison above for no good reason, so the
    // first and last digests must differ.
    EXPECT_NE(first.front(), first.back()) << "the level moves";
}

using kvtest::FirstOfClass;

TEST_F(Archive, DamagedArchivesAreRefusedBeforeAnythingChanges)
{
    // The undamaged tree stays const and each case works on its own copy, so damage from one case
    // never carries over into the next.
    const JsonNode good = kvtest::ParseJson(archive_);
    // Each case is a name for the failure report, a function that spoils one spot of the tree, and
    // a piece of text that the refusal must contain. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    struct Case
    {
        const char *what;
        void (*damage)(JsonNode &root);
        const char *message;
    };
    static const Case cases[] = {
        {"thing reference past the table",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["target"] = JsonNode::Int(99999); },
         "target: Wrong index: 99999"},
        {"thing reference naming a door",
         [](JsonNode &r) {
             // The index lies inside the table but belongs to a door, class 4. A range check alone
             // would let it pass, so the kind of the record has to be checked too.
             r["thinkers"][FirstOfClass(r, 0)]["thinker"]["tracer"] = JsonNode::Int(static_cast<int64_t>(FirstOfClass(r, 4)));
         },
         "tracer: Wrong index"},
        {"negative reference", [](JsonNode &r) { r["sectors"][0]["soundtarget"] = JsonNode::Int(-9); },
         "sectors[0].soundtarget: Wrong index: -9"},
        {"class out of range", [](JsonNode &r) { r["thinkers"][0]["class"] = JsonNode::Int(23); }, "Unknown class: 23"},
        {"negative class", [](JsonNode &r) { r["thinkers"][0]["class"] = JsonNode::Int(-1); }, "Unknown class: -1"},
        {"mover sector", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 4)]["thinker"]["sector"] = JsonNode::Int(9); },
         "sector: Wrong index: 9"},
        {"door line", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 4)]["thinker"]["line"] = JsonNode::Int(-2); },
         "line: Wrong index: -2"},
        {"thing state", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["state"] = JsonNode::Int(1 << 30); },
         "state: Wrong index"},
        {"thing type row", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["info"] = JsonNode::Int(-1); },
         "info: Wrong index: -1"},
        {"thing subsector", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["subsector"] = JsonNode::Int(1000); },
         "subsector: Wrong index: 1000"},
        {"thing type", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["type"] = JsonNode::Int(100000); },
         "type: Wrong index: 100000"},
        {"alternative state", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["altstate"] = JsonNode::Int(9); },
         "altstate: Wrong index: 9"},
        {"player number", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["player"] = JsonNode::Int(4); },
         "player: Wrong index: 4"},
        {"translucency", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["gentranmap_pct"] = JsonNode::Int(101); },
         "gentranmap_pct: Wrong index: 101"},
        {"scroller side", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 15)]["thinker"]["affectee"] = JsonNode::Int(1 << 20); },
         "affectee: Wrong index"},
        {"touching node", [](JsonNode &r) { r["sectors"][1]["touching_thinglist"] = JsonNode::Int(1 << 24); },
         "touching_thinglist: Wrong index"},
        {"lift node", [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 8)]["thinker"]["list"] = JsonNode::Int(2); },
         "list: Wrong index: 2"},
        {"lift list naming a thing", [](JsonNode &r) { r["platlist"][0] = JsonNode::Int(static_cast<int64_t>(FirstOfClass(r, 0))); },
         "list: Wrong index: 0"},
        {"active list head", [](JsonNode &r) { r["activeceilings"] = JsonNode::Int(5); }, "activeceilings: Wrong index: 5"},
        {"active list head on a freed node", [](JsonNode &r) { r["activeplats"] = JsonNode::Int(1); },
         "activeplats: Wrong index: 1"},
        {"empty active list", [](JsonNode &r) { r["activeceilings"] = JsonNode::Int(-1); },
         "activeceilings: Wrong index: -1"},
        {"removed crusher without a sector on its list",
         [](JsonNode &r) {
             JsonNode &crusher = r["thinkers"][FirstOfClass(r, 2)];
             // The record changes from a crusher in stasis, class 2, to a removed one, class 3,
             // and loses its sector, while the ceiling list still names it. The list head 0 was
             // valid before and is now refused, because its node no longer counts as a held one.
             crusher["class"] = JsonNode::Int(3);
             crusher["thinker"]["sector"] = JsonNode::Int(-1);
         },
         "activeceilings: Wrong index: 0"},
        {"freed node naming nothing that resolves", [](JsonNode &r) { r["platlist"].elements.push_back(JsonNode::Int(-4)); },
         "platlist: Wrong index: -4"},
        {"lift node past 32 bits",
         [](JsonNode &r) { r["platlist"].elements.push_back(JsonNode::Int(int64_t{1} << 40)); },
         "platlist: not a 32-bit integer"},
        {"free node head", [](JsonNode &r) { r["headsecnode"] = JsonNode::Int(-2); }, "headsecnode: Wrong index: -2"},
        {"changed line", [](JsonNode &r) { r["dirty_lines"][0]["line"] = JsonNode::Int(-1); }, "line: Wrong index: -1"},
        {"changed line twice",
         [](JsonNode &r) { r["dirty_lines"].elements.push_back(r["dirty_lines"][0]); }, "line: Wrong index: 1"},
        {"changed side", [](JsonNode &r) { r["dirty_sides"][0]["side"] = JsonNode::Int(1000); }, "side: Wrong index: 1000"},
        {"more changed lines than lines",
         [](JsonNode &r) { r["dirty_lines"].elements.resize(200, r["dirty_lines"][0]); },
         "dirty_lines: more changes than the level has lines"},
        {"more changed sides than sides",
         [](JsonNode &r) { r["dirty_sides"].elements.resize(200, r["dirty_sides"][0]); },
         "dirty_sides: more changes than the level has sides"},
        {"switch line", [](JsonNode &r) { r["buttonlist"][3]["line"] = JsonNode::Int(500); }, "line: Wrong index: 500"},
        {"fewer sectors", [](JsonNode &r) { r["sectors"].elements.pop_back(); }, "sectors: 8 for a level of 9"},
        {"fewer lines", [](JsonNode &r) { r["lines"].elements.resize(2); }, "lines: 2 for a level of 28"},
        {"fewer cells", [](JsonNode &r) { r["blocklinks"].elements.pop_back(); }, "blocklinks: 13 cells for a blockmap of 14"},
        {"thing in two sectors",
         [](JsonNode &r) {
             JsonNode &a = r["sectors"][0]["thinglist"];
             // The thing index itself is valid. It is the second appearance that is refused, since
             // a thing is linked into one sector's chain and a second entry would tangle the two
             // chains.
             r["sectors"][5]["thinglist"].elements.push_back(a[0]);
         },
         "thinglist: Wrong index"},
        {"broken thinker ring", [](JsonNode &r) { r["thinkercap"]["next"] = JsonNode::Int(-1); }, "next: Wrong index"},
        {"class head as list link",
         [](JsonNode &r) { r["thinkers"][0]["thinker"]["thinker"]["next"] = JsonNode::Int(-5); }, "next: Wrong index: -5"},
        {"string for a number", [](JsonNode &r) { r["sectors"][0]["floorheight"] = JsonNode::String("high"); },
         "floorheight: not an integer"},
        {"real for a number", [](JsonNode &r) { r["rng"]["rndindex"] = JsonNode::Real(1.5); },
         "rndindex: not an integer"},
        {"object for an array", [](JsonNode &r) { r["sectors"] = JsonNode::Int(3); }, "sectors: not an array"},
        {"array for an object", [](JsonNode &r) { r["thinkers"][0]["thinker"] = JsonNode::Int(1); }, "thinker: not an object"},
        {"weapon past the table", [](JsonNode &r) { r["players"][0]["nextweapon"] = JsonNode::Int(9); },
         "players[0].nextweapon: 9 is not a value the game has (0 to 10)"},
        {"ready weapon", [](JsonNode &r) { r["players"][0]["readyweapon"] = JsonNode::Int(-1); }, "readyweapon: -1 is not a value the game has (0 to 10)"},
        {"player thing", [](JsonNode &r) { r["players"][0]["mo"] = JsonNode::Int(1 << 30); }, "mo: Wrong index"},
        {"weapon sprite state",
         [](JsonNode &r) { r["players"][0]["psprites"][1]["state"] = JsonNode::Int(1 << 30); },
         "players[0].psprites[1].state: Wrong index: 1073741824"},
        {"mark off the map",
         [](JsonNode &r) { r["automap"]["markpoints"][0][0] = JsonNode::Int(int64_t(1) << 30); },
         "automap.markpoints[0]: Wrong index"},
        {"huge text",
         [](JsonNode &r) { r["sectors"][0]["special"] = JsonNode::String(std::string(100u << 20, 'x')); },
         "special: not an integer"},
    };
    for (const Case &c : cases)
    {
        JsonNode damaged = good;
        c.damage(damaged);
        const std::string text = kvtest::WriteJson(damaged);
        // The damaged text is loaded over the running level, not into a fresh one. An equal digest
        // afterwards shows that the refusal came before the play state was touched, and it leaves
        // the level fit for the next case.
        const uint64_t before = kvtest::PlayDigest();
        const std::string error = kvtest::LoadArchiveText(text);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(kvtest::PlayDigest(), before) << c.what;
    }
    // Compares with the digest from SetUp, so the level is also shown unchanged over the whole run
    // of cases.
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
}

TEST_F(Archive, ChangedLinesAndSidesAreListedOnceAndReverted)
{
    // The global is cast to its element type so that entries can be read and array_size can be
    // applied.
    const dirty_line_t *dl = static_cast<const dirty_line_t *>(dirty_lines);
    const dirty_side_t *ds = static_cast<const dirty_side_t *>(dirty_sides);
    ASSERT_EQ(array_size(dl), 1) << "the pressed once-only switch";
    EXPECT_EQ(dl[0].line, 1);
    // An entry keeps the value from before the change: 7 is recorded here, while the line in the
    // level already has 0. Reverting copies the recorded value back.
    EXPECT_EQ(dl[0].special, 7);
    EXPECT_EQ(lines[1].special, 0);
    // The two switch sides and the scrolled wall, each once however often
    // they changed since.
    ASSERT_EQ(array_size(ds), 3);
    // The sides are looked up through their lines, and the order of the entries below is the order
    // in which the sides first changed.
    const int once = lines[1].sidenum[0], again = lines[2].sidenum[0], wall = lines[0].sidenum[0];
    EXPECT_EQ(ds[0].side, once);
    EXPECT_EQ(ds[1].side, again);
    EXPECT_EQ(ds[2].side, wall);
    EXPECT_EQ(ds[0].midtexture, 100);
    EXPECT_EQ(sides[once].midtexture, 101);
    EXPECT_NE(sides[wall].textureoffset, 0);

    // A line record outside the level is not recorded.
    line_t stray = lines[3];
    // The copy has the contents of a level line but does not lie in the lines array, so it has no
    // index to record. The list stays at one entry and the copy's dirty mark stays clear.
    P_DirtyLine(&stray);
    EXPECT_EQ(array_size(static_cast<const dirty_line_t *>(dirty_lines)), 1);
    EXPECT_EQ(stray.dirty, 0);

    // The argument is the length the list is cut back to. With 1 of 1 lines and 3 of 3 sides kept,
    // there is nothing to undo.
    P_RevertDirtyLines(1);
    P_RevertDirtySides(3);
    EXPECT_EQ(lines[1].special, 0) << "reverting to the full length changes nothing";
    // Cutting back to zero undoes the entries that are left: the special returns from 0 to 7 and
    // the switch texture from 101 to 100.
    P_RevertDirtyLines(0);
    P_RevertDirtySides(0);
    EXPECT_EQ(lines[1].special, 7);
    // The dirty mark has to be cleared along with the value, because the line is no longer on the
    // list.
    EXPECT_EQ(lines[1].dirty, 0);
    EXPECT_EQ(sides[once].midtexture, 100);
    EXPECT_EQ(sides[wall].textureoffset, 0);
    EXPECT_EQ(sides[wall].dirty, 0);
    EXPECT_EQ(array_size(static_cast<const dirty_line_t *>(dirty_lines)), 0);
    EXPECT_EQ(array_size(static_cast<const dirty_side_t *>(dirty_sides)), 0);
}

} // namespace
