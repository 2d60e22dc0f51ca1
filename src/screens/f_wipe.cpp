// The screen wipe operations and the table the frame composer picks them
// from: none, melt, crossfade, fizzle and fade through black.  Each works on
// the start and end screens the composer captured (linear rows of the
// frame's width) and draws into the frame buffer wipe_scr / wipe_scr32,
// whose rows are video.pitch apart.  Every pass that changes the picture
// rewrites the whole frame from the captured screens and the wipe's own
// state, so nothing here ever reads the frame back: a frame drawn straight
// into a streaming texture (whose memory is write-only) wipes the same way.
// Each row of a pass depends only on those, so the passes run in bands of
// rows over the worker pool, with the same pixels for any number of
// threads.  In true colour the crossfade reads a plane of the captured
// palette indices (start and end, two bytes a pixel) made when the wipe
// starts and kept, memory and all, from wipe to wipe.

#include "screens/f_wipe.h"
#include "screens/f_wipe_rows.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/i_threads.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "render/r_main.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/v_palette.h"
#include "state/v_screen.h"

int wipe_speed_percentage = 100;

int wipe_columns;
int *ybuff1, *ybuff2, *curry, *prevy;
int fade_tick;
int fadeIn, screenshade = 1;
int rndmask, rndbits_y, lastrndval;

const int rndmasks[9] = {0x12000, 0x20400, 0x40023, 0x90000, 0x140000, 0x300000, 0x420000, 0xE10000, 0x1200000};

// The random class of the melt: it keeps its own seed, so the wipe does not
// disturb the play simulation.
constexpr random_class_t pr_melt = 48;

int wipe_Scale(int step)
{
    if (strictmode || wipe_speed_percentage == 100)
    {
        return step;
    }
    return std::max(1, int(int64_t(wipe_speed_percentage) * step / 100));
}

