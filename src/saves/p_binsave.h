// The older binary saves: a packed image of the game and the level written
// by earlier generations of the program.  This program only reads them.
// Reading is split in two: a parsing pass over the raw bytes that checks
// every read, count and index against the file's length and the level it
// will go into, and every value against the range its field's row in the
// JSON archive's tables gives it (each value is read by its row), and keeps
// the values in plain records, and the applying step in the loader, which
// trusts what the parse accepted.  A file the parse refuses changes nothing
// of the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kv_types.h"
#include "saves/p_archive_tables.h"

// The version table of the 16-byte string at offset 24; -1 when unknown.
int P_BinaryVersion(const byte *data, size_t length);

// The header of a binary save, enough to decide on the prompts.
typedef struct
{
    int version;            // saveg_compat of the file (-1 read like 0)
    int demo_version;
    int compatibility, skill, episode, map;
    uint64_t signature;
    std::string wadfiles;   // the stored data-file list
    int playeringame[4];
    int zomusnum;
    size_t options;         // offset of the options block
    size_t options_size;
    bool beta;              // the options ask for beta emulation
    int32_t leveltime;
    int basetic;
    size_t body;            // offset of the first player record's pad
} binsave_header_t;

// Reads the header; false with the reason when the file ends inside it,
// its options block is malformed or a value lies outside its row.
bool P_ReadBinaryHeader(const byte *data, size_t length, int version, binsave_header_t *header, std::string *error);

typedef struct
{
    int32_t state, tics, sx, sy, sx2, sy2, dy, wix, wiy, sxf, syf;
    bool has_sf;
} binsave_psprite_t;

typedef struct
{
    int32_t playerstate;
    int8_t forwardmove, sidemove;
    int16_t angleturn, consistancy;
    uint8_t chatchar, buttons;
    int32_t viewz, viewheight, deltaviewheight, bob, momx, momy, health, armorpoints, armortype;
    int32_t powers[6], cards[6], backpack, frags[4], readyweapon, pendingweapon;
    int32_t weaponowned[9], ammo[4], maxammo[4];
    int32_t attackdown, usedown, cheats, refire, killcount, itemcount, secretcount;
    int32_t damagecount, bonuscount, extralight, fixedcolormap, colormap;
    binsave_psprite_t psprites[2];
    int32_t didsecret, oldviewz, pitch, oldpitch, slope, maxkilldiscount;
    std::vector<int32_t> visited;   // episode, map pairs
    int32_t jumptics, crouchoffset, lastweapon;
} binsave_player_t;

typedef struct
{
    int32_t floorheight, ceilingheight;
    int16_t floorpic, ceilingpic, lightlevel, special, tag;
} binsave_sector_t;

typedef struct
{
    int32_t textureoffset, rowoffset;
    int16_t toptexture, bottomtexture, midtexture;
} binsave_side_t;

typedef struct
{
    int16_t flags, special, tag;
    binsave_side_t sides[2];
} binsave_line_t;

// One thing record; fields missing from the file's version hold the
// defaults the loader applies (see P_ParseBinarySave).
typedef struct
{
    int32_t x, y, z, angle, sprite, frame;
    int32_t floorz, ceilingz, dropoffz, radius, height, momx, momy, momz, validcount, type;
    int32_t tics, state, flags, flags2, intflags, health;
    int16_t movedir, movecount, strafecount;
    int32_t target;
    int16_t reactiontime, threshold, pursuecount, gear;
    int32_t player;
    int16_t lastlook;
    int16_t spawn[5];   // x, y, angle, type, options
    int32_t tracer, lastenemy, above_thing, below_thing;
    int32_t friction, movefactor;
    int32_t interp, oldx, oldy, oldz, oldangle, bloodcolor;
    int32_t altsprite, altframe, altstate, alttics, isvisual;
    int gentranmap_pct;
    bool has_flags2;
} binsave_thing_t;

// One special record: its class byte and its fields after the thinker
// header, each widened to 32 bits in stored order (the 2 unused bytes after
// a texture are not kept); `function` is the stored thinker function value.
typedef struct
{
    int cls;
    int32_t function;
    std::vector<int32_t> fields;
} binsave_special_t;

typedef struct
{
    int64_t x, y;
    int32_t colour;
} binsave_mark_t;

// Trailing fields; `have` counts how many of the groups were present, in
// their stored order (0 none .. 9 all, by version).
typedef struct
{
    int32_t totalleveltimes;
    bool has_totalleveltimes;
    char music[9];
    bool has_music;
    int32_t kill_requirement;
    bool has_kill_requirement;
    int32_t milestones;
    bool has_milestones;
    int32_t custom_skill[10];
    int custom_skill_count;   // 0, 9 or 10
    int32_t loadout[24];
    int loadout_count;        // entries read, 0 .. 24
} binsave_trailer_t;

// The shape of the level the save is read into.
typedef struct
{
    int numsectors;
    std::vector<uint8_t> line_sides;   // per line: bit 0 front side, bit 1 back side
    int numlines, numsides;
    int num_states, num_altstates, num_mobj_types, num_textures;
} binsave_level_t;

typedef struct
{
    binsave_header_t header;
    bool present[4];
    binsave_player_t players[4];
    std::vector<binsave_sector_t> sectors;
    std::vector<binsave_line_t> lines;
    int32_t brain[2];
    std::vector<binsave_thing_t> things;
    std::vector<int32_t> soundtargets;
    std::vector<binsave_special_t> specials;
    int32_t seeds[62];
    int32_t rndindex, prndindex;
    int32_t automapactive, viewactive, followplayer, automap_grid;
    std::vector<binsave_mark_t> marks;
    binsave_trailer_t trailer;
} binsave_t;

// Where a value of the file lies: its row in the archive's tables, its
// offset, and how it is stored.
typedef struct
{
    const archive_field_t *row;
    size_t offset;
    uint8_t width;   // bytes: 1, 2 or 4
    bool is_signed;
} binsave_field_t;

// Parses the whole file against the level; false with the reason ("Bad
// savegame" for a wrong end marker, "Unknown tclass %i in savegame" for an
// unknown class byte, a truncation or an index out of range named plainly,
// a value outside its row's range with the field).  Every value the file
// holds is read under its row in the archive's tables (a row the tables
// lack refuses every file); with a layout, where each one lies is added to
// it.  `strict` and `sx_fix` choose the default of a weapon sprite's sxf.
bool P_ParseBinarySave(const byte *data, size_t length, int version, const binsave_level_t &level, bool strict,
                       bool sx_fix, binsave_t *save, std::string *error,
                       std::vector<binsave_field_t> *layout = nullptr);

// The stored size of a special of class cls after its thinker header, or -1
// for the end byte and unknown classes.
int P_BinarySpecialSize(int cls);
// The thinker kind (as the JSON archive numbers them) a special of class
// cls becomes, or -1 for the end byte, the switch and unknown classes.
int P_BinarySpecialKind(int cls);
