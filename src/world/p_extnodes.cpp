// Extended node lumps: the BSP of a level in one lump with 32-bit counts and
// indexes, as modern node builders write it (XNOD, and the GL forms XGLN,
// XGL2 and XGL3 whose segs close each subsector's outline), each also in a
// zlib-compressed form (ZNOD, ZGLN, ZGL2, ZGL3).  The reader adds the
// builder's extra vertices to the level and fills segs, subsectors and nodes.
//
// The lump comes from an add-on and is not trusted: every count is checked
// against the bytes that are really there before anything is read, and every
// vertex, line and side index against its array.  A damaged lump is fatal,
// since a level without its BSP cannot be played.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "world/p_levelsvc.h"
#include "state/p_records.h"
#include "world/p_setup.h"
#include "world/p_subgrid.h"

namespace
{

constexpr const char *kFn = "P_LoadBSPTree_XLBSP";

// The lump being read, named with the map in every message.
int current_lump = -1;

// Largest body (after inflation) a level's nodes may have.
constexpr uint64_t kMaxBody = uint64_t(256) << 20;

NORETURN PRINTF_ATTR(2, 3) void Fail(const char *fn, const char *format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    I_ErrorInternal(fn, "%s: %s", P_MapLumpName(current_lump), message);
}

// A read position in the lump body that refuses to step past its end.
struct body_reader_t
{
    const byte *data;
    size_t size;
    size_t pos;
};

// Fails the load unless count records of size bytes remain.
void Need(const body_reader_t &r, uint64_t count, uint64_t size, const char *what)
{
    uint64_t left = r.size - r.pos;
    if (size != 0 && count > left / size)
    {
        Fail(kFn, "the nodes lump ends inside its %s (%llu bytes left, %llu x %llu needed)", what,
                        (unsigned long long)left, (unsigned long long)count, (unsigned long long)size);
    }
}

uint32_t ReadU32(body_reader_t &r)
{
    Need(r, 1, 4, "counts");
    const byte *p = r.data + r.pos;
    r.pos += 4;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t U32At(const byte *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t U16At(const byte *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// A map-unit value as fixed point, sign kept.
fixed_t MapUnits(const byte *p)
{
    return (fixed_t)((uint32_t)(int32_t)(int16_t)U16At(p) << FRACBITS);
}

bool Compressed(nodeformat_t format)
{
    return format == NODES_ZNOD || format == NODES_ZGLN || format == NODES_ZGL2 || format == NODES_ZGL3;
}

// The body size the counts read so far declare: the whole size once all
// four counts are inflated (*complete set), else the least it can be.
uint64_t DeclaredSize(const byte *body, size_t have, nodeformat_t format, bool *complete)
{
    const bool narrow_segs = format == NODES_ZNOD || format == NODES_ZGLN;
    const uint64_t record[4] = {8, 4, narrow_segs ? 11u : 13u, format == NODES_ZGL3 ? 40u : 32u};
    uint64_t pos = 4; // orgverts
    *complete = false;
    for (int i = 0; i < 4; ++i)
    {
        if (pos + 4 > have)
        {
            return pos + 4;
        }
        pos += 4 + U32At(body + pos) * record[i];
    }
    *complete = true;
    return pos;
}

// Inflates the zlib stream after the magic into a buffer from I_Realloc,
// doubling it while the stream goes on, but never past what the counts at
// its start declare or past kMaxBody: a stream that runs on is refused with
// both sizes.
byte *Inflate(const byte *lump, size_t length, nodeformat_t format, size_t *out_size)
{
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    size_t in_size = length - 4;
    size_t capacity = (size_t)(int)((double)length * 2.5);
    if (capacity < 64)
    {
        capacity = 64;
    }
    capacity = (size_t)std::min<uint64_t>(capacity, kMaxBody);
    byte *out = (byte *)I_Realloc(nullptr, capacity);
    zs.next_in = const_cast<byte *>(lump + 4);
    zs.avail_in = (uInt)in_size;
    zs.next_out = out;
    zs.avail_out = (uInt)capacity;
    if (inflateInit(&zs) != Z_OK)
    {
        free(out);
        Fail(kFn, "Error during ZNOD nodes decompression initialization!");
    }
    int result;
    for (;;)
    {
        result = inflate(&zs, Z_SYNC_FLUSH);
        if (result != Z_OK)
        {
            break;
        }
        if (zs.avail_out != 0 && zs.avail_in == 0)
        {
            // The input ran out before the stream's end.
            result = Z_BUF_ERROR;
            break;
        }
        size_t used = capacity - zs.avail_out;
        bool complete = false;
        const uint64_t declared = DeclaredSize(out, used, format, &complete);
        if ((complete && used > declared) || declared > kMaxBody || capacity >= kMaxBody)
        {
            inflateEnd(&zs);
            free(out);
            Fail(kFn, "ZNOD nodes inflate past their declared size (%llu bytes declared%s, %llu inflated and more "
                      "to come; at most %llu allowed)",
                 (unsigned long long)declared, complete ? "" : " so far", (unsigned long long)used,
                 (unsigned long long)kMaxBody);
        }
        capacity = (size_t)std::min<uint64_t>(uint64_t(capacity) * 2, kMaxBody);
        out = (byte *)I_Realloc(out, capacity);
        zs.next_out = out + used;
        zs.avail_out = (uInt)(capacity - used);
    }
    if (result != Z_STREAM_END)
    {
        inflateEnd(&zs);
        free(out);
        Fail(kFn, "Error during ZNOD nodes decompression!");
    }
    I_Printf(PRINT_DEBUG, "P_LoadBSPTree_XLBSP: ZNOD nodes compression ratio %.3f\n",
             (double)((float)zs.total_out / (float)zs.total_in));
    *out_size = zs.total_out;
    if (inflateEnd(&zs) != Z_OK)
    {
        free(out);
        Fail(kFn, "Error during ZNOD nodes decompression shut-down!");
    }
    return out;
}

void SetVertex(vertex_t *v, fixed_t x, fixed_t y)
{
    v->x = v->r_x = x;
    v->y = v->r_y = y;
}

void LoadVertices(body_reader_t &r)
{
    uint32_t orgverts = ReadU32(r);
    uint32_t newverts = ReadU32(r);
    Need(r, newverts, 8, "vertices");
    const byte *p = r.data + r.pos;
    r.pos += (size_t)newverts * 8;
    uint64_t total = (uint64_t)orgverts + newverts;
    if (orgverts > (uint32_t)numvertexes || total > INT32_MAX)
    {
        Fail(kFn, "the nodes lump keeps %u of the level's %d vertices and adds %u", orgverts,
                        numvertexes, newverts);
    }
    if (total == (uint64_t)numvertexes)
    {
        for (uint32_t i = 0; i < newverts; ++i)
        {
            SetVertex(&vertexes[orgverts + i], (fixed_t)U32At(p + i * 8), (fixed_t)U32At(p + i * 8 + 4));
        }
        return;
    }
    vertex_t *fresh = (vertex_t *)M_ArenaAlloc(world_arena, sizeof(vertex_t) * (size_t)total, 8);
    memset(fresh, 0, sizeof(vertex_t) * (size_t)total);
    if (orgverts)
    {
        memcpy(fresh, vertexes, sizeof(vertex_t) * orgverts);
    }
    for (uint32_t i = 0; i < newverts; ++i)
    {
        SetVertex(&fresh[orgverts + i], (fixed_t)U32At(p + i * 8), (fixed_t)U32At(p + i * 8 + 4));
    }
    // Lines keep the same vertex numbers in the new array, the builder's
    // new vertices included.  A line whose vertex number lies past the new
    // array would point outside it: refuse the lump.
    for (int i = 0; i < numlines; ++i)
    {
        ptrdiff_t a = lines[i].v1 - vertexes, b = lines[i].v2 - vertexes;
        if (a < 0 || b < 0 || (uint64_t)a >= total || (uint64_t)b >= total)
        {
            Fail(kFn, "linedef %d uses vertex %td of a nodes lump with %llu vertices", i, a < 0 || (uint64_t)a >= total ? a : b,
                 (unsigned long long)total);
        }
        lines[i].v1 = &fresh[a];
        lines[i].v2 = &fresh[b];
    }
    vertexes = fresh;
    numvertexes = (int)total;
}

vertex_t *Vertex(uint32_t index, const char *fn, int seg)
{
    if (index >= (uint32_t)numvertexes)
    {
        Fail(fn, "seg %d references a non-existent vertex %u", seg, index);
    }
    return &vertexes[index];
}

// The side, sectors and offset of a seg on a line.
void SegOnLine(seg_t *seg, line_t *ld, int side)
{
    int sidenum = ld->sidenum[side];
    seg->linedef = ld;
    seg->sidedef = &sides[sidenum];
    seg->frontsector = seg->sidedef->sector;
    seg->backsector = nullptr;
    if (ld->flags & ML_TWOSIDED)
    {
        int other = ld->sidenum[side ^ 1];
        if (other != -1 && (unsigned)other < (unsigned)numsides)
        {
            seg->backsector = sides[other].sector;
        }
    }
    seg->offset = P_SegOffset(seg, side ? ld->v2 : ld->v1);
}

void LoadSegsXnod(const byte *p)
{
    for (int n = 0; n < numsegs; ++n)
    {
        const byte *rec = p + (size_t)n * 11;
        seg_t *seg = &segs[n];
        seg->v1 = Vertex(U32At(rec), "P_LoadSegs_XNOD", n);
        seg->v2 = Vertex(U32At(rec + 4), "P_LoadSegs_XNOD", n);
        unsigned line = U16At(rec + 8);
        if (line >= (unsigned)numlines)
        {
            Fail("P_LoadSegs_XNOD", "seg %d references a non-existent linedef %u", n, line);
        }
        line_t *ld = &lines[line];
        int side = rec[10] != 0;
        if ((unsigned)ld->sidenum[side] >= (unsigned)numsides)
        {
            Fail("P_LoadSegs_XNOD", "linedef %u for seg %d references a non-existent sidedef %d", line,
                            n, ld->sidenum[side]);
        }
        SegOnLine(seg, ld, side);
        seg->angle = R_PointToAngle2(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);
    }
}

} // namespace

// The GL seg records: each subsector's segs run round its outline, each
// record giving its first vertex; the second is the next seg's first.
void P_LoadSegs_XGL(const byte *data, nodeformat_t format)
{
    const bool narrow = format == NODES_XGLN || format == NODES_ZGLN;
    const size_t size = narrow ? 11 : 13;
    const uint32_t noline = narrow ? 0xFFFFu : 0xFFFFFFFFu;
    for (int ss = 0; ss < numsubsectors; ++ss)
    {
        int count = subsectors[ss].numlines;
        if (count <= 0)
        {
            continue;
        }
        int first = subsectors[ss].firstline;
        for (int k = 0; k < count; ++k)
        {
            int n = first + k;
            const byte *rec = data + (size_t)n * size;
            seg_t *seg = &segs[n];
            seg->v1 = Vertex(U32At(rec), "P_LoadSegs_XGL", n);
            segs[k == 0 ? first + count - 1 : n - 1].v2 = seg->v1;
            uint32_t line = narrow ? U16At(rec + 8) : U32At(rec + 8);
            int side = rec[narrow ? 10 : 12];
            if (line == noline)
            {
                seg->angle = 0;
                seg->offset = 0;
                seg->sidedef = nullptr;
                seg->linedef = nullptr;
                seg->frontsector = seg->backsector = k == 0 ? nullptr : segs[first].frontsector;
                continue;
            }
            if (line >= (uint32_t)numlines)
            {
                Fail("P_LoadSegs_XGL", "seg %d, %d references a non-existent linedef %u", ss, k, line);
            }
            if (side > 1)
            {
                Fail("P_LoadSegs_XGL", "seg %d, %d references a non-existent side %d", ss, k, side);
            }
            line_t *ld = &lines[line];
            if ((unsigned)ld->sidenum[side] >= (unsigned)numsides)
            {
                Fail("P_LoadSegs_XGL", "linedef %u for seg %d, %d references a non-existent sidedef %d",
                                line, ss, k, ld->sidenum[side]);
            }
            SegOnLine(seg, ld, side);
        }
        for (int k = 0; k < count; ++k)
        {
            seg_t *seg = &segs[first + k];
            if (seg->linedef)
            {
                seg->angle = R_PointToAngle2(seg->v1->x, seg->v1->y, seg->v2->x, seg->v2->y);
            }
        }
    }
}

void P_LoadBSPTree_XLBSP(int lump, nodeformat_t format)
{
    current_lump = lump;
    if (format < NODES_XNOD || format > NODES_ZGL3)
    {
        Fail(kFn, "node format %d is not an extended one", (int)format);
    }
    size_t length = (size_t)W_LumpLength(lump);
    const byte *raw = (const byte *)W_CacheLumpNum(lump, TAG_LEVEL);
    if (length < 4)
    {
        Fail(kFn, "the nodes lump holds %zu bytes", length);
    }
    byte *inflated = nullptr;
    body_reader_t r;
    if (Compressed(format))
    {
        size_t size = 0;
        inflated = Inflate(raw, length, format, &size);
        Z_ChangeTag(const_cast<byte *>(raw), TAG_CACHE);
        raw = nullptr;
        r = {inflated, size, 0};
    }
    else
    {
        r = {raw + 4, length - 4, 0};
    }

    LoadVertices(r);

    uint32_t count = ReadU32(r);
    if (count == 0)
    {
        Fail(kFn, "No subsectors in map!");
    }
    Need(r, count, 4, "subsectors");
    if (count > INT32_MAX / 2)
    {
        Fail(kFn, "the nodes lump claims %u subsectors", count);
    }
    numsubsectors = (int)count;
    subsectors = (subsector_t *)M_ArenaAlloc(world_arena, sizeof(subsector_t) * count, 8);
    memset(subsectors, 0, sizeof(subsector_t) * count);
    uint64_t total_segs = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t n = U32At(r.data + r.pos + (size_t)i * 4);
        subsectors[i].firstline = (int32_t)total_segs;
        subsectors[i].numlines = (int32_t)n;
        total_segs += n;
        if (n > INT32_MAX || total_segs > INT32_MAX)
        {
            Fail(kFn, "subsector %u claims %u segs", i, n);
        }
    }
    r.pos += (size_t)count * 4;

    uint32_t nsegs = ReadU32(r);
    if (nsegs != total_segs)
    {
        Fail(kFn, "Incorrect number of segs in XNOD nodes!");
    }
    const bool gl = format >= NODES_XGLN;
    const size_t segsize = (format == NODES_XNOD || format == NODES_ZNOD || format == NODES_XGLN ||
                            format == NODES_ZGLN)
                               ? 11
                               : 13;
    Need(r, nsegs, segsize, "segs");
    numsegs = (int)nsegs;
    segs = nsegs ? (seg_t *)M_ArenaAlloc(world_arena, sizeof(seg_t) * nsegs, 8) : nullptr;
    if (nsegs)
    {
        memset(segs, 0, sizeof(seg_t) * nsegs);
    }
    if (gl)
    {
        P_LoadSegs_XGL(r.data + r.pos, format);
    }
    else
    {
        LoadSegsXnod(r.data + r.pos);
    }
    r.pos += (size_t)nsegs * segsize;

    uint32_t nnodes = ReadU32(r);
    const bool wide = format == NODES_XGL3 || format == NODES_ZGL3;
    const size_t nodesize = wide ? 40 : 32;
    Need(r, nnodes, nodesize, "nodes");
    if (nnodes > INT32_MAX / 2)
    {
        Fail(kFn, "the nodes lump claims %u nodes", nnodes);
    }
    numnodes = (int)nnodes;
    nodes = nnodes ? (node_t *)Z_Calloc(nnodes, sizeof(node_t), TAG_LEVEL) : nullptr;
    P_ForgetSubsectorGrid();
    for (uint32_t i = 0; i < nnodes; ++i)
    {
        const byte *p = r.data + r.pos + (size_t)i * nodesize;
        node_t *no = &nodes[i];
        if (wide)
        {
            no->x = (fixed_t)U32At(p);
            no->y = (fixed_t)U32At(p + 4);
            no->dx = (fixed_t)U32At(p + 8);
            no->dy = (fixed_t)U32At(p + 12);
            p += 16;
        }
        else
        {
            no->x = MapUnits(p);
            no->y = MapUnits(p + 2);
            no->dx = MapUnits(p + 4);
            no->dy = MapUnits(p + 6);
            p += 8;
        }
        for (int j = 0; j < 2; ++j)
        {
            for (int k = 0; k < 4; ++k)
            {
                no->bbox[j][k] = MapUnits(p + j * 8 + k * 2);
            }
        }
        p += 16;
        no->children[0] = (int32_t)U32At(p);
        no->children[1] = (int32_t)U32At(p + 4);
    }

    if (inflated)
    {
        free(inflated);
    }
    else
    {
        Z_ChangeTag(const_cast<byte *>(raw), TAG_CACHE);
    }
}