namespace
{

// Copies a captured screen (rows of width pixels) into the frame.
template <typename T>
void PutScreen(T *frame, const T *screen, int width, int height)
{
    if (!frame || !screen)
    {
        return;
    }
    for (int y = 0; y < height; y++)
    {
        std::memcpy(frame + size_t(y) * size_t(video.pitch), screen + size_t(y) * size_t(width), sizeof(T) * size_t(width));
    }
}

void PutStart(int width, int height)
{
    if (truecolor_rendering)
    {
        PutScreen(wipe_scr32, wipe_scr32_start, width, height);
    }
    else
    {
        PutScreen(wipe_scr, wipe_scr_start, width, height);
    }
}

void PutEnd(int width, int height)
{
    if (truecolor_rendering)
    {
        PutScreen(wipe_scr32, wipe_scr32_end, width, height);
    }
    else
    {
        PutScreen(wipe_scr, wipe_scr_end, width, height);
    }
}

// --- Bands of rows over the worker pool

// The rows of a pass (or another set of units) in bands that the threads
// of the pool take one after another until none is left, so that a thread
// held up elsewhere on a busy machine delays the pass by one band at most.
// With the pool down the calling thread takes them all.
thread_job_t wipe_job;
void (*band_work)(int first, int end);
std::atomic<int> band_next;
int band_units, band_size;
constexpr int BAND_MAX = 32;

void TakeBands(void)
{
    for (;;)
    {
        const int first = band_next.fetch_add(band_size, std::memory_order_relaxed);
        if (first >= band_units)
        {
            return;
        }
        band_work(first, std::min(band_units, first + band_size));
    }
}

void RunBands(int units, void (*work)(int first, int end))
{
    if (units <= 0)
    {
        return;
    }
    // Four bands a thread at least, and bands of at most BAND_MAX units, so
    // that what a band reads and writes (a fizzle's reveal and its copy)
    // stays in cache between the two.
    const unsigned threads = unsigned(std::max<uint64_t>(1, num_threads));
    const int bands = int(std::min<unsigned>(unsigned(units), 4 * threads));
    band_work = work;
    band_units = units;
    band_size = std::min(BAND_MAX, (units + bands - 1) / bands);
    band_next.store(0, std::memory_order_relaxed);
    I_RunJob(&wipe_job, std::min(threads, unsigned((units + band_size - 1) / band_size)), TakeBands);
}

// What the band functions of a pass work on, set before the bands run.
struct
{
    int width;
    const pixel32_t *table32; // fade: the shaded pixel by index
    const byte *table8;       // the same in 8-bit mode
    pixel32_t dark32;         // melt: the colour right of the last column
    byte dark8;               // the same in 8-bit mode
    bool from_end;            // fade: the end screen rather than the start
    int weight;               // crossfade: 0..64
} pass;

// --- Index pairs of the true-colour screens

// The palette indices of the captured start and end screens, start << 8 |
// end a pixel, made when a crossfade starts (or on its first pass, should
// a pass find them out of date) and valid until the screens change: the
// end of the wipe, a fizzle's reveal, a new wipe.  The memory stays for the
// next wipe (the plain wipe, which shares the crossfade's init, makes the
// plane too: one read of both screens a wipe).
struct
{
    std::unique_ptr<uint16_t[]> pairs;
    size_t size;
    const pixel32_t *from_start, *from_end; // the screens they were made from
    bool ready;
} plane;

void PlaneBand(int y0, int y1)
{
    const size_t at = size_t(y0) * size_t(pass.width), n = size_t(y1 - y0) * size_t(pass.width);
    wipe_IndexPairs(plane.pairs.get() + at, wipe_scr32_start + at, wipe_scr32_end + at, n);
}

// Whether the plane holds the current true-colour screens; makes it when
// not.  False without true-colour screens.
bool PlaneReady(int width, int height)
{
    if (!truecolor_rendering || !wipe_scr32_start || !wipe_scr32_end || width <= 0 || height <= 0)
    {
        return false;
    }
    if (plane.ready && plane.from_start == wipe_scr32_start && plane.from_end == wipe_scr32_end)
    {
        return true;
    }
    const size_t size = size_t(width) * size_t(height);
    if (plane.size != size)
    {
        plane.pairs.reset();
        plane.pairs.reset(new uint16_t[size]);
        plane.size = size;
    }
    pass.width = width;
    RunBands(height, PlaneBand);
    plane.from_start = wipe_scr32_start;
    plane.from_end = wipe_scr32_end;
    plane.ready = true;
    return true;
}

template <typename T>
void FreeBlock(T *&block)
{
    if (block)
    {
        Z_Free(block);
        block = nullptr;
    }
}

// The melt's pixel columns: each melt column's span of screen columns and
// its shift, the rows the start screen has slid down (0 while waiting), or
// END_SHOWS once the column has left.  A last span of DARK covers the pixel
// columns past the last melt column.
constexpr int END_SHOWS = -1;
constexpr int DARK = -2;
struct melt_span_t
{
    int x1, x2; // screen columns x1 .. x2 - 1
    int shift;
};
std::vector<melt_span_t> melt_spans;

// Copies rows of n pixels, the rows of each side their own pitch apart.
// The melt and the fizzle copy many short runs of one length (a melt
// column, a virtual pixel), so the length is settled once per call and runs
// of up to 64 bytes are two overlapping fixed-size moves.
template <typename T>
void CopyRows(T *to, size_t to_pitch, const T *from, size_t from_pitch, size_t n, int rows)
{
    auto *d = reinterpret_cast<byte *>(to);
    auto *s = reinterpret_cast<const byte *>(from);
    const size_t bytes = sizeof(T) * n, dp = sizeof(T) * to_pitch, sp = sizeof(T) * from_pitch;
    auto each_row = [&](auto copy) {
        for (int y = 0; y < rows; y++, d += dp, s += sp)
        {
            copy();
        }
    };
    auto pair = [&](auto width) {
        constexpr size_t k = decltype(width)::value;
        each_row([&] {
            std::memcpy(d, s, k);
            std::memcpy(d + bytes - k, s + bytes - k, k);
        });
    };
    if (bytes > 64 || bytes < 4)
    {
        each_row([&] { std::memcpy(d, s, bytes); });
    }
    else if (bytes > 32)
    {
        pair(std::integral_constant<size_t, 32>());
    }
    else if (bytes > 16)
    {
        pair(std::integral_constant<size_t, 16>());
    }
    else if (bytes >= 8)
    {
        pair(std::integral_constant<size_t, 8>());
    }
    else
    {
        pair(std::integral_constant<size_t, 4>());
    }
}

// Band by band of rows, each span's rows above its shift from the end
// screen and the rest from the start screen slid down (a band of rows stays
// in cache while its spans are copied).
constexpr int MELT_BAND = 16;

template <typename T>
void RenderMelt(T *frame, const T *start, const T *end, T dark, int width, int rows_from, int rows_to)
{
    const size_t pitch = size_t(video.pitch), w = size_t(width);
    for (int y0 = rows_from; y0 < rows_to; y0 += MELT_BAND)
    {
        const int y1 = std::min(rows_to, y0 + MELT_BAND);
        // Neighbouring spans that show the end screen on all rows of the
        // band are copied as one run, x1 .. x2 - 1 (empty when equal).
        int run_x1 = 0, run_x2 = 0;
        auto flush_run = [&] {
            if (run_x1 < run_x2)
            {
                const size_t at = size_t(run_x1);
                CopyRows(frame + size_t(y0) * pitch + at, pitch, end + size_t(y0) * w + at, w,
                         size_t(run_x2 - run_x1), y1 - y0);
            }
            run_x1 = run_x2 = 0;
        };
        for (const melt_span_t &span : melt_spans)
        {
            if (span.shift == END_SHOWS || span.shift >= y1)
            {
                if (run_x2 != span.x1)
                {
                    flush_run();
                    run_x1 = span.x1;
                }
                run_x2 = span.x2;
                continue;
            }
            flush_run();
            const size_t n = size_t(span.x2 - span.x1);
            T *to = frame + size_t(y0) * pitch + size_t(span.x1);
            if (span.shift == DARK)
            {
                for (int y = y0; y < y1; y++, to += pitch)
                {
                    std::fill_n(to, n, dark);
                }
                continue;
            }
            // Rows from the shift on (within the band) show the start screen.
            const int split = std::max(span.shift, y0);
            CopyRows(to, pitch, end + size_t(y0) * w + size_t(span.x1), w, n, split - y0);
            CopyRows(frame + size_t(split) * pitch + size_t(span.x1), pitch,
                     start + size_t(split - span.shift) * w + size_t(span.x1), w, n, y1 - split);
        }
        flush_run();
    }
}

void MeltBand(int y0, int y1)
{
    if (truecolor_rendering)
    {
        RenderMelt(wipe_scr32, wipe_scr32_start, wipe_scr32_end, pass.dark32, pass.width, y0, y1);
    }
    else
    {
        RenderMelt(wipe_scr, wipe_scr_start, wipe_scr_end, pass.dark8, pass.width, y0, y1);
    }
}

// The blend of every start and end palette index at one weight, made once
// per pass so that each pixel costs one lookup: an index in 8-bit mode, the
// finished pixel (at [start << 8 | end]) in true colour.
byte blend_table[256][256];
pixel32_t blend_pixels[256 * 256];

// The table is made in bands of start indices, over the pool like the rows.
template <typename Store>
void MakeBlend(int s0, int s1, Store store)
{
    const int t = pass.weight;
    const uint32_t *from = Col2RGB8[64 - t];
    const uint32_t *to = Col2RGB8[t];
    const byte *rgb32k = &RGB32k[0][0][0];
    for (int s = s0; s < s1; s++)
    {
        for (int e = 0; e < 256; e++)
        {
            const uint32_t sum = (from[s] + to[e]) | 0x1F07C1Fu;
            store(s, e, rgb32k[sum & (sum >> 15)]);
        }
    }
}

void Blend32(int s0, int s1)
{
    MakeBlend(s0, s1, [](int s, int e, byte index) { blend_pixels[(s << 8) | e] = palcolors[index]; });
}

void Blend8(int s0, int s1)
{
    MakeBlend(s0, s1, [](int s, int e, byte index) { blend_table[s][e] = index; });
}

void Crossfade8(int y0, int y1)
{
    const int width = pass.width;
    for (int y = y0; y < y1; y++)
    {
        byte *row = wipe_scr + size_t(y) * size_t(video.pitch);
        const byte *s = wipe_scr_start + size_t(y) * size_t(width);
        const byte *e = wipe_scr_end + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++)
        {
            row[x] = blend_table[s[x]][e[x]];
        }
    }
}

