// The text screen of the toolkit: an 80x25 buffer of character cells shown
// in a resizable SDL window through an 8x18 font, the cursor and colours that
// every drawer writes with, clipping, the UTF-8 helpers, the translation of
// SDL input into the toolkit's key codes, key names, and the wait between
// frames.  Everything above it (widgets, tables, windows, the main loop)
// draws and reads input only through this module.  Both programs carry it:
// the launcher runs its whole interface on it, the game program its exit
// screen and network wait window.
#pragma once

#include <cstddef>
#include <cstdint>

#include <SDL2/SDL.h>

struct txt_label_t;

constexpr int TXT_SCREEN_W = 80;
constexpr int TXT_SCREEN_H = 25;

// Colours of the 16-entry palette.
typedef enum
{
    TXT_COLOR_BLACK,
    TXT_COLOR_BLUE,
    TXT_COLOR_GREEN,
    TXT_COLOR_CYAN,
    TXT_COLOR_RED,
    TXT_COLOR_MAGENTA,
    TXT_COLOR_BROWN,
    TXT_COLOR_GREY,
    TXT_COLOR_DARK_GREY,
    TXT_COLOR_BRIGHT_BLUE,
    TXT_COLOR_BRIGHT_GREEN,
    TXT_COLOR_BRIGHT_CYAN,
    TXT_COLOR_BRIGHT_RED,
    TXT_COLOR_BRIGHT_MAGENTA,
    TXT_COLOR_YELLOW,
    TXT_COLOR_BRIGHT_WHITE,
    // As a background: blinking on black.
    TXT_COLOR_BLINKING = 8,
} txt_color_t;

// Key codes returned by TXT_GetChar.  1-126 are ASCII (printable keys give
// the unshifted character of the keyboard layout).
enum
{
    TXT_KEY_TAB = 9,
    TXT_KEY_ENTER = 13,
    TXT_KEY_ESCAPE = 27,
    TXT_KEY_BACKSPACE = 127,
    TXT_KEY_F1 = 128, // to TXT_KEY_F1 + 11 for F12
    TXT_KEY_SHIFT = 140,
    TXT_KEY_CTRL = 141,
    TXT_KEY_ALT = 142,
    TXT_KEY_CAPSLOCK = 143,
    TXT_KEY_NUMLOCK = 144,
    TXT_KEY_SCRLCK = 145,
    TXT_KEY_PRTSCR = 146,
    TXT_KEY_HOME = 147,
    TXT_KEY_END = 148,
    TXT_KEY_PGUP = 149,
    TXT_KEY_PGDN = 150,
    TXT_KEY_INS = 151,
    TXT_KEY_DEL = 152,
    TXT_KEYP_0 = 153,
    TXT_KEYP_1 = 154, // to 162 for keypad 9
    TXT_KEYP_DIVIDE = 163,
    TXT_KEYP_PLUS = 164,
    TXT_KEYP_MINUS = 165,
    TXT_KEYP_MULTIPLY = 166,
    TXT_KEYP_PERIOD = 167,
    TXT_KEY_NONUS_BACKSLASH = 168,
    TXT_KEY_LEFTARROW = 172,
    TXT_KEY_UPARROW = 173,
    TXT_KEY_RIGHTARROW = 174,
    TXT_KEY_DOWNARROW = 175,
    TXT_KEY_PAUSE = 255,

    // Mouse codes: 256-271.
    TXT_MOUSE_BASE = 256,
    TXT_MOUSE_LEFT = 256,
    TXT_MOUSE_RIGHT = 257,
    TXT_MOUSE_MIDDLE = 258,
    TXT_MOUSE_SCROLLUP = 259,
    TXT_MOUSE_SCROLLDOWN = 260,
    TXT_MAX_MOUSE_BUTTONS = 16,

    // A typed character c >= 128 arrives as c + TXT_UNICODE_OFFSET (512 and
    // above).
    TXT_UNICODE_BASE = 512,
    TXT_UNICODE_OFFSET = 384,
};

constexpr bool TXT_IsMouseCode(int code)
{
    return code >= TXT_MOUSE_BASE && code < TXT_MOUSE_BASE + TXT_MAX_MOUSE_BUTTONS;
}

// Input modes: normal (printable keys as key codes), raw (the table's codes
// as they are), text (typed characters from text events).
typedef enum
{
    TXT_INPUT_NORMAL = 0,
    TXT_INPUT_RAW = 1,
    TXT_INPUT_TEXT = 2,
} txt_input_mode_t;

typedef struct
{
    const char *name;
    const uint8_t *data;
    unsigned int w;
    unsigned int h;
} txt_font_t;

