// The cheats: matching typed codes (restarts, repeats, parameter rows),
// the rule that allows or refuses a cheat, the cheats bound to inputs,
// codes and texts changed by a patch, and the handlers whose faults would
// reach the player (god mode, the speed table, summoning, level warp, the
// automap's monster finder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cheat_keys.h"
#include "actors/p_cheats.h"
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/m_config.h"
#include "core/m_scope.h"
#include "frame/g_game.h"
#include "state/g_complevel.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_cheat.h"
#include "frame/m_input.h"
#include "frame_doubles.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "state/m_inputids.h"
#include "state/p_info.h"
#include "render/r_things.h"
#include "support/game_flags.h"
#include "support/play_level.h"
#include "support/kept_value.h"
#include "world/p_setup.h"

namespace
{

// Types cheat codes one key at a time into the cheat matcher, then checks the globals the handlers
// change and the texts they show. The Cheats fixture puts those globals into a known state and
// installs a recorder that appends each shown message to this vector, which sits at namespace
// scope because a plain function pointer cannot carry captures. The matcher keeps its progress
// between calls, so a code may be split over several Type calls and their order matters.
// CheatsInALevel adds a small level for the cheats that spawn or kill things.
std::vector<std::string> messages;

// The player's body is a member of the fixture and is not linked into the thinker list, so walks
// over that list do not meet it.
class Cheats : public ::testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    mobj_t body{};
    // Initialised when the fixture is constructed, before SetUp or a test body can change the
    // mode.
    gamemode_t saved_mode = gamemode;
    int saved_max_health = 200;

    void SetUp() override
    {
        // Drops progress left in the matcher by an earlier test, which could otherwise complete a
        // code with the first letters typed here.
        M_ResetCheats();
        DEH_Reset();
        // The limit of a patch-free start: a game started earlier holds
        // berserk to its own limit.
        saved_max_health = deh_max_health;
        deh_max_health = 200;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        deathmatch = netgame = demoplayback = demorecording = menuactive = 0;
        strictmode = beta_emulation = kestro_devmode = 0;
        consoleplayer = displayplayer = 0;
        playeringame[0] = 1;
        players[0] = player_t{};
        // Player and body point at each other and carry the same health, because the cheats change
        // the health in both. The value 50 lies below what god mode and berserk give, so their
        // effect shows.
        players[0].mo = &body;
        players[0].health = body.health = 50;
        body.player = &players[0];
        automapactive = 0;
        fps_mode = 1;
        slot_state = {};
        messages.clear();
        kvtest::doubles::message = [](const std::string &text) { messages.push_back(text); };
    }

    void TearDown() override
    {
        // The recorder goes first, so nothing done by the rest of the teardown is recorded.
        kvtest::doubles::Reset();
        M_ResetCheats();
        DEH_Reset();
        // Also drops the pointer to body, which dies with the fixture.
        players[0] = player_t{};
        gamemode = saved_mode;
        gameaction = GAMEACTION_NONE;
        deathmatch = demoplayback = 0;
        deh_max_health = saved_max_health;
    }

    // The result concerns the last letter alone: true when the matcher took that key press.
    static bool Type(const char *text) { return kvtest::TypeCheat(text); }

    static bool God() { return (players[0].cheats & PLAYER_CHEAT_GOD) != 0; }

    static int ThinkerCount()
    {
        int count = 0;
        // The list is a ring that ends at thinkercap itself. The null test covers a cap that was
        // never initialised, which counts as an empty list.
        for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
        {
            ++count;
        }
        return count;
    }
};