void Crossfade32(int y0, int y1)
{
    const wipe_rows_t *rows = wipe_Rows();
    const size_t width = size_t(pass.width);
    for (int y = y0; y < y1; y++)
    {
        const size_t at = size_t(y) * width;
        rows->pairs16(wipe_scr32 + size_t(y) * size_t(video.pitch), plane.pairs.get() + at, width, blend_pixels);
    }
}

// The whole frame darkened, a band at a time (see PutShaded).
void Shade32(int y0, int y1)
{
    const wipe_rows_t *rows = wipe_Rows();
    const pixel32_t *from = pass.from_end ? wipe_scr32_end : wipe_scr32_start;
    const size_t width = size_t(pass.width);
    for (int y = y0; y < y1; y++)
    {
        rows->singles(wipe_scr32 + size_t(y) * size_t(video.pitch), from + size_t(y) * width, width, pass.table32);
    }
}

void Shade8(int y0, int y1)
{
    const byte *from = pass.from_end ? wipe_scr_end : wipe_scr_start;
    const int width = pass.width;
    for (int y = y0; y < y1; y++)
    {
        byte *row = wipe_scr + size_t(y) * size_t(video.pitch);
        const byte *src = from + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++)
        {
            row[x] = pass.table8[src[x]];
        }
    }
}

