// Games read with a patch that gives one numeric value the patch reader
// accepts (every one of its field table, of every section) at the edges of
// 32 bits and past them, and with a DECLARE lump that gives the thing
// fields of that table as properties of a declared imp.  Each game plays with the built-in tables: imps
// awake throwing fireballs at the player, a zombieman between them that the
// fireballs and the player's pistol hit, a helper dog, and the player
// raising the pistol and firing; it is saved with the game's writer,
// loaded and played on, under the sanitizers.  A value outside what its
// field holds is held with a line naming the patch, the line, the key and
// the value as written; a value no table holds is refused with a line.
// The same game runs every action that takes arguments, with its arguments
// at the edges of 32 bits and of their ranges, and every action that changes
// a state looping through itself, in patches and in a DECLARE lump, with
// wide trees of such changes (jumps fanning out, blood that blasts), and
// patches whose tics cost far more than the number of their actions says
// (spawns, blasts, sprays, volleys, things multiplying in one tic, line
// specials run from frames walking every sector), each cut where the tic's
// cost budget ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_settings.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/d_ticcmd.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hold.h"
#include "core/r_tables.h"
#include "frame/g_level.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/p_action.h"
#include "state/p_fieldrange.h"
#include "state/p_playerrec.h"
#include "world/g_umapinfo.h"
#include "world/p_init.h"
#include "world/p_levelsvc.h"
#include "world/p_lights.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/definition_tables.h"
#include "support/leak_check.h"
#include "support/patch_text.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace
{

constexpr int64_t kPast32Bits = int64_t{1} << 40;
const int64_t kEdgeValues[] = {INT32_MIN, -2, -1, 0, INT32_MAX, kPast32Bits};
// Long enough for the imps to see the player, throw and hit, and for the
// pistol to come up and fire a few times.
constexpr int kTicsBeforeSave = 100;
constexpr int kTicsAfterLoad = 40;
// The tic's budget in these games.
constexpr int64_t kTestTicBudget = int64_t{1} << 20;

// The records each section's line goes to: the things and states in play
// (player, imp, its fireball; the pistol's ready and firing states, the
// imp's running and throwing states, the fireball's flight and burst),
// the pistol, the bullets, a sound.
const std::vector<int> &PatchedRecords(const std::string &section)
{
    static const std::vector<int> things = {1, MT_VarkImp + 1, MT_VarkImpBall + 1};
    static const std::vector<int> frames = {10, 14, 209, 219, 97, 99};
    static const std::vector<int> one = {1}, zero = {0}, none = {};
    if (section == "Thing")
    {
        return things;
    }
    if (section == "Frame" || section == "Pointer")
    {
        return frames;
    }
    if (section == "Weapon" || section == "Sound")
    {
        return one;
    }
    if (section == "Ammo" || section == "Misc")
    {
        return zero;
    }
    return none;
}

// The patch that gives the field the value (as written) in each record.
std::string PatchText(const deh_field_range_t &field, const std::string &value)
{
    const std::string section = field.section;
    if (section == "[PARS]")
    {
        return "[PARS]\npar 1 " + value + "\npar 1 1 " + value + "\n";
    }
    if (section == "[HELPER]")
    {
        return "[HELPER]\n" + std::string(field.key) + " = " + value + "\n";
    }
    std::string text;
    for (int record : PatchedRecords(section))
    {
        if (section == "Pointer")
        {
            text += "Pointer 0 (Frame " + std::to_string(record) + ")\n";
        }
        else
        {
            text += section + " " + std::to_string(record) + "\n";
        }
        text += std::string(field.key) + " = " + value + "\n\n";
    }
    return text;
}

// Whether a line of what the reader said names the value as written.
bool NamesValue(const std::string &said, const std::string &written)
{
    for (size_t at = said.find(written); at != std::string::npos; at = said.find(written, at + 1))
    {
        const char before = at > 0 ? said[at - 1] : '\n';
        const size_t end = at + written.size();
        const char after = end < said.size() ? said[end] : '\n';
        if (std::string(" :'").find(before) != std::string::npos
            && std::string(" '\n").find(after) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Whether start-up stops on the value by design: a negative group, or
// arguments a state's action does not take.
bool StopsStartUp(const deh_field_range_t &field, int64_t value)
{
    const std::string key = field.key;
    if (key == "Infighting group" || key == "Splash group")
    {
        return value < 0;
    }
    if (key.rfind("Args", 0) == 0 && value != 0)
    {
        const int k = std::atoi(key.c_str() + 4);
        for (int state : PatchedRecords("Frame"))
        {
            for (const qzx_pointer_t &row : qzx_pointer_table)
            {
                if (row.action == states[state].action && row.argcount < k)
                {
                    return true;
                }
            }
        }
    }
    return false;
}

// One room: the player at the west wall facing east, the zombieman and
// behind it the imps.
kvtest::MapData PatchedRoom()
{
    kvtest::MapData map;
    kvtest::MapSector sector;
    sector.ceiling = 256;
    map.AddRoom(map.AddSector(sector), {{0, 0}, {0, 768}, {1536, 768}, {1536, 0}});
    return map;
}

const kvtest::MapData &PatchedRoomMap()
{
    static const kvtest::MapData map = PatchedRoom();
    return map;
}

std::unique_ptr<kvtest::TicHarness> *patched_loads_level;

// What patches change beside the thing, state and sound tables, put back
// after each game.
struct PatchedValues
{
    std::vector<weaponinfo_t> weapons = std::vector<weaponinfo_t>(weaponinfo, weaponinfo + NUMWEAPONS);
    std::vector<int> clip = std::vector<int>(std::begin(clipammo), std::end(clipammo));
    std::vector<int> max = std::vector<int>(std::begin(maxammo), std::end(maxammo));
    std::vector<int> misc = Misc();
    std::vector<int> pars = std::vector<int>(&qzx_pars[0][0], &qzx_pars[0][0] + 60);
    std::vector<int> cpars = std::vector<int>(std::begin(qzx_cpars), std::end(qzx_cpars));
    bool set_max_health = deh_set_maxhealth, set_bfg = deh_set_bfgcells, infight = deh_species_infighting;
    sfxinfo_t sound = S_sfx[PatchedRecords("Sound")[0]];

    static std::vector<int *> MiscSlots()
    {
        return {&deh_initial_health,    &deh_initial_bullets,  &deh_max_health,        &deh_max_armor,
                &deh_green_armor_class, &deh_blue_armor_class, &deh_max_soulsphere,    &deh_soulsphere_health,
                &deh_megasphere_health, &deh_god_mode_health,  &deh_zofa_armor,        &deh_zofa_armor_class,
                &deh_zokfa_armor,       &deh_zokfa_armor_class, &deh_bfg_cells_per_shot};
    }
    static std::vector<int> Misc()
    {
        std::vector<int> values;
        for (int *slot : MiscSlots())
        {
            values.push_back(*slot);
        }
        return values;
    }
    ~PatchedValues()
    {
        std::copy(weapons.begin(), weapons.end(), weaponinfo);
        std::copy(clip.begin(), clip.end(), clipammo);
        std::copy(max.begin(), max.end(), maxammo);
        const std::vector<int *> slots = MiscSlots();
        for (size_t i = 0; i < slots.size(); ++i)
        {
            *slots[i] = misc[i];
        }
        std::copy(pars.begin(), pars.end(), &qzx_pars[0][0]);
        std::copy(cpars.begin(), cpars.end(), qzx_cpars);
        deh_set_maxhealth = set_max_health;
        deh_set_bfgcells = set_bfg;
        deh_species_infighting = infight;
        DEH_Reset();
        DECL_Reset();
        DECL_ResetInstall();
        kvtest::UseBuiltInDefinitionTables();
        S_sfx[PatchedRecords("Sound")[0]] = sound;
    }
};

class PatchedGame : public testing::Test
{
  protected:
    void SetUp() override
    {
        verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        dogs_ = dogs;
        demo_version_ = demo_version;
        demo_version = 221;
        patched_loads_level = &level_;
        // Patches that run away spend a whole budget in many of these
        // tics: a smaller one keeps them quick under the sanitizers, where
        // the real one (a quarter second of release work) takes seconds.
        P_SetTicBudgetForTests(kTestTicBudget);
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
        frame_hooks.set_music_cheat = [](int) {};
        frame_hooks.save_finished = []() {};
        frame_hooks.start_title = []() {};
        frame_hooks.init_new = [](int, int, int) {
            // The tables stay as start-up and the patch made them.
            patched_loads_level->reset();
            kvtest::ClearLevelLists();
            *patched_loads_level = std::make_unique<kvtest::TicHarness>(PatchedRoomMap(), kvtest::TicHarness::TablesInPlace{});
            P_SpawnSpecials();
            P_BuildSightLines();
            playeringame[0] = 1;
        };
    }
    void TearDown() override
    {
        level_.reset();
        P_SetTicBudgetForTests(0);
        verbosity = verbosity_;
        dogs = dogs_;
        demo_version = demo_version_;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
    }

    // Reads the patch as start-up does; what the reader says comes back.
    static std::string Read(const std::string &patch)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        verbosity = PRINT_WARNING;
        DEH_LoadBuffer("values.deh", patch.data(), patch.size());
        DEH_ValidateStateArgs();
        verbosity = PRINT_ERROR;
        std::string said = testing::internal::GetCapturedStdout();
        return said + testing::internal::GetCapturedStderr();
    }

    // Reads the patch and starts the game: player 0 with the pistol coming
    // up, three imps hunting it, a zombieman between, a helper dog at the
    // second player's start.
    std::string Start(const std::string &patch)
    {
        const std::string said = Read(patch);
        StartLevel();
        return said;
    }

    void StartLevel(int zombie_x = 288, const kvtest::MapData &map = PatchedRoomMap())
    {
        level_.reset();
        kvtest::ClearLevelLists();
        level_ = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{});
        P_SpawnSpecials();
        P_BuildSightLines();

        mobj_t *mo = level_->SpawnPlayer(96, 384, MT_VarkPlayer);
        G_PlayerReborn(0);
        player_t &p = players[0];
        p.mo = mo;
        mo->player = &p;
        mo->health = p.health;
        p.readyweapon = p.pendingweapon = WP_PISTOL;
        P_BringUpWeapon(&p);

        dogs = 1;
        players[1].secretcount = 0;
        mapthing_t start{};
        start.x = 96 * FRACUNIT;
        start.y = 128 * FRACUNIT;
        start.type = 2;
        start.options = 7;
        P_SpawnMapThing(&start);
        players[1].secretcount = 0;

        mobj_t *zombie = level_->Spawn(zombie_x, 384, MT_ZombieMan);
        for (int y : {256, 384, 512})
        {
            mobj_t *imp = level_->Spawn(448, y, imp_type_);
            imp->angle = ANG180;
            P_SetCountedRef(&imp->target, y == 512 ? zombie : mo);
            if (imp->info->seestate > 0 && imp->info->seestate < num_states)
            {
                P_SetMobjState(imp, imp->info->seestate);
            }
        }
        tmthing = nullptr; // as the end of a tic leaves it
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
    }

    // Plays tics with the attack button held (unless fire_ is off).  The
    // game's loop takes a quit request (SIGTERM) between tics, so what the
    // costliest tic spent past the point where it cuts every run (twice its
    // budget, or what it had spent when a runaway guarded it, whichever is
    // later) is how much longer the game can take to answer one.  The tics whose play cut
    // a loop of state changes (the cycle line) are counted, and so are
    // those that ran over their cost budget.
    void Play(int tics)
    {
        for (int t = 0; t < tics; ++t)
        {
            players[0].cmd = {};
            players[0].cmd.buttons = fire_ ? BUTTON_ATTACK : 0;
            players[displayplayer].message = nullptr;
            level_->RunTics(1);
            const int64_t cuts_from = std::max(2 * P_TicBudget(), P_TicGuardedSpent());
            most_over_ = std::max(most_over_, P_TicBudgetSpent() - cuts_from);
            const char *said = players[displayplayer].message;
            cycle_tics_ += said != nullptr && std::string(said) == "Warning: State Cycle Detected";
            spent_tics_ += P_TicWasCut();
        }
    }

    // No tic played spent more past where it cuts than the one step that
    // ran over it (a walk begun with budget left finishes: in these small
    // levels far less than an eighth of the budget).
    void ExpectTicsBounded() const
    {
        EXPECT_LE(most_over_, P_TicBudget() / 8);
    }

    // Saves the game in play as the menu does, loads it back and plays on.
    void SaveLoadPlay(int tics)
    {
        const std::string path = dir_.File("kestsav0.dsg");
        std::remove(path.c_str());
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        DoSaveGame(name.data());
        G_WaitForSaves();
        ASSERT_FALSE(kvtest::ReadFile(path).empty()) << "the game saves: " << kvtest::SaveGame::Prompt();
        messageString = nullptr;
        G_LoadGame(path.c_str(), 0, 0);
        ASSERT_EQ(DoLoadGame(0), 1) << kvtest::SaveGame::Prompt();
        Play(tics);
    }

    void PlayEveryValue(bool (*part)(const std::string &section));
    void PlayEveryArgument(bool weapons);

    int64_t most_over_ = 0;
    int cycle_tics_ = 0;
    int spent_tics_ = 0;
    bool fire_ = true;

    // Reads the DECLARE lump and installs it as start-up does; the imps of
    // the game are then the declared imp.  What the reader said comes back.
    std::string Declare(const std::string &lump)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        verbosity = PRINT_WARNING;
        DECL_ParseBuffer(lump.data(), static_cast<int>(lump.size()), "DECLARE");
        DECL_Install();
        verbosity = PRINT_ERROR;
        decl_actor_t **imp = static_cast<decl_actor_t **>(hashmap_get_str(actors, "declaredimp"));
        imp_type_ = imp ? QSPH_ThingTranslate((*imp)->type) : MT_VarkImp;
        std::string said = testing::internal::GetCapturedStdout();
        return said + testing::internal::GetCapturedStderr();
    }

    kvtest::TempDir dir_;
    kvtest::SaveHooks hooks_{dir_.path};
    std::unique_ptr<kvtest::TicHarness> level_;
    print_level_t verbosity_ = PRINT_ALWAYS;
    int dogs_ = 0;
    int demo_version_ = 0;
    int imp_type_ = MT_VarkImp;
};

// The game of the tests fights as they say, in the tics played before a
// save: the pistol comes up and fires, fireballs fly, the player and the
// zombieman are hurt.
TEST_F(PatchedGame, UnpatchedGameFights)
{
    Start("");
    mobj_t *zombie = nullptr;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == MT_ZombieMan)
        {
            zombie = mo;
        }
    }
    ASSERT_NE(zombie, nullptr);
    const int bullets = players[0].ammo[AMMO_CLIP];
    int fireballs = 0;
    for (int t = 0; t < kTicsBeforeSave; ++t)
    {
        Play(1);
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            fireballs += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_VarkImpBall;
        }
    }
    EXPECT_LT(players[0].ammo[AMMO_CLIP], bullets) << "the pistol fired";
    EXPECT_GT(fireballs, 0);
    EXPECT_LT(players[0].health, deh_initial_health) << "a fireball hit the player";
    EXPECT_LT(zombie->health, mobjinfo[MT_ZombieMan].health);
    SaveLoadPlay(60);
}