TEST_F(Cheats, AWrongLetterRestartsTheMatchAndAFirstLetterCountsAsTheStart)
{
    // The second z does not fit after "zo", but it is kept as the start of a new attempt. With the
    // o that follows, the "dqd" typed next completes the code.
    EXPECT_FALSE(Type("zozo"));
    EXPECT_FALSE(God());
    EXPECT_TRUE(Type("dqd"));
    EXPECT_TRUE(God());
    EXPECT_EQ(players[0].health, 100);
    EXPECT_EQ(body.health, 100);
    EXPECT_EQ(messages, std::vector<std::string>{"Degreelessness Mode On"});

    // The cheat is a toggle, so the same code typed again switches it off.
    Type("zodqd");
    EXPECT_FALSE(God());
    EXPECT_EQ(messages.back(), "Degreelessness Mode Off");

    // A broken sequence does not fire.
    Type("zodxqd");
    EXPECT_FALSE(God());
}

TEST_F(Cheats, RepeatRowsFireAgainOnTheirLastLetter)
{
    // The full code turns the display on in mode 1. Each further s then fires the row again: mode
    // 2, mode 3, then off with the mode back at 1.
    Type("fps");
    EXPECT_TRUE(players[0].cheats & PLAYER_CHEAT_SHOWFPS);
    EXPECT_EQ(fps_mode, 1);
    Type("s");
    EXPECT_EQ(fps_mode, 2);
    Type("s");
    EXPECT_EQ(fps_mode, 3);
    Type("s");
    EXPECT_FALSE(players[0].cheats & PLAYER_CHEAT_SHOWFPS);
    EXPECT_EQ(fps_mode, 1);
    // Another letter ends the repeat.
    Type("xs");
    EXPECT_FALSE(players[0].cheats & PLAYER_CHEAT_SHOWFPS);
}

TEST_F(Cheats, TheMonsterFinderWalksTheMonstersOnEachRepeatedLetter)
{
    // The test links monsters from its own stack into the global ring, so the old cap must be put
    // back before it returns.
    const thinker_t saved = thinkercap;
    mobj_t monsters[3]{};
    const fixed_t xs[3] = {100 * FRACUNIT, 200 * FRACUNIT, 300 * FRACUNIT};
    thinker_t *prev = &thinkercap;
    for (int i = 0; i < 3; ++i)
    {
        // The think function is how code that walks the list tells a mobj from other thinkers.
        monsters[i].thinker.function = P_MobjThinker;
        monsters[i].x = xs[i];
        monsters[i].flags = MF_COUNTKILL;
        monsters[i].health = i == 1 ? 0 : 60; // the middle one is dead
        prev->next = &monsters[i].thinker;
        monsters[i].thinker.prev = prev;
        prev = &monsters[i].thinker;
    }
    prev->next = &thinkercap;
    thinkercap.prev = prev;

    automapactive = 1;
    followplayer = 1;
    m_w = m_h = 1000;
    // The automap keeps its window with 12 fraction bits, and the shift by 4 brings the centre
    // back to 16. For x = 100 the centre is 409600, so m_x is 409100 with a half width of 500, and
    // 409600 << 4 equals 100 * FRACUNIT.
    auto centre_x = [] { return (m_x + m_w / 2) << 4; };

    Type("zodkt");
    EXPECT_EQ(followplayer, 0);
    EXPECT_EQ(centre_x(), xs[0]);
    // The finder holds a counted reference to the monster it shows, so the thing stays valid
    // between key presses. Moving on must give that reference back before the next one is taken.
    EXPECT_EQ(monsters[0].thinker.references, 1);
    Type("t");
    EXPECT_EQ(centre_x(), xs[2]) << "dead monsters are passed by";
    EXPECT_EQ(monsters[0].thinker.references, 0);
    EXPECT_EQ(monsters[2].thinker.references, 1);
    Type("t");
    EXPECT_EQ(centre_x(), xs[0]) << "the walk wraps round";

    // Without the automap the finder does nothing.
    automapactive = 0;
    Type("t");
    EXPECT_EQ(centre_x(), xs[0]);

    // Across the level clock's restart at 0 the finder still releases the
    // thing it holds when it moves on.
    automapactive = 1;
    const int clock = leveltime;
    // The last tic before the restart. The find made here has a larger time than the one after it,
    // so a release that depended on the clock moving forward would be missed.
    leveltime = INT32_MAX;
    Type("t");
    ASSERT_EQ(centre_x(), xs[2]);
    ASSERT_EQ(monsters[2].thinker.references, 1);
    leveltime = G_NextLevelTime(leveltime);
    Type("t");
    EXPECT_EQ(centre_x(), xs[0]);
    EXPECT_EQ(monsters[2].thinker.references, 0) << "the find before the restart is released";
    EXPECT_EQ(monsters[0].thinker.references, 1);

    // A new level drops the find untouched: its memory went with the level.
    M_ForgetCheatFinds();
    Type("t");
    EXPECT_EQ(centre_x(), xs[0]) << "the walk starts again from the list head";
    // The count is 2 because forgetting does not release: the reference from the previous find
    // stays and the new find adds its own. In play the forgotten thing's memory is already gone,
    // so touching it to release it would be an error.
    EXPECT_EQ(monsters[0].thinker.references, 2);
    leveltime = clock;

    // Clears the finder's hold while the monsters still exist, before the real list returns and
    // they go out of scope.
    M_ResetCheats();
    thinkercap = saved;
}

