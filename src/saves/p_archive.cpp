// The world archive's thinker section and its building blocks: the key
// tables of every record kind, thinker and node references, the generic
// writer and reader of a record's keys (from a document's object, or from
// the values a thinker record was staged into when it was read), and the
// two-pass reading of the thinkers.  A thinker is named by its index among
// the records the archive holds (see p_archive_keep.cpp), which are
// allocated again in that order into the cleared arena.  A record whose
// keys all hold integers (every thinker's, every node's) is written as one
// record of the JSON layer, of a shape made once from its table, its
// values read from it in the order the reader stages them back: a save of
// a great many things costs little more than their integers.  The
// thinkers' records are not even held in the document: they are read a
// batch at a time as their text is written, so that a save of a full
// thing arena does not hold a second copy of it, or, when the save has
// room for them, read whole beforehand into memory the save owns, so that
// the text can be written on another thread.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_arena.h"
#include "core/m_array.h"
#include "core/m_committed.h"
#include "render/r_tranmap.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"
#include "state/d_state.h"
#include "state/p_info.h"
#include "state/p_playerrec.h"
#include "world/p_ambient.h"
#include "world/p_hitscan.h"
#include "world/p_lights.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_spec.h"

std::vector<archive_thinker_t> thinker_pointers;
std::vector<msecnode_t *> msecnode_pointers;
std::vector<ceilinglist_t *> ceilinglist_pointers;
std::vector<platlist_t *> platlist_pointers;

