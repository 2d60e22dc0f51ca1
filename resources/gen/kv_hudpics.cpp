// Drawing of the HUD pictures of kv_hudpics.h: a few shapes (lines, boxes,
// rings) on a small canvas of palette indices, written as an indexed PNG
// with a transparent index 0 and its offsets in a "grAb" chunk.
#include "kv_hudpics.h"

#include <cstdlib>
#include <string>

#include <zlib.h>

namespace
{

// The pictures' own colours; index 0 is transparent.
enum : uint8_t
{
    // The order must match the rows of colors, which Png writes out as the palette. kv_digfont.cpp
    // has its own copy of the first three values.
    CLEAR,
    LIGHT,  // light grey: crosshairs recolour from it
    DARK,   // outline
    STEEL,  // weapon bodies
    BRIGHT, // selected weapon bodies
    GOLD,   // selected frame
    RED,
    GREEN,
    BLUE,
    WHITE,
    NUM_COLORS
};

// Red, green and blue of each index. A new colour needs a name above NUM_COLORS and a row at the
// same position here.
const uint8_t colors[NUM_COLORS][3] = {
    {0, 0, 0},       {200, 200, 200}, {40, 40, 40},   {130, 130, 140}, {220, 220, 230},
    {230, 190, 60},  {200, 40, 40},   {60, 180, 60},  {70, 110, 220},  {250, 250, 250},
};

// One palette index per pixel, row after row. Png relies on pixels holding exactly w * h entries.
// The shapes draw through Set, which drops whatever falls outside, so they may overlap the border.
struct Canvas
{
    int w, h;
    int left = 0, top = 0; // offsets written to "grAb"
    std::vector<uint8_t> pixels;

    Canvas(int width, int height) : w(width), h(height), pixels((size_t)width * height, CLEAR) {}

    void Set(int x, int y, uint8_t c)
    {
        if (x >= 0 && x < w && y >= 0 && y < h)
        {
            pixels[(size_t)y * w + x] = c;
        }
    }

    // Covers x to x + bw - 1 and y to y + bh - 1; a size of zero or less draws nothing.
    void Box(int x, int y, int bw, int bh, uint8_t c)
    {
        for (int j = y; j < y + bh; j++)
        {
            for (int i = x; i < x + bw; i++)
            {
                Set(i, j, c);
            }
        }
    }

    // Bresenham's line in integers, both end points included; equal end points give one pixel.
    // From (0, 4) to (4, 0), dx is 4, dy is -4 and err starts at 0, so each round steps both ways
    // and err stays 0: a clean diagonal.
    void Line(int x0, int y0, int x1, int y1, uint8_t c)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;)
        {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
            {
                break;
            }
            // Taken once, before err changes, so that both tests judge the same position and one
            // round can step diagonally.
            const int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y0 += sy;
            }
        }
    }

    // The pixels whose distance from (cx, cy) rounds to r; keep(dx, dy)
    // chooses which of them are drawn.
    template <typename Keep>
    void Ring(int cx, int cy, int r, uint8_t c, Keep keep)
    {
        for (int y = cy - r - 1; y <= cy + r + 1; y++)
        {
            for (int x = cx - r - 1; x <= cx + r + 1; x++)
            {
                const int dx = x - cx, dy = y - cy;
                const int d2 = dx * dx + dy * dy;
                // The whole-number form of r - 0.5 < distance < r + 0.5, without a square root.
                // For r = 4 the squares 13 to 20 pass: (2, 3) with 13 and (3, 3) with 18 are
                // drawn, (2, 2) with 8 is not.
                if (d2 >= (r - 1) * r + 1 && d2 <= r * (r + 1) && keep(dx, dy))
                {
                    Set(x, y, c);
                }
            }
        }
    }

    void Ring(int cx, int cy, int r, uint8_t c)
    {
        Ring(cx, cy, r, c, [](int, int) { return true; });
    }

    // Every drawn pixel next to a transparent one gets the outline colour
    // on that transparent neighbour.
    void Outline(uint8_t c)
    {
        // The result goes to a copy while the tests read the unchanged pixels, so an outline pixel
        // just added does not affect its neighbours.
        std::vector<uint8_t> out = pixels;
        for (int y = 0; y < h; y++)
        {
            for (int x = 0; x < w; x++)
            {
                if (pixels[(size_t)y * w + x] != CLEAR)
                {
                    continue;
                }
                bool edge = false;
                for (int j = -1; j <= 1; j++)
                {
                    for (int i = -1; i <= 1; i++)
                    {
                        const int nx = x + i, ny = y + j;
                        // Diagonal neighbours count too. Pixels that already have the outline
                        // colour start no outline, and a shape at the canvas edge gets none beyond
                        // it, so pictures need a free pixel around them.
                        if (nx >= 0 && nx < w && ny >= 0 && ny < h && pixels[(size_t)ny * w + nx] != CLEAR &&
                            pixels[(size_t)ny * w + nx] != c)
                        {
                            edge = true;
                        }
                    }
                }
                if (edge)
                {
                    out[(size_t)y * w + x] = c;
                }
            }
        }
        pixels = out;
    }
};

