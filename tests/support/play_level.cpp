// In-memory levels and definition tables for tests of the play simulation.
#include "play_level.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "world/p_blockmap.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_spec.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace kvtest
{

// The thing-list size of the level a PlayLevel replaced.
static size_t saved_blocklinks_size;

// The engine's globals as they were before the level was installed. The constructor fills this by
// position, so the order of the fields must match its list.
struct PlayLevel::Saved
{
    vertex_t *vertexes;
    int numvertexes;
    sector_t *sectors;
    int numsectors;
    line_t *lines;
    int numlines;
    side_t *sides;
    int numsides;
    subsector_t *subsectors;
    int numsubsectors;
    int numnodes;
    fixed_t bmaporgx, bmaporgy;
    int bmapwidth, bmapheight;
    int32_t *blockmaplump;
    int32_t *blockmap;
    mobj_s **blocklinks;
};

namespace
{

// Adds a line from v1 to v2 with a side for each sector it has; a back of -1 makes it one-sided.
// The line keeps pointers into vertices and sectorlist, so both must have their final size before
// the first call. Sides are named by index, so sidelist may still grow.
void AddLine(PlayLevel &level, int v1, int v2, int front, int back)
{
    line_t line{};
    line.v1 = &level.vertices[v1];
    line.v2 = &level.vertices[v2];
    line.dx = line.v2->x - line.v1->x;
    line.dy = line.v2->y - line.v1->y;
    line.frontsector = &level.sectorlist[front];
    line.backsector = back >= 0 ? &level.sectorlist[back] : nullptr;
    // The index the coming push_back will fill, so it has to be read before the push.
    line.sidenum[0] = static_cast<int32_t>(level.sidelist.size());
    side_t side{};
    side.sector = line.frontsector;
    level.sidelist.push_back(side);
    line.sidenum[1] = -1;
    if (back >= 0)
    {
        line.sidenum[1] = static_cast<int32_t>(level.sidelist.size());
        side.sector = line.backsector;
        level.sidelist.push_back(side);
        line.flags = ML_TWOSIDED;
    }
    // Equal signs of dx and dy mean a positive slope: dx 64 with dy -64 is negative. The zero
    // cases come first, as the sign test would misplace them.
    line.slopetype = line.dx == 0 ? ST_VERTICAL : line.dy == 0 ? ST_HORIZONTAL : (line.dy > 0) == (line.dx > 0) ? ST_POSITIVE : ST_NEGATIVE;
    line.bbox[BOXLEFT] = std::min(line.v1->x, line.v2->x);
    line.bbox[BOXRIGHT] = std::max(line.v1->x, line.v2->x);
    line.bbox[BOXBOTTOM] = std::min(line.v1->y, line.v2->y);
    line.bbox[BOXTOP] = std::max(line.v1->y, line.v2->y);
    level.linelist.push_back(line);
}

} // namespace

// Works in three stages: save the globals, build the vectors, then point the globals at them.
// Installing comes last because a vector that still grew would move its storage and leave the
// globals dangling. A grid of 2 by 1 gets 6 vertices, 3 vertical and 4 horizontal lines, and 8
// sides, as only the middle line has two.
PlayLevel::PlayLevel(int cols, int rows, int size) : saved_(new Saved)
{
    *saved_ = {vertexes,   numvertexes,   sectors,  numsectors, lines,     numlines,    sides,
               numsides,   subsectors,    numsubsectors, numnodes, ::bmaporgx, ::bmaporgy, ::bmapwidth,
               ::bmapheight, ::blockmaplump, ::blockmap, ::blocklinks};

    const fixed_t unit = FRACUNIT;
    for (int r = 0; r <= rows; ++r)
    {
        for (int c = 0; c <= cols; ++c)
        {
            vertex_t v{};
            // Map units become 16.16 fixed point, so cols * size and rows * size must stay below
            // 32768 or the product overflows.
            v.x = v.r_x = c * size * unit;
            v.y = v.r_y = r * size * unit;
            vertices.push_back(v);
        }
    }
    // Sized in one go, since AddLine stores addresses of these sectors.
    sectorlist.resize(static_cast<size_t>(cols * rows));
    for (sector_t &sec : sectorlist)
    {
        sec.floorheight = 0;
        sec.ceilingheight = 128 * unit;
    }
    // A row has one more vertex than it has sectors: with 2 columns, vertex (1, 1) is number 1 * 3
    // + 1 = 4, while sector (1, 1) is number 3.
    auto vert = [cols](int c, int r) { return r * (cols + 1) + c; };
    auto sec = [cols](int c, int r) { return r * cols + c; };
    // Vertical lines run upwards: the sector to their right is the front.
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c <= cols; ++c)
        {
            int right = c < cols ? sec(c, r) : -1;
            int left = c > 0 ? sec(c - 1, r) : -1;
            if (right >= 0)
            {
                AddLine(*this, vert(c, r), vert(c, r + 1), right, left);
            }
            else
            {
                // At the right edge the only sector is on the left, so the line is turned to run
                // downwards, which puts that sector on its front.
                AddLine(*this, vert(c, r + 1), vert(c, r), left, -1);
            }
        }
    }
    // Horizontal lines run to the left: the sector above them is the front.
    for (int r = 0; r <= rows; ++r)
    {
        for (int c = 0; c < cols; ++c)
        {
            int above = r < rows ? sec(c, r) : -1;
            int below = r > 0 ? sec(c, r - 1) : -1;
            if (above >= 0)
            {
                AddLine(*this, vert(c + 1, r), vert(c, r), above, below);
            }
            else
            {
                // Along the top edge only the sector below exists; running to the right makes it
                // the front.
                AddLine(*this, vert(c, r), vert(c + 1, r), below, -1);
            }
        }
    }
    // With numnodes at 0 there is no tree to search, and this one subsector stands for the whole
    // grid. It names sector 0 whichever cell a point is in, so a test that needs another sector
    // has to set it itself.
    subsector_t ss{};
    ss.sector = &sectorlist[0];
    subsectorlist.push_back(ss);

    // Blockmap: every line listed in each cell its box overlaps.
    int width = (cols * size + 127) / 128 + 1;
    // Rounded up to whole cells plus one, because the outer wall can lie exactly on a cell border:
    // at 256 units, 383 / 128 + 1 gives 3 cells, and the wall at 256 falls in cell 2.
    int height = (rows * size + 127) / 128 + 1;
    int cells = width * height;
    // Layout: origin x and y, width, height, then one offset per cell, then the line lists, which
    // are appended as the loop reaches each cell.
    blockmapdata.assign(4 + static_cast<size_t>(cells), 0);
    blockmapdata[0] = 0;
    blockmapdata[1] = 0;
    blockmapdata[2] = width;
    blockmapdata[3] = height;
    for (int cell = 0; cell < cells; ++cell)
    {
        int bx = cell % width;
        int by = cell / width;
        fixed_t left = bx * 128 * unit;
        fixed_t bottom = by * 128 * unit;
        // Offsets count from the start of the data, header included, and not from the offset
        // table: with 9 cells the first list starts at 4 + 9 = 13.
        blockmapdata[4 + static_cast<size_t>(cell)] = static_cast<int32_t>(blockmapdata.size());
        blockmapdata.push_back(0);
        for (size_t i = 0; i < linelist.size(); ++i)
        {
            const line_t &ld = linelist[i];
            // Touching counts as overlap, so a line on a cell border is listed on both sides: one
            // at x = 128 is in columns 0 and 1. The box test is exact here because the grid's
            // lines are all vertical or horizontal.
            if (ld.bbox[BOXRIGHT] < left || ld.bbox[BOXLEFT] > left + 128 * unit || ld.bbox[BOXTOP] < bottom
                || ld.bbox[BOXBOTTOM] > bottom + 128 * unit)
            {
                continue;
            }
            blockmapdata.push_back(static_cast<int32_t>(i));
        }
        blockmapdata.push_back(-1);
    }
    links.assign(static_cast<size_t>(cells), nullptr);

    vertexes = vertices.data();
    numvertexes = static_cast<int>(vertices.size());
    sectors = sectorlist.data();
    numsectors = static_cast<int>(sectorlist.size());
    lines = linelist.data();
    numlines = static_cast<int>(linelist.size());
    sides = sidelist.data();
    numsides = static_cast<int>(sidelist.size());
    subsectors = subsectorlist.data();
    numsubsectors = 1;
    numnodes = 0;
    ::bmaporgx = 0;
    ::bmaporgy = 0;
    ::bmapwidth = width;
    ::bmapheight = height;
    ::blockmaplump = blockmapdata.data();
    ::blockmap = blockmapdata.data() + 4;
    ::blocklinks = links.data();
    saved_blocklinks_size = ::blocklinks_size;
    ::blocklinks_size = links.size() * sizeof(*::blocklinks);
    ::skipblstart = 1;
}

