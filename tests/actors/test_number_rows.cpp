// Numbers meeting rows: every field of a DECLARE lump, a patch, map
// information and a brightmap lump that names a thing, a state, a sound or
// a sprite must reach the record it named, whatever rows the numbers of
// other patches took before.  Each field is read three ways: alone, after
// a patch whose new numbers sit just past the built-in ones with gaps
// between them (thing 147 and 149: rows and numbers part by one, then two),
// and after one whose number lies far out (5000: one new row, numbered far
// past the table's end).  Each new record carries its own number in a
// field (a thing's health, a frame's duration, a sound's or sprite's name)
// so that a check sees which record a field reached.  A declared thing that
// spawns another declared thing every 35 tics is played on a small level
// beside those patches and spawns that thing, and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_params.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/m_hashmap.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "render/r_brightmap.h"
#include "render/r_things.h"
#include "state/d_state.h"
#include "support/definition_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/g_umapinfo.h"
#include "world/p_maputl.h"

namespace test_number_rows
{

namespace
{

// What the patches read first named, by kind: patch numbers (a thing's is
// its 1-based "Thing" number).  Each check names the last number of a kind.
struct Named
{
    const char *label;
    std::vector<int> things, frames, sounds, sprites;
};

const Named kAlone = {"alone", {}, {}, {}, {}};
const Named kDense = {"dense numbers", {147, 149}, {1077, 1079}, {701, 703}, {246, 248}};
const Named kSparse = {"a sparse number", {5000}, {5000}, {5000}, {5000}};

std::string SoundName(int number)
{
    return "n" + std::to_string(number);
}

// Four letters, the last three of the number's.
std::string SpriteName(int number)
{
    const std::string digits = "000" + std::to_string(number);
    return "X" + digits.substr(digits.size() - 3);
}

// The patch that names them: each new record holds its number.
std::string NamingPatch(const Named &named)
{
    std::string text = "Patch File for DeHackEd v3.0\n\n";
    for (int n : named.things)
    {
        text += "Thing " + std::to_string(n) + "\nHit points = " + std::to_string(n) + "\n\n";
    }
    for (int n : named.frames)
    {
        text += "Frame " + std::to_string(n) + "\nDuration = " + std::to_string(n) + "\n\n";
    }
    text += "[SOUNDS]\n";
    for (int n : named.sounds)
    {
        text += std::to_string(n) + " = " + SoundName(n) + "\n";
    }
    text += "\n[SPRITES]\n";
    for (int n : named.sprites)
    {
        text += std::to_string(n) + " = " + SpriteName(n) + "\n";
    }
    return text + "\n";
}

void ReadPatch(const std::string &text)
{
    DEH_LoadBuffer("named.deh", text.data(), text.size());
}

// Reads a DECLARE lump and installs it as start-up does after the patches.
void ReadDeclare(const std::string &text)
{
    const std::string lump = "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n" + text;
    DECL_ParseBuffer(lump.data(), static_cast<int>(lump.size()), "DECLARE");
    DECL_Install();
}

const decl_actor_t &Declared(const char *name)
{
    decl_actor_t **actor = static_cast<decl_actor_t **>(hashmap_get_str(actors, name));
    if (!actor)
    {
        throw std::runtime_error(std::string(name) + " is not declared");
    }
    return **actor;
}

int DeclaredRow(const char *name)
{
    return QSPH_ThingTranslate(Declared(name).type);
}

// The record a field reached, by what it holds.
int HealthOfThingArg(int row_plus_one)
{
    const int type = P_ParamThingType(row_plus_one);
    return type < 0 ? -1 : mobjinfo[type].health;
}

int TicsOfState(int row)
{
    return row >= 0 && row < num_states ? states[row].tics : -1;
}

std::string NameOfSound(int row)
{
    return row > 0 && row < num_sfx && S_sfx[row].name ? S_sfx[row].name : "(none)";
}

std::string NameOfSprite(int row)
{
    return row >= 0 && row < num_sprites && sprnames[row] ? sprnames[row] : "(none)";
}

class NumberRows : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        R_ResetBrightmaps();
    }
    static void Reset()
    {
        kvtest::DefinitionTablesScope::Reset();
    }
    // Start-up's order: the patches, their argument pass, then DECLARE.
    static void ReadAll(const Named &named, const std::string &patch, const std::string &declare)
    {
        Reset();
        if (!named.things.empty() || !patch.empty())
        {
            ReadPatch(NamingPatch(named) + patch);
            DEH_ValidateStateArgs();
        }
        if (!declare.empty())
        {
            ReadDeclare(declare);
        }
    }