// Puts a screen into the frame darkened by the shade, in one pass: the same
// pixels as putting it and darkening the whole virtual screen with
// V_ShadeRect, which covers the frame and draws where the wipe draws.
// Should the drawing target or the covered area ever differ, it does just
// that instead.
void PutShaded(bool end, int width, int height, int shade)
{
    v_area_t area;
    const bool whole = V_ClipArea(0, 0, video.base_width, SCREENHEIGHT, &area) && area.x1 == 0 &&
                       area.y1 == 0 && area.x2 == width - 1 && area.y2 == height - 1 && linesize == video.pitch;
    pass.width = width;
    pass.from_end = end;
    if (truecolor_rendering)
    {
        const pixel32_t *light = V_ShadeMap32(shade);
        const pixel32_t *from = end ? wipe_scr32_end : wipe_scr32_start;
        if (whole && light && wipe_scr32 && from && dest_screen32 == wipe_scr32)
        {
            pass.table32 = light;
            RunBands(height, Shade32);
            return;
        }
    }
    else
    {
        const byte *map = V_ShadeMap8(shade);
        const byte *from = end ? wipe_scr_end : wipe_scr_start;
        if (whole && map && wipe_scr && from && dest_screen == wipe_scr)
        {
            pass.table8 = map;
            RunBands(height, Shade8);
            return;
        }
    }
    if (end)
    {
        PutEnd(width, height);
    }
    else
    {
        PutStart(width, height);
    }
    if (V_ShadeRect)
    {
        V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, shade);
    }
}

// The virtual pixels one fizzle pass reveals, a bit each.  The sequence
// picks them all over the screen; they are copied afterwards in the order
// of the screen's rows, which reads the captured screens front to back.
uint64_t fizzle_pass[SCREENHEIGHT][MAX_BASE_WIDTH / 64 + 1];

// Copies the end screen's pixels of this pass's virtual pixels into the
// start screen, which the fizzle uses as its picture in progress, within
// screen rows y0 .. y1 - 1; then puts those rows into the frame.
template <typename T>
void RevealRows(T *frame, T *progress, const T *end, int y0, int y1)
{
    const int width = pass.width;
    for (int vy = 0; vy < SCREENHEIGHT; vy++)
    {
        const int top = std::max(y1lookup[vy], y0);
        const int bottom = std::min({y2lookup[vy], video.height - 1, y1 - 1});
        if (bottom < top)
        {
            continue;
        }
        for (int word = 0; word <= MAX_BASE_WIDTH / 64; word++)
        {
            for (uint64_t bits = fizzle_pass[vy][word]; bits; bits &= bits - 1)
            {
                const int vx = word * 64 + std::countr_zero(bits);
                const int x1 = x1lookup[vx], x2 = std::min(x2lookup[vx], width - 1);
                if (x2 < x1)
                {
                    continue;
                }
                const size_t at = size_t(top) * size_t(width) + size_t(x1);
                CopyRows(progress + at, size_t(width), end + at, size_t(width), size_t(x2 - x1 + 1),
                         bottom - top + 1);
            }
        }
    }
    if (frame)
    {
        for (int y = y0; y < y1; y++)
        {
            std::memcpy(frame + size_t(y) * size_t(video.pitch), progress + size_t(y) * size_t(width),
                        sizeof(T) * size_t(width));
        }
    }
}

