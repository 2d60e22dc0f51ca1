// The alternative HUD's settings: the record keshud, its table of 360 keys
// (keshud_<item>_<field>) with their defaults and limits, the installing of
// the defaults and the reader of the "KESHUD" lump, one "key value" line at
// a time.  Every line the reader cannot use is ignored silently: a data
// file can only move items within the limits, never break the record.

#include "screens/st_keshud.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

// Ties each text key to an int or string field of one global record, so that defaults and a data
// lump can write through the same table. The table fills itself during static initialization, each
// row holding the address of its field and the range it accepts. The defaults have to be installed
// before the lump is read, because installing overwrites the numbers whatever they hold. The lump
// reader cuts the data into lines and hands each to the option parser, which finds the row through
// hash chains built on first use, checks kind and range, and stores the value through the row's
// pointer.
keshud_t keshud;
int keshud_weapheight;
int keshud_viewoffset;

// The extra last row keeps a null name, which is where ST_KeshudInstallDefaults stops. Rows double
// as hash buckets, so one row can carry its own setting and the head of an unrelated chain.
default_t keshud_defaults[NUMKESHUDDEFAULTS + 1];

namespace
{

// Storage of the composed key names.
char row_names[NUMKESHUDDEFAULTS][48];
// Next free row while the table is being built. The calls in BuildRows must add up to exactly
// NUMKESHUDDEFAULTS: one more would run past row_names, one fewer would leave BuildChains hashing
// a null name.
int row_count;

struct Limits
{
    int min, max;
};

// Limits of a field by its name; the stacks' and patch slots' x start at 0,
// the text widgets' y at -1.
Limits FieldLimits(const char *item, const char *field, bool widget)
{
    // Made a std::string so that the == tests below compare text; on the bare pointer they would
    // compare addresses.
    const std::string f = field;
    if (f == "x")
    {
        // The prefix covers stack1 to stack8 and patch1 to patch8. They refuse -1, so
        // "keshud_stack1_x -1" is ignored and x stays 2, while "keshud_ammo_x -1" is accepted and
        // leaves the ammo number out.
        const bool from_zero = std::strncmp(item, "stack", 5) == 0 || std::strncmp(item, "patch", 5) == 0;
        return {from_zero ? 0 : -1, 320};
    }
    if (f == "y")
    {
        return {widget ? -1 : 0, 200};
    }
    if (f == "wide")
    {
        return {-2, 2};
    }
    if (f == "align" || f == "vlign")
    {
        return {-1, 1};
    }
    if (f == "xstep" || f == "ystep")
    {
        return {0, 64};
    }
    if (f == "ups")
    {
        return {10, 10000};
    }
    if (f == "stack")
    {
        return {1, 8};
    }
    if (f == "order")
    {
        return {0, 64};
    }
    if (f == "sx")
    {
        return {0, 319};
    }
    if (f == "sy")
    {
        return {0, 31};
    }
    if (f == "sw")
    {
        return {1, 320};
    }
    if (f == "sh")
    {
        return {1, 32};
    }
    if (f == "w" || f == "h")
    {
        return {32, 96};
    }
    // big, bg, hide, ml, defx, resize, undmess
    return {0, 1};
}

// Claims the next row, clears it and names it; the caller fills in the variable, default and
// limits. The name is copied into row_names because the row keeps the pointer, and callers may
// compose the name in a local buffer.
default_t *NewRow(const char *name)
{
    default_t *row = &keshud_defaults[row_count];
    std::snprintf(row_names[row_count], sizeof(row_names[0]), "%s", name);
    row_count++;
    *row = {};
    row->name = row_names[row_count - 1];
    row->kind = CFG_NUMBER;
    row->screen = SETUP_SCREEN_NONE;
    return row;
}

// Item "ammo" with field "x" becomes keshud_ammo_x with limits -1 .. 320. A field name that
// FieldLimits does not list falls through to 0 .. 1, so a new kind of field needs its own case
// there.
void Num(const char *item, const char *field, int *variable, int default_value, bool widget = false)
{
    char name[48];
    std::snprintf(name, sizeof(name), "keshud_%s_%s", item, field);
    default_t *row = NewRow(name);
    const Limits limits = FieldLimits(item, field, widget);
    row->variable.i = variable;
    row->default_value.i = default_value;
    row->min_value = limits.min;
    row->max_value = limits.max;
}

// For keys outside the item and field pattern: the caller gives the limits, since there is no
// field name to derive them from.
void Top(const char *name, int *variable, int default_value, int min_value, int max_value)
{
    default_t *row = NewRow(name);
    row->variable.i = variable;
    row->default_value.i = default_value;
    row->min_value = min_value;
    row->max_value = max_value;
}

void NumSpec(const char *item, keshud_numspec_t *s, int x, int y, int wide, int align)
{
    Num(item, "x", &s->x, x);
    Num(item, "y", &s->y, y);
    Num(item, "wide", &s->wide, wide);
    Num(item, "align", &s->align, align);
}

void PicSpec(const char *item, keshud_picspec_t *s, int x, int y, int wide, int align, int vlign)
{
    Num(item, "x", &s->x, x);
    Num(item, "y", &s->y, y);
    Num(item, "wide", &s->wide, wide);
    Num(item, "align", &s->align, align);
    Num(item, "vlign", &s->vlign, vlign);
}

void BarSpec(const char *item, keshud_barspec_t *s, int x, int y, int wide, int align, int vlign, int xstep,
             int ystep, int ups)
{
    Num(item, "x", &s->x, x);
    Num(item, "y", &s->y, y);
    Num(item, "wide", &s->wide, wide);
    Num(item, "align", &s->align, align);
    Num(item, "vlign", &s->vlign, vlign);
    Num(item, "xstep", &s->xstep, xstep);
    Num(item, "ystep", &s->ystep, ystep);
    Num(item, "ups", &s->ups, ups);
}

void Pos(const char *item, keshud_pos_t *s, int x, int y, int wide)
{
    Num(item, "x", &s->x, x);
    Num(item, "y", &s->y, y);
    Num(item, "wide", &s->wide, wide);
}

// A text widget's x, y, wide, align and stack; the order row is added by the
// caller where the item has one (the message item has none).
void Widget(const char *item, keshud_widgetspec_t *s, int x, int y, int wide, int align, int stack)
{
    Num(item, "x", &s->x, x, true);
    Num(item, "y", &s->y, y, true);
    Num(item, "wide", &s->wide, wide, true);
    Num(item, "align", &s->align, align, true);
    Num(item, "stack", &s->stack, stack, true);
}

void WidgetWithOrder(const char *item, keshud_widgetspec_t *s, int x, int y, int wide, int align, int stack,
                     int order)
{
    Widget(item, s, x, y, wide, align, stack);
    Num(item, "order", &s->order, order, true);
}

// Stores addresses and defaults but no values: the fields of keshud stay as they are until
// ST_KeshudInstallDefaults runs. The loops can reuse one item buffer because each key is copied
// when its row is made.
void BuildRows(void)
{
    row_count = 0;
    keshud_t &k = keshud;
    char item[32];

    NumSpec("ammo", &k.ammo, 44, 171, -1, 1);
    PicSpec("ammoicon", &k.ammoicon, -1, 0, 0, -1, 1);
    Num("ammoicon", "big", &k.ammoicon_big, 0);
    BarSpec("ammobar", &k.ammobar, -1, 0, 0, -1, -1, 0, 0, 100);
    Num("ammobar", "resize", &k.ammobar_resize, 0);
    PicSpec("weaponicon", &k.weaponicon, -1, 0, 0, -1, 1);
    NumSpec("health", &k.health, 90, 171, -1, 1);
    PicSpec("healthicon", &k.healthicon, -1, 0, 0, -1, 1);
    BarSpec("healthbar", &k.healthbar, -1, 0, 0, -1, -1, 0, 0, 100);
    // Slot 1 starts left out (x -1). Slots 2 to 5 form the upper row at y 172 and 6 to 9 the lower
    // one at 182, 8 pixels apart.
    static const int arms[9][2] = {{-1, 0},    {111, 172}, {119, 172}, {127, 172}, {135, 172},
                                   {111, 182}, {119, 182}, {127, 182}, {135, 182}};
    for (int i = 0; i < 9; i++)
    {
        std::snprintf(item, sizeof(item), "arms%d", i + 1);
        Pos(item, &k.arms[i], arms[i][0], arms[i][1], i == 0 ? 0 : -1);
    }
    NumSpec("frags", &k.frags, 160, 171, 0, 0);
    Pos("face", &k.face, -1, 168, 0);
    Num("face", "bg", &k.face_bg, 1);
    NumSpec("armor", &k.armor, 221, 171, 1, 1);
    Num("armor", "hide", &k.armor_hide, 0);
    PicSpec("armoricon", &k.armoricon, -1, 0, 0, -1, 1);
    BarSpec("armorbar", &k.armorbar, -1, 0, 0, -1, -1, 0, 0, 100);
    for (int i = 0; i < 3; i++)
    {
        std::snprintf(item, sizeof(item), "key%d", i);
        Pos(item, &k.key[i], 239, 171 + 10 * i, 1);
    }
    // Lines are 6 pixels apart, but types 2 and 3 swap places: type 3 is at 185, above type 2 at
    // 191. The maximum counts share these heights so that both columns line up.
    static const int ammo_y[4] = {173, 179, 191, 185};
    for (int i = 0; i < 4; i++)
    {
        std::snprintf(item, sizeof(item), "ammo%d", i);
        NumSpec(item, &k.ammocount[i], 288, ammo_y[i], 1, 1);
    }
    for (int i = 0; i < 4; i++)
    {
        std::snprintf(item, sizeof(item), "maxammo%d", i);
        NumSpec(item, &k.maxammocount[i], 314, ammo_y[i], 1, 1);
    }
    Pos("carousel", &k.carousel, 0, 18, -1);

    // With x and y both -1 a widget goes by its last two numbers, stack and order. Stack 3 thus
    // holds title, sts and time at ranks 0, 1 and 2; rate, speed and secret have real positions
    // instead.
    WidgetWithOrder("time", &k.time, -1, -1, -1, -1, 3, 2);
    WidgetWithOrder("sts", &k.sts, -1, -1, -1, -1, 3, 1);
    Num("sts", "ml", &k.sts_ml, 0, true);
    WidgetWithOrder("title", &k.title, -1, -1, -1, -1, 3, 0);
    WidgetWithOrder("powers", &k.powers, -1, -1, -1, -1, 2, 0);
    WidgetWithOrder("coord", &k.coord, -1, -1, -1, -1, 2, 1);
    Num("coord", "ml", &k.coord_ml, 0, true);
    WidgetWithOrder("fps", &k.fps, -1, -1, -1, -1, 2, 2);
    WidgetWithOrder("rate", &k.rate, 2, 192, -1, -1, 1, 0);
    WidgetWithOrder("cmd", &k.cmd, -1, -1, -1, -1, 4, 0);
    WidgetWithOrder("speed", &k.speed, 160, 160, 0, 0, 1, 0);
    Widget("message", &k.message, -1, -1, -1, -1, 1);
    Num("message", "defx", &k.message_defx, 1, true);
    WidgetWithOrder("secret", &k.secret, 160, 42, 0, 0, 1, 0);

    // Columns are x, y, wide, align and vlign. Stacks 1 to 4 sit in the top left, top right,
    // bottom left and bottom right; 5 to 8 start at 0, 0.
    static const int stacks[4][5] = {
        {2, 0, -1, -1, 1}, {318, 0, 1, 1, 1}, {2, 168, -1, -1, -1}, {318, 168, 1, 1, -1}};
    for (int i = 0; i < 8; i++)
    {
        std::snprintf(item, sizeof(item), "stack%d", i + 1);
        if (i < 4)
        {
            PicSpec(item, &k.stack[i], stacks[i][0], stacks[i][1], stacks[i][2], stacks[i][3], stacks[i][4]);
        }
        else
        {
            PicSpec(item, &k.stack[i], 0, 0, 0, -1, 1);
        }
    }
    for (int i = 0; i < 8; i++)
    {
        std::snprintf(item, sizeof(item), "patch%d", i + 1);
        PicSpec(item, &k.patch[i], 0, 0, 0, -1, 1);
        char name[48];
        std::snprintf(name, sizeof(name), "keshud_%s_name", item);
        // The one kind of row holding text. Its limits stay 0 and are not consulted, and its null
        // default means that installing defaults leaves patch_name alone.
        default_t *row = NewRow(name);
        row->kind = CFG_STRING;
        row->variable.s = &k.patch_name[i];
        row->default_value.s = nullptr;
    }
    for (int i = 0; i < 8; i++)
    {
        std::snprintf(item, sizeof(item), "sbchunk%d", i + 1);
        keshud_chunkspec_t *c = &k.sbchunk[i];
        Num(item, "x", &c->x, -1);
        Num(item, "y", &c->y, 0);
        Num(item, "wide", &c->wide, 0);
        Num(item, "sx", &c->sx, 0);
        Num(item, "sy", &c->sy, 0);
        Num(item, "sw", &c->sw, 1);
        Num(item, "sh", &c->sh, 32);
    }
    Num("minimap", "x", &k.minimap.x, 8);
    Num("minimap", "y", &k.minimap.y, 0);
    Num("minimap", "wide", &k.minimap.wide, -2);
    Num("minimap", "w", &k.minimap.w, 80);
    Num("minimap", "h", &k.minimap.h, 80);
    Num("minimap", "undmess", &k.undmess, 1);
    Top("keshud_percents", &k.percents, 1, 0, 1);
    Top("keshud_patch_offsets", &k.patch_offsets, 1, 0, 1);
    Top("keshud_weapheight", &keshud_weapheight, 0, -32, 32);
    Top("keshud_viewoffset", &keshud_viewoffset, 0, -32, 32);
    keshud_defaults[row_count] = {};
}

// The table exists before main runs; it only points into keshud.
[[maybe_unused]] const bool rows_built = (BuildRows(), true);

// Doubles the sum and adds each upper-cased character, so "ab" and "AB" both give 2 * 65 + 66 =
// 196. Folding case here must match the strcasecmp in M_KeshudParseOption, or a key in other case
// would land in the wrong chain. Overflow wraps, as the type is unsigned.
uint32_t KeyHash(const char *name)
{
    uint32_t h = 0;
    for (const char *c = name; *c; c++)
    {
        h = 2u * h + (uint32_t)std::toupper((unsigned char)*c);
    }
    return h;
}

bool chains_built;

// Each row goes to the head of its bucket's chain; the chain of bucket b
// starts at keshud_defaults[b].hash_head.
void BuildChains(void)
{
    // Clearing needs its own pass: a row may be chained to a bucket further down the table, and
    // clearing that bucket afterwards would lose it.
    for (int i = 0; i < NUMKESHUDDEFAULTS; i++)
    {
        keshud_defaults[i].hash_head = nullptr;
    }
    for (int i = 0; i < NUMKESHUDDEFAULTS; i++)
    {
        default_t *row = &keshud_defaults[i];
        default_t *bucket = &keshud_defaults[KeyHash(row->name) % NUMKESHUDDEFAULTS];
        row->hash_next = bucket->hash_head;
        bucket->hash_head = row;
    }
    chains_built = true;
}

} // namespace

