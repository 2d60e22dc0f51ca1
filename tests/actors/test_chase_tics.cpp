// Play tics of a level of monsters chasing the player leave the state
// recorded when the node walks and the position checks were first written:
// the same tics give the same places, directions, states and random state.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/m_random.h"
#include "support/chase_scene.h"
#include "support/malloc_count.h"
#include "support/kept_value.h"

namespace
{

// 60 monsters in an 21 x 21 grid, checked after 20 and after 150 tics.
TEST(ChaseTics, SameTicsGiveTheRecordedState)
{
    kvtest::ChaseScene scene(21, 60);
    ASSERT_EQ(scene.monsters.size(), 60u);
    for (int tic = 0; tic < 20; tic++)
        scene.Tic();
    EXPECT_EQ(scene.StateChecksum(), 11896045641187292534ull) << "after 20 tics";
    for (int tic = 20; tic < 150; tic++)
        scene.Tic();
    EXPECT_EQ(scene.StateChecksum(), 16618354520580506996ull) << "after 150 tics";
}

} // namespace

// The benchmark's crowd: 300 monsters on the 41 x 41 grid pressing around
// the player, where most steps are refused by other monsters and many
// directions are tried; checked after 100 and after 400 tics, from the
// random state of a fresh start whatever ran before.
TEST(ChaseTics, TheCrowdKeepsTheRecordedState)
{
    const kvtest::Kept kept_rng{rng};
    rng = rng_t{};
    kvtest::ChaseScene scene(41, 300);
    ASSERT_EQ(scene.monsters.size(), 300u);
    for (int tic = 0; tic < 100; tic++)
        scene.Tic();
    EXPECT_EQ(scene.StateChecksum(), 17673384835990626662ull) << "after 100 tics";
    for (int tic = 100; tic < 400; tic++)
        scene.Tic();
    EXPECT_EQ(scene.StateChecksum(), 5879147908786438906ull) << "after 400 tics";
}

// Steady play allocates nothing: once the first tics have built what they
// keep (the point-location grid among them), a hundred more tics of the
// crowd make no heap allocation.
TEST(ChaseTics, SteadyPlayAllocatesNothing)
{
    if (!kvtest::MallocCountAvailable())
    {
        GTEST_SKIP() << "needs the address sanitizer's allocator hooks";
    }
    kvtest::ChaseScene scene(41, 300);
    for (int tic = 0; tic < 50; tic++)
        scene.Tic();
    kvtest::StartMallocCount();
    for (int tic = 0; tic < 100; tic++)
        scene.Tic();
    EXPECT_EQ(kvtest::StopMallocCount(), 0);
}