namespace
{

// A field stored as its kind says, with the range of its storage or the
// range given.
constexpr archive_field_t Field(const char *key, size_t offset, archive_field_kind_t kind, int32_t low, int32_t high)
{
    return {key, static_cast<uint32_t>(offset), kind, 0, 0, low, high, nullptr, 0};
}
constexpr archive_field_t Field(const char *key, size_t offset, archive_field_kind_t kind)
{
    return Field(key, offset, kind, P_KindLow(kind), P_KindHigh(kind));
}
// count int32 values as an array, each in the range.
constexpr archive_field_t Ints(const char *key, size_t offset, int count, int32_t low, int32_t high)
{
    return {key, static_cast<uint32_t>(offset), AF_INTS, static_cast<uint8_t>(count), 0, low, high, nullptr, 0};
}
// A record inside the record, or count of them stride bytes apart.
template <size_t N>
constexpr archive_field_t Object(const char *key, size_t offset, const archive_field_t (&sub)[N], int count = 0,
                                 size_t stride = 0)
{
    return {key,       static_cast<uint32_t>(offset), count ? AF_OBJECTS : AF_OBJECT, static_cast<uint8_t>(count),
            static_cast<uint16_t>(stride), 0, 0, sub, static_cast<uint8_t>(N)};
}

#define F(type, key, kind) Field(#key, offsetof(type, key), kind)
// A 32-bit field in a range (low, high).
#define R(type, key, ...) Field(#key, offsetof(type, key), AF_I32, __VA_ARGS__)
// A field of another storage in a range (low, high).
#define RK(type, key, kind, ...) Field(#key, offsetof(type, key), kind, __VA_ARGS__)

// The ranges the fields share.
#define HEIGHT SAVE_HEIGHT_LOW, SAVE_HEIGHT_HIGH
#define SPEED 0, SAVE_SPEED
#define TICS 0, SAVE_TICS
#define TICS_OR_FOREVER -1, SAVE_TICS
#define AMOUNT INT32_MIN, INT32_MAX
#define DURATION INT32_MIN, INT32_MAX

// A thinker's list links and the count of the pointers that hold it,
// which counts up and down but never below none.
constexpr archive_field_t header_fields[] = {
    F(thinker_t, prev, AF_THINKER), F(thinker_t, next, AF_THINKER), F(thinker_t, cnext, AF_THINKER),
    F(thinker_t, cprev, AF_THINKER), R(thinker_t, references, 0, SAVE_REFERENCES),
};
static_assert(std::size(header_fields) == ARCHIVE_HEADER_VALUES);

constexpr archive_field_t spawnpoint_fields[] = {
    F(mapthing_t, x, AF_I32), F(mapthing_t, y, AF_I32), R(mapthing_t, height, HEIGHT),
    F(mapthing_t, angle, AF_I16), F(mapthing_t, type, AF_I16), F(mapthing_t, options, AF_I32),
};

// A thing's gear shifts its step by 6 - gear or gear - 6 bits; a thing
// looks for the player of lastlook, one of four; its frame is a state's.
constexpr archive_field_t thing_fields[] = {
    F(mobj_t, x, AF_I32), F(mobj_t, y, AF_I32), R(mobj_t, z, HEIGHT), F(mobj_t, angle, AF_I32),
    F(mobj_t, sprite, AF_I32), R(mobj_t, frame, 0, MAX_STATE_FRAME), F(mobj_t, subsector, AF_SUBSECTOR),
    R(mobj_t, floorz, HEIGHT), R(mobj_t, ceilingz, HEIGHT), R(mobj_t, dropoffz, HEIGHT),
    R(mobj_t, radius, 0, SAVE_SIZE), R(mobj_t, height, 0, SAVE_SIZE), R(mobj_t, momx, HEIGHT),
    R(mobj_t, momy, HEIGHT), R(mobj_t, momz, HEIGHT), F(mobj_t, validcount, AF_I32), F(mobj_t, type, AF_TYPE),
    F(mobj_t, info, AF_INFO), R(mobj_t, tics, DURATION), F(mobj_t, state, AF_STATE),
    F(mobj_t, flags, AF_I32), F(mobj_t, flags2, AF_I32), F(mobj_t, flags_extra, AF_I32),
    F(mobj_t, intflags, AF_I32), R(mobj_t, health, AMOUNT), F(mobj_t, tid, AF_I32), F(mobj_t, special, AF_I32),
    Ints("args", offsetof(mobj_t, args), 5, INT32_MIN, INT32_MAX), F(mobj_t, tint, AF_I32),
    RK(mobj_t, movedir, AF_I16, 0, ARCHIVE_MOVEDIRS - 1), F(mobj_t, movecount, AF_I16),
    F(mobj_t, strafecount, AF_I16), F(mobj_t, target, AF_THING), F(mobj_t, reactiontime, AF_I16),
    F(mobj_t, threshold, AF_I16), F(mobj_t, pursuecount, AF_I16), RK(mobj_t, gear, AF_I16, 0, 37),
    F(mobj_t, player, AF_PLAYER), RK(mobj_t, lastlook, AF_I16, 0, 3),
    Object("spawnpoint", offsetof(mobj_t, spawnpoint), spawnpoint_fields), F(mobj_t, tracer, AF_THING),
    F(mobj_t, lastenemy, AF_THING), F(mobj_t, above_thing, AF_THING), F(mobj_t, below_thing, AF_THING),
    F(mobj_t, friction, AF_I32), F(mobj_t, movefactor, AF_I32), F(mobj_t, touching_sectorlist, AF_MSECNODE),
    F(mobj_t, interp, AF_I32), F(mobj_t, oldx, AF_I32), F(mobj_t, oldy, AF_I32), R(mobj_t, oldz, HEIGHT),
    F(mobj_t, oldangle, AF_I32), F(mobj_t, bloodcolor, AF_I32), F(mobj_t, altsprite, AF_I32),
    F(mobj_t, altframe, AF_I32), F(mobj_t, altstate, AF_ALTSTATE), R(mobj_t, alttics, TICS_OR_FOREVER),
    F(mobj_t, isvisual, AF_I32), F(mobj_t, gentranmap_pct, AF_TRANPCT),
};
static_assert(std::size(thing_fields) == 59);

constexpr archive_field_t ceiling_fields[] = {
    F(ceiling_t, type, AF_I32), F(ceiling_t, sector, AF_SECTOR), R(ceiling_t, bottomheight, HEIGHT),
    R(ceiling_t, topheight, HEIGHT), R(ceiling_t, speed, SPEED), R(ceiling_t, oldspeed, SPEED),
    F(ceiling_t, crush, AF_I32), F(ceiling_t, newspecial, AF_I32), F(ceiling_t, oldspecial, AF_I32),
    F(ceiling_t, texture, AF_FLAT), F(ceiling_t, direction, AF_I32), F(ceiling_t, tag, AF_I32),
    F(ceiling_t, olddirection, AF_I32), F(ceiling_t, list, AF_CEILNODE),
};

constexpr archive_field_t door_fields[] = {
    F(door_t, type, AF_I32), F(door_t, sector, AF_SECTOR), R(door_t, topheight, HEIGHT),
    R(door_t, speed, SPEED), F(door_t, direction, AF_I32), R(door_t, topwait, TICS),
    R(door_t, topcountdown, TICS), F(door_t, line, AF_LINE), F(door_t, lighttag, AF_I32),
};

constexpr archive_field_t floor_fields[] = {
    F(floormover_t, type, AF_I32), F(floormover_t, crush, AF_I32), F(floormover_t, sector, AF_SECTOR),
    F(floormover_t, direction, AF_I32), F(floormover_t, newspecial, AF_I32),
    F(floormover_t, oldspecial, AF_I32), F(floormover_t, texture, AF_FLAT),
    R(floormover_t, floordestheight, HEIGHT), R(floormover_t, speed, SPEED),
};

// A lift's wait is -1 once a door line was used on its sector at the
// oldest levels (the door's direction written over it).  Its count runs
// down from its wait as a 32-bit number that wraps: from that -1, or from
// the 0 of a lift that changes its floor and was sent back down, it goes
// through every value before it reaches 0.
constexpr archive_field_t lift_fields[] = {
    F(plat_t, sector, AF_SECTOR), R(plat_t, speed, SPEED), R(plat_t, low, HEIGHT), R(plat_t, high, HEIGHT),
    R(plat_t, wait, TICS_OR_FOREVER), R(plat_t, count, DURATION), F(plat_t, status, AF_I32),
    F(plat_t, oldstatus, AF_I32), F(plat_t, crush, AF_I32), F(plat_t, tag, AF_I32), F(plat_t, type, AF_I32),
    F(plat_t, list, AF_PLATNODE),
};

// Light counts run down to their next change; a strobe's times become its
// count.
constexpr archive_field_t flash_fields[] = {
    F(lightflash_t, sector, AF_SECTOR), R(lightflash_t, count, TICS), F(lightflash_t, maxlight, AF_I32),
    F(lightflash_t, minlight, AF_I32), F(lightflash_t, maxtime, AF_I32), F(lightflash_t, mintime, AF_I32),
};

constexpr archive_field_t strobe_fields[] = {
    F(strobe_t, sector, AF_SECTOR), R(strobe_t, count, TICS), F(strobe_t, minlight, AF_I32),
    F(strobe_t, maxlight, AF_I32), R(strobe_t, darktime, TICS), R(strobe_t, brighttime, TICS),
};

constexpr archive_field_t glow_fields[] = {
    F(glow_t, sector, AF_SECTOR), F(glow_t, minlight, AF_I32), F(glow_t, maxlight, AF_I32),
    F(glow_t, direction, AF_I32),
};

constexpr archive_field_t elevator_fields[] = {
    F(elevator_t, type, AF_I32), F(elevator_t, sector, AF_SECTOR), F(elevator_t, direction, AF_I32),
    R(elevator_t, floordestheight, HEIGHT), R(elevator_t, ceilingdestheight, HEIGHT),
    R(elevator_t, speed, SPEED),
};

constexpr archive_field_t scroller_fields[] = {
    F(scroller_t, dx, AF_I32), F(scroller_t, dy, AF_I32), F(scroller_t, affectee, AF_AFFECTEE),
    F(scroller_t, control, AF_CONTROL), F(scroller_t, last_height, AF_I32), F(scroller_t, vdx, AF_I32),
    F(scroller_t, vdy, AF_I32), F(scroller_t, accel, AF_I32), F(scroller_t, type, AF_I32),
};

constexpr archive_field_t pusher_fields[] = {
    F(pusher_t, type, AF_I32), F(pusher_t, source, AF_THING), F(pusher_t, x_mag, AF_I32),
    F(pusher_t, y_mag, AF_I32), F(pusher_t, magnitude, AF_I32), F(pusher_t, radius, AF_I32),
    F(pusher_t, x, AF_I32), F(pusher_t, y, AF_I32), F(pusher_t, affectee, AF_SECTORNUM),
};

constexpr archive_field_t flicker_fields[] = {
    F(fireflicker_t, sector, AF_SECTOR), R(fireflicker_t, count, TICS), F(fireflicker_t, maxlight, AF_I32),
    F(fireflicker_t, minlight, AF_I32),
};

constexpr archive_field_t friction_fields[] = {
    F(friction_t, friction, AF_I32), F(friction_t, movefactor, AF_I32), F(friction_t, affectee, AF_SECTORNUM),
};

// An emitter's distances and waits as its definition gives them: the
// hearing distance has room for the distance at which it stops, and the
// volume is one of a sound's (0 to 127).
constexpr archive_field_t ambient_data_fields[] = {
    F(ambient_data_t, type, AF_I32), F(ambient_data_t, mode, AF_I32),
    R(ambient_data_t, close_dist, 0, SAVE_SIZE), R(ambient_data_t, clipping_dist, 0, SAVE_SIZE),
    R(ambient_data_t, min_tics, -SAVE_TICS, SAVE_TICS), R(ambient_data_t, max_tics, -SAVE_TICS, SAVE_TICS),
    RK(ambient_data_t, volume_scale, AF_FLOATINT, 0, 127), F(ambient_data_t, sfx_id, AF_SOUND),
};

constexpr archive_field_t ambient_fields[] = {
    F(ambient_t, source, AF_THING), F(ambient_t, origin, AF_THING),
    Object("ambient_data", offsetof(ambient_t, ambient_data), ambient_data_fields),
    R(ambient_t, wait_tics, -SAVE_TICS, SAVE_TICS), F(ambient_t, active, AF_I32), F(ambient_t, offset, AF_SECONDS),
    F(ambient_t, last_offset, AF_SECONDS), R(ambient_t, last_leveltime, 0, SAVE_LEVELTIME),
};

constexpr archive_field_t msecnode_fields[] = {
    F(msecnode_t, m_sector, AF_SECTOR), F(msecnode_t, m_thing, AF_THING), F(msecnode_t, m_tprev, AF_MSECNODE),
    F(msecnode_t, m_tnext, AF_MSECNODE), F(msecnode_t, m_sprev, AF_MSECNODE),
    F(msecnode_t, m_snext, AF_MSECNODE), F(msecnode_t, visited, AF_I32),
};

constexpr archive_field_t side_fields[] = {
    F(side_t, textureoffset, AF_I32), F(side_t, rowoffset, AF_I32), F(side_t, toptexture, AF_TEXTURE),
    F(side_t, bottomtexture, AF_TEXTURE), F(side_t, midtexture, AF_TEXTURE),
};

constexpr archive_field_t sector_fields[] = {
    R(sector_t, floorheight, HEIGHT), R(sector_t, ceilingheight, HEIGHT), F(sector_t, floor_xoffs, AF_I32),
    F(sector_t, floor_yoffs, AF_I32), F(sector_t, ceiling_xoffs, AF_I32), F(sector_t, ceiling_yoffs, AF_I32),
    F(sector_t, floor_rotation, AF_I32), F(sector_t, ceiling_rotation, AF_I32), F(sector_t, tint, AF_I32),
    F(sector_t, floorpic, AF_FLAT), F(sector_t, ceilingpic, AF_FLAT), F(sector_t, lightlevel, AF_I16),
    F(sector_t, special, AF_I16), F(sector_t, tag, AF_I16), F(sector_t, soundtarget, AF_THING),
    F(sector_t, floordata, AF_MOVER), F(sector_t, ceilingdata, AF_MOVER), F(sector_t, thinglist, AF_THINGS),
    F(sector_t, touching_thinglist, AF_MSECNODE),
};

// A changed line or side: its number and its values before the first
// change.
constexpr archive_field_t dirty_line_fields[] = {
    F(dirty_line_t, line, AF_I32), F(dirty_line_t, special, AF_I16),
};
constexpr archive_field_t partial_side_fields[] = {
    F(dirty_side_t, textureoffset, AF_I32), F(dirty_side_t, rowoffset, AF_I32),
    F(dirty_side_t, toptexture, AF_TEXTURE), F(dirty_side_t, bottomtexture, AF_TEXTURE),
    F(dirty_side_t, midtexture, AF_TEXTURE),
};
constexpr archive_field_t dirty_side_fields[] = {
    F(dirty_side_t, side, AF_I32), Object("partial_side", 0, partial_side_fields),
};

// The last trace line.
constexpr archive_field_t trace_fields[] = {
    F(divline_t, x, AF_I32), F(divline_t, y, AF_I32), F(divline_t, dx, AF_I32), F(divline_t, dy, AF_I32),
};

// A switch's timer runs down to the moment it pops back.
constexpr archive_field_t button_fields[] = {
    F(button_t, line, AF_LINE), RK(button_t, where, AF_I32, 0, 2), F(button_t, btexture, AF_I32),
    R(button_t, btimer, TICS),
};

constexpr archive_field_t psprite_fields[] = {
    F(psprite_t, state, AF_STATE), R(psprite_t, tics, DURATION), F(psprite_t, sx, AF_I32),
    F(psprite_t, sy, AF_I32), F(psprite_t, sx2, AF_I32), F(psprite_t, sy2, AF_I32),
    F(psprite_t, oldsx2, AF_I32), F(psprite_t, oldsy2, AF_I32), F(psprite_t, sxf, AF_I32),
    F(psprite_t, syf, AF_I32), R(psprite_t, dy, 0, SAVE_MAX_WEAPON_SQUAT), F(psprite_t, wix, AF_I32),
    F(psprite_t, wiy, AF_I32), F(psprite_t, oldwix, AF_I32), F(psprite_t, oldwiy, AF_I32),
};

constexpr archive_field_t ticcmd_fields[] = {
    F(ticcmd_t, forwardmove, AF_I8), F(ticcmd_t, sidemove, AF_I8), F(ticcmd_t, angleturn, AF_I16),
    F(ticcmd_t, consistancy, AF_I16), F(ticcmd_t, chatchar, AF_U8), F(ticcmd_t, buttons, AF_U8),
};

constexpr archive_field_t visited_fields[] = {
    F(level_t, episode, AF_I32), F(level_t, map, AF_I32),
};

// A player: the view's height and its change, the counters of the powers
// (-1 for ever), the tallies of the intermission, a weapon flash's light
// (0 to 2 steps), the weapons (a weapon still to be switched to may be none,
// 10; so may the one in hand, and the one the carousel shows with it, once
// a weapon was lowered with none pending at the oldest levels).
constexpr archive_field_t player_fields[] = {
    F(player_t, mo, AF_THING), RK(player_t, playerstate, AF_I32, PLAYER_LIVE, PLAYER_REBORN),
    Object("ticcmd", offsetof(player_t, cmd), ticcmd_fields), R(player_t, viewz, HEIGHT),
    R(player_t, viewheight, HEIGHT), R(player_t, deltaviewheight, HEIGHT), R(player_t, bob, HEIGHT),
    R(player_t, momx, HEIGHT), R(player_t, momy, HEIGHT), R(player_t, health, AMOUNT),
    R(player_t, armorpoints, AMOUNT), F(player_t, armortype, AF_I32),
    Ints("powers", offsetof(player_t, powers), NUMPOWERS, TICS_OR_FOREVER),
    Ints("cards", offsetof(player_t, cards), NUMCARDS, INT32_MIN, INT32_MAX), F(player_t, backpack, AF_I32),
    Ints("frags", offsetof(player_t, frags), MAXPLAYERS, -SAVE_TALLY, SAVE_TALLY),
    RK(player_t, readyweapon, AF_WEAPON, 0, WP_NOCHANGE), RK(player_t, pendingweapon, AF_WEAPON, 0, WP_NOCHANGE),
    Ints("weaponowned", offsetof(player_t, weaponowned), NUMWEAPONS, INT32_MIN, INT32_MAX),
    Ints("ammo", offsetof(player_t, ammo), NUMAMMO, AMOUNT), Ints("maxammo", offsetof(player_t, maxammo), NUMAMMO, AMOUNT),
    F(player_t, attackdown, AF_I32), F(player_t, usedown, AF_I32), F(player_t, cheats, AF_I32),
    R(player_t, refire, TICS), R(player_t, killcount, -SAVE_TALLY, SAVE_TALLY),
    R(player_t, itemcount, -SAVE_TALLY, SAVE_TALLY), R(player_t, secretcount, -SAVE_TALLY, SAVE_TALLY),
    R(player_t, damagecount, TICS), R(player_t, bonuscount, TICS), F(player_t, attacker, AF_THING),
    R(player_t, extralight, 0, 2), R(player_t, fixedcolormap, 0, SAVE_MAX_FIXEDCOLORMAP), F(player_t, colormap, AF_I32),
    Object("psprites", offsetof(player_t, psprites), psprite_fields, NUMPSPRITES, sizeof(psprite_t)),
    F(player_t, didsecret, AF_I32), R(player_t, oldviewz, HEIGHT), F(player_t, pitch, AF_I32),
    F(player_t, oldpitch, AF_I32), F(player_t, slope, AF_I32), R(player_t, maxkilldiscount, -SAVE_TALLY, SAVE_TALLY),
    {"visitedlevels", static_cast<uint32_t>(offsetof(player_t, visitedlevels)), AF_VISITED, 0, 0, 0, 0,
     visited_fields, static_cast<uint8_t>(std::size(visited_fields))},
    RK(player_t, lastweapon, AF_WEAPON, 0, WP_NOCHANGE), RK(player_t, nextweapon, AF_WEAPON, 0, WP_NOCHANGE),
    F(player_t, switching, AF_I32), R(player_t, jumptics, -SAVE_TICS, SAVE_TICS),
    R(player_t, crouchoffset, 0, SAVE_MAX_CROUCH),
};

// A line's flags and special, and its sides.
constexpr archive_field_t line_fields[] = {
    F(line_t, flags, AF_U16), F(line_t, special, AF_I16),
    {"sides", static_cast<uint32_t>(offsetof(line_t, sidenum)), AF_SIDES, 2, 0, 0, 0, side_fields,
     static_cast<uint8_t>(std::size(side_fields))},
};

// Values kept outside the records, at the top of a save or in its "rng",
// "automap" and "customskilloptions" objects: the game's (a compatibility
// flag, a skill, an episode and a map, MAP00 among the commercial game's,
// the players in it), the level time and its total, the kills a level
// requires (a tally), the random state with its indexes into their table
// of 256, the automap's switches, the custom skill (its things setting one
// of the skills) and the start loadout (its weapons ones a player can
// have).
constexpr archive_field_t value_fields[] = {
    Field("compatibility", 0, AF_I32, 0, 1),
    Field("gameskill", 0, AF_I32, 0, SKILL_CUSTOM),
    Field("gameepisode", 0, AF_I32, 1, INT32_MAX),
    Field("gamemap", 0, AF_I32, 0, INT32_MAX),
    Ints("playeringame", 0, MAXPLAYERS, 0, 1),
    Field("zomusnum", 0, AF_I32),
    Field("leveltime", 0, AF_I32, 0, SAVE_LEVELTIME),
    Field("sarn_basetic", 0, AF_I32, 0, 255),
    Field("totalleveltimes", 0, AF_I32, 0, SAVE_LEVELTIME),
    Field("max_kill_requirement", 0, AF_I32, -SAVE_TALLY, SAVE_TALLY),
    Field("complete_milestones", 0, AF_I32),
    Ints("seeds", 0, NUMSAVEDSEEDS, INT32_MIN, INT32_MAX),
    Field("rndindex", 0, AF_I32, 0, 255),
    Field("prndindex", 0, AF_I32, 0, 255),
    Field("automapactive", 0, AF_I32),
    Field("viewactive", 0, AF_I32),
    Field("followplayer", 0, AF_I32),
    Field("automap_grid", 0, AF_I32),
    Field("custom_skill_things", 0, AF_I32, 0, 4),
    Field("custom_skill_coopspawns", 0, AF_I32),
    Field("custom_skill_nomonsters", 0, AF_I32),
    Field("custom_skill_doubleammo", 0, AF_I32),
    Field("custom_skill_halfplayerdamage", 0, AF_I32),
    Field("custom_skill_slowbrain", 0, AF_I32),
    Field("custom_skill_fast", 0, AF_I32),
    Field("custom_skill_respawn", 0, AF_I32),
    Field("custom_skill_aggromonsters", 0, AF_I32),
    Field("custom_skill_x2monsters", 0, AF_I32),
    Field("initial_loadout_mohealth", 0, AF_I32),
    Field("initial_loadout_health", 0, AF_I32),
    Field("initial_loadout_armorpoints", 0, AF_I32),
    Field("initial_loadout_armortype", 0, AF_I32),
    Field("initial_loadout_backpack", 0, AF_I32),
    Field("initial_loadout_readyweapon", 0, AF_WEAPON, 0, WP_NOCHANGE),
    Field("initial_loadout_lastweapon", 0, AF_WEAPON, 0, WP_NOCHANGE),
    Ints("initial_loadout_weaponowned", 0, NUMWEAPONS, INT32_MIN, INT32_MAX),
    Ints("initial_loadout_ammo", 0, NUMAMMO, INT32_MIN, INT32_MAX),
    Ints("initial_loadout_maxammo", 0, NUMAMMO, INT32_MIN, INT32_MAX),
};

#undef F
#undef R
#undef RK
#undef HEIGHT
#undef SPEED
#undef TICS
#undef TICS_OR_FOREVER
#undef AMOUNT
#undef DURATION

// Record size of each thinker kind, for the first reading pass.
constexpr size_t kind_sizes[NUMTHINKERKINDS + 1] = {
    sizeof(mobj_t),     sizeof(mobj_t),       sizeof(ceiling_t),  sizeof(ceiling_t),    sizeof(door_t),
    sizeof(door_t),     sizeof(floormover_t), sizeof(floormover_t), sizeof(plat_t),     sizeof(plat_t),
    sizeof(lightflash_t), sizeof(strobe_t),   sizeof(glow_t),     sizeof(elevator_t),   sizeof(elevator_t),
    sizeof(scroller_t), sizeof(pusher_t),     sizeof(fireflicker_t), sizeof(friction_t), sizeof(ambient_t),
    sizeof(scroller_t), sizeof(scroller_t),   sizeof(thinker_t),
};

template <typename T>
T Load(const void *record, uint32_t offset)
{
    T value;
    memcpy(&value, static_cast<const unsigned char *>(record) + offset, sizeof(T));
    return value;
}

template <typename T>
void Store(void *record, uint32_t offset, T value)
{
    memcpy(static_cast<unsigned char *>(record) + offset, &value, sizeof(T));
}

template <typename T>
T *FromTable(const std::vector<T *> &table, int32_t code)
{
    return code >= 0 && static_cast<size_t>(code) < table.size() ? table[static_cast<size_t>(code)] : nullptr;
}

// The 32-bit integer a field is written as.
int32_t FieldCode(const void *record, const archive_field_t &f)
{
    switch (f.kind)
    {
        case AF_I16:
        case AF_TEXTURE:
        case AF_FLAT: return Load<int16_t>(record, f.offset);
        case AF_U16: return Load<uint16_t>(record, f.offset);
        case AF_I8: return Load<int8_t>(record, f.offset);
        case AF_U8: return Load<uint8_t>(record, f.offset);
        case AF_THING:
        case AF_THINKER:
        case AF_MOVER: return P_ThinkerCode(Load<const void *>(record, f.offset));
        case AF_SECTOR: return P_TableIndex(Load<const sector_t *>(record, f.offset), sectors, numsectors);
        case AF_LINE: return P_TableIndex(Load<const line_t *>(record, f.offset), lines, numlines);
        case AF_SUBSECTOR:
            return P_TableIndex(Load<const subsector_t *>(record, f.offset), subsectors, numsubsectors);
        case AF_INFO: return P_TableIndex(Load<const mobjinfo_t *>(record, f.offset), mobjinfo, num_mobj_types);
        case AF_STATE: return P_TableIndex(Load<const state_t *>(record, f.offset), states, num_states);
        case AF_ALTSTATE:
            return P_TableIndex(Load<const altstate_t *>(record, f.offset), altstates, NUMALTSTATES);
        case AF_PLAYER: return P_TableIndex(Load<const player_t *>(record, f.offset), players, MAXPLAYERS);
        case AF_MSECNODE: return P_ArchiveIndex(LOAD_ARENA_MSECNODES, Load<const void *>(record, f.offset));
        case AF_CEILNODE: return P_ArchiveIndex(LOAD_ARENA_CEILINGS, Load<const void *>(record, f.offset));
        case AF_PLATNODE: return P_ArchiveIndex(LOAD_ARENA_PLATS, Load<const void *>(record, f.offset));
        case AF_TRANPCT: return Load<int8_t>(record, f.offset);
        case AF_SECONDS: return static_cast<int32_t>(std::trunc(Load<float>(record, f.offset) * 65536.0));
        case AF_FLOATINT: return static_cast<int32_t>(Load<float>(record, f.offset));
        default: return Load<int32_t>(record, f.offset);
    }
}

// Puts the field back from its integer (references resolved through the
// work tables; the checking pass made sure they resolve).
void StoreField(void *record, const archive_field_t &f, int32_t v)
{
    switch (f.kind)
    {
        case AF_I16:
        case AF_TEXTURE:
        case AF_FLAT: Store<int16_t>(record, f.offset, static_cast<int16_t>(v)); break;
        case AF_U16: Store<uint16_t>(record, f.offset, static_cast<uint16_t>(v)); break;
        case AF_I8: Store<int8_t>(record, f.offset, static_cast<int8_t>(v)); break;
        case AF_U8:
        case AF_TRANPCT: Store<uint8_t>(record, f.offset, static_cast<uint8_t>(v)); break;
        case AF_THING:
        case AF_THINKER:
        case AF_MOVER: Store<void *>(record, f.offset, P_ThinkerFromCode(v)); break;
        case AF_SECTOR: Store<sector_t *>(record, f.offset, v >= 0 && v < numsectors ? &sectors[v] : nullptr); break;
        case AF_LINE: Store<line_t *>(record, f.offset, v >= 0 && v < numlines ? &lines[v] : nullptr); break;
        case AF_SUBSECTOR:
            Store<subsector_t *>(record, f.offset, v >= 0 && v < numsubsectors ? &subsectors[v] : nullptr);
            break;
        case AF_INFO:
            Store<mobjinfo_t *>(record, f.offset, v >= 0 && v < num_mobj_types ? &mobjinfo[v] : nullptr);
            break;
        case AF_STATE: Store<state_t *>(record, f.offset, v >= 0 && v < num_states ? &states[v] : nullptr); break;
        case AF_ALTSTATE:
            Store<altstate_t *>(record, f.offset, v >= 0 && v < NUMALTSTATES ? &altstates[v] : nullptr);
            break;
        case AF_PLAYER: Store<player_t *>(record, f.offset, v >= 0 && v < MAXPLAYERS ? &players[v] : nullptr); break;
        case AF_MSECNODE: Store<msecnode_t *>(record, f.offset, FromTable(msecnode_pointers, v)); break;
        case AF_CEILNODE: Store<ceilinglist_t *>(record, f.offset, FromTable(ceilinglist_pointers, v)); break;
        case AF_PLATNODE: Store<platlist_t *>(record, f.offset, FromTable(platlist_pointers, v)); break;
        case AF_SECONDS: Store<float>(record, f.offset, static_cast<float>(v / 65536.0)); break;
        case AF_FLOATINT: Store<float>(record, f.offset, static_cast<float>(v)); break;
        default: Store<int32_t>(record, f.offset, v); break;
    }
}

} // namespace

