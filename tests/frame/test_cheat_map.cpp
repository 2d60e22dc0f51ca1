// Cheats that run the map's code, over a level played with the game's own
// tables: every one leaves the movement check clear, so that the next tic
// starts (the massacre over a pain elemental, whose souls the movement code
// moves, among them), typed or bound to an input and at the versions whose
// linking of a thing leaves its check behind; and the massacre kills
// without the bloodier-gibbing burst while that setting, which the
// configuration saves, keeps the player's value at every step of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cheat_keys.h"
#include "actors/p_deh.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "frame/g_weapon.h"
#include "frame/m_cheat.h"
#include "frame/m_input.h"
#include "frame_doubles.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/m_inputids.h"
#include "state/p_info.h"
#include "support/definition_tables.h"
#include "support/game_flags.h"
#include "support/kept_settings.h"
#include "support/map_builder.h"
#include "support/step_watch.h"
#include "support/tic_harness.h"
#include "world/p_maputl.h"

namespace
{

constexpr int kRoom = 1024;
constexpr int kMiddle = kRoom / 2;

// The things of the type in play.
int ThingsOfType(int type)
{
    int n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        n += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type;
    }
    return n;
}

// A square room with the player armed in its middle, facing east, a pain
// elemental and a zombieman ahead of it; what the game keeps beside the
// level is put back afterwards.
class MapCheats : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_player_ = players[0];
        saved_verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        M_ResetCheats();
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        deathmatch = netgame = demoplayback = demorecording = menuactive = paused = 0;
        strictmode = beta_emulation = 0;
        consoleplayer = displayplayer = 0;
        slot_state = {};
        kvtest::doubles::message = [](const std::string &text) { messages.push_back(text); };
        messages.clear();
    }

    void TearDown() override
    {
        level_.reset();
        kvtest::doubles::Reset();
        M_ResetCheats();
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        players[0] = saved_player_;
        verbosity = saved_verbosity_;
        gameaction = GAMEACTION_NONE;
    }

    // The room afresh at the version given.
    void Start(int version)
    {
        level_.reset();
        demo_version = version;
        P_SeedRandom(1);
        level_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", kRoom),
                                                      kvtest::TicHarness::TablesInPlace{});
        player_ = level_->SpawnArmedPlayer(kMiddle, kMiddle);
        pain_ = level_->Spawn(kMiddle + 200, kMiddle, MT_PainElemental);
        zombie_ = level_->Spawn(kMiddle + 100, kMiddle - 150, MT_ZombieMan);
        tmthing = nullptr;
    }

    static bool Type(const char *text) { return kvtest::TypeCheat(text); }

    static inline std::vector<std::string> messages;
    kvtest::KeptSettings kept_settings_;
    kvtest::SavedGameFlags saved_flags_;
    std::unique_ptr<kvtest::TicHarness> level_;
    mobj_t *player_ = nullptr, *pain_ = nullptr, *zombie_ = nullptr;
    player_t saved_player_{};
    print_level_t saved_verbosity_ = PRINT_ALWAYS;
};

// The fault as a player met it: the massacre on a level with a pain
// elemental, whose death shoots souls moved by P_TryMove, stopped the game
// at the next tic with "tmthing set!".
TEST_F(MapCheats, MassacreOverAPainElementalThenATic)
{
    Start(221);
    const int souls_before = ThingsOfType(MT_LostSoul);
    EXPECT_TRUE(Type("killem"));
    EXPECT_LE(pain_->health, 0);
    EXPECT_LE(zombie_->health, 0);
    EXPECT_GT(ThingsOfType(MT_LostSoul), souls_before) << "the pain elemental shot its souls";
    ASSERT_EQ(tmthing, nullptr);
    const int time = leveltime;
    P_Ticker();
    EXPECT_EQ(leveltime, time + 1) << "the tic ran";
}

// Every cheat that spawns, damages, moves or triggers through the map's
// code, typed or bound to an input, followed by a tic; at the current
// version and at one whose linking of a new thing leaves the check set.
TEST_F(MapCheats, EveryCheatThatRunsTheMapLeavesTheCheckClear)
{
    struct Case
    {
        const char *label;
        const char *typed;  // or null: the bound input
        int input;
        std::function<void(mobj_t *player)> before;
    };
    const auto dead = [](mobj_t *body) {
        players[0].playerstate = PLAYER_DEAD;
        players[0].health = body->health = 0;
    };
    const Case cases[] = {
        {"massacre", "killem", 0, {}},
        {"massacre, second code", "wqzem", 0, {}},
        {"summon an enemy pain elemental", "summone022", 0, {}},
        {"summon a friendly zombieman", "summonf001", 0, {}},
        {"summon the last again", "summone001summonr", 0, {}},
        {"resurrect", "resurrect", 0, dead},
        {"resurrect, short code", "zores", 0, dead},
        {"special lines", "spechits", 0, {}},
        {"one-shot kill", "mdk", 0, {}},
        {"chainsaw", "zochoppers", 0, {}},
        {"all weapons", "zokfa", 0, {}},
        {"weapon by number", "weap3", 0, {}},
        {"bound: one-shot kill", nullptr, input_mdk, {}},
        {"bound: summon the last again", nullptr, input_summonr, {}},
        {"bound: resurrect", nullptr, input_resurrect, dead},
        {"bound: all weapons", nullptr, input_zokfa, {}},
    };
    for (const int version : {221, 203})
    {
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.label << ", version " << version);
            Start(version);
            if (c.before)
            {
                c.before(player_);
            }
            if (c.typed != nullptr)
            {
                EXPECT_TRUE(Type(c.typed));
            }
            else
            {
                spawneetype = MT_ZombieMan;
                InputClear(c.input);
                InputAdd(c.input, INPUT_KEY, 'j');
                EXPECT_TRUE(Type("j"));
                InputClear(c.input);
            }
            EXPECT_FALSE(messages.empty()) << "the cheat ran";
            ASSERT_EQ(tmthing, nullptr);
            const int time = leveltime;
            P_Ticker();
            EXPECT_EQ(leveltime, time + 1) << "the tic ran";
            M_ResetCheats();
        }
    }
}

// The massacre's kills burst no bloodier-gibbing splats, as before, while
// the setting keeps the player's value at every step of the massacre (a
// quit answered there writes it) and afterwards; an ordinary gory death
// with the setting on still bursts them.
TEST_F(MapCheats, MassacreKillsWithoutTheBurstAndLeavesTheSetting)
{
    Start(221);
    casual_play = 1;
    bloodier_gibbing = 1;
    bloodier_gibbing_splats = 40;
    {
        const kvtest::StepWatch watch({&bloodier_gibbing});
        EXPECT_TRUE(Type("killem"));
        EXPECT_GT(watch.Steps(), 0u) << "the souls' spawns are steps of the massacre";
        EXPECT_TRUE(watch.AllAsBefore());
    }
    EXPECT_LE(zombie_->health, 0);
    EXPECT_EQ(zombie_->state, &states[mobjinfo[MT_ZombieMan].xdeathstate]) << "a gory death";
    EXPECT_EQ(ThingsOfType(MT_Blood), 0);
    EXPECT_EQ(bloodier_gibbing, 1);
    EXPECT_EQ(massacre_kills, 0);

    mobj_t *other = level_->Spawn(kMiddle - 200, kMiddle, MT_ZombieMan);
    tmthing = nullptr;
    P_DamageMobjBy(other, nullptr, nullptr, 10000, DAMAGE_KIND_NONE);
    tmthing = nullptr;
    EXPECT_GT(ThingsOfType(MT_Blood), 0) << "outside the massacre the setting bursts";
}

} // namespace