// A line effect from a thing's frame runs its special on a copy of the
// level's first line made for the call.  Here the zombieman's first chase
// frame runs special 138 (a repeatable switch that lights its tag's
// sectors), and the level's first line has a switch texture on its front
// side: each run flips it, and the button that flips it back a second
// later is armed for that line of the level, never for the copy, which is
// gone once the call returns.  Under the sanitizers' check of stack use
// after return, the game plays past the first button's second, then saves
// and loads every 10 tics, buttons running: each save loads, and the
// texture comes back.
TEST_F(PatchedGame, SwitchOfALineEffectArmsItsButtonForTheLevelsLine)
{
    PatchedValues restore;
    int switch_pair[] = {1, 2, -1};
    int *const switches = switchlist;
    const int numswitches_before = numswitches;
    switchlist = switch_pair;
    numswitches = 1;
    kvtest::ExpectNoStackUseAfterReturn([this] {
        ASSERT_EQ(Read("Patch File for DeHackEd v3.0\nVark version = 21\n[CODEPTR]\nFRAME 176 = LineEffect\n\n"
                       "Frame 176\nDuration = 0\nNext frame = 177\nUnknown 1 = 138\nUnknown 2 = 0\n"),
                  "");
        fire_ = false;
        StartLevel();
        // The zombieman turns to the player, sees him and chases.
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == MT_ZombieMan)
            {
                mo->angle = ANG180;
            }
        }
        int16_t &texture = sides[lines[0].sidenum[0]].midtexture;
        texture = 1;
        // Past the first button's second before the first save.
        constexpr int kFirstSave = 80;
        int armed = 0, flipped = 0, back = 0, saved_armed = 0;
        for (int t = 0; t < 200; ++t)
        {
            Play(1);
            for (const button_t &button : buttonlist)
            {
                EXPECT_TRUE(button.btimer == 0 || button.line == &lines[0]) << "tic " << t;
                armed += button.btimer != 0;
            }
            flipped += texture == 2;
            back += flipped > 0 && texture == 1;
            if (t >= kFirstSave && t % 10 == 9)
            {
                for (const button_t &button : buttonlist)
                {
                    saved_armed += button.btimer != 0;
                }
                SaveLoadPlay(0);
            }
        }
        EXPECT_GT(armed, 35) << "a button ran its second";
        EXPECT_GT(back, 0) << "the texture came back";
        EXPECT_GT(saved_armed, 0) << "a save with a button running";
    });
    switchlist = switches;
    numswitches = numswitches_before;
}

