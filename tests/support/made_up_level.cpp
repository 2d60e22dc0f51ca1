// The save and archive fuzz targets' level and checks (see the header).

#include "support/made_up_level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/js_json.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "render/r_tranmap.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/p_mapshape.h"
#include "screens/am_map.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/p_playerrec.h"
#include "state/p_records.h"
#include "support/map_builder.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

namespace kvtest
{

namespace
{

// The corners of the whole classic map, in map units.
constexpr int32_t MAP_LOW = -32768, MAP_HIGH = 32767;

// Checks saved games and world archives against a level made up to the sizes of the archive's own
// arrays, so that no real map has to match them. CheckSaveFile works on the text alone: it counts
// the arrays, turns the counts into limits and lets the save code check the file. A world archive
// is read into the game's globals instead, so a MadeUpLevel must stand in for them first and puts
// the old ones back when it goes. TargetsRefusal runs both checks and joins their reasons; an
// empty string means accepted.
void ShapeMember(void *data, const js_member_t *m)
{
    ArchiveShape *shape = static_cast<ArchiveShape *>(data);
    const std::string key(m->key, m->key_length);
    uint64_t *count = key == "sectors" ? &shape->sectors : key == "lines" ? &shape->lines
                      : key == "blocklinks"                               ? &shape->cells
                                                                          : nullptr;
    // A member of the right name that is no array leaves its count at 0.
    if (count && m->is_array)
    {
        *count = m->elements;
    }
}

// Tested before anything is sized by the counts, so that a short text cannot ask for a huge level,
// and the casts to int further on stay in range.
bool Fits(const ArchiveShape &shape)
{
    return shape.sectors <= MADE_UP_RECORDS && shape.lines <= MADE_UP_RECORDS && shape.cells <= MADE_UP_CELLS;
}

// The subsectors of the archive target's level: as many as it has sides.
int Subsectors(const ArchiveShape &shape)
{
    return static_cast<int>(2 * shape.lines);
}

// The made-up limits of the save's arrays, whatever map it names.
bool SaveLimits(void *data, int, int, archive_limits_t *limits, std::string *error)
{
    const ArchiveShape *shape = static_cast<const ArchiveShape *>(data);
    // ShapeOfText returns counts that are too large as they are, with no line sides read, so the
    // refusal has to come here.
    if (!Fits(*shape))
    {
        *error = "too large for the made-up level";
        return false;
    }
    *limits = MadeUpLimits(*shape, -1);
    return true;
}

// The sides of a line of the made-up level: a back side when its record's
// flags mark it two-sided.
uint8_t LineSides(const json_t *record)
{
    // Bit 0 is the front side and bit 1 the back: 3 for a two-sided line, 1 for any other.
    return static_cast<uint8_t>(1 | ((JS_GetIntegerValue(record, "flags") & ML_TWOSIDED) ? 2 : 0));
}

// Adds one entry a record, in order, so that entry n of the vector belongs to line n.
bool LineSidesElement(void *data, size_t, const json_t *record)
{
    static_cast<std::vector<uint8_t> *>(data)->push_back(LineSides(record));
    return true;
}

} // namespace

void LoadSavedGameLevels(const std::string &path)
{
    const std::vector<uint8_t> wad = BuildMapWad({SquareRoomMap("E1M1"), SquareRoomMap("E1M2"), SquareRoomMap("E1M3")});
    FILE *f = std::fopen(path.c_str(), "wb");
    // The close is checked as well, since buffered bytes may only reach the disk then. A failure
    // ends the process, as the checks cannot go on without the levels.
    if (!f || std::fwrite(wad.data(), 1, wad.size(), f) != wad.size() || std::fclose(f) != 0)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    W_ResetDirectory();
    if (!W_AddPath(path.c_str()))
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    W_InitMultipleFiles();
}

// Gives each player in the game two visited levels, maps 1 and 2 of episode 1; the others' lists
// are left alone.
VisitedLevels::VisitedLevels()
{
    for (int player = 0; player < MAXPLAYERS; ++player)
    {
        for (int map = 1; map <= 2 && playeringame[player]; ++map)
        {
            array_push(players[player].visitedlevels, level_t{1, map});
        }
    }
}

// Frees the lists of all players, in the game or not, so entries that others added while this
// object lived go too.
VisitedLevels::~VisitedLevels()
{
    for (player_t &player : players)
    {
        array_free(player.visitedlevels);
    }
}

// Goes over the text twice: a scan that only counts the arrays, then, if there are lines and the
// counts fit, a read of the lines' records for their sides. When the second pass is skipped,
// line_sides stays empty while the counts keep what the scan found.
ArchiveShape ShapeOfText(const char *text, size_t length)
{
    ArchiveShape shape;
    if (JS_ScanMembers(text, length, ShapeMember, &shape) == JS_READ_OK && shape.lines > 0 && Fits(shape))
    {
        // The lines' records one at a time, nothing else kept.
        js_read_options_t options{};
        options.keep = [](void *, const char *key, size_t key_length) {
            return std::string_view(key, key_length) == "lines";
        };
        options.each_key = "lines";
        options.each = LineSidesElement;
        options.data = &shape.line_sides;
        if (JS_OpenStringKeeping(text, length, &options, nullptr))
        {
            // Closed before returning, so that the caller can open the whole text next.
            JS_CloseOptions(-1);
        }
    }
    return shape;
}

archive_limits_t MadeUpLimits(const ArchiveShape &shape, int numsubsectors)
{
    map_shape_t map{};
    map.numsectors = static_cast<int>(shape.sectors);
    map.numlines = static_cast<int>(shape.lines);
    map.numsides = static_cast<int>(2 * shape.lines);
    map.line_sides = shape.line_sides;
    map.numsubsectors = numsubsectors;
    map.numblocks = static_cast<int>(shape.cells);
    // The bounds are fixed point, 65536 to the map unit: -32768 becomes -2147483648 and 32767
    // becomes 2147418112.
    map.minx = map.miny = int64_t{MAP_LOW} * 65536;
    map.maxx = map.maxy = int64_t{MAP_HIGH} * 65536;
    archive_limits_t limits{};
    P_ShapeLimits(&map, &limits);
    return limits;
}

// Returns the reason for refusal, or an empty string. Before each stage error already holds the
// reason that applies if that stage fails; it is cleared once the text has been read, and the root
// and archive checks then write their own.
std::string CheckSaveFile(const uint8_t *data, size_t size)
{
    size_t length = 0;
    byte *inflated = G_UnwrapSave(data, size, &length);
    // Without an unpacked copy the data is read as it stands. The copy must outlive the parsing
    // and the checks, so it is freed last; freeing null does nothing.
    const byte *bytes = inflated ? inflated : data;
    const char *text = reinterpret_cast<const char *>(bytes);
    std::string error = "not a saved game's text";
    if (G_IsJSONSave(bytes, length))
    {
        ArchiveShape shape = ShapeOfText(text, length);
        save_text_t save;
        error = "not valid JSON";
        if (G_ReadSaveText(text, length, SaveLimits, &shape, &save))
        {
            archive_limits_t checked;
            error.clear();
            if (G_CheckSaveRoot(save, &error))
            {
                G_CheckSaveArchive(&save, &checked, &error);
            }
            if (save.root)
            {
                JS_CloseOptions(-1);
            }
        }
    }
    std::free(inflated);
    return error;
}

// Owns the storage the globals point to while the level stands, and remembers what they held
// before. The old pointers and counts are taken by the initialisers below, so a Records must be
// made before any global is changed; the vectors must not grow afterwards, or the globals would
// point to freed memory.
struct MadeUpLevel::Records
{
    std::vector<sector_t> sectors;
    std::vector<line_t> lines;
    std::vector<side_t> sides;
    std::vector<subsector_t> subsectors;
    std::vector<vertex_t> vertices;
    std::vector<mobj_t *> links;
    std::vector<byte> tranmap = std::vector<byte>(256 * 256);