    kvtest::DefinitionTablesScope tables_;
};

// A declared thing that names others of its lump in every field that can:
// its actions' thing, state and sound arguments (newer and older actions),
// its sprites, its sound properties and its entry states.
const char *const kCasterLump = "sound Zap { lump \"dszap\" }\n"
                                "thing Marker { Health 77 states { Spawn: MRKR A -1 stop } }\n"
                                "thing Caster { MONSTER SeeSound Zap DropItem \"clip\" states {\n"
                                "  Spawn: CAST A 1 A_SpawnObject(Marker)\n"
                                "  CAST B 1 A_MonsterProjectile(Marker)\n"
                                "  CAST C 1 A_Spawn(Marker)\n"
                                "  Jump: CAST D 7 A_RandomJump(Jump, 64)\n"
                                "  CAST E 1 A_PlaySound(Zap)\n"
                                "  CAST F 1 A_Scratch(5, Zap)\n"
                                "  CAST G 1 A_MonsterMeleeAttack(1, 1, Zap)\n"
                                "  CAST H 1 A_HealChase(Jump, Zap)\n"
                                "  CAST I 1 A_JumpIfHealthBelow(Jump, 5)\n"
                                "  stop } }\n";

TEST_F(NumberRows, DeclaredFieldsReachWhatTheyNameAfterAnyPatch)
{
    struct Field
    {
        const char *label;
        std::function<void()> check;
    };
    const auto caster = [](int k) -> const state_t & { return states[Declared("caster").first_state + k]; };
    const std::vector<Field> fields = {
        {"A_SpawnObject thing", [&] { EXPECT_EQ(HealthOfThingArg(caster(0).args[0]), 77); }},
        {"A_MonsterProjectile thing", [&] { EXPECT_EQ(HealthOfThingArg(caster(1).args[0]), 77); }},
        {"A_Spawn thing (misc1)", [&] { EXPECT_EQ(HealthOfThingArg(caster(2).misc1), 77); }},
        {"A_RandomJump state (misc1)", [&] { EXPECT_EQ(TicsOfState(caster(3).misc1), 7); }},
        {"A_HealChase state", [&] { EXPECT_EQ(TicsOfState(caster(7).args[0]), 7); }},
        {"A_JumpIfHealthBelow state", [&] { EXPECT_EQ(TicsOfState(caster(8).args[0]), 7); }},
        {"A_PlaySound sound (misc1)", [&] { EXPECT_EQ(NameOfSound(caster(4).misc1), "dszap"); }},
        {"A_Scratch sound (misc2)", [&] { EXPECT_EQ(NameOfSound(caster(5).misc2), "dszap"); }},
        {"A_MonsterMeleeAttack sound", [&] { EXPECT_EQ(NameOfSound(caster(6).args[2]), "dszap"); }},
        {"A_HealChase sound", [&] { EXPECT_EQ(NameOfSound(caster(7).args[1]), "dszap"); }},
        {"a state's sprite", [&] { EXPECT_EQ(NameOfSprite(caster(0).sprite), "CAST"); }},
        {"SeeSound", [] { EXPECT_EQ(NameOfSound(mobjinfo[DeclaredRow("caster")].seesound), "dszap"); }},
        {"DropItem", [] { EXPECT_EQ(mobjinfo[DeclaredRow("caster")].dropitem, MT_Clip); }},
        {"an entry state", [] {
             const state_t &spawn = states[mobjinfo[DeclaredRow("marker")].spawnstate];
             EXPECT_EQ(NameOfSprite(spawn.sprite), "MRKR");
             EXPECT_EQ(spawn.tics, -1);
         }},
    };
    for (const Named *named : {&kAlone, &kDense, &kSparse})
    {
        SCOPED_TRACE(named->label);
        ReadAll(*named, "", kCasterLump);
        for (const Field &field : fields)
        {
            SCOPED_TRACE(field.label);
            field.check();
        }
    }
}