TEST_F(Cheats, ParameterRowsTakeAnyCharactersAndCheckThem)
{
    // Two rows fire in turn here: "summon" asks for the kind, and the e after it asks for the
    // number.
    EXPECT_TRUE(Type("summone"));
    // The row takes three characters of whatever kind and its handler judges them afterwards, so
    // the letter a is answered with a message and does not break the match.
    EXPECT_TRUE(Type("0a1"));
    EXPECT_EQ(messages, (std::vector<std::string>{"Summon: Enemy or Friend?", "Summon Enemy: Enter mobj index",
                                                  "Summon: Digits only"}));

    {
        const kvtest::Kept kept_ambient{zmt_ambientsound};
        zmt_ambientsound = 5;
        messages.clear();
        // Each of the two codes gives two prompts and a refusal, which makes six messages with the
        // refusals at 2 and 5. A refused number must not become the type to repeat, so spawneetype
        // stays -1.
        Type("summonf005summone999");
        ASSERT_EQ(messages.size(), 6u);
        EXPECT_EQ(messages[2], "Summon: Cannot summon mobj 5");
        EXPECT_EQ(messages[5], "Summon: Cannot summon mobj 999");
        EXPECT_EQ(spawneetype, -1);
    }

    // Nothing summoned yet: the repeat has nothing to repeat.
    messages.clear();
    Type("summonr");
    EXPECT_EQ(messages.back(), "You must summon a mobj first!");
}

TEST_F(Cheats, TurboWritesTheSideTableNotTheForwardSpeeds)
{
    const int saved_forward[2] = {forwardmove[0], forwardmove[1]};
    const int saved_side[2] = {default_sidemove[0], default_sidemove[1]};
    const int saved_autostrafe = autostrafe50;
    // The tables are global and the ASSERT below may leave the test early, so the restoring is
    // tied to the end of the scope. G_UpdateSideMove comes last because it works from the restored
    // autostrafe50.
    const m_scope_end_t speeds_back{[saved_forward, saved_side, saved_autostrafe] {
        autostrafe50 = saved_autostrafe;
        forwardmove[0] = saved_forward[0];
        forwardmove[1] = saved_forward[1];
        default_sidemove[0] = saved_side[0];
        default_sidemove[1] = saved_side[1];
        G_UpdateSideMove();
    }};
    // With this setting sidemove refers to the forward table itself. A handler that wrote side
    // speeds through sidemove would overwrite the forward speeds.
    autostrafe50 = 1;
    G_UpdateSideMove();
    ASSERT_EQ(sidemove, forwardmove);

    // At 200% the forward speeds 25 and 50 become 50 and 100, and the side speeds 24 and 40 become
    // 48 and 80. Side speeds written to the wrong table would show as 48 and 80 in forwardmove.
    Type("turbo200");
    EXPECT_EQ(forwardmove[0], 50);
    EXPECT_EQ(forwardmove[1], 100);
    EXPECT_EQ(default_sidemove[0], 48);
    EXPECT_EQ(default_sidemove[1], 80);
    EXPECT_EQ(messages, (std::vector<std::string>{"Turbo: Enter speed scale", "Turbo Scale: 200%"}));

    // The typed 5 is raised to 10, and 50 * 10 / 100 is 5. Below, 999 is lowered to 255, and 50 *
    // 255 / 100 is cut to 127.
    Type("turbo005");
    EXPECT_EQ(forwardmove[1], 5) << "the scale is at least 10";
    Type("turbo999");
    EXPECT_EQ(forwardmove[1], 127) << "and at most 255";
    Type("turbo1x0");
    EXPECT_EQ(messages.back(), "Turbo: Digits only");
    EXPECT_EQ(forwardmove[1], 127);
}

