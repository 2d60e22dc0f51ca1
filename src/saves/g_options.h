// The options block: the fixed binary record of the game options that change
// how a game plays (monster behaviour, friends and dogs, the random seed and
// the compatibility switches), as carried by demo headers, network game
// settings and older binary saves; and the one table of those options with
// the values the game gives each, which every reader (the configuration, the
// command line, a save, a demo's or a network game's block) holds them to
// and every writer writes within; but a block, being a recording, carries
// the friends' distance at the full width of its field, and a save writes
// and loads it so.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/kv_types.h"

// A game option: its key in a save's "gameoptions" object, its variable,
// the values a user gives it (the configuration, the command line) and the
// greatest value a game carries: what a recording (a demo's or a network
// host's options block) may give it, which a save writes and loads back.
// That is `high` but for the friends' distance, which plays at the width
// of its field (RECORDED_DISTFRIEND_HIGH).
struct game_option_t
{
    const char *key;
    int *value;
    int low, high;
    int carried_high;
};
// The options in the order of "gameoptions", but for the random seed (any
// 64-bit value), which sits after the first GAME_OPTIONS_BEFORE_SEED, and
// the named compatibility switches, which follow the last and each take
// COMP_LOW .. COMP_HIGH (-1 is the vanilla level's "on").
extern const std::span<const game_option_t> game_options;
constexpr size_t GAME_OPTIONS_BEFORE_SEED = 9;
constexpr int COMP_LOW = -1;
constexpr int COMP_HIGH = 1;
// The greatest friends' distance an options block carries: a recording
// plays with any distance its field holds, past what a user may set.
constexpr int RECORDED_DISTFRIEND_HIGH = 0xffff;

// The option's row (null for a variable that is no game option).
const game_option_t *G_OptionRow(const int *option);
// A number a game carries for an option (a save's, an options block's), as
// the game plays it: a switch (0 to 1) is on for any number but 0, as the
// game tests it; another option is held to low .. carried_high.
int G_HeldCarriedOption(const game_option_t &row, long long value);
// Sets the option from a number read for it where a user gives it (the
// command line, a demo header's switches), held as above; a number outside
// its values is told in one line naming `source` and the number as
// `written` there (the value when empty); none when source is null.  A
// variable that is no game option is a fatal error.
void G_TakeOption(int *option, long long value, const char *source, std::string_view written = {});
// The same for a number a game carries (a save, an options block), held
// as G_HeldCarriedOption holds it.
void G_TakeCarriedOption(const game_option_t &row, long long value, const char *source);
// A number read for a compatibility switch as the game plays it: 0 is off,
// any other number on (-1, every bit set, at the vanilla level).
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
