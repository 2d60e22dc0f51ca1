// The options block: both layouts byte for byte, the round trip at one
// level, and the values each older generation forces on reading.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "state/g_optbind.h"
#include "saves/g_options.h"
#include "support/command_line.h"
#include "world/p_setup.h"

namespace
{

// Every option as one comparable record.
struct Options
{
    int remember, friction, recoil, pushers, bobbing, respawn, fast, nomon, insurance;
    uint64_t seed;
    int infighting, dogs_, bfg, beta, distf, backing, hazards, mfriction, helpf, jumping, monkeys_;
    std::array<int, COMP_TOTAL> comps;

    bool operator==(const Options &) const = default;
};

Options Snapshot()
{
    Options o{monsters_remember, variable_friction, weapon_recoil, allow_pushers, player_bobbing,
              respawnparm, fastparm, nomonsters, demo_insurance, rngseed, monster_infighting, dogs,
              classic_bfg, beta_emulation, distfriend, monster_backing, monster_avoid_hazards,
              monster_friction, help_friends, dog_jumping, monkeys, {}};
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        o.comps[i] = comp[i];
    }
    return o;
}

void Install(const Options &o)
{
    monsters_remember = o.remember;
    variable_friction = o.friction;
    weapon_recoil = o.recoil;
    allow_pushers = o.pushers;
    player_bobbing = o.bobbing;
    respawnparm = o.respawn;
    fastparm = o.fast;
    nomonsters = o.nomon;
    demo_insurance = o.insurance;
    rngseed = o.seed;
    monster_infighting = o.infighting;
    dogs = o.dogs_;
    classic_bfg = o.bfg;
    beta_emulation = o.beta;
    distfriend = o.distf;
    monster_backing = o.backing;
    monster_avoid_hazards = o.hazards;
    monster_friction = o.mfriction;
    help_friends = o.helpf;
    dog_jumping = o.jumping;
    monkeys = o.monkeys_;
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        comp[i] = o.comps[i];
    }
}

// Distinct values in every field; switches with values other than 0 and 1.
Options Sample()
{
    Options o{1, 0, 1, 0, 1, 1, 0, 1, 1, 0xab12345678ull, 0, 3, 1, 0, 300, 1, 0, 1, 0, 1, 1, {}};
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        o.comps[i] = (i % 3 == 0) ? 0 : (i % 3 == 1 ? 1 : 7);
    }
    return o;
}

// A plainly different set, installed before a read so that every field the
// reader leaves alone is visible.
Options Filler()
{
    Options o{9, 9, 9, 9, 9, 9, 9, 9, 9, 99, 9, 9, 9, 0, 9, 9, 9, 9, 9, 9, 9, {}};
    o.comps.fill(5);
    return o;
}

class OptionsBlock : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = Snapshot();
        saved_version_ = demo_version;
        saved_compat_ = compatibility;
    }
    void TearDown() override
    {
        Install(saved_);
        demo_version = saved_version_;
        compatibility = saved_compat_;
    }

    std::vector<byte> Write(int version, const Options &o)
    {
        demo_version = version;
        Install(o);
        std::vector<byte> block(GAME_OPTION_SIZE + 16, 0xee);
        byte *end = G_WriteOptions(block.data());
        block.resize(static_cast<size_t>(end - block.data()));
        return block;
    }

    Options saved_{};
    int saved_version_ = 0;
    int saved_compat_ = 0;
};

TEST_F(OptionsBlock, LayoutsByteForByte)
{
    const Options o = Sample();

    const std::vector<byte> a = Write(203, o);
    ASSERT_EQ(a.size(), 64u);
    const std::vector<byte> a_head = {1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0x12, 0x34, 0x56, 0x78,
                                      0, 3, 1, 0, 0x01, 0x2c, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(std::vector<byte>(a.begin(), a.begin() + 26), a_head);
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        EXPECT_EQ(a[26 + i], o.comps[i] != 0 ? 1 : 0) << "switch " << i;
    }
    EXPECT_EQ(std::vector<byte>(a.begin() + 58, a.end()), std::vector<byte>(6, 0));
    // The older generation writes the same layout.
    EXPECT_EQ(Write(202, o), a);

    const std::vector<byte> b = Write(221, o);
    ASSERT_EQ(b.size(), 46u);
    const std::vector<byte> b_head = {1, 1, 1, 1, 0, 1, 0x12, 0x34, 0x56, 0x78, 0, 3,
                                      0x01, 0x2c, 1, 0, 1, 0, 1, 1, 25};
    EXPECT_EQ(std::vector<byte>(b.begin(), b.begin() + 21), b_head);
    for (int i = 0; i < 25; i++)
    {
        EXPECT_EQ(b[21 + i], o.comps[i] != 0 ? 1 : 0) << "switch " << i;
    }
}

