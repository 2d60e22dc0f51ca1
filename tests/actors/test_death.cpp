// Death of a thing: the corpse, kill and frag credit, the kills milestone,
// the dying player's obituary (texts, names, pronouns, who sees it, patched
// texts), the ordinary and gory deaths with the casual-play gore rules and
// splats, the tic randomisation and the dropped item.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_inter.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "screens/st_stuff.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_setup.h"

namespace test_death
{

namespace
{

constexpr fixed_t U = FRACUNIT;

enum
{
    T_PLAYER = 0,
    T_MONSTER = 1,
    T_BARREL = 2,
    T_ITEM = 5,
    T_ROCKET = 33,
};
// Separate state numbers let the tests tell an ordinary death from a gory one by the state pointer
// alone.
constexpr int S_DEATH = 10;
constexpr int S_XDEATH = 20;
constexpr int S_FOREVER = 30;

// Format and finished text are kept apart, because one test has to prove that a patched text
// arrives as an argument and never as the format.
struct Obituary
{
    int player;
    std::string format;
    std::string text;
};
std::vector<Obituary> shown;

// Stands in for the game's message printer through P_ObituaryPrintHook. It is called once for each
// player who is shown the line, so the size of the list tells how many saw it.
void RecordObituary(player_t *player, int message_class, const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // The length limit cuts a text that would exceed the buffer and still ends it with a zero.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    EXPECT_EQ(message_class, MESSAGE_OBITUARY);
    // Subtracting the start of the players array turns the pointer into the player's number.
    shown.push_back({static_cast<int>(player - players), format, buffer});
}

// Every global the death code reads, put back after each test.
struct SavedDeathGlobals
{
    // These initialisers copy the current values on construction, so the object must be made
    // before SetUp changes them.
    int version = demo_version, override_value = rng_override, net = netgame, dm = deathmatch;
    int casual = casual_play, gib = gibbers, extra = extra_gibbing, proj = extra_gibbing_proj;
    int fist = extra_gibbing_fist, ssg = extra_gibbing_ssg, bloodier = bloodier_gibbing;
    int splats = bloodier_gibbing_splats;
    int toss = tossdrop, nonbleeders = comp_nonbleeders, milestones = complete_milestones;
    int announce = announce_milestones, announce_kills = announce_milestone_kills;
    int colour = hudcolor_obituary, console = consoleplayer, display = displayplayer;
    rng_t random = rng;
    // The print hook is part of the snapshot; otherwise later tests would go on writing to this
    // file's list.
    void (*hook)(player_t *, int, const char *, ...) = P_ObituaryPrintHook;
    ~SavedDeathGlobals()
    {
        demo_version = version;
        rng_override = override_value;
        netgame = net;
        deathmatch = dm;
        casual_play = casual;
        gibbers = gib;
        extra_gibbing = extra;
        extra_gibbing_proj = proj;
        extra_gibbing_fist = fist;
        extra_gibbing_ssg = ssg;
        bloodier_gibbing = bloodier;
        bloodier_gibbing_splats = splats;
        tossdrop = toss;
        comp_nonbleeders = nonbleeders;
        complete_milestones = milestones;
        announce_milestones = announce;
        announce_milestone_kills = announce_kills;
        hudcolor_obituary = colour;
        consoleplayer = console;
        displayplayer = display;
        rng = random;
        P_ObituaryPrintHook = hook;
    }
};

// Tests kill things through P_DamageMobjBy and inspect what is left behind: the corpse, the
// players' counters, the recorded messages and the thinker lists. No tics are run, so spawned
// items and splats are seen just as the death made them.
class DeathOfThings : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = std::make_unique<SavedDeathGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024));
        demo_version = 221;
        rng_override = -1;
        netgame = deathmatch = 0;
        casual_play = gibbers = extra_gibbing = extra_gibbing_proj = extra_gibbing_fist = extra_gibbing_ssg = 0;
        bloodier_gibbing = tossdrop = comp_nonbleeders = 0;
        bloodier_gibbing_splats = 10;
        complete_milestones = 1; // the kills milestone is tested on its own
        announce_milestones = announce_milestone_kills = 0;
        hudcolor_obituary = 2;
        consoleplayer = displayplayer = 0;
        P_ObituaryPrintHook = RecordObituary;
        shown.clear();
        // Drops text replacements, so each test starts with the built-in obituaries; TearDown
        // repeats it for the test that patches one.
        DEH_Reset();
        for (int type : {T_PLAYER, T_MONSTER, T_BARREL})
        {
            mobjinfo_t &info = mobjinfo[type];
            info.flags = MF_SOLID | MF_SHOOTABLE | (type == T_MONSTER ? MF_COUNTKILL : 0);
            info.health = 100;
            info.deathstate = S_DEATH;
            // A gory death state of 0 means the type has none, which is what the barrel case in
            // the gore rules relies on.
            info.xdeathstate = type == T_BARREL ? 0 : S_XDEATH;
            info.dropitem = -1;
        }
        mobjinfo[T_ROCKET].flags = MF_MISSILE | MF_NOGRAVITY;
        mobjinfo[T_ROCKET].damage = 20;
        mobjinfo[T_ITEM].flags = MF_SPECIAL;
        // Negative tics mark a state that lasts for ever; the corpse test uses it to check the
        // lower limit of 1.
        states[S_FOREVER].tics = -1;
    }
    void TearDown() override
    {
        harness_.reset();
        DEH_Reset();
        saved_.reset();
        shown.clear();
    }
    mobj_t *Spawn(int type, int x = 512)
    {
        return harness_->Spawn(x, 512, type);
    }
    // The body of player number n, in the game.
    mobj_t *SpawnPlayer(int n, int x = 512)
    {
        // Unlike a full reset, this leaves the player's counters, powers and weapon alone. Tests
        // that loop over players clear the array themselves before they call it.
        mobj_t *mo = Spawn(T_PLAYER, x);
        playeringame[n] = 1;
        players[n].mo = mo;
        players[n].playerstate = PLAYER_LIVE;
        mo->player = &players[n];
        return mo;
    }
    void Kill(mobj_t *target, mobj_t *inflictor, mobj_t *source, int kind = DAMAGE_KIND_NONE)
    {
        // 10000 points kill whatever health the tests use and also lie beyond the overkill limit,
        // so tests about gore deal their own, smaller damage.
        P_DamageMobjBy(target, inflictor, source, 10000, kind);
    }
    std::unique_ptr<SavedDeathGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
};

