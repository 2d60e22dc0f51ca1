// Configuration file: reading, writing and the line parser shared with the
// OPTIONS lumps of add-on files.
#include "core/m_cfgfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_config.h"
#include "core/m_filesave.h"
#include "core/m_hold.h"
#include "core/m_misc.h"
#include "core/i_paths.h"
#include "core/m_random.h"

char *defaultfile = nullptr;
char *basedefault = nullptr;
int defaults_loaded = 0;

// Compatibility level of the game in progress (game flow).

config_input_t config_input;

namespace
{
constexpr const char *PROGRAM_NAME = "kestro-vark";

// Flags of an options-screen row that the parser reads and sets.
constexpr uint64_t ROW_CHANGED_BY_WAD = 0x20000;
constexpr uint64_t ROW_WAD_ANY_VERSION = 0x40000;

uint64_t *RowFlags(setup_item_t *item)
{
    return &reinterpret_cast<setup_item_head_t *>(item)->flags;
}

char *CopyString(const char *text)
{
    char *copy = strdup(text);
    if (!copy)
    {
        I_Error("Failed to duplicate string");
    }
    return copy;
}

// The limits of an entry as numbers: a side without one is the int's end.
int64_t LowLimit(const default_t *d)
{
    return d->min_value == CFG_UNBOUNDED ? INT_MIN : d->min_value;
}

int64_t HighLimit(const default_t *d)
{
    return d->max_value == CFG_UNBOUNDED ? INT_MAX : d->max_value;
}

// The text of a value as the user wrote it, without the blanks after it.
std::string_view WrittenText(std::string_view value)
{
    size_t end = value.size();
    while (end > 0 && isspace(static_cast<unsigned char>(value[end - 1])))
    {
        --end;
    }
    return value.substr(0, end);
}

// Set while a program that registers only some of the file's keys reads
// it (M_LoadDefaults): the others are the game's, passed over quietly.
bool other_keys_quiet = false;

// The name of the configuration file in the lines that tell about it.
const char *FileName(void)
{
    return defaultfile ? defaultfile : "configuration";
}

// How the reader takes the value of a number entry's line.  A number in
// double quotes (a text), none, or one past 64 bits is refused: the value
// stays.  Any other sets the entry: the entry's default as written (also
// where it lies outside the limits, as an automatic choice below them
// does), an on/off switch on for any number but 0 as the game tests it,
// a number past the limit on the side where such a default lies the
// default (it stands for the automatic choice there: a maximum size below
// the smallest one is no maximum), any other number held to the limits.
// `past` tells that it was not taken as written, which the reader tells
// about, but for an entry narrowed where it is used, whose place of use
// tells instead.
struct NumberLine
{
    bool refused;
    bool quoted;
    number_read_t read;
    int value;
    bool past;
};

// Whether an entry's default lies past the limit on the side of number.
bool PastOnTheDefaultsSide(const default_t *d, int64_t number)
{
    const int64_t automatic = d->default_value.i;
    return (automatic < LowLimit(d) && number < LowLimit(d)) || (automatic > HighLimit(d) && number > HighLimit(d));
}

NumberLine ReadNumberLine(const default_t *d, std::string_view text)
{
    NumberLine line{};
    line.quoted = !text.empty() && text[0] == '"';
    line.read = M_ReadInteger(text, 0);
    line.refused = line.quoted || line.read.status != NUMBER_READ;
    if (line.refused)
    {
        return line;
    }
    if (line.read.value == d->default_value.i)
    {
        line.value = d->default_value.i;
        return line;
    }
    if (PastOnTheDefaultsSide(d, line.read.value))
    {
        line.value = d->default_value.i;
        line.past = !d->where_used;
        return line;
    }
    const held_number_t held = M_HoldNumber(d->min_value, d->max_value, line.read.value);
    line.value = held.value;
    line.past = held.past && !d->where_used;
    return line;
}

// The line for a number the place of use, or the reader, takes as another
// one: "<file>: <key> <written> is held to <used> (<low> to <high>)" when
// used is the nearer end of the values taken there, else "... is not
// within <low> to <high>; <used> is used".
void TellNumberTaken(const char *source, const default_t *d, const number_read_t &read, int used, int64_t low,
                     int64_t high)
{
    if (used == std::clamp<int64_t>(read.value, low, high))
    {
        M_HoldInteger(source, d->name, read.written, read.value, low, high);
    }
    else
    {
        I_Printf(PRINT_WARNING, "%s: %s %.*s is not within %lld to %lld; %d is used", source, d->name,
                 static_cast<int>(read.written.size()), read.written.data(), static_cast<long long>(low),
                 static_cast<long long>(high), used);
    }
}

// The text of a string entry's line: after the opening quote, up to the
// last non-blank character, without a final double quote there; none when
// the line is not in double quotes, which the reader refuses.
std::optional<std::string> ReadStringLine(std::string_view text)
{
    if (text.empty() || text[0] != '"')
    {
        return std::nullopt;
    }
    std::string cut(text.substr(1));
    size_t end = cut.size();
    while (end > 0 && isspace(static_cast<unsigned char>(cut[end - 1])))
    {
        --end;
    }
    if (end > 0 && cut[end - 1] == '"')
    {
        --end;
    }
    cut.resize(end);
    return cut;
}

// Whether the kept text of an entry's line sets the value (rather than
// being a line the reader refused).
bool KeptTextSets(const default_t *d)
{
    if (!d->written)
    {
        return false;
    }
    return d->kind == CFG_STRING ? ReadStringLine(d->written).has_value() : !ReadNumberLine(d, d->written).refused;
}

// The one rule of what the file written at exit carries for an entry: the
// user's text of its line when that reads back, through the reader and
// from the default as a start reads it, to the value in effect; else the
// value in effect.
bool KeptTextReadsBack(const default_t *d, int value)
{
    const NumberLine line = ReadNumberLine(d, d->written);
    return (line.refused ? d->default_value.i : line.value) == value;
}

bool KeptTextReadsBack(const default_t *d, const char *value)
{
    const std::optional<std::string> text = ReadStringLine(d->written);
    return (text ? *text : std::string(d->default_value.s ? d->default_value.s : "")) == (value ? value : "");
}

// Keeps the text of a line of the configuration file.  A later line
// decides what is kept, but a refused line never replaces the text of a
// line that set the value.
void KeepWritten(default_t *d, std::string_view text, bool refused)
{
    if (refused && KeptTextSets(d))
    {
        return;
    }
    free(d->written);
    d->written = CopyString(std::string(text).c_str());
    d->written_told = 0;
}

// The line for a value the entry's kind does not take, the value staying.
void RefuseForm(const default_t *d, std::string_view text, const char *source)
{
    const bool text_entry = d->kind == CFG_STRING;
    const char *takes = text_entry ? "a text in double quotes"
                        : d->kind == CFG_INPUT ? "key and button names without quotes"
                                               : "a number without quotes";
    I_Printf(PRINT_WARNING, "%s: %s %.*s is %s, but %s takes %s; the value stays as it was", source, d->name,
             static_cast<int>(text.size()), text.data(), text_entry ? "not quoted" : "quoted", d->name, takes);
}

// Reads an input's list; the pieces that name no key or button are told in
// one line and left out.
void ApplyInput(const default_t *d, std::string_view value, const char *source)
{
    const std::string text(WrittenText(value));
    if (!text.empty() && text[0] == '"')
    {
        RefuseForm(d, text, source);
        return;
    }
    if (!config_input.from_text)
    {
        return;
    }
    const std::string unnamed = config_input.from_text(d->input_number, text.c_str());
    if (!unnamed.empty())
    {
        I_Printf(PRINT_WARNING, "%s: %s %s names no key or button and is left out; %s is bound", source, d->name,
                 unnamed.c_str(), config_input.to_text ? config_input.to_text(d->input_number).c_str() : "the rest");
    }
}

void SetNumber(default_t *d, int value, bool from_wad)
{
    if (!from_wad)
    {
        *d->variable.i = value;
        return;
    }
    if (!d->wad_changed)
    {
        d->saved_value.i = *d->variable.i;
        d->wad_changed = 1;
    }
    if (d->current.i)
    {
        *d->current.i = value;
    }
    *d->variable.i = value;
}

// Reads the number at 64 bits ("%i": decimal, hexadecimal with "0x" or
// octal with a leading 0; text after it is ignored) as ReadNumberLine
// takes it.  A number held is told in one line naming the source and key,
// a refused line in one line too, the value staying.  The configuration
// file keeps the user's text of the line (KeepWritten).
void ApplyNumber(default_t *d, std::string_view value, bool from_wad, const char *source)
{
    const std::string_view text = WrittenText(value);
    const NumberLine line = ReadNumberLine(d, text);
    if (line.quoted)
    {
        RefuseForm(d, text, source);
    }
    else if (line.refused)
    {
        M_RefuseInteger(source, d->name, line.read.status == NUMBER_NONE ? text : line.read.written,
                        line.read.status, "the value stays as it was");
    }
    else
    {
        if (line.past)
        {
            TellNumberTaken(source, d, line.read, line.value, LowLimit(d), HighLimit(d));
        }
        SetNumber(d, line.value, from_wad);
    }
    if (!from_wad)
    {
        KeepWritten(d, text, line.refused);
    }
}

void ApplyString(default_t *d, std::string_view value, bool from_wad, const char *source)
{
    const std::string_view written = WrittenText(value);
    const std::optional<std::string> text = ReadStringLine(written);
    if (!from_wad)
    {
        KeepWritten(d, written, !text);
    }
    if (!text)
    {
        RefuseForm(d, written, source);
        return;
    }
    if (!from_wad || d->wad_changed)
    {
        free(*d->variable.s);
    }
    else
    {
        // The user's string stays alive for the file written at exit.
        d->saved_value.s = *d->variable.s;
        d->wad_changed = 1;
    }
    *d->variable.s = CopyString(text->c_str());
    if (d->current.s)
    {
        free(*d->current.s);
        *d->current.s = CopyString(text->c_str());
    }
}

// A configuration that could not be written is told on the console, and
// the exit it is part of carries on: the program's other files are written
// and its status is kept.
void WriteFailed(int error, bool unchanged)
{
    const char *reason = error ? strerror(error) : "(Unknown Error)";
    if (unchanged)
    {
        I_Printf(PRINT_WARNING, "Could not write defaults to %s: %s\n%s left unchanged", defaultfile, reason,
                 defaultfile);
    }
    else
    {
        I_Printf(PRINT_WARNING, "Could not write defaults to %s: %s", defaultfile, reason);
    }
}

int KeyWidth(void)
{
    int width = 0;
    for (const default_t *d = defaults; d && d->name; ++d)
    {
        const int length = static_cast<int>(strlen(d->name));
        if (length < 80 && length > width)
        {
            width = length;
        }
    }
    return width;
}

// Writes the comment line of an entry (config_help set).
int WriteComment(FILE *f, const default_t *d)
{
    int result;
    if (d->kind == CFG_STRING)
    {
        result = fprintf(f, "[(\"%s\")]", d->default_value.s);
    }
    else
    {
        const bool no_min = d->min_value == CFG_UNBOUNDED;
        const bool no_max = d->max_value == CFG_UNBOUNDED;
        if (no_min && no_max)
        {
            result = fprintf(f, "[?-?(%d)]", d->default_value.i);
        }
        else if (no_min)
        {
            result = fprintf(f, "[?-%d(%d)]", d->max_value, d->default_value.i);
        }
        else if (no_max)
        {
            result = fprintf(f, "[%d-?(%d)]", d->min_value, d->default_value.i);
        }
        else
        {
            result = fprintf(f, "[%d-%d(%d)]", d->min_value, d->max_value, d->default_value.i);
        }
    }
    if (result < 0)
    {
        return result;
    }
    return fprintf(f, " %s%s\n", d->help ? d->help : "", d->wad_settable ? " *" : "");
}

int WriteEntry(FILE *f, const default_t *d, int width)
{
    if (fputs("\n", f) < 0)
    {
        return -1;
    }
    if (config_help && WriteComment(f, d) < 0)
    {
        return -1;
    }
    switch (d->kind)
    {
    case CFG_STRING: {
        const char *value = d->wad_changed ? d->saved_value.s : *d->variable.s;
        if (d->written && KeptTextReadsBack(d, value))
        {
            return fprintf(f, "%-*s %s\n", width, d->name, d->written);
        }
        return fprintf(f, "%-*s \"%s\"\n", width, d->name, value ? value : "");
    }
    case CFG_INPUT:
        return fprintf(f, "%-*s %s\n", width, d->name, (config_input.to_text ? config_input.to_text(d->input_number) : std::string()).c_str());
    default: {
        const int value = d->wad_changed ? d->saved_value.i : *d->variable.i;
        if (d->written && KeptTextReadsBack(d, value))
        {
            return fprintf(f, "%-*s %s\n", width, d->name, d->written);
        }
        return fprintf(f, "%-*s %i\n", width, d->name, value);
    }
    }
}

// The entry of a kind that holds the variable at address; null before the
// registry is made and for a variable of no entry.
default_t *EntryOfVariable(config_kind_t kind, const void *address)
{
    for (default_t *d = defaults; d && d->name; ++d)
    {
        const void *held = kind == CFG_STRING ? static_cast<const void *>(d->variable.s)
                                              : static_cast<const void *>(d->variable.i);
        if (d->kind == kind && held == address)
        {
            return d;
        }
    }
    return nullptr;
}

} // namespace