// --- Tables ---------------------------------------------------------------

archive_fields_t P_ArchiveKindFields(int kind)
{
    switch (kind)
    {
        case 0:
        case 1: return thing_fields;
        case 2:
        case 3: return ceiling_fields;
        case 4:
        case 5: return door_fields;
        case 6:
        case 7: return floor_fields;
        case 8:
        case 9: return lift_fields;
        case 10: return flash_fields;
        case 11: return strobe_fields;
        case 12: return glow_fields;
        case 13:
        case 14: return elevator_fields;
        case 15:
        case 20:
        case 21: return scroller_fields;
        case 16: return pusher_fields;
        case 17: return flicker_fields;
        case 18: return friction_fields;
        case 19: return ambient_fields;
        default: return {};
    }
}

size_t P_ArchiveKindSize(int kind)
{
    return kind >= 0 && kind <= NUMTHINKERKINDS ? kind_sizes[kind] : sizeof(thinker_t);
}

const archive_fields_t archive_msecnode_fields = msecnode_fields;
const archive_fields_t archive_side_fields = side_fields;
const archive_fields_t archive_sector_fields = sector_fields;
const archive_fields_t archive_button_fields = button_fields;
const archive_fields_t archive_psprite_fields = psprite_fields;
const archive_fields_t archive_player_fields = player_fields;
const archive_fields_t archive_value_fields = value_fields;
const archive_fields_t archive_line_fields = line_fields;
const archive_fields_t archive_header_fields = header_fields;
const archive_fields_t archive_dirty_line_fields = dirty_line_fields;
const archive_fields_t archive_dirty_side_fields = dirty_side_fields;
const archive_fields_t archive_trace_fields = trace_fields;

