// Map things and player starts: the spawn filters, option masks by level,
// player and deathmatch starts, helper dogs, the spawn point's own data,
// editor-number remaps, ambient emitters and the keys a level holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "core/d_mode.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/fake_sound_module.h"
#include "support/kept_ints.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/play_level.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "world/p_ambient.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

namespace test_mapthings
{

namespace
{

// One map unit in fixed point, so expected positions read in whole units: 40 * U is x = 40.
constexpr fixed_t U = FRACUNIT;
// These four are rows of mobjinfo, not editor numbers; SetUp gives each row its editor number and
// flags. Spots are made from the editor number and results are looked up by the row, so the two
// must not be mixed.
constexpr int MONSTER = 3;
constexpr int ITEM = 4;
constexpr int HANGING = 5;
constexpr int EMITTER = 145;
// Bits 16 to 20, one for each of the five skills: bit 16 + n stands for skill n + 1. The filter
// cases use parts of it: 0x30000 is skills 1 and 2, 0x180000 is skills 4 and 5.
constexpr int ALL_SKILLS = 0x1F0000;

// Takes whole map units and scales them to fixed point. By default the spot passes on every skill,
// has a health factor of exactly one and no colormap, so a test changes just the fields it is
// about.
mapthing_t Spot(int type, int x, int y, int options = ALL_SKILLS, int angle = 0)
{
    mapthing_t mt{};
    mt.type = static_cast<int16_t>(type);
    mt.x = x * U;
    mt.y = y * U;
    mt.options = options;
    mt.angle = static_cast<int16_t>(angle);
    mt.health = FRACUNIT;
    mt.colormap = -1;
    return mt;
}

// Walks the ring of thinkers from the cap back to the cap, so an empty list gives an empty vector.
// The type is read only after the function has shown that the thinker is a map object; other
// thinkers have a different layout. Results come in list order, and callers rely on that when they
// take the second or the last thing as the one spawned then.
std::vector<mobj_t *> ThingsOfType(int type)
{
    std::vector<mobj_t *> found;
    for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(t);
        if (t->function == P_MobjThinker && mo->type == type)
        {
            found.push_back(mo);
        }
    }
    return found;
}

// Fixture for spots spawned directly through P_SpawnMapThing, with a small made level and small
// definition tables in place of a loaded map. The game keeps its settings in globals, so whatever
// SetUp changes among them is saved first and put back by TearDown.
class MapThings : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        // Filled by position: the order here must be the order of the members of saved below. All
        // are ints, so a swapped pair would still compile and would restore the wrong globals.
        saved = {demo_version, netgame, deathmatch, coopspawns, thingspawns, realnomonsters, dogs, helper_type,
                 duplicatespawns, totalkills, totalitems, zmt_ambientsound, strictmode};
        saved_skill = gameskill;
        demo_version = 221;
        netgame = deathmatch = coopspawns = realnomonsters = dogs = duplicatespawns = strictmode = 0;
        // The skill as a zero-based index, which selects the option bit; 2 belongs with SKILL_3.
        // Tests that change the skill set both values.
        thingspawns = 2;
        gameskill = SKILL_3;
        helper_type = -1;
        totalkills = totalitems = 0;
        level = new kvtest::PlayLevel(2, 2, 128);
        // The 146 has to exceed EMITTER, which is row 145; a smaller table would put the writes to
        // that row below out of range.
        tables = new kvtest::PlayTables(8, 146, 8);
        mobjinfo[MONSTER].editornum = 3004;
        mobjinfo[MONSTER].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        mobjinfo[ITEM].editornum = 2011;
        mobjinfo[ITEM].flags = MF_SPECIAL | MF_COUNTITEM;
        mobjinfo[HANGING].editornum = 49;
        mobjinfo[HANGING].flags = MF_SPAWNCEILING | MF_NOGRAVITY;
        mobjinfo[MT_LostSoul].editornum = 3006;
        mobjinfo[MT_TVQHelperDog].editornum = 888;
        // The dog counts as a kill by its flags, so a kill total of 0 in the helper test shows
        // that being a friend keeps it out of the count.
        mobjinfo[MT_TVQHelperDog].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        mobjinfo[MT_MusicChanger].editornum = 14164;
        mobjinfo[EMITTER].editornum = 14065;
        zmt_ambientsound = EMITTER;
        // The write position for deathmatch starts goes back to the first slot, so each test
        // collects from there.
        deathmatch_p = deathmatchstarts;
    }

    // Play state goes first, while the tables and the level its things refer to still exist; then
    // these two go in the reverse order of their making. The globals follow, and the player starts
    // are wiped so that none recorded here shows up in a later test.
    void TearDown() override
    {
        kvtest::ResetPlayState();
        delete tables;
        delete level;
        demo_version = saved.demo_version;
        netgame = saved.netgame;
        deathmatch = saved.deathmatch;
        coopspawns = saved.coopspawns;
        thingspawns = saved.thingspawns;
        realnomonsters = saved.realnomonsters;
        dogs = saved.dogs;
        helper_type = saved.helper_type;
        duplicatespawns = saved.duplicatespawns;
        totalkills = saved.totalkills;
        totalitems = saved.totalitems;
        zmt_ambientsound = saved.zmt_ambientsound;
        strictmode = saved.strictmode;
        gameskill = saved_skill;
        deathmatch_p = deathmatchstarts;
        memset(playerstarts, 0, sizeof(playerstarts));
    }

    kvtest::PlayLevel *level = nullptr;
    kvtest::PlayTables *tables = nullptr;
    struct
    {
        int demo_version, netgame, deathmatch, coopspawns, thingspawns, realnomonsters, dogs, helper_type,
            duplicatespawns, totalkills, totalitems, zmt_ambientsound, strictmode;
    } saved{};
    skill_t saved_skill = SKILL_3;
};

