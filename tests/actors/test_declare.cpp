// DECLARE reader: thing blocks (properties, sizes held to what collision
// compares, flags, inheritance, replacing a built-in type), state lines and their labels and actions, sound and
// ambient blocks, includes, the metadata check, the reader's errors, and the
// native lump of the resource package against the thing table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "state/p_fieldrange.h"
#include "state/p_info.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/definition_tables.h"

namespace
{

// A type of its own lets Parse catch the reader's errors and nothing else; other exceptions pass
// through and fail the test.
struct DeclareError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Installed as the scanner's error hook. Throwing takes control out of the reader at the point of
// the error, and the exception keeps its own copy of the message, so the text stays valid after
// the unwinding.
void ThrowDeclareError(const char *message)
{
    throw DeclareError(message);
}

const char *const header = "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n";

// The reader keeps its results in globals (actors, sounds, ambient_sounds) and also changes the
// shared definition tables, so each test starts from a reset reader and fresh built-in tables and
// gives both up at the end. The helpers are static because they hold no state of their own.
class DeclareParse : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DECL_Reset();
        kvtest::UseBuiltInDefinitionTables();
        // From here on a reader error arrives as a DeclareError, which Parse turns into a returned
        // string.
        sc_error_hook = ThrowDeclareError;
    }
    void TearDown() override
    {
        // The hook is a global, so it must not outlast the test that relies on it.
        sc_error_hook = nullptr;
        DECL_Reset();
        D_FreeDefinitionTables();
        QSPH_Reset();
    }

    // Parses the text afresh at warning verbosity; what the reader said
    // comes back in said.
    static std::string ParseSaying(const std::string &text, std::string *said)
    {
        // Unlike Parse, this drops earlier results first, so a table-driven test can declare the
        // same thing in each row and see only that row's values.
        DECL_Reset();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Parse hands reader errors back as a string instead of letting them escape, so the line
        // that restores the verbosity is reached after a failed parse too.
        const print_level_t was = verbosity;
        verbosity = PRINT_WARNING;
        const std::string error = Parse(text);
        verbosity = was;
        *said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        // What was said holds stdout first and stderr after it, so the order of messages across
        // the two streams is not kept. Tests should search it for a line and not rely on
        // positions.
        return error;
    }

    // Parses the text as one lump; an error comes back as its message.
    static std::string Parse(const std::string &text, bool with_header = true)
    {
        // Nothing is reset here: a second call adds to what the first one declared, which the
        // replacement test uses. Pass false for with_header when the text brings its own metadata
        // block or is meant to lack one.
        const std::string lump = (with_header ? header : "") + text;
        try
        {
            // The name given here is the one that error and warning lines carry, as in
            // "DECLARE(3:10)". The length leaves out the terminating zero.
            DECL_ParseBuffer(lump.c_str(), static_cast<int>(lump.size()), "DECLARE");
        }
        catch (const DeclareError &e)
        {
            return e.what();
        }
        // An empty string stands for success, so tests compare with "" and a failure prints the
        // reader's own message.
        return "";
    }

    // The table is keyed by the lower-case name: a block written as Walker is found under
    // "walker". The map yields a pointer to its stored pointer, hence the double indirection, and
    // the table itself may be null when nothing has been declared.
    static decl_actor_t *Actor(const char *name)
    {
        decl_actor_t **found = actors ? static_cast<decl_actor_t **>(hashmap_get_str(actors, name)) : nullptr;
        return found ? *found : nullptr;
    }

    // A property record holds an index into decl_properties and not a name, so the search compares
    // through that table. The match is exact, so the name must be spelled as in the table; null
    // means the thing neither set nor inherited the property.
    static const decl_property_t *Property(const decl_actor_t *actor, const char *name)
    {
        for (int i = 0; i < array_size(actor->properties); ++i)
        {
            if (strcmp(decl_properties[actor->properties[i].index].name, name) == 0)
            {
                return &actor->properties[i];
            }
        }
        return nullptr;
    }
};