TEST_F(Cheats, AllowedFollowsTheRestrictionsAndTheSituation)
{
    struct Case
    {
        int when;
        int deathmatch, netgame, playback, recording, menu, beta, devmode;
        bool allowed;
    };
    const int D = CHEAT_NOT_DEATHMATCH, C = CHEAT_NOT_COOP, R = CHEAT_NOT_DEMO, M = CHEAT_NOT_MENU,
              B = CHEAT_BETA_ONLY, V = CHEAT_DEVMODE_ONLY;
    // Restrictions add up, and one that applies is enough to refuse. Playback lifts the deathmatch
    // restriction but not the demo one, so D | R is refused in the same situation that allows D
    // alone. A net game counts as coop when deathmatch is off.
    const Case cases[] = {
        {0, 1, 1, 1, 1, 1, 0, 0, true},
        {D, 1, 1, 0, 0, 0, 0, 0, false},
        {D, 1, 1, 1, 0, 0, 0, 0, true}, // deathmatch playback
        {D, 0, 1, 0, 0, 0, 0, 0, true},
        {C, 0, 1, 0, 0, 0, 0, 0, false},
        {C, 1, 1, 0, 0, 0, 0, 0, true},
        {C, 0, 0, 0, 0, 0, 0, 0, true},
        {R, 0, 0, 1, 0, 0, 0, 0, false},
        {R, 0, 0, 0, 1, 0, 0, 0, false},
        {R, 0, 0, 0, 0, 0, 0, 0, true},
        {M, 0, 0, 0, 0, 1, 0, 0, false},
        {M, 0, 0, 0, 0, 0, 0, 0, true},
        {B, 0, 0, 0, 0, 0, 0, 0, false},
        {B, 0, 0, 0, 0, 0, 1, 0, true},
        {V, 0, 0, 0, 0, 0, 0, 0, false},
        {V, 0, 0, 0, 0, 0, 0, 1, true},
        {D | R, 1, 1, 1, 0, 0, 0, 0, false},
        {D | C | R | M, 0, 0, 0, 0, 0, 0, 0, true},
    };
    for (const Case &c : cases)
    {
        deathmatch = c.deathmatch;
        netgame = c.netgame;
        demoplayback = c.playback;
        demorecording = c.recording;
        menuactive = c.menu;
        beta_emulation = c.beta;
        kestro_devmode = c.devmode;
        EXPECT_EQ(CheatAllowed(c.when), c.allowed)
            << "when " << c.when << " dm " << c.deathmatch << " net " << c.netgame << " play " << c.playback
            << " rec " << c.recording << " menu " << c.menu << " beta " << c.beta << " dev " << c.devmode;
    }
    demorecording = menuactive = beta_emulation = kestro_devmode = 0;
}