// Every numeric field of the patch reader's own table in the sections that
// `part` selects, each at the edges of 32 bits and past them: the game
// plays, saves, loads and plays on (unless start-up stops on the value by
// design); a value outside its field's range is held with its line, and a
// value no table is that long is refused with one.
void PatchedGame::PlayEveryValue(bool (*part)(const std::string &section))
{
    std::vector<deh_field_range_t> fields = DEH_NumericFields();
    ASSERT_GT(fields.size(), 60u);
    fields.erase(std::remove_if(fields.begin(), fields.end(),
                                [part](const deh_field_range_t &f) { return !part(f.section); }),
                 fields.end());
    ASSERT_FALSE(fields.empty());
    for (const deh_field_range_t &field : fields)
    {
        std::vector<int64_t> played;
        for (int64_t value : kEdgeValues)
        {
            const std::string written = std::to_string(value);
            const std::string patch = PatchText(field, written);
            SCOPED_TRACE(patch);
            PatchedValues values;
            if (StopsStartUp(field, value))
            {
                continue; // the patch reader's tests show start-up stopping with its message
            }
            const std::string said = Read(patch);
            const int64_t held = std::clamp<int64_t>(value, field.low, field.high);
            const std::string hold_line =
                std::string(field.key) + " " + written + " is held to " + std::to_string(held) + " (" +
                std::to_string(field.low) + " to " + std::to_string(field.high) + ")\n";
            if (!field.index)
            {
                EXPECT_EQ(said.find(" is held to ") != std::string::npos, held != value) << said;
                if (held != value)
                {
                    EXPECT_NE(said.find("values.deh:2: "), std::string::npos) << said;
                    EXPECT_NE(said.find(hold_line), std::string::npos) << said;
                }
            }
            else if (value >= INT32_MAX)
            {
                // No table is that long.
                EXPECT_NE(said.find("values.deh:2: "), std::string::npos) << said;
                EXPECT_TRUE(NamesValue(said, written)) << said;
            }
            // A value refused changes nothing; one held plays as the value
            // it is held to.
            if ((field.index && NamesValue(said, written))
                || std::find(played.begin(), played.end(), field.index ? value : held) != played.end())
            {
                continue;
            }
            played.push_back(field.index ? value : held);
            StartLevel();
            Play(kTicsBeforeSave);
            SaveLoadPlay(kTicsAfterLoad);
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
}

// The test runs in three parts (ctest runs them side by side): the thing
// fields, the state fields, and every other section the reader has.
bool ThingSection(const std::string &section)
{
    return section == "Thing";
}
bool StateSection(const std::string &section)
{
    return section == "Frame" || section == "Pointer";
}
bool OtherSection(const std::string &section)
{
    return !ThingSection(section) && !StateSection(section);
}

using PatchedThingValues = PatchedGame;
using PatchedStateValues = PatchedGame;
using PatchedOtherValues = PatchedGame;

TEST_F(PatchedThingValues, EachPlaysSavesAndLoads)
{
    PlayEveryValue(ThingSection);
}

TEST_F(PatchedStateValues, EachPlaysSavesAndLoads)
{
    PlayEveryValue(StateSection);
}

TEST_F(PatchedOtherValues, EachPlaysSavesAndLoads)
{
    PlayEveryValue(OtherSection);
}

// The states an action runs on in this game: a weapon action on the
// pistol's firing frame, a thing action on an imp's running frame and on
// its throwing frame.
std::vector<int> StatesRunning(actionid_t action)
{
    return actiondefs[action].weapon ? std::vector<int>{14} : std::vector<int>{210, 219};
}

// Every action of the code-pointer table that takes arguments (weapon or
// thing actions, as `weapons` says), on the states that run it, with all its
// arguments at INT32_MIN, -1, 0, INT32_MAX, the low ends of their ranges and
// the high ends: each argument outside its range is held with its line, and
// the game plays, saves, loads and plays on under the sanitizers with no
// tic spending more than its budget and the one step that ran over it.
void PatchedGame::PlayEveryArgument(bool weapons)
{
    constexpr int kTicsWithAction = 50;
    constexpr int kTicsAfterActionLoad = 20;
    int actions = 0;
    for (const qzx_pointer_t &row : qzx_pointer_table)
    {
        if (row.argcount == 0 || (actiondefs[row.action].weapon != nullptr) != weapons)
        {
            continue;
        }
        ++actions;
        std::vector<std::vector<int32_t>> played;
        for (int column = 0; column < 6; ++column)
        {
            std::vector<int64_t> values;
            for (int k = 0; k < row.argcount; ++k)
            {
                const int64_t edges[] = {INT32_MIN, -1, 0, INT32_MAX, row.ranges[k].low, row.ranges[k].high};
                values.push_back(edges[column]);
            }
            std::string patch = "[CODEPTR]\n";
            for (int state : StatesRunning(row.action))
            {
                patch += "FRAME " + std::to_string(state) + " = " + row.mnemonic + "\n";
            }
            std::vector<std::string> lines;
            std::vector<int32_t> held;
            for (int state : StatesRunning(row.action))
            {
                patch += "\nFrame " + std::to_string(state) + "\n";
                for (int k = 0; k < row.argcount; ++k)
                {
                    const std::string key = "Args" + std::to_string(k + 1), written = std::to_string(values[k]);
                    patch += key + " = " + written + "\n";
                    const int64_t to = std::clamp<int64_t>(values[k], row.ranges[k].low, row.ranges[k].high);
                    held.push_back(static_cast<int32_t>(to));
                    if (to != values[k])
                    {
                        lines.push_back("Frame " + std::to_string(state) + " " + row.mnemonic + " " + key + " " +
                                        written + " is held to " + std::to_string(to) + " (" +
                                        std::to_string(row.ranges[k].low) + " to " +
                                        std::to_string(row.ranges[k].high) + ")\n");
                    }
                }
            }
            SCOPED_TRACE(patch);
            PatchedValues restored;
            const std::string said = Read(patch);
            for (const std::string &line : lines)
            {
                EXPECT_NE(said.find(line), std::string::npos) << said;
            }
            EXPECT_EQ(said.find(" is held to ") != std::string::npos, !lines.empty()) << said;
            if (std::find(played.begin(), played.end(), held) != played.end())
            {
                continue; // plays as a column already played
            }
            played.push_back(held);
            most_over_ = 0;
            StartLevel();
            Play(kTicsWithAction);
            SaveLoadPlay(kTicsAfterActionLoad);
            ExpectTicsBounded();
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
    EXPECT_GT(actions, 0);
}

using PatchedThingArguments = PatchedGame;
using PatchedWeaponArguments = PatchedGame;

TEST_F(PatchedThingArguments, EachPlaysSavesAndLoads)
{
    PlayEveryArgument(false);
}

TEST_F(PatchedWeaponArguments, EachPlaysSavesAndLoads)
{
    PlayEveryArgument(true);
}

} // namespace

namespace
{

// The things in play (not retired).
int ThingsInPlay()
{
    int things = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        things += th->function == P_MobjThinker;
    }
    return things;
}

// The first thing of the type in the thinker list, or null.
mobj_t *FirstOfType(int type)
{
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == type)
        {
            return mo;
        }
    }
    return nullptr;
}

// A state entered in a tic cut by its budget keeps its action: the
// zombieman's falling frame, entered once the tic has spent its budget,
// leaves it solid with the fall waiting; the game is saved and loaded
// meanwhile, and the fall runs on the zombieman's next tic, so no corpse
// stays solid for the rest of the level.  That tic, as the one after the
// cut would have been, is guarded from its start.
TEST_F(PatchedGame, AnActionEnteredInACutTicRunsOnTheNextTicAfterALoad)
{
    PatchedValues restore;
    fire_ = false;
    StartLevel();
    int fall = mobjinfo[MT_ZombieMan].deathstate;
    for (int steps = 0; steps < 16 && states[fall].action != ACT_Fall; ++steps)
    {
        fall = states[fall].nextstate;
    }
    ASSERT_EQ(states[fall].action, ACT_Fall);
    mobj_t *zombie = FirstOfType(MT_ZombieMan);
    zombie->health = 0;
    zombie->flags &= ~MF_SHOOTABLE;
    P_BeginTicBudget();
    P_BeginRun(zombie);
    kvtest::SpendTicOnARunaway();
    P_SetMobjState(zombie, fall);
    P_EndTicBudget();
    EXPECT_EQ(zombie->state, &states[fall]);
    EXPECT_TRUE(zombie->intflags & MIF_ACTIONWAITS);
    EXPECT_TRUE(zombie->flags & MF_SOLID) << "its fall waits";
    tmthing = nullptr;

    SaveLoadPlay(1);
    EXPECT_TRUE(P_TicGuarded());
    EXPECT_EQ(P_TicGuardedSpent(), 0);
    zombie = FirstOfType(MT_ZombieMan);
    ASSERT_NE(zombie, nullptr);
    EXPECT_FALSE(zombie->intflags & MIF_ACTIONWAITS);
    EXPECT_FALSE(zombie->flags & MF_SOLID) << "the fall ran after the load";
}

// Patches that stopped a game or its saves: a helper type past the thing
// table is ignored with its line (the built-in dog comes); a ready state of
// no duration that leads back to itself is cut as a thing's cycle is, so
// every tic ends and the game's loop goes on to its input (where a quit
// request is taken); a fireball that heals leaves the player's damage count
// at none, and the game saves and loads.
TEST_F(PatchedGame, PatchesThatStoppedAGamePlayOnAndSave)
{
    const struct
    {
        const char *what;
        const char *patch;
        const char *line;
        void (*expect)();
    } cases[] = {
        {"helper type past the thing table", "[HELPER]\ntype = 200000\n",
         "values.deh:2: [HELPER] type 200000 is past the thing table",
         [] {
             EXPECT_EQ(helper_type, -1);
             EXPECT_NE(FirstOfType(MT_TVQHelperDog), nullptr);
         }},
        {"helper type 2^31 - 1", "[HELPER]\ntype = 2147483647\n",
         "values.deh:2: [HELPER] type 2147483647 is past the thing table",
         [] { EXPECT_NE(FirstOfType(MT_TVQHelperDog), nullptr); }},
        {"pistol ready state of no duration, back to itself", "Frame 10\nDuration = 0\n", nullptr,
         [] {
             EXPECT_NE(players[0].psprites[PSPRITE_WEAPON].state, nullptr);
             EXPECT_LT(players[0].ammo[AMMO_CLIP], deh_initial_bullets) << "the pistol fired";
         }},
        {"a refire into a firing state of no duration", "Frame 16\nDuration = 0\nNext frame = 13\n\nFrame 13\n"
         "Duration = 0\n\nFrame 15\nDuration = 0\n\nFrame 14\nDuration = 0\n", nullptr,
         [] { EXPECT_NE(players[0].psprites[PSPRITE_WEAPON].state, nullptr); }},
        {"two billion bullets a pistol shot",
         "[CODEPTR]\nFRAME 14 = WeaponBulletAttack\n\nFrame 14\nArgs3 = 2147483647\n",
         "values.deh:5: Frame 14 WeaponBulletAttack Args3 2147483647 is held to 256 (0 to 256)",
         [] {
             EXPECT_EQ(states[14].args[2], 256);
             EXPECT_LE(FirstOfType(MT_ZombieMan)->health, 0) << "the volleys hit";
         }},
        {"two billion bullets a zombieman's shot",
         "[CODEPTR]\nFRAME 185 = MonsterBulletAttack\n\nFrame 185\nArgs3 = 2147483647\n",
         "values.deh:5: Frame 185 MonsterBulletAttack Args3 2147483647 is held to 256 (0 to 256)",
         [] { EXPECT_EQ(states[185].args[2], 256); }},
        {"a pistol projectile of thing number INT32_MIN",
         "[CODEPTR]\nFRAME 14 = WeaponProjectile\n\nFrame 14\nArgs1 = -2147483648\n",
         "values.deh:5: Frame 14 WeaponProjectile Args1 -2147483648 is held to 0 (0 to 1000000)",
         [] { EXPECT_EQ(states[14].args[0], 0); }},
        {"fireballs that heal", "Thing 32\nMissile damage = -2\n", nullptr,
         [] {
             EXPECT_GT(players[0].health, deh_initial_health) << "the fireballs hit";
             EXPECT_EQ(players[0].damagecount, 0);
         }},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        PatchedValues values;
        const std::string said = Start(c.patch);
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
        const int time = leveltime;
        Play(140);
        EXPECT_EQ(leveltime, time + 140) << "every tic ends";
        c.expect();
        SaveLoadPlay(60);
        c.expect();
    }
}

// A declared imp as the built-in one, throwing a declared fireball, with
// one property at the value as written, on the lump's fifth line.
std::string DeclaredImp(std::string_view property, const std::string &value)
{
    return "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n"
           "thing DeclaredBall { PROJECTILE Speed 10 Radius 6 Height 8 Damage 3\n"
           "  states { Spawn: BAL1 AB 4 bright loop Death: BAL1 CDE 6 bright stop } }\n"
           "thing DeclaredImp { MONSTER Health 60 Speed 8 Radius 20 Height 56 PainChance 200 Mass 100\n"
           "  " + std::string(property) + " " + value + "\n"
           "  states {\n"
           "    Spawn: TROO AB 10 A_Look loop\n"
           "    See: TROO AABBCCDD 3 A_Chase loop\n"
           "    Missile: TROO EF 8 A_FaceTarget TROO G 6 A_MonsterProjectile(DeclaredBall) goto See\n"
           "    Pain: TROO H 2 TROO H 2 A_Pain goto See\n"
           "    Death: TROO I 8 TROO J 8 A_Scream TROO K 6 TROO L 6 A_Fall TROO M -1 stop\n"
           "  } }\n";
}

// The thing fields of the patch reader's table that DECLARE sets too, each
// as a property of the declared imps at the edges of 32 bits and past them:
// held to the same range with the same line, naming the lump, the place,
// the property and the value as written; the game plays, saves, loads and
// plays on.
using DeclaredThingValues = PatchedGame;

TEST_F(DeclaredThingValues, EachPlaysSavesAndLoads)
{
    {
        // The declared imps fight as the built-in ones: they throw their
        // declared fireballs, which hit the player.
        PatchedValues restore;
        ASSERT_EQ(Declare(DeclaredImp("Mass", "100")), "");
        ASSERT_NE(imp_type_, MT_VarkImp);
        const int ball = QSPH_ThingTranslate((*static_cast<decl_actor_t **>(hashmap_get_str(actors, "declaredball")))->type);
        StartLevel();
        int fireballs = 0;
        for (int t = 0; t < kTicsBeforeSave; ++t)
        {
            Play(1);
            fireballs += FirstOfType(ball) != nullptr;
        }
        EXPECT_GT(fireballs, 0);
        EXPECT_LT(players[0].health, deh_initial_health) << "a fireball hit the player";
    }
    const int64_t values[] = {INT32_MIN, -1, 0, INT32_MAX, int64_t{1} << 31, kPast32Bits};
    int fields = 0;
    for (const deh_field_range_t &patch_field : DEH_NumericFields())
    {
        const p_field_range_t field = P_FieldRange(patch_field.key);
        if (std::string(patch_field.section) != "Thing" || field.property.empty())
        {
            continue;
        }
        ++fields;
        const bool fixed = field.shown == SHOWN_FIXED;
        const bool group = field.property.find("Group") != std::string_view::npos;
        std::vector<int64_t> played;
        for (int64_t value : values)
        {
            const std::string written = std::to_string(value);
            const std::string lump = DeclaredImp(field.property, written);
            SCOPED_TRACE(lump);
            PatchedValues restore;
            if (group && field.property != "ProjectileGroup" && value < 0)
            {
                continue; // refused by design, as the reader's tests show
            }
            const std::string said = Declare(lump);
            const int64_t stored = fixed ? value * 65536 : value;
            const int64_t held = std::clamp<int64_t>(stored, field.low, field.high);
            // The number token's column: after the two blanks, the name, a
            // blank and any sign.
            const std::string place = "DECLARE(5:" +
                                      std::to_string(4 + field.property.size() + (value < 0 ? 1 : 0)) + "): ";
            const std::string hold_line = place + std::string(field.property) + " " + written + " is held to " +
                                          M_ShownNumber(held, field.shown) + " (" + M_ShownNumber(field.low, field.shown) + " to " +
                                          M_ShownNumber(field.high, field.shown) + ")\n";
            EXPECT_EQ(said.find(" is held to ") != std::string::npos, held != stored) << said;
            if (held != stored)
            {
                EXPECT_NE(said.find(hold_line), std::string::npos) << said;
            }
            if (std::find(played.begin(), played.end(), held) != played.end())
            {
                continue;
            }
            played.push_back(held);
            StartLevel();
            Play(kTicsBeforeSave);
            SaveLoadPlay(kTicsAfterLoad);
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
    EXPECT_EQ(fields, static_cast<int>(std::size(p_thing_field_ranges)));
}

// Patches whose states lead back through an action into a loop of state
// changes made one inside the other (an action entering a state whose action
// changes the state again, without a tic between), or into a tree of them
// that stays shallow and grows wide.  Each is cut at the nesting bound with
// the cycle line, or at the tic's budget; the game plays a few hundred tics
// with the monsters and the helper dog awake, no tic spends more than its
// budget and the one step that ran over it, and the game saves, loads and
// plays on.
namespace loops
{

constexpr int kZombieThing = MT_ZombieMan + 1;
constexpr int kStand = 174, kChase = 176, kPain = 187, kDeath = 189, kLastFrame = 202;
constexpr int kTicsOfLoop = 240;
constexpr int kTicsAfterLoopLoad = 60;
// Near enough to the player for a melee attack.
constexpr int kZombieNear = 150;

std::string Zombie(const std::string &lines)
{
    // Hard to kill, so the loops it takes part in go on for the whole game.
    return "Thing " + std::to_string(kZombieThing) + "\nHit points = 1000000\n" + lines + "\n";
}

const auto Pointer = kvtest::PatchPointer;
const auto Frame = kvtest::PatchFrame;
using kvtest::FanOutOfJumps;

// The arguments after the state that make each action of the table that
// names a state always take its jump, in the game of these tests.
struct Always
{
    const char *mnemonic;
    const char *rest;
};
const Always kAlways[] = {
    {"RandomJump", ""},                  // Unknown 2 = 256: always
    {"HealChase", ""},                   // its chase's melee attack
    {"JumpIfHealthBelow", "Args2 = 2000000\n"},
    {"JumpIfTargetInSight", "Args2 = 0\n"},
    {"JumpIfTargetCloser", "Args2 = 2147483647\n"},
    {"JumpIfTracerInSight", "Args2 = 0\n"},
    {"JumpIfTracerCloser", "Args2 = 2147483647\n"},
    {"JumpIfFlagsSet", "Args2 = 0\nArgs3 = 0\n"},
    {"WeaponJump", "Args2 = 256\n"},
    {"CheckAmmo", "Args2 = 1000000\n"},
    {"RefireTo", "Args2 = 1\n"},
    {"GunFlashTo", "Args2 = 0\n"},
};

// The loop through an action that names a state: a thing's jump from the
// zombieman's first chase frame back to its stand frame, whose look enters
// the chase frame again; the pistol's firing frames jumping to each other;
// the pistol's flash entering itself; the chase of a healer entering its
// melee frame, which chases again.
std::string LoopThrough(const qzx_pointer_t &row, const char *rest)
{
    const std::string m = row.mnemonic;
    if (m == "GunFlashTo")
    {
        return Pointer(17, row.mnemonic) + Frame(17, "Args1 = 17\n" + std::string(rest));
    }
    if (actiondefs[row.action].weapon)
    {
        return Pointer(13, row.mnemonic) + Pointer(14, row.mnemonic) + Frame(13, "Args1 = 14\n" + std::string(rest)) +
               Frame(14, "Args1 = 13\n" + std::string(rest));
    }
    if (m == "RandomJump")
    {
        return Pointer(kChase, row.mnemonic) +
               Frame(kChase, "Unknown 1 = " + std::to_string(kStand) + "\nUnknown 2 = 256\n") + Zombie("");
    }
    if (m == "HealChase")
    {
        return Pointer(kChase, row.mnemonic) + Frame(kChase, "Args1 = " + std::to_string(kChase) + "\n") +
               Zombie("Close attack frame = " + std::to_string(kChase) + "\n");
    }
    return Pointer(kChase, row.mnemonic) + Frame(kChase, "Args1 = " + std::to_string(kStand) + "\n" + rest) +
           Zombie("");
}

struct LoopRow
{
    std::string what;
    std::string patch;
    int zombie_x;
    bool cut;                      // whether the loop reaches the bound
    void (*arrange)() = nullptr;   // places things after the level starts
    bool (*entered)() = nullptr;   // whether play entered the loop
};

constexpr int kDogThing = MT_TVQHelperDog + 1;
constexpr int kDogStand2 = 810, kDogPain = 822;

// Whether the dog went down the fan-out (it stays in one of its frames).
bool DogInFanOut()
{
    const mobj_t *dog = FirstOfType(MT_TVQHelperDog);
    for (int frame = 3100; dog && frame <= 3160; ++frame)
    {
        if (dog->state == &states[QSPH_StateTranslate(frame)])
        {
            return true;
        }
    }
    return false;
}

// Blood that blasts and pain frames that shoot at once: the blood a bullet
// spawns enters a frame whose blast hurts the zombieman and the dog beside
// it, whose pain frames of no duration shoot each other, and each hit
// bleeds again.
std::string BloodThatBlasts()
{
    std::string patch;
    for (int blood : {90, 91, 92})
    {
        patch += Pointer(blood, "RadiusDamage") + Frame(blood, "Args1 = 1\nArgs2 = 128\n");
    }
    for (int pain : {kPain, kDogPain})
    {
        patch += Pointer(pain, "PosAttack") + Frame(pain, "Duration = 0\n");
    }
    return patch + Zombie("Pain chance = 256\n") + "Thing " + std::to_string(kDogThing) +
           "\nHit points = 1000000\nPain chance = 256\n\n";
}

// The dog beside the zombieman, each hunting the other, out of the
// player's and the imps' reach of the blasts.
void DogBesideZombie()
{
    mobj_t *zombie = FirstOfType(MT_ZombieMan);
    mobj_t *dog = FirstOfType(MT_TVQHelperDog);
    P_UnsetThingPosition(dog);
    dog->x = zombie->x;
    dog->y = zombie->y - 64 * FRACUNIT;
    P_SetThingPosition(dog);
    P_SetCountedRef(&dog->target, zombie);
    P_SetCountedRef(&zombie->target, dog);
}

std::vector<LoopRow> LoopRows()
{
    std::vector<LoopRow> rows;
    for (const qzx_pointer_t &row : qzx_pointer_table)
    {
        if (row.action == ACT_NULL || !DEH_NamesState(row.action))
        {
            continue;
        }
        const Always *always = nullptr;
        for (const Always &a : kAlways)
        {
            if (std::string(a.mnemonic) == row.mnemonic)
            {
                always = &a;
            }
        }
        EXPECT_NE(always, nullptr) << row.mnemonic << " names a state: give it a loop here";
        if (always)
        {
            const bool melee = std::string(row.mnemonic) == "HealChase";
            rows.push_back({row.mnemonic, LoopThrough(row, always->rest), melee ? kZombieNear : 288, true});
        }
    }
    const std::string chase = std::to_string(kChase);
    // Look enters the see frame, whose look enters it again.
    rows.push_back({"Look", Pointer(kChase, "Look") + Zombie(""), 288, true});
    // Chase enters the melee frame, whose chase enters it again.
    rows.push_back({"Chase", Zombie("Close attack frame = " + chase + "\n"), kZombieNear, true});
    // The pain frame's blast hurts the thing itself, which enters its pain
    // frame again.
    rows.push_back({"attack in pain", Pointer(kPain, "Explode") + Zombie("Pain chance = 256\n"), 288, true});
    // Deaths of no duration whose blast kills the neighbours, whose deaths
    // blast in turn: bounded by the things there are to kill.
    const std::string blast = "Duration = 0\nArgs1 = 1000\nArgs2 = 170\n";
    const int imp_death = mobjinfo[MT_VarkImp].deathstate;
    rows.push_back({"deaths that kill their neighbours",
                    Pointer(kDeath, "RadiusDamage") + Pointer(imp_death, "RadiusDamage") + Frame(kDeath, blast) +
                        Frame(imp_death, blast),
                    288, false});
    // Entered from the helper dog's second stand frame, one change makes 2^30
    // chains.
    rows.push_back({"a fan-out of zero-tic jumps", FanOutOfJumps(kDogStand2, 30), 288, true, nullptr, DogInFanOut});
    rows.push_back({"blood that blasts, pain that shoots", BloodThatBlasts(), 288, true, DogBesideZombie});
    return rows;
}

// Every action that can change a thing's or the weapon's state, from the
// action table and the classic ones, looping through itself.
TEST_F(PatchedGame, LoopsOfStateChangesAreCutAndPlayOn)
{
    for (const LoopRow &row : LoopRows())
    {
        SCOPED_TRACE(row.what + "\n" + row.patch);
        PatchedValues restore;
        const std::string said = Read(row.patch);
        EXPECT_EQ(said.find(" is held to "), std::string::npos) << said;
        StartLevel(row.zombie_x);
        if (row.arrange)
        {
            row.arrange();
        }
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo->type == MT_ZombieMan)
            {
                P_SetCountedRef(&mo->tracer, players[0].mo);
            }
        }
        cycle_tics_ = 0;
        spent_tics_ = 0;
        most_over_ = 0;
        const int things = ThingsInPlay();
        Play(kTicsOfLoop);
        EXPECT_EQ(cycle_tics_ + spent_tics_ > 0, row.cut) << cycle_tics_ << " tics cut a loop, " << spent_tics_
                                                          << " ran over their budget";
        if (row.entered)
        {
            EXPECT_TRUE(row.entered());
        }
        // What the loops spawned is gone again: nothing piles up tic after tic.
        EXPECT_LE(ThingsInPlay(), things + 30);
        SaveLoadPlay(kTicsAfterLoopLoad);
        ExpectTicsBounded();
        if (HasFatalFailure())
        {
            return;
        }
    }
}

// The same loop in a DECLARE lump: the declared imps' first see frame jumps
// back to their spawn frame, whose look enters the see frame again.
TEST_F(PatchedGame, DeclaredLoopOfStateChangesIsCutAndPlaysOn)
{
    PatchedValues restore;
    const std::string lump =
        "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n"
        "thing DeclaredImp { MONSTER Health 1000000 Speed 8 Radius 20 Height 56 PainChance 200 Mass 100\n"
        "  states {\n"
        "    Spawn: TROO AB 10 A_Look loop\n"
        "    See: TROO A 3 A_JumpIfTargetInSight(Spawn, 0) TROO BCD 3 A_Chase goto See\n"
        "    Death: TROO I 8 TROO J 8 A_Scream TROO K 6 A_Fall TROO M -1 stop\n"
        "  } }\n";
    ASSERT_EQ(Declare(lump), "");
    ASSERT_NE(imp_type_, MT_VarkImp);
    cycle_tics_ = 0;
    most_over_ = 0;
    StartLevel();
    Play(kTicsOfLoop);
    EXPECT_GT(cycle_tics_, 0);
    SaveLoadPlay(kTicsAfterLoopLoad);
    ExpectTicsBounded();
}

// Patches whose tics cost far more than their number of actions says, each
// of which froze the game for seconds or ran the thing arena out of memory:
// lost souls whose death spawns three more and that die where they are
// spawned (a tree of souls in one place, from a pain elemental's attack or
// a zombieman's), fan-outs of jumps whose leaves spray, blast the whole map
// or fire volleys, a fountain of sixteen thousand fireballs, a chain of
// sixty-four volleys of 256 bullets, blood that spawns blood thinking in the
// same tic, explosion rockets whose frame spawns sixty-four more, and blood
// that blasts things whose pain shoots and bleeds.  Every tic draws from its
// cost budget (a small one here, so that the sanitizers run them quickly):
// the thing that would run away passes its allowance, and its tic is cut
// where the budget ends; no tic makes more thinker blocks than a thing's
// allowance and the budget pay for, the level stays below the most it may
// hold, no tic spends past where it cuts more than the one step that ran
// over it, and the game saves, loads and plays on.
namespace costs
{

constexpr int kLastChase = 183;   // the zombieman's frame before its first chase frame
constexpr int kBeforePainAttack = 712;

// Souls too tall for the room die at once wherever they are spawned.
const std::string kSoulsThatCannotLive = Pointer(454, "PainDie") + "Thing 19\nHeight = 19660800\n\n";

// The thing runs its next frame's action in the first tic played.
void EntersNextFrameAtOnce(mobj_t *mo, int frame)
{
    P_SetCountedRef(&mo->target, players[0].mo);
    mo->state = &states[frame];
    mo->tics = 1;
}

void ZombieChasesAtOnce()
{
    EntersNextFrameAtOnce(FirstOfType(MT_ZombieMan), kLastChase);
}

void PainElementalAttacksAtOnce()
{
    EntersNextFrameAtOnce(P_SpawnMobj(400 * FRACUNIT, 384 * FRACUNIT, SPAWN_ON_FLOOR, MT_PainElemental),
                          kBeforePainAttack);
}

struct CostRow
{
    std::string what;
    std::string patch;
    void (*arrange)();
};

std::vector<CostRow> CostRows()
{
    const std::string sturdy = Zombie("Pain chance = 0\n");
    std::string volleys;
    for (int k = 0; k < 64; ++k)
    {
        const int frame = k == 0 ? kChase : 3200 + k - 1;
        const int next = k == 63 ? kChase + 1 : 3200 + k;
        volleys += Pointer(frame, "MonsterBulletAttack") +
                   Frame(frame, "Duration = 0\nNext frame = " + std::to_string(next) +
                                    "\nArgs1 = 0\nArgs2 = 0\nArgs3 = 256\nArgs4 = 0\nArgs5 = 1\n");
    }
    std::string blasting_blood;
    for (int blood : {91, 92})
    {
        blasting_blood += Pointer(blood, "RadiusDamage") + Frame(blood, "Args1 = 10\nArgs2 = 400\n");
    }
    blasting_blood += Pointer(kPain, "PosAttack") + Frame(kPain, "Duration = 0\n") + Pointer(kDogPain, "SargAttack") +
                      Frame(kDogPain, "Duration = 0\n") + Zombie("Pain chance = 256\n") + "Thing " +
                      std::to_string(kDogThing) + "\nHit points = 1000000\nPain chance = 256\n\n";
    return {
        {"souls that die where they are spawned, from a pain elemental", kSoulsThatCannotLive,
         PainElementalAttacksAtOnce},
        {"souls that die where they are spawned, from a zombieman's chase",
         Pointer(kChase, "PainAttack") + kSoulsThatCannotLive + Zombie(""), ZombieChasesAtOnce},
        {"a fan-out whose leaves spray", FanOutOfJumps(kChase, 30, "BFGSpray") + sturdy, ZombieChasesAtOnce},
        {"a fan-out whose leaves blast the whole map",
         FanOutOfJumps(kChase, 30, "RadiusDamage", "Args1 = 0\nArgs2 = 28000\n") + sturdy, ZombieChasesAtOnce},
        {"a fountain of fireballs", Pointer(kChase, "Mushroom") + Zombie("Missile damage = 512\n"),
         ZombieChasesAtOnce},
        {"a chain of volleys", volleys + Zombie(""), ZombieChasesAtOnce},
        {"a fan-out whose leaves fire volleys",
         FanOutOfJumps(kChase, 8, "MonsterBulletAttack",
                       "Args1 = 5898240\nArgs2 = 0\nArgs3 = 256\nArgs4 = 0\nArgs5 = 1\n") +
             sturdy,
         ZombieChasesAtOnce},
        {"blood that spawns blood", Frame(90, "Duration = 1\n") + Pointer(91, "SpawnObject") +
                                        Frame(91, "Duration = 0\nArgs1 = 39\n"),
         [] {}},
        {"explosion rockets that spawn explosion rockets",
         Pointer(kChase, "BrainExplode") + Pointer(799, "BrainScream") + Zombie(""), ZombieChasesAtOnce},
        {"blood that blasts, pain that shoots", blasting_blood,
         [] {
             DogBesideZombie();
             const mobj_t *zombie = FirstOfType(MT_ZombieMan);
             mobj_t *blood = P_SpawnMobj(zombie->x, zombie->y, zombie->z, MT_Blood);
             blood->tics = 1; // it blasts in the first tic played
         }},
    };
}

// A suite of its own, which ctest runs beside the others.
using PatchedCostlyTics = PatchedGame;

TEST_F(PatchedCostlyTics, AreCutWhereTheirBudgetEndsAndPlayOn)
{
    // Each row's patch runs away within its first two seconds; a few tics
    // after the first that spends its whole budget show the game playing
    // on from the cut.
    constexpr int kMostTics = 70;
    constexpr int kTicsAfterCut = 3;
    constexpr int kTicsAfterCostLoad = 10;
    // What one tic may make: a runaway's allowance of spawns before the tic
    // is guarded, a budget of spawns, and the few more that the step
    // running over the budget makes (a death that spawns three souls).
    const int most_made_in_a_tic =
        static_cast<int>(P_ALLOWANCE[P_COUNT_SPAWNS] + kTestTicBudget / P_COST_SPAWN) + 64;
    for (const CostRow &row : CostRows())
    {
        SCOPED_TRACE(row.what + "\n" + row.patch);
        PatchedValues restore;
        const std::string said = Read(row.patch);
        EXPECT_EQ(said.find(" is held to "), std::string::npos) << said;
        StartLevel();
        row.arrange();
        most_over_ = 0;
        spent_tics_ = 0;
        int after_cut = 0;
        for (int t = 0; t < kMostTics && after_cut < kTicsAfterCut; ++t)
        {
            const int64_t before = P_LiveThinkerBlocks();
            Play(1);
            const int64_t now = P_LiveThinkerBlocks();
            ASSERT_LE(now - before, most_made_in_a_tic) << "tic " << t;
            ASSERT_LT(now, P_ThingArenaBlocks()) << "tic " << t;
            after_cut += spent_tics_ > 0;
        }
        EXPECT_GT(spent_tics_, 0) << "a tic ran over its budget";
        SaveLoadPlay(kTicsAfterCostLoad);
        ExpectTicsBounded();
        if (HasFatalFailure())
        {
            return;
        }
    }
}

} // namespace costs

// Rows played with the player's gun quiet: the zombieman runs its stand
// frames undisturbed until it leaves the first, when the second runs the
// row's action.  What the action left is the same before the save and after
// the load: a chain of a dozen jumps in one tic runs whole to its last
// frame; the flags arguments set, clear and test the bit patterns their
// numbers stand for (2147483648 bit 31 alone, 4294967295 and -1 all 32
// bits), and a number past 32 bits is held to all 32 with its line.
TEST_F(PatchedGame, JumpChainsAndFlagsArgumentsReadBackFromASave)
{
    constexpr int kSecondStand = kStand + 1;
    const uint32_t spawned = static_cast<uint32_t>(mobjinfo[MT_ZombieMan].flags);
    struct Row
    {
        std::string what, patch, line;
        int state;         // the frame the zombieman is in
        uint32_t set, clear; // flags it has, and has not
        int arg;             // the second stand frame's flags argument (-1 none)
        uint32_t stored;     // and its bit pattern
    };
    std::vector<Row> rows;
    {
        std::string chain = Pointer(kSecondStand, "JumpIfHealthBelow") +
                            Frame(kSecondStand, "Args1 = 3000\nArgs2 = 2000000\n");
        for (int n = 3000; n < 3012; ++n)
        {
            chain += Pointer(n, "JumpIfHealthBelow") +
                     Frame(n, "Duration = 1\nArgs1 = " + std::to_string(n + 1) + "\nArgs2 = 2000000\n");
        }
        chain += Frame(3012, "Duration = -1\n");
        rows.push_back({"twelve jumps in one tic", chain, "", 3012, spawned, ~spawned, -1, 0});
    }
    const struct
    {
        const char *written;
        uint32_t pattern;
    } values[] = {{"2147483648", 0x80000000u}, {"4294967295", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}};
    for (const auto &v : values)
    {
        const std::string arg = std::string("Args1 = ") + v.written + "\n";
        const bool bit31 = v.pattern == 0x80000000u;
        rows.push_back({std::string("AddFlags ") + v.written,
                        Pointer(kSecondStand, "AddFlags") + Frame(kSecondStand, arg), "", kSecondStand,
                        spawned | v.pattern, ~(spawned | v.pattern), 0, v.pattern});
        const uint32_t with31 = spawned | 0x80000000u;
        rows.push_back({std::string("RemoveFlags ") + v.written,
                        Pointer(kSecondStand, "RemoveFlags") + Frame(kSecondStand, arg) +
                            Zombie("Bits = " + std::to_string(with31)),
                        "", kSecondStand, with31 & ~v.pattern, v.pattern, 0, v.pattern});
        // Bit 31 alone is set, so the jump is taken; not every one of the 32
        // is (play clears the flying skull's as it lands), so it is not.
        rows.push_back({std::string("JumpIfFlagsSet ") + v.written,
                        Pointer(kSecondStand, "JumpIfFlagsSet") +
                            Frame(kSecondStand, "Args1 = " + std::to_string(kLastFrame) + "\nArgs2 = " + v.written +
                                                    "\n") +
                            Zombie("Bits = " + std::to_string(with31)),
                        "", bit31 ? kLastFrame : kSecondStand, with31, ~with31, 1, v.pattern});
    }
    rows.push_back({"AddFlags 4294967296", Pointer(kSecondStand, "AddFlags") + Frame(kSecondStand, "Args1 = 4294967296\n"),
                    "Frame 175 AddFlags Args1 4294967296 is held to 4294967295 (-2147483648 to 4294967295)",
                    kSecondStand, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu});
    fire_ = false;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what + "\n" + row.patch);
        PatchedValues restore;
        const std::string said = Read(row.patch);
        if (row.line.empty())
        {
            EXPECT_EQ(said.find(" is held to "), std::string::npos) << said;
        }
        else
        {
            EXPECT_NE(said.find(row.line), std::string::npos) << said;
        }
        if (row.arg >= 0)
        {
            EXPECT_EQ(static_cast<uint32_t>(states[kSecondStand].args[row.arg]), row.stored);
        }
        const int last = row.state == 3012 ? QSPH_StateTranslate(3012) : row.state;
        StartLevel();
        cycle_tics_ = 0;
        for (int t = 0; t < 30 && FirstOfType(MT_ZombieMan)->state == &states[kStand]; ++t)
        {
            Play(1);
        }
        for (const char *when : {"before the save", "after the load"})
        {
            SCOPED_TRACE(when);
            const mobj_t *zombie = FirstOfType(MT_ZombieMan);
            ASSERT_NE(zombie, nullptr);
            EXPECT_EQ(zombie->state - states, last);
            const uint32_t flags = static_cast<uint32_t>(zombie->flags);
            EXPECT_EQ(flags & row.set, row.set) << std::hex << flags;
            EXPECT_EQ(flags & row.clear, 0u) << std::hex << flags;
            if (std::string(when) == "before the save")
            {
                SaveLoadPlay(0);
            }
        }
        EXPECT_EQ(cycle_tics_, 0);
        Play(kTicsAfterLoopLoad);
    }
}


