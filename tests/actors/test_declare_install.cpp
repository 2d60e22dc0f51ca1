// DECLARE install: declared things become thing types and state blocks
// above every patched number, in the slot order of the name map; state
// flow (loop, goto, wait, stop, fall-through), entry labels, action
// arguments, sound sets with their random rows, ambient definitions, and
// the fatal checks of the install.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "world/p_ambient.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/sc_scanner.h"
#include "frame/d_main.h"
#include "audio/i_oalsound.h"
#include "support/definition_tables.h"

namespace
{

const char *const install_header = "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n";

class DeclareInstall : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DECL_Reset();
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        DECL_Reset();
        D_FreeDefinitionTables();
        QSPH_Reset();
    }

    static void ParseAndInstall(const std::string &text)
    {
        const std::string lump = install_header + text;
        DECL_ParseBuffer(lump.c_str(), static_cast<int>(lump.size()), "DECLARE");
        DECL_Install();
    }

    static const decl_actor_t *Actor(const char *name)
    {
        decl_actor_t **found = static_cast<decl_actor_t **>(hashmap_get_str(actors, name));
        return found ? *found : nullptr;
    }

    static mobjinfo_t &Info(const char *name)
    {
        return mobjinfo[QSPH_ThingTranslate(Actor(name)->type)];
    }
};

TEST_F(DeclareInstall, ThingsGetTypesAndStateBlocksAbovePatchedNumbers)
{
    // A patch already named thing 300 and state 2000.
    QSPH_ThingTranslate(300);
    QSPH_StateTranslate(2000);
    const int states_before = num_states;
    ParseAndInstall("thing Alpha 7001 { MONSTER Health 40 Speed 3 Radius 12 Obituary \"ob\"\n"
                    "  states { Spawn: TROO ABCD 4 loop See: TROO E 2 TROO FG 3 Pain: TROO H 1 } }\n"
                    "thing Beta : Alpha { PROJECTILE Speed 20 AltSpeed 30\n"
                    "  states { Death: TROO I -1 stop Raise: TROO J 5 wait XDeath: TROO K 1 goto See+2 } }\n");
    const decl_actor_t *alpha = Actor("alpha");
    const decl_actor_t *beta = Actor("beta");
    ASSERT_TRUE(alpha && beta);

    // Consecutive types above 300; one block of states after the other.
    EXPECT_EQ(std::min(alpha->type, beta->type), 301);
    EXPECT_EQ(std::max(alpha->type, beta->type), 302);
    EXPECT_EQ(alpha->frame_count, 8);
    EXPECT_EQ(beta->frame_count, 11);
    const decl_actor_t *first = alpha->first_state < beta->first_state ? alpha : beta;
    const decl_actor_t *second = first == alpha ? beta : alpha;
    EXPECT_EQ(first->first_state, states_before);
    EXPECT_EQ(second->first_state, first->first_state + first->frame_count);
    EXPECT_EQ(num_states, states_before + 19);

    mobjinfo_t &a = Info("alpha");
    EXPECT_EQ(a.editornum, 7001);
    EXPECT_EQ(a.flags, 0x400006u);
    EXPECT_EQ(a.health, 40);
    EXPECT_EQ(a.speed, 3);
    EXPECT_EQ(a.radius, 12 * 65536);
    EXPECT_STREQ(a.obituary, "ob");
    const int s = alpha->first_state;
    EXPECT_EQ(a.spawnstate, s);
    EXPECT_EQ(a.seestate, s + 4);
    EXPECT_EQ(a.painstate, s + 7);
    // ABCD loop: D returns to A; the letters run on within the line.
    EXPECT_EQ(states[s + 1].nextstate, s + 2);
    EXPECT_EQ(states[s + 3].nextstate, s);
    EXPECT_EQ(states[s + 3].sprite, SPR_TROO);
    EXPECT_EQ(states[s + 3].frame, 3);
    EXPECT_EQ(states[s + 3].tics, 4);
    // A line without a flow keyword runs into the next row of the table.
    // The last row of the table has none, and the thing stops there.
    EXPECT_EQ(states[s + 4].nextstate, s + 5);
    EXPECT_EQ(states[s + 7].nextstate, s + 8 < num_states ? s + 8 : 0);

    // Beta inherits Alpha's lines and adds its own; the missile speed is
    // shifted, AltSpeed is not.
    mobjinfo_t &b = Info("beta");
    EXPECT_EQ(b.flags, 0x400006u | 0x10610u);
    EXPECT_EQ(b.speed, 20 << 16);
    EXPECT_EQ(b.altspeed, 30);
    EXPECT_EQ(b.editornum, -1);
    const int t = beta->first_state;
    EXPECT_EQ(b.deathstate, t + 8);
    EXPECT_EQ(b.raisestate, t + 9);
    EXPECT_EQ(b.xdeathstate, t + 10);
    EXPECT_EQ(states[t + 8].nextstate, 0);      // stop
    EXPECT_EQ(states[t + 9].nextstate, t + 9);  // wait
    EXPECT_EQ(states[t + 10].nextstate, t + 6); // goto See+2: third frame from See
}