namespace
{

// The rows of the table of values from the one of key first up to the one
// of key end (to the table's end when no row has it).
constexpr archive_fields_t ValueRows(std::string_view first, std::string_view end)
{
    const archive_fields_t all = value_fields;
    size_t from = all.size(), to = all.size();
    for (size_t i = 0; i < all.size(); ++i)
    {
        from = all[i].key == first ? i : from;
        to = all[i].key == end ? i : to;
    }
    return all.subspan(from, to - from);
}

constexpr archive_value_group_t value_groups[] = {
    {nullptr, false, ValueRows("compatibility", "seeds")},
    {"rng", true, ValueRows("seeds", "automapactive")},
    {"automap", true, ValueRows("automapactive", "custom_skill_things")},
    {"customskilloptions", false, ValueRows("custom_skill_things", "")},
};
// Every row lies in one group.
constexpr size_t GroupedRows()
{
    size_t n = 0;
    for (const archive_value_group_t &g : value_groups)
    {
        n += g.fields.size();
    }
    return n;
}
static_assert(GroupedRows() == std::size(value_fields), "a row of the table of values lies in no group");

} // namespace
const std::span<const archive_value_group_t> archive_value_groups = value_groups;

archive_fields_t P_ValueGroup(const char *object)
{
    for (const archive_value_group_t &g : value_groups)
    {
        if (g.object && strcmp(g.object, object) == 0)
        {
            return g.fields;
        }
    }
    return {};
}

