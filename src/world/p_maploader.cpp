// The binary map loader: builds the map records of a classic level from its
// lumps (vertices, sectors, sides, lines, then the BSP in the vanilla or
// DeePBSP V4 layout, through the extended-node reader or the node builder),
// then groups the lines into sectors and loads the reject matrix.  Map data
// is untrusted: every number that indexes another array is checked, and bad
// data ends with a fatal error naming the map and the lump.

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "screens/v_video.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_subgrid.h"
#include "render/r_tranmap.h"

// Decodes lump bytes into global arrays whose records point into one another, which is why the
// order in LoadMap matters. Vertices and sectors come first, then lines, which need the number of
// sides, then the sides themselves, and CompleteLines joins lines to sectors through them. The BSP
// follows, since segs copy pointers out of finished lines and sides. Whichever of the three node
// sources filled the arrays, P_CheckBSP examines them before the lines are grouped.
vertex_t *vertexes;
int numvertexes;
sector_t *sectors;
int numsectors;
side_t *sides;
int numsides;
line_t *lines;
int numlines;
seg_t *segs;
int numsegs;
subsector_t *subsectors;
int numsubsectors;
node_t *nodes;
int numnodes;

sector_t null_sector;

// The map lump's name, for messages.
static const char *MapName(void)
{
    // The buffer is shared by all calls. The directory name may use all 8 bytes, so the terminator
    // is added here.
    static char name[9];
    if (map.marker >= 0 && map.marker < numlumps)
    {
        memcpy(name, lumpinfo[map.marker].name, 8);
        name[8] = '\0';
    }
    else
    {
        strcpy(name, "?");
    }
    return name;
}

