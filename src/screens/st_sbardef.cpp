// Reader of the status bar definition lump "SBARDEF" (type "statusbar", up
// to version 1.2.0) into the records of st_sbardef.h: its number and HUD
// fonts, its bars and their element trees.  A 1.0.x definition takes its
// HUD widgets from "SBHUDDEF" (type "hud"), merged into every bar.
// Malformed parts below the root are skipped silently; durations and scales
// that do not fit an int are held at its limits.

#include "screens/st_sbardef.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

// Nothing below assigns this pointer: ST_ParseSbarDef hands its result to the caller. The fonts
// take another way, straight into the shared numberfonts and hudfonts arrays, which freeing a
// definition leaves alone.
sbardef_t *sbardef;

// The position of a name is its sbarelemtype_t value, so the order must match the enum. It is also
// the order in which ParseSbarElem looks for a type key.
const char *const sbe_names[SBE_MAX] = {
    "canvas", "graphic", "animation", "face", "facebackground", "number",
    "percent", "component", "carousel", "list", "string", "minimap",
};

// WidgetType returns the position of a name as the widget's type, so the empty slots have to stay
// for "powerup_timers" to keep number 32.
const char *const sbw_names[SBW_MAX] = {
    "stat_totals", "time", "coordinates", "fps_counter", "render_stats", "command_history", "speedometer",
    "message", "announce_level_title", "chat", "level_title",
    // 11 .. 31 empty
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "powerup_timers",
};