TEST_F(Cheats, DeathmatchAllowsTheLightlyRestrictedCheatsOnlyInPlayback)
{
    deathmatch = netgame = 1;
    Type("zomypos");
    Type("speed");
    EXPECT_FALSE(players[0].cheats & PLAYER_CHEAT_SHOWPOS);

    demoplayback = 1;
    // The display cycles through four values, so the expected one is worked out from the current
    // value: 3 would go to 0.
    const int speed = speedometer;
    Type("zomypos");
    Type("speed");
    EXPECT_TRUE(players[0].cheats & PLAYER_CHEAT_SHOWPOS);
    EXPECT_EQ(speedometer, (speed + 1) % 4);
    // Refused during playback.
    Type("zodqd");
    EXPECT_FALSE(God());
    speedometer = speed;
}

TEST_F(Cheats, StrictRecordingKeepsEveryCheatOut)
{
    strictmode = demorecording = 1;
    // False means the last key press is not even taken, so it stays available to other responders.
    EXPECT_FALSE(Type("fps"));
    EXPECT_FALSE(players[0].cheats & PLAYER_CHEAT_SHOWFPS);
    strictmode = demorecording = 0;
}

TEST_F(Cheats, BoundInputsRunTheirCheatWhenAllowedAndAlwaysTakeTheEvent)
{
    // Existing bindings are removed first, so that the j key alone stands for the cheat. The
    // binding is global and is cleared again at the end.
    InputClear(input_zodqd);
    InputAdd(input_zodqd, INPUT_KEY, 'j');
    EXPECT_TRUE(Type("j"));
    EXPECT_TRUE(God());

    deathmatch = 1;
    EXPECT_TRUE(Type("j")) << "a refused bound cheat still takes its event";
    // God mode is a toggle, so its still being on shows that the second press did not run the
    // cheat.
    EXPECT_TRUE(God());
    deathmatch = 0;

    slot_state.block_cheat_keys = 1;
    // With cheat keys blocked the press is not taken at all, unlike a press refused by the
    // deathmatch rule above.
    EXPECT_FALSE(Type("j"));
    EXPECT_TRUE(God());
    InputClear(input_zodqd);
}

TEST_F(Cheats, PatchedCodesReplaceTheirRowsAndAnEmptyCodeNeverFires)
{
    const int god = M_FindCheatByDehName("GOD MODE");
    ASSERT_GE(god, 0);
    EXPECT_EQ(M_FindCheatByDehName("no such cheat"), -1);
    M_SetCheatCode(god, "qwv");
    // The old code must have stopped working, or this would already switch god mode on.
    Type("zodqd");
    EXPECT_FALSE(God());
    Type("qwv");
    EXPECT_TRUE(God());

    // Both warp rows, the prompt and the one reading the map, take the code.
    const int warp = M_FindCheatByDehName("Level Warp");
    ASSERT_GE(warp, 0);
    EXPECT_EQ(M_CheatArgument(warp), -2);
    // Setting the code on the first warp row has to reach the row after it as well. Otherwise the
    // prompt and the row that reads the map number would answer to different codes. The stored
    // length is renewed with the text.
    M_SetCheatCode(warp, "qwz");
    EXPECT_STREQ(cheats_table[warp].code, "qwz");
    EXPECT_STREQ(cheats_table[warp + 1].code, "qwz");
    EXPECT_EQ(cheats_table[warp + 1].length, 3);

    // An empty code has no letters left to wait for, so a careless matcher would see it as
    // complete at each key. God mode is on at this point, and a stray firing would switch it off.
    M_SetCheatCode(god, "");
    Type("a");
    EXPECT_TRUE(God()) << "an empty code fires at no key";

    // Rows out of range are refused.
    M_SetCheatCode(-1, "x");
    M_SetCheatCode(NUM_CHEAT_ROWS, "x");
    EXPECT_EQ(M_CheatArgument(NUM_CHEAT_ROWS), 0);
}

