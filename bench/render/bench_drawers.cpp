// Pixels per second of every column and span drawer member, drawing full
// columns and rows of a 640x400 frame, and of hand-written loops doing the
// plain 8-bit and 32-bit column and span work, to show that the template
// instantiations are as fast as code written for one depth.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_draw.h"
#include "render/r_span.h"

#include "bench_state.h"
#include "render/r_tranmap.h"

namespace
{

// The width is also the pitch, so rows lie end to end and one full pass of a drawer covers 640 *
// 400 = 256000 pixels.
constexpr int BENCH_WIDTH = 640;
constexpr int BENCH_HEIGHT = 400;

// Frame buffers, rows, light rows and textures shared by every benchmark.
struct BenchWorld
{
    std::vector<byte> frame8 = std::vector<byte>(BENCH_WIDTH * BENCH_HEIGHT);
    std::vector<pixel32_t> frame32 = std::vector<pixel32_t>(BENCH_WIDTH * BENCH_HEIGHT);
    // Row starts are pointers into frame8 and frame32, so those vectors must not be resized, and a
    // copy of the struct would still point at the first one's frames.
    std::vector<byte *> rows8 = std::vector<byte *>(BENCH_HEIGHT);
    std::vector<pixel32_t *> rows32 = std::vector<pixel32_t *>(BENCH_HEIGHT);
    std::vector<int> columns = std::vector<int>(BENCH_WIDTH);
    // Four light rows, and a fifth that the fog members' offset of one row
    // reaches from the last.
    std::vector<byte> light8 = std::vector<byte>(5 * 256);
    std::vector<pixel32_t> light32 = std::vector<pixel32_t>(5 * 256);
    std::vector<pixel32_t> palette = std::vector<pixel32_t>(256);
    std::vector<byte> blend = std::vector<byte>(65536);
    std::vector<byte> bright = std::vector<byte>(256);
    std::vector<byte> translation = std::vector<byte>(256);
    std::vector<byte> texture = std::vector<byte>(128);
    std::vector<byte> flat = std::vector<byte>(4096);
    std::vector<uint16_t> distlight = std::vector<uint16_t>(BENCH_WIDTH);
    // One entry for each value 0 to 3 of distlight; 256 light entries are one row.
    std::vector<int> zoffsets = std::vector<int>(4, 256);

    BenchWorld()
    {
        for (int y = 0; y < BENCH_HEIGHT; y++)
        {
            rows8[size_t(y)] = frame8.data() + y * BENCH_WIDTH;
            rows32[size_t(y)] = frame32.data() + y * BENCH_WIDTH;
        }
        for (int x = 0; x < BENCH_WIDTH; x++)
        {
            columns[size_t(x)] = x;
            // The light index changes at every pixel, running 0, 1, 2, 3 and round again across
            // the row.
            distlight[size_t(x)] = uint16_t(x & 3);
        }
        for (int i = 0; i < 5 * 256; i++)
        {
            // The cast keeps the low eight bits: i = 37 gives 259, stored as 3.
            light8[size_t(i)] = byte(i * 7);
            light32[size_t(i)] = (pixel32_t(i & 255) << 24) | pixel32_t(i * 0x010203);
        }
        for (int i = 0; i < 256; i++)
        {
            palette[size_t(i)] = (pixel32_t(i) << 24) | pixel32_t(i * 0x030201);
            // Indices 0, 32, 64 and so on up to 224 hold 1 and the rest 0. The hand-written loops
            // use this value to choose between the two light rows, so both rows are read.
            bright[size_t(i)] = (i & 31) == 0;
            translation[size_t(i)] = byte(255 - i);
        }
        for (int i = 0; i < 65536; i++)
        {
            // The high and low bytes of the index are XORed, so 0x1234 gives 0x26. The result is
            // the same whichever of the two colours is the high byte.
            blend[size_t(i)] = byte(i ^ (i >> 8));
        }
        for (size_t i = 0; i < texture.size(); i++)
        {
            texture[i] = byte(i * 3);
        }
        for (size_t i = 0; i < flat.size(); i++)
        {
            // Adding the row number i >> 6 keeps rows from repeating every fourth one: i * 5 alone
            // gives 0 at the start of row 4, with the row added it gives 4.
            flat[i] = byte(i * 5 + (i >> 6));
        }
    }