const archive_field_t *P_FindField(archive_fields_t fields, const char *key)
{
    for (const archive_field_t &f : fields)
    {
        if (strcmp(f.key, key) == 0)
        {
            return &f;
        }
    }
    return nullptr;
}

namespace
{
void FreeThinkerBatch();
} // namespace

void P_FreeArchiveTables(void)
{
    P_ClearArchiveTables();
    std::vector<archive_thinker_t>().swap(thinker_pointers);
    for (archive_blocks_t &held : archive_blocks)
    {
        held = archive_blocks_t{};
    }
}

void P_ClearArchiveTables(void)
{
    // Also the buffers of the thinkers' text, which a save left by a quit
    // in the middle of its text keeps.
    FreeThinkerBatch();
    thinker_pointers.clear();
    std::vector<msecnode_t *>().swap(msecnode_pointers);
    std::vector<ceilinglist_t *>().swap(ceilinglist_pointers);
    std::vector<platlist_t *>().swap(platlist_pointers);
    for (archive_blocks_t &held : archive_blocks)
    {
        held.blocks.clear();
        held.by_step.clear();
        held.base = 0;
        held.step = 0;
    }
}

// --- References -----------------------------------------------------------

int32_t P_ThinkerCode(const void *thinker)
{
    if (!thinker)
    {
        return -1;
    }
    if (thinker == &thinkercap)
    {
        return -2;
    }
    if (thinker == &dummy_mobj)
    {
        P_ClearDummyThing();
        return -3;
    }
    for (int c = 0; c < NUMTHCLASS; ++c)
    {
        if (thinker == &thinkerclasscap[c])
        {
            return -4 - c;
        }
    }
    return P_ArchiveIndex(LOAD_ARENA_THINKERS, thinker);
}

void P_ClearDummyThing(void)
{
    // Written only when set: the writer's threads name it at once (see
    // PrepareArchiveThinkers), and then find it clear.
    if (dummy_mobj.x || dummy_mobj.y || dummy_mobj.z || dummy_mobj.flags)
    {
        dummy_mobj.x = dummy_mobj.y = dummy_mobj.z = 0;
        dummy_mobj.flags = 0;
    }
}

void *P_ThinkerFromCode(int32_t code)
{
    switch (code)
    {
        case -1: return nullptr;
        case -2: return &thinkercap;
        case -3:
            dummy_mobj.x = dummy_mobj.y = dummy_mobj.z = 0;
            dummy_mobj.flags = 0;
            return &dummy_mobj;
        case -4:
        case -5:
        case -6:
        case -7: return &thinkerclasscap[-4 - code];
        default:
            return code >= 0 && static_cast<size_t>(code) < thinker_pointers.size()
                       ? thinker_pointers[static_cast<size_t>(code)].record
                       : nullptr;
    }
}

// --- Generic record keys --------------------------------------------------

namespace
{

// The first value written outside its row since the writer last took it.
std::string archive_fault;
// Where a thread of P_CaptureInParallel notes one instead.
thread_local std::string *fault_sink;

// The capture under way on the worker pool, in units of CAPTURE_UNIT
// records, with the first fault each unit found.
constexpr size_t CAPTURE_UNIT = 256;
struct Capture
{
    size_t count;
    void (*capture)(size_t i, void *data);
    void *data;
    std::vector<std::string> faults;
    thread_job_t job;
};
Capture *capture_running;

void CaptureShare(void)
{
    Capture *c = capture_running;
    unsigned first = 0, units = 0;
    I_TakeJobShare(&c->job, &first, &units);
    for (size_t unit = first; unit < size_t{first} + units; ++unit)
    {
        fault_sink = &c->faults[unit];
        const size_t end = std::min(c->count, (unit + 1) * CAPTURE_UNIT);
        for (size_t i = unit * CAPTURE_UNIT; i < end; ++i)
        {
            c->capture(i, c->data);
        }
        fault_sink = nullptr;
    }
}

} // namespace

void P_CaptureInParallel(size_t count, void (*capture)(size_t i, void *data), void *data)
{
    const size_t units = (count + CAPTURE_UNIT - 1) / CAPTURE_UNIT;
    if (units == 0)
    {
        return;
    }
    Capture c{count, capture, data, std::vector<std::string>(units), {}};
    capture_running = &c;
    I_RunJob(&c.job, static_cast<unsigned>(units), CaptureShare);
    capture_running = nullptr;
    for (const std::string &fault : c.faults)
    {
        if (!fault.empty())
        {
            if (archive_fault.empty())
            {
                archive_fault = fault;
            }
            break;
        }
    }
}

void P_NoteArchiveValue(const archive_field_t &f, int64_t value, const archive_place_t *place)
{
    std::string &fault = fault_sink ? *fault_sink : archive_fault;
    if (!fault.empty() || P_ValueFits(f, value))
    {
        return;
    }
    std::string path;
    for (const archive_place_t *p = place; p; p = p->outer)
    {
        const std::string step = p->index >= 0 ? std::string(p->list) + "[" + std::to_string(p->index) + "]" : p->list;
        path = path.empty() ? step : step + "." + path;
    }
    char text[192];
    snprintf(text, sizeof(text), "%s%s%s: %lld is not a value the game has (%d to %d)", path.c_str(),
             path.empty() ? "" : ".", f.key, static_cast<long long>(value), f.low, f.high);
    fault = text;
}

std::string P_TakeArchiveFault(void)
{
    std::string fault;
    fault.swap(archive_fault);
    return fault;
}

