// Configuration file: reading, writing and OPTIONS lump lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/m_filesave.h"
#include "core/m_config.h"
#include "core/m_hold.h"
#include "core/m_scope.h"
#include "frame/m_settings.h"
#include "frame/d_files.h"
#include "frame/d_main.h"
#include "frame/i_gamepad.h"
#include "state/g_optbind.h"
#include "frame/m_input.h"
#include "support/game_home.h"
#include "support/lock_holder.h"
#include "support/map_builder.h"
#include "support/saved_settings.h"
#include "support/text_count.h"
#include "support/test_env.h"
#include "support/kept_value.h"

extern int demo_version;

namespace
{
// The preferences folder (and so the temporary file) lives in a folder of
// the test's own.
// Held by a global pointer: a death test's child ends without removing it.
kvtest::TempDir *pref_root;

class PrefFolder : public testing::Environment
{
  public:
    void SetUp() override
    {
        pref_root = new kvtest::TempDir;
        setenv("XDG_DATA_HOME", pref_root->path.c_str(), 1);
        if (!defaults)
        {
            M_InitConfig();
        }
    }
    void TearDown() override
    {
        delete pref_root;
        pref_root = nullptr;
    }
};
testing::Environment *const pref_env = testing::AddGlobalTestEnvironment(new PrefFolder);

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = kvtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string WriteText(const std::string &path, const std::string &text)
{
    return kvtest::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

int &Num(const char *key)
{
    return *M_LookupDefault(key)->variable.i;
}

const char *Str(const char *key)
{
    return *M_LookupDefault(key)->variable.s;
}

// Expects said to hold one line that begins with prefix, which is then
// `prefix + expected`; none when expected is null.
void ExpectOneLine(const std::string &said, const std::string &prefix, const char *expected)
{
    const size_t at = said.find(prefix);
    EXPECT_EQ(at != std::string::npos, expected != nullptr) << said;
    if (expected)
    {
        const std::string line = prefix.substr(0, prefix.find(": ") + 2) + expected;
        EXPECT_NE(said.find(line), std::string::npos) << said;
        EXPECT_EQ(said.find(prefix, at + 1), std::string::npos) << "one line: " << said;
    }
}

class ConfigFile : public testing::Test
{
  protected:
    // Loads the given file text (no file when text is null) as the
    // configuration file.
    void Load(const char *text)
    {
        const std::string path = dir.File("kestro-vark.cfg");
        if (text)
        {
            WriteText(path, text);
        }
        else
        {
            remove(path.c_str());
        }
        free(defaultfile);
        defaultfile = strdup(path.c_str());
        M_LoadDefaults();
    }

    // Load, returning what the reading printed.
    std::string LoadSaying(const std::string &text)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Load(text.c_str());
        return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    }

    std::string SaveAndRead()
    {
        M_SaveDefaults();
        return ReadText(defaultfile);
    }

    kvtest::TempDir dir;
};

TEST_F(ConfigFile, RoundTripIsByteIdentical)
{
    for (const char *help : {"1", "0"})
    {
        SCOPED_TRACE(help);
        Load((std::string("config_help ") + help +
              "\nfov 100\nsavegame_dir \"/saves/with space\"\n"
              "input_fire mouse1, <, num\\\ninput_use NONE\nchatmacro3 \"x\"\n; comment\nunknown_key 5\n")
                 .c_str());
        const std::string first = SaveAndRead();
        EXPECT_NE(first.find("mouse1, <, num\\\n"), std::string::npos);
        EXPECT_NE(first.find(" \"/saves/with space\"\n"), std::string::npos);
        Load(first.c_str());
        EXPECT_EQ(Num("fov"), 100);
        EXPECT_EQ(SaveAndRead(), first);
    }
}

// A number outside an entry's limits is held to them with a line; one that
// is no number of 64 bits is refused and the value stays.
TEST_F(ConfigFile, NumberLinesAreHeldToTheirLimits)
{
    struct Case
    {
        const char *line;
        const char *key;
        int expected;
    };
    const Case cases[] = {
        {"fov 200", "fov", 140},          // above the limit of 140
        {"fov 0x64", "fov", 100},         // hexadecimal
        {"fov 0144", "fov", 100},         // octal
        {"  FOV 100", "fov", 100},        // blanks before, key in capitals
        {"fov \"100\"", "fov", 90},       // quoted number
        {"fov abc", "fov", 90},           // not a number
        {"fov", "fov", 90},               // no value
        {"; fov 100", "fov", 90},         // comment
        {"fov 99999999999", "fov", 140},  // beyond int
        {"fov 4294967396", "fov", 140},   // 100 in its low 32 bits
        {"fov 18446744073709551716", "fov", 90}, // past 64 bits
        {"worker_threads -1", "worker_threads", -1}, // its default, below its limits: automatic
        {"worker_threads 300", "worker_threads", 255},
        {"worker_threads 4", "worker_threads", 4},
        {"weapon_inertia_scale_pct -200", "weapon_inertia_scale_pct", -200},
        {"weapon_inertia_scale_pct -201", "weapon_inertia_scale_pct", -200},
        {"config_help 4294967296", "config_help", 1}, // a switch is on for any number but 0
        {"max_player_corpse -5", "max_player_corpse", -5}, // unbounded
        {"midi_player_menu 3", "midi_player_menu", 0},     // menu-only entries are never read
    };
    for (const Case &c : cases)
    {
        Load(nullptr);
        Num("midi_player_menu") = 0;
        M_ParseOption(c.line, false);
        EXPECT_EQ(Num(c.key), c.expected) << c.line;
    }
}

// A line the game does not take as written is told in one line naming the
// file and the key, the game starts with the value taken, and the file
// written at exit keeps the user's line as written with every other line.
TEST_F(ConfigFile, ALineNotTakenAsWrittenIsToldAndKeptAtExit)
{
    const struct
    {
        const char *line;
        const char *key;
        int value;
        const char *said; // after "<file>: "; null for none
    } cases[] = {
        {"player_helpers 4294967296", "player_helpers", 3, "player_helpers 4294967296 is held to 3 (0 to 3)"},
        {"player_helpers 4294967297", "player_helpers", 3, "player_helpers 4294967297 is held to 3 (0 to 3)"},
        {"friend_distance 1099511627776", "friend_distance", 999,
         "friend_distance 1099511627776 is held to 999 (0 to 999)"},
        {"player_helpers 18446744073709551619", "player_helpers", 0,
         "player_helpers 18446744073709551619 is not a number of 64 bits; the value stays as it was"},
        {"fov wide", "fov", 90, "fov \"wide\" is not a number; the value stays as it was"},
        {"monster_backing 4294967296", "monster_backing", 1, nullptr},
        // An entry whose default lies outside its limits holds the others.
        {"worker_threads 300", "worker_threads", 255, "worker_threads 300 is held to 255 (0 to 255)"},
        // Past the limit on the side of such a default: the default, the
        // automatic choice it stands for.
        {"worker_threads -5", "worker_threads", -1, "worker_threads -5 is not within 0 to 255; -1 is used"},
        {"player_helpers \"2\"", "player_helpers", 0,
         "player_helpers \"2\" is quoted, but player_helpers takes a number without quotes; the value stays as it "
         "was"},
    };
    const std::string others = "screenblocks 9\nsavegame_dir \"/my saves\"\nfriend_distance 300\n";
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::string said = LoadSaying(others + c.line + "\n");
        EXPECT_EQ(Num(c.key), c.value);
        // One line naming the file and the key, or none.
        ExpectOneLine(said, std::string(defaultfile) + ": " + c.key + " ", c.said);

        const std::string file = SaveAndRead();
        EXPECT_EQ(kvtest::WrittenValue(file, c.key), std::string(c.line).substr(std::strlen(c.key) + 1)) << file;
        for (const char *kept : {" 9\n", " \"/my saves\"\n"})
        {
            EXPECT_NE(file.find(kept), std::string::npos) << kept;
        }
        if (std::string(c.key) != "friend_distance")
        {
            EXPECT_EQ(Num("friend_distance"), 300);
            EXPECT_NE(file.find(" 300\n", file.find("\nfriend_distance ")), std::string::npos);
        }
        // Read back, the file gives the game the same values.
        Load(file.c_str());
        EXPECT_EQ(Num(c.key), c.value);
    }
    verbosity = was;
}