TEST_F(Cheats, APatchedMessageIsShownAsTextNeverUsedAsAFormat)
{
    // Used as a format, this text would make %s read arguments that were not passed and %n write
    // through one. It has to arrive unchanged.
    DEH_AddStringReplacement("Degreelessness Mode On", "%n%s%s god");
    Type("zodqd");
    EXPECT_TRUE(God());
    EXPECT_EQ(messages, std::vector<std::string>{"%n%s%s god"});
}

TEST_F(Cheats, LevelWarpRestartsForMapZeroAndRefusesMissingMaps)
{
    gamemode = GAMEMODE_COMMERCIAL;
    const kvtest::Kept kept_map{gamemap};
    gamemap = 7;
    // Map 00 stands for the current map, so the new game is requested for map 7. The first message
    // is the prompt shown once the letters are complete, the second follows the two digits.
    Type("zoclev00");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("Current: MAP07", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1], "Changing Level...");
    EXPECT_EQ(gameaction, GAMEACTION_NEW_GAME);
    EXPECT_EQ(d_map, 7);

    gameaction = GAMEACTION_NONE;
    messages.clear();
    Type("zoclev55");
    EXPECT_EQ(messages.back(), "ZOCLEV target not found: MAP55");
    EXPECT_EQ(gameaction, GAMEACTION_NONE);

    // Refused while a menu is open.
    menuactive = 1;
    messages.clear();
    // No message at all means that the prompt row was refused too, not just the row that reads the
    // digits.
    Type("zoclev00");
    EXPECT_TRUE(messages.empty());
    menuactive = 0;
}

TEST_F(Cheats, PowerUpsBecomePermanentUnlessTheCompatibilitySwitchIsOn)
{
    const int saved = comp[comp_infcheat];
    comp[comp_infcheat] = 0;
    // The value -1 marks a power that does not count down. Typing the code again sets 1, not 0,
    // and so leaves the ending to the normal countdown.
    Type("zobeholdv");
    EXPECT_EQ(players[0].powers[pw_invulnerability], -1);
    Type("zobeholdv");
    EXPECT_EQ(players[0].powers[pw_invulnerability], 1) << "switched off: runs out at the next tic";

    comp[comp_infcheat] = 1;
    players[0].powers[pw_invulnerability] = 0;
    Type("zobeholdv");
    // With the switch on the power gets an ordinary countdown of 1050 tics, which is 30 seconds at
    // 35 tics a second.
    EXPECT_EQ(players[0].powers[pw_invulnerability], 1050);

    // Berserk heals, never becomes permanent.
    comp[comp_infcheat] = 0;
    Type("zobeholds");
    EXPECT_EQ(players[0].powers[pw_strength], 1);
    // Berserk adds 100 to the 50 from SetUp. The sum of 150 stays under the limit of 200 set
    // there; a lower limit left by an earlier game would cut it.
    EXPECT_EQ(players[0].health, 150);
    EXPECT_EQ(messages.back(), "Power-up Toggled");
    comp[comp_infcheat] = saved;
}

} // namespace

namespace
{

constexpr fixed_t U = FRACUNIT;

// A small level with things of three types: 3 a counted monster, 4 a thing
// that is not counted, 5 the ambient sound emitter.
class CheatsInALevel : public Cheats
{
  protected:
    void SetUp() override
    {
        // Clears the play state before the base fixture fills in the player and before the level
        // and tables are built.
        kvtest::ResetPlayState();
        Cheats::SetUp();
        saved_ambient = zmt_ambientsound;
        saved_sprites = sprites;
        sprites = nullptr;
        level = new kvtest::PlayLevel(2, 1, 128);
        tables = new kvtest::PlayTables(16, 8);
        tables->typelist[3].flags = MF_COUNTKILL | MF_SHOOTABLE | MF_SOLID;
        zmt_ambientsound = 5;
        body.x = 64 * U;
        body.y = 64 * U;
        body.angle = 0;
    }