namespace
{

// Whether every field of the table (and of its records inside) is written
// as integers alone, as the staged values of a record are read.
bool StagedKinds(archive_fields_t fields)
{
    for (const archive_field_t &f : fields)
    {
        if (f.kind == AF_VISITED || f.kind == AF_THINGS || f.kind == AF_SIDES
            || ((f.kind == AF_OBJECT || f.kind == AF_OBJECTS) && !StagedKinds(P_SubFields(f))))
        {
            return false;
        }
    }
    return true;
}

// The JSON layer's shape of a table's records, made once: the shape of each
// record inside from its own table.  Null for a table with a field that is
// not integers alone.  Made and looked up on the thread that builds the
// documents; the shapes are never freed, as a document being written in
// the background may use them to the end.
struct ShapeKey
{
    const archive_field_t *fields;
    size_t count;
    bool operator==(const ShapeKey &other) const = default;
};
struct ShapeKeyHash
{
    size_t operator()(const ShapeKey &k) const
    {
        return std::hash<const void *>()(k.fields) ^ k.count;
    }
};
std::unordered_map<ShapeKey, const js_shape_t *, ShapeKeyHash> &Shapes()
{
    static auto *const shapes = new std::unordered_map<ShapeKey, const js_shape_t *, ShapeKeyHash>;
    return *shapes;
}

// The shape of fields after the members given first.
const js_shape_t *MakeShape(archive_fields_t fields, std::vector<js_shape_field_t> members = {})
{
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS: members.push_back({f.key, JS_FIELD_INTS, f.count, nullptr}); break;
            case AF_OBJECT: members.push_back({f.key, JS_FIELD_OBJECT, 0, P_ArchiveShape(P_SubFields(f))}); break;
            case AF_OBJECTS:
                members.push_back({f.key, JS_FIELD_OBJECTS, f.count, P_ArchiveShape(P_SubFields(f))});
                break;
            default: members.push_back({f.key, JS_FIELD_INT, 0, nullptr}); break;
        }
    }
    const js_shape_t *shape = JS_NewShape(members.data(), members.size());
    if (!shape)
    {
        I_Error("the archive's table of %s has no shape", fields.empty() ? "nothing" : fields[0].key);
    }
    return shape;
}

} // namespace

const js_shape_t *P_ArchiveShape(archive_fields_t fields)
{
    auto &shapes = Shapes();
    const ShapeKey key = {fields.data(), fields.size()};
    const auto found = shapes.find(key);
    if (found != shapes.end())
    {
        return found->second;
    }
    const js_shape_t *shape = StagedKinds(fields) ? MakeShape(fields) : nullptr;
    shapes.emplace(key, shape);
    return shape;
}

const js_shape_t *P_ThinkerShape(int kind)
{
    // {"class": kind, "thinker": {"thinker": {header}, <kind's keys>}}, or
    // {"class": kind, "thinker": {header}} for a bare thinker.
    static const js_shape_t *shapes[ARCHIVE_KIND_BARE + 1];
    if (kind < 0 || kind > ARCHIVE_KIND_BARE)
    {
        return nullptr;
    }
    if (!shapes[kind])
    {
        const js_shape_t *header = P_ArchiveShape(header_fields);
        const js_shape_t *record =
            kind == ARCHIVE_KIND_BARE
                ? header
                : MakeShape(P_ArchiveKindFields(kind), {{"thinker", JS_FIELD_OBJECT, 0, header}});
        const js_shape_field_t element[] = {{"class", JS_FIELD_INT, 0, nullptr},
                                            {"thinker", JS_FIELD_OBJECT, 0, record}};
        shapes[kind] = JS_NewShape(element, std::size(element));
    }
    return shapes[kind];
}

void P_CaptureFields(int32_t *&values, const void *record, archive_fields_t fields, const archive_place_t *place)
{
    const unsigned char *base = static_cast<const unsigned char *>(record);
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS:
                for (int i = 0; i < f.count; ++i)
                {
                    const int32_t v = Load<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(i));
                    if (!P_ValueFits(f, v))
                    {
                        P_NoteArchiveValue(f, v, place);
                    }
                    *values++ = v;
                }
                break;
            case AF_OBJECT:
            {
                const archive_place_t inner = {f.key, -1, place};
                P_CaptureFields(values, base + f.offset, P_SubFields(f), &inner);
                break;
            }
            case AF_OBJECTS:
                for (int i = 0; i < f.count; ++i)
                {
                    const archive_place_t inner = {f.key, i, place};
                    P_CaptureFields(values, base + f.offset + static_cast<size_t>(i) * f.stride, P_SubFields(f),
                                    &inner);
                }
                break;
            case AF_VISITED:
            case AF_THINGS:
            case AF_SIDES: break;   // no table with a shape has one
            default:
            {
                const int32_t v = FieldCode(record, f);
                if (P_IsPlainKind(f.kind) && !P_ValueFits(f, v))
                {
                    P_NoteArchiveValue(f, v, place);
                }
                *values++ = v;
                break;
            }
        }
    }
}

void P_WriteFields(json_mut_doc_t *doc, json_mut_t *object, const void *record, archive_fields_t fields,
                   const archive_place_t *place)
{
    // A table of integers alone is one record of the document.
    if (const js_shape_t *shape = P_ArchiveShape(fields))
    {
        int32_t *values = nullptr;
        if (JS_AddRecord(doc, object, shape, &values))
        {
            P_CaptureFields(values, record, fields, place);
        }
        return;
    }
    const unsigned char *base = static_cast<const unsigned char *>(record);
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS:
            {
                json_mut_t *array = JS_NewArray(doc);
                for (int i = 0; i < f.count; ++i)
                {
                    const int32_t v = Load<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(i));
                    P_NoteArchiveValue(f, v, place);
                    JS_ArrayAddInt(doc, array, v);
                }
                JS_SetObject(doc, object, f.key, array);
                break;
            }
            case AF_OBJECT:
            {
                const archive_place_t inner = {f.key, -1, place};
                json_mut_t *sub = JS_NewObject(doc);
                P_WriteFields(doc, sub, base + f.offset, P_SubFields(f), &inner);
                JS_SetObject(doc, object, f.key, sub);
                break;
            }
            case AF_OBJECTS:
            {
                json_mut_t *array = JS_NewArray(doc);
                for (int i = 0; i < f.count; ++i)
                {
                    const archive_place_t inner = {f.key, i, place};
                    json_mut_t *element = JS_NewObject(doc);
                    P_WriteFields(doc, element, base + f.offset + static_cast<size_t>(i) * f.stride, P_SubFields(f),
                                  &inner);
                    JS_ArrayAppend(doc, array, element);
                }
                JS_SetObject(doc, object, f.key, array);
                break;
            }
            case AF_VISITED:
            {
                const level_t *levels = Load<const level_t *>(record, f.offset);
                json_mut_t *array = JS_NewArray(doc);
                for (int i = 0; i < array_size(levels); ++i)
                {
                    const archive_place_t inner = {f.key, i, place};
                    json_mut_t *element = JS_NewObject(doc);
                    P_WriteFields(doc, element, &levels[i], P_SubFields(f), &inner);
                    JS_ArrayAppend(doc, array, element);
                }
                JS_SetObject(doc, object, f.key, array);
                break;
            }
            case AF_THINGS:
                JS_SetObject(doc, object, f.key, P_ThingChain(doc, Load<const mobj_t *>(record, f.offset), false));
                break;
            case AF_SIDES:
            {
                json_mut_t *pair = JS_NewArray(doc);
                for (int s = 0; s < 2; ++s)
                {
                    json_mut_t *side = JS_NewObject(doc);
                    const int32_t sidenum = Load<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(s));
                    if (sidenum >= 0 && sidenum < numsides)
                    {
                        const archive_place_t inner = {f.key, s, place};
                        P_WriteFields(doc, side, &sides[sidenum], P_SubFields(f), &inner);
                    }
                    JS_ArrayAppend(doc, pair, side);
                }
                JS_SetObject(doc, object, f.key, pair);
                break;
            }
            default:
            {
                const int32_t v = FieldCode(record, f);
                if (P_IsPlainKind(f.kind))
                {
                    P_NoteArchiveValue(f, v, place);
                }
                JS_SetInt(doc, object, f.key, v);
                break;
            }
        }
    }
}

namespace
{

// The row of a value of the table of values, and the place of its group
// (none at the save's root); a key without one is the writer's own fault,
// named like a value outside its row.
const archive_field_t *ValueRow(const char *key, archive_place_t *place)
{
    for (const archive_value_group_t &g : archive_value_groups)
    {
        if (const archive_field_t *f = P_FindField(g.fields, key))
        {
            *place = {g.object, -1, nullptr};
            return f;
        }
    }
    if (archive_fault.empty())
    {
        archive_fault = std::string(key) + ": the writer has no range for it";
    }
    return nullptr;
}

} // namespace