TEST_F(OptionsBlock, RoundTripAt203ForcesTheLaterSwitches)
{
    const Options o = Sample();
    const std::vector<byte> block = Write(203, o);
    Install(Filler());
    EXPECT_EQ(G_ReadOptions(block.data()), block.data() + 64);

    Options expected = o;
    expected.seed = 0x12345678;  // only the low 32 bits travel
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        expected.comps[i] = o.comps[i] != 0;
    }
    const int forced[6] = {1, 1, 0, 1, 1, 0};
    for (int i = 0; i < 6; i++)
    {
        expected.comps[comp_respawn + i] = forced[i];
    }
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(OptionsBlock, OldestGenerationIgnoresTheTail)
{
    // Bytes 14-63 are garbage the 200-202 readers never look at.
    std::vector<byte> block(64, 0x5a);
    for (int i = 0; i < 10; i++)
    {
        block[i] = static_cast<byte>(i);
    }
    block[10] = 0x12, block[11] = 0x34, block[12] = 0x56, block[13] = 0x78;

    for (int version : {200, 202})
    {
        SCOPED_TRACE(version);
        demo_version = version;
        compatibility = 0;
        Install(Filler());
        G_ReadOptions(block.data());
        const Options o = Snapshot();
        EXPECT_EQ(o.remember, 0);
        EXPECT_EQ(o.nomon, 1) << "a switch's byte of 8 is on";
        EXPECT_EQ(o.insurance, 1) << "a switch's byte of 9 is on";
        EXPECT_EQ(o.seed, 0x12345678u);
        EXPECT_EQ(o.infighting, 1);
        EXPECT_EQ(o.distf, 9);  // kept
        EXPECT_EQ(std::vector<int>({o.dogs_, o.bfg, o.beta, o.backing, o.hazards, o.mfriction, o.helpf,
                                    o.jumping, o.monkeys_}),
                  std::vector<int>(9, 0));
        std::array<int, COMP_TOTAL> comps{};
        if (version == 202)
        {
            for (int i : {0, 9, 11, 12, 14, 15, 17, 19, 20, 22})
            {
                comps[i] = 1;
            }
        }
        EXPECT_EQ(o.comps, comps);
    }

    // With the header's compatibility flag the untouched switches follow it.
    demo_version = 200;
    compatibility = 1;
    G_ReadOptions(block.data());
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        EXPECT_EQ(comp[i], 1);
    }
}

TEST_F(OptionsBlock, NewerLayoutWithFewerSwitches)
{
    const Options o = Sample();
    std::vector<byte> block = Write(221, o);
    // A writer that knew 20 switches: the next field starts at byte 41.
    block[20] = 20;
    Install(Filler());
    EXPECT_EQ(G_ReadOptionsTVQ21(block.data()), block.data() + 41);
    const Options r = Snapshot();
    for (int i = 0; i < 20; i++)
    {
        EXPECT_EQ(r.comps[i], o.comps[i] != 0) << i;
    }
    EXPECT_EQ(r.comps[20], 5);
    EXPECT_EQ(r.comps[21], 5);
    EXPECT_EQ(r.comps[22], 5);
    EXPECT_EQ(r.comps[23], 1);
    EXPECT_EQ(r.comps[24], 0);
    EXPECT_EQ(r.comps[25], 5);
    EXPECT_EQ(r.distf, 300);
    EXPECT_EQ(r.seed, 0x12345678u);
    // Fields this layout does not carry.
    EXPECT_EQ(r.friction, 1);
    EXPECT_EQ(r.pushers, 1);
    EXPECT_EQ(r.insurance, 0);
    EXPECT_EQ(r.bfg, 0);
    EXPECT_EQ(r.beta, 0);

    block[20] = 23;
    comp[24] = 9;
    G_ReadOptionsTVQ21(block.data());
    EXPECT_EQ(comp[24], 0);
}

// A block gives the game only values it could set itself: each byte goes
// into its option as the game plays it.  A switch's byte other than 0 is
// on and more helper dogs than the free player starts are all of them; the
// friends' distance plays as recorded, at the full width of its field.
TEST_F(OptionsBlock, BytesAreReadAsTheGamePlaysThem)
{
    std::vector<byte> a(GAME_OPTION_SIZE, 0);
    a[0] = 7;      // monsters_remember
    a[5] = 200;    // player_bobbing
    a[8] = 9;      // nomonsters: an older command line's place of the switch
    a[15] = 250;   // dogs
    a[18] = 0xFF, a[19] = 0xFF;   // distfriend
    a[25] = 99;    // monkeys
    a[26 + comp_vile] = 7;
    std::vector<byte> b(TVQ21_OPTION_HEADER + TVQ21_OPTION_COMPS, 0);
    b[2] = 200;    // player_bobbing
    b[11] = 4;     // dogs
    b[19] = 99;    // monkeys
    b[20] = TVQ21_OPTION_COMPS;
    b[TVQ21_OPTION_HEADER + comp_vile] = 7;
    for (int version : {203, 221})
    {
        SCOPED_TRACE(version);
        demo_version = version;
        Install(Filler());
        G_ReadGameOptions(version == 203 ? a.data() : b.data());
        EXPECT_EQ(player_bobbing, 1);
        EXPECT_EQ(dogs, 3);
        EXPECT_EQ(monkeys, 1);
        EXPECT_EQ(comp[comp_vile], 1);
        if (version == 203)
        {
            EXPECT_EQ(monsters_remember, 1);
            EXPECT_EQ(nomonsters, 1);
            EXPECT_EQ(distfriend, 0xFFFF);
        }
        for (const game_option_t &row : game_options)
        {
            if (row.value == &distfriend)
            {
                continue;
            }
            EXPECT_GE(*row.value, row.low) << row.key;
            EXPECT_LE(*row.value, row.high) << row.key;
        }
    }
}

TEST_F(OptionsBlock, FatalBlocks)
{
    std::vector<byte> b = Write(221, Sample());
    b[20] = 26;
    b.resize(21 + 26);
    EXPECT_EXIT(G_ReadOptionsTVQ21(b.data()), testing::ExitedWithCode(255),
                "Encountered unknown tvq21 compatibility options!");

    Options beta = Sample();
    beta.beta = 1;
    const std::vector<byte> a = Write(203, beta);
    EXPECT_EXIT(G_ReadOptions(a.data()), testing::ExitedWithCode(255),
                "The -beta option is required to play back beta emulation demos");
    kvtest::CommandLine line{"-BETA"};
    G_ReadOptions(a.data());
    EXPECT_EQ(beta_emulation, 1);
}

} // namespace