// Every number and text entry of the registry, each round a file giving
// all of them a line: at the ends of an entry's limits, past them, past 32
// and 64 bits, no number, in double quotes, and given twice with the later
// line refused, held or good.  Read, written as at exit and read again,
// every entry has the value it had in effect; a line is told for each line
// not taken as written, and only then does the file written differ from
// the user's last line.
TEST_F(ConfigFile, EveryEntryReadsBackToTheValueInEffect)
{
    struct Entry
    {
        const default_t *d;
        int64_t low, high; // the limits, an unbounded side at the int's end
        std::string good;  // a value inside the limits other than the default
    };
    std::vector<Entry> entries;
    for (const default_t *d = defaults; d->name; ++d)
    {
        if (d->kind == CFG_NUMBER)
        {
            const int64_t low = d->min_value == CFG_UNBOUNDED ? INT_MIN : d->min_value;
            const int64_t high = d->max_value == CFG_UNBOUNDED ? INT_MAX : d->max_value;
            entries.push_back({d, low, high, std::to_string(d->default_value.i == low ? high : low)});
        }
        else if (d->kind == CFG_STRING)
        {
            entries.push_back({d, 0, 0, "\"a b\""});
        }
    }
    ASSERT_GT(entries.size(), 500u);
    // The lines of an entry in a round.
    const auto lines = [](const Entry &e, int round) -> std::vector<std::string> {
        if (e.d->kind == CFG_STRING)
        {
            switch (round % 4)
            {
                case 0: return {"\"x y \"  "};
                case 1: return {"no quotes"};
                case 2: return {e.good, "later without quotes"};
                default: return {e.good, "\"later\""};
            }
        }
        const std::string quoted = "\"" + e.good + "\"";
        switch (round)
        {
            case 0: return {std::to_string(e.low)};
            case 1: return {std::to_string(e.high)};
            case 2: return {std::to_string(e.low - 1)};
            case 3: return {std::to_string(e.high + 1)};
            case 4: return {"4294967297"};
            case 5: return {"-18446744073709551617"};
            case 6: return {"many"};
            case 7: return {quoted};
            case 8: return {e.good, "two"};
            case 9: return {e.good, quoted};
            case 10: return {e.good, "18446744073709551617"};
            case 11: return {e.good, std::to_string(e.high + 1)};
            default:
            {
                // The default again, in hexadecimal where it has no sign.
                char hex[16];
                std::snprintf(hex, sizeof hex, "%#x", static_cast<unsigned>(e.d->default_value.i));
                return {e.good, e.d->default_value.i > 0 ? hex : std::to_string(e.d->default_value.i)};
            }
        }
    };
    // Whether the reader takes a line other than as written: a text's line
    // not in double quotes, a number's that is no number of 64 bits or is
    // quoted, or one outside the limits but the default (an on/off switch
    // is on for any number but 0; an entry narrowed where it is used tells
    // there).
    const auto told = [](const Entry &e, const std::string &text) {
        if (e.d->kind == CFG_STRING)
        {
            return text[0] != '"';
        }
        const number_read_t n = M_ReadInteger(text, 0);
        if (text[0] == '"' || n.status != NUMBER_READ)
        {
            return true;
        }
        const bool on_off = e.low == 0 && e.high == 1;
        return !on_off && !e.d->where_used && n.value != e.d->default_value.i && (n.value < e.low || n.value > e.high);
    };
    const auto value = [](const default_t *d) {
        return d->kind == CFG_STRING ? std::string(*d->variable.s) : std::to_string(*d->variable.i);
    };
    const kvtest::Kept kept_verbosity{verbosity};
    const m_scope_end_t defaults_again{[this] { Load(nullptr); }};
    verbosity = PRINT_WARNING;
    for (int round = 0; round <= 12; ++round)
    {
        SCOPED_TRACE(round);
        std::string file;
        for (const Entry &e : entries)
        {
            for (const std::string &line : lines(e, round))
            {
                file += std::string(e.d->name) + " " + line + "\n";
            }
        }
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Load(file.c_str());
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        // In two rounds the values change in play, as on an options screen:
        // the file then carries the new value, not the user's line.
        const bool changed = round == 4 || round == 6;
        std::vector<std::string> in_effect;
        for (const Entry &e : entries)
        {
            if (changed && e.d->kind == CFG_NUMBER)
            {
                *e.d->variable.i = std::stoi(e.good);
            }
            in_effect.push_back(value(e.d));
        }
        const std::string written = SaveAndRead();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Load(written.c_str());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const Entry &e = entries[i];
            SCOPED_TRACE(e.d->name);
            EXPECT_EQ(value(e.d), in_effect[i]);
            const std::vector<std::string> given = lines(e, round);
            int expected = 0;
            for (const std::string &line : given)
            {
                expected += told(e, line) ? 1 : 0;
            }
            EXPECT_EQ(kvtest::CountOf(said, std::string(defaultfile) + ": " + e.d->name + " "), expected)
                << said.substr(0, 2000);
            // The user's last line is written again unless a line told why.
            std::string padded_last = given.back();
            while (!padded_last.empty() && padded_last.back() == ' ')
            {
                padded_last.pop_back();
            }
            const std::string kept = kvtest::WrittenValue(written, e.d->name);
            ASSERT_FALSE(kept.empty());
            if (kept != padded_last && !changed)
            {
                EXPECT_GT(expected, 0) << "written " << kept << " for " << given.back();
            }
        }
        // A refused later line leaves what the earlier line set, in effect
        // and in the file.
        if (round >= 8 && round <= 10)
        {
            for (const Entry &e : entries)
            {
                if (e.d->kind == CFG_NUMBER)
                {
                    EXPECT_EQ(std::to_string(*e.d->variable.i), e.good) << e.d->name;
                }
            }
        }
    }
}

