// The game options have one table of values: the configuration's limits are
// the table's, every reader a user writes to (the configuration, the command
// line) holds a number past an option's values to the same value, as what a
// game carries (a save, a demo's or a network game's block) does but for
// the friends' distance, which plays at its field's width; the block's
// writer writes every option within its field, and a save loads every
// value its writer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "core/m_hold.h"
#include "core/js_json.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "frame/m_settings.h"
#include "net/net_client.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/command_line.h"
#include "support/lump_directory.h"
#include "support/save_game.h"
#include "support/test_env.h"

namespace
{

// The configuration entry whose play value is the option, or null.
default_t *ConfigEntry(const int *option)
{
    if (!defaults)
    {
        M_InitConfig();
    }
    for (default_t *d = defaults; d->name; ++d)
    {
        if (d->kind == CFG_NUMBER && d->current.i == option)
        {
            return d;
        }
    }
    return nullptr;
}

// Every option, the compatibility state and the game flow values the
// readers below change, put back afterwards.
class OptionState
{
  public:
    OptionState()
    {
        for (const game_option_t &row : game_options)
        {
            values_.push_back(*row.value);
        }
        std::memcpy(comp_, comp, sizeof comp_);
    }
    ~OptionState()
    {
        for (size_t i = 0; i < values_.size(); ++i)
        {
            *game_options[i].value = values_[i];
        }
        std::memcpy(comp, comp_, sizeof comp_);
        demo_version = demo_version_;
        compatibility = compatibility_;
        strictmode = strictmode_;
        force_complevel = force_complevel_;
        startskill = static_cast<skill_t>(startskill_);
        deathmatch = deathmatch_;
        consoleplayer = consoleplayer_;
        netgame = netgame_;
        clnomonsters = clrespawnparm = clfastparm = 0;
    }

