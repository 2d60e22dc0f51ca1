// Builder for classic levels and their BSP, blockmap and reject lumps.

#include "support/map_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace kvtest
{

namespace
{

// Appends a name as the 8 bytes a WAD record gives it, padded with zeros. A name of exactly 8
// characters has no closing zero, and a longer one throws, since cutting it could make it name
// something else.
void PutName(std::vector<uint8_t> &out, const std::string &name)
{
    if (name.size() > 8)
    {
        throw std::invalid_argument("name longer than 8 characters: " + name);
    }
    char buf[8] = {};
    std::copy(name.begin(), name.end(), buf);
    out.insert(out.end(), buf, buf + 8);
}

// --- BSP builder: segs are split along partition lines taken from segs.
// Coordinates are whole map units; split points are rounded to the nearest
// unit and shared between the segs that meet there.

struct BuildSeg
{
    // Numbers into BspState::verts, ordered so that the sector of the seg's side lies on its
    // right. A back-side seg therefore runs from its line's v2 to its v1.
    int v1, v2;
    int line;
    int side;
};

// What the whole recursion shares. verts begins with the map's own vertices in their order, so a
// line's v1 and v2 index it too, and split points are appended after them. out.vertices is filled
// only once the tree is done.
struct BspState
{
    const MapData *map;
    std::vector<std::pair<int64_t, int64_t>> verts;
    // Finds a vertex by its place, so that segs split at the same point share one number.
    std::map<std::pair<int64_t, int64_t>, int> vert_at;
    MapBsp out;
};

struct Partition
{
    // A point on the line and its direction. They are 64 bits wide because coordinates of 16 bits
    // can differ by 65535, and a product of two such differences does not fit in 32.
    int64_t x, y, dx, dy;
};

int Sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

// -1 right (front) of the partition, +1 left (back), 0 on it.
int PointSide(const Partition &p, int64_t x, int64_t y)
{
    return Sign(p.dx * (y - p.y) - p.dy * (x - p.x));
}

// The value whose sign PointSide returns, kept whole because its size grows with the distance from
// the line. With a partition through (0, 0) running north by 256, the point (64, 0) gives -256 *
// 64 = -16384: negative, so right of it, in front.
int64_t Cross(const Partition &p, int64_t x, int64_t y)
{
    return p.dx * (y - p.y) - p.dy * (x - p.x);
}

enum
{
    kFront,
    kBack,
    kSplit
};

int Classify(const BspState &st, const Partition &p, const BuildSeg &s)
{
    auto [x1, y1] = st.verts[s.v1];
    auto [x2, y2] = st.verts[s.v2];
    int a = PointSide(p, x1, y1);
    int b = PointSide(p, x2, y2);
    if (a == 0 && b == 0)
    {
        // A seg lying along the partition goes in front when it runs the same way and to the back
        // when it runs against it. This parts the two sides of a two-sided line, and puts the seg
        // the partition was taken from in front.
        return (x2 - x1) * p.dx + (y2 - y1) * p.dy > 0 ? kFront : kBack;
    }
    // An end that only touches the line does not count as a crossing, so segs that meet the
    // partition at a corner stay whole.
    if (a <= 0 && b <= 0)
    {
        return kFront;
    }
    if (a >= 0 && b >= 0)
    {
        return kBack;
    }
    return kSplit;
}

// The partition runs the way its seg does, which puts the seg's own sector on the front side.
Partition PartitionOf(const BspState &st, const BuildSeg &s)
{
    auto [x1, y1] = st.verts[s.v1];
    auto [x2, y2] = st.verts[s.v2];
    return {x1, y1, x2 - x1, y2 - y1};
}

// Returns the number of the vertex at that place, adding it if there is none. A number already
// given out stays valid, since vertices are only appended.
int SplitVertex(BspState &st, int64_t x, int64_t y)
{
    auto it = st.vert_at.find({x, y});
    if (it != st.vert_at.end())
    {
        return it->second;
    }
    int n = static_cast<int>(st.verts.size());
    st.verts.push_back({x, y});
    st.vert_at[{x, y}] = n;
    return n;
}

struct Box
{
    // The box starts inside out, so the first point given to Widen sets all four edges.
    int64_t top = INT64_MIN, bottom = INT64_MAX, left = INT64_MAX, right = INT64_MIN;
};

void Widen(Box &b, int64_t x, int64_t y)
{
    b.top = std::max(b.top, y);
    b.bottom = std::min(b.bottom, y);
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
}

// Tries the lines of the segs themselves as partitions and keeps the cheapest. False means that
// none of them divides the list, which BuildTree takes as the sign of a finished subsector; best
// is then left as it was.
bool ChoosePartition(const BspState &st, const std::vector<BuildSeg> &list, Partition *best)
{
    auto try_range = [&](size_t step) {
        int64_t best_cost = INT64_MAX;
        for (size_t c = 0; c < list.size(); c += step)
        {
            Partition p = PartitionOf(st, list[c]);
            // A seg whose ends coincide has no direction and cannot divide anything.
            if (p.dx == 0 && p.dy == 0)
            {
                continue;
            }
            int64_t front = 0, back = 0, splits = 0;
            for (const BuildSeg &s : list)
            {
                switch (Classify(st, p, s))
                {
                case kFront:
                    ++front;
                    break;
                case kBack:
                    ++back;
                    break;
                default:
                    ++splits;
                    break;
                }
            }
            // With all segs on one side this line separates nothing, and choosing it would hand
            // the same list to the next level of the recursion.
            if (splits == 0 && (front == 0 || back == 0))
            {
                continue;
            }
            // A split weighs as much as eight segs of imbalance. Two splits with 5 segs in front
            // and 9 behind cost 16 + 4 = 20, while no split with 3 and 11 costs 8 and wins.
            int64_t cost = splits * 8 + std::llabs(front - back);
            // The strict comparison keeps the first of equal candidates, so the same map gives the
            // same tree on each run.
            if (cost < best_cost)
            {
                best_cost = cost;
                *best = p;
            }
        }
        return best_cost != INT64_MAX;
    };
    // Each candidate is tested against the whole list, so long lists try only a sample: 200 segs
    // give a step of 6 and 34 candidates.
    size_t step = list.size() > 64 ? list.size() / 32 : 1;
    // A sample may miss the few lines that divide the list, so all are tried before it is called
    // undividable.
    return try_range(step) || (step > 1 && try_range(1));
}

// Writes the tree of list and returns the child value and its box.
uint16_t BuildTree(BspState &st, std::vector<BuildSeg> list, Box *box)
{
    Partition p{};
    std::vector<BuildSeg> front, back;
    bool split = ChoosePartition(st, list, &p);
    if (split)
    {
        for (const BuildSeg &s : list)
        {
            // The same test that ChoosePartition counted with, so the halves are the ones its cost
            // was worked out for, apart from segs too short to split.
            int c = Classify(st, p, s);
            if (c == kFront)
            {
                front.push_back(s);
                continue;
            }
            if (c == kBack)
            {
                back.push_back(s);
                continue;
            }
            auto [x1, y1] = st.verts[s.v1];
            auto [x2, y2] = st.verts[s.v2];
            int64_t c1 = Cross(p, x1, y1);
            int64_t c2 = Cross(p, x2, y2);
            // The share of the seg that lies before the crossing. The ends are on opposite sides,
            // so c1 and c2 differ in sign and the divisor is not 0. Take a partition through x =
            // 100 running north by 256 and a seg from (0, 0) to (300, 100): c1 = 25600, c2 =
            // -51200, t = 1/3, and the split point is (100, 33) after rounding.
            double t = static_cast<double>(c1) / static_cast<double>(c1 - c2);
            int64_t x = std::llround(static_cast<double>(x1) + t * static_cast<double>(x2 - x1));
            int64_t y = std::llround(static_cast<double>(y1) + t * static_cast<double>(y2 - y1));
            // Rounding to whole units can move the split point onto an end of the seg, and one of
            // the two pieces would then have no length.
            if ((x == x1 && y == y1) || (x == x2 && y == y2))
            {
                // Too short to split: it goes where most of it lies.
                (std::llabs(c1) >= std::llabs(c2) ? (c1 < 0 ? front : back) : (c2 < 0 ? front : back))
                    .push_back(s);
                continue;
            }
            int nv = SplitVertex(st, x, y);
            // Both pieces keep the direction, line and side of the whole seg, so the angle and the
            // offset along the line can still be worked out for each in its leaf.
            BuildSeg a{s.v1, nv, s.line, s.side};
            BuildSeg b{nv, s.v2, s.line, s.side};
            (c1 < 0 ? front : back).push_back(a);
            (c2 < 0 ? front : back).push_back(b);
        }
        // When segs too short to split all fall on one side, nothing was divided. The list becomes
        // a subsector as it stands; going on would repeat the same choice on the same list without
        // end.
        split = !front.empty() && !back.empty();
    }

    if (!split)
    {
        // A subsector names its segs by the first number and a count, so its segs must be appended
        // in one run, with no other leaf written in between.
        int first = static_cast<int>(st.out.segs.size());
        for (const BuildSeg &s : list)
        {
            auto [x1, y1] = st.verts[s.v1];
            auto [x2, y2] = st.verts[s.v2];
            Widen(*box, x1, y1);
            Widen(*box, x2, y2);
            const MapLine &line = st.map->lines[s.line];
            // The offset is measured from where the side starts: the line's v1 for the front and
            // its v2 for the back, which runs the other way.
            auto [lx, ly] = st.verts[s.side == 0 ? line.v1 : line.v2];
            double angle = std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1));
            // atan2 gives -pi to pi, while the format counts one turn upward from 0 at east.
            if (angle < 0)
            {
                angle += 2 * M_PI;
            }
            // A full turn is 2^32, of which the record keeps the upper 16 bits: north, pi/2,
            // becomes 0x40000000 and is stored as 0x4000. The fmod turns an angle that rounded up
            // to a whole turn into 0, as 2^32 would not fit the 32-bit type.
            auto bam = static_cast<uint32_t>(std::fmod(angle / (2 * M_PI) * 4294967296.0, 4294967296.0));
            double offset = std::hypot(static_cast<double>(x1 - lx), static_cast<double>(y1 - ly));
            MapBsp::Seg out{static_cast<uint16_t>(s.v1), static_cast<uint16_t>(s.v2),
                            static_cast<int16_t>(bam >> 16), static_cast<uint16_t>(s.line),
                            static_cast<int16_t>(s.side), static_cast<int16_t>(std::lround(offset))};
            st.out.segs.push_back(out);
        }
        st.out.subsectors.push_back({static_cast<uint16_t>(list.size()), static_cast<uint16_t>(first)});
        // The top bit marks a child as a subsector rather than a node: the third subsector is
        // returned as 0x8002. An empty list also ends here and gives a subsector with a count of
        // 0.
        return static_cast<uint16_t>(0x8000 | (st.out.subsectors.size() - 1));
    }

    // All segs now live in front and back, so the list is freed before the recursion and not held
    // at each level of a deep tree.
    list.clear();
    list.shrink_to_fit();
    Box boxes[2];
    // Children are written before their parent, which makes the root the last node. Classic
    // readers start from the last node, as MapBspSectorAt does.
    uint16_t right = BuildTree(st, std::move(front), &boxes[0]);
    uint16_t left = BuildTree(st, std::move(back), &boxes[1]);
    MapBsp::Node node{};
    node.x = static_cast<int16_t>(p.x);
    node.y = static_cast<int16_t>(p.y);
    node.dx = static_cast<int16_t>(p.dx);
    node.dy = static_cast<int16_t>(p.dy);
    for (int i = 0; i < 2; ++i)
    {
        // The order top, bottom, left, right is the one the node record uses, and box 0 belongs to
        // child 0, the right or front one.
        node.bbox[i][0] = static_cast<int16_t>(boxes[i].top);
        node.bbox[i][1] = static_cast<int16_t>(boxes[i].bottom);
        node.bbox[i][2] = static_cast<int16_t>(boxes[i].left);
        node.bbox[i][3] = static_cast<int16_t>(boxes[i].right);
        // Two opposite corners are enough to make the parent's box hold the whole of the child's.
        Widen(*box, boxes[i].left, boxes[i].bottom);
        Widen(*box, boxes[i].right, boxes[i].top);
    }
    node.children[0] = right;
    node.children[1] = left;
    st.out.nodes.push_back(node);
    return static_cast<uint16_t>(st.out.nodes.size() - 1);
}