// The launcher reads the game's file for its own settings: on the file the
// game writes it says nothing about the game's keys, and still tells a
// line of its own keys that it does not take.  The launcher cannot open its
// screen here, after reading the file.
TEST_F(ConfigFile, TheLauncherReadsTheGamesFileQuietly)
{
    Load(nullptr);
    const std::string game_file = SaveAndRead();
    const struct
    {
        const char *label;
        std::string text;
        const char *said; // after "<file>: "; null for none
    } rows[] = {
        {"the file the game writes", game_file, nullptr},
        {"a launcher's key not taken", game_file + "net_master_server no quotes\n",
         "net_master_server no quotes is not quoted, but net_master_server takes a text in double quotes; the "
         "value stays as it was"},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.label);
        const std::string path = WriteText(dir.File("game.cfg"), row.text);
        const kvtest::ProcessResult r =
            kvtest::RunProcess({kvtest::BuildDir() + "/kestro-vark-setup", "-config", path},
                               {"SDL_VIDEODRIVER=nonexistent", "DISPLAY="});
        const std::string said = r.out + r.err;
        ASSERT_NE(said.find("Failed to initialize GUI"), std::string::npos) << said;
        EXPECT_EQ(said.find("Unknown config key"), std::string::npos) << said;
        ExpectOneLine(said, path + ": ", row.said);
    }
    Load(nullptr);
}