  private:
    std::vector<int> values_;
    int comp_[COMP_TOTAL];
    int demo_version_ = demo_version, compatibility_ = compatibility, strictmode_ = strictmode;
    int force_complevel_ = force_complevel, deathmatch_ = deathmatch, consoleplayer_ = consoleplayer;
    int netgame_ = netgame;
    int startskill_ = startskill;
};

// What a reader gave the game for a number written for an option: the
// value in effect afterwards and what was said; nothing when the reader
// cannot carry that number (a command-line switch stands at a place, a
// block's field holds a byte or two, the network settings an int).
struct Taken
{
    int value;
    std::string said;
};
using Reader = std::function<std::optional<int>(const game_option_t &, const std::string &written)>;

// The number as written, as every reader reads it.
number_read_t Number(const std::string &written)
{
    return M_ReadInteger(written, 10);
}

bool FitsInt(const number_read_t &n)
{
    return n.status == NUMBER_READ && n.value >= INT_MIN && n.value <= INT_MAX;
}

std::optional<int> FromConfiguration(const game_option_t &row, const std::string &written)
{
    default_t *entry = ConfigEntry(row.value);
    if (!entry)
    {
        return std::nullopt;
    }
    const int was = *entry->variable.i;
    M_ParseOption((std::string(entry->name) + " " + written).c_str(), false, "test.cfg");
    const int taken = *entry->variable.i;
    *entry->variable.i = was;
    free(entry->written);
    entry->written = nullptr;
    return taken;
}

std::optional<int> FromCommandLine(const game_option_t &row, const std::string &written)
{
    const number_read_t n = Number(written);
    // A parameter that begins with '-' is the next option, and one past 64
    // bits ends the start-up (the command line's own tests).
    if (row.value == &dogs && n.status == NUMBER_READ && n.value >= 0)
    {
        kvtest::TempDir dir;
        kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", {'x'}}});
        kvtest::CommandLine line{"-complevel", "tvq21", "-dogs", written.c_str()};
        netgame = 0;
        startskill = SKILL_3;
        G_ReloadDefaults(0);
        W_ResetDirectory();
        return dogs;
    }
    // The monsters' switches stand somewhere on the line: at `value`.
    const char *name = row.value == &nomonsters ? "-nomonsters" : row.value == &respawnparm ? "-respawn"
                       : row.value == &fastparm ? "-fast" : nullptr;
    if (!name || n.status != NUMBER_READ || n.value < 1 || n.value > 1000)
    {
        return std::nullopt;
    }
    std::vector<std::string> args(static_cast<size_t>(n.value - 1), "filler");
    args.push_back(name);
    kvtest::CommandLine line(args);
    D_ReadGameOptions();
    return *row.value;
}

// A save's "gameoptions" with the option as written: refused whole when it
// is no integer (the loader's check), the game's value staying.
std::optional<int> FromSave(const game_option_t &row, const std::string &written)
{
    std::string text = "{";
    for (const game_option_t &r : game_options)
    {
        text += std::string("\"") + r.key + "\": " + (&r == &row ? written : std::to_string(*r.value)) + ", ";
    }
    text += "\"rngseed\": 0";
    for (int i = 0; i < COMP_NUM_NAMED; ++i)
    {
        text += std::string(", \"") + comp_names[i] + "\": 0";
    }
    text += "}";
    const json_t *object = JS_OpenString(text.c_str(), text.size());
    if (!object)
    {
        ADD_FAILURE() << text;
        return std::nullopt;
    }
    const int was = *row.value;
    std::string error;
    if (G_CheckOptionsJSON(object, &error))
    {
        ReadOptionsJSON(object, "test.sav");
    }
    else
    {
        I_Printf(PRINT_WARNING, "test.sav: %s", error.c_str());
    }
    JS_CloseOptions(-1);
    const int taken = *row.value;
    *row.value = was;
    return taken;
}

// The fields of both layouts: the older (compatibility levels 203 to 220)
// and the newer.
struct BlockField
{
    const int *option;
    int offset, size;
};
constexpr BlockField a_fields[] = {
    {&monsters_remember, 0, 1}, {&variable_friction, 1, 1}, {&weapon_recoil, 2, 1},   {&allow_pushers, 3, 1},
    {&player_bobbing, 5, 1},    {&respawnparm, 6, 1},       {&fastparm, 7, 1},        {&nomonsters, 8, 1},
    {&demo_insurance, 9, 1},    {&monster_infighting, 14, 1}, {&dogs, 15, 1},         {&classic_bfg, 16, 1},
    {&distfriend, 18, 2},       {&monster_backing, 20, 1},  {&monster_avoid_hazards, 21, 1},
    {&monster_friction, 22, 1}, {&help_friends, 23, 1},     {&dog_jumping, 24, 1},    {&monkeys, 25, 1},
};
constexpr BlockField b_fields[] = {
    {&monsters_remember, 0, 1}, {&weapon_recoil, 1, 1},     {&player_bobbing, 2, 1},  {&respawnparm, 3, 1},
    {&fastparm, 4, 1},          {&nomonsters, 5, 1},        {&monster_infighting, 10, 1}, {&dogs, 11, 1},
    {&distfriend, 12, 2},       {&monster_backing, 14, 1},  {&monster_avoid_hazards, 15, 1},
    {&monster_friction, 16, 1}, {&help_friends, 17, 1},     {&dog_jumping, 18, 1},    {&monkeys, 19, 1},
};

template <size_t N>
std::optional<int> FromBlock(int version, const BlockField (&fields)[N], const game_option_t &row,
                             const std::string &written)
{
    const number_read_t n = Number(written);
    for (const BlockField &f : fields)
    {
        if (f.option == row.value && n.status == NUMBER_READ && n.value >= 0 && n.value < (1ll << (8 * f.size)))
        {
            demo_version = version;
            byte block[GAME_OPTION_SIZE] = {};
            G_WriteOptions(block);
            for (int i = 0; i < f.size; ++i)
            {
                block[f.offset + i] = static_cast<byte>(n.value >> (8 * (f.size - 1 - i)));
            }
            G_ReadGameOptions(block);
            return *row.value;
        }
    }
    return std::nullopt;
}

std::optional<int> FromDemoBlock(const game_option_t &row, const std::string &written)
{
    return FromBlock(203, a_fields, row, written);
}

std::optional<int> FromNewerDemoBlock(const game_option_t &row, const std::string &written)
{
    return FromBlock(221, b_fields, row, written);
}

// A network game's settings as a game without a server agrees them: the
// switches of the monsters in numbers of their own, the other options in
// the options block.
std::optional<int> FromNetworkSettings(const game_option_t &row, const std::string &written)
{
    const number_read_t n = Number(written);
    const bool carried =
        std::any_of(std::begin(b_fields), std::end(b_fields), [&](const BlockField &f) { return f.option == row.value; });
    if (!carried || !FitsInt(n))
    {
        return std::nullopt;
    }
    *row.value = static_cast<int>(n.value);
    demo_version = 221;
    D_CheckNetGame();
    return *row.value;
}

} // namespace