    // The level in play before.
    sector_t *old_sectors = ::sectors;
    // The :: is needed here, as the plain name would mean the vector above.
    line_t *old_lines = ::lines;
    side_t *old_sides = ::sides;
    subsector_t *old_subsectors = ::subsectors;
    vertex_t *old_vertices = vertexes;
    mobj_t **old_links = blocklinks;
    size_t old_links_size = blocklinks_size;
    // The destructor reads these back by index, so both must keep the same order.
    int old_counts[7] = {numsectors, numlines, numsides, numsubsectors, numvertexes, bmapwidth, bmapheight};
    int old_ingame[MAXPLAYERS] = {};
    byte *old_tranmaps[std::size(generic_tranmaps)] = {};
    // The automap's marks and modes, which a read of the archive sets.
    std::vector<markpoint_t> old_marks;
    int old_automap[4] = {};
};

// Puts the made-up level in place of the one in play. An archive that does not fit returns early
// with fits false and no global changed, which the destructor relies on. TargetsRefusal passes a
// null root when the archive is not valid JSON.
MadeUpLevel::MadeUpLevel(const json_s *root) : records_(new Records)
{
    Records &r = *records_;
    const ArchiveShape shape{JS_ArrayLength(JS_GetObject(root, "sectors")), JS_ArrayLength(JS_GetObject(root, "lines")),
                             JS_ArrayLength(JS_GetObject(root, "blocklinks")), {}};
    fits = Fits(shape);
    if (!fits)
    {
        return;
    }
    r.sectors.assign(shape.sectors, sector_t{});
    r.lines.assign(shape.lines, line_t{});
    r.sides.assign(2 * shape.lines, side_t{});
    r.subsectors.assign(static_cast<size_t>(Subsectors(shape)), subsector_t{});
    // Two corners span the whole map. Both products still fit 32 bits, the low one exactly; a high
    // corner of 32768 would overflow.
    r.vertices = {{MAP_LOW * 65536, MAP_LOW * 65536, 0, 0}, {MAP_HIGH * 65536, MAP_HIGH * 65536, 0, 0}};
    r.links.assign(shape.cells, nullptr);
    // Each line has a front side, and a back side when its record's flags
    // mark it two-sided.
    json_iter_t line_records = JS_ArrayIterator(JS_GetObject(root, "lines"));
    for (size_t i = 0; i < r.lines.size(); ++i)
    {
        const uint8_t has = LineSides(JS_IterNext(&line_records));
        r.lines[i].sidenum[0] = static_cast<int32_t>(2 * i);
        r.lines[i].sidenum[1] = (has & 2) ? static_cast<int32_t>(2 * i + 1) : -1;
    }
    sectors = r.sectors.data();
    numsectors = static_cast<int>(r.sectors.size());
    lines = r.lines.data();
    numlines = static_cast<int>(r.lines.size());
    sides = r.sides.data();
    numsides = static_cast<int>(r.sides.size());
    subsectors = r.subsectors.data();
    numsubsectors = static_cast<int>(r.subsectors.size());
    vertexes = r.vertices.data();
    numvertexes = static_cast<int>(r.vertices.size());
    blocklinks = r.links.empty() ? nullptr : r.links.data();
    blocklinks_size = r.links.size() * sizeof(mobj_t *);
    // The cells form a single row, so that width times height equals the archive's count whatever
    // shape its map had.
    bmapwidth = static_cast<int>(r.links.size());
    bmapheight = 1;
    // Translucent things take their maps from here: none is built.
    for (size_t i = 0; i < std::size(generic_tranmaps); ++i)
    {
        r.old_tranmaps[i] = generic_tranmaps[i];
        generic_tranmaps[i] = r.tranmap.data();
    }
    // The players whose records the archive fills are in the game.
    json_iter_t it = JS_ArrayIterator(JS_GetObject(root, "players"));
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        const json_t *player = JS_IterNext(&it);
        r.old_ingame[i] = playeringame[i];
        // A missing or empty record leaves the player out of the game.
        playeringame[i] = player && JS_ObjectIterator(player).count > 0;
    }
    // With no marks stored yet the range is empty, and the null pointer is not moved.
    r.old_marks.assign(markpoints, markpoints + (markpoints ? markpointnum : 0));
    const int automap[4] = {automapactive, viewactive, followplayer, automap_grid};
    std::copy(std::begin(automap), std::end(automap), r.old_automap);
    for (void *list : {dirty_lines, dirty_sides})
    {
        if (list)
        {
            // Only the length is set to 0, so the storage stays for the read to fill. The lists
            // hold different types, and the cast to byte reaches the length of either.
            array_ptr(static_cast<byte *>(list))->length = 0;
        }
    }
    for (player_t &p : players)
    {
        if (p.visitedlevels)
        {
            array_ptr(p.visitedlevels)->length = 0;
        }
    }
}

