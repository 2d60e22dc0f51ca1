// Reading demo headers: every header form a demo may start with (the
// oldest 7-byte form, the 13-byte form, the 109-byte forms with the older
// options block, the newer 90-byte form and the extended prefix), checked
// against the demo's length, the versions whose game is defined and the
// ranges of its fields before anything of the game is touched; a demo whose
// console player is not in its game is refused, since the game is seen
// through that player's body.  The parse itself changes no global; applying
// a parsed header does.
#pragma once

#include <cstddef>
#include <vector>

#include "core/d_ticcmd.h"
#include "core/kv_types.h"

// The end of the tic records.
constexpr byte DEMOMARKER = 0x80;

typedef enum
{
    DEMO_HEADER_OK,
    DEMO_HEADER_SHORT,         // fewer than 13 bytes
    DEMO_HEADER_SIGNATURE,     // extended form with an unknown signature
    DEMO_HEADER_EXTENDED,      // extended form with unknown fields
    DEMO_HEADER_UNKNOWN,       // a version whose game is not defined
    DEMO_HEADER_INVALID,       // fields out of range, the data ends inside the header,
                               // or the console player is not in the game
    DEMO_HEADER_OPTIONS,       // more compatibility switches than known
    DEMO_HEADER_BETA,          // beta emulation without -beta
} demo_header_result_t;

// Whether a demo version is one whose game this program defines: the
// oldest form (whose first byte is the skill), the vanilla versions 104-109
// and 111 (long tics), the older forms 200-203, and 221 and 224.  Any other
// version would play at a compatibility level that does not exist; demos
// and saved games of one are refused.
bool G_DemoVersionDefined(int version);

// A demo's header as read.
typedef struct
{
    int version;
    int longtics;
    int compatibility;      // -1: the vanilla generation (every switch on)
    int skill, episode, map, deathmatch, consoleplayer;
    int respawnparm, fastparm, nomonsters;   // only the 100-199 forms carry them
    int playeringame[4];
    size_t options;         // offset of the options block, or 0 when none
    int reread_options;     // read the block again once the game has started
    size_t tics;            // offset of the first tic record
    int totaltics;          // whole tics before the end marker or the data's end
} demo_header_t;

// Parses the header of a demo of length bytes; beta_allowed tells whether
// "-beta" was given.  On failure text holds the warning to show, naming the
// demo (name is its file or lump name) and saying what is wrong.
demo_header_result_t G_ParseDemoHeader(const byte *data, size_t length, int beta_allowed, const char *name,
                                       demo_header_t *header, char *text, size_t text_size);

// Bytes of one player's tic record.
inline int G_DemoRecordSize(int long_tics)
{
    return long_tics ? 5 : 4;
}

// The data file written behind a demo's end marker: a PWAD of the
// program's name and version (PORTNAME) and the command line that replays
// the game (CMDLINE).
std::vector<byte> G_DemoFooter(void);

// Run on a fatal signal while recording: writes the demo with
// async-signal-safe calls only, from the buffer, file names and trailing
// data file prepared while the game ran.
void G_WriteDemoOnSignal(void);

// The demo's last tic of playback, for tests: the ticcmd that met the end
// marker (null when none).
extern ticcmd_t *last_cmd;