// Highest byte first, as PNG stores its integers: 52 becomes 0, 0, 0, 52.
void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts the data alone, while the checksum covers type and data, hence the joined
// body. type must have at least four characters.
void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data)
{
    Put32(out, (uint32_t)data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

// Strings the chunks together in an order PNG readers depend on: IHDR first, the palette before
// its transparency, both before the image data, and IEND last.
std::vector<uint8_t> Png(const Canvas &c)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, (uint32_t)c.w);
    Put32(ihdr, (uint32_t)c.h);
    // Eight bits per pixel, colour type 3 (palette), then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);

    std::vector<uint8_t> plte, trns;
    for (const auto &rgb : colors)
    {
        plte.insert(plte.end(), rgb, rgb + 3);
    }
    // One alpha value makes index 0 transparent; PNG treats palette entries without a value as
    // opaque.
    trns.push_back(0);
    Chunk(out, "PLTE", plte);
    Chunk(out, "tRNS", trns);

    std::vector<uint8_t> grab;
    Put32(grab, (uint32_t)c.left);
    Put32(grab, (uint32_t)c.top);
    Chunk(out, "grAb", grab);

    std::vector<uint8_t> raw;
    for (int y = 0; y < c.h; y++)
    {
        // Each row starts with its filter type, 0 for unfiltered. A 7 x 7 picture thus gives 7 * 8
        // = 56 bytes to compress.
        raw.push_back(0);
        raw.insert(raw.end(), c.pixels.begin() + (ptrdiff_t)y * c.w, c.pixels.begin() + (ptrdiff_t)(y + 1) * c.w);
    }
    // The worst-case size, so the buffer cannot be too small. compress2 replaces size with the
    // length it really used, and the resize below cuts the unused tail, which must not end up in
    // the chunk.
    uLongf size = compressBound((uLong)raw.size());
    std::vector<uint8_t> idat(size);
    if (compress2(idat.data(), &size, raw.data(), (uLong)raw.size(), 9) != Z_OK)
    {
        std::abort();
    }
    idat.resize(size);
    Chunk(out, "IDAT", idat);
    Chunk(out, "IEND", {});
    return out;
}

// --- Crosshairs: light grey on transparent, odd sizes so a centre pixel exists.

