// Walk-over and gun line specials on a small hand-built level: which
// activator (player, monster, missile, boss action) starts which special at
// which compatibility level, when once-only lines clear, and exits setting
// the game action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/play_level.h"
#include "actors/p_player.h"
#include "core/d_mode.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "state/g_optbind.h"
#include "render/r_data.h"
#include "world/p_genlin.h"
#include "world/p_hitscan.h"
#include "world/p_init.h"
#include "world/p_spec.h"

namespace test_line_specials
{

namespace
{

// One map unit in 16.16 fixed point, so 128 * U is 8388608, the height 128 as the sector fields
// store it.
constexpr fixed_t U = 0x10000;

// Do-nothing functions with the signatures of the two sound hooks. SetUp installs them so that a
// mover started by a test makes no call into the real sound code.
void QuietMover(void *, int, int) {}
void QuietSpecial(const void *, int) {}

// Sector 0 is where the activator stands (floor 0, ceiling 128); sector 1
// carries tag 5 (floor 32, ceiling 96) so doors, floors, lifts and
// ceilings all have somewhere to go.  Line 0 joins them and carries the
// special; line 1 is a plain wall.
struct CrossLevel
{
    // The arrays live inside the object, and Build points the engine's globals and the lines' own
    // sector pointers into them. A built level must therefore stay where it is: a copy would still
    // refer to the sectors of the original.
    sector_t secs[2]{};
    line_t lns[2]{};
    side_t sds[3]{};
    line_t *lists[2][2]{};

    void Build()
    {
        for (int i = 0; i < 2; ++i)
        {
            // Index 0 is a real sector, so the zero left by value initialisation would link both
            // sectors to sector 0; -1 means no link.
            secs[i].prevsec = secs[i].nextsec = -1;
            secs[i].lightlevel = 160;
            secs[i].floorpic = 1;
            secs[i].ceilingpic = 2;
        }
        secs[0].ceilingheight = 128 * U;
        // Sector 1 sits 32 above its neighbour's floor and 32 below its ceiling, so a floor sent
        // to the lowest neighbour has 32 to 0 to travel and a raised ceiling has 96 to 128.
        secs[1].floorheight = 32 * U;
        secs[1].ceilingheight = 96 * U;
        secs[1].tag = 5;
        lns[0].frontsector = &secs[0];
        lns[0].backsector = &secs[1];
        lns[0].flags = ML_TWOSIDED;
        lns[0].sidenum[0] = 0;
        lns[0].sidenum[1] = 1;
        lns[0].tag = 5;
        lns[1].frontsector = &secs[0];
        lns[1].sidenum[0] = 2;
        // The wall has no back side, and its backsector stays null from the initialisation.
        lns[1].sidenum[1] = -1;
        sds[0].sector = &secs[0];
        sds[1].sector = &secs[1];
        sds[2].sector = &secs[0];
        lists[0][0] = &lns[0];
        lists[0][1] = &lns[1];
        lists[1][0] = &lns[0];
        secs[0].lines = lists[0];
        secs[0].linecount = 2;
        secs[1].lines = lists[1];
        secs[1].linecount = 1;
        // Tag chains hashed by tag modulo the sector count.
        for (auto &s : secs)
        {
            // Both heads and links must be -1 before the next loop, which reads a head before it
            // writes it.
            s.tag_chain_head = s.tag_chain_next = -1;
        }
        // Each sector is put at the front of its chain, so counting down leaves chains in
        // ascending order. Sector 1 has tag 5, and 5 % 2 puts it in bucket 1; sector 0 has tag 0
        // and goes in bucket 0. A search for tag 5 thus starts at secs[1].tag_chain_head, which is
        // 1, and ends at -1.
        for (int i = 1; i >= 0; --i)
        {
            const int bucket = secs[i].tag % 2;
            secs[i].tag_chain_next = secs[bucket].tag_chain_head;
            secs[bucket].tag_chain_head = i;
        }
        // The specials find the level through these globals, so the counts have to match the array
        // sizes above.
        sectors = secs;
        numsectors = 2;
        lines = lns;
        numlines = 2;
        sides = sds;
        numsides = 3;
    }
};

// BOSS is not a separate thing: it uses the monster's body, and the tests mark it by the last
// argument of P_CrossSpecialLine.
enum Who
{
    PLAYER,
    MONSTER,
    MISSILE,
    BOSS,
};

const char *WhoName(Who who)
{
    switch (who)
    {
    case PLAYER: return "player";
    case MONSTER: return "monster";
    case MISSILE: return "missile";
    default: return "boss action";
    }
}

// Shared by the walk-over and gun tests. Table tests call TearDown and then SetUp before every
// row, on top of the calls the framework makes, so the two must stay a matched pair: whatever one
// saves or publishes, the other restores or withdraws.
struct LineSpecialsBase : ::testing::Test
{
    CrossLevel level;
    player_t player{};
    mobj_t body{};
    mobj_t monster{};
    mobj_t rocket{};
    void (*saved_mover_sound)(void *, int, int) = nullptr;
    void (*saved_special_sound)(const void *, int) = nullptr;
    int saved_gamemode = 0;