    void TearDown() override
    {
        // The play state goes first, while the level and the type tables that spawned things refer
        // to still exist. The base teardown comes last, mirroring SetUp.
        kvtest::ResetPlayState();
        delete tables;
        delete level;
        zmt_ambientsound = saved_ambient;
        sprites = saved_sprites;
        Cheats::TearDown();
    }

    static mobj_t *Spawn(int type, bool friend_)
    {
        mobj_t *mo = P_SpawnMobj(100 * U, 64 * U, SPAWN_ON_FLOOR, type);
        if (friend_)
        {
            mo->flags |= MF_FRIEND;
        }
        return mo;
    }

    kvtest::PlayLevel *level = nullptr;
    kvtest::PlayTables *tables = nullptr;
    int saved_ambient = 0;
    spritedef_t *saved_sprites = nullptr;
};

TEST_F(CheatsInALevel, MassacreSparesFriendsUnlessOnlyFriendsAreLeft)
{
    mobj_t *enemy = Spawn(3, false);
    mobj_t *friend_ = Spawn(3, true);
    mobj_t *prop = Spawn(4, false);
    // Cleared so that the bit tested below can come only from this massacre.
    complete_milestones = 0;

    Type("killem");
    EXPECT_LE(enemy->health, 0);
    EXPECT_GT(friend_->health, 0);
    EXPECT_GT(prop->health, 0) << "things that are not counted stay";
    EXPECT_EQ(messages.back(), "1 Monster Killed");
    EXPECT_TRUE(complete_milestones & 0x1);

    // No counted enemy is alive now, so the first walk kills nothing and a second one turns to the
    // friends. On the third use both walks find nothing, and the message takes the plural for 0.
    Type("killem");
    EXPECT_LE(friend_->health, 0) << "the second walk takes the friends";
    EXPECT_EQ(messages.back(), "1 Monster Killed");

    Type("wqzem");
    EXPECT_EQ(messages.back(), "0 Monsters Killed");
}

TEST_F(CheatsInALevel, SummonPlacesTheThingInFrontAndRepeatsTheLastOne)
{
    const int before = ThinkerCount();
    Type("summone003");
    EXPECT_EQ(messages.back(), "Mobj summoned! (Enemy - Type: 3)");
    EXPECT_EQ(spawneetype, 3);
    ASSERT_EQ(ThinkerCount(), before + 1);
    // A new thinker is linked in at the end of the ring, so the cap's prev is the thing just
    // summoned. The cast relies on the thinker being the first member of mobj_t.
    const mobj_t *mo = reinterpret_cast<const mobj_t *>(thinkercap.prev);
    EXPECT_EQ(mo->type, 3);
    // The body faces angle 0, along the x axis, so the distance is added to x alone: 64 + 16 + 64
    // gives 144.
    EXPECT_EQ(mo->x, body.x + (16 + 64) * U) << "radius + 64 units ahead";
    EXPECT_FALSE(mo->flags & MF_FRIEND);

    Type("summonf004");
    EXPECT_EQ(messages.back(), "Mobj summoned! (Friend - Type: 4)");
    // Once something has been summoned, the prompt offers the repeat and names its type. The r
    // then reuses both the type and the choice of friend or enemy.
    Type("summon");
    EXPECT_EQ(messages.back(), "Summon: Enemy, Friend or Repeat last (4)?");
    Type("r");
    EXPECT_EQ(messages.back(), "Mobj summoned! (Friend - Type: 4)");
    EXPECT_TRUE(reinterpret_cast<const mobj_t *>(thinkercap.prev)->flags & MF_FRIEND);

    // The ambient sound emitter is refused wherever patches moved it.
    Type("summone005");
    EXPECT_EQ(messages.back(), "Summon: Cannot summon mobj 5");
    EXPECT_EQ(spawneetype, 4);
    // Three things were added: type 3, type 4 and the repeated type 4. The refused emitter adds
    // none and leaves type 4 as the one to repeat.
    EXPECT_EQ(ThinkerCount(), before + 3);
}

} // namespace