TEST_F(DeclareParse, ThingBlockBuildsItsRecord)
{
    // The order of the flags matters: MONSTER sets 0x400006, which includes SOLID's 0x2, so -SOLID
    // has to follow it to clear that bit. Translation 2 is packed into the same word as 2 << 26 =
    // 0x8000000. Two labels in a row, Spawn and See, both name the line that follows them.
    ASSERT_EQ(Parse("thing Walker 4100 {\n"
                    "  MONSTER +FLOAT -SOLID +LOGRAV\n"
                    "  Health 75 Speed 10 Radius 20.5 Height -1 DropItem \"ROCKET\"\n"
                    "  InfightingGroup 0 ProjectileGroup -3 SplashGroup 2\n"
                    "  RenderStyle \"fuzzy\" Translation 2 Obituary \"%o met a walker.\" SeeSound wsee\n"
                    "  Health 80\n"
                    "  states {\n"
                    "    Spawn: See:\n"
                    "      POSS AB 10 A_Look\n"
                    "      POSS C 5 bright fast offset(1, -2) Look A 3\n"
                    "      loop\n"
                    "    Missile:\n"
                    "      WLKR E -1 A_MonsterBulletAttack(1.5, -2, 4)\n"
                    "      goto See + 1\n"
                    "  }\n"
                    "}\n"),
              "");
    const decl_actor_t *a = Actor("walker");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "Walker");
    EXPECT_EQ(a->editornum, 4100);
    EXPECT_FALSE(a->native);
    // MONSTER, FLOAT, SOLID cleared, fuzzy (SHADOW) and translation 2.
    EXPECT_EQ(a->flags, (0x400006u | 0x4000u | 0x40000u | 0x8000000u) & ~0x2u);
    // LOGRAV belongs to the second flag word, so its 0x1 is unrelated to bit 0 of flags.
    EXPECT_EQ(a->flags2, 0x1u);

    // The list keeps the order of first setting; a second Health replaces.
    ASSERT_EQ(array_size(a->properties), 10);
    // Ten entries come from twelve property names: RenderStyle and Translation end up in flags and
    // add no entry, and the repeated Health reuses the first slot.
    EXPECT_STREQ(decl_properties[a->properties[0].index].name, "Health");
    EXPECT_EQ(a->properties[0].value, 80);
    // Distances are 16.16 fixed point: 20.5 * 65536 = 1343488.
    EXPECT_EQ(Property(a, "Radius")->value, static_cast<int>(20.5 * 65536));
    EXPECT_EQ(Property(a, "Height")->value, 0); // held: see below
    // The thing name is resolved to its type number while reading, without regard to case:
    // "ROCKET" finds MT_Rocket.
    EXPECT_EQ(Property(a, "DropItem")->value, MT_Rocket);
    // Groups are stored with an offset: infighting 0 becomes 1 and splash 2 becomes 3. A negative
    // projectile group is stored as -1 whatever its size, so -3 gives -1 here.
    EXPECT_EQ(Property(a, "InfightingGroup")->value, 1);
    EXPECT_EQ(Property(a, "ProjectileGroup")->value, -1);
    EXPECT_EQ(Property(a, "SplashGroup")->value, 3);
    EXPECT_STREQ(Property(a, "Obituary")->text, "%o met a walker.");
    EXPECT_STREQ(Property(a, "SeeSound")->text, "wsee");

    // POSS AB 10 A_Look is one line of two frames; "Look" (4 letters) is the
    // sprite of the next line; WLKR is a new sprite.
    ASSERT_EQ(array_size(a->states), 4);
    // One record stands for a whole state line, with its frame letters kept as a string. State
    // indices in labels therefore count lines here and not single frames.
    EXPECT_EQ(a->states[0].sprite, SPR_POSS);
    EXPECT_STREQ(a->states[0].frames, "AB");
    EXPECT_EQ(a->states[0].action, ACT_Look);
    EXPECT_EQ(a->states[1].action, ACT_NULL);
    EXPECT_TRUE(a->states[1].bright);
    EXPECT_TRUE(a->states[1].fast);
    EXPECT_EQ(a->states[1].offset_y, -2);
    // Sprite names are stored in upper case, so "Look" in the text becomes "LOOK".
    EXPECT_STREQ(sprnames[a->states[2].sprite], "LOOK");
    // A flow word such as loop or goto is recorded on the state line before it and makes no state
    // of its own.
    EXPECT_EQ(a->states[2].flow, DECL_FLOW_LOOP);
    // Sprites the built-in table lacks get numbers from NUM_ORIGINAL_SPRITES up, leaving the
    // original numbers as they are.
    EXPECT_GE(a->states[3].sprite, NUM_ORIGINAL_SPRITES);
    EXPECT_STREQ(sprnames[a->states[3].sprite], "WLKR");
    EXPECT_EQ(a->states[3].tics, -1);
    EXPECT_EQ(a->states[3].flow, DECL_FLOW_GOTO);
    // The target is kept as a label name and an offset, not as a state index.
    EXPECT_STREQ(a->states[3].goto_label, "See");
    EXPECT_EQ(a->states[3].goto_offset, 1);

    // Given arguments, then the row's defaults (1, 3, 5) for the rest.
    const decl_state_t &attack = a->states[3];
    // Conversion follows the kind of each argument: 1.5 and -2 become fixed point (1.5 * 65536 =
    // 98304, -2 * 65536 = -131072), while the third stays the plain integer 4. This action's
    // values are in args; those of A_Spawn, for one, are in misc.
    EXPECT_EQ(attack.action_version, 2);
    EXPECT_EQ(attack.args[0].value, 98304);
    EXPECT_EQ(attack.args[1].value, -131072);
    EXPECT_EQ(attack.args[2].value, 4);
    EXPECT_EQ(attack.args[3].value, 3);
    EXPECT_EQ(attack.args[4].value, 5);

    // Labels keep the order of the text, and Spawn and See are separate entries that share state
    // 0.
    ASSERT_EQ(array_size(a->labels), 3);
    EXPECT_EQ(a->labels[0].state, 0);
    EXPECT_EQ(a->labels[1].state, 0);
    EXPECT_STREQ(a->labels[2].name, "Missile");
    EXPECT_EQ(a->labels[2].state, 3);
}

