// Teleporters on loaded levels: the classic teleport's fog, sound, freeze and
// view effects (and what a second body of the player does not get), the
// silent teleport's kept height, momentum and relative facing, the line to
// line teleport's mirrored position, and the cases that move nothing.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_spec.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"
#include "state/g_input.h"

extern int hud_time_teleport;

namespace test_teleport
{

namespace
{

constexpr fixed_t U = FRACUNIT;
// The thing type used for monsters, blockers and player bodies alike; what makes a body the
// player's is the player pointer that Player sets.
constexpr int kMonster = 2;

// Sector 0: a 256 x 256 room at floor 0 (tag 5, no destination); sector 1:
// a 64 x 64 room at floor 16 beside it (tag 5) with the destination at
// (288, 32) facing 90 degrees.  Line 0 runs (0,0)-(0,256), tagged 5.
kvtest::MapData Rooms()
{
    kvtest::MapData map;
    map.AddSector({0, 128, "FLOOR", "CEILING", 160, 0, 5});
    map.AddSector({16, 128, "FLOOR", "CEILING", 160, 0, 5});
    map.AddWall(0, 0, 0, 256, 0);
    map.AddWall(0, 256, 256, 256, 0);
    map.AddWall(256, 0, 0, 0, 0);
    // The wall at x 256 comes in two pieces: solid from y 256 to 64, then a two-sided opening from
    // 64 to 0 whose back is sector 1.
    map.AddWall(256, 256, 256, 64, 0);
    map.AddWall(256, 64, 256, 0, 0, 1);
    map.AddWall(256, 64, 320, 64, 1);
    map.AddWall(320, 64, 320, 0, 1);
    map.AddWall(320, 0, 256, 0, 1);
    map.lines[0].tag = 5;
    return map;
}

// Two rooms each split in two by a two-sided line tagged 7: line 3 runs
// (128,256)-(128,0) between sectors 0 and 1, line 10 (640,256)-(640,0)
// between sectors 2 and 3.
kvtest::MapData SplitRooms()
{
    kvtest::MapData map;
    for (int room = 0; room < 2; ++room)
    {
        const int x = room * 512;
        const int a = map.AddSector(), b = map.AddSector();
        map.AddWall(x, 0, x, 256, a);
        map.AddWall(x, 256, x + 128, 256, a);
        map.AddWall(x + 128, 0, x, 0, a);
        const int split = map.AddWall(x + 128, 256, x + 128, 0, a, b);
        map.lines[split].tag = 7;
        map.AddWall(x + 128, 256, x + 256, 256, b);
        map.AddWall(x + 256, 256, x + 256, 0, b);
        map.AddWall(x + 256, 0, x + 128, 0, b);
    }
    return map;
}

struct Sound
{
    mobj_t *origin;
    int sfx, rumble;
};
std::vector<Sound> heard;

void Listen(mobj_t *origin, int sfx, int rumble)
{
    heard.push_back({origin, sfx, rumble});
}

// Walks the ring of thinkers from its head back to the head and returns matches in list order,
// which puts a fog spawned earlier first. The function is checked before the type because not
// every thinker is a map object, and the cast is valid only for those that are.
std::vector<mobj_t *> Things(int type)
{
    std::vector<mobj_t *> found;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        auto *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == type)
        {
            found.push_back(mo);
        }
    }
    return found;
}

class Teleport : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The order of this list matters: TearDown restores each value by its position, so a new
        // entry belongs at the end with a matching line there.
        saved_ = {demo_version, hud_time_teleport, teleporter_zoom, joy_rumble, strictmode, displayplayer,
                  zoomed, static_cast<int>(gameversion), comp[comp_telefrag], gamemap, beta_emulation};
        saved_player_ = players[0];
        saved_sound_ = p_telept_sound;
        p_telept_sound = Listen;
        heard.clear();
        demo_version = 221;
        hud_time_teleport = teleporter_zoom = joy_rumble = 1;
        strictmode = 0;
        displayplayer = 0;
        zoomed = 0;
        comp[comp_telefrag] = 0;
        gamemap = 1;
        beta_emulation = 0;
        fovfx[FOVFX_TELEPORT].current = 0;
    }
    void TearDown() override
    {
        // The loaded level goes first, while the settings it ran under are still in force.
        harness_.reset();
        p_telept_sound = saved_sound_;
        players[0] = saved_player_;
        demo_version = saved_[0];
        hud_time_teleport = saved_[1];
        teleporter_zoom = saved_[2];
        joy_rumble = saved_[3];
        strictmode = saved_[4];
        displayplayer = saved_[5];
        zoomed = saved_[6];
        gameversion = static_cast<gameversion_t>(saved_[7]);
        comp[comp_telefrag] = saved_[8];
        gamemap = saved_[9];
        beta_emulation = saved_[10];
        heard.clear();
    }
    void Load(const kvtest::MapData &map)
    {
        harness_ = std::make_unique<kvtest::TicHarness>(map, 900, 140);
        // These must be set before anything is spawned, since a new thing takes its flags from its
        // type.
        mobjinfo[kMonster].flags = MF_SOLID | MF_SHOOTABLE;
        mobjinfo[MT_TeleportDest].flags = MF_NOBLOCKMAP;
        mobjinfo[MT_TeleportFog].flags = MF_NOBLOCKMAP | MF_NOGRAVITY;
        P_SpawnSpecials();   // the tag chains
    }
    mobj_t *Destination()
    {
        mobj_t *dest = harness_->Spawn(288, 32, MT_TeleportDest);
        dest->angle = ANG90;
        return dest;
    }
    // Spawns a body and links it both ways with a cleared players[0], so a second call would take
    // the player away from the first body.
    mobj_t *Player(int x, int y)
    {
        mobj_t *mo = harness_->Spawn(x, y, kMonster);
        players[0] = player_t{};
        players[0].mo = mo;
        players[0].viewheight = 41 * U;
        mo->player = &players[0];
        return mo;
    }
    std::unique_ptr<kvtest::TicHarness> harness_;
    std::vector<int> saved_;
    player_t saved_player_;
    void (*saved_sound_)(mobj_t *, int, int) = nullptr;
};