namespace
{

// The lump being read and the path of the part being read in it, from
// the lump's top, for the line naming a value held.
const char *parsing = "SBARDEF";
std::string reading_path;

// A step down the path while a part is read: a member, or an element of
// the array of that member.
struct PathStep
{
    // Taken before either constructor's body appends to the path, so it is the length to go back
    // to.
    size_t length = reading_path.size();
    explicit PathStep(const char *key)
    {
        reading_path.append(".").append(key);
    }
    // Steps nest with the parsing calls: the crop of a graphic that is the third child of the
    // first bar is read at "data.statusbars[0].children[2].graphic.crop".
    PathStep(const char *key, uint64_t index)
    {
        reading_path.append(".").append(key).append("[").append(std::to_string(index)).append("]");
    }
    // A copy would cut the path a second time when it went out of scope, so a step stays the one
    // local of the block it describes.
    PathStep(const PathStep &) = delete;
    PathStep &operator=(const PathStep &) = delete;
    ~PathStep()
    {
        // Cuts off this step and whatever followed it, on early returns and "continue" as well.
        // Steps have to end in the reverse of the order they began in, which named locals give; an
        // unnamed temporary would end at once.
        reading_path.resize(length);
    }
};

js_place_t Here()
{
    return {parsing, reading_path.c_str()};
}

// The lump opened: its path starts again at its data.
void StartReading(const char *lump)
{
    parsing = lump;
    reading_path = "data";
}

// A number times a factor, truncated towards zero and held within int.
int ScaledToInt(double value, double factor)
{
    const double scaled = value * factor;
    // NaN must be caught first: it compares false with both limits and would reach the cast, which
    // is undefined for it.
    if (std::isnan(scaled))
    {
        return 0;
    }
    // Both limits are exact as doubles, and a value at or beyond one returns here, so the final
    // cast only sees values that an int can hold.
    if (scaled >= (double)std::numeric_limits<int>::max())
    {
        return std::numeric_limits<int>::max();
    }
    if (scaled <= (double)std::numeric_limits<int>::min())
    {
        return std::numeric_limits<int>::min();
    }
    return (int)scaled;
}

// Seconds of a JSON number as tics.
int SecondsToTics(const json_t *value)
{
    // 35 tics make a second and the fraction is dropped: 0.5 seconds is 17.5 and gives 17, and
    // anything under 1/35 of a second gives 0.
    return ScaledToInt(JS_GetNumber(value), 35.0);
}

// A boolean member: false when missing or not a boolean.
bool BoolMember(const json_t *json, const char *key)
{
    const json_t *value = JS_GetObject(json, key);
    return JS_IsBoolean(value) && JS_GetBoolean(value);
}

// A missing text stays a null pointer, which free() accepts later. Otherwise the copy belongs to
// the record it is put in and outlives the closing of the lump.
char *CopyString(const char *text)
{
    return text != nullptr ? M_StringDuplicate(text) : nullptr;
}

// Declared ahead because an element's contents and its array of children free each other in turn,
// down the tree.
void FreeElemContents(sbarelem_t *elem);

// The elements lie in the array by value, so each one's contents go first and the block that holds
// them goes once at the end.
void FreeElemArray(sbarelem_t *&children)
{
    for (int i = 0; i < array_size(children); i++)
    {
        FreeElemContents(&children[i]);
    }
    array_free(children);
}

// Also clears up an element whose parsing stopped half way. Its body record may then still be
// null, hence the test in each case, while conditions and children may already be there.
void FreeElemContents(sbarelem_t *elem)
{
    for (int i = 0; i < array_size(elem->conditions); i++)
    {
        free(elem->conditions[i].param_string);
    }
    array_free(elem->conditions);
    FreeElemArray(elem->children);

    switch (elem->type)
    {
    case SBE_GRAPHIC:
        if (elem->subtype.graphic)
        {
            free(elem->subtype.graphic->patch_name);
        }
        break;
    case SBE_ANIMATION:
        if (elem->subtype.animation)
        {
            for (int i = 0; i < array_size(elem->subtype.animation->frames); i++)
            {
                free(elem->subtype.animation->frames[i].lump_name);
            }
            array_free(elem->subtype.animation->frames);
        }
        break;
    case SBE_COMPONENT:
        if (elem->subtype.widget)
        {
            // The widget's fonts are not freed with it: they point into the shared hudfonts array.
            // Of the lines only the array is released, not the strings they refer to.
            array_free(elem->subtype.widget->lines);
        }
        break;
    case SBE_STRING:
        if (elem->subtype.string)
        {
            // Freed whatever the string's type is, so anything stored here has to come from the
            // heap. The parser fills it for SBS_CUSTOM alone, with a copy of its own.
            free(const_cast<char *>(elem->subtype.string->line.string));
        }
        break;
    default:
        break;
    }
    // The typed pointers and "data" name the same allocation, so this one call releases the record
    // of every type, including those with no case above.
    free(elem->subtype.data);
    elem->subtype.data = nullptr;
}

// Case matters here, and the first of two fonts with one name wins. The pointer leads into the
// array itself and so holds only while the array does not move.
numberfont_t *FindNumberFont(const char *name)
{
    for (int i = 0; i < array_size(numberfonts); i++)
    {
        if (std::strcmp(numberfonts[i].name, name) == 0)
        {
            return &numberfonts[i];
        }
    }
    return nullptr;
}

// Fonts from SBARDEF come before those merged from SBHUDDEF, so an SBHUDDEF element naming a font
// both lumps define gets the SBARDEF one.
hudfont_t *FindHUDFont(const char *name)
{
    for (int i = 0; i < array_size(hudfonts); i++)
    {
        if (std::strcmp(hudfonts[i].name, name) == 0)
        {
            return &hudfonts[i];
        }
    }
    return nullptr;
}

// Unlike font and translation names, widget names match in any case. The null test keeps the empty
// slots of the table away from strcasecmp.
int WidgetType(const char *name)
{
    for (int i = 0; i < SBW_MAX; i++)
    {
        if (sbw_names[i] != nullptr && strcasecmp(sbw_names[i], name) == 0)
        {
            return i;
        }
    }
    return -1;
}

// The result is an index into crdefs, whose end is marked by a null name. A missing or unknown
// name gives CR_NONE and does not reject the element.
int TranslationOf(const char *name)
{
    if (name != nullptr)
    {
        for (int i = 0; crdefs[i].name != nullptr; i++)
        {
            if (std::strcmp(crdefs[i].name, name) == 0)
            {
                return i;
            }
        }
    }
    return CR_NONE;
}

// An element object: its body under the first type key, in table order,
// whose value is an object.
bool ParseSbarElem(const json_t *json, sbarelem_t *out)
{
    for (int type = 0; type < SBE_MAX; type++)
    {
        const json_t *body = JS_GetObject(json, sbe_names[type]);
        // A key whose value is not an object is passed over, but the first object found decides:
        // with both "canvas" and "graphic" present the canvas is read, and if it is malformed the
        // graphic is not tried.
        if (!JS_IsObject(body))
        {
            continue;
        }
        *out = {};
        const PathStep step(sbe_names[type]);
        if (ParseSbarElemType(body, (sbarelemtype_t)type, out))
        {
            return true;
        }
        // The parser returns false without tidying up, so the conditions, children and body
        // gathered until then are released here.
        FreeElemContents(out);
        return false;
    }
    return false;
}

void ParseElemArray(const json_t *array, sbarelem_t *&children)
{
    json_iter_t iter = JS_ArrayIterator(array);
    while (const json_t *item = JS_IterNext(&iter))
    {
        // The iterator has already moved past the item it returned, so one is taken off to name
        // the first item [0].
        const PathStep step("children", iter.index - 1);
        sbarelem_t elem;
        if (ParseSbarElem(item, &elem))
        {
            // The bitwise copy in the array takes over everything the element owns, so the local
            // must not be freed. Rejected items leave no gap: positions in the array can be lower
            // than those in the path.
            array_push(children, elem);
        }
    }
}

void ParseHUDFonts(const json_t *data)
{
    json_iter_t iter = JS_ArrayIterator(JS_GetObject(data, "hudfonts"));
    while (const json_t *item = JS_IterNext(&iter))
    {
        const PathStep step("hudfonts", iter.index - 1);
        hudfont_t font = {};
        if (ParseHUDFont(item, &font, Here()))
        {
            array_push(hudfonts, font);
        }
    }
}

// After hudfonts moved, elements read before point into the old block:
// re-point them at the same fonts in the new one.
void RebaseHUDFont(hudfont_t *&font, uintptr_t old_base, int count)
{
    if (font == nullptr)
    {
        return;
    }
    // The old block may be gone by now, so the pointer is only compared as a number and never
    // followed.
    const uintptr_t p = reinterpret_cast<uintptr_t>(font);
    // Pointers outside the old block are left as they are.
    if (p >= old_base && p < old_base + (uintptr_t)count * sizeof(hudfont_t))
    {
        // Growing the array keeps its order, so the byte offset divided by the record size gives
        // the same font's index in the new block.
        font = &hudfonts[(p - old_base) / sizeof(hudfont_t)];
    }
}

void RebaseHUDFonts(sbarelem_t *children, uintptr_t old_base, int count)
{
    for (int i = 0; i < array_size(children); i++)
    {
        sbarelem_t *elem = &children[i];
        // Components and strings are the two element types that keep pointers into hudfonts; the
        // children of every type are still walked.
        if (elem->type == SBE_COMPONENT && elem->subtype.widget)
        {
            RebaseHUDFont(elem->subtype.widget->default_font, old_base, count);
            RebaseHUDFont(elem->subtype.widget->font, old_base, count);
        }
        else if (elem->type == SBE_STRING && elem->subtype.string)
        {
            RebaseHUDFont(elem->subtype.string->font, old_base, count);
        }
        RebaseHUDFonts(elem->children, old_base, count);
    }
}

// Appends the elements of one SBHUDDEF list to a bar, each moved down by dy.
void MergeHUDElements(const json_t *data, const char *key, statusbar_t *bar, int64_t dy)
{
    json_iter_t iter = JS_ArrayIterator(JS_GetObject(data, key));
    while (const json_t *item = JS_IterNext(&iter))
    {
        const PathStep step(key, iter.index - 1);
        sbarelem_t elem;
        if (ParseSbarElem(item, &elem))
        {
            // The sum is made in 64 bits, as a y near the limits of int would overflow when moved.
            // The cast then keeps the low 32 bits.
            elem.y = (int)(uint32_t)((int64_t)elem.y + dy);
            array_push(bar->children, elem);
        }
    }
}

// The 1.0.x merge; false when SBHUDDEF cannot be opened.
bool MergeSbarHudDef(sbardef_t *def)
{
    const json_t *json = JS_Open("SBHUDDEF", "hud", {1, 0, 0});
    StartReading("SBHUDDEF");
    if (json == nullptr)
    {
        return false;
    }
    const json_t *data = JS_GetObject(json, "data");

    // Noted before any font is added, since a push can move the array and the bars already read
    // hold pointers into it.
    const uintptr_t old_base = reinterpret_cast<uintptr_t>(hudfonts);
    const int old_count = array_size(hudfonts);
    // Has to come before the elements are merged: they look their fonts up by name and so get
    // pointers into the array at its final place.
    ParseHUDFonts(data);
    if (reinterpret_cast<uintptr_t>(hudfonts) != old_base && old_count > 0)
    {
        for (int i = 0; i < array_size(def->statusbars); i++)
        {
            RebaseHUDFonts(def->statusbars[i].children, old_base, old_count);
        }
    }

    for (int i = 0; i < array_size(def->statusbars); i++)
    {
        statusbar_t *bar = &def->statusbars[i];
        // Both lists are shifted into the bar's own coordinates. In a bar 32 rows high that is not
        // rendered full screen, these move by 32 - 200 = -168, so y 190 becomes 22; a full-screen
        // bar takes them unchanged.
        MergeHUDElements(data, "fullscreen_components", bar,
                         bar->fullscreenrender ? 0 : (int64_t)bar->height - 200);
        // The opposite case: these stay put in an ordinary bar and go down by 200 in a full-screen
        // one, so y -10 becomes 190. Every bar parses the lists anew and owns its elements,
        // sharing none with the others.
        MergeHUDElements(data, "components", bar, bar->fullscreenrender ? 200 : 0);
    }
    JS_Close("SBHUDDEF");
    return true;
}

bool ParseStatusBar(const json_t *json, statusbar_t *bar)
{
    const json_t *height = JS_GetObject(json, "height");
    const json_t *fullscreen = JS_GetObject(json, "fullscreenrender");
    // Checked before the bar is touched or anything is allocated, so a rejected bar leaves nothing
    // to free.
    if (!JS_IsNumber(height) || !JS_IsBoolean(fullscreen))
    {
        return false;
    }
    *bar = {};
    bar->height = JS_GetIntegerIn(json, "height", INT_MIN, INT_MAX, Here());
    bar->fullscreenrender = JS_GetBoolean(fullscreen) != 0;
    bar->fillflat = CopyString(JS_GetStringValue(json, "fillflat"));
    bar->name = CopyString(JS_GetStringValue(json, "name"));
    ParseElemArray(JS_GetObject(json, "children"), bar->children);
    return true;
}

} // namespace