// A thing's radius and height are held where they are read to what the
// collision code can compare (and a save holds), with a line naming the
// lump, the place and the value; other distances are not sizes.
TEST_F(DeclareParse, ThingSizesAreHeldWithALineNamingThem)
{
    // The limit is tested from both sides. 16383.99998 * 65536 is about 1073741822.7, which is cut
    // to 1073741822 and passes without a line, while 20000.0 is held. MeleeRange takes the same
    // 20000.0 unchanged, since only sizes have this limit.
    const struct
    {
        const char *property;
        const char *name;
        int32_t value;
        // Null means that no line may appear. The column is that of the digits: in "  Height -1"
        // the minus sign is at column 10 and the reported place is 11.
        const char *line;
    } cases[] = {
        {"Radius 20000.0", "Radius", MAX_THING_SIZE,
         "DECLARE(3:10): Radius 20000.0 is held to 16383.99998 (0 to 16383.99998)\n"},
        {"Height -1", "Height", 0, "DECLARE(3:11): Height -1 is held to 0 (0 to 16383.99998)\n"},
        {"Height 1000000.5", "Height", MAX_THING_SIZE,
         "DECLARE(3:10): Height 1000000.5 is held to 16383.99998 (0 to 16383.99998)\n"},
        {"Radius -2147483648", "Radius", 0, "DECLARE(3:11): Radius -2147483648 is held to 0 (0 to 16383.99998)\n"},
        {"Radius 16383.99998", "Radius", 1073741822, nullptr},
        {"Height 0.0", "Height", 0, nullptr},
        {"MeleeRange 20000.0", "MeleeRange", 20000 * 65536, nullptr},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.property);
        std::string said;
        const std::string error = ParseSaying(std::string("thing Big {\n  ") + c.property + "\n}\n", &said);
        ASSERT_EQ(error, "");
        const decl_actor_t *a = Actor("big");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Property(a, c.name)->value, c.value);
        // Checked in both directions, so a value within range that is reported fails as surely as
        // a held one that is not.
        EXPECT_EQ(said.find(" is held to ") != std::string::npos, c.line != nullptr) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}