// Momentum is given to both the thing and the player beforehand, so the zeros checked below prove
// that the teleport cleared them.
TEST_F(Teleport, ClassicMovesWithFogSoundAndFreeze)
{
    Load(Rooms());
    mobj_t *dest = Destination();
    mobj_t *mo = Player(128, 128);
    mo->momx = 3 * U;
    mo->momy = -2 * U;
    mo->momz = U;
    players[0].momx = players[0].momy = U;

    // Sector 0 is tagged first but holds no destination: sector 1 decides.
    ASSERT_EQ(EV_Teleport(&lines[0], 0, mo), 1);
    EXPECT_EQ(mo->x, dest->x);
    EXPECT_EQ(mo->y, dest->y);
    EXPECT_EQ(mo->z, 16 * U);
    EXPECT_EQ(mo->angle, ANG90);
    EXPECT_EQ(mo->momx, 0);
    EXPECT_EQ(mo->momy, 0);
    EXPECT_EQ(mo->momz, 0);
    EXPECT_EQ(players[0].momx, 0);
    // The arrival freeze: 18 tics, about half a second at 35 tics a second.
    EXPECT_EQ(mo->reactiontime, 18);
    // The eye is placed at once from the new floor plus the view height, 16 + 41 = 57.
    EXPECT_EQ(players[0].viewz, 16 * U + 41 * U);
    EXPECT_EQ(players[0].centering, 1);
    EXPECT_EQ(players[0].hudevent_type, 1);
    EXPECT_EQ(players[0].hudevent_tics, 88);
    EXPECT_EQ(players[0].hudevent_time, leveltime + 1);
    EXPECT_EQ(zoomed, -1);
    EXPECT_EQ(fovfx[FOVFX_TELEPORT].now, 50.0f) << "the zoom starts at this tic's value, which the frame eases back";

    // The first fog stands where the body left, the second 20 units in front of the destination.
    // Facing 90 degrees from (288, 32), that is about (288, 52); the tables are used because their
    // cosine there is not exactly 0.
    auto fogs = Things(MT_TeleportFog);
    ASSERT_EQ(fogs.size(), 2u);
    EXPECT_EQ(fogs[0]->x, 128 * U);
    EXPECT_EQ(fogs[0]->y, 128 * U);
    EXPECT_EQ(fogs[1]->x, dest->x + 20 * finecosine[ANG90 >> ANGLETOFINESHIFT]);
    EXPECT_EQ(fogs[1]->y, dest->y + 20 * finesine[ANG90 >> ANGLETOFINESHIFT]);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].origin, fogs[0]);
    EXPECT_EQ(heard[0].sfx, sfx_telept);
    EXPECT_EQ(heard[0].rumble, 0);
    EXPECT_EQ(heard[1].origin, fogs[1]);
    EXPECT_EQ(heard[1].rumble, 1);   // the viewed player's arrival
}

// Both bodies point to the same player, but players[0].mo is still the first one. The doll is
// moved and frozen, while the view height, message, zoom and rumble stay untouched because it is
// not the body being viewed through.
TEST_F(Teleport, SecondBodyOfThePlayerMovesWithoutViewEffects)
{
    Load(Rooms());
    Destination();
    mobj_t *body = Player(64, 64);
    mobj_t *doll = harness_->Spawn(128, 128, kMonster);
    doll->player = &players[0];
    // An odd value that no floor here would give, so any update of the view height would show.
    players[0].viewz = 5 * U;

    ASSERT_EQ(EV_Teleport(&lines[0], 0, doll), 1);
    EXPECT_EQ(doll->reactiontime, 18);
    EXPECT_EQ(body->reactiontime, mobjinfo[kMonster].reactiontime);
    EXPECT_EQ(players[0].viewz, 5 * U);
    EXPECT_EQ(players[0].hudevent_type, 0);
    EXPECT_EQ(zoomed, 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].rumble, 0);
}