// A missing crop, or one that is not an object, gives all zeros and does not reject the element.
crop_t ParseCrop(const json_t *json)
{
    crop_t crop = {};
    if (!JS_IsObject(json))
    {
        return crop;
    }
    const PathStep step("crop");
    const js_place_t place = Here();
    crop.left = JS_GetIntegerIn(json, "left", INT_MIN, INT_MAX, place);
    crop.top = JS_GetIntegerIn(json, "top", INT_MIN, INT_MAX, place);
    crop.width = JS_GetIntegerIn(json, "width", INT_MIN, INT_MAX, place);
    crop.height = JS_GetIntegerIn(json, "height", INT_MIN, INT_MAX, place);
    crop.center = BoolMember(json, "center") ? 1 : 0;
    return crop;
}

// Fills an element the caller has zeroed. On false it may hold conditions, children or a body,
// which the caller must release with FreeElemContents.
bool ParseSbarElemType(const json_t *json, sbarelemtype_t type, sbarelem_t *elem)
{
    const json_t *x = JS_GetObject(json, "x");
    const json_t *y = JS_GetObject(json, "y");
    const json_t *alignment = JS_GetObject(json, "alignment");
    if (!JS_IsNumber(x) || !JS_IsNumber(y) || !JS_IsNumber(alignment))
    {
        return false;
    }
    elem->type = type;
    const js_place_t place = Here();
    elem->x = JS_GetIntegerIn(json, "x", INT_MIN, INT_MAX, place);
    elem->y = JS_GetIntegerIn(json, "y", INT_MIN, INT_MAX, place);
    elem->alignment = JS_GetIntegerIn(json, "alignment", INT_MIN, INT_MAX, place);
    elem->alignment_original = elem->alignment;

    if (BoolMember(json, "translucency"))
    {
        elem->tranmap = main_tranmap;
    }
    // Read after "translucency", so a usable named map replaces the main one.
    const char *tranmap_name = JS_GetStringValue(json, "tranmap");
    if (tranmap_name != nullptr)
    {
        const int lump = W_GetNumForName(tranmap_name);
        // The table needs one byte for each pair of 256 colours. If it is too short the element
        // keeps what it had: main_tranmap when "translucency" is true, otherwise no map.
        if (W_LumpLength(lump) < 256 * 256)
        {
            I_Printf(PRINT_WARNING, "SBARDEF: translucency map %.8s is shorter than 65536 bytes, not used",
                     tranmap_name);
        }
        else
        {
            elem->tranmap = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
        }
    }
    elem->translation = TranslationOf(JS_GetStringValue(json, "translation"));
    elem->numbercolor = CR_NONE;

    json_iter_t iter = JS_ArrayIterator(JS_GetObject(json, "conditions"));
    while (const json_t *item = JS_IterNext(&iter))
    {
        const json_t *condition = JS_GetObject(item, "condition");
        // An entry without a numeric condition is dropped alone; the element stays, with its
        // remaining conditions.
        if (!JS_IsNumber(condition))
        {
            continue;
        }
        sbarcondition_t c = {};
        const PathStep step("conditions", iter.index - 1);
        const js_place_t at = Here();
        c.condition = JS_GetIntegerIn(item, "condition", INT_MIN, INT_MAX, at);
        c.param = JS_GetIntegerIn(item, "param", INT_MIN, INT_MAX, at);
        c.param2 = JS_GetIntegerIn(item, "param2", INT_MIN, INT_MAX, at);
        c.param_string = CopyString(JS_GetStringValue(item, "param_string"));
        array_push(elem->conditions, c);
    }
    // Any type may have children, and they are read before the body, so a fault in the body below
    // discards the whole subtree.
    ParseElemArray(JS_GetObject(json, "children"), elem->children);

    switch (type)
    {
    case SBE_CANVAS:
    case SBE_CAROUSEL:
        break;

    case SBE_GRAPHIC:
    {
        const char *patch = JS_GetStringValue(json, "patch");
        if (patch == nullptr)
        {
            return false;
        }
        sbe_graphic_t *graphic = ST_NewRecord<sbe_graphic_t>(elem);
        graphic->patch_name = M_StringDuplicate(patch);
        graphic->crop = ParseCrop(JS_GetObject(json, "crop"));
        break;
    }

    case SBE_ANIMATION:
    {
        sbe_animation_t *animation = ST_NewRecord<sbe_animation_t>(elem);
        json_iter_t frames = JS_ArrayIterator(JS_GetObject(json, "frames"));
        while (const json_t *item = JS_IterNext(&frames))
        {
            const char *lump = JS_GetStringValue(item, "lump");
            const json_t *duration = JS_GetObject(item, "duration");
            // A bad frame is skipped and the others close up. An animation left with no frames is
            // still accepted.
            if (lump == nullptr || !JS_IsNumber(duration))
            {
                continue;
            }
            sbarframe_t frame = {M_StringDuplicate(lump), nullptr, SecondsToTics(duration)};
            array_push(animation->frames, frame);
        }
        break;
    }

    case SBE_FACE:
        ST_NewRecord<sbe_face_t>(elem)->crop = ParseCrop(JS_GetObject(json, "crop"));
        break;

    case SBE_FACEBACKGROUND:
        *ST_NewRecord<crop_t>(elem) = ParseCrop(JS_GetObject(json, "crop"));
        break;

    case SBE_NUMBER:
    case SBE_PERCENT:
    {
        const char *font = JS_GetStringValue(json, "font");
        const json_t *number_type = JS_GetObject(json, "type");
        const json_t *param = JS_GetObject(json, "param");
        const json_t *maxlength = JS_GetObject(json, "maxlength");
        if (font == nullptr || !JS_IsNumber(number_type) || !JS_IsNumber(param) || !JS_IsNumber(maxlength))
        {
            return false;
        }
        sbe_number_t *number = ST_NewRecord<sbe_number_t>(elem);
        // An unknown font name leaves a null pointer here, and the element is kept; only a missing
        // name rejects it.
        number->font = FindNumberFont(font);
        number->type = JS_GetIntegerIn(json, "type", INT_MIN, INT_MAX, place);
        number->param = JS_GetIntegerIn(json, "param", INT_MIN, INT_MAX, place);
        number->maxlength = JS_GetIntegerIn(json, "maxlength", INT_MIN, INT_MAX, place);
        break;
    }

    case SBE_COMPONENT:
    {
        const char *font = JS_GetStringValue(json, "font");
        const char *widget_type = JS_GetStringValue(json, "type");
        if (font == nullptr || widget_type == nullptr)
        {
            return false;
        }
        const int kind = WidgetType(widget_type);
        // A widget type not in the table rejects the element together with its children.
        if (kind < 0)
        {
            return false;
        }
        sbe_widget_t *widget = ST_NewRecord<sbe_widget_t>(elem);
        widget->type = kind;
        widget->default_font = FindHUDFont(font);
        widget->font = widget->default_font;
        if (kind == SBW_STAT_TOTALS || kind == SBW_COORDINATES)
        {
            widget->vertical = BoolMember(json, "vertical");
        }
        if (kind == SBW_MESSAGE || kind == SBW_ANNOUNCE_LEVEL_TITLE)
        {
            const json_t *duration = JS_GetObject(json, "duration");
            // Without a numeric duration the widget is kept, with 0 tics.
            widget->duration = JS_IsNumber(duration) ? SecondsToTics(duration) : 0;
        }
        break;
    }

    case SBE_LIST:
    {
        sbe_list_t *list = ST_NewRecord<sbe_list_t>(elem);
        list->horizontal = BoolMember(json, "horizontal");
        list->spacing = JS_GetIntegerIn(json, "spacing", INT_MIN, INT_MAX, place);
        break;
    }

    case SBE_STRING:
    {
        const char *font = JS_GetStringValue(json, "font");
        if (font == nullptr)
        {
            return false;
        }
        sbe_string_t *string = ST_NewRecord<sbe_string_t>(elem);
        string->font = FindHUDFont(font);
        string->type = JS_GetIntegerIn(json, "type", INT_MIN, INT_MAX, place);
        if (string->type == SBS_CUSTOM)
        {
            // Null when the definition gives no "data"; the element is kept all the same.
            string->line.string = CopyString(JS_GetStringValue(json, "data"));
        }
        break;
    }

    case SBE_MINIMAP:
    {
        sbe_minimap_t *minimap = ST_NewRecord<sbe_minimap_t>(elem);
        minimap->width = JS_GetIntegerIn(json, "width", INT_MIN, INT_MAX, place);
        minimap->height = JS_GetIntegerIn(json, "height", INT_MIN, INT_MAX, place);
        // Stored in units of 1/1024, so a scale of 1.5 becomes 1536.
        minimap->scale = ScaledToInt(JS_GetNumberValue(json, "scale"), 1024.0);
        // Covers more than a literal zero: 0.0005 times 1024 is 0.512, which truncates to 0 and so
        // also becomes 1024, a scale of one.
        if (minimap->scale == 0)
        {
            minimap->scale = 1024;
        }
        minimap->background = JS_GetIntegerIn(json, "background", INT_MIN, INT_MAX, place);
        break;
    }

    default:
        return false;
    }
    return true;
}