// Line specials run from things' frames walk the level's sectors and lines
// and may make a light per sector; with tag 0 they walk every untagged
// sector.  Each sector and line walked draws from the tic's budget and each
// special counts in its run, so a zero-tic fan-out of boss deaths or light
// effects passes its allowance and is cut where the budget ends instead of
// freezing the game, while a crowd running a line effect on every frame,
// whose runs each make what a special on a large tag makes, is never cut.
// The level is the room of these games with a corridor of small sectors
// along its north wall, the room and the corridor's east end tagged 1
// (never walked); a small budget, put back after, shows the cut on a level
// this small.
namespace walks
{

// The corridor's cells: more than twice the light effects a fan-out's run
// may call before it passes its allowance of specials.
constexpr int kCells = 1024;
constexpr int16_t kOutside = 1;

// The room, then the corridor's cells (sectors 1 to `cells`, west to east,
// one unit wide, tagged `tag`) and its east end (the last sector, tagged
// kOutside).  Every sector has light `light` but the east end, which has
// `end_light`.
kvtest::MapData RoomWithCorridor(int16_t tag, int16_t light, int16_t end_light, int cells = kCells)
{
    kvtest::MapData map;
    kvtest::MapSector room;
    room.ceiling = 256;
    room.tag = kOutside;
    room.light = light;
    const int room_sector = map.AddSector(room);
    map.AddRoom(room_sector, {{0, 0}, {0, 768}, {1536, 768}, {1536, 0}});
    constexpr int kWest = 320, kSouth = 640, kNorth = 672, kWidth = 1;
    for (int i = 0; i <= cells; ++i)
    {
        kvtest::MapSector cell;
        cell.tag = i < cells ? tag : kOutside;
        cell.light = i < cells ? light : end_light;
        const int sector = map.AddSector(cell);
        const int west = kWest + i * kWidth, east = west + kWidth;
        map.AddWall(west, kSouth, west, kNorth, sector, i == 0 ? room_sector : sector - 1);
        map.AddWall(west, kNorth, east, kNorth, sector, room_sector);
        map.AddWall(east, kSouth, west, kSouth, sector, room_sector);
        if (i == cells)
        {
            map.AddWall(east, kNorth, east, kSouth, sector, room_sector);
        }
    }
    return map;
}

// The budget of the play tics while it lives.
struct TicBudget
{
    explicit TicBudget(int64_t units)
    {
        P_SetTicBudgetForTests(units);
    }
    ~TicBudget()
    {
        P_SetTicBudgetForTests(P_TIC_BUDGET);
    }
    TicBudget(const TicBudget &) = delete;
    TicBudget &operator=(const TicBudget &) = delete;
};

int Strobes()
{
    int count = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        count += th->function == T_StrobeFlashAdapter;
    }
    return count;
}