// Every number is read whole and held to the range of its field (the
// table the patch reader holds to) with the line naming the place, the
// property and the number as written; a group keeps its offset within 32
// bits; a number past 64 bits is refused with its line and sets nothing.
TEST_F(DeclareParse, NumbersAreHeldToTheirFieldsWithTheirLine)
{
    // Lies outside the 32-bit range of a stored value, so it cannot be mistaken for a real
    // expectation such as INT32_MIN. This is why the value column is 64 bits wide.
    constexpr int64_t kNotSet = INT64_MIN;
    // Several inputs would look harmless if cut to 32 bits: 1099511627776 is 2^40 and would leave
    // 0, and 0x10000000001 would leave 1. For groups the limit allows for the stored offset:
    // infighting and splash add 1, so 2147483646 is the largest that fits, and projectile adds 2,
    // so 2147483645 becomes INT32_MAX.
    const struct
    {
        const char *text;
        const char *name;
        int64_t value; // kNotSet: the property is not set
        // Matched as a substring, so a row may give the full line with its place and range or only
        // the part that matters.
        const char *line;
    } cases[] = {
        {"Health 1099511627776", "Health", INT32_MAX,
         "DECLARE(3:10): Health 1099511627776 is held to 2147483647 (-2147483648 to 2147483647)\n"},
        {"Health 2147483648", "Health", INT32_MAX, "Health 2147483648 is held to 2147483647"},
        {"Damage -2147483649", "Damage", INT32_MIN, "Damage -2147483649 is held to -2147483648"},
        {"Mass 0x10000000001", "Mass", INT32_MAX, "Mass 0x10000000001 is held to 2147483647"},
        {"ReactionTime 2147483647", "ReactionTime", INT16_MAX,
         "DECLARE(3:16): ReactionTime 2147483647 is held to 32767 (-32768 to 32767)\n"},
        {"Scale 1000", "Scale", MAX_THING_SCALE, "DECLARE(3:9): Scale 1000 is held to 256 (0 to 256)\n"},
        {"Scale 256.0", "Scale", MAX_THING_SCALE, nullptr},
        {"InfightingGroup 2147483647", "InfightingGroup", INT32_MAX,
         "DECLARE(3:19): InfightingGroup 2147483647 is held to 2147483646 (-2147483648 to 2147483646)\n"},
        {"InfightingGroup 2147483646", "InfightingGroup", INT32_MAX, nullptr},
        {"SplashGroup 4294967296", "SplashGroup", INT32_MAX, "SplashGroup 4294967296 is held to 2147483646"},
        {"ProjectileGroup 2147483647", "ProjectileGroup", INT32_MAX,
         "ProjectileGroup 2147483647 is held to 2147483645"},
        {"ProjectileGroup 2147483648", "ProjectileGroup", INT32_MAX,
         "ProjectileGroup 2147483648 is held to 2147483645"},
        {"ProjectileGroup -2147483648", "ProjectileGroup", -1, nullptr},
        {"Health 99999999999999999999999", "Health", kNotSet,
         "DECLARE(3:10): Health 99999999999999999999999 is not a number of 64 bits; it is left as it was\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string said;
        const std::string error = ParseSaying(std::string("thing Big {\n  ") + c.text + "\n}\n", &said);
        ASSERT_EQ(error, "");
        const decl_actor_t *a = Actor("big");
        ASSERT_NE(a, nullptr);
        const decl_property_t *p = Property(a, c.name);
        if (c.value == kNotSet)
        {
            // The reader goes on after a refused number: the parse succeeds and the thing exists,
            // but without an entry for the property.
            EXPECT_EQ(p, nullptr);
        }
        else
        {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->value, c.value);
        }
        EXPECT_EQ(said.find(" is held to ") != std::string::npos || said.find(" is not a number") != std::string::npos,
                  c.line != nullptr)
            << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }

    // A state's duration past 32 bits is held alike; its sign is not lost.
    std::string said;
    // Both durations are one past a multiple of 2^32, so cutting them to 32 bits would leave 1 and
    // -1. Holding gives the end of the range on the side of the sign.
    const std::string error =
        ParseSaying("thing Slow {\n  states { Spawn: POSS A 4294967297 POSS B -4294967297 stop }\n}\n", &said);
    ASSERT_EQ(error, "");
    const decl_actor_t *slow = Actor("slow");
    ASSERT_NE(slow, nullptr);
    ASSERT_EQ(array_size(slow->states), 2);
    EXPECT_EQ(slow->states[0].tics, INT32_MAX);
    EXPECT_EQ(slow->states[1].tics, INT32_MIN);
    EXPECT_NE(said.find("DECLARE(3:26): tics 4294967297 is held to 2147483647"), std::string::npos) << said;
    EXPECT_NE(said.find("tics -4294967297 is held to -2147483648"), std::string::npos) << said;
}

