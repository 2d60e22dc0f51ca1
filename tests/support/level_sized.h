// Levels whose one action meets as much as the level holds: a door line
// tagged to thousands of closed doors, a stack of thousands of monsters on
// one spot that a rocket meets, a stair of thousands of steps, a crusher
// over a crowd and a teleport onto a pile; and levels that decide how many
// times one action walks: a teleport line whose tag has many sectors, the
// destination in the last, a stair line whose tag starts many stairs, and
// a boss death whose map information lists many actions.  Each is a west
// room (x 0 to 256) whose east wall is a line the crosser walks over into
// the east room (x 256 to 256 + side): the line carries the action's
// special (a W1 door, fast crusher, teleport or stair line, or a WR
// teleport for the search, tag 1; none for the stack and the boss
// actions), and the east room holds what the action meets: the doors
// (16-unit squares at the middle of every 64-unit cell, closed and tagged
// 1), the crusher's sector (the east room itself, tagged 1, its ceiling 72
// units up), or the spot of the pile (the teleport's destination, in the
// east room tagged 1).  The stair's steps, 8 units wide, run east in a
// corridor of their own north of the east room, the first tagged 1.  The
// teleport's sectors (48-unit squares, open, tagged 1, the caller's
// destination in the last), the stairs (16-unit squares, open, tagged 1,
// their lines' front the room, so that each stair is one step) and the
// boss actions' doors (16-unit squares, closed, the nth tagged n) take the
// doors' places.  Made as map data, so that a test and a benchmark play
// the same level.
#pragma once

#include "support/map_builder.h"
#include "world/p_setup.h"

namespace kvtest
{

enum class SizedAction
{
    TaggedDoors, // a monster crosses a W1 door line
    Stack,       // a rocket meets a stack (no special)
    Stair,       // the player crosses a W1 stair line
    Crusher,     // the player crosses a W1 fast crusher line
    Telefrag,    // the player crosses a W1 teleport line onto the pile
    TeleportSearch, // a monster crosses a WR teleport line: its search passes every tagged sector
    VanillaStairs,  // the player crosses a W1 stair line (the caller sets the old builder, comp_stairs)
    BossActions,    // a baron's death runs the map information's actions, one per door
};

struct SizedLevel
{
    SizedAction action = SizedAction::Stack;
    // Doors, stair steps, tagged sectors, stairs or boss actions (the pile
    // and the crowd are things, spawned by the caller).
    int count = 0;
    int side = 1024;  // the east room's side: a multiple of 512, room enough for the doors
};

// Where the crosser starts (its momentum of 16 units a tic east carries it
// over the line in its first tic), and the spot of the pile or the stack.
constexpr int kSizedCrosserX = 244;
constexpr int kSizedCrosserY = 256;
constexpr int kSizedSpotX = 256 + 384;
constexpr int kSizedSpotY = 256;

// The level, with its player 1 start in the west room.
MapData SizedLevelMap(const SizedLevel &level);
// Whether a thing of the radius stands clear in the east room at (x, y):
// off the doors, 128 units or more from the spot and the line.
bool SizedLevelClear(const SizedLevel &level, int x, int y, int radius);
// The special the line carries.
int SizedLevelSpecial(SizedAction action);
// The middle of the nth square of the east room (a door, a teleport's
// sector or a stair), in map units.
struct SizedSpot
{
    int x, y;
};
SizedSpot SizedLevelSquare(const SizedLevel &level, int n);
// A row's name.
const char *SizedActionName(SizedAction action);

// The boss actions' map information: `count` actions for the things of the
// type, the nth opening the nth door (W1 door: open, stay; tag n), in
// force while it lives.
struct SizedBossActions
{
    SizedBossActions(int count, int type);
    ~SizedBossActions();
    SizedBossActions(const SizedBossActions &) = delete;
    SizedBossActions &operator=(const SizedBossActions &) = delete;
    mapinfo_t info{};
    void *actions = nullptr;
    mapinfo_t *saved = nullptr;
};

} // namespace kvtest
