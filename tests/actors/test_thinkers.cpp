// Thinkers and the play tic: class lists, the order of the walk, deferred
// removal held back by counted pointers, the pause and freeze rules, level
// end conditions, item respawning and the per-tic world updates.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "world/p_init.h"
#include "render/r_data.h"
#include "render/r_settings.h"
#include "world/p_spec.h"
#include "render/r_draw.h"
#include "render/r_sky.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "support/play_level.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

// The tests link thinkers into the global lists, either as bare records on the stack or as things
// spawned in a small level, set the globals a rule depends on, run P_Ticker and compare what it
// leaves behind. The fixture resets play state and saves the globals before a test body runs, then
// puts them back afterwards, so a body can write to them directly. Helpers walk the main list and
// the class lists from their heads to tell where a thinker is linked. Table-driven tests share one
// level or record between rows, so a row first resets whatever the previous one changed.
extern int menu_pause_demos;

namespace test_thinkers
{

namespace
{

constexpr fixed_t U = FRACUNIT;

// A thinker record that writes its name into a log when it runs.
struct LogThinker
{
    // Must stay the first member: LogRun gets a pointer to this field and casts it to the whole
    // record.
    thinker_t thinker;
    char name;
};

std::string tick_log;
// Works once: LogRun clears it after linking the record, so a later tic does not link the same
// record a second time.
LogThinker *spawn_on_run;   // appended by the thinker named 'a'

// Logs before it links the newcomer, so 'a' comes ahead of it in tick_log. P_AddThinker puts the
// newcomer at the tail, where the walk in progress still reaches it.
void LogRun(thinker_t *th)
{
    LogThinker *rec = reinterpret_cast<LogThinker *>(th);
    tick_log += rec->name;
    if (rec->name == 'a' && spawn_on_run)
    {
        P_AddThinker(&spawn_on_run->thinker);
        spawn_on_run = nullptr;
    }
}

// The list is a ring with thinkercap as its head, so coming back to the head ends the walk and an
// empty list gives false at once. The argument is compared but not read, which lets a test ask
// about a thing whose block has already been freed.
bool OnMainList(const thinker_t *th)
{
    for (const thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
    {
        if (t == th)
        {
            return true;
        }
    }
    return false;
}

// Class lists are rings of their own, threaded through cnext and cprev beside the main list's next
// and prev. The result is the first class whose ring holds the thinker, or -1 when it is on none,
// as after it has been freed.
int ClassHolding(const thinker_t *th)
{
    for (int c = 0; c < NUMTHCLASS; ++c)
    {
        for (const thinker_t *t = thinkerclasscap[c].cnext; t != &thinkerclasscap[c]; t = t->cnext)
        {
            if (t == th)
            {
                return c;
            }
        }
    }
    return -1;
}

// The function is tested before the cast because other kinds of thinker on the list are not mobj_t
// records. A removed thing still waiting on the list has a different function, so it is not
// counted.
int CountThings(int type)
{
    int n = 0;
    for (const thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
    {
        if (t->function == P_MobjThinker && reinterpret_cast<const mobj_t *>(t)->type == type)
        {
            ++n;
        }
    }
    return n;
}

class ThinkerTic : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ResetPlayState();
        // The values are matched to the fields of the struct below by position, so a global added
        // here needs its field at the same place there, and a line in TearDown.
        saved = {demo_version, paused, menuactive, demoplayback, menu_pause_demos, netgame, gamestate,
                 deathmatch, gameaction, flakes, faint_flakes, nodrawers, rng_override};
        demo_version = 221;
        paused = menuactive = demoplayback = netgame = deathmatch = 0;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        flakes = 0;
        tick_log.clear();
        spawn_on_run = nullptr;
    }

    void TearDown() override
    {
        demo_version = saved.demo_version;
        paused = saved.paused;
        menuactive = saved.menuactive;
        demoplayback = saved.demoplayback;
        menu_pause_demos = saved.menu_pause_demos;
        netgame = saved.netgame;
        gamestate = saved.gamestate;
        deathmatch = saved.deathmatch;
        gameaction = saved.gameaction;
        flakes = saved.flakes;
        faint_flakes = saved.faint_flakes;
        nodrawers = saved.nodrawers;
        rng_override = saved.rng_override;
        // The animation test points these at arrays local to its body, which are gone by now. Null
        // pointers keep a later tic from reading them; equal anims and lastanim describe an empty
        // range.
        anims = lastanim = nullptr;
        texturetranslation = flattranslation = nullptr;
        r_swirl = 0;
        // Button entries and snow spots hold pointers to lines and sectors of a level that no
        // longer exists, so neither may last into the next test.
        for (button_t &b : buttonlist)
        {
            b = button_t{};
        }
        array_free(flakers);
        musinfo = musinfo_t{};
        kvtest::ResetPlayState();
    }

    struct
    {
        int demo_version, paused, menuactive, demoplayback, menu_pause_demos, netgame;
        gamestate_t gamestate;
        int deathmatch;
        gameaction_t gameaction;
        int flakes, faint_flakes, nodrawers, rng_override;
    } saved{};
};

TEST_F(ThinkerTic, ClassFollowsFunctionHealthFlagsAndType)
{
    struct Case
    {
        const char *label;
        think_t function;
        int health;
        uint32_t flags;
        int type;
        int expected;
    };
    // Rows isolate one input at a time. The type 3 monster with the kill flag is an enemy at
    // health 100 and miscellaneous at health 0. The retired thing keeps the health and flag of a
    // living monster, which shows that its function decides before they do.
    const Case cases[] = {
        {"living counted monster", P_MobjThinker, 100, MF_COUNTKILL, 3, THINKER_CLASS_ENEMY},
        {"living friendly monster", P_MobjThinker, 100, MF_COUNTKILL | MF_FRIEND, 3, THINKER_CLASS_FRIEND},
        {"lost soul without the kill flag", P_MobjThinker, 100, 0, MT_LostSoul, THINKER_CLASS_ENEMY},
        {"dead monster", P_MobjThinker, 0, MF_COUNTKILL, 3, THINKER_CLASS_MISC},
        {"decoration", P_MobjThinker, 100, MF_SOLID, 3, THINKER_CLASS_MISC},
        {"retired thing", P_RemoveMobjThinkerDelayed, 100, MF_COUNTKILL, 3, THINKER_CLASS_REMOVED},
        {"retired mover", P_RemoveFloorThinkerDelayed, 0, 0, 0, THINKER_CLASS_MISC},
        {"mover", T_MoveFloorAdapter, 0, 0, 0, THINKER_CLASS_MISC},
    };
    // Sized in advance because the lists keep pointers into the vector; growing it after a
    // P_AddThinker could move the records and leave those links dangling.
    std::vector<mobj_t> records(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case &c = cases[i];
        SCOPED_TRACE(c.label);
        mobj_t *mo = &records[i];
        mo->thinker.function = c.function;
        mo->health = c.health;
        mo->flags = c.flags;
        mo->type = c.type;
        P_AddThinker(&mo->thinker);
        EXPECT_EQ(ClassHolding(&mo->thinker), c.expected);
        // The head's prev and cprev are the tails, so these two checks show that a new thinker
        // goes to the end of both its lists.
        EXPECT_EQ(thinkercap.prev, &mo->thinker);
        EXPECT_EQ(thinkerclasscap[c.expected].cprev, &mo->thinker);
    }

    // A change of side moves a monster to the end of the other class list.
    mobj_t *enemy = &records[0];
    // Changing the flag does not move the thinker by itself; the relink call does. The friend list
    // already holds records[1], so being its tail afterwards proves the monster was appended
    // behind it.
    enemy->flags |= MF_FRIEND;
    P_RelinkThinkerClass(&enemy->thinker);
    EXPECT_EQ(ClassHolding(&enemy->thinker), THINKER_CLASS_FRIEND);
    EXPECT_EQ(thinkerclasscap[THINKER_CLASS_FRIEND].cprev, &enemy->thinker);
}

TEST_F(ThinkerTic, WalkRunsInListOrderSkipsDormantAndRunsNewcomers)
{
    LogThinker a{{}, 'a'}, b{{}, 'b'}, c{{}, 'c'}, d{{}, 'd'};
    a.thinker.function = LogRun;
    c.thinker.function = LogRun;
    d.thinker.function = LogRun;
    P_AddThinker(&a.thinker);
    P_AddThinker(&b.thinker);   // dormant: no function
    P_AddThinker(&c.thinker);
    // The record d is left off the list until a runs. The first tic logs a, links d behind c,
    // passes b, then logs c and d. The second finds d already linked and logs the same three
    // letters.
    spawn_on_run = &d;

    P_Ticker();
    EXPECT_EQ(tick_log, "acd");
    EXPECT_TRUE(OnMainList(&b.thinker));
    EXPECT_EQ(leveltime, 1);
    P_Ticker();
    EXPECT_EQ(tick_log, "acdacd");
}

TEST_F(ThinkerTic, CountedPointerKeepsARetiredThingUntilReleased)
{
    kvtest::PlayLevel level(1, 1, 256);
    kvtest::PlayTables tables(4, 8);
    mobj_t *victim = P_SpawnMobj(64 * U, 64 * U, SPAWN_ON_FLOOR, 1);
    mobj_t *hunter = P_SpawnMobj(128 * U, 64 * U, SPAWN_ON_FLOOR, 2);
    P_SetCountedRef(&hunter->target, victim);
    EXPECT_EQ(victim->thinker.references, 1);

    // Removal changes the class at once but leaves the thing linked. Two tics are run so that its
    // survival is due to the remaining reference and not to a delay of one tic.
    P_RemoveMobj(victim);
    EXPECT_EQ(ClassHolding(&victim->thinker), THINKER_CLASS_REMOVED);
    P_Ticker();
    P_Ticker();
    EXPECT_TRUE(OnMainList(&victim->thinker));

    P_SetCountedRef(&hunter->target, nullptr);
    EXPECT_EQ(victim->thinker.references, 0);
    P_Ticker();
    EXPECT_FALSE(OnMainList(&victim->thinker));
    EXPECT_EQ(ClassHolding(&victim->thinker), -1);
    EXPECT_TRUE(OnMainList(&hunter->thinker));

    // The freed block is reused by the next thing.
    EXPECT_EQ(P_SpawnMobj(0, 0, SPAWN_ON_FLOOR, 1), victim);
}

TEST_F(ThinkerTic, PauseRules)
{
    struct Case
    {
        const char *label;
        int paused, menu, demo, menu_pauses_demos, net;
        fixed_t viewz;
        bool runs;
    };
    // Rows four to six each change one column of the single-player menu row: viewz, net and demo,
    // and each lets the tic run. The last row adds menu_pauses_demos to the demo row and stops it
    // again. The viewz of 1 is the raw fixed-point value, not one map unit.
    const Case cases[] = {
        {"playing", 0, 0, 0, 0, 0, 0, true},
        {"paused", 1, 0, 0, 0, 0, 0, false},
        {"menu in a single-player game", 0, 1, 0, 0, 0, 0, false},
        {"menu on the first tic of a level", 0, 1, 0, 0, 0, 1, true},
        {"menu in a network game", 0, 1, 0, 0, 1, 0, true},
        {"menu over a demo that keeps playing", 0, 1, 1, 0, 0, 0, true},
        {"menu over a demo that pauses", 0, 1, 1, 1, 0, 0, false},
    };
    LogThinker a{{}, 'a'};
    a.thinker.function = LogRun;
    P_AddThinker(&a.thinker);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        paused = c.paused;
        menuactive = c.menu;
        demoplayback = c.demo;
        menu_pause_demos = c.menu_pauses_demos;
        netgame = c.net;
        players[consoleplayer].viewz = c.viewz;
        // Starting from 0 in each row makes leveltime read 1 or 0 for run or held, and with the
        // log it shows that the clock and the thinkers stop together.
        leveltime = 0;
        tick_log.clear();
        P_Ticker();
        EXPECT_EQ(leveltime, c.runs ? 1 : 0);
        EXPECT_EQ(tick_log, c.runs ? "a" : "");
    }
}

TEST_F(ThinkerTic, FatalMisuse)
{
    // The statement runs in a child process, so the tmthing set there does not leak into this one
    // and upset later tics.
    EXPECT_EXIT(
        {
            mobj_t stray{};
            tmthing = &stray;
            P_Ticker();
        },
        testing::ExitedWithCode(255), "tmthing set!");
    EXPECT_EXIT(P_DegenMobjThinker(nullptr), testing::ExitedWithCode(255),
                "This function should never get called\\.");
}

TEST_F(ThinkerTic, FreezeStopsEverythingButPlayersAndTime)
{
    LogThinker a{{}, 'a'};
    a.thinker.function = LogRun;
    P_AddThinker(&a.thinker);
    mobj_t thing{}, body{};
    thing.thinker.function = P_MobjThinker;
    // Both records start with interp at 1, so the tic's effect shows as a difference: it is
    // cleared on the ordinary thing and still 1 on the one that is a player's body.
    thing.interp = 1;
    body.thinker.function = P_MobjThinker;
    body.interp = 1;
    P_AddThinker(&thing.thinker);
    P_AddThinker(&body.thinker);
    playeringame[0] = 1;
    players[0].mo = &body;
    displayplayer = 0;

    frozen_mode = 1;
    P_Ticker();
    EXPECT_EQ(tick_log, "");
    EXPECT_EQ(leveltime, 1);
    EXPECT_EQ(thing.interp, 0);
    EXPECT_EQ(body.interp, 1);
    // The body lives on this function's stack, so the player must let go of it before the function
    // returns.
    players[0].mo = nullptr;
}

TEST_F(ThinkerTic, TimeAndFragLimitsEndTheLevel)
{
    // A count of 2 lasts through the first tic and ends the level on the second. The secret exit
    // is requested beforehand to show that running out of time takes the normal exit.
    levelTimer = 1;
    levelTimeCount = 2;
    secretexit = 1;
    P_Ticker();
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    P_Ticker();
    EXPECT_EQ(gameaction, GAMEACTION_COMPLETED);
    EXPECT_EQ(secretexit, 0);
    levelTimer = 0;

    struct Case
    {
        const char *label;
        int on_player0, self, on_absent;
        bool ends;
    };
    // Player 1's score against a limit of 3: 3 - 0 = 3 ends the level, 3 - 1 = 2 does not. In the
    // last row the 5 frags are on player 2, who is not in the game, so the score stays 1 instead
    // of 6.
    const Case cases[] = {
        {"frags reach the limit", 3, 0, 0, true},
        {"a self-frag takes one back", 3, 1, 0, false},
        {"frags on a player who left do not count", 1, 0, 5, false},
    };
    levelFragLimit = 1;
    levelFragLimitCount = 3;
    playeringame[0] = playeringame[1] = 1;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        gameaction = GAMEACTION_NONE;
        players[1].frags[0] = c.on_player0;
        players[1].frags[1] = c.self;
        players[1].frags[2] = c.on_absent;
        P_Ticker();
        EXPECT_EQ(gameaction, c.ends ? GAMEACTION_COMPLETED : GAMEACTION_NONE);
    }
}

