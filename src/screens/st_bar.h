// The status bar at run time: the element tree of the bar in use measured,
// updated once per tic and drawn every frame; the bars and patches made at
// start-up; the per-level reset; the backing strip behind the bar; the
// palette tints; and the crosshair's per-tic state.  The frame reaches this
// through st_stuff.h (ST_Init, ST_Start, ST_Ticker, ST_DrawStatusBar ...);
// this header holds what the pieces of the status bar share among
// themselves and with the tests.
#pragma once

#include <span>
#include <vector>

#include "actors/p_player.h"
#include "screens/st_sbardef.h"
#include "screens/am_map.h"

// --- Alignment bits of an element ------------------------------------------

enum
{
    SBA_HCENTER = 0x1,
    SBA_RIGHT = 0x2,
    SBA_VCENTER = 0x4,
    SBA_BOTTOM = 0x8,
    SBA_NO_LEFTOFFSET = 0x10,
    SBA_NO_TOPOFFSET = 0x20,
    SBA_WIDE_LEFT = 0x40,
    SBA_WIDE_RIGHT = 0x80,
    SBA_FULL_WIDE = 0x100,
};

// Where a thing w pixels wide starts from its element's x: centred on it,
// ending at it (right-aligned) or starting at it.
constexpr int ST_AlignOffset(int alignment, int w)
{
    return (alignment & SBA_HCENTER) ? -(w >> 1) : (alignment & SBA_RIGHT) ? -w : 0;
}

// --- Boxes, places and the room of the text widgets ---------------------------

// A rectangle of virtual pixels in the frame that elements are placed in
// (x from the 4:3 area's left edge, the widescreen shifts applied), ends
// excluded; empty when x1 <= x0 or y1 <= y0.
struct st_box_t
{
    int x0, y0, x1, y1;
};

// Whether two non-empty boxes share a pixel.
bool ST_BoxesMeet(const st_box_t &a, const st_box_t &b);

// The box of a glyph or a line of text with its drop shadow, one pixel
// right of it and one below, where the shadow falls on the screen (off it,
// nothing is drawn).
st_box_t ST_WithShadow(st_box_t box);

// Where a component's lines are laid out: the element's position (its
// parent's position with its own x and y added) and the alignment its lines
// are drawn with (inside a list, without the placement bits the list takes
// over).
struct st_place_t
{
    int x, y, alignment;
};

// What a measuring pass hands back besides the right and bottom edges: the
// box of every leaf it meets (when boxes is set), and where it places one
// element (when seek is set).
struct st_take_t
{
    std::vector<st_box_t> *boxes;
    const sbarelem_t *seek;
    bool found;
    st_place_t place;
    const sbarelem_t *skip; // gives no boxes, nor do its children
};

// --- Drawing and measuring (one code for both) -----------------------------

// The widescreen shift of an alignment: the bar's shift, or the full
// margin for full-wide elements of the alternative HUD; negative for
// elements anchored to the left edge, 0 for those that are not anchored.
int ST_WideShift(int alignment);

// Draws (or with measure set, only measures: the right and bottom edges it
// would cover raise *max_x and *max_y, null pointers are not written, and a
// take record, when given, takes boxes and a place) the element at the
// parent's position and then its visible children.  A text glyph covers its
// drop shadow too.
void DrawElem(int x, int y, int *max_x, int *max_y, bool measure, sbarelem_t *elem, bool in_list,
              st_take_t *take = nullptr);
void DrawPatchEx(int x, int y, int *max_x, int *max_y, bool measure, int height_override, crop_t crop,
                 int alignment, patch_t *patch, int translation, int translation2, const byte *tranmap,
                 st_take_t *take = nullptr);
// A text line drawn with the alignment given (the element's own, or less
// where a list or a place decides).
void DrawStringLine(int x, int y, int alignment, int *max_x, int *max_y, bool measure, widgetline_t *line,
                    sbarelem_t *elem, const hudfont_t *font, st_take_t *take = nullptr);

// Draws a component's lines at a place, with the place's alignment in place
// of the element's own (each line keeps its measured offset).
void ST_DrawLinesAt(sbarelem_t *elem, st_place_t place);

// The frame drawer's messages of a bar of the definition while they are
// centred (message_centered): from the top of the screen, on its middle
// column; nothing otherwise.
void ST_DrawCenteredMessages(void);

// The drop-shadow wish for the next leaf patch (only text lines set it).
extern int draw_shadow;

// Whether a line of text in the font casts a drop shadow: shadows are on
// and one of its glyphs is drawn with one.
bool ST_LineShadowed(const hudfont_t *font, const char *text);

// Adds the boxes an element and its visible children (the skipped one and
// its children aside) cover when drawn at the bar's origin (0, y0), one
// per picture, glyph of a number and text line: pictures and glyphs by
// their measured size, text lines by their glyphs' columns and the rows
// they ink, each with its drop shadow where that falls on the screen.
void ST_ElemBoxes(sbarelem_t *elem, int y0, std::vector<st_box_t> &boxes, const sbarelem_t *skip = nullptr);

// Where the component (the root or one of its visible descendants) is
// placed when the root is drawn at the bar's origin (0, y0); false when the
// drawing does not reach it or it is no component.
bool ST_FindPlace(sbarelem_t *root, int y0, const sbarelem_t *elem, st_place_t *place);

// Where the bar in use draws the component (among its visible elements,
// from the bar's origin); false when it does not draw it.
bool ST_PlaceInBar(const sbarelem_t *elem, st_place_t *place);