void M_ParseOption(const char *line, bool from_wad, const char *source)
{
    const char *p = line;
    while (*p && isspace(static_cast<unsigned char>(*p)))
    {
        ++p;
    }

    // The key: at most 79 characters of one word.
    char key[80];
    size_t key_length = 0;
    while (*p && !isspace(static_cast<unsigned char>(*p)) && key_length < sizeof(key) - 1)
    {
        key[key_length++] = *p++;
    }
    key[key_length] = '\0';
    while (*p && *p != '\n' && isspace(static_cast<unsigned char>(*p)))
    {
        ++p;
    }
    // The value: the rest of the line, whatever its length.
    const std::string value(p, strcspn(p, "\n"));

    if (key_length == 0 || value.empty() || !isalnum(static_cast<unsigned char>(key[0])))
    {
        return;
    }

    default_t *d = other_keys_quiet ? M_FindDefault(key) : M_LookupDefault(key);
    if (!d)
    {
        return;
    }
    if (from_wad && !d->wad_settable)
    {
        return;
    }
    if (!strncasecmp(key, "mapcolor_", 9) || !strncasecmp(key, "hudcolor_titl", 13))
    {
        // These entries share the row of the automap colour preset.
        if (const default_t *preset = M_FindDefault("mapcolor_preset"))
        {
            d->menu_item = preset->menu_item;
        }
    }

    if (demo_version <= 202 && d->menu_item && !(*RowFlags(d->menu_item) & ROW_WAD_ANY_VERSION))
    {
        return;
    }

    const char *told = source ? source : from_wad ? "OPTIONS" : FileName();
    switch (d->kind)
    {
    case CFG_NUMBER:
        ApplyNumber(d, value, from_wad, told);
        break;
    case CFG_STRING:
        ApplyString(d, value, from_wad, told);
        break;
    case CFG_INPUT:
        ApplyInput(d, value, told);
        break;
    case CFG_MENU:
        break;
    }

    // A line of the wrong form never changed the row.
    const bool wrong_form = (value[0] == '"') != (d->kind == CFG_STRING);
    if (from_wad && d->menu_item && !wrong_form)
    {
        *RowFlags(d->menu_item) |= ROW_CHANGED_BY_WAD;
    }
}