TEST_F(DeathOfThings, CorpseFlagsHeightListAndTics)
{
    mobj_t *mo = Spawn(T_MONSTER);
    mo->flags |= MF_FLOAT | MF_NOGRAVITY | MF_SKULLFLY;
    // Read before the blow, because death cuts the height to a quarter.
    const fixed_t height = mo->height;
    rng_override = 2; // the tic draw takes 2 off the death state's tics
    states[S_DEATH].tics = 5;
    P_DamageMobjBy(mo, nullptr, nullptr, 100, DAMAGE_KIND_NONE); // health 0: not below -100

    EXPECT_EQ(mo->flags & (MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY | MF_NOGRAVITY), 0u);
    EXPECT_EQ(mo->flags & (MF_CORPSE | MF_DROPOFF), MF_CORPSE | MF_DROPOFF);
    EXPECT_EQ(mo->height, height / 4);
    EXPECT_EQ(mo->state, &states[S_DEATH]);
    EXPECT_EQ(mo->tics, 3);
    // An empty class list has its cap pointing at itself: the corpse has left the enemies and
    // stands last among the miscellaneous things.
    EXPECT_EQ(thinkerclasscap[THINKER_CLASS_ENEMY].cnext, &thinkerclasscap[THINKER_CLASS_ENEMY]);
    EXPECT_EQ(thinkerclasscap[THINKER_CLASS_MISC].cprev, &mo->thinker);

    // Overkill: below minus the spawn health; a lost soul keeps floating; a
    // death state lasting for ever still gets one tic; mirrored corpses.
    mobjinfo[18].flags = MF_SHOOTABLE | MF_NOGRAVITY;
    mobjinfo[18].health = 100;
    mobjinfo[18].xdeathstate = S_XDEATH;
    mobjinfo[18].deathstate = S_FOREVER;
    mobj_t *soul = Spawn(18, 700);
    soul->flags_extra |= MFX_MIRROREDCORPSE;
    rng_override = 1;
    // 100 - 150 = -50 is not below -100, so this is still an ordinary death, although a gory state
    // exists.
    P_DamageMobjBy(soul, nullptr, nullptr, 150, DAMAGE_KIND_NONE);
    EXPECT_EQ(soul->state, &states[S_FOREVER]);
    // The forced byte takes 1 off tics of -1; the result of -2 is raised to 1, so the state does
    // run out.
    EXPECT_EQ(soul->tics, 1);
    EXPECT_TRUE(soul->flags & MF_NOGRAVITY);
    // The mirror flag is decided by a draw as well, and the forced byte 1 turns it on.
    EXPECT_TRUE(soul->intflags & MIF_MIRRORED);

    mobj_t *gibbed = Spawn(T_MONSTER, 300);
    // 100 - 201 = -101, the first value below minus the spawn health, brings the gory death.
    P_DamageMobjBy(gibbed, nullptr, nullptr, 201, DAMAGE_KIND_NONE);
    EXPECT_EQ(gibbed->state, &states[S_XDEATH]);
}