// Walks a component's lines as the drawer lays them out at a place: each
// call gives the box of the next line (the columns its glyphs take, blanks
// at either end left out, and the rows they ink, with its drop shadow where
// that falls on the screen), empty for a line that draws nothing, and false
// after the last line.
struct st_linewalk_t
{
    const sbarelem_t *elem;
    st_place_t at; // y: where the next line is drawn
    int index;
};
bool ST_WalkLines(st_linewalk_t *walk, st_box_t *box);

// The first component of the widget type in the bar (at its top or held by
// a list or canvas), visible or not unless only visible ones are asked for
// (a component whose every holder is visible too), or null.
sbarelem_t *ST_FindWidget(statusbar_t *bar, int type, bool visible_only = false);

// Pop-ups come and go over the rest and never take room from it: the
// weapon carousel and the announcements.
bool ST_PopUp(const sbarelem_t *elem);

// How many of its lines a component at the place can keep when they must
// not meet any of the boxes nor leave the screen's rows (a shadow off the
// screen is not drawn and does not count): the lines before the first one
// that would.
int ST_LinesThatFit(const sbarelem_t *elem, st_place_t place, std::span<const st_box_t> boxes);

// Cuts a component's lines to the first n and measures it again.
void ST_KeepLines(sbarelem_t *elem, int n);

// Measures a list or canvas again from its visible children's sizes as
// they are (nested lists and canvases first), without updating them.
void ST_MeasureElem(sbarelem_t *elem);

// On a bar of the definition two widgets give way, each keeping the most of
// its first lines that fit where its holder then places them, clear of what
// lies in its way: the coordinates (which grow to a dozen lines) to every
// other element but the command history, then the command history to every
// other element.  Run by the ticker after the elements are updated; the
// boxes are its room to work in, emptied first.
void ST_FitGivingWidgets(std::vector<st_box_t> &boxes);

// The minimap window the minimap element sets is the automap's
// (screens/am_map.h: minimap_window).

// --- The weapon carousel -----------------------------------------------------

typedef struct
{
    int weapon;
    int state; // 0 plain, 1 selected, 2 unavailable
} weapon_icon_t;

extern weapon_icon_t *weapon_icons; // growable array
extern int selected_index;
// Set to 1 by the weapon-cycling input to ask for the carousel.
extern int carousel_state;

// --- Element update -------------------------------------------------------------

// Level-start reset of an element and its children for the player.
void ResetElem(sbarelem_t *elem, player_t *player);
// One tic of an element whose conditions hold, then of its children.
void UpdateElem(sbarelem_t *elem, player_t *player);
// A component's extent from its lines: the widest line's width, and a
// row of its font for each line with text; a pixel more each way for the
// drop shadow when its text casts one.
void ST_MeasureComponent(sbarelem_t *elem);

// Face patches: 8 per pain level 0..4, the god face (40), the dead face
// (41), then have_xdthfaces extra death faces.
extern patch_t **facepatches;     // growable array
extern patch_t **facebackpatches; // growable array of 4
extern int have_xdthfaces;
// The face state every face element shares (never reset between levels).
extern int face_priority, face_oldhealth, face_lasthealthcalc, face_lastattackdown;

// The colour of a value against its red, yellow and green levels: below red
// CR_RED, below yellow CR_GOLD, above green CR_BLUE, else CR_GREEN.
int ST_ColorByLevels(int value, int red, int yellow, int green);

// The values number elements show: the animated health and armour.
extern int sbar_health, sbar_armor;

// --- Start-up, level start and the backing strip ------------------------------

extern int keshud_slot;
extern int keshud_screenblocks;
extern char killchar;
extern int keyblinkkeys[3];
extern int keyblinktics;
extern patch_t *stbersrk, *stinfnty;
extern int lu_berserk;
// The small HUD font's glyph array (shared with menus, intermission, finale).
extern patch_t **hu_font;

// The bar in use this tic, and its index at the previous tic (-1 at first).
extern statusbar_t *statusbar;
extern int oldbarindex;
extern sbarelem_t *st_ammo_elem, *st_message_elem, *st_chat_elem;
// The lines of the bar's message component that hold text (a wrapped
// message takes several), 0 when the bar has none.
int ST_MessageTextLines(void);
extern int oldpalette;

// The strip behind the bar at the real resolution (one of them exists),
// its rows and its pitch in pixels (the frame's width).
extern byte *st_backing_screen;
extern pixel32_t *st_backing_screen32;
extern int st_backing_rows;

// The picture of that name in the global namespace, or null when there is
// none or it is no picture.
patch_t *ST_OptionalPatch(const char *name);

// Test support: frees the bars ST_Init made (the definition read, without
// the alternative HUD's bar).
void ST_FreeBars(void);

// Rows the strip needs for a bar of that many virtual rows: the rows of the
// bar on screen, or the rows the flat tiling writes when more.
int ST_StripRows(int bar_height);

// The index of the bar the ticker would choose for this screen size.
int ST_BarIndex(void);

// The palette number of the tints for the player.
int ST_PaletteNumber(const player_t *player);

// The crosshair's per-tic update.
void HU_UpdateCrosshair(void);
// The option labels and lumps of the crosshair types (index 0: off).
extern const char *crosshair_lumps[10];
extern const char *crosshair_strings[10];

// The alternative HUD's bar, graphics and stacks: screens/st_keshudbar.h.

// The menus' tint switch the bar's backdrop reads (the automap's and the
// menus' other settings come with am_map.h and m_menu.h).
extern int no_menu_tint;