TEST_F(DeclareParse, ActionArgumentsByKind)
{
    // Covers an argument list that is full, partly filled, empty in parentheses, or absent
    // altogether; all four forms must parse.
    ASSERT_EQ(Parse("thing Shooter {\n states {\n"
                    "  S: TROO A 1 A_Spawn(Imp, 8)\n"
                    "  TROO B 1 A_RandomJump(S)\n"
                    "  TROO C 1 A_JumpIfFlagsSet(S, SOLID | SHOOTABLE + LOGRAV)\n"
                    "  TROO D 1 A_Die()\n"
                    "  TROO E 1 A_Pain()\n"
                    "  TROO F 1 A_Scratch\n"
                    " }\n}\n"),
              "");
    const decl_actor_t *a = Actor("shooter");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(array_size(a->states), 6);
    // Things and labels are kept as the names written, while the number 8 becomes 8 * 65536 =
    // 524288 in fixed point.
    EXPECT_EQ(a->states[0].misc[0].type, DECL_ARG_THING);
    EXPECT_STREQ(a->states[0].misc[0].name, "Imp");
    EXPECT_EQ(a->states[0].misc[1].value, 8 * 65536);
    // The second argument left out stays 0.
    EXPECT_STREQ(a->states[1].misc[0].name, "S");
    EXPECT_EQ(a->states[1].misc[1].value, 0);
    EXPECT_EQ(a->states[2].args[1].type, DECL_ARG_FLAGS);
    // Both '|' and '+' join flags. SOLID and SHOOTABLE give 0x2 | 0x4 = 0x6 in the first word, and
    // LOGRAV goes to the second word of the same argument.
    EXPECT_EQ(a->states[2].args[1].value, 0x6);
    EXPECT_EQ(a->states[2].args[1].flags2, 0x1u);
    EXPECT_EQ(a->states[3].action, ACT_Die);
    EXPECT_EQ(a->states[4].action, ACT_Pain);
    // The kind of an argument comes from the action and not from the text: with nothing written,
    // the second one is still a sound, with a null name.
    EXPECT_EQ(a->states[5].misc[1].type, DECL_ARG_SOUND);
    EXPECT_EQ(a->states[5].misc[1].name, nullptr);
}