TEST_F(ThinkerTic, DeathmatchItemsReturnAfterThirtySecondsOneATic)
{
    kvtest::PlayLevel level(1, 1, 256);
    kvtest::PlayTables tables(4, 64);
    constexpr int ITEM = 5;
    // The editor number links the queued spawn point back to this type when the item returns, and
    // MF_SPECIAL makes it a pickup, the kind of thing that is queued on removal.
    mobjinfo[ITEM].editornum = 2011;
    mobjinfo[ITEM].flags = MF_SPECIAL;

    struct Case
    {
        const char *label;
        int mode;
        bool returns;
    };
    const Case cases[] = {
        {"cooperative", 0, false},
        {"deathmatch", 1, false},
        {"altdeath", 2, true},
        {"deathmatch 3", 3, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        kvtest::ResetPlayState();
        deathmatch = c.mode;
        for (int i = 0; i < 2; ++i)
        {
            mobj_t *item = P_SpawnMobj((32 + 64 * i) * U, 64 * U, SPAWN_ON_FLOOR, ITEM);
            item->spawnpoint.type = 2011;
            item->spawnpoint.x = item->x;
            item->spawnpoint.y = item->y;
            item->spawnpoint.angle = 100;
            P_RemoveMobj(item);
        }
        // Both items are queued whatever the mode. The mode matters only when the tic takes them
        // out, so in the first two rows iquetail stays at 0.
        EXPECT_EQ(iquehead, 2);

        // Thirty seconds at 35 tics a second is 1050. The items were removed at time 0, so the tic
        // at 1049 is one too early, the next returns the first item and the one after it the
        // second.
        leveltime = 1049;
        P_Ticker();
        EXPECT_EQ(CountThings(ITEM), 0);
        P_Ticker();   // leveltime 1050
        EXPECT_EQ(CountThings(ITEM), c.returns ? 1 : 0);
        EXPECT_EQ(CountThings(MT_ItemFog), c.returns ? 1 : 0);
        P_Ticker();
        EXPECT_EQ(CountThings(ITEM), c.returns ? 2 : 0);
        EXPECT_EQ(iquetail, c.returns ? 2 : 0);
        if (c.returns)
        {
            // The item is linked after its fog, so the list's tail is the second item, placed at
            // 32 + 64 = 96. Its angle keeps whole steps of 45 degrees: 100 / 45 gives 2, which is
            // 90 degrees or 0x40000000.
            const mobj_t *back = reinterpret_cast<const mobj_t *>(thinkercap.prev);
            EXPECT_EQ(back->x, 96 * U);
            EXPECT_EQ(back->spawnpoint.type, 2011);
            EXPECT_EQ(back->angle, 0x40000000u);   // 100 degrees rounds down to 90
        }
    }

    // A queued spawn point whose editor number names no type is dropped
    // after its fog instead of spawning a type beyond the table.
    kvtest::ResetPlayState();
    deathmatch = 2;
    mobj_t *stray = P_SpawnMobj(32 * U, 64 * U, SPAWN_ON_FLOOR, ITEM);
    stray->spawnpoint.type = 9999;
    P_RemoveMobj(stray);
    leveltime = 1050;
    P_Ticker();
    // The queue moves on although no item appeared, so a bad entry cannot hold up those behind it.
    EXPECT_EQ(iquetail, 1);
    EXPECT_EQ(CountThings(ITEM), 0);
    EXPECT_EQ(CountThings(MT_ItemFog), 1);
}

TEST_F(ThinkerTic, AnimatedRangesSwitchTimersAndFuzz)
{
    kvtest::PlayLevel level(1, 1, 128);
    std::vector<int> textures(16), flats(16);
    anim_t ranges[] = {
        {1, 12, 10, 3, 8},   // textures 10-12, 8 tics each
        {0, 3, 2, 2, 8},     // flats 2-3
        {0, 5, 5, 1, 8},     // a single flat is a swirling liquid
        {0, 7, 6, 2, 70000}, // so is a very slow one
    };
    anims = ranges;
    lastanim = ranges + std::size(ranges);
    texturetranslation = textures.data();
    flattranslation = flats.data();

    sides[lines[0].sidenum[0]].midtexture = 3;
    // The entry names the line, its middle texture, the texture 9 to put back and 2 tics to wait.
    // The first tic leaves 1 and the pressed texture 3; the second restores 9 and clears the
    // entry.
    buttonlist[0] = {&lines[0], 1, 9, 2};

    // Equal values mean no frame has moved the position since the last tic, so the tic advances it
    // itself, and 49 wraps to 0. When they differ, as further down, the tic keeps the frame's
    // value and records it.
    fuzzpos = fuzzpos_tic = 49;
    leveltime = 16;
    P_Ticker();
    // At time 16 with 8 tics a picture the step is 2, so slot i of a range shows base + (2 + i) %
    // count. Textures 10 to 12 become 12, 10, 11, while flats 2 and 3 come back to themselves. A
    // -1 marks a swirling flat.
    EXPECT_EQ((std::vector<int>{textures[10], textures[11], textures[12]}), (std::vector<int>{12, 10, 11}));
    EXPECT_EQ((std::vector<int>{flats[2], flats[3], flats[5], flats[6]}), (std::vector<int>{2, 3, -1, -1}));
    EXPECT_EQ(buttonlist[0].btimer, 1);
    EXPECT_EQ(sides[lines[0].sidenum[0]].midtexture, 3);
    EXPECT_EQ(fuzzpos, 0);
    EXPECT_EQ(fuzzpos_tic, 0);

    // With this setting on, the ordinary flat range swirls too, so flat 2 changes from a picture
    // number to -1.
    r_swirl = 1;
    fuzzpos = 7;   // a frame moved it: the tic leaves it
    P_Ticker();
    EXPECT_EQ(flats[2], -1);
    EXPECT_EQ(sides[lines[0].sidenum[0]].midtexture, 9);
    EXPECT_EQ(buttonlist[0].line, nullptr);
    EXPECT_EQ(buttonlist[0].btimer, 0);
    EXPECT_EQ(fuzzpos, 7);
    EXPECT_EQ(fuzzpos_tic, 7);
}

// The play tic moves every level sky: both layers scroll and keep last
// tic's offsets for interpolation; a fire sky counts down to its next step.
TEST_F(ThinkerTic, LevelSkiesScrollAndCountDownEveryTic)
{
    kvtest::PlayLevel level(1, 1, 128);
    // The list is global and is emptied on both sides of the test, so index 0 below is the sky
    // pushed here and no later tic scrolls it.
    R_ClearLevelskies();
    sky_t sky{};
    sky.type = SKY_FIRE;
    sky.skytex.texture = -1;   // no texture: the fire step itself does nothing
    sky.skytex.scrollx = 3 * U;
    sky.foreground.scrolly = -U;
    sky.fire_updatetime = 4;
    array_push(levelskies, sky);

    P_Ticker();
    P_Ticker();
    const sky_t &s = levelskies[0];
    EXPECT_EQ(s.skytex.x_offset, 6 * U);
    EXPECT_EQ(s.skytex.old_x_offset, 3 * U);
    EXPECT_EQ(s.foreground.y_offset, -2 * U);
    EXPECT_EQ(s.foreground.old_y_offset, -U);
    EXPECT_EQ(s.fire_countdown, 2) << "reloaded to 4 on the first tic, then one less each tic";
    R_ClearLevelskies();
}

TEST_F(ThinkerTic, MusicChangerCountdown)
{
    mobj_t changer{}, earlier{};
    changer.args[0] = 3;
    struct Case
    {
        const char *label;
        mobj_t *last;
        std::vector<int> tics;   // after each tic
    };
    // From 2 the countdown reads 1, then 0. With a different last changer the next tic acts and
    // leaves -1, where it rests; with the same one it stays at 0.
    const std::vector<Case> cases = {
        {"a new changer plays when the countdown ends", &earlier, {1, 0, -1, -1}},
        {"the same changer again changes nothing", &changer, {1, 0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        musinfo.mapthing = &changer;
        musinfo.lastmapthing = c.last;
        musinfo.tics = 2;
        std::vector<int> seen;
        for (size_t i = 0; i < c.tics.size(); ++i)
        {
            P_Ticker();
            seen.push_back(musinfo.tics);
        }
        EXPECT_EQ(seen, c.tics);
    }
}

TEST_F(ThinkerTic, SnowFlakesFallFromSpotsOnTheirDraw)
{
    kvtest::PlayLevel level(1, 1, 256);
    kvtest::PlayTables tables(4, 8);
    flaker_t spot{128 * U, 128 * U, 128 * U, &sectors[0]};
    // The same spot is pushed twice, so an expected count of 2 means one flake from each.
    array_push(flakers, spot);
    array_push(flakers, spot);
    viewx = 128 * U;
    viewy = 128 * U;
    viewz = 41 * U;
    flakes = 1;
    nodrawers = 0;
    leveltime = 2;

    struct Case
    {
        const char *label;
        int faint, draw, time;
        int expected;
    };
    const Case cases[] = {
        {"a draw of 4 spawns at every spot", 0, 4, 2, 2},
        {"any other draw spawns nothing", 0, 5, 2, 0},
        {"faint flakes skip odd tics", 1, 4, 3, 0},
        {"faint flakes on even tics", 1, 4, 4, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        faint_flakes = c.faint;
        // Fixes the random draw, so whether a spot makes a flake depends on the row and not on the
        // seed.
        rng_override = c.draw;
        leveltime = c.time;
        P_Ticker();
        int spawned = 0;
        for (thinker_t *t = thinkercap.next; t != &thinkercap; t = t->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(t);
            if (mo->intflags & MIF_FLAKE)
            {
                ++spawned;
                EXPECT_EQ(mo->gentranmap_pct, c.faint ? 5 : 40);
                // Removing inside the walk works because the thing stays linked until a later tic
                // frees it, so t->next can still be followed.
                P_RemoveMobj(mo);
            }
        }
        EXPECT_EQ(spawned, c.expected);
        // Snow is off for this tic so that it frees the old flakes without making new ones, which
        // the next row would count as its own.
        flakes = 0;
        P_Ticker();   // frees the flakes before the next row
        flakes = 1;
    }
}

} // namespace

} // namespace test_thinkers