TEST_F(MapThings, FiltersDecideWhatSpawns)
{
    struct Case
    {
        const char *label;
        // skill_index goes to thingspawns and skill to gameskill. They agree in every row but the
        // vanilla one, where SKILL_NOTHINGS must stop the thing although its options hold the bit
        // for index 2.
        int net, dm, coop, skill_index, version;
        skill_t skill;
        int nomonsters;
        int editornum, options;
        bool spawns;
    };
    // Of the low option bits, 0x10 keeps a thing out of single player, 0x20 out of deathmatch and
    // 0x40 out of co-op; co-op spawns make a single player game follow the co-op rules. For the
    // skill bits, 0x30000 holds bits 16 and 17, so index 0 and 1 spawn and index 2 does not.
    const Case cases[] = {
        {"single player", 0, 0, 0, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS, true},
        {"single player skips multiplayer things", 0, 0, 0, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x10, false},
        {"co-op spawns take multiplayer things", 0, 0, 1, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x10, true},
        {"co-op spawns skip not-co-op things", 0, 0, 1, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x40, false},
        {"network co-op skips not-co-op things", 1, 0, 0, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x40, false},
        {"network co-op keeps not-deathmatch things", 1, 0, 0, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x20, true},
        {"deathmatch skips not-deathmatch things", 1, 1, 0, 2, 221, SKILL_3, 0, 3004, ALL_SKILLS | 0x20, false},
        {"easy thing on skill 1", 0, 0, 0, 0, 221, SKILL_1, 0, 3004, 0x30000, true},
        {"easy thing on skill 2", 0, 0, 0, 1, 221, SKILL_2, 0, 3004, 0x30000, true},
        {"easy thing on skill 3", 0, 0, 0, 2, 221, SKILL_3, 0, 3004, 0x30000, false},
        {"hard thing on skill 5", 0, 0, 0, 4, 221, SKILL_5, 0, 3004, 0x180000, true},
        {"vanilla level without a skill", 0, 0, 0, 2, 109, SKILL_NOTHINGS, 0, 3004, ALL_SKILLS, false},
        {"no monsters: monster", 0, 0, 0, 2, 221, SKILL_3, 1, 3004, ALL_SKILLS, false},
        {"no monsters: lost soul", 0, 0, 0, 2, 221, SKILL_3, 1, 3006, ALL_SKILLS, false},
        {"no monsters: item", 0, 0, 0, 2, 221, SKILL_3, 1, 2011, ALL_SKILLS, true},
        {"unknown editor number", 0, 0, 0, 2, 221, SKILL_3, 0, 4321, ALL_SKILLS, false},
        {"editor camera", 0, 0, 0, 2, 221, SKILL_3, 0, 32000, ALL_SKILLS, false},
        {"player 5 start", 0, 0, 0, 2, 221, SKILL_3, 0, 4001, ALL_SKILLS, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // Empties the thinker list, so the count below belongs to this case alone.
        kvtest::ResetPlayState();
        netgame = c.net;
        deathmatch = c.dm;
        coopspawns = c.coop;
        thingspawns = c.skill_index;
        demo_version = c.version;
        gameskill = c.skill;
        realnomonsters = c.nomonsters;
        mapthing_t mt = Spot(c.editornum, 64, 64, c.options);
        P_SpawnMapThing(&mt);
        int count = 0;
        // Counts thinkers of every kind, not just the expected type, so a rejected spot must leave
        // nothing behind at all.
        for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
        {
            ++count;
        }
        EXPECT_EQ(count, c.spawns ? 1 : 0);
    }

    // Deathmatch drops things flagged for other modes.
    kvtest::ResetPlayState();
    // The spot made below has no 0x20 bit, so it is the flag on the type, not the options, that
    // must hold the item back.
    mobjinfo[ITEM].flags |= MF_NOTDMATCH;
    deathmatch = 1;
    mapthing_t mt = Spot(2011, 64, 64);
    P_SpawnMapThing(&mt);
    EXPECT_TRUE(ThingsOfType(ITEM).empty());
}

TEST_F(MapThings, OptionMasksDependOnTheLevel)
{
    struct Case
    {
        const char *label;
        int version, options, kept;
        bool friend_flag;
    };
    // The reserved bit is 0x100 and the friend bit 0x80. At 203 the reserved bit clears itself and
    // 0x80, leaving just the skills, so no friend results; at 202 both bits stay in the options,
    // yet the thing is no friend either. At 109 the ambush bit 0x8 survives while 0x80 is dropped.
    const Case cases[] = {
        {"vanilla masks the newer bits", 109, ALL_SKILLS | 0x8 | 0x80, ALL_SKILLS | 0x8, false},
        {"sarn keeps them with the reserved bit", 202, ALL_SKILLS | 0x100 | 0x80, ALL_SKILLS | 0x100 | 0x80, false},
        {"above sarn the reserved bit masks them", 203, ALL_SKILLS | 0x100 | 0x80, ALL_SKILLS, false},
        {"above sarn without it a friend is made", 203, ALL_SKILLS | 0x80, ALL_SKILLS | 0x80, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::ResetPlayState();
        demo_version = c.version;
        mapthing_t mt = Spot(3004, 64, 64, c.options);
        P_SpawnMapThing(&mt);
        std::vector<mobj_t *> found = ThingsOfType(MONSTER);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->spawnpoint.options, c.kept);
        EXPECT_EQ((found[0]->flags & MF_FRIEND) != 0, c.friend_flag);
        // A friend is left out of the kill total even though its type has MF_COUNTKILL. The total
        // is cleared by hand so that the next case counts from zero.
        EXPECT_EQ(totalkills, c.friend_flag ? 0 : 1);
        totalkills = 0;
    }
}

TEST_F(MapThings, PlayersAppearAtTheirStartsAndDeathmatchStartsAreCollected)
{
    playeringame[0] = playeringame[1] = 1;
    players[0].health = 100;
    players[1].health = 80;
    players[1].readyweapon = 3;
    // The two starts in use have no skill bits at all, and the players must still appear: the
    // skill filter does not apply to player starts.
    mapthing_t p1 = Spot(1, 40, 50, 0, 90);
    mapthing_t p2 = Spot(2, 200, 60, 0, 180);
    mapthing_t p3 = Spot(3, 100, 100);   // player 3 is not playing
    P_SpawnMapThing(&p1);
    P_SpawnMapThing(&p2);
    P_SpawnMapThing(&p3);

    ASSERT_NE(players[0].mo, nullptr);
    ASSERT_NE(players[1].mo, nullptr);
    EXPECT_EQ(players[0].mo->x, 40 * U);
    // Degrees become binary angles, where the full circle is 2 to the 32nd: 90 is 0x40000000 and
    // 180 is 0x80000000.
    EXPECT_EQ(players[0].mo->angle, 0x40000000u);
    EXPECT_EQ(players[0].mo->flags & MF_TRANSLATION, 0u);
    EXPECT_EQ(players[1].mo->x, 200 * U);
    EXPECT_EQ(players[1].mo->angle, 0x80000000u);
    EXPECT_EQ(players[1].mo->flags & MF_TRANSLATION, MF_TRANSLATION1);
    EXPECT_EQ(players[1].mo->health, 80);
    EXPECT_EQ(players[1].mo->player, &players[1]);
    EXPECT_EQ(players[1].playerstate, PLAYER_LIVE);
    EXPECT_EQ(players[1].viewheight, 41 * U);
    // The weapon is brought up at once: the pending change is taken.
    EXPECT_EQ(players[1].pendingweapon, WP_NOCHANGE);
    EXPECT_EQ(players[1].readyweapon, 3);
    EXPECT_EQ(players[1].cards[0], 0);
    // Start type n is kept in slot n - 1, even for a player who is not in the game; the thing
    // itself is not made.
    EXPECT_EQ(playerstarts[2].x, 100 * U);
    EXPECT_EQ(players[2].mo, nullptr);
    EXPECT_EQ(ThingsOfType(MT_VarkPlayer).size(), 2u);

    // In deathmatch the starts are only recorded; a spawned player holds every key.
    deathmatch = 1;
    mapthing_t again = Spot(1, 10, 10);
    P_SpawnMapThing(&again);
    EXPECT_EQ(playerstarts[0].x, 10 * U);
    EXPECT_EQ(ThingsOfType(MT_VarkPlayer).size(), 2u);
    // Called directly, since the map thing alone spawns nobody in deathmatch. Slot 5 is the last
    // of the six keys.
    P_SpawnPlayer(&again);
    EXPECT_EQ(players[0].mo->x, 10 * U);
    EXPECT_EQ(players[0].cards[5], 1);

    struct Case
    {
        const char *label;
        int version, placed, kept;
    };
    // At 109, twelve spots are placed and the last two dropped, so slot 9 must still hold x = 9
    // and not a later one. At 221 all twenty stay, and the capacity in num_deathmatchstarts must
    // have kept up with them.
    const Case cases[] = {
        {"vanilla keeps ten", 109, 12, 10},
        {"newer levels keep all", 221, 20, 20},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        demo_version = c.version;
        deathmatch_p = deathmatchstarts;
        for (int i = 0; i < c.placed; ++i)
        {
            mapthing_t dm = Spot(11, i, 0);
            P_SpawnMapThing(&dm);
        }
        ASSERT_EQ(deathmatch_p - deathmatchstarts, c.kept);
        EXPECT_EQ(deathmatchstarts[c.kept - 1].x, (c.kept - 1) * U);
        EXPECT_GE(num_deathmatchstarts, c.kept);
    }
    // The things these point to go away in the teardown, so no player may keep hold of them.
    players[0].mo = players[1].mo = nullptr;
}

// With player 2 absent and one dog allowed, the first of three starts for player 2 becomes a dog
// at x = 100. The later two make no further dog; they are recorded as ordinary starts, the last
// one winning, hence 140.
TEST_F(MapThings, HelperDogTakesTheFirstFreeStart)
{
    playeringame[0] = 1;
    dogs = 1;
    mapthing_t first = Spot(2, 100, 40);
    mapthing_t second = Spot(2, 120, 40);
    mapthing_t third = Spot(2, 140, 40);
    mapthing_t start3 = Spot(3, 160, 40);
    P_SpawnMapThing(&first);
    P_SpawnMapThing(&second);
    P_SpawnMapThing(&third);
    P_SpawnMapThing(&start3);

    std::vector<mobj_t *> found = ThingsOfType(MT_TVQHelperDog);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->x, 100 * U);
    EXPECT_TRUE(found[0]->flags & MF_FRIEND);
    EXPECT_EQ(totalkills, 0);
    // The absent player's secret count marks that a dog has already been placed for that slot. It
    // is cleared below so that the mark does not carry over.
    EXPECT_EQ(players[1].secretcount, 1);
    EXPECT_EQ(playerstarts[1].x, 140 * U);
    EXPECT_EQ(playerstarts[2].x, 160 * U);   // beyond the dog count
    players[1].secretcount = 0;

    // A chosen helper type.
    kvtest::ResetPlayState();
    playeringame[0] = 1;
    // The -1 from SetUp gives the usual dog; a type number here takes its place.
    helper_type = MONSTER;
    mapthing_t spot = Spot(2, 100, 40);
    P_SpawnMapThing(&spot);
    EXPECT_EQ(ThingsOfType(MONSTER).size(), 1u);
}