    void SetUp() override
    {
        // Saved before the quiet hooks go in. A second SetUp without a TearDown between would save
        // the quiet hooks as if they were the originals.
        saved_mover_sound = P_MoverSoundHook;
        saved_special_sound = P_SpecialSoundHook;
        P_MoverSoundHook = QuietMover;
        P_SpecialSoundHook = QuietSpecial;
        kvtest::ResetMovers();
        // Build does not write the line special or the sectors' mover pointers, so a blank level
        // is assigned first; otherwise a started mover or an uncleared special would carry over
        // into the next row.
        level = CrossLevel{};
        level.Build();
        player = player_t{};
        body = mobj_t{};
        monster = mobj_t{};
        rocket = mobj_t{};
        player.health = 100;
        // Player and body point at each other, while the monster and the rocket keep a null player
        // pointer.
        player.mo = &body;
        body.player = &player;
        body.health = 100;
        monster.type = 1;
        monster.health = 20;
        rocket.type = 33;
        // A default only. A test that needs another level has to set it after SetUp, or this line
        // overwrites it.
        demo_version = 109;
        strictmode = 0;
        rng_override = -1;
        comp[comp_zombie] = 0;
        comp[comp_zerotags] = 0;
        comp[comp_model] = comp[comp_doorlight] = 0;
        gameaction = GAMEACTION_NONE;
        secretexit = 0;
        reset_inventory = 0;
        saved_gamemode = gamemode;
        gamemode = GAMEMODE_REGISTERED;
        hasgrellevels = 0;
        switchlist = nullptr;
        numswitches = 0;
    }

    void TearDown() override
    {
        P_MoverSoundHook = saved_mover_sound;
        P_SpecialSoundHook = saved_special_sound;
        // The movers refer to sectors inside the fixture, so the thinker, ceiling and plat lists
        // are emptied while that level still exists, before the next SetUp blanks it or the
        // fixture is destroyed.
        P_InitThinkers();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        // These pointed into the fixture, which does not outlive the test.
        sectors = nullptr;
        numsectors = 0;
        lines = nullptr;
        numlines = 0;
        sides = nullptr;
        numsides = 0;
        demo_version = 0;
        gameaction = GAMEACTION_NONE;
        secretexit = 0;
        reset_inventory = 0;
        gamemode = static_cast<gamemode_t>(saved_gamemode);
        comp[comp_zombie] = 0;
    }

    mobj_t *Activator(Who who)
    {
        switch (who)
        {
        case PLAYER: return &body;
        case MISSILE: return &rocket;
        default: return &monster;
        }
    }