// The last number of each kind the patch named.
struct Last
{
    int thing, frame, sound, sprite;
};

Last LastOf(const Named &named)
{
    return {named.things.back(), named.frames.back(), named.sounds.back(), named.sprites.back()};
}

TEST_F(NumberRows, PatchAndMapInfoFieldsReachWhatTheyNameAfterAnyPatch)
{
    // A field names the last new number of its kind; Frame 10 and Thing 2
    // are built-in records the fields are given to.
    struct Field
    {
        const char *label;
        std::function<std::string(const Last &)> text;
        std::function<void(const Last &)> check;
    };
    const auto n = [](int number) { return std::to_string(number); };
    const auto frame = [](const char *pointer, const std::string &lines) {
        return "Frame 10\n" + lines + "\n\n[CODEPTR]\nFRAME 10 = " + pointer + "\n";
    };
    const std::vector<Field> fields = {
        {"Thing Dropped item", [n](const Last &l) { return "Thing 2\nDropped item = " + n(l.thing) + "\n"; },
         [](const Last &l) { EXPECT_EQ(mobjinfo[1].dropitem >= 0 ? mobjinfo[mobjinfo[1].dropitem].health : -1, l.thing); }},
        {"Thing Initial frame", [n](const Last &l) { return "Thing 2\nInitial frame = " + n(l.frame) + "\n"; },
         [](const Last &l) { EXPECT_EQ(TicsOfState(mobjinfo[1].spawnstate), l.frame); }},
        {"Thing Alert sound", [n](const Last &l) { return "Thing 2\nAlert sound = " + n(l.sound) + "\n"; },
         [](const Last &l) { EXPECT_EQ(NameOfSound(mobjinfo[1].seesound), SoundName(l.sound)); }},
        {"Frame Next frame", [n](const Last &l) { return "Frame 10\nNext frame = " + n(l.frame) + "\n"; },
         [](const Last &l) { EXPECT_EQ(TicsOfState(states[10].nextstate), l.frame); }},
        {"Frame Sprite number", [n](const Last &l) { return "Frame 10\nSprite number = " + n(l.sprite) + "\n"; },
         [](const Last &l) { EXPECT_EQ(NameOfSprite(states[10].sprite), SpriteName(l.sprite)); }},
        {"Spawn thing (misc1)", [=](const Last &l) { return frame("Spawn", "Unknown 1 = " + n(l.thing)); },
         [](const Last &l) { EXPECT_EQ(HealthOfThingArg(states[10].misc1), l.thing); }},
        {"SpawnObject thing", [=](const Last &l) { return frame("SpawnObject", "Args1 = " + n(l.thing)); },
         [](const Last &l) { EXPECT_EQ(HealthOfThingArg(states[10].args[0]), l.thing); }},
        {"MonsterProjectile thing", [=](const Last &l) { return frame("MonsterProjectile", "Args1 = " + n(l.thing)); },
         [](const Last &l) { EXPECT_EQ(HealthOfThingArg(states[10].args[0]), l.thing); }},
        {"WeaponProjectile thing", [=](const Last &l) { return frame("WeaponProjectile", "Args1 = " + n(l.thing)); },
         [](const Last &l) { EXPECT_EQ(HealthOfThingArg(states[10].args[0]), l.thing); }},
        {"RandomJump state (misc1)", [=](const Last &l) { return frame("RandomJump", "Unknown 1 = " + n(l.frame)); },
         [](const Last &l) { EXPECT_EQ(TicsOfState(states[10].misc1), l.frame); }},
        {"JumpIfHealthBelow state", [=](const Last &l) { return frame("JumpIfHealthBelow", "Args1 = " + n(l.frame)); },
         [](const Last &l) { EXPECT_EQ(TicsOfState(states[10].args[0]), l.frame); }},
        {"HealChase state and sound",
         [=](const Last &l) { return frame("HealChase", "Args1 = " + n(l.frame) + "\nArgs2 = " + n(l.sound)); },
         [](const Last &l) {
             EXPECT_EQ(TicsOfState(states[10].args[0]), l.frame);
             EXPECT_EQ(NameOfSound(states[10].args[1]), SoundName(l.sound));
         }},
        {"WeaponJump state", [=](const Last &l) { return frame("WeaponJump", "Args1 = " + n(l.frame)); },
         [](const Last &l) { EXPECT_EQ(TicsOfState(states[10].args[0]), l.frame); }},
        {"PlaySound sound (misc1)", [=](const Last &l) { return frame("PlaySound", "Unknown 1 = " + n(l.sound)); },
         [](const Last &l) { EXPECT_EQ(NameOfSound(states[10].misc1), SoundName(l.sound)); }},
        {"Scratch sound (misc2)",
         [=](const Last &l) { return frame("Scratch", "Unknown 1 = 3\nUnknown 2 = " + n(l.sound)); },
         [](const Last &l) {
             EXPECT_EQ(states[10].misc1, 3) << "the damage is no sound";
             EXPECT_EQ(NameOfSound(states[10].misc2), SoundName(l.sound));
         }},
        {"MonsterMeleeAttack sound", [=](const Last &l) { return frame("MonsterMeleeAttack", "Args3 = " + n(l.sound)); },
         [](const Last &l) { EXPECT_EQ(NameOfSound(states[10].args[2]), SoundName(l.sound)); }},
        {"WeaponMeleeAttack sound", [=](const Last &l) { return frame("WeaponMeleeAttack", "Args4 = " + n(l.sound)); },
         [](const Last &l) { EXPECT_EQ(NameOfSound(states[10].args[3]), SoundName(l.sound)); }},
        {"WeaponSound sound", [=](const Last &l) { return frame("WeaponSound", "Args1 = " + n(l.sound)); },
         [](const Last &l) { EXPECT_EQ(NameOfSound(states[10].args[0]), SoundName(l.sound)); }},
        {"[HELPER] type", [n](const Last &l) { return "[HELPER]\ntype = " + n(l.thing) + "\n"; },
         [](const Last &l) {
             ASSERT_GE(helper_type, 0);
             EXPECT_EQ(mobjinfo[helper_type].health, l.thing);
         }},
        {"an obituary by thing number",
         [n](const Last &l) { return "[STRINGS]\nObituary_Deh_Actor_" + n(l.thing - 1) + " = %o met " + n(l.thing) + "\n"; },
         [](const Last &l) {
             const int row = QSPH_ThingTranslate(l.thing - 1);
             ASSERT_TRUE(mobjinfo[row].obituary);
             EXPECT_EQ(mobjinfo[row].obituary, "%o met " + std::to_string(l.thing));
             EXPECT_EQ(mobjinfo[row].health, l.thing);
         }},
    };
    for (const Named *named : {&kDense, &kSparse})
    {
        SCOPED_TRACE(named->label);
        const Last last = LastOf(*named);
        for (const Field &field : fields)
        {
            SCOPED_TRACE(field.label);
            ReadAll(*named, field.text(last), "");
            field.check(last);
        }

        // Map information names things by name; the names of patch things
        // stop at type 249.
        if (last.thing - 1 < 250)
        {
            SCOPED_TRACE("a boss action");
            ReadAll(*named, "", "");
            const std::string info = "map MAP07 { bossaction = Deh_Actor_" + n(last.thing - 1) + ", 11, 0 }";
            G_ParseMapInfoText(info.data(), static_cast<int>(info.size()));
            ASSERT_EQ(G_MapInfoCount(), 1);
            const bossaction_t *actions = static_cast<const bossaction_t *>(umapinfo[0].bossactions);
            ASSERT_EQ(array_size(actions), 1);
            EXPECT_EQ(mobjinfo[actions[0].type].health, last.thing);
        }

        // A brightmap of a state, read after start-up closed the tables.
        {
            SCOPED_TRACE("a brightmap's state");
            ReadAll(*named, "", "");
            const int row = QSPH_StateTranslate(last.frame); // found again
            QSPH_CloseTables();
            R_ResetBrightmaps();
            const std::string text = "brightmap GLOW 160\nstate " + n(last.frame) + " GLOW\n";
            R_ParseBrightmapsText(text.c_str(), static_cast<int>(text.size()), false);
            EXPECT_EQ(states[row].tics, last.frame);
            ASSERT_TRUE(states_bm);
            for (int s = 0; s < num_states; ++s)
            {
                EXPECT_EQ(states_bm[s] != nullptr, s == row) << "state row " << s;
            }
            EXPECT_EQ(num_states, NUM_ORIGINAL_STATES + static_cast<int>(named->frames.size()))
                << "the look-up added no row";
        }
    }
}