TEST_F(MapThings, SpawnPointDataShapesTheThing)
{
    // Gives the monster's first state a length of 6 tics, so that the random starting phase has a
    // range, 1 to 6, to fall in.
    tables->statelist[1].tics = 6;
    mapthing_t weak = Spot(3004, 40, 40, ALL_SKILLS | 0x8, 100);
    weak.health = -50 * FRACUNIT;
    weak.height = 10 * U;
    weak.tid = 70000;
    weak.special = 80;
    weak.args[0] = 1;
    weak.args[4] = 5;
    weak.colormap = 3;

    // Predicts the phase by making the same draws the spawn will make, in the same order: one that
    // does not matter here, then the one that sets the tics. Restoring the generator lets the
    // spawn repeat them. A draw added to or removed from the spawn before that point would break
    // the match.
    rng_t before = rng;
    P_Random(10);
    int phase = 1 + P_Random(11) % 6;
    rng = before;

    P_SpawnMapThing(&weak);
    mobj_t *mo = ThingsOfType(MONSTER).at(0);
    // A negative health is an exact amount, so -50 gives 50; a positive one is a share of the
    // type's own health, and the one half further down also gives 50.
    EXPECT_EQ(mo->health, 50);
    EXPECT_EQ(mo->z, 10 * U);
    // Just the low 16 bits are kept: 70000 - 65536 = 4464. The hash chain is chosen from that
    // reduced number.
    EXPECT_EQ(mo->tid, 70000 & 0xFFFF);
    EXPECT_EQ(tidhash[(70000 & 0xFFFF) % TIDHASHSIZE], mo);
    EXPECT_EQ(mo->special, 80);
    EXPECT_EQ(mo->args[4], 5);
    EXPECT_EQ(mo->tint, 3);
    // The angle is cut down to a multiple of 45 degrees: 100 / 45 is 2 in whole numbers, so the
    // thing faces 90.
    EXPECT_EQ(mo->angle, 0x40000000u);
    EXPECT_TRUE(mo->flags & MF_AMBUSH);
    EXPECT_EQ(mo->tics, phase);
    EXPECT_EQ(totalkills, 1);

    mapthing_t half = Spot(3004, 80, 40);
    half.health = FRACUNIT / 2;
    P_SpawnMapThing(&half);
    EXPECT_EQ(ThingsOfType(MONSTER).at(1)->health, 50);
    EXPECT_EQ(ThingsOfType(MONSTER).at(1)->tid, 0);

    mapthing_t hung = Spot(49, 40, 80);
    hung.height = 10 * U;
    P_SpawnMapThing(&hung);
    // For a thing hung from the ceiling the given height counts downward: ceiling 128, less its
    // own height of 56, less 10, leaves 62.
    EXPECT_EQ(ThingsOfType(HANGING).at(0)->z, (128 - 56 - 10) * U);

    mapthing_t item = Spot(2011, 100, 100);
    P_SpawnMapThing(&item);
    EXPECT_EQ(totalitems, 1);

    // A tid whose low 16 bits are 0 leaves tid 0 but still chains the
    // thing; its removal must take it off the chain all the same.
    mapthing_t wrapped = Spot(3004, 120, 40);
    wrapped.tid = 0x10000;
    P_SpawnMapThing(&wrapped);
    mobj_t *chained = ThingsOfType(MONSTER).back();
    EXPECT_EQ(chained->tid, 0);
    EXPECT_EQ(tidhash[0], chained);
    P_RemoveMobj(chained);
    EXPECT_EQ(tidhash[0], nullptr);
}