void M_ParseOptionsText(const char *data, size_t size)
{
    size_t start = 0;
    while (start < size)
    {
        size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\0')
        {
            ++end;
        }
        const std::string line(data + start, end - start);
        M_ParseOption(line.c_str(), true);
        start = end + 1;
    }
}

void M_LoadDefaults(bool own_keys_only)
{
    for (default_t *d = defaults; d && d->name; ++d)
    {
        switch (d->kind)
        {
        case CFG_STRING:
            if (d->wad_changed)
            {
                free(d->saved_value.s);
            }
            free(*d->variable.s);
            *d->variable.s = CopyString(d->default_value.s ? d->default_value.s : "");
            break;
        case CFG_NUMBER:
            *d->variable.i = d->default_value.i;
            break;
        case CFG_INPUT:
            if (config_input.set_default)
            {
                config_input.set_default(d->input_number);
            }
            break;
        case CFG_MENU:
            break;
        }
        d->wad_changed = 0;
        d->saved_value = {};
        free(d->written);
        d->written = nullptr;
        d->written_told = 0;
    }

    if (config_input.set_fixed)
    {
        config_input.set_fixed();
    }

    if (!defaultfile)
    {
        const int p = M_CheckParmWithArgs("-config", 1);
        if (p > 0)
        {
            defaultfile = CopyString(myargv[p + 1]);
        }
        else if (basedefault)
        {
            defaultfile = CopyString(basedefault);
        }
        else
        {
            defaultfile = M_StringJoin(D_VarkPrefDir(), "/", PROGRAM_NAME, ".cfg");
        }
    }

    I_Printf(PRINT_INFO, "M_LoadDefaults: Load system defaults.");

    bool not_regular = false;
    FILE *f = M_OpenRegularFile(defaultfile, &not_regular);
    if (not_regular)
    {
        I_Error("%s is not a regular file", defaultfile);
    }
    if (!f)
    {
        I_Printf(PRINT_WARNING, " Warning: Cannot read %s -- using built-in defaults", defaultfile);
    }
    else
    {
        I_Printf(PRINT_INFO, " config file: %s", defaultfile);
        // Whole lines, whatever their length.
        char *line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        other_keys_quiet = own_keys_only;
        while ((length = getline(&line, &capacity, f)) >= 0)
        {
            M_ParseOption(line, false, defaultfile);
        }
        other_keys_quiet = false;
        free(line);
        fclose(f);
    }

    defaults_loaded = 1;
}