TEST_F(Teleport, NothingMoves)
{
    struct Row
    {
        const char *name;
        int side;
        uint32_t flags;
        bool blocker;
    };
    for (const Row &row : {Row{"from the back", 1, 0, false}, Row{"a missile", 0, MF_MISSILE, false},
                           Row{"a monster onto a solid thing", 0, 0, true}})
    {
        SCOPED_TRACE(row.name);
        // The old level has to be gone before Load, which would otherwise build the new harness
        // while the old one still exists and then destroy the old one over it.
        harness_.reset();
        Load(Rooms());
        Destination();
        if (row.blocker)
        {
            harness_->Spawn(288, 32, kMonster);
        }
        mobj_t *mo = harness_->Spawn(128, 128, kMonster);
        // Added with OR, so the missile row keeps the solid and shootable flags of its type.
        mo->flags |= row.flags;
        heard.clear();
        EXPECT_EQ(EV_Teleport(&lines[0], row.side, mo), 0);
        // Run on the same thing straight after the classic teleport; the checks below therefore
        // cover both, and either one moving it would fail them.
        EXPECT_EQ(EV_SilentTeleport(&lines[0], row.side, mo), 0);
        EXPECT_EQ(mo->x, 128 * U);
        EXPECT_TRUE(Things(MT_TeleportFog).empty());
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(Teleport, FinalVersionAtVanillaLevelKeepsHeight)
{
    Load(Rooms());
    Destination();
    mobj_t *mo = harness_->Spawn(128, 128, kMonster);
    // Set after Load, because the fixture starts at 221 and this case needs the older rules.
    demo_version = 109;
    gameversion = GAMEVERSION_FINAL;
    ASSERT_EQ(EV_Teleport(&lines[0], 0, mo), 1);
    // The destination's floor is at 16, so a height of 0 shows that z was left alone.
    EXPECT_EQ(mo->z, 0);
    EXPECT_EQ(mo->reactiontime, mobjinfo[kMonster].reactiontime);   // monsters are not frozen
}

// The thing starts 8 above floor 0 and ends 8 above floor 16, at 24. Turned by 90 degrees, its
// facing goes from 0 to 90 and its momentum from (4, 0) to about (0, 4).
TEST_F(Teleport, SilentKeepsHeightMomentumAndRelativeFacing)
{
    Load(Rooms());
    Destination();
    mobj_t *mo = harness_->Spawn(128, 128, kMonster, 8 * U);
    mo->momx = 4 * U;
    mo->momy = 0;
    mo->angle = 0;
    // Line 0 faces 90 degrees and so does the destination: a 90-degree turn.
    ASSERT_EQ(EV_SilentTeleport(&lines[0], 0, mo), 1);
    EXPECT_EQ(mo->x, 288 * U);
    EXPECT_EQ(mo->z, 24 * U);
    // The tolerance of 1 << 20 angle units is less than a tenth of a degree.
    EXPECT_NEAR(static_cast<double>(mo->angle), static_cast<double>(ANG90), 1 << 20);
    EXPECT_NEAR(mo->momx, 0, 128);   // the sine table is not exact at 90 degrees
    EXPECT_NEAR(mo->momy, 4 * U, 64);
    EXPECT_TRUE(Things(MT_TeleportFog).empty());
    EXPECT_TRUE(heard.empty());
}

// Both lines run from y 256 down to 0. The thing at y 64 is (256 - 64) / 256, or three quarters,
// along the first. The plain form measures that from the other end of the exit line, giving y 192,
// and turns the thing by 180 degrees; the reverse form keeps y 64 and the facing.
TEST_F(Teleport, LineToLineKeepsThePlaceAlongTheLine)
{
    struct Row
    {
        bool reverse;
        fixed_t y;
        int side;
        angle_t turn;
    };
    // Line 3 runs down from y 256: y 64 is three quarters along it.
    for (const Row &row : {Row{false, 192 * U, 0, ANG180}, Row{true, 64 * U, 1, 0}})
    {
        SCOPED_TRACE(row.reverse ? "reverse" : "mirrored");
        harness_.reset();
        Load(SplitRooms());
        ASSERT_EQ(lines[3].tag, 7);
        ASSERT_EQ(lines[10].tag, 7);
        mobj_t *mo = harness_->Spawn(100, 64, kMonster);
        mo->momx = 2 * U;
        ASSERT_EQ(EV_SilentLineTeleport(&lines[3], 0, mo, row.reverse), 1);
        // The thing starts at x 100, 28 units short of its line, but arrives on the exit line
        // itself, not 28 units from it. The tolerance is 10 fixed-point steps, far below one map
        // unit.
        EXPECT_NEAR(mo->x, 640 * U, 10);
        EXPECT_EQ(mo->y, row.y);
        // Tells the two forms apart on arrival: the plain one comes out on the front side of the
        // exit line, the reverse one on the back.
        EXPECT_EQ(P_PointOnLineSide(mo->x, mo->y, &lines[10]), row.side);
        EXPECT_NEAR(static_cast<double>(mo->angle), static_cast<double>(row.turn), 1 << 20);
        // Momentum turns with the thing: 2 becomes -2 after the half turn and stays 2 in the
        // reverse form.
        EXPECT_NEAR(mo->momx, row.reverse ? 2 * U : -2 * U, 64);
    }
}

} // namespace

} // namespace test_teleport