    // Points the drawers' inputs at the world's storage.
    void Install()
    {
        video.width = BENCH_WIDTH;
        video.height = BENCH_HEIGHT;
        // Pitch and linesize count pixels, not bytes: HandColumn adds linesize to a pointer of its
        // pixel type, so one value serves both depths.
        video.pitch = BENCH_WIDTH;
        linesize = BENCH_WIDTH;
        ylookup = rows8.data();
        ylookup32 = rows32.data();
        columnofs = columns.data();
        centery = BENCH_HEIGHT / 2;
        palcolors = palette.data();
        tranmap = blend.data();
        main_tranmap = blend.data();
        // Rows 0 and 1 are the current light and rows 2 and 3 the next, each pair indexed by
        // brightmap value. The 32-bit pointers below follow the same layout.
        dc_colormap[0] = ds_colormap[0] = light8.data();
        dc_colormap[1] = ds_colormap[1] = light8.data() + 256;
        dc_nextcolormap[0] = ds_nextcolormap[0] = light8.data() + 512;
        dc_nextcolormap[1] = ds_nextcolormap[1] = light8.data() + 768;
        dc_colormap32[0] = ds_colormap32[0] = light32.data();
        dc_colormap32[1] = ds_colormap32[1] = light32.data() + 256;
        dc_nextcolormap32[0] = ds_nextcolormap32[0] = light32.data() + 512;
        dc_nextcolormap32[1] = ds_nextcolormap32[1] = light32.data() + 768;
        dc_brightmap = ds_brightmap = bright.data();
        dc_translation = translation.data();
        dc_source = texture.data();
        dc_skycolor = 5;
        ds_source = flat.data();
        dither_pattern = dither_patterns + 16 * 4;
        spandistlight = distlight.data();
        spandistlight_ditherlevel = distlight.data();
        planezlightoffset = zoffsets.data();
        planezlight_nextcolormap = zoffsets.data();
        // Used as an array of four bytes, not as text, since its first byte is zero. A literal
        // lasts as long as the program, so the pointer stays valid.
        planezlight_ditherlevel = reinterpret_cast<const byte *>("\0\1\2\3");
    }
};

// The world is built on the first call, when a benchmark first runs, and stays at one address
// afterwards, which the pointers set by Install rely on.
BenchWorld &World()
{
    static BenchWorld world;
    return world;
}

// Puts back, when it goes out of scope, every drawer input the world
// installs, so that no other benchmark of the program draws from the
// world's storage.
auto KeepDrawerInputs()
{
    // This list must match Install: an input set there but absent here would go on pointing at the
    // world's storage after the benchmark. The caller has to hold the result in a named variable,
    // or the values are put back at once.
    return kvbench::KeepGlobals(
        video, linesize, ylookup, ylookup32, columnofs, centery, palcolors, tranmap, main_tranmap, dc_colormap[0],
        dc_colormap[1], ds_colormap[0], ds_colormap[1], dc_nextcolormap[0], dc_nextcolormap[1], ds_nextcolormap[0],
        ds_nextcolormap[1], dc_colormap32[0], dc_colormap32[1], ds_colormap32[0], ds_colormap32[1],
        dc_nextcolormap32[0], dc_nextcolormap32[1], ds_nextcolormap32[0], ds_nextcolormap32[1], dc_brightmap,
        ds_brightmap, dc_translation, dc_source, dc_skycolor, ds_source, dither_pattern, spandistlight,
        spandistlight_ditherlevel, planezlightoffset, planezlight_nextcolormap, planezlight_ditherlevel);
}

// Every column of the frame, top to bottom, with a texture of `height`.
void Columns(benchmark::State &state, drawer_t draw, int height)
{
    // Must come before Install, so that the values saved are those from before the benchmark.
    const auto keep = KeepDrawerInputs();
    World().Install();
    dc_texheight = height;
    // Three quarters of a texel per row, so 400 rows cover 300 texels and the texture wraps at
    // both heights used, 128 and 72.
    dc_iscale = FRACUNIT * 3 / 4;
    dc_texturemid = 5 * FRACUNIT;
    dc_yl = 0;
    dc_yh = BENCH_HEIGHT - 1;
    for (auto _ : state)
    {
        for (int x = 0; x < BENCH_WIDTH; x++)
        {
            dc_x = x;
            draw();
        }
        // Makes the compiler treat the frame as read here, so that the writes to it cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    // One item is one pixel, which makes the reported item rate pixels per second. The cast comes
    // first so that the whole product is computed in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_WIDTH * BENCH_HEIGHT);
}

// Every row of the frame, left to right, through the world's brightmap or
// none (the usual flat).
void Spans(benchmark::State &state, drawer_t draw, bool brightmapped = true)
{
    const auto keep = KeepDrawerInputs();
    World().Install();
    // Has to follow Install, which sets the world's brightmap.
    if (!brightmapped)
        ds_brightmap = nobrightmap;
    ds_x1 = 0;
    // The end column is inclusive, as HandSpan's count of ds_x2 - ds_x1 + 1 shows.
    ds_x2 = BENCH_WIDTH - 1;
    ds_xstep = FRACUNIT / 3;
    ds_ystep = FRACUNIT / 5;
    for (auto _ : state)
    {
        for (int y = 0; y < BENCH_HEIGHT; y++)
        {
            ds_y = y;
            // Each row starts one texel further along x and one further back along y, so
            // successive rows read different parts of the flat and y starts negative.
            ds_xfrac = y * FRACUNIT;
            ds_yfrac = -y * FRACUNIT;
            draw();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BENCH_WIDTH * BENCH_HEIGHT);
}

// The plain column work of one depth, written out by hand: power-of-two
// texture, brightmap and light lookup.
template <typename P>
void HandColumn(P *const *rows, const P *const *lights)
{
    P *dest = rows[dc_yl] + columnofs[dc_x];
    // The texture position at the first row, found from its distance to centery. Unsigned
    // arithmetic lets negative positions wrap without undefined overflow. Row 0 gives 5 - 200 *
    // 0.75 = -145 texels.
    uint32_t frac = uint32_t(dc_texturemid) + uint32_t(dc_yl - centery) * uint32_t(dc_iscale);
    // Works as a wrap just for power-of-two heights: 128 gives 127, with all low bits set, while
    // 72 would give 71 and miss some texels.
    const int mask = dc_texheight - 1;
    const byte *source = dc_source;
    const byte *brightmap = dc_brightmap;
    const int pitch = linesize;
    for (int count = dc_yh - dc_yl + 1; count > 0; count--)
    {
        // The signed shift keeps the whole texel and the mask wraps it, negative values included:
        // -145 & 127 is 111.
        const byte t = source[(int32_t(frac) >> 16) & mask];
        *dest = lights[brightmap[t]][t];
        dest += pitch;
        frac += uint32_t(dc_iscale);
    }
}

// These wrappers fix the pixel type and take no arguments, so the hand-written loops fit drawer_t
// and are called through a pointer just as the members are.
void HandColumn8(void) { HandColumn<byte>(ylookup, dc_colormap); }
void HandColumn32(void) { HandColumn<pixel32_t>(ylookup32, dc_colormap32); }

// The span counterpart of HandColumn, for a 64x64 flat stored row by row in 4096 bytes.
template <typename P>
void HandSpan(P *const *rows, const P *const *lights)
{
    P *dest = rows[ds_y] + columnofs[ds_x1];
    // Shifting 16.16 values left by 10 leaves the six bits of the texel number 0 to 63 at the top
    // of the word, so overflow does the wrapping and the loop needs no mask for it. The cast comes
    // before the shift because ds_yfrac can be negative.
    uint32_t xf = uint32_t(ds_xfrac) << 10, yf = uint32_t(ds_yfrac) << 10;
    const uint32_t xs = uint32_t(ds_xstep) << 10, ys = uint32_t(ds_ystep) << 10;
    for (int count = ds_x2 - ds_x1 + 1; count > 0; count--)
    {
        // The x texel is the top six bits. The y texel is moved to bits 6 to 11, which multiplies
        // it by 64, and 0xFC0 clears the fraction below. For x = 3 and y = -3, y wraps to 61 and
        // the index is 61 * 64 + 3 = 3907.
        const byte t = ds_source[((yf >> 20) & 0xFC0) | (xf >> 26)];
        *dest++ = lights[ds_brightmap[t]][t];
        xf += xs;
        yf += ys;
    }
}

void HandSpan8(void) { HandSpan<byte>(ylookup, ds_colormap); }
void HandSpan32(void) { HandSpan<pixel32_t>(ylookup32, ds_colormap32); }

struct Member
{
    const char *name;
    drawer_t draw;
};

// The name becomes part of the benchmark's name, so each must be distinct and stay paired with its
// function.
const Member column_members[] = {
    {"DrawColumn8", DrawColumn8},
    {"DrawColumnDithered8", DrawColumnDithered8},
    {"DrawColumn32", DrawColumn32},
    {"DrawColumnDithered32", DrawColumnDithered32},
    {"DrawTranslatedColumn8", DrawTranslatedColumn8},
    {"DrawTranslatedColumnDithered8", DrawTranslatedColumnDithered8},
    {"DrawTranslatedColumn32", DrawTranslatedColumn32},
    {"DrawTranslatedColumnDithered32", DrawTranslatedColumnDithered32},
    {"DrawTLColumn8", DrawTLColumn8},
    {"DrawTLColumnDithered8", DrawTLColumnDithered8},
    {"DrawTLColumn32", DrawTLColumn32},
    {"DrawTLColumnDithered32", DrawTLColumnDithered32},
    {"DrawTRTLColumn8", DrawTRTLColumn8},
    {"DrawTRTLColumnDithered8", DrawTRTLColumnDithered8},
    {"DrawTRTLColumn32", DrawTRTLColumn32},
    {"DrawTRTLColumnDithered32", DrawTRTLColumnDithered32},
    {"DrawColumnShadow8", DrawColumnShadow8},
    {"DrawColumnShadow32", DrawColumnShadow32},
    {"DrawSkyColumn8", DrawSkyColumn8},
    {"DrawSkyColumn32", DrawSkyColumn32},
    {"HandWrittenColumn8", HandColumn8},
    {"HandWrittenColumn32", HandColumn32},
};

const Member span_members[] = {
    {"DrawSpan8", DrawSpan8},
    {"DrawSpanDithered8", DrawSpanDithered8},
    {"DrawSpan32", DrawSpan32},
    {"DrawSpanDithered32", DrawSpanDithered32},
    {"DrawSpanWithRadialFog8", DrawSpanWithRadialFog8},
    {"DrawSpanDitheredWithRadialFog8", DrawSpanDitheredWithRadialFog8},
    {"DrawSpanWithRadialFog32", DrawSpanWithRadialFog32},
    {"DrawSpanDitheredWithRadialFog32", DrawSpanDitheredWithRadialFog32},
    {"HandWrittenSpan8", HandSpan8},
    {"HandWrittenSpan32", HandSpan32},
};

// The variable exists to run this lambda during static initialisation, so that the benchmarks are
// registered before main starts.
const bool registered = [] {
    for (const Member &m : column_members)
    {
        // The member is captured by value, so the stored function does not depend on the loop's
        // reference. The first name formed is BM_Column/DrawColumn8/128.
        benchmark::RegisterBenchmark((std::string("BM_Column/") + m.name + "/128").c_str(),
                                     [m](benchmark::State &state) { Columns(state, m.draw, 128); });
        // The hand-written loops wrap with a mask, which a height of 72 does not allow, so they
        // run at 128 alone.
        if (m.draw != HandColumn8 && m.draw != HandColumn32)
        {
            benchmark::RegisterBenchmark((std::string("BM_Column/") + m.name + "/72").c_str(),
                                         [m](benchmark::State &state) { Columns(state, m.draw, 72); });
        }
    }
    for (const Member &m : span_members)
    {
        benchmark::RegisterBenchmark((std::string("BM_Span/") + m.name).c_str(),
                                     [m](benchmark::State &state) { Spans(state, m.draw); });
        // The same member again with nobrightmap, so each span drawer has two results to compare.
        benchmark::RegisterBenchmark((std::string("BM_Span/") + m.name + "/nobrightmap").c_str(),
                                     [m](benchmark::State &state) { Spans(state, m.draw, false); });
    }
    return true;
}();

} // namespace