// Lists for each cell of 128 by 128 units the lines that pass through it. Each line is entered at
// its two ends and then wherever it crosses a column or row boundary. The lists are then written
// behind a table of their places. A map without vertices gives an empty lump, since it has no
// bounds.
std::vector<uint8_t> BuildBlockmap(const MapData &map)
{
    if (map.vertices.empty())
    {
        return {};
    }
    int minx = INT32_MAX, miny = INT32_MAX, maxx = INT32_MIN, maxy = INT32_MIN;
    for (const MapVertex &v : map.vertices)
    {
        minx = std::min<int>(minx, v.x);
        miny = std::min<int>(miny, v.y);
        maxx = std::max<int>(maxx, v.x);
        maxy = std::max<int>(maxy, v.y);
    }
    // One more column than the width divided by 128, so that a vertex on the far edge has a cell:
    // a width of 256 gives (256 + 128) >> 7 = 3 columns, and x = 256 falls in column 2.
    int cols = (maxx - minx + 128) >> 7;
    int rows = (maxy - miny + 128) >> 7;
    std::vector<std::vector<int>> cells(static_cast<size_t>(cols) * rows);
    for (size_t l = 0; l < map.lines.size(); ++l)
    {
        const int line = static_cast<int>(l);
        const MapVertex &a = map.vertices.at(map.lines[l].v1);
        const MapVertex &b = map.vertices.at(map.lines[l].v2);
        const int64_t x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        const int64_t dx = x2 - x1, dy = y2 - y1;
        const int64_t lminx = std::min(x1, x2), lmaxx = std::max(x1, x2);
        const int64_t lminy = std::min(y1, y2), lmaxy = std::max(y1, y2);
        // For a slanted line this means that it falls from left to right, whichever end comes
        // first. For an upright or level line it means that it runs south or west.
        const bool negative = dx == 0 ? dy < 0 : dy == 0 ? dx < 0 : (dx < 0) != (dy < 0);
        auto add = [&](int64_t col, int64_t row) {
            // Cells are numbered row by row from the lower left corner. Lines are handled in
            // rising order, so each cell's list is sorted by line number.
            std::vector<int> &cell = cells[static_cast<size_t>(row * cols + col)];
            if (cell.empty() || cell.back() != line)
            {
                cell.push_back(line);
            }
        };
        // The cells this line is already in: the ends and the two boundary passes often reach the
        // same cell.
        std::set<int64_t> done;
        auto add_once = [&](int64_t col, int64_t row) {
            if (done.insert(row * cols + col).second)
            {
                add(col, row);
            }
        };
        // The cells of the two ends come first, because a short line inside one cell may cross no
        // boundary and would otherwise be in no list.
        add_once((x1 - minx) >> 7, (y1 - miny) >> 7);
        add_once((x2 - minx) >> 7, (y2 - miny) >> 7);
        if (dx != 0)
        {
            // Crossings of the column boundaries.
            for (int64_t i = 0; i < cols; ++i)
            {
                const int64_t xb = minx + 128 * i;
                if (xb < lminx || xb > lmaxx)
                {
                    continue;
                }
                // The height at which the line meets this column boundary, in whole units. The
                // product is taken before the division to keep the precision, and dx is not 0
                // here.
                const int64_t y = y1 + ((xb - x1) * dy) / dx;
                const int64_t ry = y - miny, row = ry >> 7;
                if (ry < 0 || row >= rows)
                {
                    continue;
                }
                // The cell to the right of the boundary; the branches below add the one the line
                // comes from on the left. For a line from (0, 0) to (256, 128) with the origin at
                // 0, the boundary x = 128 is met at y = 64, which gives cells (1, 0) and (0, 0).
                add_once(i, row);
                // True when the line passes through a corner where four cells meet, which decides
                // which neighbours it touches.
                const bool on_row = ry % 128 == 0;
                if (negative)
                {
                    // A falling line through a corner leaves the upper left cell for the lower
                    // right one. From (0, 256) to (256, 0), the corner (128, 128) gives (1, 1),
                    // then (1, 0) here and (0, 1) below.
                    if (on_row && row > 0 && y > lminy)
                    {
                        add_once(i, row - 1);
                    }
                    if (i > 0 && xb > lminx)
                    {
                        add_once(i - 1, row);
                    }
                }
                else if (dx != dy)
                {
                    if (on_row)
                    {
                        if (xb > lminx && i > 0 && row > 0)
                        {
                            // A rising line through a corner comes from the cell diagonally below
                            // it: at (256, 128) the line from (0, 0) adds (2, 1) and then (1, 0).
                            add_once(i - 1, row - 1);
                        }
                    }
                    else if (xb > lminx && i > 0)
                    {
                        add_once(i - 1, row);
                    }
                }
                else if (!on_row && xb > lminx && i > 0)
                {
                    add_once(i - 1, row);
                }
            }
        }
        if (dy != 0)
        {
            // Crossings of the row boundaries.
            for (int64_t j = 0; j < rows; ++j)
            {
                const int64_t yb = miny + 128 * j;
                if (yb < lminy || yb > lmaxy)
                {
                    continue;
                }
                // A line running straight north keeps one column, so each row boundary it meets
                // adds the cell above and, unless the line starts there, the cell below. One
                // running south takes the general path, where x works out as x1.
                if (dx == 0 && !negative)
                {
                    const int64_t rx = x1 - minx, col = rx >> 7;
                    if (rx >= 0 && col < cols)
                    {
                        add_once(col, j);
                        if (yb > lminy && j > 0)
                        {
                            add_once(col, j - 1);
                        }
                    }
                    continue;
                }
                // The same calculation with the axes exchanged; dy is not 0 here.
                const int64_t x = x1 + ((yb - y1) * dx) / dy;
                const int64_t rx = x - minx, col = rx >> 7;
                if (rx < 0 || col >= cols)
                {
                    continue;
                }
                // The cell above the boundary. The branches below add the cells under it or beside
                // it, as the column pass does for the left.
                add_once(col, j);
                const bool on_col = rx % 128 == 0;
                if (negative)
                {
                    if (on_col)
                    {
                        if (j > 0 && yb > lminy)
                        {
                            add_once(col, j - 1);
                        }
                        if (col > 0 && x > lminx)
                        {
                            add_once(col - 1, j);
                        }
                    }
                    else if (j > 0 && yb > lminy)
                    {
                        add_once(col, j - 1);
                    }
                }
                else if (on_col)
                {
                    // A 45-degree line is left out for the same reason as in the column pass: its
                    // diagonal cell is already entered.
                    if (dx != dy && j > 0 && col > 0 && yb > lminy)
                    {
                        add_once(col - 1, j - 1);
                    }
                }
                else if (yb > lminy && j > 0)
                {
                    add_once(col, j - 1);
                }
            }
        }
    }
    std::vector<uint8_t> out;
    PutLE16(out, minx);
    PutLE16(out, miny);
    PutLE16(out, cols);
    PutLE16(out, rows);
    // Places are counted in 16-bit words from the start of the lump: 4 for the header, then one
    // per cell. With 6 cells the first list starts at word 10; if it holds 2 lines it takes 4
    // words, and the next starts at 14.
    size_t pos = 4 + cells.size();
    for (const std::vector<int> &cell : cells)
    {
        // The table has 16 bits for each place, so a larger map is refused rather than written
        // with places that wrap round.
        if (pos > 0xFFFE)
        {
            throw std::length_error("blockmap too large for the classic format");
        }
        PutLE16(out, static_cast<int>(pos));
        pos += cell.size() + 2;
    }
    for (const std::vector<int> &cell : cells)
    {
        // Each list opens with a 0 and closes with 0xFFFF, the two extra words that pos allows
        // for. An empty cell still has both.
        PutLE16(out, 0);
        for (int line : cell)
        {
            PutLE16(out, line);
        }
        PutLE16(out, 0xFFFF);
    }
    return out;
}

} // namespace