TEST_F(MapThings, EditorNumberRemaps)
{
    struct Case
    {
        const char *label;
        int editornum;
        int type, editor_after, arg;
    };
    // The number's offset becomes the first argument and the number itself is replaced by the
    // common one: 14105 - 14100 = 5 and 14003 - 14000 = 3. Music changer 64 already has the common
    // number, so it keeps 14164 and still gets its argument. The change is made in the caller's
    // mapthing_t, which is why mt is checked as well.
    const Case cases[] = {
        {"music changer 5", 14105, MT_MusicChanger, 14164, 5},
        {"music changer 64", 14164, MT_MusicChanger, 14164, 64},
        {"ambient emitter 3", 14003, EMITTER, 14065, 3},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::ResetPlayState();
        mapthing_t mt = Spot(c.editornum, 64, 64);
        P_SpawnMapThing(&mt);
        EXPECT_EQ(mt.type, c.editor_after);
        EXPECT_EQ(mt.args[0], c.arg);
        std::vector<mobj_t *> found = ThingsOfType(c.type);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->args[0], c.arg);
    }
}

// An ambient emitter is made when its sound has data, whether sound is on
// or off: every machine of a game, and a recording's playback, makes the
// same thinkers, which the play tic's walks pass and draw for alike.
TEST_F(MapThings, AmbientEmittersAreMadeAlikeWithSoundOnOrOff)
{
    kvtest::FakeSoundModule sounds(3); // rows "s1" and "s2"; only s1 has data
    kvtest::TempDir dir;
    kvtest::KeptInts kept{&nosfxparm, &snd_ambient};
    hashmap_t *const saved_definitions = ambient_data;
    // A private set of definitions, with id 1 for sound s1 and id 2 for s2, stands in for the
    // game's own until the end of the test.
    ambient_data = hashmap_init(4, sizeof(ambient_data_t));
    for (int id = 1; id <= 2; ++id)
    {
        ambient_data_t definition{};
        definition.sfx_id = id;
        hashmap_put(ambient_data, static_cast<uint64_t>(id), &definition);
    }
    snd_ambient = 1;
    for (const bool sound_on : {true, false})
    {
        SCOPED_TRACE(sound_on ? "sound on" : "sound off");
        kvtest::ResetPlayState();
        // DSS1 is the data of s1; s2 gets no lump. Emitter 14002 must therefore be left out in
        // both passes, and the lists must be equal.
        kvtest::LoadWad(dir.File("sounds.wad"),
                        {{"PLAYPAL", kvtest::MakePlaypal()},
                         {"DSS1", kvtest::MakeDigitalSound(11025, kvtest::ToUnsigned8(kvtest::Sine(440, 11025, 1000)))}});
        nosfxparm = !sound_on;
        snd_init = sound_on;
        for (int id = 1; id <= 2; ++id)
        {
            mapthing_t mt = Spot(14000 + id, 32 * id, 64);
            P_SpawnMapThing(&mt);
        }
        std::vector<int> emitters;
        for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
        {
            if (t->function == T_AmbientSoundAdapter)
            {
                emitters.push_back(reinterpret_cast<ambient_t *>(t)->ambient_data.sfx_id);
            }
        }
        EXPECT_EQ(emitters, std::vector<int>{1});
    }
    // The emitters go before the definitions they were made from are freed and the saved ones put
    // back.
    kvtest::ResetPlayState();
    hashmap_free(ambient_data);
    ambient_data = saved_definitions;
}

