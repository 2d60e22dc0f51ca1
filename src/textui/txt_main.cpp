// The text screen: the cell buffer and its picture, the palette, the writers
// and clipping, UTF-8, the translation of SDL events into key codes, key
// names and the wait between frames.  The picture is kept as palette indices
// (640x450, one byte a pixel) and expanded through a 256-entry colour table
// into a 32-bit streaming texture, because SDL's renderers take no 8-bit
// paletted textures.

#include "textui/txt_main.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv_types.h"
#include "textui/txt_codepage.h"

// Two bytes a cell, row by row: the character code, then the attribute with the foreground in the
// low four bits and the background in the high four. The writers below fill it, PaintCells turns
// it into palette indices, and TXT_RenderCells turns those into colours for the texture. It is
// null before initialisation and after shut-down, so code that touches it tests for that first.
uint8_t *screendata = nullptr;
int screen_image_w = 640;
int screen_image_h = 450;

// The cursor in cells. It may lie outside the screen; PutSymbol then writes nothing.
int cur_x = 0, cur_y = 0;
// The colours for the next symbols written. A background of 8 or more sets the attribute's top
// bit, which means blinking rather than a brighter background.
int fgcolor = TXT_COLOR_GREY, bgcolor = TXT_COLOR_BLACK;

// Decides how TranslateEvent reads the keyboard: text mode takes characters from text events, raw
// mode reports key positions, and otherwise the keyboard layout applies.
int input_mode = TXT_INPUT_NORMAL;

// A host program may set these before TXT_Init, which then uses them instead of making its own.
SDL_Window *TXT_SDLWindow = nullptr;
SDL_Renderer *TXT_SDLRenderer = nullptr;

const SDL_Color ega_colors[16] = {
    {0x00, 0x00, 0x00, 0xFF}, {0x00, 0x00, 0xA8, 0xFF}, {0x00, 0xA8, 0x00, 0xFF}, {0x00, 0xA8, 0xA8, 0xFF},
    {0xA8, 0x00, 0x00, 0xFF}, {0xA8, 0x00, 0xA8, 0xFF}, {0xA8, 0x54, 0x00, 0xFF}, {0xA8, 0xA8, 0xA8, 0xFF},
    {0x54, 0x54, 0x54, 0xFF}, {0x54, 0x54, 0xFE, 0xFF}, {0x54, 0xFE, 0x54, 0xFF}, {0x54, 0xFE, 0xFE, 0xFF},
    {0xFE, 0x54, 0x54, 0xFF}, {0xFE, 0x54, 0xFE, 0xFF}, {0xFE, 0xFE, 0x54, 0xFF}, {0xFE, 0xFE, 0xFE, 0xFF},
};

const txt_font_t normal_font = {"normal", normal_font_data, 8, 18};

namespace
{

uint64_t SDLTicks(void)
{
    return SDL_GetTicks64();
}

void SDLDelay(uint32_t ms)
{
    SDL_Delay(ms);
}

} // namespace

// Blinking and TXT_Sleep take their time from here, in milliseconds, so a replaced clock controls
// both.
txt_clock_t txt_clock = {SDLTicks, SDLDelay};
// An entry that is not null replaces the built-in function of the same purpose; with all four null
// the module runs on its own code.
txt_hooks_t txt_hooks = {nullptr, nullptr, nullptr, nullptr};
void (*txt_quit)(void) = nullptr;

