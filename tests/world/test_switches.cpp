// Use specials on a small hand-built level: switches flipping and their
// buttons returning after a second, exit switches, manual doors opened,
// reversed and closed, and locked doors refusing without the key (message
// and sound) and opening with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/play_level.h"
#include "actors/p_player.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "state/g_optbind.h"
#include "world/p_genlin.h"
#include "world/p_hitscan.h"
#include "world/p_init.h"
#include "world/p_spec.h"

namespace test_switches
{

namespace
{

constexpr fixed_t U = 0x10000;
// Texture numbers for two switch pairs: 10 flips to 11 and 12 flips to 13 through switch_pairs. A
// lone 99 in a later test is in neither pair.
constexpr int OFF = 10, ON = 11, OFF2 = 12, ON2 = 13;

// One sound caught by either sound hook. The origin is an untyped address because it may be a
// line's sound origin or a thing, and the tests compare it by address without reading through it.
struct Heard
{
    const void *origin;
    int sound;
};
std::vector<Heard> heard;
std::vector<std::string> messages;

// Both sound hooks append to the same list, so heard keeps the order of sounds across movers and
// switches. The third argument is dropped, so no test here can check it.
void HearMover(void *origin, int sound, int)
{
    heard.push_back({origin, sound});
}
void HearSpecial(const void *origin, int sound)
{
    heard.push_back({origin, sound});
}
// Keeps a copy of the text, since nothing here says how long the caller's pointer stays good. The
// player and the number passed with it are ignored.
void ReadMessage(player_t *, int, const char *text)
{
    messages.emplace_back(text);
}

// Sector 0 (floor 0, ceiling 128) where the user stands; sector 1 (tag 5)
// a closed door (floor and ceiling 0) behind line 0; line 1 a one-sided
// wall.  Both lines' front sides carry switch textures.
struct SwitchLevel
{
    sector_t secs[2]{};
    line_t lns[2]{};
    side_t sds[3]{};
    line_t *lists[2][2]{};

    // Fills the arrays in place and then aims the level globals at them. It sets just the fields
    // listed, so old movers, specials or textures would survive a second call; SetUp assigns a
    // fresh SwitchLevel first. The stored pointers refer to this object, so a copy of a built
    // level would still point at the old one.
    void Build()
    {
        for (int i = 0; i < 2; ++i)
        {
            // Index 0 is a real sector, so "no sector" has to be -1 in these links and in the tag
            // chains below.
            secs[i].prevsec = secs[i].nextsec = -1;
            secs[i].lightlevel = 160;
            secs[i].tag_chain_head = secs[i].tag_chain_next = -1;
        }
        secs[0].ceilingheight = 128 * U;
        secs[1].tag = 5;
        lns[0].frontsector = &secs[0];
        lns[0].backsector = &secs[1];
        lns[0].flags = ML_TWOSIDED;
        lns[0].sidenum[0] = 0;
        lns[0].sidenum[1] = 1;
        lns[0].tag = 5;
        lns[1].frontsector = &secs[0];
        lns[1].sidenum[0] = 2;
        lns[1].sidenum[1] = -1;
        sds[0].sector = &secs[0];
        // The two lines carry different texture pairs in different slots, middle here and top on
        // side 2, so a test can tell which line flipped and both slots get covered.
        sds[0].midtexture = OFF2;
        sds[1].sector = &secs[1];
        sds[2].sector = &secs[0];
        sds[2].toptexture = OFF;
        lists[0][0] = &lns[0];
        lists[0][1] = &lns[1];
        lists[1][0] = &lns[0];
        secs[0].lines = lists[0];
        secs[0].linecount = 2;
        secs[1].lines = lists[1];
        secs[1].linecount = 1;
        // Tag chains hashed by tag modulo the sector count (5 % 2 = 1).
        secs[0].tag_chain_head = 0;
        // Bucket 0 holds sector 0, whose tag is 0, and bucket 1 holds sector 1. Each
        // tag_chain_next stays -1, so both chains end after one entry.
        secs[1].tag_chain_head = 1;
        // The globals now point into the fixture's own memory, which is why TearDown sets them
        // back to null before the fixture is destroyed.
        sectors = secs;
        numsectors = 2;
        lines = lns;
        numlines = 2;
        sides = sds;
        numsides = 3;
    }
};

// Flat list of pairs, off texture then on texture, closed by -1. numswitches counts pairs, not
// entries, so SetUp sets it to 2.
int switch_pairs[] = {OFF, ON, OFF2, ON2, -1};

// Shared by both suites through aliases. SetUp saves the hooks and switch table, installs the
// recorders and builds a fresh level; TearDown puts them back. The table-driven tests call
// TearDown and then SetUp before each row, and because the two stay paired the saved values are
// still the real ones when the test ends.
struct SwitchBase : ::testing::Test
{
    SwitchLevel level;
    player_t player{};
    mobj_t body{};
    // Has no player pointer, which is what sets it apart from body when a line is used.
    mobj_t monster{};
    void (*saved_mover_sound)(void *, int, int) = nullptr;
    void (*saved_special_sound)(const void *, int) = nullptr;
    void (*saved_message)(player_t *, int, const char *) = nullptr;
    int *saved_switchlist = nullptr;
    int saved_numswitches = 0;