// A missile's speed, written in whole units, is held to what the field
// keeps in 16.16, with one line naming where it was read and the number as
// written; any other speed to 32 bits.
TEST_F(DeclareInstall, MissileSpeedsAreHeldInFixedPoint)
{
    const struct
    {
        const char *text;
        fixed_t speed;
        const char *line;
    } cases[] = {
        {"thing Ball { PROJECTILE\n Speed 20 }", 20 << 16, nullptr},
        {"thing Ball { PROJECTILE\n Speed 40000 }", 32767 << 16,
         "DECLARE(3:8): Speed 40000 is held to 32767 (-32768 to 32767)"},
        {"thing Ball { PROJECTILE\n Speed -2147483648 }", INT32_MIN, "Speed -2147483648 is held to -32768"},
        {"thing Ball {\n Speed 40000 }", 40000, nullptr},
        {"thing Ball { PROJECTILE\n Speed 4294967296 }", 32767 << 16,
         "DECLARE(3:8): Speed 4294967296 is held to 32767 (-32768 to 32767)\n"},
        {"thing Ball { Speed -4294967296\n PROJECTILE }", INT32_MIN,
         "DECLARE(2:21): Speed -4294967296 is held to -32768 (-32768 to 32767)\n"},
        {"thing Ball {\n Speed 4294967296 }", INT32_MAX,
         "DECLARE(3:8): Speed 4294967296 is held to 2147483647 (-2147483648 to 2147483647)\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        DECL_Reset();
        kvtest::UseBuiltInDefinitionTables();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const print_level_t was = verbosity;
        verbosity = PRINT_WARNING;
        ParseAndInstall(c.text);
        verbosity = was;
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(Info("ball").speed, c.speed);
        size_t held = 0;
        for (size_t at = said.find(" is held to "); at != std::string::npos; at = said.find(" is held to ", at + 1))
        {
            ++held;
        }
        EXPECT_EQ(held, c.line ? 1u : 0u) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}

TEST_F(DeclareInstall, NumbersFollowTheNameMapNotTheOrderOfDeclaration)
{
    const std::string one = "thing Red { states { Spawn: TROO A -1 } }\n"
                            "thing Green { states { Spawn: TROO AB -1 } }\n"
                            "thing Blue { states { Spawn: TROO ABC -1 } }\n";
    const std::string two = "thing Blue { states { Spawn: TROO ABC -1 } }\n"
                            "thing Red { states { Spawn: TROO A -1 } }\n"
                            "thing Green { states { Spawn: TROO AB -1 } }\n";
    int types[2][3], firsts[2][3];
    const char *names[] = {"red", "green", "blue"};
    for (int run = 0; run < 2; ++run)
    {
        TearDown();
        SetUp();
        ParseAndInstall(run == 0 ? one : two);
        for (int i = 0; i < 3; ++i)
        {
            types[run][i] = Actor(names[i])->type;
            firsts[run][i] = Actor(names[i])->first_state;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(types[0][i], types[1][i]);
        EXPECT_EQ(firsts[0][i], firsts[1][i]);
    }
}

// Taking a row for each of thousands of declared things grows the thing
// table many times over; each one's fields land in its own row.
TEST_F(DeclareInstall, ThousandsOfThingsGrowTheTableUnderTheirRows)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
    {
        text += "thing T" + std::to_string(i) + " " + std::to_string(20000 + i) + " { Health " +
                std::to_string(i + 1) + " }\n";
    }
    ParseAndInstall(text);
    for (int i : {0, 1, 1499, 2999})
    {
        const std::string name = "t" + std::to_string(i);
        SCOPED_TRACE(name);
        ASSERT_NE(Actor(name.c_str()), nullptr);
        EXPECT_EQ(Info(name.c_str()).editornum, 20000 + i);
        EXPECT_EQ(Info(name.c_str()).health, i + 1);
    }
}

TEST_F(DeclareInstall, ActionArgumentsResolve)
{
    ParseAndInstall("sound Zap { lump \"dszap\" }\n"
                    "thing Ball { PROJECTILE states { Spawn: BAL1 A 1 } }\n"
                    "thing Caster { states {\n"
                    "  Spawn: TROO A 1 A_Spawn(Ball, 4)\n"
                    "  Jump: TROO B 1 A_RandomJump(Jump, 64)\n"
                    "  TROO C 1 A_PlaySound(Zap)\n"
                    "  TROO D 1 A_MonsterMeleeAttack(2)\n"
                    "  TROO E 1 A_JumpIfFlagsSet(Spawn, SOLID|LOGRAV)\n"
                    "  TROO F 1 A_MonsterProjectile(Ball, 1.5)\n"
                    "  TROO G 1 A_Scratch(5)\n"
                    " } }\n");
    const decl_actor_t *caster = Actor("caster");
    const int s = caster->first_state;
    EXPECT_EQ(states[s].action, ACT_Spawn);
    // A thing argument holds the row the thing took, plus one.
    const int ball = QSPH_ThingTranslate(Actor("ball")->type) + 1;
    EXPECT_EQ(states[s].misc1, ball);
    // A_Spawn's height in whole units, as the action reads it.
    EXPECT_EQ(states[s].misc2, 4);
    EXPECT_EQ(states[s + 1].misc1, s + 1);
    EXPECT_EQ(states[s + 1].misc2, 64);
    const int zap = DECL_SoundMapping("ZAP");
    EXPECT_EQ(states[s + 2].misc1, zap);
    // Given 2, then the defaults 8 (int) and none (sound, fixed).
    EXPECT_EQ(states[s + 3].args[0], 2);
    EXPECT_EQ(states[s + 3].args[1], 8);
    EXPECT_EQ(states[s + 3].args[2], 0);
    EXPECT_EQ(states[s + 4].args[0], s);
    EXPECT_EQ(states[s + 4].args[1], 0x2);
    EXPECT_EQ(states[s + 4].args[2], 0x1);
    EXPECT_EQ(states[s + 5].args[0], ball);
    EXPECT_EQ(states[s + 5].args[1], 98304);
    EXPECT_EQ(states[s + 5].args[5], 0);
    // The sound argument left out resolves to no sound.
    EXPECT_EQ(states[s + 6].misc1, 5);
    EXPECT_EQ(states[s + 6].misc2, 0);
}

// An argument outside what its action takes is held as the state is
// installed, with a line naming the lump's line, the state, the action and
// the value as written; the arguments inside and the defaults say nothing.
TEST_F(DeclareInstall, ActionArgumentsAreHeldToTheirRange)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    ParseAndInstall("sound Zap { lump \"dszap\" }\n"
                    "thing Gunner { states {\n"
                    "  Spawn: POSS A 1 A_MonsterBulletAttack(1.5, -2.5, 2147483647, -5)\n"
                    "  POSS B 1 A_RadiusDamage(2000000, 40000)\n"
                    "  POSS C 1 A_MonsterMeleeAttack(3, 8, Zap, -0.5)\n"
                    " } }\n");
    verbosity = was;
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const int s = Actor("gunner")->first_state;
    const int bullets[8] = {98304, -163840, 256, 0, 5, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(states[s].args[k], bullets[k]) << k;
    }
    EXPECT_EQ(states[s + 1].args[0], 1000000);
    EXPECT_EQ(states[s + 1].args[1], 32767);
    EXPECT_EQ(states[s + 2].args[3], 0);
    const std::string at = " state " + std::to_string(s);
    const std::string lines[] = {
        "DECLARE(4:19): Gunner" + at + " A_MonsterBulletAttack argument 3 2147483647 is held to 256 (0 to 256)\n",
        "DECLARE(4:19): Gunner" + at + " A_MonsterBulletAttack argument 4 -5 is held to 0 (0 to 1000000)\n",
    };
    for (const std::string &line : lines)
    {
        EXPECT_NE(said.find(line), std::string::npos) << said;
    }
    EXPECT_NE(said.find("A_RadiusDamage argument 1 2000000 is held to 1000000 (0 to 1000000)\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("A_RadiusDamage argument 2 40000 is held to 32767 (0 to 32767)\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("A_MonsterMeleeAttack argument 4 -0.5 is held to 0 (0 to 32767.99998)\n"),
              std::string::npos)
        << said;
}

// A flags argument is a list of mnemonics (a number is no flags argument:
// see the reader's errors).  It stores the bit pattern a patch stores for
// the same bits (TRANSLUCENT is 2147483648, all 32 flags are 4294967295 or
// -1), its flags2 part in the argument after it, and is never held.
TEST_F(DeclareInstall, FlagsArgumentsStoreTheirBitPattern)
{
    std::string all; // every one of the 32 flags
    for (int i = 0; i < 32; ++i)
    {
        all += (i ? "|" : "") + std::string(mobj_flags_vanilla[i].name);
    }
    const struct
    {
        std::string call;
        int k; // the argument the flags go to
        uint32_t flags, flags2;
    } rows[] = {
        {"A_AddFlags(TRANSLUCENT)", 0, 0x80000000u, 0},
        {"A_RemoveFlags(" + all + ")", 0, 0xFFFFFFFFu, 0},
        {"A_RemoveFlags(TRANSLUCENT + FULLVOLSOUNDS)", 0, 0x80000000u, 0x40000u},
        {"A_JumpIfFlagsSet(Spawn, " + all + " | BOSS)", 1, 0xFFFFFFFFu, 0x200u},
    };
    std::string text = "thing Flagger { states {\n";
    for (const auto &row : rows)
    {
        text += (&row == rows ? "  Spawn: TROO A 1 " : "  TROO A 1 ") + row.call + "\n";
    }
    text += " } }\n";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ParseAndInstall(text);
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find(" is held to "), std::string::npos) << said;
    const int s = Actor("flagger")->first_state;
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].call);
        const int *args = states[s + static_cast<int>(i)].args;
        EXPECT_EQ(static_cast<uint32_t>(args[rows[i].k]), rows[i].flags);
        EXPECT_EQ(static_cast<uint32_t>(args[rows[i].k + 1]), rows[i].flags2);
    }
    EXPECT_EQ(states[s + 3].args[0], s);
}

