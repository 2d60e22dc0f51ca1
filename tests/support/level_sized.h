// Levels whose one action meets as much as the level holds: a door line
// tagged to thousands of closed doors, a stack of thousands of monsters on
// one spot that a rocket meets, a stair of thousands of steps, a crusher
// over a crowd and a teleport onto a pile.  Each is a west room (x 0 to
// 256) whose east wall is a line the crosser walks over into the east room
// (x 256 to 256 + side): the line carries the action's special (a W1 door,
// fast crusher, teleport or stair line, tag 1; none for the stack), and
// the east room holds what the action meets: the doors (16-unit squares at
// the middle of every 64-unit cell, closed and tagged 1), the crusher's
// sector (the east room itself, tagged 1, its ceiling 72 units up), or the
// spot of the pile (the teleport's destination, in the east room tagged
// 1).  The stair's steps, 8 units wide, run east in a corridor of their
// own north of the east room, the first tagged 1.  Made as map data, so
// that a test and a benchmark play the same level.
#pragma once

#include "support/map_builder.h"

namespace kvtest
{

enum class SizedAction
{
    TaggedDoors, // a monster crosses a W1 door line
    Stack,       // a rocket meets a stack (no special)
    Stair,       // the player crosses a W1 stair line
    Crusher,     // the player crosses a W1 fast crusher line
    Telefrag,    // the player crosses a W1 teleport line onto the pile
};

struct SizedLevel
{
    SizedAction action = SizedAction::Stack;
    int count = 0;    // doors, or stair steps (the pile and the crowd are things, spawned by the caller)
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
// A row's name.
const char *SizedActionName(SizedAction action);

} // namespace kvtest