TEST(OptionRanges, TheConfigurationHoldsTheTablesValues)
{
    int bound = 0;
    for (const game_option_t &row : game_options)
    {
        const default_t *entry = ConfigEntry(row.value);
        if (!entry)
        {
            continue;
        }
        SCOPED_TRACE(row.key);
        ++bound;
        EXPECT_EQ(entry->min_value, row.low);
        EXPECT_EQ(entry->max_value, row.high);
        EXPECT_TRUE(entry->held) << entry->name;
    }
    EXPECT_GE(bound, 13);
}

// Every option through every reader that takes it, at the ends of its
// values and past them, past 32 bits and past 64: every reader holds a
// number past the option's values alike with one line naming it where it
// tells (a switch is on for any number but 0, silently), and refuses one
// past 64 bits with a line, the value staying; what a game carries (a
// save, a demo's or a network game's block) has the friends' distance at
// its field's width.
TEST(OptionRanges, EveryReaderHoldsAValuePastItsRangeTheSameWay)
{
    const OptionState state;
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    const struct
    {
        const char *name;
        Reader read;
        bool recorded; // what a game carries, rather than what a user set
        bool tells;    // says what it holds (the network's writer holds first)
    } readers[] = {
        {"configuration", FromConfiguration, false, true},
        {"command line", FromCommandLine, false, true},
        {"save", FromSave, true, true},
        {"demo block", FromDemoBlock, true, true},
        {"newer demo block", FromNewerDemoBlock, true, true},
        {"network settings", FromNetworkSettings, true, false},
    };
    std::vector<bool> reader_carried(std::size(readers), false);
    for (const game_option_t &row : game_options)
    {
        const bool counted = !(row.low == 0 && row.high == 1);
        std::vector<std::string> values = {"-1", "0", "4294967296", "4294967297", "1099511627776",
                                           "18446744073709551619"};
        for (long long v : {row.low - 1ll, 0ll + row.low, 0ll + row.high, row.high + 1ll, 1000ll, 65535ll})
        {
            values.push_back(std::to_string(v));
        }
        bool carried = false;
        for (size_t r = 0; r < std::size(readers); ++r)
        {
            const auto &reader = readers[r];
            for (const std::string &written : values)
            {
                SCOPED_TRACE(std::string(reader.name) + ": " + row.key + " " + written);
                const number_read_t n = Number(written);
                const int before = *row.value;
                testing::internal::CaptureStdout();
                testing::internal::CaptureStderr();
                const std::optional<int> taken = reader.read(row, written);
                const std::string said =
                    testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
                if (!taken)
                {
                    continue;
                }
                carried = true;
                reader_carried[r] = true;
                const bool recorded_width = reader.recorded && row.value == &distfriend;
                int expected;
                bool line;
                if (n.status != NUMBER_READ)
                {
                    expected = before; // refused: the value stays
                    line = true;
                }
                else if (!counted)
                {
                    expected = n.value != 0;
                    line = false;
                }
                else if (recorded_width)
                {
                    expected = static_cast<int>(std::clamp<int64_t>(n.value, 0, 0xFFFF));
                    line = reader.tells && (n.value < 0 || n.value > 0xFFFF);
                }
                else
                {
                    expected = static_cast<int>(std::clamp<int64_t>(n.value, row.low, row.high));
                    line = reader.tells && (n.value < row.low || n.value > row.high);
                }
                EXPECT_EQ(*taken, expected);
                // One line naming the number as written, or none.
                const auto count = [&](const std::string &needle) {
                    int found = 0;
                    for (size_t at = said.find(needle); at != std::string::npos; at = said.find(needle, at + 1))
                    {
                        ++found;
                    }
                    return found;
                };
                EXPECT_EQ(count(" " + written + " is ") +
                              count("gameoptions." + std::string(row.key) + ": not an integer"),
                          line ? 1 : 0)
                    << said;
            }
        }
        EXPECT_TRUE(carried) << row.key << " has no reader";
    }
    for (size_t r = 0; r < std::size(readers); ++r)
    {
        EXPECT_TRUE(reader_carried[r]) << readers[r].name << " carries no option of the table";
    }
    verbosity = was;
}

