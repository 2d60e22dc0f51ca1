// The options block: the fixed binary record of the game options that change
// how a game plays (monster behaviour, friends and dogs, the random seed and
// the compatibility switches), as carried by demo headers, network game
// settings and older binary saves.
#pragma once

#include "core/kv_types.h"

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