// The globals must point back to the old level before the records are deleted, as until then they
// point into its vectors.
MadeUpLevel::~MadeUpLevel()
{
    Records &r = *records_;
    if (fits)
    {
        sectors = r.old_sectors;
        lines = r.old_lines;
        sides = r.old_sides;
        subsectors = r.old_subsectors;
        vertexes = r.old_vertices;
        blocklinks = r.old_links;
        blocklinks_size = r.old_links_size;
        numsectors = r.old_counts[0];
        numlines = r.old_counts[1];
        numsides = r.old_counts[2];
        numsubsectors = r.old_counts[3];
        numvertexes = r.old_counts[4];
        bmapwidth = r.old_counts[5];
        bmapheight = r.old_counts[6];
        for (size_t i = 0; i < std::size(generic_tranmaps); ++i)
        {
            generic_tranmaps[i] = r.old_tranmaps[i];
        }
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            playeringame[i] = r.old_ingame[i];
        }
        // The marks' storage only grows: the old ones fit where they were.
        std::copy(r.old_marks.begin(), r.old_marks.end(), markpoints);
        markpointnum = static_cast<int>(r.old_marks.size());
        automapactive = r.old_automap[0];
        viewactive = r.old_automap[1];
        followplayer = r.old_automap[2];
        automap_grid = r.old_automap[3];
    }
    delete records_;
}

