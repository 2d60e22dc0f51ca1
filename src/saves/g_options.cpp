// Writing and reading the options block.  Two layouts exist, chosen by the
// compatibility level: a 64-byte one for levels up to 220 and a shorter one
// with a counted list of switches above.  Reading a block written at the same
// level restores the same option values, which keeps demos and network games
// in step; switches a generation did not know get that generation's values.
// Every byte goes into its option through the option's row, so a block
// gives the game only values it could set itself (a switch's byte of 7 is
// on, as the game plays it), but for the friends' distance, which plays as
// recorded at the width of its field.

#include "saves/g_options.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "actors/p_inter.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_config.h"
#include "core/m_hold.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "world/p_setup.h"

namespace
{

// Switches are 0 or 1; the monsters' and items' switches of the command line
// are on wherever they stand on it.  Up to MAX_HELPER_DOGS helper dogs take
// the free player starts, and friends keep at most MAX_FRIEND_DISTANCE
// apart, as the configuration has them.
constexpr int ON = 1;
constexpr game_option_t option_rows[] = {
    {"monsters_remember", &monsters_remember, 0, ON, ON},
    {"variable_friction", &variable_friction, 0, ON, ON},
    {"weapon_recoil", &weapon_recoil, 0, ON, ON},
    {"allow_pushers", &allow_pushers, 0, ON, ON},
    {"player_bobbing", &player_bobbing, 0, ON, ON},
    {"respawnparm", &respawnparm, 0, ON, ON},
    {"fastparm", &fastparm, 0, ON, ON},
    {"nomonsters", &nomonsters, 0, ON, ON},
    {"demo_insurance", &demo_insurance, 0, ON, ON},
    {"monster_infighting", &monster_infighting, 0, ON, ON},
    {"dogs", &dogs, 0, MAX_HELPER_DOGS, MAX_HELPER_DOGS},
    {"classic_bfg", &classic_bfg, 0, ON, ON},
    {"beta_emulation", &beta_emulation, 0, ON, ON},
    {"distfriend", &distfriend, 0, MAX_FRIEND_DISTANCE, RECORDED_DISTFRIEND_HIGH},
    {"monster_backing", &monster_backing, 0, ON, ON},
    {"monster_avoid_hazards", &monster_avoid_hazards, 0, ON, ON},
    {"monster_friction", &monster_friction, 0, ON, ON},
    {"help_friends", &help_friends, 0, ON, ON},
    {"dog_jumping", &dog_jumping, 0, ON, ON},
    {"monkeys", &monkeys, 0, ON, ON},
};
static_assert(std::string_view(option_rows[GAME_OPTIONS_BEFORE_SEED - 1].key) == "demo_insurance");

// The row of a key (the block's fields name theirs, so that the compiler
// checks each against the table).
constexpr const game_option_t *RowOf(std::string_view key)
{
    for (const game_option_t &row : option_rows)
    {
        if (row.key == key)
        {
            return &row;
        }
    }
    return nullptr;
}

// A field of the block: its offset and the option it carries, whose values
// all fit it.
struct ByteField
{
    int offset;
    const game_option_t *row;
};
constexpr ByteField Field(int offset, std::string_view key)
{
    return {offset, RowOf(key)};
}
template <size_t N> constexpr bool FitBytes(const ByteField (&fields)[N])
{
    for (const ByteField &f : fields)
    {
        if (!f.row || f.row->low < 0 || f.row->carried_high > 0xff)
        {
            return false;
        }
    }
    return true;
}
// The friends' distance is carried at the full width of its field: a block
// is a recording (a demo, a host's settings) that may come from another
// program or an older game with any distance the field holds, and it plays
// as recorded.  What a user sets is held to the option's row elsewhere.
constexpr const game_option_t *DISTFRIEND = RowOf("distfriend");
static_assert(RowOf("distfriend") != nullptr);
static_assert(DISTFRIEND->high <= DISTFRIEND->carried_high && DISTFRIEND->carried_high <= 0xffff);

// The older layout (64 bytes): the fields every generation reads, then the
// monster and friend fields of the 203-220 generation.
constexpr ByteField a_head[] = {
    Field(0, "monsters_remember"), Field(1, "variable_friction"), Field(2, "weapon_recoil"),
    Field(3, "allow_pushers"),     Field(5, "player_bobbing"),    Field(6, "respawnparm"),
    Field(7, "fastparm"),          Field(8, "nomonsters"),        Field(9, "demo_insurance"),
};
constexpr ByteField a_monsters[] = {
    Field(14, "monster_infighting"), Field(15, "dogs"), Field(16, "classic_bfg"), Field(17, "beta_emulation"),
};
constexpr ByteField a_friends[] = {
    Field(20, "monster_backing"), Field(21, "monster_avoid_hazards"), Field(22, "monster_friction"),
    Field(23, "help_friends"),    Field(24, "dog_jumping"),           Field(25, "monkeys"),
};
static_assert(FitBytes(a_head) && FitBytes(a_monsters) && FitBytes(a_friends));
constexpr int A_SEED = 10;
constexpr int A_DISTFRIEND = 18;
constexpr int A_COMP = 26;

// The newer layout: 21 bytes and the counted switches.
constexpr ByteField b_fields[] = {
    Field(0, "monsters_remember"),      Field(1, "weapon_recoil"),         Field(2, "player_bobbing"),
    Field(3, "respawnparm"),            Field(4, "fastparm"),              Field(5, "nomonsters"),
    Field(10, "monster_infighting"),    Field(11, "dogs"),                 Field(14, "monster_backing"),
    Field(15, "monster_avoid_hazards"), Field(16, "monster_friction"),     Field(17, "help_friends"),
    Field(18, "dog_jumping"),           Field(19, "monkeys"),
};
static_assert(FitBytes(b_fields));
constexpr int B_SEED = 6;
constexpr int B_DISTFRIEND = 12;
constexpr int B_COUNT = 20;

// An option as its field carries it: held to the values a game carries,
// which the field takes whole.
int Carried(const game_option_t &row)
{
    return G_HeldCarriedOption(row, *row.value);
}

template <size_t N> void PutFields(byte *block, const ByteField (&fields)[N])
{
    for (const ByteField &f : fields)
    {
        block[f.offset] = static_cast<byte>(Carried(*f.row));
    }
}

// A block is read for a demo, a network game or an older save alike.
constexpr const char *BLOCK = "options block";

template <size_t N> void GetFields(const byte *block, const ByteField (&fields)[N])
{
    for (const ByteField &f : fields)
    {
        G_TakeCarriedOption(*f.row, block[f.offset], BLOCK);
    }
}

void SetComp(int i, int value)
{
    comp[i] = G_HeldComp(value);
}

void PutInt32BE(byte *p, uint32_t value)
{
    p[0] = static_cast<byte>(value >> 24);
    p[1] = static_cast<byte>(value >> 16);
    p[2] = static_cast<byte>(value >> 8);
    p[3] = static_cast<byte>(value);
}

void PutInt16BE(byte *p, int value)
{
    p[0] = static_cast<byte>((static_cast<unsigned>(value) >> 8) & 0xffu);
    p[1] = static_cast<byte>(static_cast<unsigned>(value) & 0xffu);
}

uint32_t GetInt32BE(const byte *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int GetInt16BE(const byte *p)
{
    return (int(p[0]) << 8) | int(p[1]);
}

// The switches as 0 or 1.
void PutComps(byte *p, int count)
{
    for (int i = 0; i < count; i++)
    {
        p[i] = comp[i] != 0;
    }
}

} // namespace

byte *G_WriteOptions(byte *options)
{
    if (demo_version > 220)
    {
        const int size = TVQ21_OPTION_HEADER + TVQ21_OPTION_COMPS;
        std::memset(options, 0, size);
        PutFields(options, b_fields);
        PutInt32BE(options + B_SEED, static_cast<uint32_t>(rngseed));
        PutInt16BE(options + B_DISTFRIEND, Carried(*DISTFRIEND));
        options[B_COUNT] = TVQ21_OPTION_COMPS;
        PutComps(options + TVQ21_OPTION_HEADER, TVQ21_OPTION_COMPS);
        return options + size;
    }
    std::memset(options, 0, GAME_OPTION_SIZE);
    PutFields(options, a_head);
    PutInt32BE(options + A_SEED, static_cast<uint32_t>(rngseed));
    PutFields(options, a_monsters);
    PutInt16BE(options + A_DISTFRIEND, Carried(*DISTFRIEND));
    PutFields(options, a_friends);
    PutComps(options + A_COMP, COMP_TOTAL);
    return options + GAME_OPTION_SIZE;
}

const byte *G_ReadOptions(const byte *options)
{
    GetFields(options, a_head);
    rngseed = GetInt32BE(options + A_SEED);

    if (demo_version < 203)
    {
        // The oldest generation carried nothing more: its switches follow the
        // header's compatibility flag and the monster options are fixed.
        for (int i = 0; i < COMP_TOTAL; i++)
        {
            SetComp(i, compatibility);
        }
        if (demo_version == 201 || demo_version == 202)
        {
            comp[comp_telefrag] = 1;
            comp[comp_dropoff] = 0;
            comp[comp_falloff] = 1;
            comp[comp_skymap] = 1;
            comp[comp_pursuit] = 1;
            comp[comp_staylift] = 1;
            comp[comp_zombie] = 1;
            comp[comp_infcheat] = 1;
            comp[comp_respawn] = 1;
            comp[comp_soul] = 1;
            comp[comp_ledgeblock] = 0;
            comp[comp_friendlyspawn] = 1;
            comp[comp_voodooscroller] = 0;
            comp[comp_reservedlineflag] = 0;
        }
        for (const ByteField &f : a_monsters)
        {
            *f.row->value = 0;
        }
        for (const ByteField &f : a_friends)
        {
            *f.row->value = 0;
        }
        monster_infighting = 1;
        return options + GAME_OPTION_SIZE;
    }

    GetFields(options, a_monsters);
    if (beta_emulation && !M_CheckParm("-beta"))
    {
        I_Error("The -beta option is required to play back beta emulation demos");
    }
    G_TakeCarriedOption(*DISTFRIEND, GetInt16BE(options + A_DISTFRIEND), BLOCK);
    GetFields(options, a_friends);
    for (int i = 0; i < COMP_TOTAL; i++)
    {
        SetComp(i, options[A_COMP + i]);
    }
    // Switches that came after this generation.
    frame_hooks.force_older_comp_switches();
    return options + GAME_OPTION_SIZE;
}

const byte *G_ReadOptionsTVQ21(const byte *options)
{
    // Not carried by this layout.
    variable_friction = 1;
    allow_pushers = 1;
    demo_insurance = 0;
    classic_bfg = 0;
    beta_emulation = 0;

    GetFields(options, b_fields);
    rngseed = GetInt32BE(options + B_SEED);
    G_TakeCarriedOption(*DISTFRIEND, GetInt16BE(options + B_DISTFRIEND), BLOCK);

    const int count = options[B_COUNT];
    if (count > TVQ21_OPTION_COMPS)
    {
        I_Error("Encountered unknown tvq21 compatibility options!");
    }
    for (int i = 0; i < count; i++)
    {
        SetComp(i, options[TVQ21_OPTION_HEADER + i]);
    }
    // Switches the writer did not know yet.
    if (count <= comp_friendlyspawn)
    {
        comp[comp_voodooscroller] = 1;
        comp[comp_reservedlineflag] = 0;
    }
    else if (count == comp_voodooscroller)
    {
        comp[comp_reservedlineflag] = 0;
    }
    return options + TVQ21_OPTION_HEADER + count;
}

const byte *G_ReadGameOptions(const byte *options)
{
    return demo_version <= 220 ? G_ReadOptions(options) : G_ReadOptionsTVQ21(options);
}

const std::span<const game_option_t> game_options = option_rows;

const game_option_t *G_OptionRow(const int *option)
{
    for (const game_option_t &row : option_rows)
    {
        if (row.value == option)
        {
            return &row;
        }
    }
    return nullptr;
}

int G_HeldCarriedOption(const game_option_t &row, long long value)
{
    return M_HoldNumber(row.low, row.carried_high, value).value;
}

namespace
{

// Sets the option to the number held to low .. high, telling a number
// outside in one line naming source (none when null).
void Take(const game_option_t &row, long long value, int high, const char *source, std::string_view written)
{
    const held_number_t held = M_HoldNumber(row.low, high, value);
    if (held.past && source)
    {
        M_HoldInteger(source, row.key, written, value, row.low, high);
    }
    *row.value = held.value;
}

} // namespace

void G_TakeOption(int *option, long long value, const char *source, std::string_view written)
{
    const game_option_t *row = G_OptionRow(option);
    if (!row)
    {
        I_Error("G_TakeOption: %s sets a variable that is no game option", source ? source : "a reader");
    }
    Take(*row, value, row->high, source, written);
}

void G_TakeCarriedOption(const game_option_t &row, long long value, const char *source)
{
    Take(row, value, row.carried_high, source, {});
}

int G_HeldComp(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, COMP_LOW, COMP_HIGH));
}