// A misc field holds any value: a number past the last one a patch may name
// is no record, takes no row, and leaves the trackers where the next rows
// are counted from far from the end of int.
TEST_F(NumberRows, MiscNumbersPastTheLimitNameNothing)
{
    struct Case
    {
        const char *pointer;
        const char *field;
        const char *line;
        int nothing;
        int state_t::*slot;
    };
    const Case cases[] = {
        {"Spawn", "Unknown 1", "Frame 10 Unknown 1 2147483647 names no thing (1 to 1000000)", 0, &state_t::misc1},
        {"RandomJump", "Unknown 1", "Frame 10 Unknown 1 2147483647 names no state (0 to 999999)", -1,
         &state_t::misc1},
        {"PlaySound", "Unknown 1", "Frame 10 Unknown 1 2147483647 names no sound (0 to 999999)", 0, &state_t::misc1},
        {"Scratch", "Unknown 2", "Frame 10 Unknown 2 2147483647 names no sound (0 to 999999)", 0, &state_t::misc2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.pointer);
        Reset();
        ReadPatch(std::string("Frame 10\n") + c.field + " = 2147483647\n\n[CODEPTR]\nFRAME 10 = " + c.pointer + "\n");
        verbosity = PRINT_WARNING;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        DEH_ValidateStateArgs();
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        verbosity = PRINT_ERROR;
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        ReadDeclare("thing Marker { states { Spawn: MRKR A -1 stop } }\n");
        EXPECT_EQ(states[10].*c.slot, c.nothing);
        EXPECT_EQ(num_mobj_types, NUM_ORIGINAL_MOBJTYPES + 1) << "one row: the declared thing";
        EXPECT_EQ(num_states, NUM_ORIGINAL_STATES + 1) << "one row: the declared thing's state";
        EXPECT_EQ(num_sfx, NUM_ORIGINAL_SFX);
        EXPECT_LT(max_thing_number, DEH_NUMBER_LIMIT);
        EXPECT_LT(max_frame_number, DEH_NUMBER_LIMIT);
        EXPECT_LT(max_sfx_number, DEH_NUMBER_LIMIT);
    }
}