TEST_F(DeathOfThings, KillCredit)
{
    enum Source
    {
        NONE,
        MONSTER,
        PLAYER2
    };
    struct Case
    {
        const char *label;
        int net, dm;
        Source source;
        bool lastenemy_player1, brainspawned, countkill;
        int override_value;
        // Expected kill counts of players 0, 1 and 2, in that order.
        int kills[3];
        int discount;
    };
    // A shooting player gets the kill in all modes, deathmatch included. Kills by monsters or the
    // world go to player 0 in single player, to nobody in deathmatch, and in co-op to the last
    // enemy's player or, failing that, to a drawn one: with players 0 and 1 present, the forced
    // byte 5 lands on player 1.
    const Case cases[] = {
        {"single player: a monster's kill counts for player 0", 0, 0, MONSTER, false, false, true, -1, {1, 0, 0}, 0},
        {"single player: a world kill counts for player 0", 0, 0, NONE, false, false, true, -1, {1, 0, 0}, 0},
        {"deathmatch: nobody", 1, 1, MONSTER, false, false, true, -1, {0, 0, 0}, 0},
        {"co-op: the last enemy's player", 1, 0, MONSTER, true, false, true, -1, {0, 1, 0}, 0},
        {"co-op: drawn among the players", 1, 0, MONSTER, false, false, true, 5, {0, 1, 0}, 0},
        {"the shooter's player", 1, 1, PLAYER2, false, false, true, -1, {0, 0, 1}, 0},
        {"brain-spawned kills are discounted", 0, 0, PLAYER2, false, true, true, -1, {0, 0, 1}, 1},
        {"not a counted monster", 0, 0, PLAYER2, false, false, false, -1, {0, 0, 0}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        // Counters of earlier cases would add up otherwise, since SpawnPlayer doesn't clear them.
        for (player_t &p : players)
        {
            p = player_t{};
        }
        netgame = c.net;
        deathmatch = c.dm;
        rng_override = c.override_value;
        SpawnPlayer(0, 100);
        mobj_t *p1 = SpawnPlayer(1, 150);
        mobj_t *p2 = SpawnPlayer(2, 200);
        // Player 2 takes part only when it is the shooter. In the other cases both links between
        // player and body are cut, so the draw is made between two players.
        playeringame[2] = c.source == PLAYER2;
        if (c.source != PLAYER2)
        {
            players[2].mo = nullptr;
            p2->player = nullptr;
        }
        mobj_t *victim = Spawn(T_MONSTER, 600);
        if (!c.countkill)
        {
            victim->flags &= ~MF_COUNTKILL;
        }
        if (c.brainspawned)
        {
            victim->intflags |= 0x20;
        }
        if (c.lastenemy_player1)
        {
            // Stored through the counted setter, because the victim's last enemy is a counted
            // reference.
            P_SetCountedRef(&victim->lastenemy, p1);
        }
        mobj_t *source = c.source == MONSTER ? Spawn(T_MONSTER, 800) : c.source == PLAYER2 ? p2 : nullptr;
        Kill(victim, source, source);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(players[i].killcount, c.kills[i]) << "player " << i;
        }
        // A brain-spawned victim still raises the kill count; the discount beside it records that
        // the kill was outside the level's normal total.
        EXPECT_EQ(players[2].maxkilldiscount, c.discount);
    }
}