TEST_F(DeclareInstall, SoundSetsTakeRowsAndRandomSetsOneMore)
{
    const int before = num_sfx;
    ParseAndInstall("sound Howl { lump \"HOWL1\", \"howl2\", \"howl3\" }\n");
    ASSERT_EQ(num_sfx, before + 4);
    const int howl = DECL_SoundMapping("howl");
    EXPECT_EQ(howl, before + 3);
    EXPECT_EQ(S_sfx[howl].flags, SFX_RANDOM);
    EXPECT_EQ(S_sfx[howl].name, nullptr);
    EXPECT_STREQ(S_sfx[before].name, "howl1");
    EXPECT_EQ(S_sfx[before].flags, SFX_FULL_NAME);
    int **members = static_cast<int **>(hashmap_get(random_sounds, static_cast<uint64_t>(howl)));
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(array_size(*members), 3);
    EXPECT_EQ((*members)[0], before);
    EXPECT_EQ((*members)[2], before + 2);

    TearDown();
    SetUp();
    ParseAndInstall("sound One { prefix lump \"bark\" }\nsound None { }\n");
    const int one = DECL_SoundMapping("one");
    EXPECT_EQ(one, NUM_ORIGINAL_SFX);
    EXPECT_STREQ(S_sfx[one].name, "bark");
    EXPECT_EQ(S_sfx[one].flags, 0);
    EXPECT_EQ(DECL_SoundMapping("none"), 0);
    EXPECT_EQ(random_sounds, nullptr);
}