TEST_F(MapThings, KeysOfTheLevelAreNoted)
{
    const char *names[] = {"BKEY", "YSKU", "RKEY", "RSKU"};
    // Each name gets its own sprite, state and type: for i = 1, YSKU is sprite 2, state 3, type 11
    // and editor number 5001. The types and numbers are arbitrary, so the sprite name reached
    // through the spawn state is what can identify a key. Five bytes copy the four letters and the
    // terminator.
    for (int i = 0; i < 4; ++i)
    {
        memcpy(tables->spritenames[static_cast<size_t>(i + 1)].data(), names[i], 5);
        tables->statelist[static_cast<size_t>(i + 2)].sprite = i + 1;
        mobjinfo[10 + i].editornum = 5000 + i;
        mobjinfo[10 + i].spawnstate = i + 2;
    }
    for (int i = 0; i < 4; ++i)
    {
        mapthing_t mt = Spot(5000 + i, 30 * (i + 1), 64);
        P_SpawnMapThing(&mt);
    }
    // One entry for each colour, with 1 for a card, 2 for a skull and 3 for both: blue has just
    // BKEY, yellow just YSKU, red has RKEY and RSKU.
    EXPECT_EQ(st_keyorskull[0], 1);
    EXPECT_EQ(st_keyorskull[1], 2);
    EXPECT_EQ(st_keyorskull[2], 3);
}