// A binding line the reader does not take whole is told in one line naming
// the file and the key: one in double quotes keeps the bindings, a piece
// that names nothing is left out.
TEST_F(ConfigFile, BindingLinesNotTakenAreTold)
{
    const struct
    {
        const char *line;
        const char *bound; // the list then, as written at exit
        const char *said;  // after "<file>: "; null for none
    } cases[] = {
        {"input_fire \"mouse1\"", "ctrl, mouse1, rt",
         "input_fire \"mouse1\" is quoted, but input_fire takes key and button names without quotes; the value "
         "stays as it was"},
        {"input_fire bogus, mouse1, nokey", "mouse1",
         "input_fire bogus, nokey names no key or button and is left out; mouse1 is bound"},
        {"input_fire NONE", "NONE", nullptr},
        {"input_fire key144, key233, num\\", "key144, key233, num\\", nullptr},
        {"input_fire key0, key256, key07", "NONE",
         "input_fire key0, key256, key07 names no key or button and is left out; NONE is bound"},
    };
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::string said = LoadSaying(std::string(c.line) + "\n");
        EXPECT_EQ(config_input.to_text(input_fire), c.bound);
        ExpectOneLine(said, std::string(defaultfile) + ": input_fire ", c.said);
    }
    verbosity = was;
    Load(nullptr);
}

// With gamepads off no pad is looked for, and the device picked is kept
// for when they are turned on: the same from the first start to the third,
// with no line.  Only the options menu's device list uses it then, which
// has rows up to 255: a device past them is held to that, told once, and
// written back so.
TEST_F(ConfigFile, GamepadDeviceWithGamepadsOff)
{
    const struct
    {
        const char *line;
        int used;
        const char *said; // after "<file>: " at the first start; null for none
    } cases[] = {
        {"joy_device 2", 2, nullptr},
        {"joy_device 255", 255, nullptr},
        {"joy_device 0", 0, nullptr},
        {"joy_device 300", 255, "joy_device 300 is held to 255 (0 to 255)"},
    };
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string file = std::string("joy_enable 0\n") + c.line + "\n";
        std::string first;
        for (int start = 1; start <= 3; start++)
        {
            SCOPED_TRACE(start);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            Load(file.c_str());
            I_InitGamepad();
            I_GamepadDeviceList(); // as the options menu builds its rows
            const std::string said =
                testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_EQ(Num("joy_device"), c.used);
            ExpectOneLine(said, std::string(defaultfile) + ": joy_device ", start == 1 ? c.said : nullptr);
            file = SaveAndRead();
            first = start == 1 ? file : first;
        }
        EXPECT_EQ(file, first);
        EXPECT_EQ(kvtest::WrittenValue(file, "joy_device"), std::to_string(c.used));
    }
    verbosity = was;
    Load(nullptr);
}

TEST_F(ConfigFile, StringLines)
{
    struct Case
    {
        const char *line;
        const char *expected;
    };
    const Case cases[] = {
        {"savegame_dir /no/quotes", ""}, // refused with a line (ConfigFile.EveryEntry...)
        {"savegame_dir \"a b\"", "a b"},
        {"savegame_dir \"a b   ", "a b"},        // no closing quote: up to the last non-blank
        {"savegame_dir \"say \"hi\"\"  ", "say \"hi\""},
        {"savegame_dir \"\"", ""},
    };
    for (const Case &c : cases)
    {
        Load(nullptr);
        M_ParseOption(c.line, false);
        EXPECT_STREQ(Str("savegame_dir"), c.expected) << c.line;
    }
    Load(nullptr);
    EXPECT_STREQ(Str("net_player_name"), "Player");
}