void FizzleBand(int y0, int y1)
{
    if (truecolor_rendering)
    {
        RevealRows(wipe_scr32, wipe_scr32_start, wipe_scr32_end, y0, y1);
    }
    else
    {
        RevealRows(wipe_scr, wipe_scr_start, wipe_scr_end, y0, y1);
    }
}

} // namespace

int wipe_NOP(int, int, int tics)
{
    return tics > 0;
}

// The crossfade's init (and the plain wipe's): its plane is made here,
// outside the passes.
int wipe_init(int width, int height, int)
{
    plane.ready = false;
    PlaneReady(width, height);
    PutStart(width, height);
    fade_tick = 0;
    return 0;
}

int wipe_exit(int width, int height, int)
{
    plane.ready = false;
    PutEnd(width, height);
    FreeBlock(wipe_scr_start);
    FreeBlock(wipe_scr_end);
    FreeBlock(wipe_scr32_start);
    FreeBlock(wipe_scr32_end);
    return 0;
}

// --- Melt

int wipe_initMelt(int width, int height, int)
{
    plane.ready = false;
    wipe_columns = std::max(1, video.base_width / 2);
    const size_t bytes = sizeof(int) * size_t(wipe_columns);
    FreeBlock(ybuff1);
    FreeBlock(ybuff2);
    ybuff1 = static_cast<int *>(Z_Malloc(bytes, TAG_STATIC, nullptr));
    ybuff2 = static_cast<int *>(Z_Malloc(bytes, TAG_STATIC, nullptr));
    curry = ybuff1;
    prevy = ybuff2;
    PutStart(width, height);

    curry[0] = -(P_Random(pr_melt) & 15);
    for (int i = 1; i < wipe_columns; i++)
    {
        int y = curry[i - 1] + (P_Random(pr_melt) % 3) - 1;
        if (y > 0)
        {
            y = 0;
        }
        else if (y == -16)
        {
            y = -15;
        }
        curry[i] = y;
    }
    std::memcpy(prevy, curry, bytes);
    return 0;
}

int wipe_doMelt(int, int, int tics)
{
    if (!curry || !prevy)
    {
        return 1;
    }
    if (tics <= 0)
    {
        for (int i = 0; i < wipe_columns; i++)
        {
            if (curry[i] < 200)
            {
                return 0;
            }
        }
        return 1;
    }
    bool done = true;
    while (tics--)
    {
        std::swap(curry, prevy);
        for (int i = 0; i < wipe_columns; i++)
        {
            const int y = prevy[i];
            if (y < 0)
            {
                curry[i] = y + 1;
                done = false;
            }
            else if (y < 200)
            {
                const int dy = wipe_Scale(y < 16 ? y + 1 : 8);
                curry[i] = y + std::min(dy, 200 - y);
                done = false;
            }
            else
            {
                curry[i] = 200;
            }
        }
    }
    return done;
}

int wipe_renderMelt(int width, int height, int)
{
    if (!curry || !prevy || width <= 0)
    {
        return 0;
    }
    melt_spans.clear();
    const int a = width * 100 / wipe_columns;
    for (int k = 0; k < wipe_columns; k++)
    {
        int y = curry[k];
        if (uncapped)
        {
            y = prevy[k] + int((int64_t(curry[k]) - prevy[k]) * fractionaltic >> FRACBITS);
        }
        int shift;
        if (y < 0)
        {
            shift = 0;
        }
        else if (y < 200)
        {
            shift = int(int64_t(height / 2) * y / 100);
        }
        else
        {
            shift = END_SHOWS;
        }
        const int x1 = std::min(width, int(int64_t(k) * a / 100));
        const int x2 = std::min(width, int(int64_t(k + 1) * a / 100));
        if (x2 <= x1)
        {
            continue;
        }
        // Neighbours with the same shift are copied as one span.
        if (!melt_spans.empty() && melt_spans.back().shift == shift && melt_spans.back().x2 == x1)
        {
            melt_spans.back().x2 = x2;
        }
        else
        {
            melt_spans.push_back({x1, x2, shift});
        }
    }
    const int covered = std::min(width, int(int64_t(wipe_columns) * a / 100));
    if (covered < width)
    {
        melt_spans.push_back({covered, width, DARK});
    }
    pass.width = width;
    pass.dark8 = byte(v_darkest_color);
    pass.dark32 = palcolors ? palcolors[pass.dark8] : 0;
    if (truecolor_rendering ? wipe_scr32 && wipe_scr32_start && wipe_scr32_end
                            : wipe_scr && wipe_scr_start && wipe_scr_end)
    {
        RunBands(height, MeltBand);
    }
    return 0;
}