// The clip rectangle: columns left .. right - 1, rows top .. bottom - 1.
struct txt_cliparea_t
{
    int left, right;
    int top, bottom;
    txt_cliparea_t *next;
};

// 256 glyphs of 18 bytes, one byte per pixel row from the top, bit 0 the
// leftmost pixel (generated at build time from a console font package).
extern const uint8_t normal_font_data[256 * 18];
extern const txt_font_t normal_font;

// The 16 colours loaded into palette entries 0-15 (red, green, blue).
extern const SDL_Color ega_colors[16];

// The launcher's 128x128 icon: 32-bit pixels 0xRRGGBBAA (drawn at build time).
extern const uint32_t setup_icon_data[128 * 128];

// Cell buffer: 80 x 25 cells of 2 bytes (character, attribute), row by row;
// allocated by TXT_Init, freed by TXT_Shutdown.
extern uint8_t *screendata;
extern int screen_image_w, screen_image_h;

// Cursor and current colours.
extern int cur_x, cur_y;
extern int fgcolor, bgcolor;

extern int input_mode;

// The window and renderer of the text screen.  A host program that already
// has a window (and renderer) may put them here before TXT_Init, which then
// draws into them and leaves them to their owner at shut-down.
extern SDL_Window *TXT_SDLWindow;
extern SDL_Renderer *TXT_SDLRenderer;

// The clock behind the blink and TXT_Sleep: milliseconds and a wait.  Tests
// put a clock of their own here so that nothing waits.
typedef struct
{
    uint64_t (*ticks)(void);
    void (*delay)(uint32_t ms);
} txt_clock_t;
extern txt_clock_t txt_clock;

// The game program has its own versions of four toolkit operations (for its
// exit screen and network wait window).  The toolkit alone defines these four
// names; a program that wants its own version installs it here, and a null
// hook runs the toolkit's version.  So which one runs is chosen by the
// program at run time, never by which object file the linker took.
typedef struct
{
    int (*init)(void);
    int (*get_char)(void);
    void (*set_label)(txt_label_t *label, const char *text);
    void (*put_unicode_char)(unsigned int c);
} txt_hooks_t;
extern txt_hooks_t txt_hooks;

// A quit request (SIGTERM, which SDL turns into one, or the window's
// close) is the Escape key, which ends a program whose one window ends on
// it.  A program with windows that Escape only closes installs its quit
// here, and the request runs it instead (it does not return).
extern void (*txt_quit)(void);

// Opens the text screen: 1 on success, 0 on failure.
int TXT_Init(void);
void TXT_Shutdown(void);

// Sets palette entry index (0-255) to a colour.
void TXT_SetColor(int index, int r, int g, int b);

// Renders the whole cell buffer and presents it.
void TXT_UpdateScreenArea(void);
// Expands the cell buffer into 640x450 32-bit pixels (the texture's format,
// pitch in bytes), as TXT_UpdateScreenArea does at the clock's current time.
void TXT_RenderCells(uint32_t *pixels, int pitch);

// Re-chooses the scaling of the 640x450 picture for the window's size.
void UpdateLogicalPresentation(void);
// Whether a window of pw x ph pixels shows the picture scaled by a whole
// factor (the border is at most a sixth of the window).
bool TXT_UsesIntegerScale(int pw, int ph);

// Writing at the cursor (no clipping).
void PutSymbol(int c);
void TXT_PutChar(int c);
void PutUnicodeChar(unsigned int c);

// Clipped drawing at the cursor.
void TXT_DrawString(const char *s);
void TXT_DrawCodePageString(const char *s);
void TXT_DrawSeparator(int x, int y, int w);

void TXT_GotoXY(int x, int y);
void TXT_SaveColors(int *save_fg, int *save_bg);
void TXT_RestoreColors(int save_fg, int save_bg);

// The current clip rectangle (created on first use) and its stack.
txt_cliparea_t *TXT_ClipArea(void);
bool TXT_InsideClip(int x, int y);
void TXT_PushClip(int x, int y, int w, int h);
void TXT_PopClip(void);

// UTF-8: the next character (advancing *ptr), 0 at the end or at a bad
// sequence (not advancing); the character count up to either.
unsigned int TXT_DecodeUTF8(const char **ptr);
unsigned int TXT_UTF8_Strlen(const char *s);

// Input.
int TXT_GetChar(void);
void TXT_MouseCell(int *x, int *y);
void TXT_SwitchInputMode(int mode);
void TXT_GetKeyDescription(int key, char *buf, size_t buf_len);
void TXT_Sleep(int timeout);
