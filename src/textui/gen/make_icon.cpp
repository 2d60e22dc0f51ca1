// Build-time generator of the launcher's 128 x 128 icon: draws a simple
// emblem in the text screen's palette (a blue tile with a bright cyan rim,
// holding a small window with a grey title bar, its shadow, and a yellow
// diamond) and writes a C++ source holding setup_icon_data, 32-bit pixels
// 0xRRGGBBAA, row by row from the top.
//
//   make_icon OUTPUT.cpp

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr int SIZE = 128;

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 24 | g << 16 | b << 8 | 0xFF;
}

constexpr uint32_t CLEAR = 0;
constexpr uint32_t BLUE = Rgb(0x00, 0x00, 0xA8);
constexpr uint32_t BRIGHT_CYAN = Rgb(0x54, 0xFE, 0xFE);
constexpr uint32_t GREY = Rgb(0xA8, 0xA8, 0xA8);
constexpr uint32_t DARK_GREY = Rgb(0x54, 0x54, 0x54);
constexpr uint32_t BLACK = Rgb(0x00, 0x00, 0x00);
constexpr uint32_t YELLOW = Rgb(0xFE, 0xFE, 0x54);

uint32_t pixels[SIZE * SIZE];

// Whether (x, y) lies in the square [lo, hi) with corners of radius r.
bool InRoundedSquare(int x, int y, int lo, int hi, int r)
{
    if (x < lo || x >= hi || y < lo || y >= hi)
    {
        return false;
    }
    const int cx = x < lo + r ? lo + r : x >= hi - r ? hi - r - 1 : x;
    const int cy = y < lo + r ? lo + r : y >= hi - r ? hi - r - 1 : y;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

void FillRect(int x0, int y0, int x1, int y1, uint32_t colour)
{
    for (int y = y0; y < y1; y++)
    {
        for (int x = x0; x < x1; x++)
        {
            pixels[y * SIZE + x] = colour;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_icon OUTPUT.cpp\n");
        return 2;
    }
    for (int y = 0; y < SIZE; y++)
    {
        for (int x = 0; x < SIZE; x++)
        {
            uint32_t colour = CLEAR;
            if (InRoundedSquare(x, y, 4, 124, 16))
            {
                colour = InRoundedSquare(x, y, 10, 118, 10) ? BLUE : BRIGHT_CYAN;
            }
            pixels[y * SIZE + x] = colour;
        }
    }
    // The small window: shadow, body, title bar.
    FillRect(32, 36, 104, 100, DARK_GREY);
    FillRect(26, 30, 98, 94, BLACK);
    FillRect(26, 30, 98, 42, GREY);
    // The diamond in the window's body.
    for (int y = 46; y < 92; y++)
    {
        for (int x = 30; x < 94; x++)
        {
            if (std::abs(x - 62) + std::abs(y - 68) <= 20)
            {
                pixels[y * SIZE + x] = YELLOW;
            }
        }
    }

    FILE *f = std::fopen(argv[1], "w");
    if (f == nullptr)
    {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated at build time by make_icon; not edited by hand.\n"
                    "#include \"textui/txt_main.h\"\n\nconst uint32_t setup_icon_data[128 * 128] = {\n");
    for (int i = 0; i < SIZE * SIZE; i++)
    {
        std::fprintf(f, "%s0x%08X,%s", i % 8 == 0 ? "    " : " ", (unsigned int)pixels[i], i % 8 == 7 ? "\n" : "");
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