// Whatever the options hold, the block carries each within its field: a
// switch of 256 comes back on, not off.
TEST(OptionRanges, TheBlockCarriesEveryOptionWithinItsField)
{
    const OptionState state;
    for (int version : {203, 221})
    {
        SCOPED_TRACE(version);
        demo_version = version;
        for (const game_option_t &row : game_options)
        {
            *row.value = row.high == 1 ? 256 : row.high + 1000;
        }
        beta_emulation = 0; // played back only with -beta
        byte block[GAME_OPTION_SIZE];
        G_WriteOptions(block);
        G_ReadGameOptions(block);
        EXPECT_EQ(monsters_remember, 1);
        EXPECT_EQ(nomonsters, 1);
        EXPECT_EQ(respawnparm, 1);
        EXPECT_EQ(fastparm, 1);
        EXPECT_EQ(dogs, MAX_HELPER_DOGS);
        // Recorded at the full width of its field.
        EXPECT_EQ(distfriend, MAX_FRIEND_DISTANCE + 1000);
    }
}

// Every value the save's writer writes for a game option loads back to the
// same value: one save with every option at its lowest, one at the most a
// user sets, one at the most a game carries (a friends' distance a
// recording gave), with the compatibility switches and the random seed at
// their ends as well.
TEST(OptionRanges, ASaveLoadsEveryOptionValueItsWriterWrites)
{
    kvtest::SaveGame game;
    const OptionState state;
    const struct
    {
        const char *what;
        int (*value)(const game_option_t &);
        int comp;
        uint64_t seed;
    } sets[] = {
        {"lowest", [](const game_option_t &row) { return row.low; }, COMP_LOW, 0},
        {"most a user sets", [](const game_option_t &row) { return row.high; }, 0, 1},
        {"most a game carries", [](const game_option_t &row) { return row.carried_high; }, COMP_HIGH, UINT64_MAX},
    };
    for (const auto &set : sets)
    {
        SCOPED_TRACE(set.what);
        for (const game_option_t &row : game_options)
        {
            *row.value = set.value(row);
        }
        std::fill(comp, comp + COMP_NUM_NAMED, set.comp);
        rngseed = set.seed;
        std::remove(game.path.c_str());
        game.Save();
        ASSERT_FALSE(game.file.empty()) << "the writer refused the save";
        // The game goes on with other values; the load brings back the saved.
        for (const game_option_t &row : game_options)
        {
            *row.value = set.value(row) == row.low ? row.carried_high : row.low;
        }
        std::fill(comp, comp + COMP_NUM_NAMED, set.comp == 0 ? 1 : 0);
        rngseed = ~set.seed;
        ASSERT_EQ(game.Load(game.file), 1) << kvtest::SaveGame::Prompt();
        for (const game_option_t &row : game_options)
        {
            EXPECT_EQ(*row.value, set.value(row)) << row.key;
        }
        for (int i = 0; i < COMP_NUM_NAMED; ++i)
        {
            EXPECT_EQ(comp[i], set.comp) << comp_names[i];
        }
        EXPECT_EQ(rngseed, set.seed);
    }
}