TEST_F(ConfigFile, LongStringValueSurvives)
{
    const std::string value(600, 'd');
    Load(("savegame_dir \"" + value + "\"\nfov 100\n").c_str());
    EXPECT_EQ(Str("savegame_dir"), value);
    EXPECT_EQ(Num("fov"), 100);
    Load(SaveAndRead().c_str());
    EXPECT_EQ(Str("savegame_dir"), value);
}

TEST_F(ConfigFile, OptionsLumpChangesWadSettableEntriesForTheRunOnly)
{
    Load("comp_telefrag 0\nweapon_choice_1 6\npitched_sounds_range 120\nchatmacro0 \"mine\"\n");
    const char lump[] = "comp_telefrag 1\nweapon_choice_1 3\0default_complevel 0\nemu_spechits 0\n"
                        "pitched_sounds_range 150\nchatmacro0 \"wad\"\nchatmacro0 \"wad again\"\n"
                        "friend_distance 2000\nbobbing_style 9\nsavegame_dir \"/elsewhere\"";
    M_ParseOptionsText(lump, sizeof(lump) - 1);

    EXPECT_EQ(default_comp[comp_telefrag], 1);
    EXPECT_EQ(comp[comp_telefrag], 1);
    EXPECT_EQ(weapon_preferences[0][0], 3);
    EXPECT_EQ(Num("pitched_sounds_range"), 150);
    EXPECT_STREQ(Str("chatmacro0"), "wad again");
    EXPECT_EQ(Num("default_complevel"), 3); // not settable by add-ons
    EXPECT_EQ(overflow[emu_spechits].enabled, 1);
    EXPECT_EQ(Num("bobbing_style"), 6); // held to its limits
    // A game option is held to its limits, as saves and demos hold it.
    EXPECT_EQ(Num("friend_distance"), 999);
    EXPECT_STREQ(Str("savegame_dir"), "");

    const std::string file = SaveAndRead();
    const int width = static_cast<int>(file.find(" 1\n", file.find("\nconfig_help")) - file.find("\nconfig_help") - 1);
    auto line = [&](const char *key, const char *value) {
        std::string padded = std::string("\n") + key;
        padded.resize(static_cast<size_t>(width) + 1, ' ');
        return padded + " " + value + "\n";
    };
    for (const std::string &expected :
         {line("comp_telefrag", "0"), line("weapon_choice_1", "6"), line("pitched_sounds_range", "120"),
          line("chatmacro0", "\"mine\""), line("default_complevel", "3")})
    {
        EXPECT_NE(file.find(expected), std::string::npos) << expected;
    }
}

TEST_F(ConfigFile, OptionsLinesAndOptionRowsAtOldLevels)
{
    Load(nullptr);
    setup_item_head_t plain_row{"plain", 0};
    setup_item_head_t any_version_row{"any", 0x40000};
    default_t *telefrag = M_LookupDefault("comp_telefrag");
    default_t *dropoff = M_LookupDefault("comp_dropoff");
    telefrag->menu_item = reinterpret_cast<setup_item_t *>(&plain_row);
    dropoff->menu_item = reinterpret_cast<setup_item_t *>(&any_version_row);
    const int saved_level = demo_version;

    demo_version = 202;
    M_ParseOption("comp_telefrag 1", true);
    M_ParseOption("comp_dropoff 5", true); // a switch: on for any number but 0
    EXPECT_EQ(default_comp[comp_telefrag], 0);
    EXPECT_EQ(plain_row.flags, 0u);
    EXPECT_EQ(default_comp[comp_dropoff], 1);
    EXPECT_EQ(any_version_row.flags, 0x40000u | 0x20000u);

    demo_version = 221;
    M_ParseOption("comp_telefrag 1", true);
    EXPECT_EQ(default_comp[comp_telefrag], 1);
    EXPECT_EQ(plain_row.flags, 0x20000u);

    demo_version = saved_level;
    telefrag->menu_item = nullptr;
    dropoff->menu_item = nullptr;
}

TEST_F(ConfigFile, HelpCommentsAndLayout)
{
    Load(nullptr);
    const std::string file = SaveAndRead();
    EXPECT_EQ(file.rfind(";kestro-vark.cfg format:\n;[min-max(default)] description of variable\n"
                         ";* at end indicates variable is settable in wads\n;variable   value\n\n"
                         "[0-1(1)] Show help strings about each variable in the config file\nconfig_help ",
                         0),
              0u);
    for (const char *comment :
         {"\n[0-1(1)] Dead players can trigger linedef actions *\ncomp_zombie ",
          "\n[?-?(32)] Maximum number of player corpses (< 0 = No limit)\nmax_player_corpse ",
          "\n[200-?(600)] Vertical resolution\ncurrent_video_height ",
          "\n[(\"\")] Path where savegames are stored\nsavegame_dir ",
          "\n[-200-200(0)] Weapon-inertia scale percent *\nweapon_inertia_scale_pct "})
    {
        EXPECT_NE(file.find(comment), std::string::npos) << comment;
    }
    EXPECT_EQ(file.find("midi_player_menu"), std::string::npos);

    Load("config_help 0\n");
    const std::string bare = SaveAndRead();
    EXPECT_EQ(bare.find(';'), std::string::npos);
    EXPECT_EQ(bare.find('['), std::string::npos);
    EXPECT_EQ(bare.rfind("\nconfig_help", 0), 0u);
    EXPECT_NE(bare.find(" 0\n\nworker_threads"), std::string::npos);
}