void ST_KeshudInstallDefaults(void)
{
    for (default_t *row = keshud_defaults; row->name != nullptr; row++)
    {
        if (row->kind == CFG_STRING)
        {
            if (row->default_value.s != nullptr)
            {
                // The field owns its heap string, so the old one is freed before the copy replaces
                // it.
                free(*row->variable.s);
                *row->variable.s = M_StringDuplicate(row->default_value.s);
            }
        }
        else
        {
            *row->variable.i = row->default_value.i;
        }
    }
}

void M_KeshudParseOption(const char *line)
{
    char key[80], value[1024];
    // The widths leave room for the terminating zero in both buffers. A blank line or a key
    // without a value yields fewer than two items and is dropped here.
    if (std::sscanf(line, " %79s %1023[^\n]", key, value) != 2)
    {
        return;
    }
    // Skips lines whose first word starts with punctuation, such as "#" or ";".
    if (!std::isalnum((unsigned char)key[0]))
    {
        return;
    }
    if (!chains_built)
    {
        BuildChains();
    }

    // The chain mixes keys that share a bucket, so the full name still has to be compared.
    default_t *row = keshud_defaults[KeyHash(key) % NUMKESHUDDEFAULTS].hash_head;
    while (row != nullptr && strcasecmp(row->name, key) != 0)
    {
        row = row->hash_next;
    }
    if (row == nullptr)
    {
        return;
    }

    // Quotes must agree with the row's kind: a quoted number and an unquoted patch name are both
    // ignored.
    const bool quoted = value[0] == '"';
    if (quoted != (row->kind == CFG_STRING))
    {
        return;
    }

    if (row->kind == CFG_STRING)
    {
        std::string text = value + 1;
        // Trailing blanks, including a carriage return, go first so that the closing quote is the
        // last character when it is tested. A missing closing quote is accepted.
        while (!text.empty() && std::isspace((unsigned char)text.back()))
        {
            text.pop_back();
        }
        if (!text.empty() && text.back() == '"')
        {
            text.pop_back();
        }
        free(*row->variable.s);
        *row->variable.s = M_StringDuplicate(text.c_str());
        return;
    }

    char *end = nullptr;
    errno = 0;
    // Base 0 also reads hexadecimal and octal, so "0x10" is 16 and "010" is 8. Text after the
    // digits is ignored.
    const long number = std::strtol(value, &end, 0);
    if (end == value)
    {
        return;
    }
    // A value out of range is dropped, not clamped: "keshud_ammo_x 321" leaves x as it was. A
    // number too big for long comes back as the type's limit and fails here too.
    if (number < row->min_value || number > row->max_value)
    {
        return;
    }
    *row->variable.i = (int)number;
}

void ST_KeshudReadLump(void)
{
    const int lump = W_CheckNumForName("KESHUD", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    // The static tag keeps the zone from reclaiming the lump while its lines are read; TAG_CACHE
    // at the end gives it up again.
    const char *data = static_cast<const char *>(W_CacheLumpNum(lump, TAG_STATIC));
    const int size = W_LumpLength(lump);
    std::string line;
    int start = 0;
    while (start < size)
    {
        int end = start;
        while (end < size && data[end] != '\n' && data[end] != '\0')
        {
            end++;
        }
        // Taking the separator along makes each pass advance, even on an empty line. The last line
        // may lack one, and then end already equals size.
        if (end < size)
        {
            end++; // the line feed or zero byte belongs to the line
        }
        // The lump has no terminating zero of its own, so each line is copied into a string before
        // sscanf sees it.
        line.assign(data + start, (size_t)(end - start));
        M_KeshudParseOption(line.c_str());
        start = end;
    }
    Z_ChangeTag(const_cast<char *>(data), TAG_CACHE);
}