namespace
{

constexpr int CELL_W = 8;
constexpr int CELL_H = 18;
constexpr int IMAGE_W = TXT_SCREEN_W * CELL_W;
constexpr int IMAGE_H = TXT_SCREEN_H * CELL_H;

const txt_font_t *font = &normal_font;
SDL_Texture *screen_texture = nullptr;
// Whether the window and renderer were made here (and so are destroyed at
// shut-down) or belong to the host program.
bool own_window = false;
bool own_renderer = false;

// The picture as palette indices, and the colour of each index.
uint8_t screen_pixels[IMAGE_W * IMAGE_H];
uint32_t palette_argb[256];

// The bottom of the clip stack. It is static, not allocated, and its null next pointer marks it as
// the one that is not popped.
txt_cliparea_t root_cliparea;
txt_cliparea_t *cliparea = nullptr;

// The cell of the last reported mouse movement, kept so that movement inside one cell is not
// reported again.
int last_x = 0, last_y = 0;

// SDL scancodes 0-103 to key codes (0: no code).
constexpr int NUM_SCANCODES = 104;
const uint8_t scancode_translate_table[NUM_SCANCODES] = {
    0,   0,   0,   0,                                                                  // 0-3
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',                   // 4-16
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',                   // 17-29
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',                                  // 30-39
    TXT_KEY_ENTER, TXT_KEY_ESCAPE, TXT_KEY_BACKSPACE, TXT_KEY_TAB, ' ', '-', '=', '[', // 40-47
    ']', '\\', 0, ';', '\'', '`', ',', '.', '/', TXT_KEY_CAPSLOCK,                     // 48-57
    TXT_KEY_F1, TXT_KEY_F1 + 1, TXT_KEY_F1 + 2, TXT_KEY_F1 + 3, TXT_KEY_F1 + 4,        // 58-62
    TXT_KEY_F1 + 5, TXT_KEY_F1 + 6, TXT_KEY_F1 + 7, TXT_KEY_F1 + 8, TXT_KEY_F1 + 9,    // 63-67
    TXT_KEY_F1 + 10, TXT_KEY_F1 + 11, TXT_KEY_PRTSCR, TXT_KEY_SCRLCK, TXT_KEY_PAUSE,   // 68-72
    TXT_KEY_INS, TXT_KEY_HOME, TXT_KEY_PGUP, TXT_KEY_DEL, TXT_KEY_END, TXT_KEY_PGDN,   // 73-78
    TXT_KEY_RIGHTARROW, TXT_KEY_LEFTARROW, TXT_KEY_DOWNARROW, TXT_KEY_UPARROW,         // 79-82
    TXT_KEY_NUMLOCK, TXT_KEYP_DIVIDE, TXT_KEYP_MULTIPLY, TXT_KEYP_MINUS, TXT_KEYP_PLUS, // 83-87
    TXT_KEY_ENTER, TXT_KEYP_1, TXT_KEYP_1 + 1, TXT_KEYP_1 + 2, TXT_KEYP_1 + 3,         // 88-92
    TXT_KEYP_1 + 4, TXT_KEYP_1 + 5, TXT_KEYP_1 + 6, TXT_KEYP_1 + 7, TXT_KEYP_1 + 8,    // 93-97
    TXT_KEYP_0, TXT_KEYP_PERIOD, TXT_KEY_NONUS_BACKSLASH, 0, 0, '=',                   // 98-103
};
static_assert(sizeof(scancode_translate_table) == NUM_SCANCODES);

struct key_name_t
{
    int key;
    const char *name;
};

// Display names, searched in order.
const key_name_t key_names[] = {
    {TXT_KEY_BACKSPACE, "BACKSP"}, {TXT_KEY_TAB, "TAB"},         {TXT_KEY_INS, "INS"},
    {TXT_KEY_DEL, "DEL"},          {TXT_KEY_PGUP, "PGUP"},       {TXT_KEY_PGDN, "PGDN"},
    {TXT_KEY_ENTER, "ENTER"},      {TXT_KEY_ESCAPE, "ESC"},      {TXT_KEY_F1, "F1"},
    {TXT_KEY_F1 + 1, "F2"},        {TXT_KEY_F1 + 2, "F3"},       {TXT_KEY_F1 + 3, "F4"},
    {TXT_KEY_F1 + 4, "F5"},        {TXT_KEY_F1 + 5, "F6"},       {TXT_KEY_F1 + 6, "F7"},
    {TXT_KEY_F1 + 7, "F8"},        {TXT_KEY_F1 + 8, "F9"},       {TXT_KEY_F1 + 9, "F10"},
    {TXT_KEY_F1 + 10, "F11"},      {TXT_KEY_F1 + 11, "F12"},     {TXT_KEY_HOME, "HOME"},
    {TXT_KEY_END, "END"},          {'-', "-"},                   {'=', "="},
    {TXT_KEY_NUMLOCK, "NUMLCK"},   {TXT_KEY_SCRLCK, "SCRLCK"},   {TXT_KEY_PAUSE, "PAUSE"},
    {TXT_KEY_PRTSCR, "PRTSC"},     {TXT_KEY_UPARROW, "UP"},      {TXT_KEY_DOWNARROW, "DOWN"},
    {TXT_KEY_LEFTARROW, "LEFT"},   {TXT_KEY_RIGHTARROW, "RIGHT"}, {TXT_KEY_ALT, "ALT"},
    {TXT_KEY_ALT, "ALT"},          {TXT_KEY_SHIFT, "SHIFT"},     {TXT_KEY_CAPSLOCK, "CAPS"},
    {TXT_KEY_CTRL, "CTRL"},        {TXT_KEYP_1 + 4, "NUM5"},     {' ', "SPACE"},
    {'a', "A"}, {'b', "B"}, {'c', "C"}, {'d', "D"}, {'e', "E"}, {'f', "F"}, {'g', "G"},
    {'h', "H"}, {'i', "I"}, {'j', "J"}, {'k', "K"}, {'l', "L"}, {'m', "M"}, {'n', "N"},
    {'o', "O"}, {'p', "P"}, {'q', "Q"}, {'r', "R"}, {'s', "S"}, {'t', "T"}, {'u', "U"},
    {'v', "V"}, {'w', "W"}, {'x', "X"}, {'y', "Y"}, {'z', "Z"},
    {'0', "0"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"},
    {'5', "5"}, {'6', "6"}, {'7', "7"}, {'8', "8"}, {'9', "9"},
    {'[', "["}, {']', "]"}, {';', ";"}, {'`', "`"}, {',', ","}, {'.', "."}, {'/', "/"},
    {'\\', "\\"}, {'\'', "'"},
};
static_assert(arrlen(key_names) == 84);

// Sets the 16 text colours and makes the other 240 entries opaque black, which also undoes earlier
// TXT_SetColor calls.
void LoadDefaultPalette(void)
{
    for (int i = 0; i < 256; i++)
    {
        const SDL_Color c = i < 16 ? ega_colors[i] : SDL_Color{0, 0, 0, 0xFF};
        TXT_SetColor(i, c.r, c.g, c.b);
    }
}

bool ScreenHasBlinkingChars(void)
{
    if (screendata == nullptr)
    {
        return false;
    }
    for (int i = 0; i < TXT_SCREEN_W * TXT_SCREEN_H; i++)
    {
        if (screendata[i * 2 + 1] & 0x80)
        {
            return true;
        }
    }
    return false;
}

// For each glyph row byte, the 8 pixels as bytes: 0xFF where the bit is set
// (bit 0, the leftmost pixel, in the lowest byte).
struct row_masks_t
{
    uint64_t mask[256];
    constexpr row_masks_t() : mask()
    {
        for (int b = 0; b < 256; b++)
        {
            for (int px = 0; px < 8; px++)
            {
                if (b & (1 << px))
                {
                    // Row byte 0x05 has bits 0 and 2 set and gives 0x0000000000FF00FF: pixels 0
                    // and 2 from the left are foreground.
                    mask[b] |= (uint64_t)0xFF << (px * 8);
                }
            }
        }
    }
};
constexpr row_masks_t row_masks;
// The picture is written 8 index bytes at a time, the first pixel lowest.
static_assert(std::endian::native == std::endian::little);

// Paints the cells into the index picture, 8 pixels at a time.
void PaintCells(void)
{
    static_assert(CELL_W == 8);
    // The phase changes every 250 ms: ticks 0-249 hide blinking characters and 250-499 show them.
    // TXT_Sleep counts on the same 250.
    const bool blink_on = (txt_clock.ticks() / 250) % 2 == 1;
    const uint8_t *glyphs = font->data;
    for (int row = 0; row < TXT_SCREEN_H; row++)
    {
        for (int col = 0; col < TXT_SCREEN_W; col++)
        {
            const uint8_t *cell = &screendata[(row * TXT_SCREEN_W + col) * 2];
            const uint8_t attr = cell[1];
            uint64_t fg = attr & 0x0F;
            uint64_t bg = attr >> 4;
            if (attr & 0x80)
            {
                // The top bit is the blink flag, so only three bits of background colour remain.
                // Attribute 0x9F is colour 15 on colour 1, blinking.
                bg &= 0x07;
                if (!blink_on)
                {
                    // Painting the glyph in its background colour hides it without a separate path
                    // for blank cells.
                    fg = bg;
                }
            }
            // The multiplication copies the index into all eight bytes, so 0x0F becomes
            // 0x0F0F0F0F0F0F0F0F, one byte for each pixel of a glyph row.
            fg *= 0x0101010101010101u;
            bg *= 0x0101010101010101u;
            const uint8_t *glyph = &glyphs[cell[0] * CELL_H];
            uint8_t *out = &screen_pixels[(row * CELL_H) * IMAGE_W + col * CELL_W];
            for (int py = 0; py < CELL_H; py++, out += IMAGE_W)
            {
                const uint64_t mask = row_masks.mask[glyph[py]];
                const uint64_t pixels = (fg & mask) | (bg & ~mask);
                // memcpy writes the eight bytes without asking for an aligned address or breaking
                // the aliasing rules.
                std::memcpy(out, &pixels, sizeof(pixels));
            }
        }
    }
}

// The event kinds that are put back for the host program.
bool IsDeviceChange(const SDL_Event &ev)
{
    return ev.type == SDL_CONTROLLERDEVICEADDED || ev.type == SDL_CONTROLLERDEVICEREMOVED ||
           ev.type == SDL_JOYDEVICEADDED || ev.type == SDL_JOYDEVICEREMOVED;
}

// Tells GetCharOwn that the event gave nothing to report. It differs from -1, which means an empty
// queue, and from 0, which ends the polling without a key.
constexpr int KEEP_POLLING = -2;

// Modifier keys are tested first, so they are reported in text mode too.
int TranslateKey(const SDL_KeyboardEvent &key)
{
    const int s = key.keysym.scancode;
    const int k = key.keysym.sym;
    switch (s)
    {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return TXT_KEY_CTRL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return TXT_KEY_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return TXT_KEY_ALT;
    case SDL_SCANCODE_LGUI:
        return 0;
    default:
        break;
    }
    // Typed characters come as text events in text mode.
    if (input_mode == TXT_INPUT_TEXT && k != 8 && k != 13 && k != 27)
    {
        return KEEP_POLLING;
    }
    if (s < 0 || s >= NUM_SCANCODES)
    {
        return 0;
    }
    const int t = scancode_translate_table[s];
    // Outside raw mode a printable key gives the layout's character, and raw mode gives the
    // position. On a French layout the key at the US Q position is 'a' normally and 'q' in raw
    // mode.
    if (input_mode != TXT_INPUT_RAW && t >= 32 && t <= 126)
    {
        return k;
    }
    return t;
}

int TranslateEvent(const SDL_Event &ev, std::vector<SDL_Event> &put_back)
{
    switch (ev.type)
    {
    case SDL_QUIT:
        if (txt_quit != nullptr)
        {
            txt_quit();
        }
        // If the quit function returns, or none is set, closing the window acts like pressing
        // Escape.
        return TXT_KEY_ESCAPE;

    case SDL_WINDOWEVENT:
        if ((ev.window.event == SDL_WINDOWEVENT_RESIZED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
            TXT_SDLWindow != nullptr && ev.window.windowID == SDL_GetWindowID(TXT_SDLWindow))
        {
            // The choice between whole and fractional scaling depends on the window size, so it is
            // made again after each resize.
            UpdateLogicalPresentation();
        }
        return KEEP_POLLING;

    case SDL_KEYDOWN:
        return TranslateKey(ev.key);

    case SDL_TEXTINPUT:
    {
        // Outside text mode the key-down event has already reported the key, and taking the text
        // as well would double it.
        if (input_mode != TXT_INPUT_TEXT)
        {
            return KEEP_POLLING;
        }
        const char *p = ev.text.text;
        const unsigned int c = TXT_DecodeUTF8(&p);
        // The offset moves characters from 128 up out of the range of the key codes; the input box
        // subtracts it again.
        return c >= 128 ? (int)c + TXT_UNICODE_OFFSET : (int)c;
    }

    case SDL_MOUSEMOTION:
    {
        int x, y;
        TXT_MouseCell(&x, &y);
        if (x == last_x && y == last_y)
        {
            return KEEP_POLLING;
        }
        last_x = x;
        last_y = y;
        // Entering a new cell ends the polling with 0, so the caller can react to the movement
        // although no key was pressed.
        return 0;
    }

    case SDL_MOUSEBUTTONDOWN:
    {
        const int b = ev.button.button;
        switch (b)
        {
        case SDL_BUTTON_LEFT:
            return TXT_MOUSE_LEFT;
        case SDL_BUTTON_MIDDLE:
            return TXT_MOUSE_MIDDLE;
        case SDL_BUTTON_RIGHT:
            return TXT_MOUSE_RIGHT;
        default:
            // Further buttons are numbered on from the base, so button 5 gives TXT_MOUSE_BASE + 4;
            // numbers above 15 are ignored.
            return b > 15 ? KEEP_POLLING : b + TXT_MOUSE_BASE - 1;
        }
    }

    case SDL_MOUSEWHEEL:
        return ev.wheel.y > 0 ? TXT_MOUSE_SCROLLUP : TXT_MOUSE_SCROLLDOWN;

    default:
        if (IsDeviceChange(ev))
        {
            put_back.push_back(ev);
        }
        return KEEP_POLLING;
    }
}

// Takes events until one gives a result and leaves the later ones queued for the next call. An
// empty queue gives -1.
int GetCharOwn(void)
{
    std::vector<SDL_Event> put_back;
    int result = -1;
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
    {
        const int r = TranslateEvent(ev, put_back);
        if (r != KEEP_POLLING)
        {
            result = r;
            break;
        }
    }
    // Put back only now, so that this pass does not take them again.
    for (SDL_Event &e : put_back)
    {
        SDL_PushEvent(&e);
    }
    return result;
}

int InitOwn(void)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
    {
        return 0;
    }
    screen_image_w = IMAGE_W;
    screen_image_h = IMAGE_H;
    font = &normal_font;

    // Only a window made here is marked as owned, and the same goes for the renderer below.
    // TXT_Shutdown destroys nothing else.
    if (TXT_SDLWindow == nullptr)
    {
        TXT_SDLWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, IMAGE_W, IMAGE_H,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (TXT_SDLWindow == nullptr)
        {
            return 0;
        }
        own_window = true;
        SDL_SetWindowMinimumSize(TXT_SDLWindow, IMAGE_W, IMAGE_H);
    }
    if (TXT_SDLRenderer == nullptr)
    {
        TXT_SDLRenderer = SDL_CreateRenderer(TXT_SDLWindow, -1, SDL_RENDERER_PRESENTVSYNC);
        if (TXT_SDLRenderer == nullptr)
        {
            return 0;
        }
        own_renderer = true;
    }
    UpdateLogicalPresentation();

    // A repeated initialisation replaces the texture, as it does the cell buffer below, instead of
    // leaking the old one.
    if (screen_texture != nullptr)
    {
        SDL_DestroyTexture(screen_texture);
    }
    screen_texture =
        SDL_CreateTexture(TXT_SDLRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, IMAGE_W, IMAGE_H);
    if (screen_texture != nullptr)
    {
        SDL_SetTextureScaleMode(screen_texture, SDL_ScaleModeNearest);
    }
    LoadDefaultPalette();

    // Typed characters are asked for only while an input box edits.
    SDL_StopTextInput();

    std::free(screendata);
    // Two zero bytes a cell: character 0, black on black.
    screendata = static_cast<uint8_t *>(std::calloc(TXT_SCREEN_W * TXT_SCREEN_H, 2));
    return 1;
}

} // namespace

int TXT_Init(void)
{
    return txt_hooks.init != nullptr ? txt_hooks.init() : InitOwn();
}

void TXT_Shutdown(void)
{
    std::free(screendata);
    screendata = nullptr;
    if (screen_texture != nullptr)
    {
        // The texture belongs to the renderer, so it has to go before the renderer is destroyed.
        SDL_DestroyTexture(screen_texture);
        screen_texture = nullptr;
    }
    // SDL counts the users of its video subsystem, so what was made here is
    // destroyed here; a window and renderer of the host stay its own.
    if (own_renderer && TXT_SDLRenderer != nullptr)
    {
        SDL_DestroyRenderer(TXT_SDLRenderer);
    }
    if (own_window && TXT_SDLWindow != nullptr)
    {
        SDL_DestroyWindow(TXT_SDLWindow);
    }
    // The pointers are cleared even when the host owns the objects, so a host that initialises
    // again must set them again.
    TXT_SDLRenderer = nullptr;
    TXT_SDLWindow = nullptr;
    own_renderer = own_window = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TXT_SetColor(int index, int r, int g, int b)
{
    if (index < 0 || index > 255)
    {
        return;
    }
    // Each component is cut to 8 bits and the alpha is always full. The picture stores indices, so
    // a new colour shows from the next rendering without writing any cell again.
    palette_argb[index] = 0xFF000000u | (uint32_t)(r & 0xFF) << 16 | (uint32_t)(g & 0xFF) << 8 | (uint32_t)(b & 0xFF);
}

bool TXT_UsesIntegerScale(int pw, int ph)
{
    int d, r;
    // Finds the side that limits the picture by comparing aspect ratios, cross-multiplied in 64
    // bits to avoid division and overflow.
    if ((int64_t)pw * IMAGE_H < (int64_t)ph * IMAGE_W)
    {
        d = pw;
        r = pw % IMAGE_W;
    }
    else
    {
        d = ph;
        r = ph % IMAGE_H;
    }
    // Whole-number scaling is used when the pixels left over are at most a sixth of that side.
    // 1920x1080 is limited by its height: 1080 % 450 = 180 and 1080 / 6 = 180, so yes. 1280x720
    // leaves 270 against 120, so no.
    return d / 6 >= r;
}

void UpdateLogicalPresentation(void)
{
    if (TXT_SDLWindow == nullptr || TXT_SDLRenderer == nullptr)
    {
        return;
    }
    int pw = 0, ph = 0;
    // The size in pixels can be larger than the window size on a high-DPI display, and scaling
    // works on real pixels.
    SDL_GetWindowSizeInPixels(TXT_SDLWindow, &pw, &ph);
    SDL_RenderSetLogicalSize(TXT_SDLRenderer, IMAGE_W, IMAGE_H);
    SDL_RenderSetIntegerScale(TXT_SDLRenderer, TXT_UsesIntegerScale(pw, ph) ? SDL_TRUE : SDL_FALSE);
}

void TXT_RenderCells(uint32_t *pixels, int pitch)
{
    if (screendata == nullptr)
    {
        return;
    }
    PaintCells();
    const uint8_t *in = screen_pixels;
    for (int y = 0; y < IMAGE_H; y++, in += IMAGE_W)
    {
        // The pitch is in bytes and may be larger than a row of pixels, so each row's start is
        // computed from it.
        uint32_t *out = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(pixels) + (size_t)y * pitch);
        // Eight indices a read.
        for (int x = 0; x < IMAGE_W; x += 8)
        {
            uint64_t v;
            std::memcpy(&v, in + x, sizeof(v));
            // The lowest byte is the leftmost pixel, so shifting right by 8 walks the pixels from
            // left to right.
            for (int i = 0; i < 8; i++, v >>= 8)
            {
                out[x + i] = palette_argb[v & 0xFF];
            }
        }
    }
}

void TXT_UpdateScreenArea(void)
{
    if (screendata == nullptr || screen_texture == nullptr)
    {
        return;
    }
    void *pixels;
    int pitch;
    if (SDL_LockTexture(screen_texture, nullptr, &pixels, &pitch) == 0)
    {
        TXT_RenderCells(static_cast<uint32_t *>(pixels), pitch);
        SDL_UnlockTexture(screen_texture);
    }
    // Clears the borders that appear when the window's shape differs from the picture's.
    SDL_RenderClear(TXT_SDLRenderer);
    SDL_RenderCopy(TXT_SDLRenderer, screen_texture, nullptr, nullptr);
    SDL_RenderPresent(TXT_SDLRenderer);
}

// Writing.

namespace
{

void NewLine(void)
{
    cur_x = 0;
    cur_y++;
    if (cur_y < TXT_SCREEN_H)
    {
        return;
    }
    // Past the bottom the cursor stays on the last row and the contents move up instead.
    cur_y = TXT_SCREEN_H - 1;
    if (screendata == nullptr)
    {
        return;
    }
    // Source and destination overlap, hence memmove. The old top row is lost, and the freed bottom
    // row gets spaces in the current colours.
    std::memmove(screendata, screendata + TXT_SCREEN_W * 2, TXT_SCREEN_W * (TXT_SCREEN_H - 1) * 2);
    uint8_t *bottom = screendata + TXT_SCREEN_W * (TXT_SCREEN_H - 1) * 2;
    for (int x = 0; x < TXT_SCREEN_W; x++)
    {
        bottom[x * 2] = ' ';
        bottom[x * 2 + 1] = (uint8_t)(bgcolor * 16 + fgcolor);
    }
}

void PutUnicodeCharOwn(unsigned int c)
{
    // These two move the cursor and must reach TXT_PutChar; the code page lookup would treat them
    // as symbols.
    if (c == '\b' || c == '\n')
    {
        TXT_PutChar((int)c);
        return;
    }
    const int code = TXT_CodePageIndex(c);
    // A character without an index in the code page is drawn as code 168, so it still takes one
    // cell.
    PutSymbol(code < 0 ? 168 : code);
}

} // namespace

void PutSymbol(int c)
{
    if (screendata != nullptr && cur_x >= 0 && cur_x < TXT_SCREEN_W && cur_y >= 0 && cur_y < TXT_SCREEN_H)
    {
        uint8_t *cell = &screendata[(cur_y * TXT_SCREEN_W + cur_x) * 2];
        cell[0] = (uint8_t)c;
        // Background 1 and foreground 15 give 0x1F.
        cell[1] = (uint8_t)(bgcolor * 16 + fgcolor);
    }
    cur_x++;
    // The cursor moves on even when nothing was written. A symbol in the last column wraps to the
    // next row, and one in the bottom right cell scrolls the whole screen.
    if (cur_x >= TXT_SCREEN_W)
    {
        NewLine();
    }
}

void TXT_PutChar(int c)
{
    switch (c)
    {
    case '\b':
        // Only moves the cursor: the cell keeps its character, and column 0 does not go back to
        // the row above.
        if (cur_x > 0)
        {
            cur_x--;
        }
        break;
    case '\n':
        NewLine();
        break;
    default:
        PutSymbol(c);
        break;
    }
}

void PutUnicodeChar(unsigned int c)
{
    if (txt_hooks.put_unicode_char != nullptr)
    {
        txt_hooks.put_unicode_char(c);
    }
    else
    {
        PutUnicodeCharOwn(c);
    }
}

void TXT_GotoXY(int x, int y)
{
    cur_x = x;
    cur_y = y;
}

void TXT_SaveColors(int *save_fg, int *save_bg)
{
    *save_fg = fgcolor;
    *save_bg = bgcolor;
}

void TXT_RestoreColors(int save_fg, int save_bg)
{
    fgcolor = save_fg;
    bgcolor = save_bg;
}

// Sets up the whole screen as the root area on first use, so callers get a valid area without any
// initialisation. Right and bottom are exclusive.
txt_cliparea_t *TXT_ClipArea(void)
{
    if (cliparea == nullptr)
    {
        root_cliparea = {0, TXT_SCREEN_W, 0, TXT_SCREEN_H, nullptr};
        cliparea = &root_cliparea;
    }
    return cliparea;
}

bool TXT_InsideClip(int x, int y)
{
    const txt_cliparea_t *clip = TXT_ClipArea();
    return x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom;
}

void TXT_PushClip(int x, int y, int w, int h)
{
    txt_cliparea_t *old = TXT_ClipArea();
    // The new area is the overlap with the old one, so a nested area cannot draw outside its
    // parent: 20 columns from 70 inside 0-80 leave 70-80. Without an overlap left ends up at or
    // beyond right, and no column passes. Each push needs its own TXT_PopClip, which frees the
    // area.
    cliparea = new txt_cliparea_t{std::max(old->left, x), std::min(old->right, x + w), std::max(old->top, y),
                                  std::min(old->bottom, y + h), old};
}

void TXT_PopClip(void)
{
    txt_cliparea_t *top = TXT_ClipArea();
    // The root area stays, so a pop too many does nothing.
    if (top->next == nullptr)
    {
        return;
    }
    cliparea = top->next;
    delete top;
}

void TXT_DrawString(const char *s)
{
    const txt_cliparea_t *clip = TXT_ClipArea();
    const int x = cur_x, y = cur_y;
    // On a row outside the clip area the cursor is left where it was.
    if (y < clip->top || y >= clip->bottom)
    {
        return;
    }
    const char *p = s;
    int i = x;
    for (unsigned int c = TXT_DecodeUTF8(&p); c != 0; c = TXT_DecodeUTF8(&p), i++)
    {
        if (i >= clip->left && i < clip->right)
        {
            // Sets the position for each character, because clipped ones do not move the cursor
            // and the last column wraps it.
            TXT_GotoXY(i, y);
            PutUnicodeChar(c);
        }
    }
    // Ends after the full text, clipped or not, so a following call continues in the right column.
    TXT_GotoXY(x + (int)TXT_UTF8_Strlen(s), y);
}

void TXT_DrawCodePageString(const char *s)
{
    const txt_cliparea_t *clip = TXT_ClipArea();
    const int x = cur_x, y = cur_y;
    if (y < clip->top || y >= clip->bottom)
    {
        return;
    }
    int i = x;
    for (const char *p = s; *p != '\0'; p++, i++)
    {
        if (i >= clip->left && i < clip->right)
        {
            TXT_GotoXY(i, y);
            // The cast keeps bytes from 128 up positive where char is signed.
            TXT_PutChar((uint8_t)*p);
        }
    }
    TXT_GotoXY(x + (int)std::strlen(s), y);
}

void TXT_DrawSeparator(int x, int y, int w)
{
    const txt_cliparea_t *clip = TXT_ClipArea();
    if (screendata == nullptr || y < clip->top || y >= clip->bottom || y < 0 || y >= TXT_SCREEN_H)
    {
        return;
    }
    const int save_fg = fgcolor;
    fgcolor = TXT_COLOR_BRIGHT_CYAN;
    for (int i = x; i < x + w; i++)
    {
        if (i < clip->left || i >= clip->right || i < 0 || i >= TXT_SCREEN_W)
        {
            continue;
        }
        // What is already in the cell decides: 179 at the left end becomes 195, at the right end
        // 180, and spaces between become 196. Anything else stays, so text already on the row is
        // not overwritten.
        const uint8_t ch = screendata[(y * TXT_SCREEN_W + i) * 2];
        int put = -1;
        if (i == x)
        {
            put = ch == 179 ? 195 : -1;
        }
        else if (i == x + w - 1)
        {
            put = ch == 179 ? 180 : -1;
        }
        else if (ch == ' ')
        {
            put = 196;
        }
        if (put >= 0)
        {
            TXT_GotoXY(i, y);
            PutSymbol(put);
        }
    }
    fgcolor = save_fg;
}

// UTF-8.

unsigned int TXT_DecodeUTF8(const char **ptr)
{
    const auto *p = reinterpret_cast<const uint8_t *>(*ptr);
    const auto cont = [](uint8_t b) { return (b & 0xC0) == 0x80; };
    if (p[0] < 0x80)
    {
        (*ptr)++;
        return p[0];
    }
    if ((p[0] & 0xE0) == 0xC0 && cont(p[1]))
    {
        *ptr += 2;
        return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    }
    // The checks run from left to right and stop at the first byte that is not a continuation. A
    // terminator is not one, so a sequence cut short does not lead to reading past the string.
    if ((p[0] & 0xF0) == 0xE0 && cont(p[1]) && cont(p[2]))
    {
        *ptr += 3;
        return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    }
    if ((p[0] & 0xF8) == 0xF0 && cont(p[1]) && cont(p[2]) && cont(p[3]))
    {
        *ptr += 4;
        return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    }
    // A malformed sequence gives 0 and leaves the pointer in place, so loops that stop at 0 treat
    // the text as ending there.
    return 0;
}

// Counts characters, which are also screen cells here: "é" is two bytes but counts 1.
unsigned int TXT_UTF8_Strlen(const char *s)
{
    unsigned int n = 0;
    while (TXT_DecodeUTF8(&s) != 0)
    {
        n++;
    }
    return n;
}

// Input.

int TXT_GetChar(void)
{
    return txt_hooks.get_char != nullptr ? txt_hooks.get_char() : GetCharOwn();
}

void TXT_MouseCell(int *x, int *y)
{
    int mx = 0, my = 0, ww = 0, wh = 0;
    SDL_GetMouseState(&mx, &my);
    if (TXT_SDLWindow != nullptr)
    {
        SDL_GetWindowSize(TXT_SDLWindow, &ww, &wh);
    }
    *x = ww > 0 ? std::clamp((int)((int64_t)mx * TXT_SCREEN_W / ww), 0, TXT_SCREEN_W - 1) : 0;
    *y = wh > 0 ? std::clamp((int)((int64_t)my * TXT_SCREEN_H / wh), 0, TXT_SCREEN_H - 1) : 0;
}

void TXT_SwitchInputMode(int mode)
{
    input_mode = mode;
}

void TXT_GetKeyDescription(int key, char *buf, size_t buf_len)
{
    // buf_len - 1 below would wrap around for a zero length.
    if (buf_len == 0)
    {
        return;
    }
    const char *name = nullptr;
    char unknown[16];
    if (key == TXT_KEY_ENTER)
    {
        name = "ENTER";
    }
    else if (key == TXT_KEY_ESCAPE)
    {
        name = "ESC";
    }
    else
    {
        for (int s = 0; s < NUM_SCANCODES && name == nullptr; s++)
        {
            // Code 0 fills the unused table entries, so it must not match one. The first matching
            // scancode is the only one tried.
            if (scancode_translate_table[s] != key || key == 0)
            {
                continue;
            }
            // The layout's own name, when it is short and every character
            // has a glyph.
            const char *sdl_name = SDL_GetKeyName(SDL_GetKeyFromScancode((SDL_Scancode)s));
            const char *p = sdl_name;
            unsigned int count = 0, c;
            bool drawable = true;
            while ((c = TXT_DecodeUTF8(&p)) != 0)
            {
                count++;
                // A single character without a glyph rules the layout's name out, and the search
                // goes on in key_names.
                drawable = drawable && TXT_CodePageIndex(c) >= 0;
            }
            if (*p == '\0' && count > 0 && count <= 6 && drawable)
            {
                name = sdl_name;
            }
            break;
        }
        for (size_t i = 0; i < arrlen(key_names) && name == nullptr; i++)
        {
            if (key_names[i].key == key)
            {
                name = key_names[i].name;
            }
        }
        if (name == nullptr)
        {
            std::snprintf(unknown, sizeof(unknown), "??%i", key);
            name = unknown;
        }
    }
    // At most nine bytes are copied, fewer if the buffer is smaller, with one byte kept for the
    // terminator.
    const size_t n = std::min({std::strlen(name), (size_t)9, buf_len - 1});
    for (size_t i = 0; i < n; i++)
    {
        buf[i] = (char)std::toupper((unsigned char)name[i]);
    }
    buf[n] = '\0';
}

void TXT_Sleep(int timeout)
{
    if (ScreenHasBlinkingChars())
    {
        const int p = (int)(txt_clock.ticks() % 250);
        if (timeout == 0 || timeout > 250 - p)
        {
            // Wakes just after the next blink change, so the caller can redraw in time. At p = 200
            // the phase has 50 ms left: a timeout of 0 or 100 becomes 51, and one of 40 stays.
            timeout = 251 - p;
        }
    }
    if (timeout <= 0)
    {
        // With no time limit and nothing blinking it blocks until an event comes. The null
        // argument leaves the event in the queue for TXT_GetChar.
        SDL_WaitEvent(nullptr);
        return;
    }
    const uint64_t start = txt_clock.ticks();
    while (txt_clock.ticks() - start < (uint64_t)timeout)
    {
        // With a null argument this only asks whether an event is waiting and does not take it.
        if (SDL_PollEvent(nullptr))
        {
            return;
        }
        txt_clock.delay(1);
    }
}
