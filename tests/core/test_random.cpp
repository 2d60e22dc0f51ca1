// Synchronised random numbers.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/m_random.h"

namespace {

// These tests pin down the exact numbers P_Random and Quib_Random return and the state each draw
// leaves behind. The fixture clears rng, sets the globals that steer a draw and then seeds with
// 1993, so the literal outputs in the tests hold whatever ran before. Tests then pick a path:
// demo_version 109 gives the walk over rndtable, 221 gives the seed generator, and demo_insurance
// decides there whether classes share a seed. Because rng, rng_override and the game clocks are
// globals, both SetUp and TearDown put them back.
class RandomTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // P_SeedRandom leaves seeds 62 and 63 as they were, so without this they would carry over
        // from an earlier test.
        memset(&rng, 0, sizeof(rng));
        // -1 switches the override off; a value such as 3 would be returned by each draw.
        rng_override = -1;
        demo_version = 109;
        demo_insurance = 0;
        gametic = 0;
        sarn_basetic = 0;
        P_SeedRandom(1993);
    }
    void TearDown() override
    {
        rng_override = -1;
        demo_version = 109;
        demo_insurance = 0;
        gametic = 0;
        sarn_basetic = 0;
    }
};

TEST_F(RandomTest, TableIsTheClassicOne)
{
    EXPECT_EQ(std::accumulate(std::begin(rndtable), std::end(rndtable), 0), 32986);
    EXPECT_EQ(rndtable[0], 0);
    EXPECT_EQ(rndtable[255], 249);
}

TEST_F(RandomTest, ClassicWalkKeepsTwoIndices)
{
    // Below level 200 the result is the table entry; class 48 walks its own
    // index, every other class the shared one.
    const struct
    {
        // The shared draws 5, 7, 0 and 63 give 8, 109, 220, 222, and the three draws of class 48
        // give 8, 109, 220 from the same table. Entry 0 is 0, yet both walks begin with 8, so the
        // index steps before the entry is read.
        random_class_t cls;
        int expected;
    } draws[] = {{5, 8}, {48, 8}, {7, 109}, {48, 109}, {48, 220}, {0, 220}, {63, 222}};
    for (const auto &d : draws)
    {
        EXPECT_EQ(P_Random(d.cls), d.expected) << "class " << d.cls;
    }
    EXPECT_EQ(rng.rndindex, 4);
    EXPECT_EQ(rng.prndindex, 3);
}

TEST_F(RandomTest, ClassicSequenceRepeatsAfter256Draws)
{
    std::vector<int> first;
    for (int i = 0; i < 256; ++i)
    {
        first.push_back(P_Random(1));
    }
    // 256 steps bring the index back to 0, which is why the second round must match the first.
    EXPECT_EQ(rng.rndindex, 0);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(P_Random(1), first[i]) << i;
    }
}

TEST_F(RandomTest, ClassicWalkStillAdvancesSeeds)
{
    // A game can switch levels mid-way; the generator state must have moved.
    const uint64_t before = rng.seeds[49];
    P_Random(3);
    EXPECT_NE(rng.seeds[49], before);
}

TEST_F(RandomTest, GeneratorWithoutDemoInsuranceSharesOneSeed)
{
    demo_version = 221;
    // First draws for seed 1993 without insurance.
    const int expected[] = {36, 10, 193, 98};
    // The classes alternate, yet their own seeds must stay put while the outputs follow one
    // sequence.
    const random_class_t classes[] = {5, 7, 5, 7};
    const uint64_t own5 = rng.seeds[5], own7 = rng.seeds[7];
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(P_Random(classes[i]), expected[i]) << i;
    }
    EXPECT_EQ(rng.seeds[5], own5);
    EXPECT_EQ(rng.seeds[7], own7);

    // Any class but 48 draws the same shared sequence.
    P_SeedRandom(1993);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(P_Random(20 + i), expected[i]) << i;
    }
}

TEST_F(RandomTest, GeneratorWithDemoInsuranceKeepsOneSeedPerClass)
{
    demo_version = 221;
    demo_insurance = 1;
    const int expected[] = {76, 29, 85, 99};
    const random_class_t classes[] = {5, 7, 5, 7};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(P_Random(classes[i]), expected[i]) << i;
    }

    // Class 7's sequence does not depend on draws of other classes.
    P_SeedRandom(1993);
    // Draws 1 and 3 above were those of class 7, so they must now come back to back.
    EXPECT_EQ(P_Random(7), expected[1]);
    EXPECT_EQ(P_Random(7), expected[3]);
}