static int16_t Get16(const byte *p)
{
    // Lump numbers are little-endian. The step through uint16_t gives the sign: bytes FF FF become
    // -1, while GetU16 reads them as 65535.
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

static uint16_t GetU16(const byte *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static uint32_t GetU32(const byte *p)
{
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted left by 24
    // would overflow an int.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// An 8-character name field as a terminated string.
static void GetName(const byte *p, char out[9])
{
    memcpy(out, p, 8);
    out[8] = '\0';
}

// Takes memory from the level's arena. A count of zero gives null, so the array of an empty lump
// must be used through its count.
static void *LevelAlloc(size_t count, size_t size)
{
    if (count == 0)
    {
        return nullptr;
    }
    return M_ArenaAlloc(world_arena, count * size, 8);
}

// The lump's data cached for one step (released by the caller with
// ReleaseLump) and its record count.
static const byte *CacheRecords(int lump, int record_size, int *count)
{
    // The division drops an incomplete record at the end: 30 bytes of 4-byte vertices give 7.
    int length = W_LumpLength(lump);
    *count = length / record_size;
    // The static tag keeps the zone from purging the data while the loader allocates its arrays.
    return (const byte *)W_CacheLumpNum(lump, TAG_STATIC);
}

static void ReleaseLump(const void *data)
{
    // Makes the block purgeable again instead of freeing it, so the lump can stay cached until
    // memory is needed.
    Z_ChangeTag(const_cast<void *>(data), TAG_CACHE);
}

static void LoadVertexes(void)
{
    const byte *data = CacheRecords(map.vertexes, 4, &numvertexes);
    if (numvertexes <= 0)
    {
        I_ErrorInternal("P_LoadVertexes", "%s: VERTEXES holds no vertices", MapName());
    }
    vertexes = (vertex_t *)LevelAlloc((size_t)numvertexes, sizeof(vertex_t));
    for (int i = 0; i < numvertexes; ++i)
    {
        vertex_t *v = &vertexes[i];
        // The shift is done on an unsigned value because shifting a negative one is not portable.
        // A stored -1 becomes 0xFFFF0000, which is -1.0 in fixed point. r_x and r_y start as
        // copies of the map position.
        v->x = v->r_x = (fixed_t)((uint32_t)(int32_t)Get16(data + i * 4) << FRACBITS);
        v->y = v->r_y = (fixed_t)((uint32_t)(int32_t)Get16(data + i * 4 + 2) << FRACBITS);
    }
    ReleaseLump(data);
}

// Gives a new sector its neutral values, with -1 for links, tints and tics that are not set. The
// floor and ceiling heights must already be stored, because the old and interpolated heights are
// copied from them.
void P_InitSectorFields(sector_t *s)
{
    s->heightsec = s->floorlightsec = s->ceilinglightsec = -1;
    s->prevsec = s->nextsec = -1;
    s->tint = s->tintfloor = s->tintceiling = -1;
    s->oldceilgametic = s->oldfloorgametic = -1;
    s->oldceiloffsgametic = s->oldflooroffsgametic = -1;
    // These two equal ORIG_FRICTION and ORIG_FRICTION_FACTOR of world/p_map.h (0x800 is 2048).
    s->friction = 0xE800;
    s->movefactor = 0x800;
    s->oldfloorheight = s->interpfloorheight = s->floorheight;
    s->oldceilingheight = s->interpceilingheight = s->ceilingheight;
}

static void LoadSectors(void)
{
    const byte *data = CacheRecords(map.sectors, 26, &numsectors);
    if (numsectors <= 0)
    {
        I_ErrorInternal("P_LoadSectors", "%s: SECTORS holds no sectors", MapName());
    }
    sectors = (sector_t *)LevelAlloc((size_t)numsectors, sizeof(sector_t));
    for (int i = 0; i < numsectors; ++i)
    {
        const byte *r = data + i * 26;
        sector_t *s = &sectors[i];
        char name[9];
        s->floorheight = (fixed_t)((uint32_t)(int32_t)Get16(r) << FRACBITS);
        s->ceilingheight = (fixed_t)((uint32_t)(int32_t)Get16(r + 2) << FRACBITS);
        GetName(r + 4, name);
        s->floorpic = (int16_t)R_FlatNumForName(name);
        GetName(r + 12, name);
        s->ceilingpic = (int16_t)R_FlatNumForName(name);
        s->lightlevel = Get16(r + 20);
        s->special = Get16(r + 22);
        // Keeps the special as loaded, separate from the field that may change later.
        s->oldspecial = s->special;
        s->tag = Get16(r + 24);
        P_InitSectorFields(s);
    }
    ReleaseLump(data);
}

// Runs before the side records are decoded, but needs numsides for its range check and the
// allocated sides array for the specials it writes there.
static void LoadLineDefs(void)
{
    const byte *data = CacheRecords(map.linedefs, 14, &numlines);
    if (numlines <= 0)
    {
        I_ErrorInternal("P_LoadLineDefs", "%s: LINEDEFS holds no lines", MapName());
    }
    lines = (line_t *)LevelAlloc((size_t)numlines, sizeof(line_t));
    for (int i = 0; i < numlines; ++i)
    {
        const byte *r = data + i * 14;
        line_t *ld = &lines[i];
        // Read as unsigned, so a level may number its vertices up to 65535, beyond the range of a
        // signed 16-bit value.
        unsigned v1 = GetU16(r), v2 = GetU16(r + 2);
        if (v1 >= (unsigned)numvertexes || v2 >= (unsigned)numvertexes)
        {
            I_ErrorInternal("P_LoadLineDefs", "%s: LINEDEFS: linedef %d references a non-existent vertex %u",
                            MapName(), i, v1 >= (unsigned)numvertexes ? v1 : v2);
        }
        ld->v1 = &vertexes[v1];
        ld->v2 = &vertexes[v2];
        ld->flags = GetU16(r + 4);
        ld->special = Get16(r + 6);
        ld->tag = Get16(r + 8);
        // Binary lines carry just a tag; it doubles as the first argument, which
        // P_SpawnTranslucentLine reads.
        ld->args[0] = ld->tag;
        P_LinedefInit(ld);
        for (int s = 0; s < 2; ++s)
        {
            unsigned side = GetU16(r + 10 + 2 * s);
            // 0xFFFF marks an absent side and must be recognised before the range check, which
            // would otherwise reject it.
            if (side == 0xFFFF)
            {
                ld->sidenum[s] = -1;
                continue;
            }
            if (side >= (unsigned)numsides)
            {
                I_ErrorInternal("P_LoadLineDefs",
                                "%s: LINEDEFS: linedef %d references a non-existent sidedef %u", MapName(), i,
                                side);
            }
            ld->sidenum[s] = (int32_t)side;
        }
        // Leaves the line's special in its front side, so that it is there when LoadSideDefs hands
        // the side to P_ProcessSideDefs.
        if (ld->sidenum[0] != -1 && ld->special)
        {
            sides[ld->sidenum[0]].special = ld->special;
        }
    }
    ReleaseLump(data);
}

static void LoadSideDefs(void)
{
    int count;
    const byte *data = CacheRecords(map.sidedefs, 30, &count);
    // The loop uses numsides, which LoadMap worked out from the same lump length and used to size
    // the array.
    for (int i = 0; i < numsides; ++i)
    {
        const byte *r = data + i * 30;
        side_t *sd = &sides[i];
        // The current, old and interpolated offsets start equal, so the first frames show no
        // movement.
        sd->textureoffset = sd->oldtextureoffset = sd->interptextureoffset =
            (fixed_t)((uint32_t)(int32_t)Get16(r) << FRACBITS);
        sd->rowoffset = sd->oldrowoffset = sd->interprowoffset =
            (fixed_t)((uint32_t)(int32_t)Get16(r + 2) << FRACBITS);
        // The sector is read as signed, so numbers from 32768 up turn negative and are refused
        // along with those past the last sector.
        int sector = Get16(r + 28);
        if (sector < 0 || sector >= numsectors)
        {
            I_ErrorInternal("P_LoadSideDefs", "%s: SIDEDEFS: sidedef %d references a non-existent sector %d",
                            MapName(), i, sector);
        }
        sd->sector = &sectors[sector];
        sd->tint = -1;
        sd->oldgametic = -1;
        char top[9], bottom[9], mid[9];
        GetName(r + 4, top);
        GetName(r + 12, bottom);
        GetName(r + 20, mid);
        P_ProcessSideDefs(sd, bottom, mid, top);
    }
    ReleaseLump(data);
}

// The missing back side is emulated just for demo versions up to 199, and then only with that
// overflow setting enabled.
static bool MissedBackSideEmulation(void)
{
    return demo_version <= 199 && overflow[emu_missedbackside].enabled;
}

// Gives a translucency table to this line when its first argument is 0, otherwise to the lines
// whose tag equals that argument. The sides must be loaded first, since the front side says which
// table to use.
void P_SpawnTranslucentLine(line_t *ld)
{
    int lump = sides[ld->sidenum[0]].special_tranmap;
    // special_tranmap holds the lump number plus one, so that 0 can mean the default table: 501
    // selects lump 500. The level tag keeps a custom table for as long as the level's memory
    // lasts.
    byte *tranmap = lump ? (byte *)W_CacheLumpNum(lump - 1, TAG_LEVEL) : (byte *)main_tranmap;
    if (ld->args[0] == 0)
    {
        ld->tranmap = tranmap;
        return;
    }
    for (int j = 0; j < numlines; ++j)
    {
        if (lines[j].tag == ld->args[0])
        {
            lines[j].tranmap = tranmap;
        }
    }
}

// Needs both lines and sides loaded, and must run before the BSP is read or built, because the seg
// code uses the flags, side numbers and sectors settled here.
static void CompleteLines(void)
{
    for (int i = 0; i < numlines; ++i)
    {
        line_t *ld = &lines[i];
        if (ld->sidenum[0] == -1)
        {
            // A line without a front side borrows side 0, which exists because LoadMap refuses a
            // level with no sides. The lookups below can then index sides without a test.
            ld->sidenum[0] = 0;
        }
        if (ld->sidenum[1] == -1 && !MissedBackSideEmulation())
        {
            // Without a back side the two-sided flag would promise a sector that is not there. It
            // stays set under the emulation, where LoadSeg supplies a substitute sector.
            ld->flags &= (uint16_t)~ML_TWOSIDED;
        }
        if ((ld->flags & ML_RESERVED) && comp[comp_reservedlineflag])
        {
            // Keeps the nine low flag bits and clears the rest, the reserved one included.
            ld->flags &= 0x1FF;
        }
        ld->frontsector = sides[ld->sidenum[0]].sector;
        ld->backsector = ld->sidenum[1] != -1 ? sides[ld->sidenum[1]].sector : nullptr;

        if (ld->special == 260)
        {
            P_SpawnTranslucentLine(ld);
        }
    }
}

// The sector behind a two-sided line whose back side is missing, read from
// the emulated memory the classic executable would have read.
static sector_t *NullSector(void)
{
    static bool initialised;
    if (!initialised)
    {
        initialised = true;
        memset(&null_sector, 0, sizeof(null_sector));
        int32_t floor = 0, ceiling = 0;
        // Offsets 0 and 4 supply floor and ceiling as raw fixed-point values. They are read on the
        // first call and kept for later ones.
        I_GetMemoryValue(0, &floor, 4);
        I_GetMemoryValue(4, &ceiling, 4);
        null_sector.floorheight = floor;
        null_sector.ceilingheight = ceiling;
    }
    return &null_sector;
}

// Seg offset: distance from the line's start on this side to the seg's v1.
fixed_t P_SegOffset(const seg_t *seg, const vertex_t *from)
{
    // The subtraction is unsigned so that far-apart points wrap instead of overflowing. A seg
    // starting 3 units across and 4 up from the line's start gets the offset 5 * 65536 = 327680.
    float fx = (float)(int32_t)((uint32_t)seg->v1->x - (uint32_t)from->x) * (1.0f / 65536.0f);
    float fy = (float)(int32_t)((uint32_t)seg->v1->y - (uint32_t)from->y) * (1.0f / 65536.0f);
    return P_TruncToInt32(65536.0 * std::sqrt((double)(fx * fx + fy * fy)));
}

// One seg record; deep selects the DeePBSP V4 rules.
static void LoadSeg(int i, unsigned v1, unsigned v2, int angle, unsigned linenum, int side, bool deep)
{
    const char *fn = deep ? "P_LoadSegs_DeePBSPV4" : "P_LoadSegs";
    seg_t *seg = &segs[i];
    // The lump stores the upper half of a 32-bit angle: 0x4000 becomes 0x40000000, a quarter turn.
    seg->angle = (angle_t)((uint32_t)(uint16_t)angle << 16);
    if (linenum >= (unsigned)numlines)
    {
        I_ErrorInternal(fn, "%s: seg %d references a non-existent linedef %u", P_MapLumpName(map.segs), i, linenum);
    }
    line_t *ld = &lines[linenum];
    if (!deep && side != 0 && side != 1)
    {
        I_ErrorInternal(fn, "%s: SEGS: seg %d has side %d (0 or 1 expected)", MapName(), i, side);
    }
    if (deep)
    {
        // This format takes any non-zero value as the back side; the vanilla rules above accept 0
        // and 1 alone.
        side = side != 0;
    }
    int sidenum = ld->sidenum[side];
    seg->linedef = ld;
    // This seg is kept with its line but without side and front sector being set here. The case
    // must come before the range check, because -1 seen as unsigned lies beyond any number of
    // sides.
    if (deep && sidenum == -1)
    {
        I_Printf(PRINT_DEBUG, "%s: front of seg %i has no sidedef\n", fn, i);
    }
    else if ((unsigned)sidenum >= (unsigned)numsides)
    {
        if (!deep)
        {
            I_ErrorInternal(fn, "%s: linedef %u for seg %d references a non-existent sidedef %d",
                            P_MapLumpName(map.segs), linenum, i, sidenum);
        }
        I_ErrorInternal(fn, "%s: SEGS: seg %d uses a non-existent sidedef %d", MapName(), i, sidenum);
    }
    else
    {
        seg->sidedef = &sides[sidenum];
        seg->frontsector = seg->sidedef->sector;
    }

    seg->backsector = nullptr;
    if (ld->flags & ML_TWOSIDED)
    {
        // side is 0 or 1 by now, so the exclusive or selects the opposite side of the line.
        int other = ld->sidenum[side ^ 1];
        if (other != -1)
        {
            seg->backsector = sides[other].sector;
        }
        else if (!deep && MissedBackSideEmulation())
        {
            overflow[emu_missedbackside].triggered = 1;
            seg->backsector = NullSector();
        }
    }

    bool bad = false;
    for (unsigned v : {v1, v2})
    {
        bool out = deep ? ((int32_t)v < 0 || (int32_t)v >= numvertexes) : v >= (unsigned)numvertexes;
        if (out)
        {
            I_Printf(PRINT_WARNING, "%s: compatibility loss - seg %d references a non-existent vertex %d.\n", fn,
                     i, (int)v);
            bad = true;
        }
    }
    if (bad)
    {
        // With bad vertices the seg would be replaced by a guess, and a demo recorded on that
        // would depend on it, so recording stops here.
        if (demorecording)
        {
            I_ErrorInternal(fn, "%s: Demo recording on levels with invalid nodes is not allowed.",
                            P_MapLumpName(map.segs));
        }
        // Falls back to the whole line, running from v2 to v1 for the back side, so that the seg
        // still has its front on the correct side.
        seg->v1 = side ? ld->v2 : ld->v1;
        seg->v2 = side ? ld->v1 : ld->v2;
    }
    else
    {
        seg->v1 = &vertexes[v1];
        seg->v2 = &vertexes[v2];
    }
    // Measured from the point where the line begins as seen from this side, and so done after the
    // vertices are settled.
    seg->offset = P_SegOffset(seg, side ? ld->v2 : ld->v1);
}

static void LoadSegs(bool deep)
{
    // Records differ in vertex numbers alone, 32 bits wide against 16, which moves the later
    // fields by four bytes.
    const int size = deep ? 16 : 12;
    const byte *data = CacheRecords(map.segs, size, &numsegs);
    segs = (seg_t *)LevelAlloc((size_t)numsegs, sizeof(seg_t));
    for (int i = 0; i < numsegs; ++i)
    {
        const byte *r = data + i * size;
        if (deep)
        {
            LoadSeg(i, GetU32(r), GetU32(r + 4), Get16(r + 8), GetU16(r + 10), Get16(r + 12), true);
        }
        else
        {
            LoadSeg(i, GetU16(r), GetU16(r + 2), Get16(r + 4), GetU16(r + 6), Get16(r + 8), false);
        }
    }
    ReleaseLump(data);
}

static void LoadSubsectors(bool deep)
{
    const int size = deep ? 6 : 4;
    const byte *data = CacheRecords(map.ssectors, size, &numsubsectors);
    subsectors = (subsector_t *)LevelAlloc((size_t)numsubsectors, sizeof(subsector_t));
    for (int i = 0; i < numsubsectors; ++i)
    {
        const byte *r = data + i * size;
        // The seg range is stored unchecked, since numsegs is not yet known; P_CheckBSP compares
        // the two later.
        subsectors[i].numlines = GetU16(r);
        subsectors[i].firstline = deep ? (int32_t)GetU32(r + 2) : GetU16(r + 2);
    }
    ReleaseLump(data);
}

static void LoadNodes(bool deep)
{
    const int size = deep ? 32 : 28;
    const int skip = deep ? 8 : 0;
    int length = W_LumpLength(map.nodes);
    // The deep layout has an 8-byte header before its records. A lump that is no longer than the
    // header gives zero nodes instead of a negative count.
    numnodes = length > skip ? (length - skip) / size : 0;
    const byte *data = (const byte *)W_CacheLumpNum(map.nodes, TAG_STATIC) + skip;
    nodes = numnodes ? (node_t *)Z_Calloc((size_t)numnodes, sizeof(node_t), TAG_LEVEL) : nullptr;
    for (int i = 0; i < numnodes; ++i)
    {
        const byte *r = data + i * size;
        node_t *no = &nodes[i];
        no->x = (fixed_t)((uint32_t)(int32_t)Get16(r) << FRACBITS);
        no->y = (fixed_t)((uint32_t)(int32_t)Get16(r + 2) << FRACBITS);
        no->dx = (fixed_t)((uint32_t)(int32_t)Get16(r + 4) << FRACBITS);
        no->dy = (fixed_t)((uint32_t)(int32_t)Get16(r + 6) << FRACBITS);
        for (int j = 0; j < 2; ++j)
        {
            for (int k = 0; k < 4; ++k)
            {
                // The box values follow the four partition numbers: child 0 uses bytes 8 to 15 and
                // child 1 bytes 16 to 23.
                no->bbox[j][k] = (fixed_t)((uint32_t)(int32_t)Get16(r + 8 + j * 8 + k * 2) << FRACBITS);
            }
            if (deep)
            {
                // Deep children are already 32-bit with the subsector mark in the top bit, so they
                // are copied and left for P_CheckBSP to judge.
                no->children[j] = (int32_t)GetU32(r + 24 + j * 4);
                continue;
            }
            unsigned child = GetU16(r + 24 + j * 2);
            // Must be tested before the 0x8000 bit, which 0xFFFF also has set.
            if (child == 0xFFFF)
            {
                no->children[j] = -1;
            }
            else if (child & 0x8000)
            {
                // Moves the subsector mark from bit 15 to bit 31: 0x8005 becomes 0x80000005. A
                // number past the last subsector turns into subsector 0 instead of ending the
                // load, which is why the subsectors have to be loaded before the nodes.
                child &= 0x7FFF;
                if (child >= (unsigned)numsubsectors)
                {
                    child = 0;
                }
                no->children[j] = (int32_t)(0x80000000u | child);
            }
            else
            {
                no->children[j] = (int32_t)child;
            }
        }
    }
    // The zone needs the address it handed out, so the header skip is taken back.
    ReleaseLump(data - skip);
}

// The node builder: one seg per line side, subdivided into a tree that is
// then written into the level's arrays.
static void BuildNodes(void)
{
    seg_t *list = nullptr;
    for (int i = 0; i < numlines; ++i)
    {
        line_t *ld = &lines[i];
        for (int s = 0; s < 2; ++s)
        {
            if (ld->sidenum[s] == -1)
            {
                continue;
            }
            seg_t *seg = (seg_t *)Z_Calloc(1, sizeof(seg_t), TAG_LEVEL);
            // A back-side seg runs the other way along the line, with its sectors exchanged too,
            // so that its own side is always the front.
            seg->v1 = s ? ld->v2 : ld->v1;
            seg->v2 = s ? ld->v1 : ld->v2;
            seg->sidedef = &sides[ld->sidenum[s]];
            seg->linedef = ld;
            seg->frontsector = s ? ld->backsector : ld->frontsector;
            seg->backsector = s ? ld->frontsector : ld->backsector;
            seg->angle = R_PointToAngle2(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);
            BSP_CalcOffset(seg);
            // Each seg goes to the head of the list, so the builder receives them in reverse order
            // of creation.
            seg->next = list;
            list = seg;
        }
    }
    bspnode_t *root = BSP_SubdivideSegs(list);
    // The counts restart from zero and are taken from the finished tree, because they size the
    // arrays that BSP_WriteNode then fills.
    numnodes = numsubsectors = numsegs = 0;
    BSP_CountStuff(root);
    nodes = numnodes ? (node_t *)Z_Calloc((size_t)numnodes, sizeof(node_t), TAG_LEVEL) : nullptr;
    subsectors = (subsector_t *)LevelAlloc((size_t)numsubsectors, sizeof(subsector_t));
    segs = (seg_t *)LevelAlloc((size_t)numsegs, sizeof(seg_t));
    nano_seg_index = 0;
    fixed_t bbox[4];
    BSP_WriteNode(root, bbox);
}

// Node builders give every line with a length a seg on each side it has.
// A line without sides may go without; a tree whose segs miss most of the
// lines was made for another level.
static void CheckSegsReachLines(int segs_lump)
{
    byte *reached = (byte *)Z_Calloc((size_t)numlines, 1, TAG_STATIC);
    for (int i = 0; i < numsegs; ++i)
    {
        // Segs may lie along a partition and belong to no line; they say nothing about the lines
        // reached.
        if (segs[i].linedef)
        {
            reached[segs[i].linedef - lines] = 1;
        }
    }
    int missed = 0, first_missed = -1, with_length = 0;
    for (int i = 0; i < numlines; ++i)
    {
        // Lines with both ends at the same point are left out of the tally, as they need no seg.
        if (lines[i].v1->x == lines[i].v2->x && lines[i].v1->y == lines[i].v2->y)
        {
            continue;
        }
        ++with_length;
        if (!reached[i])
        {
            // The index is remembered when the count is still zero, so the message names the first
            // missed line.
            first_missed = missed++ == 0 ? i : first_missed;
        }
    }
    Z_Free(reached);
    // Up to half may be missing: of 10 lines with a length, 5 missed pass and 6 end the load.
    if (missed * 2 > with_length)
    {
        I_ErrorInternal("P_CheckBSP", "%s: the nodes miss %d of the level's %d lines (line %d has no seg)",
                        P_MapLumpName(segs_lump), missed, numlines, first_missed);
    }
}

// Every seg, subsector and node number of the BSP must stay inside its
// array and the node tree must have no cycle, whatever built it.  A tree
// whose segs miss a line of the level cannot be the level's.
void P_CheckBSP(void)
{
    // Extended formats yield the same lump three times, and built nodes yield -1, for which the
    // messages name just the level.
    const int segs_lump = P_BspLump(map.segs), ssectors_lump = P_BspLump(map.ssectors);
    const int nodes_lump = P_BspLump(map.nodes);
    if (numsubsectors <= 0)
    {
        I_ErrorInternal("P_CheckBSP", "%s holds no subsectors", P_MapLumpName(ssectors_lump));
    }
    for (int i = 0; i < numsegs; ++i)
    {
        if (!segs[i].v1 || !segs[i].v2)
        {
            I_ErrorInternal("P_CheckBSP", "%s: seg %d has no vertex", P_MapLumpName(segs_lump), i);
        }
    }
    for (int i = 0; i < numsubsectors; ++i)
    {
        // The sum is made in 64 bits, so a huge first seg cannot wrap round to a small number and
        // pass the test.
        int64_t first = subsectors[i].firstline, count = subsectors[i].numlines;
        if (first < 0 || count < 0 || first + count > numsegs)
        {
            I_ErrorInternal("P_CheckBSP", "%s: subsector %d references segs %lld to %lld of %d",
                            P_MapLumpName(ssectors_lump), i, (long long)first, (long long)(first + count - 1),
                            numsegs);
        }
    }
    for (int i = 0; i < numnodes; ++i)
    {
        for (int j = 0; j < 2; ++j)
        {
            int32_t child = nodes[i].children[j];
            // -1 is accepted first because its top bit is set as well, and it would be taken for
            // subsector 0x7FFFFFFF. In the last branch the top bit is clear, so the child cannot
            // be negative.
            bool ok = child == -1 || ((uint32_t)child & 0x80000000u
                                          ? ((uint32_t)child & 0x7FFFFFFFu) < (uint32_t)numsubsectors
                                          : child < numnodes);
            if (!ok)
            {
                I_ErrorInternal("P_CheckBSP", "%s: node %d has a non-existent child %u", P_MapLumpName(nodes_lump),
                                i, (uint32_t)child);
            }
        }
    }
    // Segs made by BuildNodes come from this level's own lines, so the comparison is for loaded
    // nodes.
    if (map.nodeformat != NODES_BUILD)
    {
        CheckSegsReachLines(segs_lump);
    }
    // A level with a single subsector may have no nodes, and then there is no root to start from.
    if (numnodes == 0)
    {
        return;
    }
    // Walk the tree from the root, marking the nodes on the current path:
    // meeting one of them again is a cycle.
    enum : byte
    {
        UNSEEN,
        ON_PATH,
        DONE
    };
    struct frame_t
    {
        int node;
        int next;   // the child to look at next; 2 when both are done
    };
    byte *state = (byte *)Z_Calloc((size_t)numnodes, 1, TAG_STATIC);
    // One frame per node is enough, since a node is pushed only while UNSEEN and is marked at the
    // same moment. An explicit stack also keeps a very deep tree from exhausting the program's
    // own.
    frame_t *stack = (frame_t *)Z_Malloc(sizeof(frame_t) * (size_t)numnodes, TAG_STATIC, nullptr);
    int depth = 0;
    // The root is the last node of the array.
    stack[depth++] = {numnodes - 1, 0};
    state[numnodes - 1] = ON_PATH;
    while (depth > 0)
    {
        frame_t *f = &stack[depth - 1];
        if (f->next == 2)
        {
            // A finished node that is met again through another parent is skipped: it is shared,
            // but forms no cycle.
            state[f->node] = DONE;
            --depth;
            continue;
        }
        // The index moves on before the child is entered, so that on return the frame continues
        // with the other child.
        int32_t child = nodes[f->node].children[f->next++];
        if (child == -1 || ((uint32_t)child & 0x80000000u))
        {
            continue;
        }
        if (state[child] == ON_PATH)
        {
            I_ErrorInternal("P_CheckBSP", "%s: node %d leads back to node %d", P_MapLumpName(nodes_lump), f->node,
                            child);
        }
        if (state[child] == UNSEEN)
        {
            state[child] = ON_PATH;
            stack[depth++] = {child, 0};
        }
    }
    Z_Free(stack);
    Z_Free(state);
}

void LoadMap(void)
{
    LoadVertexes();
    LoadSectors();
    // Counted ahead of the lines, which check their side numbers against it and write into the
    // array allocated here.
    numsides = W_LumpLength(map.sidedefs) / 30;
    if (numsides <= 0)
    {
        I_ErrorInternal("P_LoadSideDefs", "%s: SIDEDEFS holds no sides", MapName());
    }
    sides = (side_t *)LevelAlloc((size_t)numsides, sizeof(side_t));
    LoadLineDefs();
    LoadSideDefs();
    CompleteLines();

    map.blockmap_state = P_LoadBlockMap(map.blockmap);

    // Nothing of the last level's BSP may survive a node source that fills
    // in less than it should.
    segs = nullptr;
    subsectors = nullptr;
    nodes = nullptr;
    numsegs = numsubsectors = numnodes = 0;
    P_ForgetSubsectorGrid();
    switch (map.nodeformat)
    {
    case NODES_VANILLA:
    case NODES_DEEPBSPV4:
        // Subsectors go first because LoadNodes compares vanilla children with their number.
        LoadSubsectors(map.nodeformat == NODES_DEEPBSPV4);
        LoadNodes(map.nodeformat == NODES_DEEPBSPV4);
        LoadSegs(map.nodeformat == NODES_DEEPBSPV4);
        break;
    case NODES_BUILD:
        BuildNodes();
        break;
    default:
        P_LoadBSPTree_XLBSP(map.znodes, map.nodeformat);
        break;
    }
    // Has to come before P_GroupLines and the rest of the game, which follow these numbers without
    // checking them here again.
    P_CheckBSP();

    int total = P_GroupLines();
    // The total returned by the grouping is handed on to the reject loader, so the two calls
    // cannot change places.
    map.reject_padded = P_LoadReject(map.reject, total);
}