TEST_F(DeathOfThings, KillsMilestoneIsAnnouncedOnce)
{
    // Clears the bit that SetUp set to keep this announcement out of the other tests.
    complete_milestones = 0;
    announce_milestones = announce_milestone_kills = 1;
    SpawnPlayer(0, 100);
    mobj_t *a = Spawn(T_MONSTER, 500);
    mobj_t *b = Spawn(T_MONSTER, 700);
    // The two monsters raise the requirement as they spawn; the player's body has no MF_COUNTKILL
    // and adds nothing.
    ASSERT_EQ(max_kill_requirement, 2);
    Kill(a, nullptr, nullptr);
    // One kill out of two must leave the bit clear and the announcement unset, so the milestone
    // can't fire early.
    EXPECT_EQ(complete_milestones & 1, 0);
    EXPECT_EQ(players[0].announcement, nullptr);
    Kill(b, nullptr, nullptr);
    EXPECT_EQ(complete_milestones & 1, 1);
    EXPECT_STREQ(players[0].announcement, "All enemies killed!");
}

TEST_F(DeathOfThings, DyingPlayer)
{
    mobj_t *mo = SpawnPlayer(0);
    // A real weapon in hand gives the dying player something to lower.
    players[0].readyweapon = WP_PISTOL;
    Kill(mo, nullptr, nullptr, DAMAGE_KIND_CRUSH);
    EXPECT_EQ(players[0].playerstate, PLAYER_DEAD);
    EXPECT_FALSE(mo->flags & MF_SOLID);
    EXPECT_EQ(players[0].centering, 1);
    EXPECT_EQ(players[0].switching, 1); // lowering
    EXPECT_EQ(players[0].frags[0], 1);  // no source: a self-frag
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].format, "\x1b%c%s\x1b/");
    // The literal is split after the escape because a hex escape takes in all hex digits that
    // follow: written in one piece, the 2 would become part of it. That 2 is the obituary colour
    // chosen in SetUp.
    EXPECT_EQ(shown[0].text, "\x1b" "2Player 1 was squished.\x1b/");
}