    // A mover hangs itself on the plane it moves, so either pointer being set means that something
    // started. Looking at sector 1 is enough because it alone carries the line's tag.
    bool Started() const { return level.secs[1].floordata || level.secs[1].ceilingdata; }
};

// Generalised values used below: a W1 floor lowering to the lowest
// neighbour with the monster bit; the same with a texture change; a W1
// door with the monster bit; a W1 crusher with the monster bit.
constexpr int GEN_FLOOR_W1_MONSTER = int{GEN_FLOOR} | int{GEN_FLOOR_MODEL} | (1 << int{GEN_FLOOR_TARGET_SHIFT});
// With a change requested, the model bit no longer admits monsters but selects how the change is
// modelled, which is why the monster row with this value starts nothing and the player row still
// does.
constexpr int GEN_FLOOR_W1_CHANGE = GEN_FLOOR_W1_MONSTER | (1 << int{GEN_FLOOR_CHANGE_SHIFT});
// The low three bits hold the trigger type and are zero here, which is W1. The tables derive other
// triggers from them: adding 2 gives S1, 4 gives G1 and 5 gives GR.
constexpr int GEN_DOOR_W1_MONSTER = int{GEN_DOOR} | int{GEN_DOOR_MONSTER};
constexpr int GEN_CRUSHER_W1 = int{GEN_CRUSHER} | int{GEN_CRUSHER_MONSTER};

using LineCross = LineSpecialsBase;

// Starting and clearing are checked apart because neither implies the other: the lift 88 starts
// and stays armed, while the monster teleport 125 clears at level 109 with no mover started.
TEST_F(LineCross, WhoMayTriggerWhichSpecialAtWhichLevel)
{
    struct Row
    {
        int special;
        Who who;
        int level;
        bool secret_line;
        // True when sector 1 has a floor or ceiling mover after the crossing; the next field is
        // true when the line's special has become 0.
        bool started;
        bool cleared;
    };
    const Row rows[] = {
        // Classic doors: players always, monsters only the raise door 4.
        {2, PLAYER, 109, false, true, true},
        {2, MONSTER, 109, false, false, false},
        {4, MONSTER, 109, false, true, true},
        {4, MISSILE, 109, false, false, false},
        {4, BOSS, 202, false, true, true},
        // Repeatable lift: monsters may, the special stays.
        {88, MONSTER, 202, false, true, false},
        {88, MISSILE, 202, false, false, false},
        // Lower floor: not for monsters, boss actions may.
        {38, PLAYER, 109, false, true, true},
        {38, MONSTER, 109, false, false, false},
        {38, BOSS, 109, false, true, true},
        // Level 200 specials do nothing below it.
        {142, PLAYER, 109, false, false, false},
        {142, PLAYER, 202, false, true, true},
        // Monster-only teleport: a player's crossing leaves it armed; a
        // monster's clears it below 200 whether or not it teleported.
        {125, PLAYER, 109, false, false, false},
        {125, MONSTER, 109, false, false, true},
        {39, MISSILE, 109, false, false, false},
        {39, BOSS, 202, false, false, false},
        // Generalised floors: monsters need the monster bit and no change.
        {GEN_FLOOR_W1_MONSTER, MONSTER, 202, false, true, true},
        {GEN_FLOOR_W1_CHANGE, MONSTER, 202, false, false, false},
        {GEN_FLOOR_W1_CHANGE, PLAYER, 202, false, true, true},
        {GEN_FLOOR_W1_MONSTER, PLAYER, 109, false, false, false},
        {GEN_FLOOR_W1_MONSTER | 2, PLAYER, 202, false, false, false},   // S1 trigger
        // Generalised doors: never for monsters on a secret line.
        {GEN_DOOR_W1_MONSTER, MONSTER, 202, false, true, true},
        {GEN_DOOR_W1_MONSTER, MONSTER, 202, true, false, false},
        // Generalised crushers only above level 220.
        {GEN_CRUSHER_W1, PLAYER, 203, false, false, false},
        {GEN_CRUSHER_W1, PLAYER, 221, false, true, true},
        {GEN_CRUSHER_W1, MISSILE, 221, false, false, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE("special " + std::to_string(row.special) + " by " + WhoName(row.who) + " at level " +
                     std::to_string(row.level) + (row.secret_line ? " on a secret line" : ""));
        // The framework has already run SetUp once, so the row begins by undoing it; this also
        // puts the real hooks back before SetUp saves them again.
        TearDown();
        SetUp();
        demo_version = row.level;
        line_t *line = &level.lns[0];
        line->special = static_cast<int16_t>(row.special);
        if (row.secret_line)
        {
            // Added to the flags, so the line remains two-sided.
            line->flags |= ML_SECRET;
        }
        // Side 0 is a crossing from the front. The last argument is what separates a BOSS row from
        // a MONSTER row, as both pass the same body.
        P_CrossSpecialLine(line, 0, Activator(row.who), row.who == BOSS);
        EXPECT_EQ(Started(), row.started);
        EXPECT_EQ(line->special == 0, row.cleared);
    }
}

TEST_F(LineCross, OnceOnlyLineOnABusySectorClearsOnlyBelowLevel200)
{
    for (int version : {109, 202})
    {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        demo_version = version;
        line_t *line = &level.lns[0];
        line->special = 2;
        // Puts a door mover on sector 1 first, so the crossing finds the tagged sector taken and
        // can start nothing. The special is then 0 at 109, and still 2 at 202.
        ASSERT_TRUE(EV_DoDoor(line, DOOR_OPEN));   // the sector is already moving
        P_CrossSpecialLine(line, 0, &body, false);
        EXPECT_EQ(line->special == 0, version < 200);
    }
}

// At level 200 and above special 40 raises only the ceiling (the floor
// could move alongside, each plane having its own mover there); below 200
// it clears whatever happened.
TEST_F(LineCross, Special40RaisesOnlyTheCeilingFromLevel200)
{
    for (int version : {109, 202})
    {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        demo_version = version;
        level.lns[0].special = 40;
        P_CrossSpecialLine(&level.lns[0], 0, &body, false);
        EXPECT_NE(level.secs[1].ceilingdata, nullptr);
        EXPECT_EQ(level.secs[1].floordata, nullptr);
        EXPECT_EQ(level.lns[0].special, 0);
    }
    // Below 200 a busy sector still clears the line.
    level.lns[0].special = 40;
    P_CrossSpecialLine(&level.lns[0], 0, &body, false);
    // No SetUp has run since the pass at 202, so its ceiling mover still occupies sector 1 and
    // this last crossing meets a busy sector. The special is written again because an earlier
    // crossing may have cleared it.
    demo_version = 109;
    level.lns[0].special = 40;
    P_CrossSpecialLine(&level.lns[0], 0, &body, false);
    EXPECT_EQ(level.lns[0].special, 0);
}

TEST_F(LineCross, ExitsSetTheGameAction)
{
    struct Row
    {
        const char *name;
        int special;
        int level;
        int health;
        int zombie;
        gamemode_t mode;
        int grel;
        bool exits;
        // Compared only when exits is true; a row that does not exit leaves secretexit at the
        // marker value set in the loop.
        int secret;
        int reset;
    };
    const Row rows[] = {
        {"exit", 52, 109, 100, 0, GAMEMODE_REGISTERED, 0, true, 0, 0},
        {"dead player", 52, 109, 0, 0, GAMEMODE_REGISTERED, 0, false, 0, 0},
        {"dead player with zombies allowed", 52, 109, 0, 1, GAMEMODE_REGISTERED, 0, true, 0, 0},
        {"secret exit", 124, 109, 100, 0, GAMEMODE_REGISTERED, 0, true, 1, 0},
        {"secret exit, commercial without secret levels", 124, 109, 100, 0, GAMEMODE_COMMERCIAL, 0, true, 0, 0},
        {"secret exit, commercial with secret levels", 124, 109, 100, 0, GAMEMODE_COMMERCIAL, 1, true, 1, 0},
        {"exit with reset", 2069, 224, 100, 0, GAMEMODE_REGISTERED, 0, true, 0, 1},
        {"exit with reset at 223", 2069, 223, 100, 0, GAMEMODE_REGISTERED, 0, false, 0, 0},
        {"secret exit with reset", 2072, 224, 100, 0, GAMEMODE_REGISTERED, 0, true, 1, 1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        demo_version = row.level;
        // Only the player's health changes and the body keeps 100, so the refusal of the dead
        // player has to come from the player's own field.
        player.health = row.health;
        comp[comp_zombie] = row.zombie;
        gamemode = row.mode;
        hasgrellevels = row.grel;
        // No exit writes -1, so a row expecting 0 passes only if the exit really stored 0.
        secretexit = -1;
        level.lns[0].special = static_cast<int16_t>(row.special);
        P_CrossSpecialLine(&level.lns[0], 0, &body, false);
        EXPECT_EQ(gameaction == GAMEACTION_COMPLETED, row.exits);
        if (row.exits)
        {
            EXPECT_EQ(secretexit, row.secret);
        }
        EXPECT_EQ(reset_inventory, row.reset);
    }
}

// With tag 0, P_CheckTag accepts a special that works without a tag, such as the exits 52 and 124,
// and refuses one that needs tagged sectors, unless comp_zerotags is set.
TEST_F(LineCross, CheckTagAcceptsTaglessSpecialsOnly)
{
    line_t *line = &level.lns[0];
    line->tag = 0;
    for (int special : {1, 11, 52, 97, 124, 170, 195, 2060, 2093})
    {
        line->special = static_cast<int16_t>(special);
        EXPECT_EQ(P_CheckTag(line), 1) << special;
    }
    for (int special : {2, 38, 88, 175, 2075, 2076})
    {
        line->special = static_cast<int16_t>(special);
        EXPECT_EQ(P_CheckTag(line), 0) << special;
        comp[comp_zerotags] = 1;
        EXPECT_EQ(P_CheckTag(line), 1) << special;
        // Put back for the next special, whose first check expects a refusal, and because TearDown
        // does not reset this flag.
        comp[comp_zerotags] = 0;
    }
    // A tagless door line does nothing when crossed.
    line->special = 2;
    P_CrossSpecialLine(line, 0, &body, false);
    EXPECT_FALSE(Started());
    // The tag check comes before any clearing, so even at level 109 the once-only line stays
    // armed, unlike one that meets a busy sector.
    EXPECT_EQ(line->special, 2);
}

// The colours come from the front side of the line: its top value when crossed from side 0, its
// bottom value from side 1. So 2077 gives sector 1 tint 7, then 9, and stays; 2076 sets it back to
// 7 and clears.
TEST_F(LineCross, ColourLinesTintTheTaggedSectorsBySide)
{
    level.sds[0].special_top = 7;
    level.sds[0].special_bottom = 9;
    level.lns[0].special = 2077;
    P_CrossSpecialLine(&level.lns[0], 0, &body, false);
    EXPECT_EQ(level.secs[1].tint, 7);
    P_CrossSpecialLine(&level.lns[0], 1, &body, false);
    EXPECT_EQ(level.secs[1].tint, 9);
    EXPECT_EQ(level.lns[0].special, 2077);
    level.lns[0].special = 2076;
    P_CrossSpecialLine(&level.lns[0], 0, &body, false);
    EXPECT_EQ(level.secs[1].tint, 7);
    EXPECT_EQ(level.lns[0].special, 0);
}

using LineShoot = LineSpecialsBase;

TEST_F(LineShoot, GunSpecialsByShooterAndLevel)
{
    // The 4 is the G1 trigger in the low three bits. Setting bit 0 as well makes it GR, and
    // masking with ~7 turns it into W1.
    constexpr int GEN_FLOOR_G1 = int{GEN_FLOOR} | 4 | (1 << int{GEN_FLOOR_TARGET_SHIFT});
    struct Row
    {
        int special;
        Who who;
        int level;
        // Tag 0 checks that a generalised gun line without a tag is refused and remains armed.
        int tag;
        bool started;
        bool cleared;
    };
    const Row rows[] = {
        {24, PLAYER, 202, 5, true, true},
        {24, MONSTER, 202, 5, false, false},
        {46, MONSTER, 109, 5, true, false},
        {46, PLAYER, 109, 5, true, false},
        {GEN_FLOOR_G1, PLAYER, 202, 5, true, true},
        {GEN_FLOOR_G1, MONSTER, 202, 5, false, false},
        {GEN_FLOOR_G1, PLAYER, 202, 0, false, false},
        {GEN_FLOOR_G1 | 1, PLAYER, 202, 5, true, false},   // GR
        {GEN_FLOOR_G1 & ~7, PLAYER, 202, 5, false, false}, // W1 is not a gun trigger
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE("special " + std::to_string(row.special) + " shot by " + WhoName(row.who) + " at level " +
                     std::to_string(row.level) + " tag " + std::to_string(row.tag));
        TearDown();
        SetUp();
        demo_version = row.level;
        level.lns[0].special = static_cast<int16_t>(row.special);
        level.lns[0].tag = static_cast<int16_t>(row.tag);
        P_ShootSpecialLine(Activator(row.who), &level.lns[0], 0);
        EXPECT_EQ(Started(), row.started);
        EXPECT_EQ(level.lns[0].special == 0, row.cleared);
    }
}

TEST_F(LineShoot, FailedOnceOnlyFloorSwitchClearsOnlyBelowLevel200)
{
    for (int version : {109, 202})
    {
        SCOPED_TRACE(version);
        TearDown();
        SetUp();
        demo_version = version;
        level.lns[0].special = 24;
        // Occupies the floor of sector 1 through the same line, so the shot that follows cannot
        // start special 24. The line then clears at 109 and keeps its special at 202.
        ASSERT_TRUE(EV_DoFloor(&level.lns[0], 1));   // the floor is busy: nothing starts
        P_ShootSpecialLine(&body, &level.lns[0], 0);
        EXPECT_EQ(level.lns[0].special == 0, version < 200);
    }
}

// Both shots hit the same line, so the second one can exit only if the dead player's shot left the
// special in place.
TEST_F(LineShoot, GunExitNeedsALivingShooter)
{
    demo_version = 202;
    level.lns[0].special = 197;
    player.health = 0;
    P_ShootSpecialLine(&body, &level.lns[0], 0);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    player.health = 10;
    P_ShootSpecialLine(&body, &level.lns[0], 0);
    EXPECT_EQ(gameaction, GAMEACTION_COMPLETED);
    EXPECT_EQ(secretexit, 0);
    EXPECT_EQ(level.lns[0].special, 0);
}

} // namespace

} // namespace test_line_specials