// The imps of the game go: only what a row arranges draws from the budget.
void RemoveImps(int type)
{
    for (thinker_t *th = thinkercap.next, *next; th != &thinkercap; th = next)
    {
        next = th->next;
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->type == type)
        {
            P_RemoveMobj(mo);
        }
    }
}

// What one strobe light made for a sector of the corridor draws at least:
// the sector's step of the tag walk and its four lines' look at their
// neighbours' light.
constexpr int kStrobeDraws = P_COST_SECTOR + 4 * P_COST_LINE;
// The lights a tic of budget `units` may make: those of the specials a
// thing runs before its tic is guarded (each walks its tag, and a thing's
// walks are held to their allowance; the lights count nothing), what the
// budget pays for, and the one special under way when it ends, which acts
// on every sector.
constexpr int64_t MostStrobes(int64_t units)
{
    return (P_ALLOWANCE[P_COUNT_WALKS] + 1) * kCells + units / kStrobeDraws + 1 + kCells;
}

// Plays four tics of a game whose tic `budget` runs out in the first: no
// tic makes more lights than a thing's allowance of walks and the budget
// pay for, and
// the first makes at least a corridor's worth before its cut.
void PlayCountingStrobes(const std::function<void()> &play, int64_t budget, const char *first_cut)
{
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE("tic " + std::to_string(t));
        const int before = Strobes();
        play();
        const int made = Strobes() - before;
        EXPECT_LE(made, MostStrobes(budget));
        if (t == 0)
        {
            EXPECT_GE(P_TicBudgetSpent(), budget) << first_cut;
            EXPECT_GE(made, kCells) << "at least one special strobes the whole corridor";
        }
    }
}