// A level written with the map builder and loaded by the level set-up.
class MapThingsLevel : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        saved_gamemode = gamemode;
        // By position again, in the order of the members of saved below.
        saved = {demo_version, netgame, deathmatch, thingspawns, coopspawns, realnomonsters, dogs};
        saved_skill = gameskill;
        gamemode = GAMEMODE_COMMERCIAL;
        demo_version = 221;
        coopspawns = realnomonsters = dogs = 0;
        tmthing = nullptr;
        kvtest::ResetLevelMemory();
    }

    // The directory and the level's memory are released before the globals come back, so the next
    // test finds neither this map's lumps nor its things.
    void TearDown() override
    {
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        kvtest::ResetPlayState();
        gamemode = saved_gamemode;
        demo_version = saved.demo_version;
        netgame = saved.netgame;
        deathmatch = saved.deathmatch;
        thingspawns = saved.thingspawns;
        coopspawns = saved.coopspawns;
        realnomonsters = saved.realnomonsters;
        dogs = saved.dogs;
        gameskill = saved_skill;
        deathmatch_p = deathmatchstarts;
    }

    kvtest::TempDir dir;
    gamemode_t saved_gamemode = GAMEMODE_UNDETERMINED;
    struct
    {
        int demo_version, netgame, deathmatch, thingspawns, coopspawns, realnomonsters, dogs;
    } saved{};
    skill_t saved_skill = SKILL_3;
};