TEST_F(DeclareInstall, AmbientDefinitions)
{
    ParseAndInstall("sound Wind { lump \"wind\" }\nsound Drip { lump \"drip\" }\n"
                    "ambient { index 1 sound Drip type random minperiod 5 maxperiod 2 volume 1.5 }\n"
                    "ambient { index 2 sound Wind attenuation 2 }\n"
                    "ambient { index 3 type periodic period 0.5 attenuation 0 sound Drip }\n"
                    "ambient { index 4 }\n");
    EXPECT_EQ(snd_ambient, 1);
    const auto *random = static_cast<const ambient_data_t *>(hashmap_get(ambient_data, 1));
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->mode, 1);
    EXPECT_EQ(random->min_tics, 175);
    EXPECT_EQ(random->max_tics, 175);
    EXPECT_EQ(random->volume_scale, 127);
    EXPECT_EQ(random->close_dist, 200);
    EXPECT_EQ(random->clipping_dist, S_CLIPPING_DIST);

    const auto *loud = static_cast<const ambient_data_t *>(hashmap_get(ambient_data, 2));
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(loud->close_dist, 100);
    EXPECT_EQ(loud->clipping_dist, S_CLIPPING_DIST / 2);
    EXPECT_EQ(loud->min_tics, -1);
    EXPECT_EQ(loud->max_tics, -1);
    const int wind = DECL_SoundMapping("wind");
    EXPECT_EQ(loud->sfx_id, wind);
    EXPECT_EQ(S_sfx[wind].flags & SFX_AMBIENT, SFX_AMBIENT);
    EXPECT_EQ(S_sfx[wind].looping, 1);

    const auto *periodic = static_cast<const ambient_data_t *>(hashmap_get(ambient_data, 3));
    ASSERT_NE(periodic, nullptr);
    EXPECT_EQ(periodic->min_tics, 18);
    EXPECT_EQ(periodic->max_tics, 18);
    EXPECT_EQ(periodic->close_dist, 200);
    EXPECT_EQ(S_sfx[DECL_SoundMapping("drip")].looping, 0);
    // A definition without properties stores nothing.
    EXPECT_EQ(hashmap_get(ambient_data, 4), nullptr);
}

