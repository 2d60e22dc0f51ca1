// Text maps for tests (see udmf_builder.h).

#include "support/udmf_builder.h"

#include <sstream>

#include "support/ext_nodes.h"

namespace kvtest
{

namespace
{

// Turns a built map into UDMF text, and packs such text with nodes built from a map into a level's
// list of lumps. The text is written in one pass, one block per array element, with the caller's
// extra assignments placed just before the closing brace. Writing and packing are separate calls,
// so a test can change the text in between.
std::string Extra(const std::map<int, std::string> &extras, int index)
{
    auto it = extras.find(index);
    return it == extras.end() ? std::string() : " " + it->second;
}

} // namespace

// Blocks must come out in array order, because v1, v2, sidefront, sideback and sector name other
// blocks by position, and extras are looked up by the same index.
std::string BuildTextMap(const MapData &map, const UdmfExtras &extras)
{
    std::ostringstream out;
    if (!extras.namespace_name.empty())
    {
        out << "namespace = \"" << extras.namespace_name << "\";\n";
    }
    for (size_t i = 0; i < map.vertices.size(); ++i)
    {
        // The literal .0 makes each coordinate a floating-point value, 64 becoming 64.0, and
        // relies on the coordinates printing as whole numbers.
        out << "vertex { x = " << map.vertices[i].x << ".0; y = " << map.vertices[i].y << ".0;"
            << Extra(extras.vertex, (int)i) << " }\n";
    }
    for (size_t i = 0; i < map.lines.size(); ++i)
    {
        const MapLine &l = map.lines[i];
        out << "linedef { v1 = " << l.v1 << "; v2 = " << l.v2 << "; sidefront = " << l.front << ";";
        // 0xFFFF marks a line without a back side; the key is then left out rather than written
        // with that number.
        if (l.back != 0xFFFF)
        {
            out << " sideback = " << l.back << ";";
        }
        if (l.special)
        {
            out << " special = " << l.special << ";";
        }
        if (l.tag)
        {
            // One tag serves as both the line's own id and the first argument of its special: tag
            // 7 gives "id = 7; arg0 = 7;".
            out << " id = " << l.tag << "; arg0 = " << l.tag << ";";
        }
        const char *flag_keys[] = {"blocking", "blockmonsters", "twosided", "dontpegtop", "dontpegbottom",
                                   "secret", "blocksound", "dontdraw", "mapped"};
        // Bit b selects flag_keys[b], so the order of the names matters: flags 5 (bits 0 and 2)
        // writes blocking and twosided. Bits from 9 up are not written.
        for (int b = 0; b < 9; ++b)
        {
            if (l.flags & (1 << b))
            {
                out << " " << flag_keys[b] << " = true;";
            }
        }
        out << Extra(extras.line, (int)i) << " }\n";
    }
    for (size_t i = 0; i < map.sides.size(); ++i)
    {
        const MapSide &s = map.sides[i];
        out << "sidedef { sector = " << s.sector << "; offsetx = " << s.xoffset << "; offsety = " << s.yoffset
            << "; texturetop = \"" << s.top << "\"; texturemiddle = \"" << s.mid << "\"; texturebottom = \""
            << s.bottom << "\";" << Extra(extras.side, (int)i) << " }\n";
    }
    for (size_t i = 0; i < map.sectors.size(); ++i)
    {
        const MapSector &s = map.sectors[i];
        out << "sector { heightfloor = " << s.floor << "; heightceiling = " << s.ceiling << "; texturefloor = \""
            << s.floorpic << "\"; textureceiling = \"" << s.ceilingpic << "\"; lightlevel = " << s.light
            << "; special = " << s.special << "; id = " << s.tag << ";" << Extra(extras.sector, (int)i) << " }\n";
    }
    for (size_t i = 0; i < map.things.size(); ++i)
    {
        const MapThing &t = map.things[i];
        // Only type, position and angle are written; any other key a thing needs has to come from
        // extras.thing.
        out << "thing { type = " << t.type << "; x = " << t.x << ".0; y = " << t.y << ".0; angle = " << t.angle
            << ";" << Extra(extras.thing, (int)i) << " }\n";
    }
    out << extras.tail;
    return out.str();
}

std::vector<Lump> BuildUdmfLumps(const MapData &map, const std::string &textmap)
{
    std::vector<Lump> lumps;
    lumps.push_back({map.name, {}});
    lumps.push_back({"TEXTMAP", std::vector<uint8_t>(textmap.begin(), textmap.end())});
    // The nodes come from map, not from textmap, so geometry changed only in the text is not
    // reflected in them.
    lumps.push_back({"ZNODES", WrapExtNodes("ZNOD", BuildExtNodesBody(map, "ZNOD"))});
    lumps.push_back({"ENDMAP", {}});
    return lumps;
}

} // namespace kvtest