void P_SetValue(json_mut_doc_t *doc, json_mut_t *object, const char *key, int value)
{
    archive_place_t place;
    if (const archive_field_t *f = ValueRow(key, &place))
    {
        P_NoteArchiveValue(*f, value, place.list ? &place : nullptr);
    }
    JS_SetInt(doc, object, key, value);
}

void P_SetValues(json_mut_doc_t *doc, json_mut_t *object, const char *key, const int *values, int count)
{
    archive_place_t place;
    const archive_field_t *f = ValueRow(key, &place);
    for (int i = 0; f && i < count; ++i)
    {
        P_NoteArchiveValue(*f, values[i], place.list ? &place : nullptr);
    }
    JS_SetObject(doc, object, key, P_IntArray(doc, values, count));
}

void P_ReadFields(const json_t *object, void *record, archive_fields_t fields)
{
    unsigned char *base = static_cast<unsigned char *>(record);
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS:
            {
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                for (int i = 0; i < f.count; ++i)
                {
                    const json_t *e = JS_IterNext(&it);
                    Store<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(i), e ? JS_GetInteger(e) : 0);
                }
                break;
            }
            case AF_OBJECT: P_ReadFields(JS_GetObject(object, f.key), base + f.offset, P_SubFields(f)); break;
            case AF_OBJECTS:
            {
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                for (int i = 0; i < f.count; ++i)
                {
                    P_ReadFields(JS_IterNext(&it), base + f.offset + static_cast<size_t>(i) * f.stride, P_SubFields(f));
                }
                break;
            }
            case AF_VISITED:
            {
                level_t *levels = Load<level_t *>(record, f.offset);
                if (levels)
                {
                    array_ptr(levels)->length = 0;
                }
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                while (const json_t *e = JS_IterNext(&it))
                {
                    level_t level{};
                    P_ReadFields(e, &level, P_SubFields(f));
                    array_push(levels, level);
                }
                Store<level_t *>(record, f.offset, levels);
                break;
            }
            case AF_THINGS:
                // The first thing links back to the record's own field.
                P_RebuildChain(JS_GetObject(object, f.key), reinterpret_cast<mobj_t **>(base + f.offset), false);
                break;
            case AF_SIDES:
            {
                // An empty object stands for a side the line lacks.
                json_iter_t it = JS_ArrayIterator(JS_GetObject(object, f.key));
                for (int s = 0; s < 2; ++s)
                {
                    const json_t *side = JS_IterNext(&it);
                    const int32_t sidenum = Load<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(s));
                    if (JS_IsObject(side) && JS_ObjectIterator(side).count > 0 && sidenum >= 0 && sidenum < numsides)
                    {
                        P_ReadFields(side, &sides[sidenum], P_SubFields(f));
                    }
                }
                break;
            }
            default: StoreField(record, f, JS_GetIntegerValue(object, f.key)); break;
        }
    }
}

void P_ReadStagedFields(const int32_t *&values, void *record, archive_fields_t fields)
{
    unsigned char *base = static_cast<unsigned char *>(record);
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS:
                for (int i = 0; i < f.count; ++i)
                {
                    Store<int32_t>(record, f.offset + 4 * static_cast<uint32_t>(i), *values++);
                }
                break;
            case AF_OBJECT: P_ReadStagedFields(values, base + f.offset, P_SubFields(f)); break;
            case AF_OBJECTS:
                for (int i = 0; i < f.count; ++i)
                {
                    P_ReadStagedFields(values, base + f.offset + static_cast<size_t>(i) * f.stride, P_SubFields(f));
                }
                break;
            case AF_VISITED:
            case AF_THINGS:
            case AF_SIDES: break;   // no thinker has one
            default: StoreField(record, f, *values++); break;
        }
    }
}

uint64_t P_FieldValues(archive_fields_t fields, archive_values_t how)
{
    // An object, or an array, is a value of its own in the document.
    const uint64_t container = how == VALUES_JSON ? 1 : 0;
    uint64_t n = container;
    for (const archive_field_t &f : fields)
    {
        switch (f.kind)
        {
            case AF_INTS: n += container + f.count; break;
            case AF_OBJECT: n += P_FieldValues(P_SubFields(f), how); break;
            case AF_OBJECTS: n += container + f.count * P_FieldValues(P_SubFields(f), how); break;
            // A thinker record keeps no sides (as it keeps no list).
            case AF_SIDES:
                n += how == VALUES_JSON ? container + f.count * P_FieldValues(P_SubFields(f), how) : 0;
                break;
            case AF_VISITED:
            case AF_THINGS: n += container; break;
            default: ++n; break;
        }
    }
    return n;
}

json_mut_t *P_IntArray(json_mut_doc_t *doc, const int *values, int count)
{
    static_assert(sizeof(int) == sizeof(int32_t));
    return JS_NewIntArray(doc, reinterpret_cast<const int32_t *>(values), static_cast<size_t>(std::max(count, 0)));
}

json_mut_t *P_ThingChain(json_mut_doc_t *doc, const mobj_t *first, bool blocks)
{
    // Kept from chain to chain: a save writes one for each sector and cell.
    static std::vector<int32_t> codes;
    codes.clear();
    for (const mobj_t *mo = first; mo; mo = blocks ? mo->block_next : mo->sector_next)
    {
        codes.push_back(P_ThinkerCode(mo));
    }
    return JS_NewIntArray(doc, codes.data(), codes.size());
}

void P_RebuildChain(const json_t *array, mobj_t **head, bool blocks)
{
    *head = nullptr;
    mobj_t **tail = head;
    const size_t n = JS_ArrayLength(array);
    if (n == 0)
    {
        return;
    }
    std::vector<int32_t> codes;
    codes.reserve(n);
    json_iter_t it = JS_ArrayIterator(array);
    while (const json_t *e = JS_IterNext(&it))
    {
        codes.push_back(JS_GetInteger(e));
    }
    for (size_t i = codes.size(); i-- > 0;)
    {
        mobj_t *mo = static_cast<mobj_t *>(P_ThinkerFromCode(codes[i]));
        if (!mo)
        {
            continue;
        }
        if (blocks)
        {
            mo->block_prev = tail;
            mo->block_next = nullptr;
            *tail = mo;
            tail = &mo->block_next;
        }
        else
        {
            mo->sector_prev = tail;
            mo->sector_next = nullptr;
            *tail = mo;
            tail = &mo->sector_next;
        }
    }
}

// --- Thinkers -------------------------------------------------------------

json_mut_t *write_thinker_t(const thinker_t *thinker, json_mut_doc_t *doc, const archive_place_t *place)
{
    json_mut_t *object = JS_NewObject(doc);
    P_WriteFields(doc, object, thinker, header_fields, place);
    return object;
}

void read_thinker_t(thinker_t *thinker, int kind, const json_t *object)
{
    P_ReadFields(object, thinker, header_fields);
    thinker->function = kind >= 0 && kind <= NUMTHINKERKINDS ? thinker_kinds[kind] : nullptr;
}

namespace
{

// The thinkers' records are not held in the document: a save of a level
// whose arena is full of them would hold a second copy of the arena beside
// it.  Their text reads them a batch at a time as it is written, into
// buffers that one batch reuses (the save writes its text on the main
// loop, right after the document is built), unless the save had them read
// whole beforehand (P_HoldThinkers), when memory allows: then the batches
// are slices of that copy, and the text may be written on any thread.
constexpr size_t THINKER_BATCH = 4096;
struct ThinkerBatch
{
    size_t first = 0;                     // the batch's first thinker of the archive
    std::span<const js_shape_t *> shapes; // each thinker's shape (null: none)
    std::span<int32_t *> blocks;          // each thinker's values
    // The room a batch read as the text is written has of its own (the
    // list held whole lies in the save's memory, HeldValues).
    std::vector<const js_shape_t *> shape_room;
    std::vector<int32_t *> block_room;
    std::vector<int32_t> values;
};

// The memory of the list held whole: every thinker's shape, the place of
// its values, then the values.  Committed at once on huge pages and kept
// from one save to the next (core/m_committed.h), the writer's thread
// making it ahead: faulted in page by page as they are read, or committed
// anew for each save, it would cost the main loop's frame more than
// reading them.
struct HeldValues
{
    m_committed_t memory;
    HeldValues() = default;
    ~HeldValues() { M_KeepCommitted(&memory); }
    HeldValues(const HeldValues &) = delete;
    HeldValues &operator=(const HeldValues &) = delete;
    // Room for n thinkers and count values in batch; false when there is
    // none.
    bool Take(ThinkerBatch &batch, size_t n, size_t bytes, int32_t **values)
    {
        if (!M_TakeCommitted(&memory, bytes))
        {
            return false;
        }
        char *at = memory.data;
        batch.shapes = {reinterpret_cast<const js_shape_t **>(at), n};
        at += n * sizeof(const js_shape_t *);
        batch.blocks = {reinterpret_cast<int32_t **>(at), n};
        *values = reinterpret_cast<int32_t *>(at + n * sizeof(int32_t *));
        return true;
    }
};

} // namespace