// An editor number is any 32-bit value: one past 32 bits is held with its
// line; one past 64 bits is refused with its line, and the thing keeps none.
TEST_F(DeclareParse, EditorNumbersAreHeldOrRefused)
{
    // An editor number of -1 stands for none, which is what a refused number leaves behind.
    const struct
    {
        const char *number;
        int editornum;
        const char *line;
    } cases[] = {
        {"4100", 4100, nullptr},
        {"4294967296", INT32_MAX,
         "DECLARE(2:11): editor number 4294967296 is held to 2147483647 (-2147483648 to 2147483647)\n"},
        {"99999999999999999999999", -1,
         "DECLARE(2:11): editor number 99999999999999999999999 is not a number of 64 bits; it is left as it "
         "was\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.number);
        std::string said;
        const std::string error = ParseSaying(std::string("thing Big ") + c.number + " {}\n", &said);
        ASSERT_EQ(error, "");
        ASSERT_NE(Actor("big"), nullptr);
        EXPECT_EQ(Actor("big")->editornum, c.editornum);
        // Stricter than a search for one phrase: a number within range must produce no output at
        // all.
        EXPECT_EQ(said.empty(), c.line == nullptr) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}

TEST_F(DeclareParse, InheritAndReplace)
{
    // Parents and replaced things are looked up as the text is read, so ZombieMan and Base have to
    // come before the blocks that name them.
    ASSERT_EQ(Parse("thing ZombieMan 3004 native {}\n"
                    "thing Base 5000 { Health 10 Mass 7 +SOLID states { Spawn: TROO A -1 stop } }\n"
                    "thing Child : Base { Health 30 states { See: TROO B 2 Spawn: TROO C -1 } }\n"
                    "thing Ghoul : Base replaces ZombieMan 4444 {}\n"),
              "");
    const decl_actor_t *child = Actor("child");
    ASSERT_NE(child, nullptr);
    // Flags, properties and states come down from Base, but its editor number 5000 does not;
    // otherwise two things would claim the same number.
    EXPECT_EQ(child->editornum, -1);
    EXPECT_EQ(child->flags, 0x2u);
    EXPECT_EQ(Property(child, "Health")->value, 30);
    EXPECT_EQ(Property(child, "Mass")->value, 7);
    // Base's line is copied first as state 0, then the child's own two lines follow as 1 and 2.
    // State 0 stays in the list although Spawn no longer points to it.
    ASSERT_EQ(array_size(child->states), 3);
    // The inherited Spawn label moved to the new line; See was added.
    ASSERT_EQ(array_size(child->labels), 2);
    // A redefined label keeps its inherited place, so Spawn comes before See although the child
    // writes See first.
    EXPECT_STREQ(child->labels[0].name, "Spawn");
    EXPECT_EQ(child->labels[0].state, 2);
    EXPECT_EQ(child->labels[1].state, 1);

    // The replacement takes the replaced number over its own, and map
    // things with that number no longer spawn the built-in type.
    const decl_actor_t *ghoul = Actor("ghoul");
    ASSERT_NE(ghoul, nullptr);
    EXPECT_EQ(ghoul->editornum, 3004);
    EXPECT_EQ(mobjinfo[MT_ZombieMan].editornum, -1);
    // The replaced thing keeps its record among the actors; only its number in the live thing
    // table is taken away.
    EXPECT_TRUE(Actor("zombieman")->native);

    // A later block of the same name replaces the earlier one.
    ASSERT_EQ(Parse("thing base { Health 1 }\n"), "");
    // This parse runs without a reset, so the new block meets the earlier Base under the same
    // lower-case key. Nothing is merged: the old states are gone.
    EXPECT_EQ(array_size(Actor("base")->states), 0);
}

TEST_F(DeclareParse, SoundAndAmbientBlocks)
{
    // A second lump item starts the list again, so gr1 is dropped and GR2 and gr3 remain; the
    // comma is what extends a list. The two ambient blocks share index 3 to show that the later
    // one wins.
    ASSERT_EQ(Parse("sound Growl { lump \"gr1\" lump \"GR2\", \"gr3\" prefix }\n"
                    "ambient { index 3 sound growl type random minperiod 5 maxperiod 2 volume 0.5 }\n"
                    "ambient { index 3 type periodic period 1 }\n"),
              "");
    decl_sound_t **sound = static_cast<decl_sound_t **>(hashmap_get_str(sounds, "growl"));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE((*sound)->prefix);
    ASSERT_EQ(array_size((*sound)->lumps), 2);
    EXPECT_STREQ((*sound)->lumps[0], "GR2");
    // Ambient blocks are keyed by their index number, whereas sounds are keyed by lower-case name.
    decl_ambient_t **ambient = static_cast<decl_ambient_t **>(hashmap_get(ambient_sounds, 3));
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ((*ambient)->mode, 2);
    // Only the period of the second block is there: the volume and the two random periods of the
    // first were not carried over.
    ASSERT_EQ(array_size((*ambient)->properties), 1);
    EXPECT_EQ((*ambient)->properties[0].index, DECL_AMB_PERIOD);
}

TEST_F(DeclareParse, MetadataVersions)
{
    const struct
    {
        const char *version;
        bool accepted;
    } rows[] = {{"0.9.0", true}, {"1.0.0", true}, {"1.0.1", false}, {"1.1.0", false}, {"2.0.0", false}};
    // Older versions are accepted and anything above 1.0.0 is refused, be it in the last, middle
    // or first part of the number.
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.version);
        const std::string text =
            std::string("metadata { type = \"declarate\"; version = \"") + row.version + "\"; }\nthing A {}\n";
        // The row supplies its own metadata, so the usual header is left out.
        const std::string error = Parse(text, false);
        if (row.accepted)
        {
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_NE(error.find("Max supported version 1.0.0"), std::string::npos) << error;
        }
    }
}

