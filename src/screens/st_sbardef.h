// Status bar definitions: the records that the "SBARDEF" lump (and, for
// version 1.0.x definitions, the "SBHUDDEF" lump) is read into, the number
// and HUD fonts that its elements draw with, and their readers.  Every
// status bar and full-screen HUD layout of the program is data of this kind.
#pragma once

#include "core/js_json.h"
#include "core/kv_types.h"
#include "core/v_patch.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "render/r_tranmap.h"

// --- Fonts ---------------------------------------------------------------

typedef enum
{
    SBF_MONO_FIRST,   // cell width of the first glyph
    SBF_MONO_WIDEST,  // cell width of the widest glyph
    SBF_PROPORTIONAL, // each glyph its own width; a missing one 4
} sbarfonttype_t;

// Digits, minus and percent sign of number elements.
typedef struct
{
    char *name;
    int type; // sbarfonttype_t, or any other number (monospaced, width 0)
    int monowidth;
    int maxheight;
    patch_t *numbers[10];
    patch_t *percent;
    patch_t *minus;
} numberfont_t;

// Glyphs of the characters 33 to 127 (index character - 33).
typedef struct
{
    char *name;
    char *stem;
    int type;
    int monowidth;
    int maxheight;
    patch_t *characters[95];
} hudfont_t;

// Growable arrays (core/m_array.h).
extern numberfont_t *numberfonts;
extern hudfont_t *hudfonts;

// Reads "name", "stem" and "type" of a font entry and loads its glyphs;
// false (entry skipped) when one of them is missing or of the wrong type.
// place: the lump and the entry's path, for a type past its range.
bool ParseHUDFont(const json_t *json, hudfont_t *out, js_place_t place);
// The same for a number font entry (the stem is not kept).
bool ParseNumberFont(const json_t *json, numberfont_t *out, js_place_t place);
// Loads the glyphs "<stem>033" .. "<stem>127" and measures them.
void LoadHUDFont(hudfont_t *font);
// Loads "<stem>NUM0" .. "<stem>NUM9", "<stem>MINUS" and "<stem>PRCNT" and
// measures them; a missing digit is reported.
void LoadNumberFont(numberfont_t *font, const char *stem);

// --- Definitions ---------------------------------------------------------

typedef enum
{
    SBE_CANVAS,
    SBE_GRAPHIC,
    SBE_ANIMATION,
    SBE_FACE,
    SBE_FACEBACKGROUND,
    SBE_NUMBER,
    SBE_PERCENT,
    SBE_COMPONENT,
    SBE_CAROUSEL,
    SBE_LIST,
    SBE_STRING,
    SBE_MINIMAP,
    SBE_MAX
} sbarelemtype_t;

extern const char *const sbe_names[SBE_MAX];

typedef enum
{
    SBW_STAT_TOTALS = 0,
    SBW_TIME = 1,
    SBW_COORDINATES = 2,
    SBW_FPS_COUNTER = 3,
    SBW_RENDER_STATS = 4,
    SBW_COMMAND_HISTORY = 5,
    SBW_SPEEDOMETER = 6,
    SBW_MESSAGE = 7,
    SBW_ANNOUNCE_LEVEL_TITLE = 8,
    SBW_CHAT = 9,
    SBW_LEVEL_TITLE = 10,
    SBW_POWERUP_TIMERS = 32,
    SBW_MAX
} sbarwidgettype_t;

// Rows 11 to 31 are empty.
extern const char *const sbw_names[SBW_MAX];

typedef enum
{
    SBS_CUSTOM = 0,
    SBS_LEVEL_TITLE = 1,
    SBS_LABEL = 2,
    SBS_AUTHOR = 3,
} sbarstringtype_t;

// One text line of a widget.
typedef struct
{
    const char *string;
    int width;
    int xoffset;
    int spacing;
    int tranpct;
    bool flash;
} widgetline_t;

typedef struct
{
    int condition;
    int param;
    int param2;
    char *param_string;
} sbarcondition_t;

typedef struct
{
    char *patch_name;
    patch_t *patch;
    crop_t crop;
} sbe_graphic_t;

typedef struct
{
    char *lump_name;
    patch_t *patch;
    int duration;
} sbarframe_t;

typedef struct
{
    sbarframe_t *frames; // growable array
    int frame_index;
    int duration_left;
} sbe_animation_t;

typedef struct
{
    int faceindex;
    int facecount;
    int oldhealth;
    int oldweaponsowned[9];
    crop_t crop;
} sbe_face_t;

typedef struct
{
    numberfont_t *font;
    int type;
    int param;
    int maxlength;
    int value;
    int numvalues;
    int xoffset;
} sbe_number_t;

typedef struct
{
    int type; // sbarwidgettype_t
    hudfont_t *default_font;
    hudfont_t *font;
    widgetline_t *lines; // growable array
    int duration;
    bool vertical;
} sbe_widget_t;

typedef struct
{
    bool horizontal;
    int spacing;
} sbe_list_t;

typedef struct
{
    int type; // sbarstringtype_t
    widgetline_t line;
    hudfont_t *font;
} sbe_string_t;

typedef struct
{
    int width, height;
    int scale; // 1024 = 1.0
    int background; // 0 none, 1 shaded, 2 darkest colour
} sbe_minimap_t;

typedef struct sbarelem_s sbarelem_t;

struct sbarelem_s
{
    sbarelemtype_t type;
    int x, y;
    int alignment;
    int alignment_original; // as read; the alternative HUD's builder sets 0
    sbarcondition_t *conditions; // growable array or null
    sbarelem_t *children;        // growable array or null
    bool visible;
    int width, height;
    const byte *tranmap;
    int translation;  // colorrange_t
    int numbercolor;  // colorrange_t, chosen at each update
    union
    {
        void *data;
        sbe_graphic_t *graphic;
        sbe_animation_t *animation;
        sbe_face_t *face;
        crop_t *facebackground;
        sbe_number_t *number;
        sbe_widget_t *widget;
        sbe_list_t *list;
        sbe_string_t *string;
        sbe_minimap_t *minimap;
    } subtype;
};

typedef struct
{
    int height;
    bool fullscreenrender;
    char *fillflat;
    sbarelem_t *children; // growable array, possibly null (empty)
    char *name;
} statusbar_t;

typedef struct sbardef_s
{
    statusbar_t *statusbars; // growable array
} sbardef_t;

// The definition in use, set at start-up; null when none was read.
extern sbardef_t *sbardef;

// Reads "SBARDEF" (and for 1.0.x "SBHUDDEF"); null when there is no usable
// definition.  Fills numberfonts and hudfonts.
sbardef_t *ST_ParseSbarDef(void);
// A zeroed per-type record of size bytes made the element's own (freed
// with it); running out of memory is fatal.
void *ST_NewElemRecord(sbarelem_t *elem, size_t size);
template <typename T> T *ST_NewRecord(sbarelem_t *elem)
{
    return static_cast<T *>(ST_NewElemRecord(elem, sizeof(T)));
}
// Reads one element body of the type into elem (zeroed by the caller);
// false when the body is refused.
bool ParseSbarElemType(const json_t *json, sbarelemtype_t type, sbarelem_t *elem);
crop_t ParseCrop(const json_t *json);

// Test and fuzzing support: frees a definition and empties the font lists.
void ST_FreeSbarDef(sbardef_t *def);
void ST_FreeFonts(void);
// Frees what an element owns (conditions, children, record), not the
// element itself.
void ST_FreeElem(sbarelem_t *elem);