TEST_F(ConfigFile, MissingFileWarnsAndKeepsDefaults)
{
    testing::internal::CaptureStderr();
    Load(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" Warning: Cannot read " + std::string(defaultfile) + " -- using built-in defaults"),
              std::string::npos);
    EXPECT_EQ(Num("fov"), 90);
    EXPECT_EQ(defaults_loaded, 1);
}

// The names of the files in a folder that look like a write's temporary
// file: none is left behind by the configuration's writes.
std::vector<std::string> Temporaries(const std::string &folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.rfind("tmp", 0) == 0)
        {
            found.push_back(name);
        }
    }
    return found;
}

// The fixed name the configuration's temporary file once had, in the
// preferences folder whatever the configuration file's own folder.
std::string OldTemporary()
{
    return std::string(D_VarkPrefDir()) + "/tmpkestro-vark.cfg";
}

ssize_t DiskFull(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

// M_SaveDefaults, returning what it printed.
std::string SaveSaying()
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    M_SaveDefaults();
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
}

// A write that fails once the temporary file is made leaves the old file:
// it is told once, and the exit that writes it goes on.
TEST_F(ConfigFile, WriteFailureIsToldOnceAndLeavesTheOldFile)
{
    Load("fov 100\n");
    const std::string old_text = ReadText(defaultfile);
    Num("fov") = 120;
    m_save_write = DiskFull;
    const std::string said = SaveSaying();
    m_save_write = write;
    EXPECT_EQ(kvtest::CountOf(said, "Could not write defaults to " + std::string(defaultfile) +
                                        ": No space left on device\n" + std::string(defaultfile) +
                                        " left unchanged"),
              1)
        << said;
    EXPECT_EQ(kvtest::CountOf(said, "Could not write"), 1) << said;
    EXPECT_EQ(ReadText(defaultfile), old_text);
    EXPECT_EQ(Temporaries(dir.path), std::vector<std::string>{});
}

int FolderRefusesNewFiles(const char *)
{
    errno = EACCES;
    return -1;
}

int EveryNameTaken(const char *)
{
    errno = EEXIST;
    return -1;
}