// Needs a MadeUpLevel that fits to be standing, since the read fills the globals. What was read is
// then archived again and the text thrown away unread: the second half only runs the writer over
// the level the archive produced. Returns the reader's reason, or an empty string.
std::string ReadArchiveIntoLevel(const json_s *root)
{
    char error[256] = "";
    if (!P_UnArchiveKeyframe(root, error, sizeof(error)))
    {
        return error;
    }
    json_mut_doc_t *doc = JS_NewDocument();
    P_ArchiveKeyframe(doc, JS_DocumentRoot(doc));
    size_t length = 0;
    std::free(JS_WriteDocument(doc, &length));
    JS_FreeDocument(doc);
    return "";
}

std::string TargetsRefusal(const uint8_t *file, size_t size, const std::string &archive)
{
    std::error_code ignored;
    std::string folder = (std::filesystem::temp_directory_path(ignored) / "kv-levels-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs the string's own buffer.
    if (!mkdtemp(folder.data()))
    {
        return "cannot make a temporary folder";
    }
    LoadSavedGameLevels(folder + "/levels.wad");
    std::string refusal;
    const std::string save = CheckSaveFile(file, size);
    if (!save.empty())
    {
        refusal = "the save: " + save;
    }
    json_t *root = JS_OpenString(archive.data(), archive.size());
    {
        // The level has a block of its own so that the old globals are back before the document is
        // closed and the directory reset.
        MadeUpLevel level(root);
        const std::string world = !root ? "not valid JSON" : level.fits ? ReadArchiveIntoLevel(root)
                                                                       : "too large for the made-up level";
        if (!world.empty())
        {
            // With both refused the result reads, for example, "the save: not valid JSON; the
            // world: not valid JSON".
            refusal += (refusal.empty() ? "" : "; ") + std::string("the world: ") + world;
        }
    }
    if (root)
    {
        JS_CloseOptions(-1);
    }
    // The directory lets go of the WAD before its folder is removed.
    W_ResetDirectory();
    std::filesystem::remove_all(folder, ignored);
    return refusal;
}

} // namespace kvtest