TEST_F(DeathOfThings, ObituaryTexts)
{
    enum Killer
    {
        WORLD,
        SELF,
        PLAYER3,
        MONSTER,
    };
    struct Case
    {
        const char *label;
        Killer killer;
        int weapon;
        bool rocket_inflictor, voodoo;
        int kind;
        const char *text;
    };
    // The kind of damage comes first for world deaths and telefrags. A player's kill is worded by
    // the weapon in hand, with a plain sentence for a number past the table, and a monster's by
    // whether the blow was melee. Indices count from 0, so the killer in slot 2 is shown as Player
    // 3.
    const Case cases[] = {
        {"crusher", WORLD, 0, false, false, DAMAGE_KIND_CRUSH, "Player 1 was squished."},
        {"lava", WORLD, 0, false, false, DAMAGE_KIND_LAVA, "Player 1 melted."},
        {"slime", WORLD, 0, false, false, DAMAGE_KIND_SLIME, "Player 1 mutated."},
        {"the world", WORLD, 0, false, false, DAMAGE_KIND_NONE, "Player 1 died."},
        {"own hand", SELF, 0, false, false, DAMAGE_KIND_NONE, "Player 1 killed themself."},
        {"own rocket", SELF, 0, true, false, DAMAGE_KIND_NONE, "Player 1 should have stood back."},
        {"voodoo", WORLD, 0, false, true, DAMAGE_KIND_NONE, "Player 1 was killed by the power of voodoo."},
        {"fist", PLAYER3, WP_FIST, false, false, DAMAGE_KIND_NONE, "Player 1 chewed on Player 3's fist."},
        {"rocket", PLAYER3, WP_MISSILE, true, false, DAMAGE_KIND_NONE, "Player 1 rode Player 3's rocket."},
        {"super shotgun", PLAYER3, WP_SUPERSHOTGUN, false, false, DAMAGE_KIND_NONE,
         "Player 1 was splattered by Player 3's super shotgun."},
        {"weapon past the table", PLAYER3, WP_NOCHANGE, false, false, DAMAGE_KIND_NONE,
         "Player 1 was killed by Player 3."},
        {"telefragged by a player", PLAYER3, WP_FIST, false, false, DAMAGE_KIND_TELEFRAG,
         "Player 1 was telefragged by Player 3."},
        {"telefragged by a monster", MONSTER, 0, false, false, DAMAGE_KIND_TELEFRAG, "Player 1 was telefragged."},
        {"monster melee", MONSTER, 0, false, false, DAMAGE_KIND_MELEE, "Player 1 was clawed."},
        {"monster shot", MONSTER, 0, false, false, DAMAGE_KIND_NONE, "Player 1 was shot."},
    };
    // Writable arrays, since the table's fields are plain char pointers. They live in this
    // function, so the table must stop pointing at them before it returns, which the last three
    // lines take care of. The %o is replaced by the victim's name.
    char self_text[] = "%o should have stood back.";
    char melee_text[] = "%o was clawed.";
    char shot_text[] = "%o was shot.";
    mobjinfo[T_ROCKET].selfobituary = self_text;
    mobjinfo[T_MONSTER].hitobituary = melee_text;
    mobjinfo[T_MONSTER].obituary = shot_text;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        shown.clear();
        for (player_t &p : players)
        {
            p = player_t{};
        }
        mobj_t *victim = SpawnPlayer(0);
        if (c.voodoo)
        {
            // The player now owns another body, while the victim still points to the player. That
            // mismatch is what makes the dying body a voodoo doll.
            players[0].mo = Spawn(T_PLAYER, 300);
        }
        mobj_t *killer = nullptr;
        if (c.killer == SELF)
        {
            killer = victim;
        }
        else if (c.killer == PLAYER3)
        {
            killer = SpawnPlayer(2, 700);
            // Slot 1 is marked as taken so that there is no gap between victim and killer;
            // messages stop at the first empty slot.
            playeringame[1] = 1;
            players[2].readyweapon = c.weapon;
        }
        else if (c.killer == MONSTER)
        {
            killer = Spawn(T_MONSTER, 700);
        }
        // Without a rocket the killer is its own inflictor, as with a fist or a bullet; for world
        // deaths both are null.
        mobj_t *inflictor = c.rocket_inflictor ? Spawn(T_ROCKET, 600) : killer;
        Kill(victim, inflictor, killer, c.kind);
        ASSERT_FALSE(shown.empty());
        // Only the first message is compared, the one shown to player 0; cases with a third player
        // record more.
        EXPECT_EQ(shown[0].text, std::string("\x1b" "2") + c.text + "\x1b/");
    }
    mobjinfo[T_ROCKET].selfobituary = nullptr;
    mobjinfo[T_MONSTER].hitobituary = nullptr;
    mobjinfo[T_MONSTER].obituary = nullptr;
}

TEST_F(DeathOfThings, ObituaryStopsAtTheFirstEmptySlot)
{
    mobj_t *victim = SpawnPlayer(0);
    // Player 2 is in the game but slot 1 is empty, so the round of viewers ends after player 0.
    SpawnPlayer(2, 700);
    Kill(victim, nullptr, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].player, 0);

    shown.clear();
    // With slot 1 filled the three players form an unbroken row, and the same kind of death is
    // shown to all of them.
    mobj_t *second = SpawnPlayer(1, 300);
    Kill(second, nullptr, nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].player, 2);
    EXPECT_EQ(shown[2].text, "\x1b" "2Player 2 died.\x1b/");
}