// The body runs before the member vectors are destroyed, so the engine's pointers have left them
// by the time their storage goes.
PlayLevel::~PlayLevel()
{
    vertexes = saved_->vertexes;
    numvertexes = saved_->numvertexes;
    sectors = saved_->sectors;
    numsectors = saved_->numsectors;
    lines = saved_->lines;
    numlines = saved_->numlines;
    sides = saved_->sides;
    numsides = saved_->numsides;
    subsectors = saved_->subsectors;
    numsubsectors = saved_->numsubsectors;
    numnodes = saved_->numnodes;
    ::bmaporgx = saved_->bmaporgx;
    ::bmaporgy = saved_->bmaporgy;
    ::bmapwidth = saved_->bmapwidth;
    ::bmapheight = saved_->bmapheight;
    ::blockmaplump = saved_->blockmaplump;
    ::blockmap = saved_->blockmap;
    ::blocklinks = saved_->blocklinks;
    ::blocklinks_size = saved_blocklinks_size;
    delete saved_;
}

state_t TicState(int tics, actionid_t action, int next)
{
    state_t state{};
    state.tics = tics;
    state.action = action;
    state.nextstate = next;
    return state;
}

PlayTables::PlayTables(int numstates, int numtypes, int numsprites)
    : old_states(states), old_num_states(num_states), old_mobjinfo(mobjinfo), old_num_types(num_mobj_types),
      old_sprnames(sprnames), old_num_sprites(num_sprites)
{
    statelist.assign(static_cast<size_t>(numstates), state_t{});
    // Starts at 1 so that state 0 stays all zero as the null state.
    for (int i = 1; i < numstates; ++i)
    {
        statelist[static_cast<size_t>(i)].tics = 1;
        statelist[static_cast<size_t>(i)].nextstate = i;
    }
    typelist.assign(static_cast<size_t>(numtypes), mobjinfo_t{});
    for (mobjinfo_t &info : typelist)
    {
        info.editornum = -1;
        info.spawnstate = 1;
        info.health = 100;
        info.radius = 16 * FRACUNIT;
        info.height = 56 * FRACUNIT;
        info.scale = FRACUNIT;
    }
    for (int i = 0; i < numsprites; ++i)
    {
        std::vector<char> name(5, '\0');
        // Four characters and the terminator fill the 5 bytes. The remainder keeps the number to
        // two digits, so sprite 100 is named SP00 again.
        snprintf(name.data(), name.size(), "SP%02d", i % 100);
        spritenames.push_back(name);
    }
    for (std::vector<char> &name : spritenames)
    {
        spritepointers.push_back(name.data());
    }
    states = statelist.data();
    num_states = numstates;
    mobjinfo = typelist.data();
    num_mobj_types = numtypes;
    sprnames = spritepointers.data();
    num_sprites = numsprites;
}

