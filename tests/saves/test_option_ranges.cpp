// The game options have one table of values: the configuration's limits are
// the table's, every reader (the configuration, the command line, a save, a
// demo's options block, a network game's settings) holds a number past an
// option's values to the same value, and the block's writer writes every
// option within its field.
#include <gtest/gtest.h>

#include <climits>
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
#include "support/test_env.h"

namespace
{

const game_option_t &OptionRow(const char *key)
{
    for (const game_option_t &row : game_options)
    {
        if (!std::strcmp(row.key, key))
        {
            return row;
        }
    }
    ADD_FAILURE() << "no option " << key;
    return game_options[0];
}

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

// A reader: the number the game takes for the option when the reader is
// given `value`, or nothing when the reader cannot carry that number.
using Reader = std::function<std::optional<int>(const game_option_t &, long long value)>;

std::optional<int> FromConfiguration(const game_option_t &row, long long value)
{
    default_t *entry = ConfigEntry(row.value);
    if (!entry || value < INT_MIN || value > INT_MAX)
    {
        return std::nullopt;
    }
    const int was = *entry->variable.i;
    M_ParseOption((std::string(entry->name) + " " + std::to_string(value)).c_str(), false);
    const int taken = *entry->variable.i;
    *entry->variable.i = was;
    return taken;
}

std::optional<int> FromCommandLine(const game_option_t &row, long long value)
{
    if (row.value == &dogs && value >= 0 && value <= INT_MAX)
    {
        kvtest::TempDir dir;
        kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", {'x'}}});
        kvtest::CommandLine line{"-complevel", "tvq21", "-dogs", std::to_string(value).c_str()};
        netgame = 0;
        startskill = SKILL_3;
        G_ReloadDefaults(0);
        W_ResetDirectory();
        return dogs;
    }
    // The monsters' switches stand somewhere on the line: at `value`.
    const char *name = row.value == &nomonsters ? "-nomonsters" : row.value == &respawnparm ? "-respawn"
                       : row.value == &fastparm ? "-fast" : nullptr;
    if (!name || value < 1 || value > 1000)
    {
        return std::nullopt;
    }
    std::vector<std::string> args(static_cast<size_t>(value - 1), "filler");
    args.push_back(name);
    kvtest::CommandLine line(args);
    D_ReadGameOptions();
    return *row.value;
}

std::optional<int> FromSave(const game_option_t &row, long long value)
{
    const std::string text = std::string("{\"") + row.key + "\": " + std::to_string(value) + "}";
    const json_t *object = JS_OpenString(text.c_str(), text.size());
    if (!object)
    {
        ADD_FAILURE() << text;
        return std::nullopt;
    }
    ReadOptionsJSON(object, true);
    JS_CloseOptions(-1);
    return *row.value;
}

// The offsets of the older layout (compatibility levels 203 to 220).
std::optional<int> FromDemoBlock(const game_option_t &row, long long value)
{
    const struct
    {
        const int *option;
        int offset, size;
    } fields[] = {{&monsters_remember, 0, 1}, {&respawnparm, 6, 1}, {&fastparm, 7, 1}, {&nomonsters, 8, 1},
                  {&dogs, 15, 1},             {&distfriend, 18, 2}};
    for (const auto &f : fields)
    {
        if (f.option == row.value && value >= 0 && value < (1ll << (8 * f.size)))
        {
            demo_version = 203;
            byte block[GAME_OPTION_SIZE] = {};
            G_WriteOptions(block);
            for (int i = 0; i < f.size; ++i)
            {
                block[f.offset + i] = static_cast<byte>(value >> (8 * (f.size - 1 - i)));
            }
            G_ReadOptions(block);
            return *row.value;
        }
    }
    return std::nullopt;
}

// A network game's settings as a game without a server agrees them: the
// switches of the monsters in numbers of their own, the other options in
// the options block.
std::optional<int> FromNetworkSettings(const game_option_t &row, long long value)
{
    if (value < INT_MIN || value > INT_MAX)
    {
        return std::nullopt;
    }
    *row.value = static_cast<int>(value);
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

// Each reader gives the game the same number for a number past an option's
// values, and tells of a number past the values of a counted option.
TEST(OptionRanges, EveryReaderHoldsAValuePastItsRangeTheSameWay)
{
    const OptionState state;
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    const struct
    {
        const char *name;
        Reader read;
        bool tells;
    } readers[] = {
        {"configuration", FromConfiguration, true}, {"command line", FromCommandLine, true},
        {"save", FromSave, true},                   {"demo block", FromDemoBlock, true},
        {"network settings", FromNetworkSettings, false},
    };
    const struct
    {
        const char *key;
        long long value;
        int held;
    } rows[] = {
        {"dogs", 5, 3},
        {"dogs", 255, 3},
        {"dogs", -2, 0},
        {"dogs", 1ll << 32, 3},
        {"distfriend", 1000, 999},
        {"distfriend", 0xFFFF, 999},
        {"distfriend", -1, 0},
        {"monsters_remember", 7, 1},
        {"monsters_remember", -1, 1},
        {"nomonsters", 256, 1},
        {"respawnparm", 300, 1},
        {"fastparm", 9, 1},
    };
    for (const auto &r : rows)
    {
        const game_option_t &row = OptionRow(r.key);
        const bool counted = !(row.low == 0 && row.high == 1);
        int carried = 0;
        for (const auto &reader : readers)
        {
            SCOPED_TRACE(std::string(reader.name) + ": " + r.key + " " + std::to_string(r.value));
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const std::optional<int> taken = reader.read(row, r.value);
            const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            if (!taken)
            {
                continue;
            }
            ++carried;
            EXPECT_EQ(*taken, r.held);
            const std::string line = " " + std::to_string(r.value) + " is held to " + std::to_string(r.held);
            EXPECT_EQ(said.find(line) != std::string::npos, counted && reader.tells) << said;
        }
        EXPECT_GE(carried, 1) << r.key << " " << r.value;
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
        EXPECT_EQ(distfriend, MAX_FRIEND_DISTANCE);
    }
}