    void SetUp() override
    {
        // Saving must come before the assignments below, or TearDown would restore the recorders
        // themselves.
        saved_mover_sound = P_MoverSoundHook;
        saved_special_sound = P_SpecialSoundHook;
        saved_message = p_player_message;
        saved_switchlist = switchlist;
        saved_numswitches = numswitches;
        P_MoverSoundHook = HearMover;
        P_SpecialSoundHook = HearSpecial;
        p_player_message = ReadMessage;
        switchlist = switch_pairs;
        numswitches = 2;
        kvtest::ResetMovers();
        // Clears what Build does not write, such as ceilingdata left by an earlier row's door,
        // which would otherwise look like a door opened by the next row.
        level = SwitchLevel{};
        level.Build();
        player = player_t{};
        body = mobj_t{};
        monster = mobj_t{};
        player.health = 100;
        // Player and body point at each other, so a use by body leads to the player's health,
        // cards and messages.
        player.mo = &body;
        body.player = &player;
        monster.type = 1;
        heard.clear();
        messages.clear();
        demo_version = 202;
        strictmode = 0;
        rng_override = -1;
        comp[comp_zombie] = 0;
        comp[comp_zerotags] = 0;
        comp[comp_doorlight] = 0;
        comp_keynoway = 0;
        comp_manualdoor = 0;
        gameaction = GAMEACTION_NONE;
        // Doom's P_Ticker returns early while paused, and a menu can hold it too, so a leftover
        // value here would stop the button timers the tests count.
        paused = menuactive = 0;
        gamestate = GAMESTATE_DEMOSCREEN;
        leveltime = 0;
    }

    void TearDown() override
    {
        // A second of tics frees every button while its line still exists.
        P_InitThinkers();
        // The thinker list has just been emptied, so these tics run the buttons down without
        // moving any door. 35 tics outlast even a button armed by the test's last action.
        for (int t = 0; t < 35; ++t)
        {
            P_Ticker();
        }
        // The recorders stay in place through the tics above, so a sound made while buttons return
        // lands in the list and not in the real hooks.
        P_MoverSoundHook = saved_mover_sound;
        P_SpecialSoundHook = saved_special_sound;
        p_player_message = saved_message;
        switchlist = saved_switchlist;
        numswitches = saved_numswitches;
        P_InitThinkers();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        sectors = nullptr;
        numsectors = 0;
        lines = nullptr;
        numlines = 0;
        sides = nullptr;
        numsides = 0;
        demo_version = 0;
        gameaction = GAMEACTION_NONE;
        gamestate = GAMESTATE_LEVEL;
        comp_keynoway = 0;
    }