std::vector<uint8_t> Cross(void)
{
    Canvas c(7, 7);
    c.Line(0, 3, 6, 3, LIGHT);
    c.Line(3, 0, 3, 6, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Angle(void)
{
    Canvas c(9, 5);
    c.Line(0, 4, 4, 0, LIGHT);
    c.Line(4, 0, 8, 4, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Dot(void)
{
    // Two crossing bars make a plus of five pixels; the four corners stay transparent.
    Canvas c(3, 3);
    c.Box(0, 1, 3, 1, LIGHT);
    c.Box(1, 0, 1, 3, LIGHT);
    return Png(c);
}

std::vector<uint8_t> BigCross(void)
{
    // The arms end at 5 and start again at 9, which leaves a one-pixel gap on each side of the
    // centre pixel at 7.
    Canvas c(15, 15);
    c.Line(0, 7, 5, 7, LIGHT);
    c.Line(9, 7, 14, 7, LIGHT);
    c.Line(7, 0, 7, 5, LIGHT);
    c.Line(7, 9, 7, 14, LIGHT);
    c.Set(7, 7, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Circle(void)
{
    // Radius 4 around (4, 4) reaches exactly from 0 to 8, the whole canvas.
    Canvas c(9, 9);
    c.Ring(4, 4, 4, LIGHT);
    c.Set(4, 4, LIGHT);
    return Png(c);
}

std::vector<uint8_t> BigCircle(void)
{
    Canvas c(15, 15);
    c.Ring(7, 7, 7, LIGHT);
    c.Set(7, 7, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Chevron(void)
{
    Canvas c(9, 5);
    c.Line(0, 4, 4, 0, LIGHT);
    c.Line(4, 0, 8, 4, LIGHT);
    // A second pair of diagonals one pixel further in thickens the stroke downwards.
    c.Line(1, 4, 4, 1, LIGHT);
    c.Line(4, 1, 7, 4, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Chevrons(void)
{
    Canvas c(9, 9);
    // The two angles take rows 0 to 4 and 4 to 8, so the tip of the lower one shares row 4 with
    // the ends of the upper one.
    for (int y : {0, 4})
    {
        c.Line(0, y + 4, 4, y, LIGHT);
        c.Line(4, y, 8, y + 4, LIGHT);
    }
    return Png(c);
}

std::vector<uint8_t> Arcs(void)
{
    Canvas c(15, 15);
    // Drops the ring pixels within two of either axis, which leaves four separate arcs in the
    // corners.
    c.Ring(7, 7, 7, LIGHT, [](int dx, int dy) { return std::abs(dx) > 2 && std::abs(dy) > 2; });
    c.Set(7, 7, LIGHT);
    return Png(c);
}

std::vector<uint8_t> Bar(void)
{
    Canvas c(3, 16);
    c.Box(0, 0, 3, 16, LIGHT);
    return Png(c);
}

std::vector<uint8_t> ArrowLeft(void)
{
    Canvas c(4, 7);
    for (int i = 0; i < 4; i++)
    {
        // Column i is 1 + 2 * i pixels high, so the heights 1, 3, 5 and 7 widen from the tip at
        // the left.
        c.Line(i, 3 - i, i, 3 + i, LIGHT);
    }
    return Png(c);
}

std::vector<uint8_t> ArrowRight(void)
{
    Canvas c(4, 7);
    for (int i = 0; i < 4; i++)
    {
        // The same columns placed from the right edge, which mirrors ArrowLeft.
        c.Line(3 - i, 3 - i, 3 - i, 3 + i, LIGHT);
    }
    return Png(c);
}

// --- Carousel icons: 52 x 24 pictograms centred on their x, the selected
// form brighter and framed in gold.

constexpr int ICON_W = 52, ICON_H = 24;

// Used as template arguments of Icon and as cases of Pictogram, where W_UNKNOWN falls to the
// default.
enum
{
    W_FIST,
    W_PISTOL,
    W_SHOTGUN,
    W_CHAINGUN,
    W_LAUNCHER,
    W_PLASMA,
    W_BFG,
    W_CHAINSAW,
    W_SSG,
    W_UNKNOWN
};

// Draws one weapon without its outline, which Icon adds afterwards. Later shapes cover earlier
// ones, so the order of the calls matters. Parts in BLUE or GREEN look the same in both forms, as
// just the body colour changes with the selection.
void Pictogram(Canvas &c, int weapon, uint8_t body)
{
    switch (weapon)
    {
    case W_FIST:
        c.Box(18, 8, 16, 10, body);
        for (int k = 0; k < 4; k++)
        {
            // Blocks three wide every four pixels; the outline later fills the one-pixel gaps,
            // which keeps them apart to the eye.
            c.Box(18 + 4 * k, 6, 3, 2, body);
        }
        c.Box(14, 12, 4, 5, body);
        c.Box(22, 18, 10, 4, body);
        break;
    case W_PISTOL:
        c.Box(16, 8, 22, 5, body);
        c.Box(16, 13, 6, 8, body);
        c.Box(22, 13, 3, 3, body);
        break;
    case W_SHOTGUN:
        c.Box(6, 9, 40, 3, body);
        c.Box(20, 12, 12, 3, body);
        c.Box(4, 12, 10, 6, body);
        break;
    case W_CHAINGUN:
        c.Box(8, 6, 20, 12, body);
        for (int k = 0; k < 3; k++)
        {
            c.Box(28, 7 + 4 * k, 18, 2, body);
        }
        c.Box(14, 18, 6, 4, body);
        break;
    case W_LAUNCHER:
        c.Box(4, 7, 44, 9, body);
        c.Box(44, 5, 4, 13, body);
        c.Box(16, 16, 6, 6, body);
        break;
    case W_PLASMA:
        c.Box(8, 8, 30, 8, body);
        for (int k = 0; k < 4; k++)
        {
            // The stripes at x = 12, 18, 24 and 30 stand out three rows above and below the body,
            // which covers rows 8 to 15.
            c.Box(12 + 6 * k, 5, 3, 14, BLUE);
        }
        c.Box(38, 10, 8, 4, body);
        c.Box(16, 16, 6, 6, body);
        break;
    case W_BFG:
        c.Box(6, 4, 32, 16, body);
        // The ring spans x = 37 to 47 and is drawn after the body, so it covers the body's last
        // column where they meet.
        c.Ring(42, 12, 5, GREEN);
        c.Box(40, 10, 5, 5, GREEN);
        c.Box(14, 20, 8, 3, body);
        break;
    case W_CHAINSAW:
        c.Box(22, 9, 26, 6, body);
        for (int x = 23; x < 48; x += 3)
        {
            c.Set(x, 8, body);
            // The lower teeth are shifted by one pixel against the upper ones.
            c.Set(x + 1, 15, body);
        }
        c.Box(6, 6, 16, 12, body);
        c.Box(8, 3, 10, 3, body);
        break;
    case W_SSG:
        c.Box(10, 8, 36, 2, body);
        // Row 10 stays free between the two barrels, and the outline turns it into a dark line
        // where the stock does not cover it.
        c.Box(10, 11, 36, 2, body);
        c.Box(4, 10, 10, 8, body);
        break;
    default:
        // A question mark.
        c.Box(20, 3, 12, 3, body);
        c.Box(29, 6, 3, 5, body);
        c.Box(23, 11, 9, 3, body);
        c.Box(23, 14, 3, 3, body);
        c.Box(23, 19, 3, 3, body);
        break;
    }
}

// Weapon and form are template parameters, so each icon is a function of its own without
// arguments, as the entries of hud_pictures need.
template <int Weapon, bool Selected>
std::vector<uint8_t> Icon(void)
{
    Canvas c(ICON_W, ICON_H);
    // Half the width as the horizontal offset, 26, puts the middle of the icon at the position
    // where it is drawn.
    c.left = ICON_W / 2;
    Pictogram(c, Weapon, Selected ? BRIGHT : STEEL);
    // Before the frame: Outline would take the gold for drawn pixels and put a dark line along its
    // inner side.
    c.Outline(DARK);
    if (Selected)
    {
        c.Line(0, 0, ICON_W - 1, 0, GOLD);
        c.Line(0, ICON_H - 1, ICON_W - 1, ICON_H - 1, GOLD);
        c.Line(0, 0, 0, ICON_H - 1, GOLD);
        c.Line(ICON_W - 1, 0, ICON_W - 1, ICON_H - 1, GOLD);
    }
    return Png(c);
}

// --- Icon glyphs of HUD texts: 7 x 7, the small font's height.

std::vector<uint8_t> KillsGlyph(void)
{
    Canvas c(7, 7);
    c.Box(1, 0, 5, 5, WHITE);
    c.Box(2, 5, 3, 2, WHITE);
    // Set with CLEAR erases, so these holes must come after the boxes.
    c.Set(2, 2, CLEAR);
    c.Set(4, 2, CLEAR);
    c.Set(3, 6, CLEAR);
    return Png(c);
}

std::vector<uint8_t> ItemsGlyph(void)
{
    Canvas c(7, 7);
    c.Box(0, 1, 7, 6, GOLD);
    c.Line(0, 3, 6, 3, DARK);
    // Drawn last, so the red band runs unbroken across the dark line.
    c.Box(3, 0, 1, 7, RED);
    return Png(c);
}

std::vector<uint8_t> SecretsGlyph(void)
{
    Canvas c(7, 7);
    // Draws from the top and bottom rows inwards with widths 1, 3, 5 and 7; both halves meet in
    // row 3.
    for (int i = 0; i < 4; i++)
    {
        c.Line(3 - i, i, 3 + i, i, BLUE);
        c.Line(3 - i, 6 - i, 3 + i, 6 - i, BLUE);
    }
    return Png(c);
}

std::vector<uint8_t> InvisGlyph(void)
{
    Canvas c(7, 7);
    c.Line(0, 3, 2, 1, LIGHT);
    c.Line(2, 1, 4, 1, LIGHT);
    c.Line(4, 1, 6, 3, LIGHT);
    c.Line(0, 3, 2, 5, LIGHT);
    c.Line(2, 5, 4, 5, LIGHT);
    c.Line(4, 5, 6, 3, LIGHT);
    c.Box(3, 2, 1, 3, DARK);
    return Png(c);
}

std::vector<uint8_t> InvulGlyph(void)
{
    Canvas c(7, 7);
    c.Box(0, 0, 7, 4, GREEN);
    c.Box(1, 4, 5, 1, GREEN);
    c.Box(2, 5, 3, 1, GREEN);
    c.Set(3, 6, GREEN);
    return Png(c);
}

std::vector<uint8_t> LightGlyph(void)
{
    Canvas c(7, 7);
    c.Box(2, 2, 3, 3, GOLD);
    // The two values give the middle pixel of all four edges: (3, 0), (0, 3), (3, 6) and (6, 3).
    for (int k : {0, 6})
    {
        c.Set(3, k, GOLD);
        c.Set(k, 3, GOLD);
    }
    c.Set(1, 1, GOLD);
    c.Set(5, 1, GOLD);
    c.Set(1, 5, GOLD);
    c.Set(5, 5, GOLD);
    return Png(c);
}

std::vector<uint8_t> SuitGlyph(void)
{
    Canvas c(7, 7);
    c.Box(2, 0, 3, 2, GREEN);
    c.Box(1, 2, 5, 3, GREEN);
    // Two legs of two columns each; column 3 between them stays transparent.
    c.Box(1, 5, 2, 2, GREEN);
    c.Box(4, 5, 2, 2, GREEN);
    c.Set(3, 1, DARK);
    return Png(c);
}

} // namespace

// Pairs each picture's path in the package with the function that draws it. Two paths share Bar,
// and the unknown weapon has just the unselected form.
const hudpic_t hud_pictures[] = {
    {"all-all/graphics/cross00.png", Cross},
    {"all-all/graphics/cross01.png", Angle},
    {"all-all/graphics/cross02.png", Dot},
    {"all-all/graphics/cross03.png", BigCross},
    {"all-all/graphics/cross04.png", Circle},
    {"all-all/graphics/cross05.png", BigCircle},
    {"all-all/graphics/cross06.png", Chevron},
    {"all-all/graphics/cross07.png", Chevrons},
    {"all-all/graphics/cross08.png", Arcs},
    {"all-all/graphics/crosshlb.png", Bar},
    {"all-all/graphics/crossamb.png", Bar},
    {"all-all/graphics/crossil.png", ArrowLeft},
    {"all-all/graphics/crossir.png", ArrowRight},
    {"all-all/graphics/smfist0.png", Icon<W_FIST, false>},
    {"all-all/graphics/smfist1.png", Icon<W_FIST, true>},
    {"all-all/graphics/smpisg0.png", Icon<W_PISTOL, false>},
    {"all-all/graphics/smpisg1.png", Icon<W_PISTOL, true>},
    {"all-all/graphics/smshot0.png", Icon<W_SHOTGUN, false>},
    {"all-all/graphics/smshot1.png", Icon<W_SHOTGUN, true>},
    {"all-all/graphics/smmgun0.png", Icon<W_CHAINGUN, false>},
    {"all-all/graphics/smmgun1.png", Icon<W_CHAINGUN, true>},
    {"all-all/graphics/smlaun0.png", Icon<W_LAUNCHER, false>},
    {"all-all/graphics/smlaun1.png", Icon<W_LAUNCHER, true>},
    {"all-all/graphics/smplas0.png", Icon<W_PLASMA, false>},
    {"all-all/graphics/smplas1.png", Icon<W_PLASMA, true>},
    {"all-all/graphics/smbfgg0.png", Icon<W_BFG, false>},
    {"all-all/graphics/smbfgg1.png", Icon<W_BFG, true>},
    {"all-all/graphics/smcsaw0.png", Icon<W_CHAINSAW, false>},
    {"all-all/graphics/smcsaw1.png", Icon<W_CHAINSAW, true>},
    {"all-all/graphics/smsgn20.png", Icon<W_SSG, false>},
    {"all-all/graphics/smsgn21.png", Icon<W_SSG, true>},
    {"all-all/graphics/smunkn0.png", Icon<W_UNKNOWN, false>},
    {"all-all/graphics/hudkills.png", KillsGlyph},
    {"all-all/graphics/huditems.png", ItemsGlyph},
    {"all-all/graphics/hudscrts.png", SecretsGlyph},
    {"all-all/graphics/hudinvis.png", InvisGlyph},
    {"all-all/graphics/hudinvul.png", InvulGlyph},
    {"all-all/graphics/hudlight.png", LightGlyph},
    {"all-all/graphics/hudsuit.png", SuitGlyph},
};

// Computed from the table, so a new row needs no change here.
const int num_hud_pictures = (int)(sizeof(hud_pictures) / sizeof(hud_pictures[0]));

// For pictures drawn elsewhere, such as the font glyphs of kv_digfont.cpp. The values are indices
// into colors and must stay below NUM_COLORS, which is not checked here; both offsets remain 0.
std::vector<uint8_t> HudPicturePng(int w, int h, const std::vector<uint8_t> &pixels)
{
    Canvas c(w, h);
    c.pixels = pixels;
    // Restores the size Png relies on: a short list is filled up with transparent pixels, a long
    // one is cut.
    c.pixels.resize((size_t)w * h, CLEAR);
    return Png(c);
}