void M_SaveDefaults(void)
{
    if (!defaults_loaded || !defaultfile)
    {
        return;
    }

    // The text is made whole first (a few kilobytes), then written as
    // every whole file is (core/m_filesave): through a temporary file of
    // this write's own name beside the file (beside a link's target),
    // synced, then renamed over it, so that a crash leaves either the old
    // or the new file and no other file of the folder is touched.
    const int width = KeyWidth();
    char *text = nullptr;
    size_t length = 0;
    FILE *f = open_memstream(&text, &length);
    bool written = f != nullptr;
    if (written && config_help)
    {
        written = fprintf(f,
                          ";%s.cfg format:\n;[min-max(default)] description of variable\n"
                          ";* at end indicates variable is settable in wads\n;variable   value\n",
                          PROGRAM_NAME) >= 0;
    }
    for (const default_t *d = defaults; written && d && d->name; ++d)
    {
        if (d->kind != CFG_MENU)
        {
            written = WriteEntry(f, d, width) >= 0;
        }
    }
    if (f && fclose(f) != 0)
    {
        written = false;
    }
    if (!written)
    {
        free(text);
        WriteFailed(ENOMEM, true);
        return;
    }

    // A file the player may write where the system refuses a temporary
    // file beside it (a folder the player cannot write, every name taken,
    // a name too long) or the rename over it (a file mounted on its own,
    // another user's file in a shared folder with the sticky bit) is
    // written in place, as it always was, never cut: the new text's room
    // is had first.  A full or failing file system leaves it as it was.
    bool unreplaceable = false;
    int error = M_SaveFileTelling(defaultfile, text, length, &unreplaceable);
    bool unchanged = true;
    if (error != 0 && unreplaceable)
    {
        error = M_WriteInPlace(defaultfile, text, length, &unchanged);
    }
    free(text);
    if (error != 0)
    {
        WriteFailed(error, unchanged);
    }
}

void M_TakeEntryWhereUsed(int *variable, int used, int low, int high)
{
    const int was = *variable;
    *variable = used;
    default_t *d = EntryOfVariable(CFG_NUMBER, variable);
    if (!d || !d->written)
    {
        return;
    }
    // Told only for the value the file's line set, and for a number other
    // than the one used.
    const NumberLine line = ReadNumberLine(d, d->written);
    if (d->written_told || line.refused || line.value != was || line.read.value == used)
    {
        return;
    }
    d->written_told = 1;
    TellNumberTaken(FileName(), d, line.read, used, low, high);
}

void M_TakeTextWhereUsed(char **variable, const char *used)
{
    default_t *d = EntryOfVariable(CFG_STRING, variable);
    // Told only for the text the file's line set.
    const bool told = d && d->written && !d->written_told &&
                      ReadStringLine(d->written) == std::optional<std::string>(*variable ? *variable : "");
    free(*variable);
    *variable = CopyString(used);
    if (told)
    {
        d->written_told = 1;
        I_Printf(PRINT_WARNING, "%s: %s %s is not available here; \"%s\" is used", FileName(), d->name, d->written,
                 used);
    }
}