int wipe_exitMelt(int width, int height, int tics)
{
    FreeBlock(ybuff1);
    FreeBlock(ybuff2);
    curry = prevy = nullptr;
    return wipe_exit(width, height, tics);
}

// --- Crossfade

int wipe_doCrossfade(int width, int height, int tics)
{
    if (tics < 1)
    {
        return 0;
    }
    pass.weight = std::clamp(fade_tick, 0, 64);
    pass.width = width;
    if (truecolor_rendering)
    {
        if (wipe_scr32 && palcolors && PlaneReady(width, height))
        {
            RunBands(256, Blend32);
            RunBands(height, Crossfade32);
        }
    }
    else if (wipe_scr && wipe_scr_start && wipe_scr_end)
    {
        RunBands(256, Blend8);
        RunBands(height, Crossfade8);
    }
    fade_tick += 2 * wipe_Scale(tics);
    return fade_tick > 64;
}

// --- Fizzle

int wipe_initFizzle(int width, int height, int)
{
    int doublings = 0;
    if (video.base_width >= 2)
    {
        while ((1 << doublings) < video.base_width)
        {
            doublings++;
        }
    }
    const int n = std::clamp(8 + doublings, 17, 25);
    rndbits_y = 8;
    rndmask = rndmasks[n - 17];
    plane.ready = false;
    PutStart(width, height);
    lastrndval = 0;
    return 0;
}

// The pixels revealed so far are copied into the start screen, which is then
// put into the frame whole: the picture in progress lives in the wipe's own
// buffer, not in the frame.
int wipe_doFizzle(int width, int height, int tics)
{
    if (tics < 1)
    {
        return 0;
    }
    const int unscaled = (video.base_width * SCREENHEIGHT) >> 5;
    const int count = unscaled ? wipe_Scale(unscaled) : 0;
    if (count == 0)
    {
        return 0;
    }
    const unsigned ymask = (1u << rndbits_y) - 1;
    unsigned v = unsigned(lastrndval);
    int counted = 0;
    int finished = 0;
    std::memset(fizzle_pass, 0, sizeof(fizzle_pass));
    for (;;)
    {
        const int x = int(v >> rndbits_y);
        const int y = int(v & ymask);
        const unsigned next = (v & 1) ? v >> 1 : (v >> 1) ^ unsigned(rndmask);
        if (x < video.base_width && y < SCREENHEIGHT)
        {
            fizzle_pass[y][x >> 6] |= uint64_t(1) << (x & 63);
            counted++;
        }
        v = next;
        if (next == 0)
        {
            finished = 1;
            break;
        }
        if (counted >= count)
        {
            break;
        }
    }
    lastrndval = int(v);
    plane.ready = false; // the start screen changes
    pass.width = width;
    if (truecolor_rendering ? wipe_scr32_start && wipe_scr32_end : wipe_scr_start && wipe_scr_end)
    {
        RunBands(height, FizzleBand);
    }
    return finished;
}

// --- Fade through black

int wipe_initFade(int, int, int)
{
    fadeIn = 0;
    return 0;
}

int wipe_doFade(int width, int height, int tics)
{
    if (tics < 1)
    {
        return 0;
    }
    const int step = wipe_Scale(2 * tics);
    PutShaded(fadeIn != 0, width, height, screenshade);
    if (!fadeIn)
    {
        screenshade += step;
        if (screenshade >= 32)
        {
            screenshade = 31;
            fadeIn = 1;
        }
        return 0;
    }
    screenshade -= step;
    if (screenshade < 1)
    {
        screenshade = 1;
        return 1;
    }
    return 0;
}

wipe_t wipes[NUM_WIPES] = {
    {wipe_init, wipe_NOP, wipe_NOP, wipe_exit},
    {wipe_initMelt, wipe_doMelt, wipe_renderMelt, wipe_exitMelt},
    {wipe_init, wipe_doCrossfade, wipe_NOP, wipe_exit},
    {wipe_initFizzle, wipe_doFizzle, wipe_NOP, wipe_exit},
    {wipe_initFade, wipe_doFade, wipe_NOP, wipe_exit},
};

void wipe_Force(void)
{
    if (frame_hooks.force_wipe)
    {
        frame_hooks.force_wipe();
    }
}