int MapData::AddSector(const MapSector &sector)
{
    sectors.push_back(sector);
    return static_cast<int>(sectors.size() - 1);
}

int MapData::Vertex(int x, int y)
{
    auto it = vertex_at_.find({x, y});
    // The remembered number is checked against the vertex list itself, so an entry that no longer
    // matches the list leads to a new vertex and not to a wrong one.
    if (it != vertex_at_.end() && it->second < static_cast<int>(vertices.size()) &&
        vertices[it->second].x == x && vertices[it->second].y == y)
    {
        return it->second;
    }
    vertices.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    int n = static_cast<int>(vertices.size() - 1);
    vertex_at_[{x, y}] = n;
    return n;
}

// Adds a line with its sides and returns its number. The front sector lies on the right when going
// from the first point to the second. A negative back makes a solid wall with one side; otherwise
// the line gets two sides, with textures above and below the opening.
int MapData::AddWall(int x1, int y1, int x2, int y2, int front, int back)
{
    MapLine line;
    line.v1 = static_cast<uint16_t>(Vertex(x1, y1));
    line.v2 = static_cast<uint16_t>(Vertex(x2, y2));
    MapSide fs;
    fs.sector = static_cast<int16_t>(front);
    if (back < 0)
    {
        fs.mid = "WALL";
        line.flags = 1; // blocking
        sides.push_back(fs);
        line.front = static_cast<uint16_t>(sides.size() - 1);
    }
    else
    {
        fs.top = fs.bottom = "WALL";
        MapSide bs = fs;
        bs.sector = static_cast<int16_t>(back);
        line.flags = 4; // two-sided
        sides.push_back(fs);
        line.front = static_cast<uint16_t>(sides.size() - 1);
        sides.push_back(bs);
        line.back = static_cast<uint16_t>(sides.size() - 1);
    }
    lines.push_back(line);
    return static_cast<int>(lines.size() - 1);
}