// A zero-tic fan-out from the zombieman's chase frame whose 2^20 leaves run
// its boss death, with the map information's boss action strobing every
// sector of the corridor.  Each leaf walked every thinker, the strobes of
// the leaves before it included, and made a strobe per sector, none of it
// counted: the tic never ended.
TEST_F(PatchedGame, BossActionsOfAFanOutAreCutWhereTheBudgetEnds)
{
    PatchedValues restore;
    constexpr int64_t kBudget = int64_t{1} << 16;
    constexpr int kTag = 5;
    TicBudget budget(kBudget);
    ASSERT_EQ(Read(FanOutOfJumps(kChase, 20, "BossDeath") + Zombie("")), "");
    mapinfo_t info{};
    bossaction_t *actions = nullptr;
    array_push(actions, bossaction_t{MT_ZombieMan, 156, kTag});
    info.bossactions = actions;
    mapinfo_t *const saved_info = gamemapinfo;
    gamemapinfo = &info;
    fire_ = false;
    StartLevel(288, RoomWithCorridor(kTag, 160, 160));
    RemoveImps(imp_type_);
    costs::ZombieChasesAtOnce();
    PlayCountingStrobes([this] { Play(1); }, kBudget, "the fan-out is cut");
    gamemapinfo = saved_info;
    array_free(actions);
}