// The source of the thinkers' records of one document: the batch being
// written, or (whole) every thinker's, in held.
struct archive_held_s
{
    HeldValues held;
    ThinkerBatch batch;
    bool whole = false;
};

namespace
{

using ThinkerSource = archive_held_t;

// The source of the document archived last, until a save holds it.
std::unique_ptr<ThinkerSource> thinker_source;

void FreeThinkerBatch()
{
    thinker_source.reset();
}

// The values of thinker first + i of the archive into its record's block.
void CaptureThinker(size_t i, void *data)
{
    const ThinkerBatch *batch = static_cast<const ThinkerBatch *>(data);
    int32_t *values = batch->blocks[i];
    if (!values)
    {
        return;
    }
    const size_t index = batch->first + i;
    const archive_thinker_t &entry = thinker_pointers[index];
    const archive_place_t place = {"thinkers", static_cast<int>(index), nullptr};
    // The header is the element's "thinker" object, or that object's own
    // "thinker" member.
    const archive_place_t element_place = {"thinker", -1, &place};
    const archive_place_t header_place = {"thinker", -1, &element_place};
    *values++ = entry.kind;
    P_CaptureFields(values, entry.record, header_fields,
                    entry.kind == ARCHIVE_KIND_BARE ? &element_place : &header_place);
    if (entry.kind != ARCHIVE_KIND_BARE)
    {
        P_CaptureFields(values, entry.record, P_ArchiveKindFields(entry.kind), &place);
    }
}

// The shapes (P_ThinkerShape) of the thinkers from first on into the
// batch's room for them; the values they hold.
size_t ShapeBatch(ThinkerBatch &batch, size_t first)
{
    batch.first = first;
    size_t total = 0;
    for (size_t i = 0; i < batch.shapes.size(); ++i)
    {
        I_QuitStep();
        const int kind = thinker_pointers[first + i].kind;
        batch.shapes[i] = kind <= ARCHIVE_KIND_BARE ? P_ThinkerShape(kind) : nullptr;
        if (batch.shapes[i])
        {
            total += JS_ShapeValues(batch.shapes[i]);
        }
    }
    return total;
}

// Reads the batch's values on the worker pool, into blocks of values (room
// for as many as its shapes hold).
void CaptureBatch(ThinkerBatch &batch, int32_t *values)
{
    const size_t n = batch.shapes.size();
    size_t total = 0;
    for (size_t i = 0; i < n; ++i)
    {
        batch.blocks[i] = batch.shapes[i] ? values + total : nullptr;
        if (batch.shapes[i])
        {
            total += JS_ShapeValues(batch.shapes[i]);
        }
    }
    P_CaptureInParallel(n, CaptureThinker, &batch);
}

// The records of the thinkers from first on: each one of its kind's shape
// (P_ThinkerShape), its class, its header and its kind's keys.  Read on the
// worker pool as they are asked for (once the list is given whole, the
// buffers go), or sliced from the values held whole, which stay for the
// text written again.
js_record_batch_t GiveThinkers(void *data, size_t first)
{
    ThinkerSource *source = static_cast<ThinkerSource *>(data);
    ThinkerBatch &batch = source->batch;
    if (source->whole)
    {
        if (first >= batch.shapes.size())
        {
            return {0, nullptr, nullptr};
        }
        const size_t n = std::min(THINKER_BATCH, batch.shapes.size() - first);
        return {n, batch.shapes.data() + first, batch.blocks.data() + first};
    }
    if (first >= thinker_pointers.size())
    {
        batch = ThinkerBatch();
        return {0, nullptr, nullptr};
    }
    const size_t n = std::min(THINKER_BATCH, thinker_pointers.size() - first);
    batch.shape_room.assign(n, nullptr);
    batch.block_room.assign(n, nullptr);
    batch.shapes = batch.shape_room;
    batch.blocks = batch.block_room;
    batch.values.resize(ShapeBatch(batch, first));
    CaptureBatch(batch, batch.values.data());
    return {n, batch.shapes.data(), batch.blocks.data()};
}

} // namespace

void ArchiveThinkers(json_mut_doc_t *doc, json_mut_t *root)
{
    thinker_source = std::make_unique<ThinkerSource>();
    JS_SetObject(doc, root, "thinkers", JS_NewRecordSource(doc, GiveThinkers, thinker_source.get()));
}

archive_held_t *P_HoldThinkers(size_t room, size_t *bytes)
{
    if (!thinker_source)
    {
        return nullptr;
    }
    // What they would take, counted before anything is made: with the
    // arena near full they are far more than the room.
    const size_t n = thinker_pointers.size();
    size_t held = n * (sizeof(const js_shape_t *) + sizeof(int32_t *));
    for (size_t i = 0; i < n && held <= room; ++i)
    {
        const int kind = thinker_pointers[i].kind;
        if (kind <= ARCHIVE_KIND_BARE)
        {
            held += JS_ShapeValues(P_ThinkerShape(kind)) * sizeof(int32_t);
        }
    }
    if (held > room)
    {
        return nullptr;
    }
    ThinkerBatch whole;
    int32_t *values = nullptr;
    try
    {
        if (!thinker_source->held.Take(whole, n, held, &values))
        {
            return nullptr;
        }
        ShapeBatch(whole, 0);
        CaptureBatch(whole, values);
    }
    catch (const std::bad_alloc &)
    {
        return nullptr; // read as the text is written
    }
    thinker_source->batch = std::move(whole);
    thinker_source->whole = true;
    *bytes = held;
    return thinker_source.release();
}

void P_FreeHeldThinkers(archive_held_t *held)
{
    delete held;
}

void PrepareUnArchiveThinkers(const archive_records_t &records, const std::vector<uint8_t> &kept)
{
    thinker_pointers.clear();
    thinker_pointers.reserve(records.kinds.size());
    for (size_t i = 0; i < records.kinds.size(); ++i)
    {
        // The size the staging counted the record's room by.
        const uint8_t kind = records.kinds[i];
        void *record = kept[i] ? M_ArenaAlloc(thinkers_arena, P_ArchiveKindSize(kind), 8) : nullptr;
        thinker_pointers.push_back({kind, static_cast<thinker_t *>(record)});
    }
}

namespace
{

void FinishThing(mobj_t *mo)
{
    if (mo->isvisual)
    {
        mo->info = &visual_info;
    }
    if (mo->gentranmap_pct <= 100)
    {
        R_GetGenericTranMap(mo->gentranmap_pct);
        mo->tranmap = generic_tranmaps[mo->gentranmap_pct];
    }
    else
    {
        mo->tranmap = nullptr;
    }
    // The thing-ID chains are linked once the level is whole (see
    // saves/p_relink.h).
    mo->tid_next = nullptr;
    mo->tid_pprev = nullptr;
}

} // namespace

void UnArchiveThinkers(const archive_records_t &records)
{
    for (size_t i = 0; i < thinker_pointers.size(); ++i)
    {
        const archive_thinker_t &entry = thinker_pointers[i];
        if (!entry.record)
        {
            continue;   // not rebuilt: nothing names it
        }
        const int32_t *values = records.values.data() + records.starts[i];
        P_ReadStagedFields(values, entry.record, header_fields);
        entry.record->function = thinker_kinds[entry.kind];
        P_ReadStagedFields(values, entry.record, P_ArchiveKindFields(entry.kind));
        if (entry.kind <= 1)
        {
            FinishThing(reinterpret_cast<mobj_t *>(entry.record));
        }
        else if (entry.kind == 19)
        {
            ambient_t *ambient = reinterpret_cast<ambient_t *>(entry.record);
            ambient->recheck_tics = -1;
            ambient->playing = 0;
        }
    }
}