TEST_F(DeclareParse, ErrorsNameTheirCause)
{
    // Some rows turn on a fine point. A label alone is no state, so "S: wait" fails; the first
    // stop closes its line, so a second has nothing to end; a label needs a state after it.
    // Negative infighting and splash groups are errors, unlike negative projectile groups, which
    // are accepted.
    const struct
    {
        const char *label;
        const char *text;
        bool with_header;
        // Found anywhere in the error, so most rows leave out the place in front of the message.
        const char *message;
    } rows[] = {
        {"no metadata", "thing A {}", false, "DECLARE(1:1): Expect metadata block."},
        {"wrong type", "metadata { type = \"other\"; version = \"1.0.0\"; }", false,
         "Wrong type 'other', expected 'declarate'."},
        {"bad version", "metadata { type = \"declarate\"; version = \"1.x\"; }", false, "Error parsing version."},
        {"missing type", "metadata { version = \"1.0.0\"; }", false, "Missed 'type' in metadata."},
        {"missing version", "metadata { type = \"declarate\"; }", false, "Missed 'version' in metadata."},
        {"metadata key", "metadata { colour = \"red\"; }", false, "Invalid keyword at this point."},
        {"top level", "monster A {}", true, "Invalid keyword at this point."},
        {"unknown parent", "thing A : B {}", true, "Unknown parent actor 'B'."},
        {"unknown replaced", "thing A replaces B {}", true, "Actor 'B' is not found."},
        {"unknown flag", "thing A { +SHINY }", true, "Unknown flag 'SHINY'."},
        {"unknown property", "thing A { Colour 3 }", true, "Unknown property 'Colour'."},
        {"int expected", "thing A { Health \"x\" }", true,
         "Expected 'Integer Constant' but got 'String Constant' instead."},
        {"float expected", "thing A { Radius + }", true, "Expected 'Float Constant' but got '+' instead."},
        {"end of lump", "thing A { Health", true, "Unexpected end of script."},
        {"infighting group", "thing A { InfightingGroup -1 }", true, "Infighting groups must be >= 0."},
        {"splash group", "thing A { SplashGroup -2 }", true, "Splash groups must be >= 0."},
        {"render style", "thing A { RenderStyle \"glow\" }", true, "Unknown render style 'glow'."},
        {"translation", "thing A { Translation 4 }", true, "Translation out of range."},
        {"loop first", "thing A { states { loop } }", true, "Loop found with no previous state."},
        {"stop twice", "thing A { states { TROO A 1 stop stop } }", true, "Stop found with no previous state."},
        {"wait first", "thing A { states { S: wait } }", true, "Wait found with no previous state."},
        {"goto first", "thing A { states { goto S } }", true, "Goto found with no previous state."},
        {"unknown action", "thing A { states { TROO A 1 A_Dance } }", true, "Unknown action function A_Dance."},
        {"unknown flag argument", "thing A { states { TROO A 1 A_AddFlags(SOLID|SHINY) } }", true,
         "Unknown flag 'SHINY'."},
        {"number for flags", "thing A { states { TROO A 1 A_AddFlags(2147483648) } }", true,
         "Expected 'Identifier' but got 'Integer Constant' instead."},
        {"missing parenthesis", "thing A { states { TROO A 1 A_Turn(3, 4) } }", true,
         "Expected ')' but got ',' instead."},
        {"dangling label", "thing A { states { TROO A 1 Death: } }", true, "Label 'Death' names no state."},
        {"bad frame", "thing A { states { TROO \"A1\" 1 } }", true, "Bad frame '1'."},
        {"sound item", "sound S { volume 3 }", true, "Unknown property 'volume'."},
        {"ambient index", "ambient { index 65 }", true, "Index not in range 1 to 64 (found 65)."},
        {"ambient type", "ambient { type loud }", true, "Invalid keyword at this point."},
        {"ambient item", "ambient { pitch 2 }", true, "Unknown property 'pitch'."},
        {"missing include", "#include \"NOSUCH\"", true, "Lump 'NOSUCH' is not found."},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        // An error leaves the reader in the middle of a block, so whatever the previous row had
        // built is dropped before the next.
        DECL_Reset();
        const std::string error = Parse(row.text, row.with_header);
        // A row that parses without error fails here too, since its empty result cannot contain
        // the message.
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

TEST_F(DeclareParse, IncludesReadOtherLumpsAndRefuseLoops)
{
    kvtest::TempDir dir;
    const std::string head = header;
    const auto text = [](const std::string &t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    // Each included lump opens with its own metadata block. Outer inherits from Inner, which only
    // works if the include is read in full before the rest of DECLARE.
    kvtest::LoadWad(dir.File("decl.wad"),
                    {{"DECLARE", text(head + "#include \"DECLPART\"\nthing Outer : Inner {}\n")},
                     {"DECLPART", text(head + "thing Inner { Health 9 }\n")},
                     {"LOOPA", text(head + "#include \"LOOPB\"\n")},
                     {"LOOPB", text(head + "thing B {}\n#include \"LOOPA\"\n")}});
    // Called directly and not through Parse, because includes need real lumps in the directory; a
    // reader error here would escape and fail the test.
    DECL_Parse(W_GetNumForName("DECLARE"));
    ASSERT_NE(Actor("outer"), nullptr);
    EXPECT_EQ(Property(Actor("outer"), "Health")->value, 9);

    std::string error;
    try
    {
        DECL_Parse(W_GetNumForName("LOOPA"));
    }
    catch (const DeclareError &e)
    {
        error = e.what();
    }
    // The blame falls on the lump that closes the circle: LOOPA includes LOOPB, whose third line,
    // after the header and thing B, includes LOOPA again. The column is left open.
    EXPECT_NE(error.find("LOOPB(3:"), std::string::npos) << error;
    EXPECT_NE(error.find("Lump 'LOOPA' includes itself."), std::string::npos) << error;
    // The directory lets go of decl.wad while the temporary folder still exists, since dir is
    // destroyed only when the test body ends.
    W_ResetDirectory();
}

// The resource package declares every built-in type native with its editor
// number, named as in the thing table.
TEST_F(DeclareParse, NativeLumpMatchesTheThingTable)
{
    // The test reads two files from the source tree, so the variable must name its root; without
    // it the test fails and is not skipped.
    const char *source = getenv("KV_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream lump_file(std::string(source) + "/resources/files/all-all/declare.txt");
    std::ifstream table_file(std::string(source) + "/src/state/p_info.h");
    ASSERT_TRUE(lump_file && table_file);
    std::stringstream lump, table;
    lump << lump_file.rdbuf();
    table << table_file.rdbuf();
    // The lump carries its own metadata block, so no header is added.
    ASSERT_EQ(Parse(lump.str(), false), "");

    const std::string header_text = table.str();
    // Reads the type names from the header's text, since enumerators have no names at run time. It
    // depends on the layout "MT_Name, // number", where the number in the comment is used as the
    // index into the thing table.
    const std::regex row(R"(MT_(\w+), // (\d+))");
    int count = 0;
    for (auto it = std::sregex_iterator(header_text.begin(), header_text.end(), row); it != std::sregex_iterator();
         ++it)
    {
        const std::string name = (*it)[1];
        const int type = std::stoi((*it)[2]);
        SCOPED_TRACE(name);
        std::string key = name;
        for (char &c : key)
        {
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, and char may be signed.
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        const decl_actor_t *actor = Actor(key.c_str());
        ASSERT_NE(actor, nullptr);
        EXPECT_TRUE(actor->native);
        // Compared with the original table and not with mobjinfo, whose editor numbers a parse can
        // change.
        EXPECT_EQ(actor->editornum, original_mobjinfo[type].editornum);
        ++count;
    }
    // Guards the loop itself: if the header's layout changed and the pattern matched fewer rows,
    // or none, the checks above would pass without testing anything.
    EXPECT_EQ(count, NUM_ORIGINAL_MOBJTYPES);
    // The other direction: with every built-in type found above, an equal count means the lump
    // declares nothing beyond them.
    EXPECT_EQ(actors->count, NUM_ORIGINAL_MOBJTYPES);
}

} // namespace