// A line effect strobing every untagged sector (special 156, tag 0) from a
// zero-tic chase frame of a crowd of zombiemen: each of them makes a strobe
// per untagged sector every time it passes the frame, as a special on a tag
// of as many sectors would in an ordinary level.  Each counts as itself,
// the lights counting nothing: none comes near an allowance, so no tic is
// guarded or cut, however far past its small budget; each makes the lights
// its specials make, no more.
TEST_F(PatchedGame, LineEffectsOfACrowdCountEachAsItselfAndAreNeverCut)
{
    PatchedValues restore;
    constexpr int64_t kBudget = int64_t{1} << 14;
    constexpr int kCrowd = 64;
    constexpr int kCrowdCells = 32;
    TicBudget budget(kBudget);
    ASSERT_EQ(Read(Pointer(kChase, "LineEffect") + Frame(kChase, "Duration = 0\nUnknown 1 = 156\nUnknown 2 = 0\n") +
                   Zombie("")),
              "");
    fire_ = false;
    StartLevel(288, RoomWithCorridor(0, 160, 160, kCrowdCells));
    RemoveImps(imp_type_);
    costs::ZombieChasesAtOnce();
    for (int i = 0; i < kCrowd; ++i)
    {
        costs::EntersNextFrameAtOnce(level_->Spawn(300 + 120 * (i % 8), 80 + 64 * (i / 8), MT_ZombieMan),
                                     costs::kLastChase);
    }
    int made = 0;
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE("tic " + std::to_string(t));
        const int before = Strobes();
        Play(1);
        EXPECT_FALSE(P_TicGuarded());
        EXPECT_FALSE(P_TicWasCut());
        EXPECT_EQ((Strobes() - before) % kCrowdCells, 0) << "whole specials only";
        EXPECT_LE(Strobes() - before, (kCrowd + 1) * kCrowdCells);
        made += Strobes() - before;
    }
    EXPECT_GE(made, (kCrowd + 1) * kCrowdCells) << "every zombieman passed the frame";
    EXPECT_GT(made * kStrobeDraws, 4 * kBudget) << "far past the budget";
}