TEST_F(MapThingsLevel, ThingsOfALoadedLevelPassTheFilters)
{
    kvtest::MapData map = kvtest::SquareRoomMap("MAP01", 512);
    // In these map options 1 stands for skills 1 and 2, 2 for skill 3, and 4 for skills 4 and 5,
    // so exactly one of the first three things appears in each case. The 7 on the others sets all
    // three, leaving the mode bits to decide.
    map.AddThing(64, 64, 3004, 0, 1);             // easy
    map.AddThing(96, 64, 3005, 0, 2);             // normal
    map.AddThing(128, 64, 3006, 0, 4);            // hard
    map.AddThing(160, 64, 2011, 0, 7 | 0x10);     // not in single player
    map.AddThing(192, 64, 2012, 0, 7);
    map.AddThing(224, 64, 2013, 0, 7 | 0x20);     // not in deathmatch
    map.AddThing(256, 64, 2014, 0, 7 | 0x40);     // not in co-op
    for (int i = 0; i < 4; ++i)
    {
        map.AddThing(64 + 96 * i, 400, 11);
    }
    map.AddThing(300, 300, 2, 90);                // player 2 is not playing
    kvtest::LoadWad(dir.File("things.wad"), kvtest::BuildMapLumps(map));

    struct Case
    {
        const char *label;
        int net, dm, spawn_skill;
        skill_t skill;
        std::vector<int> present;
    };
    const std::vector<Case> cases = {
        {"single player, skill 1", 0, 0, 0, SKILL_1, {3004, 2012, 2013, 2014}},
        {"single player, skill 2", 0, 0, 1, SKILL_2, {3004, 2012, 2013, 2014}},
        {"single player, skill 3", 0, 0, 2, SKILL_3, {3005, 2012, 2013, 2014}},
        {"single player, skill 4", 0, 0, 3, SKILL_4, {3006, 2012, 2013, 2014}},
        {"single player, skill 5", 0, 0, 4, SKILL_5, {3006, 2012, 2013, 2014}},
        {"co-op, skill 3", 1, 0, 2, SKILL_3, {3005, 2011, 2012, 2013}},
        {"deathmatch, skill 3", 1, 1, 2, SKILL_3, {3005, 2011, 2012, 2014}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        netgame = c.net;
        deathmatch = c.dm;
        thingspawns = c.spawn_skill;
        gameskill = c.skill;
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            // Every case starts from blank players with just the first one playing, so nothing is
            // carried over from the level before.
            players[i] = player_t{};
            playeringame[i] = i == 0;
        }
        kvtest::PlayTables tables(8, 16);
        const int editornums[] = {3004, 3005, 3006, 2011, 2012, 2013, 2014};
        // Types 1 to 7 take the numbers in map order; the walk below picks out this range, which
        // leaves the player's own thing out.
        for (int i = 0; i < 7; ++i)
        {
            mobjinfo[1 + i].editornum = editornums[i];
        }

        // Takes the set-up's printed messages out of the test output; the text is thrown away.
        testing::internal::CaptureStdout();
        P_SetupLevel(1, 1);
        testing::internal::GetCapturedStdout();

        std::vector<int> present;
        for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
        {
            const mobj_t *mo = reinterpret_cast<const mobj_t *>(t);
            if (t->function == P_MobjThinker && mo->type >= 1 && mo->type <= 7)
            {
                present.push_back(mobjinfo[mo->type].editornum);
            }
        }
        // An exact comparison, order included: things are listed as they were spawned, which is
        // their order in the map.
        EXPECT_EQ(present, c.present);
        // The four starts are collected in every mode, not just in deathmatch, and the count must
        // not grow from case to case, as it would if the set-up did not begin again at the first
        // slot.
        EXPECT_EQ(deathmatch_p - deathmatchstarts, 4);
        EXPECT_EQ(playerstarts[1].x, 300 * U);
        ASSERT_NE(players[0].mo, nullptr);
        EXPECT_EQ(players[0].mo->player, &players[0]);
        // In deathmatch the player is placed at one of the deathmatch starts instead, so the
        // position is compared in the other modes alone.
        if (!c.dm)
        {
            EXPECT_EQ(players[0].mo->x, playerstarts[0].x);
            EXPECT_EQ(players[0].mo->y, playerstarts[0].y);
        }
        EXPECT_EQ(players[1].mo, nullptr);
        // The next set-up or the teardown frees these things, so the pointers are dropped first.
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            players[i].mo = nullptr;
        }
    }
}

} // namespace

} // namespace test_mapthings