int RenameRefusedBySticky(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

int RenameRefusedToItsOwner(const char *, const char *)
{
    errno = EACCES;
    return -1;
}

// The system's answers to a write that finds no room.
int CreateFindsNoRoom(const char *)
{
    errno = ENOSPC;
    return -1;
}

int CreateFindsQuotaReached(const char *)
{
    errno = EDQUOT;
    return -1;
}

int CreateFindsNoDescriptor(const char *)
{
    errno = EMFILE;
    return -1;
}

// As the C library's reservation does where the file system has no call
// of its own: the file lengthened with zeros up to where the room ran out.
int ReserveFindsNoRoom(int fd, uint64_t length)
{
    if (ftruncate(fd, static_cast<off_t>(length / 2)) != 0)
    {
        return errno;
    }
    return ENOSPC;
}

// The writer's hooks a case sets, put back when it ends.
struct WriterHooks
{
    int (*create)(const char *path) = nullptr; // null: the writer's own
    int (*rename)(const char *from, const char *to) = nullptr;
    int (*reserve)(int fd, uint64_t length) = nullptr;
};

std::string SaveSayingWith(const WriterHooks &hooks)
{
    int (*const create)(const char *) = m_save_create;
    int (*const renamer)(const char *, const char *) = m_save_rename;
    int (*const reserve)(int, uint64_t) = m_save_reserve;
    m_save_create = hooks.create ? hooks.create : create;
    m_save_rename = hooks.rename ? hooks.rename : renamer;
    m_save_reserve = hooks.reserve ? hooks.reserve : reserve;
    const std::string said = SaveSaying();
    m_save_create = create;
    m_save_rename = renamer;
    m_save_reserve = reserve;
    return said;
}

// A file the player may write where the system refuses a temporary file
// beside it, or the rename over it, is written in place, without a word:
// a folder the player cannot write, every temporary name taken, a name
// too long to be given a temporary name, another user's file in a shared
// folder with the sticky bit (the rename refused); also through a link,
// to the link's target.
TEST_F(ConfigFile, FileWithoutATemporaryBesideItIsWrittenInPlace)
{
    struct
    {
        const char *name;
        WriterHooks hooks;
        std::string file;
        bool linked;
    } cases[] = {
        {"a folder the player cannot write", {FolderRefusesNewFiles}, "kestro-vark.cfg", false},
        {"every temporary name taken", {EveryNameTaken}, "kestro-vark.cfg", false},
        {"a name with no room for a temporary name", {}, std::string(250, 'k'), false},
        {"a shared folder with the sticky bit", {nullptr, RenameRefusedBySticky}, "kestro-vark.cfg", false},
        {"the rename refused to the file's owner", {nullptr, RenameRefusedToItsOwner}, "kestro-vark.cfg", false},
        {"through a link", {FolderRefusesNewFiles}, "kestro-vark.cfg", true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        kvtest::TempDir folder;
        const std::string file = WriteText(folder.File(c.file), "fov 100\n");
        const std::string path = c.linked ? dir.File("linked.cfg") : file;
        if (c.linked)
        {
            ASSERT_EQ(symlink(file.c_str(), path.c_str()), 0);
        }
        free(defaultfile);
        defaultfile = strdup(path.c_str());
        M_LoadDefaults();
        ASSERT_EQ(Num("fov"), 100);
        Num("fov") = 120;
        // Longer than what is written: the rest goes.
        WriteText(file, "fov 100\n" + std::string(200000, '#'));
        const std::string said = SaveSayingWith(c.hooks);
        EXPECT_EQ(said.find("Could not write"), std::string::npos) << said;
        const std::string written = ReadText(file);
        EXPECT_THAT(written, testing::ContainsRegex("\nfov +120\n"));
        EXPECT_EQ(written.find('#'), std::string::npos);
        EXPECT_EQ(Temporaries(folder.path), std::vector<std::string>{});
        if (c.linked)
        {
            struct stat st;
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            unlink(path.c_str());
        }
    }
}

// A full or failing file system never cuts the configuration: with no
// room (or quota, or descriptor) for the temporary file the file is not
// written in place, and where it must be written in place but the room
// for its new text cannot be had, it stays whole.  Either way it is told
// once and left as it was.
TEST_F(ConfigFile, AFullFileSystemLeavesTheFileWholeAndIsToldOnce)
{
    struct
    {
        const char *name;
        WriterHooks hooks;
        const char *reason;
    } cases[] = {
        {"no room for the temporary file", {CreateFindsNoRoom}, "No space left on device"},
        {"a quota reached", {CreateFindsQuotaReached}, "Disk quota exceeded"},
        {"no descriptor left", {CreateFindsNoDescriptor}, "Too many open files"},
        {"a folder the player cannot write, no room", {FolderRefusesNewFiles, nullptr, ReserveFindsNoRoom},
         "No space left on device"},
        {"a sticky folder, no room", {nullptr, RenameRefusedBySticky, ReserveFindsNoRoom}, "No space left on device"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Load("fov 100\n");
        const std::string old_text = ReadText(defaultfile);
        Num("fov") = 120;
        const std::string said = SaveSayingWith(c.hooks);
        EXPECT_EQ(kvtest::CountOf(said, "Could not write defaults to " + std::string(defaultfile) + ": " + c.reason +
                                            "\n" + std::string(defaultfile) + " left unchanged"),
                  1)
            << said;
        EXPECT_EQ(kvtest::CountOf(said, "Could not write"), 1) << said;
        EXPECT_EQ(ReadText(defaultfile), old_text);
        EXPECT_EQ(Temporaries(dir.path), std::vector<std::string>{});
    }
}

TEST_F(ConfigFile, SaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    Load("fov 100\n");
    Num("fov") = 120;
    M_SaveDefaults();
    EXPECT_EQ(Temporaries(dir.path), std::vector<std::string>{});
    EXPECT_NE(access(OldTemporary().c_str(), F_OK), 0);
    Load(ReadText(defaultfile).c_str());
    EXPECT_EQ(Num("fov"), 120);
}

// The write opens no file of the user's: not one of the name the
// configuration's temporary file once had (even a link to another file),
// not another file's leftover; only what a killed write of this file
// left goes.
TEST_F(ConfigFile, SaveKeepsTheUsersFilesNamedLikeTemporaries)
{
    const std::string dead = std::to_string(kvtest::DeadPid());
    const std::string precious = WriteText(dir.File("precious.txt"), "mine\n");
    const std::string pref = D_VarkPrefDir();
    const std::vector<std::string> users = {
        WriteText(dir.File("tmpkestro-vark.cfg"), "mine\n"),
        WriteText(dir.File("other.cfg.tmp" + dead + "-1"), "mine\n"),
        WriteText(dir.File("kestro-vark.cfg.tmp0" + dead + "-1"), "mine\n"),
        WriteText(pref + "/notes.cfg.tmp2025-1", "mine\n"),
    };
    const std::string linked = OldTemporary();
    ASSERT_EQ(symlink(precious.c_str(), linked.c_str()), 0);
    const std::string left = WriteText(dir.File("kestro-vark.cfg.tmp" + dead + "-1"), "fov 90\n");
    Load("fov 100\n");
    Num("fov") = 120;
    M_SaveDefaults();
    EXPECT_THAT(ReadText(defaultfile), testing::ContainsRegex("\nfov +120\n"));
    for (const std::string &user : users)
    {
        EXPECT_EQ(ReadText(user), "mine\n") << user;
    }
    EXPECT_EQ(ReadText(precious), "mine\n");
    struct stat st;
    EXPECT_EQ(lstat(linked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(lstat(left.c_str(), &st), 0);
    unlink(linked.c_str());
    for (const std::string &user : users)
    {
        unlink(user.c_str());
    }
}

TEST_F(ConfigFile, SymbolicLinkStaysALinkAndItsTargetReceivesTheChange)
{
    // Settings kept in a shared folder, linked from the configuration path.
    std::filesystem::create_directories(dir.File("shared"));
    WriteText(dir.File("shared/real.cfg"), "fov 100\n");
    const std::string link = dir.File("kestro-vark.cfg");
    ASSERT_EQ(symlink("shared/real.cfg", link.c_str()), 0);
    free(defaultfile);
    defaultfile = strdup(link.c_str());
    M_LoadDefaults();
    EXPECT_EQ(Num("fov"), 100);

    Num("fov") = 120;
    M_SaveDefaults();
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_THAT(ReadText(dir.File("shared/real.cfg")), testing::ContainsRegex("\nfov +120\n"));
    EXPECT_EQ(Temporaries(dir.File("shared")), std::vector<std::string>{});
}

// A file that cannot be written at all is told once, on the console; the
// exit goes on, and nothing is left beside it.
TEST_F(ConfigFile, FailedSaveIsToldOnceAndLeavesNoTemporaryFile)
{
    struct
    {
        const char *name;
        std::string path;
        const char *reason;
    } cases[] = {
        {"a folder", dir.File("folder.cfg"), "Is a directory"},
        {"in a missing folder", dir.File("missing/kestro-vark.cfg"), "No such file or directory"},
    };
    std::filesystem::create_directories(dir.File("folder.cfg"));
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Load("fov 100\n");
        free(defaultfile);
        defaultfile = strdup(c.path.c_str());
        const std::string said = SaveSaying();
        EXPECT_EQ(kvtest::CountOf(said, "Could not write defaults to " + c.path + ": " + c.reason), 1) << said;
        EXPECT_EQ(kvtest::CountOf(said, "Could not write"), 1) << said;
        EXPECT_EQ(Temporaries(dir.path), std::vector<std::string>{});
        EXPECT_NE(access(OldTemporary().c_str(), F_OK), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.cfg")));
}

// The game asked to quit writes its configuration as its exit's last file
// and ends with its own status: a -config file without room for a
// temporary name beside it is written in place, one in a missing folder is
// told once on the console.
TEST(ConfigAtExit, TheGameEndsWithItsStatusWhateverTheFilesWrite)
{
    kvtest::GameHome home;
    const std::string iwad =
        kvtest::WriteFile(home.dir.File("wads/vark2.wad"), kvtest::BuildBaseDataWad({kvtest::SquareRoomMap()}));
    const std::string long_name = WriteText(home.dir.File(std::string(250, 'k')), "fov 100\n");
    const std::string missing = home.dir.File("missing/kestro-vark.cfg");
    struct
    {
        const char *name;
        std::string config;
        int told; // "Could not write defaults" lines
    } cases[] = {
        {"no room for a temporary name", long_name, 0},
        {"a missing folder", missing, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const kvtest::ProcessResult r = kvtest::RunProcessUntil(
            {kvtest::BuildDir() + "/kestro-vark", "-nogui", "-nosound", "-verbose", "-iwad", iwad, "-config", c.config},
            home.env, "", "ResetResolution: ");
        ASSERT_TRUE(r.stopped) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const std::string said = r.out + r.err;
        EXPECT_EQ(kvtest::CountOf(said, "Could not write defaults to " + c.config), c.told) << said;
        EXPECT_EQ(kvtest::CountOf(said, "Could not write"), c.told) << said;
    }
    // The whole configuration, not the line it was given.
    const std::string written = ReadText(long_name);
    EXPECT_THAT(written, testing::ContainsRegex("\nfov +100\n"));
    EXPECT_GT(kvtest::CountOf(written, "\n"), 100);
}

TEST_F(ConfigFile, FifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string fifo = dir.File("fifo.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    free(defaultfile);
    defaultfile = strdup(fifo.c_str());
    EXPECT_EXIT(M_LoadDefaults(), testing::ExitedWithCode(255), fifo + " is not a regular file");
}

} // namespace