    // Tells whether a sound was made at least once, whatever its origin or count. Tests that need
    // exactly one sound check the size of the list as well. Inside the fixture this name hides the
    // struct of the same name.
    bool Heard(int sound) const
    {
        for (const auto &h : heard)
        {
            if (h.sound == sound)
            {
                return true;
            }
        }
        return false;
    }

    // Reads whatever mover holds sector 1's ceiling as a door, so it makes sense only after a
    // special that starts doors. Null means that nothing has taken the ceiling.
    door_t *Door() const { return reinterpret_cast<door_t *>(level.secs[1].ceilingdata); }
};

using SwitchUse = SwitchBase;

// The button lasts exactly 35 tics: after 34 the texture is still ON, and the next tic puts OFF
// back.
TEST_F(SwitchUse, RepeatableSwitchFlipsAndReturnsAfterASecond)
{
    line_t *line = &level.lns[1];
    line->special = 138;   // lights up, switch always
    line->tag = 5;
    EXPECT_EQ(P_UseSpecialLine(&body, line, 0, false), 1);
    EXPECT_EQ(level.sds[2].toptexture, ON);
    ASSERT_EQ(heard.size(), 1u);
    // The sound comes from the line's own sound origin, not from the user's body, unlike the
    // refusal sounds in the door tests.
    EXPECT_EQ(heard[0].origin, &line->soundorg);
    EXPECT_EQ(heard[0].sound, sfx_swtchn);
    EXPECT_EQ(line->special, 138);
    for (int t = 0; t < 34; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[2].toptexture, ON);
    P_Ticker();
    EXPECT_EQ(level.sds[2].toptexture, OFF);
    // Running on past the return shows that the button fires once and does not flip the texture
    // again.
    for (int t = 0; t < 40; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[2].toptexture, OFF);
}

// The first press arms a 35-tic button that remembers OFF, and one tic leaves 34. The second and
// third presses flip the texture to OFF and back to ON without restarting that timer, so 34 more
// tics bring OFF back. A button armed by the second press would remember ON and show up in the
// last check.
TEST_F(SwitchUse, TwoPressesWithinASecondArmOneButton)
{
    line_t *line = &level.lns[1];
    line->special = 138;
    line->tag = 5;
    P_UseSpecialLine(&body, line, 0, false);
    P_Ticker();
    P_UseSpecialLine(&body, line, 0, false);
    EXPECT_EQ(level.sds[2].toptexture, OFF);   // the second press flips it back
    P_UseSpecialLine(&body, line, 0, false);
    EXPECT_EQ(level.sds[2].toptexture, ON);
    for (int t = 0; t < 34; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[2].toptexture, OFF);   // restored once, by the first press's button
    for (int t = 0; t < 40; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[2].toptexture, OFF);   // no second button puts the other texture back
}

// A used-up switch has its special set to 0 and keeps its flipped texture. The 40 tics go past the
// 35 a button would need, so a button armed by mistake would be seen.
TEST_F(SwitchUse, OnceOnlySwitchClearsAndArmsNothing)
{
    line_t *line = &level.lns[0];
    line->special = 103;   // S1 door open
    EXPECT_EQ(P_UseSpecialLine(&body, line, 0, false), 1);
    EXPECT_EQ(level.sds[0].midtexture, ON2);
    EXPECT_EQ(line->special, 0);
    ASSERT_NE(Door(), nullptr);
    for (int t = 0; t < 40; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[0].midtexture, ON2);   // no button
}

// Texture 99 is in no pair, so there is nothing to flip and no switch sound. The door still starts
// and the special is still used up, because the action does not depend on finding a texture.
TEST_F(SwitchUse, UnknownSwitchTextureStillActsSilently)
{
    level.sds[0].midtexture = 99;
    line_t *line = &level.lns[0];
    line->special = 103;
    P_UseSpecialLine(&body, line, 0, false);
    EXPECT_NE(Door(), nullptr);
    EXPECT_EQ(level.sds[0].midtexture, 99);
    EXPECT_FALSE(Heard(sfx_swtchn));
    EXPECT_EQ(line->special, 0);
}

// Sixteen buttons can run at once. All 17 presses happen in the same tic, so no slot comes free in
// between, and the last press flips its texture with nothing to flip it back.
TEST_F(SwitchUse, SeventeenthButtonFindsNoSlotAndStaysFlipped)
{
    constexpr int N = 17;
    std::vector<line_t> many(N);
    std::vector<side_t> many_sides(N);
    for (int i = 0; i < N; ++i)
    {
        many[i].special = 138;
        many[i].tag = 5;
        many[i].frontsector = &level.secs[0];
        // Each line gets a side of its own, so each press changes a separate texture and the
        // result can be checked line by line.
        many[i].sidenum[0] = i;
        many[i].sidenum[1] = -1;
        many_sides[i].sector = &level.secs[0];
        many_sides[i].toptexture = OFF;
    }
    lines = many.data();
    numlines = N;
    sides = many_sides.data();
    numsides = N;
    for (line_t &line : many)
    {
        // The 17th press also returns 1: running out of button slots does not make the use fail.
        EXPECT_EQ(P_UseSpecialLine(&body, &line, 0, false), 1);
    }
    for (int t = 0; t < 35; ++t)
    {
        P_Ticker();
    }
    for (int i = 0; i < N; ++i)
    {
        // Indexes 0 to 15 had a button and are OFF again; index 16 had none and stays ON.
        EXPECT_EQ(many_sides[i].toptexture, i < 16 ? OFF : ON) << i;
    }
    // Points the globals back at the fixture's arrays before the local vectors are freed, since
    // TearDown still runs tics on the level.
    level.Build();
}

// The refused try must leave everything as it was: no action, no flip, and the special kept so
// that the second try can work. The successful one uses the special up.
TEST_F(SwitchUse, ExitSwitchEndsTheLevelForTheLiving)
{
    line_t *line = &level.lns[1];
    line->special = 11;
    // The check goes by the player's health, not the body's: body.health is 0 throughout, yet the
    // exit works once player.health is 1.
    player.health = 0;
    EXPECT_EQ(P_UseSpecialLine(&body, line, 0, false), 0);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_TRUE(Heard(sfx_noway));
    EXPECT_EQ(level.sds[2].toptexture, OFF);
    heard.clear();
    player.health = 1;
    EXPECT_EQ(P_UseSpecialLine(&body, line, 0, false), 1);
    EXPECT_EQ(gameaction, GAMEACTION_COMPLETED);
    EXPECT_EQ(secretexit, 0);
    EXPECT_EQ(level.sds[2].toptexture, ON);
    EXPECT_TRUE(Heard(sfx_swtchx));
    EXPECT_EQ(line->special, 0);
}

// Each row gives the user, side and line, then the expected return value and whether sector 1 gets
// a mover. The two can differ: a monster at locked door 32 gets 1, but no door starts.
TEST_F(SwitchUse, WhoMayUseWhichLine)
{
    struct Row
    {
        const char *name;
        int special;
        int side;
        bool monster;
        bool boss;
        bool secret;
        int tag;
        int result;
        bool door;
    };
    // The low bits select the once-only switch trigger named in the row, and the shifted 1 fills
    // the target field. With tag 0 and comp_zerotags at 0 the use is refused.
    const int gen_floor_s1 = int{GEN_FLOOR} | 2 | (1 << int{GEN_FLOOR_TARGET_SHIFT});
    const Row rows[] = {
        {"door from the back", 1, 1, false, false, false, 0, 0, false},
        {"door by a player", 1, 0, false, false, false, 0, 1, true},
        {"door by a monster", 1, 0, true, false, false, 0, 1, true},
        {"secret door by a monster", 1, 0, true, false, true, 0, 0, false},
        {"locked door by a monster", 32, 0, true, false, false, 0, 1, false},
        {"door by a boss action", 1, 0, false, true, false, 0, 0, false},
        {"switch door by a monster", 103, 0, true, false, false, 5, 0, false},
        {"switch door by a boss action", 103, 0, false, true, false, 5, 1, true},
        // A number with no use action is not a use line for anyone, so the
        // line-effect action can go on to try it as a walk-over line.
        {"nothing-special by a player", 300, 0, false, false, false, 5, 0, false},
        {"nothing-special by a boss action", 300, 0, false, true, false, 5, 0, false},
        {"generalised S1 floor, tag 0", gen_floor_s1, 0, false, false, false, 0, 0, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        // A full restart for each row, because a door started by one row would leave ceilingdata
        // set and spoil the next row's check.
        TearDown();
        SetUp();
        line_t *line = &level.lns[0];
        line->special = static_cast<int16_t>(row.special);
        line->tag = static_cast<int16_t>(row.tag);
        if (row.secret)
        {
            // Added with OR so that the line stays two-sided; without ML_TWOSIDED the row would
            // test something else.
            line->flags |= ML_SECRET;
        }
        mobj_t *user = row.monster ? &monster : &body;
        EXPECT_EQ(P_UseSpecialLine(user, line, row.side, row.boss), row.result);
        // Looks at both the ceiling and the floor, since the generalised row would start a floor
        // mover and not a door.
        EXPECT_EQ(level.secs[1].ceilingdata != nullptr || level.secs[1].floordata != nullptr, row.door);
    }
}

using SwitchDoor = SwitchBase;

// Direction 1 is opening and -1 is closing. Each press by the player turns the running door round
// instead of starting another, and the special stays 1 so the line can be pressed again.
TEST_F(SwitchDoor, RepeatableDoorReversesOnEachPress)
{
    line_t *line = &level.lns[0];
    line->special = 1;
    ASSERT_EQ(P_UseSpecialLine(&body, line, 0, false), 1);
    ASSERT_NE(Door(), nullptr);
    EXPECT_EQ(Door()->direction, 1);
    // The door stops 4 units below the lowest neighbouring ceiling: 128 - 4 = 124.
    EXPECT_EQ(Door()->topheight, 124 * U);
    EXPECT_EQ(Door()->speed, VDOORSPEED);
    EXPECT_TRUE(Heard(sfx_doropn));
    // A monster bumping the opening door changes nothing.
    heard.clear();
    P_UseSpecialLine(&monster, line, 0, false);
    EXPECT_EQ(Door()->direction, 1);
    EXPECT_TRUE(heard.empty());
    // The player closes it while it opens, and reopens it while it closes.
    P_UseSpecialLine(&body, line, 0, false);
    EXPECT_EQ(Door()->direction, -1);
    EXPECT_TRUE(Heard(sfx_dorcls));
    heard.clear();
    P_UseSpecialLine(&body, line, 0, false);
    EXPECT_EQ(Door()->direction, 1);
    EXPECT_TRUE(Heard(sfx_doropn));
    EXPECT_EQ(line->special, 1);
}

// Runs a special from a copy of the level's first line made for the call,
// as a thing's line effect and a boss action do: the copy is gone once the
// call returns.
int UseCopyOfFirstLine(mobj_t *user, int special, int tag)
{
    line_t copy = lines[0];
    copy.special = static_cast<int16_t>(special);
    copy.tag = static_cast<int16_t>(tag);
    return P_UseSpecialLine(user, &copy, 0, false);
}

// What outlives such a call keeps the level's line the copy stands for: a
// door's line (the door lights the sectors of the copy's tag, not of the
// line's), a repeatable switch's button and the switch's sound.
TEST_F(SwitchDoor, WhatOutlivesACallOnACopyKeepsTheLevelsLine)
{
    // A line inside the level's array maps to itself, while a blank line that matches none of them
    // gives null.
    line_t other{};
    EXPECT_EQ(P_LevelLine(&level.lns[1]), &level.lns[1]);
    EXPECT_EQ(P_LevelLine(&other), nullptr);

    // The level's line now has tag 0, which is sector 0's tag, while the copy will carry tag 5,
    // which is sector 1's. Whichever sector brightens shows whose tag the door used. Sector 0's
    // 200 gives sector 1, at 100, something to brighten towards.
    level.lns[0].tag = 0;
    level.secs[0].lightlevel = 200;
    level.secs[1].lightlevel = 100;
    ASSERT_EQ(UseCopyOfFirstLine(&body, 1, 5), 1);
    ASSERT_NE(Door(), nullptr);
    EXPECT_EQ(Door()->line, &level.lns[0]);
    EXPECT_EQ(Door()->lighttag, 5);
    for (int t = 0; t < 8; ++t)
    {
        P_Ticker();
    }
    EXPECT_GT(level.secs[1].lightlevel, 100) << "the opening door lights the copy's tag";
    EXPECT_EQ(level.secs[0].lightlevel, 200);

    heard.clear();
    ASSERT_EQ(UseCopyOfFirstLine(&body, 138, 5), 1);
    EXPECT_EQ(level.sds[0].midtexture, ON2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].origin, &level.lns[0].soundorg);
    // A zero btimer marks a free slot. Each running button must hold the level's line, because the
    // copy it was pressed through is already gone when the tics below run it down.
    int armed = 0;
    for (const button_t &button : buttonlist)
    {
        armed += button.btimer != 0;
        EXPECT_TRUE(button.btimer == 0 || button.line == &level.lns[0]);
    }
    EXPECT_EQ(armed, 1);
    for (int t = 0; t < 35; ++t)
    {
        P_Ticker();
    }
    EXPECT_EQ(level.sds[0].midtexture, OFF2);
}

// The fast door moves at 8 units a tic and, being once-only, clears its special. The second half
// uses a manual door special on a line with no back sector: no door can start, so the user's body
// grunts, yet the use returns 1.
TEST_F(SwitchDoor, OnceOnlyFastDoorAndOneSidedLine)
{
    line_t *line = &level.lns[0];
    line->special = 118;
    P_UseSpecialLine(&body, line, 0, false);
    ASSERT_NE(Door(), nullptr);
    EXPECT_EQ(Door()->type, DOOR_BLAZE_OPEN);
    EXPECT_EQ(Door()->speed, 8 * U);
    EXPECT_EQ(line->special, 0);
    EXPECT_TRUE(Heard(sfx_bdopn));

    heard.clear();
    level.lns[1].special = 1;
    EXPECT_EQ(P_UseSpecialLine(&body, &level.lns[1], 0, false), 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sound, sfx_oof);
    EXPECT_EQ(heard[0].origin, &body);
}

// The card index follows the bit order of the next test: blue, yellow, red card, then blue,
// yellow, red skull. Either kind opens a classic lock of its colour, as card 3, the blue skull,
// does for special 26. Manual doors say "open this door", while the tagged switches 99 and 135 say
// "activate this object".
TEST_F(SwitchDoor, LockedDoorsRefuseWithoutTheKeyAndOpenWithIt)
{
    struct Row
    {
        int special;
        int card;   // index into cards, -1 none
        int keynoway;
        bool opens;
        const char *message;
        int sound;
    };
    const Row rows[] = {
        {26, -1, 0, false, "You need a blue key to open this door", sfx_oof},
        {26, 3, 0, true, nullptr, 0},
        {27, 0, 0, false, "You need a yellow key to open this door", sfx_oof},
        {27, 1, 0, true, nullptr, 0},
        {28, -1, 1, false, "You need a red key to open this door", sfx_noway},
        {33, 5, 0, true, nullptr, 0},
        {34, 2, 0, false, "You need a yellow key to open this door", sfx_oof},
        {99, -1, 0, false, "You need a blue key to activate this object", sfx_oof},
        {99, 0, 0, true, nullptr, 0},
        {135, 1, 0, false, "You need a red key to activate this object", sfx_oof},
        {135, 2, 0, true, nullptr, 0},
        {137, 4, 0, true, nullptr, 0},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE("special " + std::to_string(row.special) + " with key " + std::to_string(row.card));
        TearDown();
        SetUp();
        // Set after SetUp, which clears it. At 1 a refusal plays sfx_noway instead of sfx_oof, as
        // the row for special 28 expects.
        comp_keynoway = row.keynoway;
        if (row.card >= 0)
        {
            player.cards[row.card] = 1;
        }
        line_t *line = &level.lns[0];
        line->special = static_cast<int16_t>(row.special);
        P_UseSpecialLine(&body, line, 0, false);
        EXPECT_EQ(Door() != nullptr, row.opens);
        if (row.message)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], row.message);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back().sound, row.sound);
            // Refusals sound from the user's body, not from the line.
            EXPECT_EQ(heard.back().origin, &body);
        }
        else
        {
            EXPECT_TRUE(messages.empty());
        }
    }
    // A monster at a keyed door: nothing, but the line counts as used.
    TearDown();
    SetUp();
    level.lns[0].special = 26;
    EXPECT_EQ(P_UseSpecialLine(&monster, &level.lns[0], 0, false), 0);   // only 1 and 32 to 34 for monsters
    EXPECT_EQ(Door(), nullptr);
}