// A definition being read; a fatal error in the middle of it (a damaged
// lump it names) leaves it here, reachable, to be freed by the next read.
static sbardef_t *reading;

sbardef_t *ST_ParseSbarDef(void)
{
    // Normally null, and then this does nothing. The pointer is cleared straight after, so the
    // same definition cannot be freed twice.
    ST_FreeSbarDef(reading);
    reading = nullptr;
    const json_t *json = JS_Open("SBARDEF", "statusbar", {1, 2, 0});
    StartReading("SBARDEF");
    if (json == nullptr)
    {
        return nullptr;
    }

    int major = 0, minor = 0, revision = 0;
    const char *version = JS_GetStringValue(json, "version");
    if (version != nullptr)
    {
        // Parts that the text lacks stay 0: "1.1" counts as 1.1.0 and is refused below, and a
        // definition with no version is 0.0.0, which merges no SBHUDDEF.
        std::sscanf(version, "%d.%d.%d", &major, &minor, &revision);
    }
    if (major == 1 && minor == 1 && revision == 0)
    {
        I_ErrorInternal("ST_ParseSbarDef", "SBARDEF v1.1.0 is not supported.");
    }
    const bool merge_hud = major == 1 && minor <= 0;

    const json_t *data = JS_GetObject(json, "data");
    if (!JS_IsObject(data))
    {
        I_Printf(PRINT_ERROR, "SBARDEF: no data");
        JS_Close("SBARDEF");
        return nullptr;
    }

    // Both kinds of fonts are read before the bars, because elements turn font names into pointers
    // as they are parsed: a later font would not be found, and a growing array would move under
    // those pointers.
    json_iter_t iter = JS_ArrayIterator(JS_GetObject(data, "numberfonts"));
    while (const json_t *item = JS_IterNext(&iter))
    {
        const PathStep step("numberfonts", iter.index - 1);
        numberfont_t font = {};
        if (ParseNumberFont(item, &font, Here()))
        {
            array_push(numberfonts, font);
        }
    }
    ParseHUDFonts(data);

    // Zeroed memory gives the list of bars its empty start.
    sbardef_t *def = static_cast<sbardef_t *>(calloc(1, sizeof(sbardef_t)));
    if (def == nullptr)
    {
        I_ErrorRefused("out of memory");
    }
    // Set before the first bar is parsed, so the bars already added can be reached if a later one
    // ends in a fatal error.
    reading = def;
    iter = JS_ArrayIterator(JS_GetObject(data, "statusbars"));
    while (const json_t *item = JS_IterNext(&iter))
    {
        const PathStep step("statusbars", iter.index - 1);
        statusbar_t bar;
        if (ParseStatusBar(item, &bar))
        {
            array_push(def->statusbars, bar);
        }
    }
    JS_Close("SBARDEF");

    // Still registered in "reading" during the merge, which parses more elements and can be cut
    // short in the same way.
    const bool merged = !merge_hud || MergeSbarHudDef(def);
    // Ownership leaves "reading" here, before the definition is either freed or returned;
    // otherwise the next read would free it again.
    reading = nullptr;
    if (!merged)
    {
        ST_FreeSbarDef(def);
        return nullptr;
    }
    // The caller owns the result and releases it with ST_FreeSbarDef.
    return def;
}

// The record comes zeroed, so members the parser does not set read as 0, false or null. It is
// attached to the element at once, where FreeElemContents finds it; a second call on the same
// element would lose the first record.
void *ST_NewElemRecord(sbarelem_t *elem, size_t size)
{
    void *record = calloc(1, size);
    if (record == nullptr)
    {
        I_ErrorRefused("out of memory");
    }
    elem->subtype.data = record;
    return record;
}

// Releases what the element owns but not the element itself, which usually lies inside its
// parent's array.
void ST_FreeElem(sbarelem_t *elem)
{
    FreeElemContents(elem);
}

// Accepts null. The bars lie in the definition's array by value, so their trees and strings go
// first, then the array, then the definition.
void ST_FreeSbarDef(sbardef_t *def)
{
    if (def == nullptr)
    {
        return;
    }
    for (int i = 0; i < array_size(def->statusbars); i++)
    {
        statusbar_t *bar = &def->statusbars[i];
        FreeElemArray(bar->children);
        free(bar->fillflat);
        free(bar->name);
    }
    array_free(def->statusbars);
    free(def);
}