TEST_F(RandomTest, DemoInsuranceOffsetsByGameTime)
{
    demo_version = 221;
    demo_insurance = 1;
    const int base = P_Random(5);  // at gametic 0 = sarn_basetic

    const struct
    {
        // The offset is 7 times gametic minus sarn_basetic: 10 - 0 gives 70. INT_MAX - INT_MIN
        // wraps to -1 and gives -7.
        int gametic, basetic, offset;
    } cases[] = {
        {10, 0, 70},
        {0, 10, -70},
        {1000, 990, 70},
        {INT_MAX, INT_MIN, -7},  // the product wraps in 32 bits
        {INT_MIN, INT_MAX, 7},
    };
    for (const auto &c : cases)
    {
        P_SeedRandom(1993);
        gametic = c.gametic;
        sarn_basetic = c.basetic;
        // Reseeding restores the same base draw, and the offset is added before masking to a byte:
        // a base of 76 becomes 146 with 70 and 6 with -70.
        EXPECT_EQ(P_Random(5), (base + c.offset) & 255) << c.gametic << " - " << c.basetic;
    }
}

TEST_F(RandomTest, OverrideReturnsValueAndChangesNothing)
{
    for (int version : {109, 221})
    {
        demo_version = version;
        rng_override = 3;
        const rng_t before = rng;
        // This index lies outside rng, so the memcmp below would not notice a change to it.
        const int windex = wrndindex;
        for (random_class_t cls : {0, 5, 48, 49, 63})
        {
            EXPECT_EQ(P_Random(cls), 3);
        }
        EXPECT_EQ(Quib_Random(), 3);
        EXPECT_EQ(memcmp(&rng, &before, sizeof(rng)), 0);
        EXPECT_EQ(wrndindex, windex);
        rng_override = -1;
    }
}

TEST_F(RandomTest, QuibRandomLeavesSynchronisedStateAlone)
{
    const rng_t before = rng;
    EXPECT_EQ(Quib_Random(), 8);
    EXPECT_EQ(Quib_Random(), 109);
    EXPECT_EQ(memcmp(&rng, &before, sizeof(rng)), 0);
    // New-game seeding restarts it.
    P_SeedRandom(7);
    EXPECT_EQ(Quib_Random(), 8);
}

TEST_F(RandomTest, SeedingFillsSavedSeedsOnly)
{
    rng.seeds[62] = 1234;
    rng.seeds[63] = 5678;
    rng.rndindex = 17;
    rng.prndindex = 33;
    P_SeedRandom(1993);

    // The start value is 3987, and each seed is the one before times 69069, modulo 2^64. Seed 0 is
    // therefore 275378103.
    uint64_t s = 1993 * 2 + 1;
    for (int i = 0; i < NUMSAVEDSEEDS; ++i)
    {
        s *= 69069;
        EXPECT_EQ(rng.seeds[i], s) << i;
    }
    EXPECT_EQ(rng.seeds[62], 1234u);
    EXPECT_EQ(rng.seeds[63], 5678u);
    EXPECT_EQ(rng.rndindex, 0);
    EXPECT_EQ(rng.prndindex, 0);
}

TEST_F(RandomTest, Class63DrawsItsOwnUnsavedSeed)
{
    demo_version = 221;
    demo_insurance = 1;
    const rng_t before = rng;
    P_Random(63);
    EXPECT_NE(rng.seeds[63], before.seeds[63]);
    // The 63 seeds before the last are compared, so a draw of class 63 may touch no other class's
    // seed.
    EXPECT_EQ(memcmp(rng.seeds, before.seeds, sizeof(uint64_t) * 63), 0);

    const uint64_t advanced = rng.seeds[63];
    P_SeedRandom(42);
    EXPECT_EQ(rng.seeds[63], advanced);
}

// A saved game keeps each seed as the signed 32-bit value of its low 32
// bits; loading sign-extends it.  The outputs that follow must not change.
TEST_F(RandomTest, SeedsRestoredFromLow32BitsGiveSameOutputs)
{
    demo_version = 221;
    for (int insurance : {0, 1})
    {
        SCOPED_TRACE(insurance);
        demo_insurance = insurance;
        P_SeedRandom(0x0123456789abcdefull);
        for (int i = 0; i < 777; ++i)
        {
            gametic = i / 3;
            // 7 and 62 share no factor, so the walk reaches classes 0 to 61, each at least 12
            // times, before the state is saved.
            P_Random((i * 7) % 62);
        }

        rng_t restored = rng;
        for (int i = 0; i < NUMSAVEDSEEDS; ++i)
        {
            const int32_t saved = int32_t(uint32_t(rng.seeds[i]));
            // Low bits 0x89abcdef become 0xffffffff89abcdef, so only the upper half of a seed can
            // differ from the original.
            restored.seeds[i] = uint64_t(int64_t(saved));
        }

        const rng_t full = rng;
        const int start = gametic;
        std::vector<int> expected;
        for (int i = 0; i < 1000; ++i)
        {
            gametic = start + i / 2;
            expected.push_back(P_Random((i * 13) % 64));
        }

        rng = restored;
        ASSERT_NE(memcmp(&restored, &full, sizeof(rng_t)), 0);  // the test means something
        for (int i = 0; i < 1000; ++i)
        {
            // Game time enters a draw under demo insurance, so the replay must step gametic
            // exactly as the first run did.
            gametic = start + i / 2;
            ASSERT_EQ(P_Random((i * 13) % 64), expected[i]) << i;
        }
    }
}

} // namespace
