// Extended node lumps from the map builder's BSP (see ext_nodes.h).

#include "support/ext_nodes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

#include "support/wad_builder.h"

namespace kvtest
{

// Turns the map builder's BSP into an extended node lump. BuildExtNodesMapLumps makes the level's
// ordinary lumps, has BuildExtNodesBody write vertices, subsectors, segs and nodes in that order,
// and has WrapExtNodes put the magic in front. The letters of the magic steer all of this: a G in
// second place selects GL segs, and a Z in first place selects compression.
const char *const kExtNodeMagics[8] = {"XNOD", "ZNOD", "XGLN", "ZGLN", "XGL2", "ZGL2", "XGL3", "ZGL3"};

namespace
{

void Put8(std::vector<uint8_t> &out, unsigned v)
{
    out.push_back((uint8_t)v);
}

// A GL seg stores only its start vertex; its end is the start of the next seg in the subsector,
// which is why Outline may leave no gap.
struct GlSeg
{
    uint32_t v1;
    bool on_line;
    uint32_t line;
    unsigned side;
};

// One subsector's segs ordered clockwise round its middle, with segs on no
// line closing each gap between the end of one and the start of the next.
std::vector<GlSeg> Outline(const MapBsp &bsp, const MapBsp::SubSector &ss)
{
    std::vector<const MapBsp::Seg *> list;
    double cx = 0, cy = 0;
    for (unsigned i = 0; i < ss.count; ++i)
    {
        const MapBsp::Seg &s = bsp.segs.at(ss.first + i);
        list.push_back(&s);
        cx += bsp.vertices[s.v1].x + bsp.vertices[s.v2].x;
        cy += bsp.vertices[s.v1].y + bsp.vertices[s.v2].y;
    }
    cx /= 2.0 * ss.count;
    cy /= 2.0 * ss.count;
    auto angle = [&](const MapBsp::Seg *s) {
        double mx = (bsp.vertices[s->v1].x + bsp.vertices[s->v2].x) / 2.0;
        double my = (bsp.vertices[s->v1].y + bsp.vertices[s->v2].y) / 2.0;
        return std::atan2(my - cy, mx - cx);
    };
    // atan2 grows counterclockwise, so descending order is clockwise: middles at 90, 0 and -90
    // degrees come out as north, east, south. The stable sort keeps segs of equal angle in BSP
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [&](const MapBsp::Seg *a, const MapBsp::Seg *b) { return angle(a) > angle(b); });
    std::vector<GlSeg> out;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const MapBsp::Seg *s = list[i];
        const MapBsp::Seg *next = list[(i + 1) % list.size()];
        out.push_back({s->v1, true, s->line, (unsigned)s->side});
        // Vertex numbers are compared, not coordinates. With segs 1-2 and 3-1, the first ends at 2
        // but the next starts at 3, so a filler starting at 2 is added; 3-1 meets the first seg
        // again through the modulo and needs none.
        if (s->v2 != next->v1)
        {
            out.push_back({s->v2, false, 0, 0});
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> BuildExtNodesBody(const MapData &map, const std::string &magic)
{
    const MapBsp bsp = BuildMapBsp(map);
    const bool gl = magic[1] == 'G';
    const bool narrow = magic == "XGLN" || magic == "ZGLN";
    const bool wide = magic == "XGL3" || magic == "ZGL3";
    std::vector<uint8_t> out;
    const size_t orgverts = map.vertices.size();
    PutLE32(out, (uint32_t)orgverts);
    PutLE32(out, (uint32_t)(bsp.vertices.size() - orgverts));
    // Only vertices added by the BSP build are stored, so bsp.vertices must begin with the map's
    // own vertices in their order.
    for (size_t i = orgverts; i < bsp.vertices.size(); ++i)
    {
        // 16.16 fixed point: 3 becomes 196608. Multiplying the signed value also carries negative
        // coordinates over correctly.
        PutLE32(out, (uint32_t)((int32_t)bsp.vertices[i].x * 65536));
        PutLE32(out, (uint32_t)((int32_t)bsp.vertices[i].y * 65536));
    }

    std::vector<std::vector<GlSeg>> outlines;
    PutLE32(out, (uint32_t)bsp.subsectors.size());
    for (const MapBsp::SubSector &ss : bsp.subsectors)
    {
        if (gl)
        {
            // Fillers can make an outline longer than ss.count, so its own size is written. The
            // outlines are kept because the segs follow later, in this same subsector order.
            outlines.push_back(Outline(bsp, ss));
            PutLE32(out, (uint32_t)outlines.back().size());
        }
        else
        {
            PutLE32(out, ss.count);
        }
    }
    if (gl)
    {
        size_t total = 0;
        for (const auto &o : outlines)
        {
            total += o.size();
        }
        PutLE32(out, (uint32_t)total);
        for (const auto &o : outlines)
        {
            for (const GlSeg &s : o)
            {
                PutLE32(out, s.v1);
                PutLE32(out, 0xFFFFFFFFu);  // partner, unused
                if (narrow)
                {
                    // A seg on no line is marked by all bits set, in two bytes for the narrow
                    // forms and in four for the others.
                    PutLE16(out, s.on_line ? s.line : 0xFFFF);
                }
                else
                {
                    PutLE32(out, s.on_line ? s.line : 0xFFFFFFFFu);
                }
                Put8(out, s.side);
            }
        }
    }
    else
    {
        PutLE32(out, (uint32_t)bsp.segs.size());
        for (const MapBsp::Seg &s : bsp.segs)
        {
            PutLE32(out, s.v1);
            PutLE32(out, s.v2);
            PutLE16(out, s.line);
            Put8(out, (unsigned)s.side);
        }
    }

    PutLE32(out, (uint32_t)bsp.nodes.size());
    for (const MapBsp::Node &n : bsp.nodes)
    {
        for (int16_t v : {n.x, n.y, n.dx, n.dy})
        {
            if (wide)
            {
                // Only the XGL3 pair takes the partition line in 16.16 fixed point; the bounding
                // boxes below stay whole units in every form.
                PutLE32(out, (uint32_t)((int32_t)v * 65536));
            }
            else
            {
                PutLE16(out, (uint16_t)v);
            }
        }
        for (int j = 0; j < 2; ++j)
        {
            for (int k = 0; k < 4; ++k)
            {
                PutLE16(out, (uint16_t)n.bbox[j][k]);
            }
        }
        for (int j = 0; j < 2; ++j)
        {
            uint32_t child = n.children[j];
            if (child & 0x8000)
            {
                // The subsector flag moves from bit 15 to bit 31: 0x8005 becomes 0x80000005. Node
                // numbers pass unchanged.
                child = 0x80000000u | (child & 0x7FFF);
            }
            PutLE32(out, child);
        }
    }
    return out;
}

std::vector<uint8_t> WrapExtNodes(const std::string &magic, const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> out(magic.begin(), magic.end());
    if (magic[0] != 'Z')
    {
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    uLongf size = compressBound((uLong)body.size());
    std::vector<uint8_t> packed(size);
    // size goes in as the room available, from compressBound's worst case, and comes back as the
    // packed length, which limits the copy below.
    if (compress2(packed.data(), &size, body.data(), (uLong)body.size(), 9) != Z_OK)
    {
        throw std::runtime_error("compress2 failed");
    }
    out.insert(out.end(), packed.begin(), packed.begin() + (long)size);
    return out;
}

std::vector<Lump> BuildExtNodesMapLumps(const MapData &map, const std::string &magic)
{
    std::vector<Lump> lumps = BuildMapLumps(map);
    const bool gl = magic[1] == 'G';
    // The data is replaced in place, so the lumps keep the order BuildMapLumps gave them.
    FindLump(lumps, gl ? "SSECTORS" : "NODES")->data = WrapExtNodes(magic, BuildExtNodesBody(map, magic));
    return lumps;
}

} // namespace kvtest