// The corners must go clockwise, so that the sector is on the right of each wall. The modulo joins
// the last corner to the first: with 4 corners, wall 3 runs from corner 3 to corner 0.
void MapData::AddRoom(int sector, const std::vector<std::pair<int, int>> &corners)
{
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const auto &a = corners[i];
        const auto &b = corners[(i + 1) % corners.size()];
        AddWall(a.first, a.second, b.first, b.second, sector);
    }
}

void MapData::AddThing(int x, int y, uint16_t type, int16_t angle, int16_t options)
{
    things.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), angle, type, options});
}

// Makes a seg for each side of each line, lets BuildTree divide them, and then copies out the
// vertices, including those the splits added.
MapBsp BuildMapBsp(const MapData &map)
{
    BspState st;
    st.map = &map;
    for (size_t i = 0; i < map.vertices.size(); ++i)
    {
        std::pair<int64_t, int64_t> v{map.vertices[i].x, map.vertices[i].y};
        st.verts.push_back(v);
        // emplace keeps the first number where two map vertices share a place, so splits there use
        // the earlier one.
        st.vert_at.emplace(v, static_cast<int>(i));
    }
    std::vector<BuildSeg> list;
    for (size_t l = 0; l < map.lines.size(); ++l)
    {
        const MapLine &line = map.lines[l];
        // 0xFFFF as a side number means that the line has no side there.
        if (line.front != 0xFFFF)
        {
            list.push_back({line.v1, line.v2, static_cast<int>(l), 0});
        }
        if (line.back != 0xFFFF)
        {
            // The ends are exchanged so that the back sector lies on the right of its seg, as the
            // front one does for its own.
            list.push_back({line.v2, line.v1, static_cast<int>(l), 1});
        }
    }
    Box box;
    BuildTree(st, std::move(list), &box);
    // Subsectors have only 15 bits, as the top bit of a child marks them. Nodes need no test of
    // their own, being one fewer than the subsectors. Numbers cut to 16 bits while the tree was
    // built do no harm, because the result is dropped here.
    if (st.verts.size() > 0xFFFF || st.out.segs.size() > 0xFFFF || st.out.subsectors.size() > 0x7FFF)
    {
        throw std::length_error("level too large for classic nodes");
    }
    for (const auto &[x, y] : st.verts)
    {
        st.out.vertices.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
    return st.out;
}

// Walks from the root to the subsector that holds the point and reads the sector from the side of
// its first seg. The map must be the one the tree was built from, and -1 means a subsector without
// segs.
int MapBspSectorAt(const MapData &map, const MapBsp &bsp, int x, int y)
{
    // A level with a single subsector has no nodes, so the walk starts at subsector 0 with the
    // leaf bit set.
    unsigned child = bsp.nodes.empty() ? 0x8000u : static_cast<unsigned>(bsp.nodes.size() - 1);
    while (!(child & 0x8000u))
    {
        const MapBsp::Node &n = bsp.nodes.at(child);
        int64_t cross = int64_t{n.dx} * (y - n.y) - int64_t{n.dy} * (x - n.x);
        // The sign rule of PointSide: negative is the right child. A point exactly on the
        // partition goes to the left one.
        child = n.children[cross < 0 ? 0 : 1];
    }
    const MapBsp::SubSector &ss = bsp.subsectors.at(child & 0x7FFF);
    if (ss.count == 0)
    {
        return -1;
    }
    const MapBsp::Seg &seg = bsp.segs.at(ss.first);
    const MapLine &line = map.lines.at(seg.line);
    return map.sides.at(seg.side ? line.back : line.front).sector;
}

// Writes the records of a map as its lumps, field by field in the order of the classic format, so
// the order of the calls below is the layout itself. Only the lumps the options ask for are built
// from the tree, the reject table and the blockmap.
std::vector<Lump> BuildMapLumps(const MapData &map, const MapLumpOptions &options)
{
    std::vector<uint8_t> things, linedefs, sidedefs, vertexes, segs, ssectors, nodes, sectors, reject,
        blockmap;
    for (const MapThing &t : map.things)
    {
        PutLE16(things, t.x);
        PutLE16(things, t.y);
        PutLE16(things, t.angle);
        PutLE16(things, t.type);
        PutLE16(things, t.options);
    }
    for (const MapLine &l : map.lines)
    {
        PutLE16(linedefs, l.v1);
        PutLE16(linedefs, l.v2);
        PutLE16(linedefs, l.flags);
        PutLE16(linedefs, l.special);
        PutLE16(linedefs, l.tag);
        PutLE16(linedefs, l.front);
        PutLE16(linedefs, l.back);
    }
    for (const MapSide &s : map.sides)
    {
        PutLE16(sidedefs, s.xoffset);
        PutLE16(sidedefs, s.yoffset);
        PutName(sidedefs, s.top);
        PutName(sidedefs, s.bottom);
        PutName(sidedefs, s.mid);
        PutLE16(sidedefs, s.sector);
    }
    for (const MapSector &s : map.sectors)
    {
        PutLE16(sectors, s.floor);
        PutLE16(sectors, s.ceiling);
        PutName(sectors, s.floorpic);
        PutName(sectors, s.ceilingpic);
        PutLE16(sectors, s.light);
        PutLE16(sectors, s.special);
        PutLE16(sectors, s.tag);
    }
    std::vector<MapVertex> verts = map.vertices;
    if (options.nodes)
    {
        MapBsp bsp = BuildMapBsp(map);
        // The segs name vertices that the splits added, so VERTEXES must come from the tree. The
        // map's own come first there, and the line records written above keep their numbers.
        verts = bsp.vertices;
        for (const MapBsp::Seg &s : bsp.segs)
        {
            PutLE16(segs, s.v1);
            PutLE16(segs, s.v2);
            PutLE16(segs, s.angle);
            PutLE16(segs, s.line);
            PutLE16(segs, s.side);
            PutLE16(segs, s.offset);
        }
        for (const MapBsp::SubSector &s : bsp.subsectors)
        {
            PutLE16(ssectors, s.count);
            PutLE16(ssectors, s.first);
        }
        for (const MapBsp::Node &n : bsp.nodes)
        {
            PutLE16(nodes, n.x);
            PutLE16(nodes, n.y);
            PutLE16(nodes, n.dx);
            PutLE16(nodes, n.dy);
            for (const auto &box : n.bbox)
            {
                for (int16_t v : box)
                {
                    PutLE16(nodes, v);
                }
            }
            PutLE16(nodes, n.children[0]);
            PutLE16(nodes, n.children[1]);
        }
    }
    for (const MapVertex &v : verts)
    {
        PutLE16(vertexes, v.x);
        PutLE16(vertexes, v.y);
    }
    if (options.reject)
    {
        if (options.reject_data)
        {
            reject = *options.reject_data;
        }
        else
        {
            // One bit for each pair of sectors, rounded up to whole bytes: 3 sectors need 9 bits
            // and so 2 bytes. A clear bit rules nothing out, so sight between any two sectors is
            // left to be checked.
            size_t n = map.sectors.size();
            reject.assign((n * n + 7) / 8, 0);
        }
    }
    if (options.blockmap)
    {
        blockmap = BuildBlockmap(map);
    }

    std::vector<Lump> out;
    // The empty lump that carries the level's name. Classic readers find the others by their
    // position after it, so their order is fixed.
    out.push_back({map.name, {}});
    out.push_back({"THINGS", std::move(things)});
    out.push_back({"LINEDEFS", std::move(linedefs)});
    out.push_back({"SIDEDEFS", std::move(sidedefs)});
    out.push_back({"VERTEXES", std::move(vertexes)});
    // With none of the built lumps wanted, they are left out altogether. If even one is wanted,
    // all are listed and the others stay empty, which keeps each in its place.
    if (!options.nodes && !options.blockmap && !options.reject)
    {
        out.push_back({"SECTORS", std::move(sectors)});
        return out;
    }
    out.push_back({"SEGS", std::move(segs)});
    out.push_back({"SSECTORS", std::move(ssectors)});
    out.push_back({"NODES", std::move(nodes)});
    out.push_back({"SECTORS", std::move(sectors)});
    out.push_back({"REJECT", std::move(reject)});
    out.push_back({"BLOCKMAP", std::move(blockmap)});
    return out;
}

std::vector<uint8_t> BuildMapWad(const std::vector<MapData> &maps, const MapLumpOptions &options, bool iwad)
{
    std::vector<Lump> lumps;
    for (const MapData &map : maps)
    {
        std::vector<Lump> one = BuildMapLumps(map, options);
        lumps.insert(lumps.end(), one.begin(), one.end());
    }
    return BuildWad(lumps, iwad);
}

std::vector<uint8_t> BuildBaseDataWad(const std::vector<MapData> &maps, const MapLumpOptions &options)
{
    return BuildWad(BaseDataLumps(maps, options), true);
}

// Lists the graphics a start-up asks for, then textures and flats for all names the maps use, and
// last the maps' own lumps. A map with a new wall or flat name therefore needs nothing added here.
std::vector<Lump> BaseDataLumps(const std::vector<MapData> &maps, const MapLumpOptions &options)
{
    std::vector<Lump> lumps;
    lumps.push_back({"PLAYPAL", MakePlaypal()});
    lumps.push_back({"COLORMAP", MakeColormap()});
    // The status bar's big zero, which the colour ranges ask the base data for.
    lumps.push_back({"STTNUM0", MakePatch(1, 1, {0})});
    // The status bar's required faces and the bevel above its strip.
    for (const std::string &name : StatusBarFaceNames())
    {
        lumps.push_back({name, MakePatch(1, 1, {0})});
    }
    lumps.push_back({"brdr_b", MakePatch(8, 1, std::vector<int>(8, 0))});
    // The automap's mark numbers: every level start asks for them, since
    // the alternative HUD's minimap starts the automap.
    for (int d = 0; d < 10; d++)
    {
        lumps.push_back({"AMMNUM" + std::to_string(d), MakePatch(1, 1, {0})});
    }
    // A set, because many sectors share a flat and each must be listed once. Its sorted order also
    // fixes which flat gets which base value.
    std::set<std::string> flats;
    for (const MapData &map : maps)
    {
        for (const MapSector &s : map.sectors)
        {
            flats.insert(s.floorpic);
            flats.insert(s.ceilingpic);
        }
    }
    // Wall textures named by the sides, so the renderer's start-up and the
    // level's texture lookups find them.
    std::set<std::string> walls;
    for (const MapData &map : maps)
    {
        for (const MapSide &side : map.sides)
        {
            for (const std::string *name : {&side.top, &side.bottom, &side.mid})
            {
                // An empty name or one starting with "-" stands for no texture, so none is made
                // for it.
                if (!name->empty() && (*name)[0] != '-')
                {
                    walls.insert(*name);
                }
            }
        }
    }
    const std::vector<Lump> textures = MakeTextureLumps(std::vector<std::string>(walls.begin(), walls.end()));
    lumps.insert(lumps.end(), textures.begin(), textures.end());
    lumps.push_back({"F_START", {}});
    uint8_t base = 0;
    for (const std::string &flat : flats)
    {
        lumps.push_back({flat, MakeFlat(base)});
        // Gives neighbouring flats different bases. The byte wraps after 16 flats, so the 17th has
        // the base of the first again.
        base = static_cast<uint8_t>(base + 16);
    }
    lumps.push_back({"F_END", {}});
    // The weapon the player starts with (fists and pistol) and the pistol's
    // flash: the view draws them from the first frame of a level.
    lumps.push_back({"S_START", {}});
    for (const char *sprite : {"PUNGA0", "PISGA0", "PISFA0"})
    {
        lumps.push_back({sprite, MakePatch(8, 8, std::vector<int>(64, 96), -156, -160)});
    }
    lumps.push_back({"S_END", {}});
    for (const MapData &map : maps)
    {
        std::vector<Lump> one = BuildMapLumps(map, options);
        lumps.insert(lumps.end(), one.begin(), one.end());
    }
    return lumps;
}

// Returns the first lump of that name, or null. With several maps, names such as THINGS repeat,
// and this finds the first map's. The pointer goes stale when the vector is changed in size.
Lump *FindLump(std::vector<Lump> &lumps, const std::string &name)
{
    for (Lump &lump : lumps)
    {
        if (lump.name == name)
        {
            return &lump;
        }
    }
    return nullptr;
}

MapData SquareRoomMap(const std::string &name, int size)
{
    MapData map;
    map.name = name;
    int s = map.AddSector();
    // Clockwise from the lower left corner, as AddRoom needs, so that the sector is inside. The
    // thing added next is a player 1 start in the middle, facing north.
    map.AddRoom(s, {{0, 0}, {0, size}, {size, size}, {size, 0}});
    map.AddThing(size / 2, size / 2, 1, 90);
    return map;
}

MapData LedgeMap()
{
    MapData map;
    map.AddSector({0, 192});
    map.AddSector({64, 192});
    map.AddWall(0, 0, 0, 256, 1);
    map.AddWall(0, 256, 256, 256, 1);
    map.AddWall(256, 0, 0, 0, 1);
    // The one line between the sectors runs south, so its right side, the front, faces west into
    // sector 1 and its back faces sector 0, where the player starts.
    map.AddWall(256, 256, 256, 0, 1, 0);
    map.AddWall(256, 256, 768, 256, 0);
    map.AddWall(768, 256, 768, 0, 0);
    map.AddWall(768, 0, 256, 0, 0);
    map.AddThing(600, 128, 1);
    return map;
}

MapData DoorRoomsMap(const std::string &name)
{
    MapData map;
    map.name = name;
    int a = map.AddSector();
    MapSector door_sector;
    // The door's ceiling is brought down to 0, which leaves the door shut until something raises
    // it.
    door_sector.ceiling = 0;
    int door = map.AddSector(door_sector);
    int b = map.AddSector();
    // Room A, its east wall broken by the door's west face.
    map.AddWall(0, 0, 0, 256, a);
    map.AddWall(0, 256, 256, 256, a);
    map.AddWall(256, 256, 256, 160, a);
    // Runs south, which puts room A on the front and the door on the back; the other face runs
    // north for room B. Special 1 is the classic door opened by hand, which moves the sector
    // behind the line, so both faces must have the door at the back.
    int face_a = map.AddWall(256, 160, 256, 96, a, door);
    map.AddWall(256, 96, 256, 0, a);
    map.AddWall(256, 0, 0, 0, a);
    // The door's side walls.
    map.AddWall(256, 160, 320, 160, door);
    map.AddWall(320, 96, 256, 96, door);
    // Room B, its west wall broken by the door's east face.
    int face_b = map.AddWall(320, 96, 320, 160, b, door);
    map.AddWall(320, 160, 320, 256, b);
    map.AddWall(320, 256, 576, 256, b);
    map.AddWall(576, 256, 576, 0, b);
    map.AddWall(576, 0, 320, 0, b);
    map.AddWall(320, 0, 320, 96, b);
    for (int face : {face_a, face_b})
    {
        map.lines[face].special = 1;
        map.sides[map.lines[face].front].top = "DOOR";
    }
    map.AddThing(128, 128, 1);
    return map;
}

MapData StairMap(const std::string &name, int steps)
{
    MapData map;
    map.name = name;
    for (int i = 0; i < steps; ++i)
    {
        MapSector s;
        // Each step rises 8 units and keeps 128 units of headroom: step 3 has its floor at 24 and
        // its ceiling at 152.
        s.floor = static_cast<int16_t>(8 * i);
        s.ceiling = static_cast<int16_t>(8 * i + 128);
        map.AddSector(s);
    }
    map.AddWall(0, 0, 0, 128, 0);
    for (int i = 0; i < steps; ++i)
    {
        int x0 = 64 * i, x1 = 64 * (i + 1);
        map.AddWall(x0, 128, x1, 128, i);
        map.AddWall(x1, 0, x0, 0, i);
        if (i + 1 < steps)
        {
            // Runs north at the far edge of step i, so the higher step i + 1 is on the front and
            // step i on the back. The last step has no such line and is closed by the end wall.
            int l = map.AddWall(x1, 0, x1, 128, i + 1, i);
            map.sides[map.lines[l].front].top = "-";
            map.sides[map.lines[l].front].bottom = "STEP";
        }
    }
    map.AddWall(64 * steps, 128, 64 * steps, 0, steps - 1);
    map.AddThing(32, 64, 1);
    return map;
}

MapData GridMap(const std::string &name, int cols, int rows, int cell, bool pillars)
{
    MapData map;
    map.name = name;
    for (int j = 0; j < rows; ++j)
    {
        for (int i = 0; i < cols; ++i)
        {
            MapSector s;
            // Heights, light and tags follow from the cell's place alone, so the map is the same
            // on each run yet differs between neighbours. Cell (1, 0) gets floor (7 % 5) * 8 = 16,
            // ceiling 16 + 128 + 16 = 160 and light 128 + 3 * 16 = 176.
            s.floor = static_cast<int16_t>(((i * 7 + j * 3) % 5) * 8);
            s.ceiling = static_cast<int16_t>(s.floor + 128 + ((i + j) % 3) * 16);
            s.light = static_cast<int16_t>(128 + ((i * 3 + j) % 8) * 16);
            s.tag = static_cast<int16_t>((i + j * cols) % 7 == 0 ? 1 + (i + j) % 4 : 0);
            map.AddSector(s);
        }
    }
    // Must number the cells in the order in which the loop above added their sectors, row by row.
    auto sec = [cols](int i, int j) { return j * cols + i; };
    for (int j = 0; j <= rows; ++j)
    {
        for (int i = 0; i < cols; ++i)
        {
            int x = i * cell, y = j * cell;
            if (j > 0 && j < rows)
            {
                // An inner line runs east, so the row below is on its right, the front, and the
                // row above is at the back.
                map.AddWall(x, y, x + cell, y, sec(i, j - 1), sec(i, j));
            }
            else if (j == 0)
            {
                // The bottom edge runs west and the top edge east, so that the grid lies on the
                // right of both.
                map.AddWall(x + cell, y, x, y, sec(i, 0));
            }
            else
            {
                map.AddWall(x, y, x + cell, y, sec(i, rows - 1));
            }
        }
    }
    for (int i = 0; i <= cols; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            int x = i * cell, y = j * cell;
            if (i > 0 && i < cols)
            {
                // An inner line runs north with the column to the east in front. At the outer
                // edges, the left one runs north and the right one south, which keeps the grid on
                // the right.
                map.AddWall(x, y, x, y + cell, sec(i, j), sec(i - 1, j));
            }
            else if (i == 0)
            {
                map.AddWall(x, y, x, y + cell, sec(0, j));
            }
            else
            {
                map.AddWall(x, y + cell, x, y, sec(cols - 1, j));
            }
        }
    }
    if (pillars)
    {
        int p = cell / 4;
        for (int j = 0; j < rows; ++j)
        {
            for (int i = 0; i < cols; ++i)
            {
                // Centres a pillar a quarter of the cell wide: with cells of 256, p is 64 and the
                // first pillar spans 96 to 160 on both axes.
                int x0 = i * cell + cell / 2 - p / 2, y0 = j * cell + cell / 2 - p / 2;
                int x1 = x0 + p, y1 = y0 + p;
                // Counter-clockwise: the cell is on the right of each edge.
                map.AddWall(x0, y0, x1, y0, sec(i, j));
                map.AddWall(x1, y0, x1, y1, sec(i, j));
                map.AddWall(x1, y1, x0, y1, sec(i, j));
                map.AddWall(x0, y1, x0, y0, sec(i, j));
            }
        }
    }
    // An eighth of a cell from the corner is clear of the first pillar, which starts at three
    // eighths.
    map.AddThing(cell / 8, cell / 8, 1, 45);
    return map;
}

} // namespace kvtest