PlayTables::~PlayTables()
{
    states = old_states;
    num_states = old_num_states;
    mobjinfo = old_mobjinfo;
    num_mobj_types = old_num_types;
    sprnames = old_sprnames;
    num_sprites = old_num_sprites;
    // Frees all blocks with the cache tag, including any made before these tables, so a test must
    // not keep pointers to cached data past this point.
    Z_FreeTag(TAG_CACHE);
}

// Works on whatever level the globals point at, so a PlayLevel has to be installed first for its
// links to be cleared; with no level the loops do nothing. The links go before the arenas are
// cleared, as they point at things and nodes kept there.
void ResetPlayState()
{
    // Links of things in the level's sectors and cells.
    for (int i = 0; sectors && i < numsectors; ++i)
    {
        sectors[i].thinglist = nullptr;
        sectors[i].touching_thinglist = nullptr;
    }
    for (int i = 0; blocklinks && i < bmapwidth * bmapheight; ++i)
    {
        blocklinks[i] = nullptr;
    }
    P_InitThinkers();
    if (thinkers_arena)
    {
        M_ArenaClear(thinkers_arena);
    }
    if (msecnodes_arena)
    {
        M_ArenaClear(msecnodes_arena);
    }
    // These two would otherwise still lead to nodes in the arena just cleared, and tmthing to a
    // thing that is gone.
    headsecnode = nullptr;
    sector_list = nullptr;
    tmthing = nullptr;
    validcount = 0;
    Z_FreeTag(TAG_LEVEL);
    Z_FreeTag(TAG_CACHE);
    sectors_telept = nullptr;
    // Equal ends mean an empty queue.
    iquehead = iquetail = 0;
    // The random state a fresh process starts with, so that recorded
    // results do not depend on what ran before.
    rng = {};
    wrndindex = 0;
    levelTimer = levelTimeCount = levelFragLimit = levelFragLimitCount = 0;
    frozen_mode = 0;
    max_kill_requirement = 0;
    leveltime = 0;
    memset(tidhash, 0, sizeof(tidhash));
    memset(st_keyorskull, 0, sizeof(st_keyorskull));
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        // No player is in the game afterwards, so a test that needs one sets playeringame and the
        // player's fields itself.
        players[i] = player_t{};
        playeringame[i] = 0;
    }
    // Translucent things build their translucency maps from the palette,
    // so the lump directory holds one.
    static kvtest::TempDir palette_dir;
    // The directory is made once per process, but the palette is loaded again on every reset.
    kvtest::LoadWad(palette_dir.File("palette.wad"), {{"PLAYPAL", kvtest::MakePlaypal()}});
}

// Unlike ResetPlayState this leaves the links in sectors and cells alone and creates the thinker
// arena when there is none.
void ResetMovers()
{
    if (!thinkers_arena)
    {
        thinkers_arena = M_ArenaInit(16 << 20, 1 << 16);
    }
    M_ArenaClear(thinkers_arena);
    P_InitThinkers();
    // Both lists refer to movers that lived in the cleared arena, so they are emptied along with
    // it.
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

} // namespace kvtest