// Calls the key check directly, so no door starts and an accepted key makes no sound at all. Each
// held value is a bit mask in which bit i stands for cards[i].
TEST_F(SwitchDoor, GeneralisedLockedDoorKeysByField)
{
    enum : int
    {
        BC = 1,
        YC = 2,
        RC = 4,
        BS = 8,
        YS = 16,
        RS = 32
    };
    struct Row
    {
        int key;
        bool colour;
        int held;
        int level;
        bool opens;
        const char *message;
    };
    // Key fields 1 to 3 ask for the red, blue and yellow card, 4 to 6 for the skulls in the same
    // order, 0 for any key and 7 for all. With the colour flag a card and a skull of one colour
    // count as the same, so 7 is met by BC, RS and YS. At level 203, BC and RC pass because YS is
    // missing, and adding YS makes the same check fail.
    const Row rows[] = {
        {0, false, 0, 202, false, "Any key will open this door"},
        {0, false, YS, 202, true, nullptr},
        {1, false, RS, 202, false, "You need a red card to open this door"},
        {1, true, RS, 202, true, nullptr},
        {2, false, BC, 202, true, nullptr},
        {3, true, 0, 202, false, "You need a yellow key to open this door"},
        {4, false, RC, 202, false, "You need a red skull to open this door"},
        {5, false, BS, 202, true, nullptr},
        {6, false, YC, 202, false, "You need a yellow skull to open this door"},
        {7, false, BC | YC | RC | BS | YS, 202, false, "You need all six keys to open this door"},
        {7, false, BC | YC | RC | BS | YS | RS, 202, true, nullptr},
        {7, true, BC | RS | YS, 202, true, nullptr},
        {7, true, BC | RC, 202, false, "You need all three keys to open this door"},
        // One level reads a missing yellow skull as the yellow colour held.
        {7, true, BC | RC, 203, true, nullptr},
        {7, true, BC | RC | YS, 203, false, "You need all three keys to open this door"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE("key field " + std::to_string(row.key) + (row.colour ? " by colour" : "") + " held " +
                     std::to_string(row.held) + " level " + std::to_string(row.level));
        messages.clear();
        heard.clear();
        demo_version = row.level;
        for (int i = 0; i < NUMCARDS; ++i)
        {
            // Unpacks the mask: BC | RS is 33, which sets cards[0] and cards[5] and clears the
            // other four.
            player.cards[i] = (row.held >> i) & 1;
        }
        const int special = int{GEN_LOCKED_DOOR} | (row.key << int{GEN_LOCKED_KEY_SHIFT}) |
                            (row.colour ? int{GEN_LOCKED_COLOUR_ONLY} : 0);
        EXPECT_EQ(P_CanUnlockGenDoor(special, &player), row.opens ? 1 : 0);
        if (row.message)
        {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], row.message);
            EXPECT_TRUE(Heard(sfx_oof));
        }
        else
        {
            EXPECT_TRUE(messages.empty());
            EXPECT_TRUE(heard.empty());
        }
    }
}

} // namespace

} // namespace test_switches
