// The options block: the fixed binary record of the game options that change
// how a game plays (monster behaviour, friends and dogs, the random seed and
// the compatibility switches), as carried by demo headers, network game
// settings and older binary saves; and the table of those options with the
// values the game gives each, which the block's readers, the command line
// and a save's writer, reader and check all hold them to.
#pragma once

#include <cstddef>
#include <span>

#include "core/kv_types.h"

// A game option: its key in a save's "gameoptions" object, its variable and
// the values the game gives it.
struct game_option_t
{
    const char *key;
    int *value;
    int low, high;
};
// The options in the order of "gameoptions", but for the random seed (any
// 64-bit value), which sits after the first GAME_OPTIONS_BEFORE_SEED, and
// the named compatibility switches, which follow the last and each take
// COMP_LOW .. COMP_HIGH (-1 is the vanilla level's "on").
extern const std::span<const game_option_t> game_options;
constexpr size_t GAME_OPTIONS_BEFORE_SEED = 9;
constexpr int COMP_LOW = -1;
constexpr int COMP_HIGH = 1;

// The option's row (null for a variable that is no game option).
const game_option_t *G_OptionRow(const int *option);
// A number read for an option (from a block, the command line) as the game
// plays it: held to the option's values.  A switch is on for any number
// but 0, and more helper dogs than the player starts that take them are
// all of those starts.
int G_HeldOption(const game_option_t &row, long long value);
// A number read for a compatibility switch as the game plays it.
int G_HeldComp(long long value);

// Size of the older layout (compatibility levels up to 220), and the most any
// layout takes: callers provide at least this much room to the writer.
constexpr int GAME_OPTION_SIZE = 64;

// Bytes before the switches in the newer layout (levels above 220), and the
// number of switches it is written with.
constexpr int TVQ21_OPTION_HEADER = 21;
constexpr int TVQ21_OPTION_COMPS = 25;

// Writes the block of the current demo_version and returns the byte just
// past it (64 bytes up to level 220, 46 above).
byte *G_WriteOptions(byte *options);

// Reads the older 64-byte layout, following demo_version (set by the caller
// first); returns options + 64.  Neither reader checks the length: the
// caller makes sure the whole block is present.
const byte *G_ReadOptions(const byte *options);

// Reads the newer layout; returns options + 21 + n, n being byte 20.
const byte *G_ReadOptionsTVQ21(const byte *options);

// Reads the layout G_WriteOptions writes at the current demo_version.
const byte *G_ReadGameOptions(const byte *options);