TEST_F(DeclareInstall, FatalChecks)
{
    const struct
    {
        const char *label;
        const char *text;
        const char *message;
    } rows[] = {
        {"undefined sound set", "thing A { SeeSound nosuch }", "Sound 'nosuch' is not defined."},
        {"ambient sound set", "ambient { index 1 sound nosuch }", "Sound 'nosuch' is not defined."},
        {"goto unknown label", "thing A { states { TROO A 1 goto Nowhere } }", "Could not resolve goto Nowhere\\+0"},
        {"goto out of the states", "thing A { states { See: TROO AB 1 goto See+2 } }",
         "Goto See\\+2 jumps out of actor states."},
        {"state argument", "thing A { states { TROO A 1 A_RandomJump(Nope) } }",
         "Not found state label 'Nope' for action parameter."},
        {"native thing argument", "thing Imp native {}\nthing A { states { TROO A 1 A_Spawn(Imp) } }",
         "Not found actor 'Imp' for action parameter."},
        {"unknown thing argument", "thing A { states { TROO A 1 A_Spawn(Ghost) } }",
         "Not found actor 'Ghost' for action parameter."},
        {"sound argument", "thing A { states { TROO A 1 A_PlaySound(Hum) } }", "Sound 'Hum' is not defined."},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        const std::string text = row.text;
        EXPECT_EXIT(ParseAndInstall(text), testing::ExitedWithCode(255), row.message);
    }
}

} // namespace