// Fan-out leaves whose line effect sets the light of every untagged sector
// from its neighbours' (special 80 to the brightest, 157 to the darkest),
// walking the corridor's sectors and their lines on each call: the tic
// ran for seconds.  The corridor's east end, not walked, is the brightest
// (darkest) of all, and one call carries its light one cell further west,
// so the cells lit as it is count the calls the tic ran: no more than the
// budget pays for walks of the corridor.
TEST_F(PatchedGame, LightEffectsOfAFanOutWalkNoMoreThanTheBudgetPays)
{
    struct Row
    {
        int special;
        int16_t light, end_light;
    };
    constexpr int64_t kBudget = int64_t{1} << 13;
    // The calls before the fan-out's thing passes its allowance (each call
    // counts as used, then crossed), what the budget pays for, and the call
    // under way when it ends.
    constexpr int kMostCalls = P_ALLOWANCE[P_COUNT_SPECIALS] / 2 + kBudget / (kCells * kStrobeDraws) + 2;
    static_assert(2 * kMostCalls < kCells, "uncounted, the fan-out would light every cell");
    for (const Row &row : {Row{80, 100, 250}, Row{157, 160, 0}})
    {
        SCOPED_TRACE("special " + std::to_string(row.special));
        PatchedValues restore;
        TicBudget budget(kBudget);
        ASSERT_EQ(Read(FanOutOfJumps(kChase, 20, "LineEffect",
                                     "Unknown 1 = " + std::to_string(row.special) + "\nUnknown 2 = 0\n") +
                       Zombie("")),
                  "");
        fire_ = false;
        StartLevel(288, RoomWithCorridor(0, row.light, row.end_light));
        RemoveImps(imp_type_);
        costs::ZombieChasesAtOnce();
        Play(1);
        EXPECT_GE(P_TicBudgetSpent(), kBudget) << "the tic is cut";
        int calls = 0;
        for (int cell = 1; cell <= kCells; ++cell)
        {
            calls += sectors[cell].lightlevel == row.end_light;
        }
        EXPECT_GE(calls, 1);
        EXPECT_LE(calls, kMostCalls);
    }
}

} // namespace walks

} // namespace loops

} // namespace
