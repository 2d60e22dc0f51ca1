// What the save and archive fuzz targets run on their input, for the
// targets and for the tests that hold a save the game wrote to the same
// checks: the game's own definition tables (start-up's built-in ones) and a
// level made to the sizes the input's "sectors", "lines" and "blocklinks"
// arrays ask for, with the room the game's arenas have, the bounds of the
// whole classic map and, in the archive's case, the players whose records
// it fills.  The level takes records up to what a classic map numbers, so a
// save of any level the game loads from such a map is read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "saves/p_saveg.h"

struct json_s;

namespace kvtest
{

// The most sectors or lines the made-up level takes (a classic map numbers
// its sectors and sides with 16 bits), and the most blockmap cells (its
// 16-bit coordinates span 512 cells of 128 units each way).
constexpr uint64_t MADE_UP_RECORDS = 1 << 16;
constexpr uint64_t MADE_UP_CELLS = 512 * 512;

// The level directory of the game whose saves the targets read: a WAD of
// the levels E1M1 to E1M3 (small rooms of the map builder), written to
// path and made the whole lump directory, so that the checks of a save's
// visited levels find the room the game has for them.  The targets keep it
// for their run; the caller of a test resets the directory.
void LoadSavedGameLevels(const std::string &path);

// Lists the levels finished before the one in play in the record of each
// player in the game, as the game does when a level ends: episode 1, maps
// 1 and 2.  The lists are emptied and freed when it goes away.
struct VisitedLevels
{
    VisitedLevels();
    ~VisitedLevels();
    VisitedLevels(const VisitedLevels &) = delete;
    VisitedLevels &operator=(const VisitedLevels &) = delete;
};

// The lengths of an archive's arrays that give its level its shape (0 for
// a member that is missing or not an array), and the sides of its lines:
// per line of "lines", bit 0 the front side, bit 1 a back side when the
// line's "flags" mark it two-sided, as the game's levels have them (so a
// one-sided line whose record gives a back side is refused).
struct ArchiveShape
{
    uint64_t sectors = 0, lines = 0, cells = 0;
    std::vector<uint8_t> line_sides;
};
ArchiveShape ShapeOfText(const char *text, size_t length);

// The limits of the made-up level of that shape: two sides a line (the
// shape's line sides), as many subsectors as the level has sides (the
// archive target's) or not known until set-up (numsubsectors < 0 asks for
// that), the bounds of the whole classic map and the room of the game's
// arenas; no player in the game.
archive_limits_t MadeUpLimits(const ArchiveShape &shape, int numsubsectors);

// The checks of a save file the load runs before the game changes (the
// envelope, the text's read, the root, the world archive against the
// made-up level of its arrays): "" when they accept it, else the refusal.
std::string CheckSaveFile(const uint8_t *data, size_t size);

// The made-up level of an archive's arrays (parsed into root), installed as
// the level in play with the players whose records the archive fills in
// the game; the level before it, and the automap's marks and modes that a
// read of the archive sets, are put back when it goes away.  fits is
// false, and nothing is installed, beyond the level's records.
class MadeUpLevel
{
  public:
    explicit MadeUpLevel(const json_s *root);
    ~MadeUpLevel();
    MadeUpLevel(const MadeUpLevel &) = delete;
    MadeUpLevel &operator=(const MadeUpLevel &) = delete;

    bool fits = false;

  private:
    struct Records;
    Records *records_;
};

// Reads the archive into the level in play, as a load reads a save's
// world, and writes it out again: "" when the checking pass accepts it,
// else its refusal.  A fatal error inside the read or the write ends it as
// it would the game: the caller catches it (the target) or fails on it (a
// test).
std::string ReadArchiveIntoLevel(const json_s *root);

// What the two targets make of a save file the game wrote and the world
// archive of its level as text, with the targets' level directory
// (LoadSavedGameLevels, in a temporary folder; the directory is reset
// after): "" when each reads its input to the end, else the refusals.
std::string TargetsRefusal(const uint8_t *file, size_t size, const std::string &archive);

} // namespace kvtest