TEST_F(DeathOfThings, PatchedObituaryIsShownAsText)
{
    // A patched text with conversions of its own is never read as a format.
    DEH_AddStringReplacement("%o died.", "%o left %d %n 100%% of %p %s");
    mobj_t *victim = SpawnPlayer(0);
    Kill(victim, nullptr, nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].format, "\x1b%c%s\x1b/");
    // The obituary's own codes are replaced, %o by the name, %p by their and %s by theirs. The
    // rest, %d, %n and the doubled percent sign, comes through unchanged, which it would not if
    // the text were used as a printf format.
    EXPECT_EQ(shown[0].text, "\x1b" "2Player 1 left %d %n 100%% of their theirs\x1b/");
}

TEST_F(DeathOfThings, GoreRules)
{
    struct Case
    {
        const char *label;
        int casual, gib, extra, proj;
        int type;
        int missile_damage;
        bool gory;
    };
    // Missile damage 20 is enough for a gory death and 19 is not, and the missile rule needs both
    // extra gibbing switches. Gibbers works by itself but, like the others, in casual play alone.
    const Case cases[] = {
        {"gibbers in casual play", 1, 1, 0, 0, T_MONSTER, 20, true},
        {"gibbers outside casual play", 0, 1, 0, 0, T_MONSTER, 20, false},
        {"a barrel has no gory death", 1, 1, 0, 0, T_BARREL, 20, false},
        {"a strong moving missile", 1, 0, 1, 1, T_MONSTER, 20, true},
        {"a weak missile", 1, 0, 1, 1, T_MONSTER, 19, false},
        {"extra gibbing off", 1, 0, 0, 1, T_MONSTER, 20, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        casual_play = c.casual;
        gibbers = c.gib;
        extra_gibbing = c.extra;
        extra_gibbing_proj = c.proj;
        mobjinfo[T_ROCKET].damage = c.missile_damage;
        mobj_t *victim = Spawn(c.type, 500);
        mobj_t *shooter = Spawn(T_MONSTER, 900);
        mobj_t *rocket = Spawn(T_ROCKET, 450);
        // The rule asks for a missile in motion, so the rocket gets a momentum by hand.
        rocket->momx = 10 * U;
        // Exactly 100 points leave 0 health. Overkill is thus ruled out, and a gory state can come
        // only from the switches.
        P_DamageMobjBy(victim, rocket, shooter, 100, DAMAGE_KIND_NONE);
        EXPECT_EQ(victim->state, &states[c.gory ? S_XDEATH : S_DEATH]);
    }
}

TEST_F(DeathOfThings, BerserkFistGibsWithinReach)
{
    casual_play = extra_gibbing = extra_gibbing_fist = 1;
    // The gore rule looks at the action of the weapon sprite's state to learn how the player is
    // attacking, so an otherwise unused state is turned into a punch.
    states[40].action = ACT_Punch;
    mobjinfo[T_PLAYER].meleerange = 64 * U;
    mobj_t *puncher = SpawnPlayer(0, 500);
    players[0].psprites[PSPRITE_WEAPON].state = &states[40];
    for (bool berserk : {false, true})
    {
        SCOPED_TRACE(berserk);
        players[0].powers[pw_strength] = berserk ? 1 : 0;
        // 60 units away, inside the limit of 64 for the reach plus 16 for the victim's radius.
        mobj_t *near = Spawn(T_MONSTER, 560);
        mobj_t *far = Spawn(T_MONSTER, 600); // 100 units: beyond 64 + 16
        P_DamageMobjBy(near, puncher, puncher, 100, DAMAGE_KIND_MELEE);
        P_DamageMobjBy(far, puncher, puncher, 100, DAMAGE_KIND_MELEE);
        EXPECT_EQ(near->state, &states[berserk ? S_XDEATH : S_DEATH]);
        EXPECT_EQ(far->state, &states[S_DEATH]);
    }
    // The state table is shared, so the borrowed entry is set back to no action.
    states[40].action = ACT_NULL;
}

// The patch-set arguments of the melee and bullet actions decide the gore
// by the mean damage they roll, whatever their size.
TEST_F(DeathOfThings, WeaponActionArgumentsDecideTheGore)
{
    casual_play = extra_gibbing = extra_gibbing_fist = extra_gibbing_ssg = 1;
    mobjinfo[T_PLAYER].meleerange = 64 * U;
    mobj_t *shooter = SpawnPlayer(0, 500);
    constexpr int MAX = INT_MAX; // what the patch reader saturates to
    struct Case
    {
        const char *label;
        actionid_t action;
        bool berserk;
        std::array<int, 5> args;
        int distance; // map units; the victim's radius is 16
        bool gory;
    };
    // The mean is base * (dice + 1) / 2, times the number of bullets: 10 * 20 / 2 = 100 and 11 *
    // 18 / 2 = 99 for melee, 20 * 20 / 2 = 200 and 19 * 21 / 2 = 199.5 for bullets. A base of 2
    // with the largest dice gives 2^31, one more than an int holds, so the sum must be done
    // without wrapping. A range argument of 0 means the player's own reach; 32 units plus the
    // radius of 16 falls short of 60.
    const Case cases[] = {
        // Melee: base, dice, berserk factor, sound, range.
        {"melee of 100 points", ACT_WeaponMeleeAttack, false, {10, 19, 0, 0, 0}, 60, true},
        {"melee of 99 points", ACT_WeaponMeleeAttack, false, {11, 17, 0, 0, 0}, 60, false},
        {"melee beyond its range", ACT_WeaponMeleeAttack, false, {10, 19, 0, 0, 32 * U}, 60, false},
        {"melee of the largest dice", ACT_WeaponMeleeAttack, false, {2, MAX, 0, 0, 0}, 60, true},
        {"melee of a negative base", ACT_WeaponMeleeAttack, false, {-1, MAX, 0, 0, 0}, 60, false},
        {"berserk of the largest factor", ACT_WeaponMeleeAttack, true, {MAX, MAX, MAX, 0, 0}, 60, true},
        {"berserk of a factor 0", ACT_WeaponMeleeAttack, true, {MAX, MAX, 0, 0, 0}, 60, false},
        // Bullets: spreads, count, base, dice.
        {"bullets of 200 points", ACT_WeaponBulletAttack, false, {0, 0, 1, 20, 19}, 60, true},
        {"bullets of 199 points", ACT_WeaponBulletAttack, false, {0, 0, 1, 19, 20}, 60, false},
        {"bullets of the largest arguments", ACT_WeaponBulletAttack, false, {0, 0, MAX, MAX, MAX}, 60, true},
        {"bullets of a negative mean", ACT_WeaponBulletAttack, false, {0, 0, 2, MAX, -3}, 60, false},
        {"bullets beyond 128 units", ACT_WeaponBulletAttack, false, {0, 0, MAX, MAX, MAX}, 200, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        states[40].action = c.action;
        // The arguments are read from the state itself, so they must be in place before the blow.
        std::copy(c.args.begin(), c.args.end(), states[40].args);
        players[0].psprites[PSPRITE_WEAPON].state = &states[40];
        players[0].powers[pw_strength] = c.berserk ? 1 : 0;
        mobj_t *victim = Spawn(T_MONSTER, 500 + c.distance);
        // 100 points bring the victim to 0, never to overkill, so the arguments alone decide.
        P_DamageMobjBy(victim, shooter, shooter, 100, DAMAGE_KIND_NONE);
        EXPECT_EQ(victim->state, &states[c.gory ? S_XDEATH : S_DEATH]);
    }
    states[40].action = ACT_NULL;
}

int CountThings(int type)
{
    int count = 0;
    // The thinker list is circular with thinkercap as its sentinel, so an empty list ends the loop
    // at once.
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        // The function is compared first because other kinds of thinker share the list and have no
        // type to read. The cast works because a thing begins with its thinker.
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        {
            ++count;
        }
    }
    return count;
}

TEST_F(DeathOfThings, BloodierGibbingSplats)
{
    casual_play = gibbers = bloodier_gibbing = 1;
    bloodier_gibbing_splats = 10;
    rng_override = 0; // count = 5 + 0 mod 6
    mobj_t *victim = Spawn(T_MONSTER);
    P_DamageMobjBy(victim, nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    // The forced byte 0 gives the smallest burst, 5 + 0 = 5.
    EXPECT_EQ(CountThings(MT_Blood), 5);
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        const mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == MT_Blood)
        {
            // At level 221 splats collide with walls; the flag is expected again further down at
            // level 199.
            EXPECT_FALSE(mo->flags & MF_NOCLIP);
            EXPECT_EQ(mo->flags & (MF_TELEPORT | MF_DROPOFF), MF_TELEPORT | MF_DROPOFF);
            EXPECT_EQ(mo->momz, 0);
            EXPECT_GE(mo->tics, 1);
        }
    }

    // Non-bleeders burst into puffs under their switch.
    comp_nonbleeders = 1;
    mobj_t *robot = Spawn(T_MONSTER, 300);
    // Marks this one body as bloodless; the type stays as it is, so the next victims bleed again.
    robot->flags |= MF_NOBLOOD;
    P_DamageMobjBy(robot, nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    EXPECT_EQ(CountThings(MT_BulletPuff), 5);

    // The oldest levels let splats pass through walls.
    comp_nonbleeders = 0;
    demo_version = 199;
    P_DamageMobjBy(Spawn(T_MONSTER, 800), nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    // New thinkers join at the tail, so the last entry is the newest splat.
    mobj_t *last = reinterpret_cast<mobj_t *>(thinkercap.prev);
    ASSERT_EQ(last->type, MT_Blood);
    EXPECT_TRUE(last->flags & MF_NOCLIP);
    // The first burst's 5 splats are still there because no tic has run, and the new burst adds 5.
    EXPECT_EQ(CountThings(MT_Blood), 10);

    // Without bloodier gibbing a gory death makes no splats.
    bloodier_gibbing = 0;
    P_DamageMobjBy(Spawn(T_MONSTER, 700), nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    // Still 10: the death remains gory through gibbers, but adds nothing to the count.
    EXPECT_EQ(CountThings(MT_Blood), 10);
}

TEST_F(DeathOfThings, DroppedItems)
{
    mobjinfo[T_MONSTER].dropitem = T_ITEM;
    mobj_t *victim = Spawn(T_MONSTER, 500);
    P_DamageMobjBy(victim, nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    ASSERT_EQ(CountThings(T_ITEM), 1);
    // The item is spawned during the death, after the victim, so it is the last thinker.
    mobj_t *item = reinterpret_cast<mobj_t *>(thinkercap.prev);
    EXPECT_EQ(item->type, T_ITEM);
    EXPECT_TRUE(item->flags & MF_DROPPED);
    EXPECT_EQ(item->z, item->floorz);
    EXPECT_EQ(item->momz, 0);

    // Tossed in casual play: up from a quarter above the corpse's
    // quartered height, at a speed and angle of the forced byte 0.
    casual_play = tossdrop = 1;
    rng_override = 0;
    mobj_t *tosser = Spawn(T_MONSTER, 700);
    P_DamageMobjBy(tosser, nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    mobj_t *tossed = reinterpret_cast<mobj_t *>(thinkercap.prev);
    ASSERT_EQ(tossed->type, T_ITEM);
    // The tosser is already a corpse here, so its height is the quartered one. A body once 56
    // units tall would now be 14, and the item would start at 17.5 above the floor.
    EXPECT_EQ(tossed->z, tossed->floorz + tosser->height * 5 / 4);
    // 1024 * 256 = 262144, an upward speed of 4 map units per tic.
    EXPECT_EQ(tossed->momz, 1024 * 256);
    EXPECT_EQ(tossed->momx, 0);

    // A drop type outside the table (a patch) drops nothing.
    mobjinfo[T_MONSTER].dropitem = num_mobj_types + 5;
    P_DamageMobjBy(Spawn(T_MONSTER, 300), nullptr, nullptr, 100, DAMAGE_KIND_NONE);
    EXPECT_EQ(CountThings(T_ITEM), 2);
    mobjinfo[T_MONSTER].dropitem = -1;
}

} // namespace

} // namespace test_death