// A DECLARE lump's Dropper replaces the zombieman and spawns a Marker every
// 35 tics; beside any patch it spawns markers and nothing else.
TEST_F(NumberRows, ADeclaredThingSpawnsTheDeclaredThingItNames)
{
    const std::string lump = "thing ZombieMan 3004 native { }\n"
                             "thing Marker { Health 77 states { Spawn: BAL1 A -1 stop } }\n"
                             "thing Dropper replaces ZombieMan { MONSTER Health 20 states {\n"
                             "  Spawn: POSS A 35 A_SpawnObject(Marker) loop } }\n";
    for (const Named *named : {&kAlone, &kDense, &kSparse})
    {
        SCOPED_TRACE(named->label);
        ReadAll(*named, "", lump);
        QSPH_CloseTables();
        const int dropper = DeclaredRow("dropper");
        const int marker = DeclaredRow("marker");
        ASSERT_EQ(mobjinfo[dropper].editornum, 3004);
        ASSERT_EQ(mobjinfo[MT_ZombieMan].editornum, -1) << "the zombieman is replaced";
        int markers = 0, others = 0;
        {
            kvtest::MapData map;
            map.AddRoom(map.AddSector(), {{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}});
            kvtest::TicHarness level(map, kvtest::TicHarness::TablesInPlace{});
            level.Spawn(512, 512, dropper);
            tmthing = nullptr; // as the end of a tic leaves it
            level.RunTics(35 * 4 + 1);
            for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
            {
                if (th->function != P_MobjThinker)
                {
                    continue;
                }
                const int type = reinterpret_cast<mobj_t *>(th)->type;
                markers += type == marker;
                others += type != marker && type != dropper;
            }
        }
        EXPECT_EQ(markers, 4);
        EXPECT_EQ(others, 0);
    }
}

} // namespace

} // namespace test_number_rows
