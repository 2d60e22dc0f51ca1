// The patch reader.  Patch files (-deh, autoload folders, INCLUDE) and
// DEHACKED lumps are plain texts read line by line; the reader splits them
// into sections and hands each line of a section to that section's
// handler.  It owns the character reader (carriage returns folded), the
// line reader (with the escapes of [STRINGS]), the section loop, INCLUDE,
// and the "file:line: message" form of every patch message.  A file is read
// whole into memory first, so lumps and files share one reader and every
// count a section gives can be checked against what is left of the input.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "actors/p_deh.h"
#include "actors/p_deh_internal.h"
#include "core/i_glob.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

// Each of the three loaders fills its own deh_context_t, calls FirstUse and InitContext and ends
// in DEH_ParseContext. That loop pulls lines through DEH_ReadLine, which draws on DEH_GetChar, and
// passes them to the start, line_parser and end functions found in deh_section_types. An INCLUDE
// line re-enters DEH_LoadFile from inside the loop with a second context. The file-level flags,
// the list of file names and the saved line start are shared by all contexts, and DEH_ResetReader
// puts back the flags and the list.
const char *const deh_signatures[2] = {"Patch File for DeHackEd v2.3", "Patch File for DeHackEd v3.0"};

bool deh_initialized;
bool deh_apply_cheats = true;
bool deh_loaded;
// Ends with a null pointer that the array's own length counts: two loaded files give a length of
// 3.
char **deh_filenames;
bool qzx_nested;
bool qzx_notext;

namespace
{

// Must not be zero, since DEH_ReadLine grows the buffer by doubling it.
constexpr size_t kFirstLineSize = 128;

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void InitContext(deh_context_t *context)
{
    context->line.resize(kFirstLineSize);
    context->line_number = 0;
    context->last_was_newline = true;
    context->last_line_start = -1;
    context->read_position = 0;
}

// Runs the init operations once and notes -nocheats.
void FirstUse(void)
{
    // The command line is looked at before the init functions run, so they already find
    // deh_apply_cheats settled.
    if (!deh_initialized)
    {
        for (int i = 1; i < myargc; ++i)
        {
            if (myargv[i] && !strcasecmp(myargv[i], "-nocheats"))
            {
                deh_apply_cheats = false;
            }
        }
        for (const deh_section_t &section : deh_section_types)
        {
            if (section.init)
            {
                section.init();
            }
        }
        deh_initialized = true;
    }
    deh_loaded = true;
}

void AddFilename(const char *path)
{
    if (array_size(deh_filenames) > 0)
    {
        // The old terminator has to go before the push, or it would stay between two names and end
        // the list early for a reader that stops at null.
        array_ptr(deh_filenames)->length--; // drop the terminator
    }
    array_push(deh_filenames, M_StringDuplicate(path));
    array_push(deh_filenames, static_cast<char *>(nullptr));
}

const deh_section_t *FindSection(const char *word)
{
    for (const deh_section_t &section : deh_section_types)
    {
        if (!strcasecmp(section.name, word))
        {
            return &section;
        }
    }
    return nullptr;
}

// The line number and the line-end flag go back with the position, so a
// line read twice is still reported under its own number.
int saved_line_number;
bool saved_last_was_newline;

// There is one saved place for all contexts. An included file overwrites it, which does not
// disturb the outer file because DEH_ParseContext saves again before each line it reads.
void SaveLineStart(deh_context_t *context)
{
    context->last_line_start = static_cast<int64_t>(context->read_position);
    saved_line_number = context->line_number;
    saved_last_was_newline = context->last_was_newline;
}

void RewindToLineStart(deh_context_t *context)
{
    if (context->last_line_start >= 0)
    {
        context->read_position = static_cast<size_t>(context->last_line_start);
        context->line_number = saved_line_number;
        context->last_was_newline = saved_last_was_newline;
    }
}

bool IsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// True for whatever exists and is not a folder; a path that stat cannot reach counts as missing.
bool FileExists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

// Text beyond 1023 characters is cut off.
void DEH_PrintMessage(deh_context_t *context, print_level_t level, const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    I_Printf(level, "%s: %s", DEH_ContextWhere(context).c_str(), message);
}

std::string DEH_ContextWhere(const deh_context_t *context)
{
    std::string where = context->filename;
    // Lump names fill up to 8 bytes and need not end in a zero, hence the bounded length.
    if (context->kind == 1 && context->lump >= 0 && lumpinfo)
    {
        where.assign(lumpinfo[context->lump].name, strnlen(lumpinfo[context->lump].name, 8));
    }
    return where + ":" + std::to_string(context->line_number);
}

int DEH_GetChar(deh_context_t *context)
{
    if (context->last_was_newline)
    {
        ++context->line_number;
    }
    if (context->read_position >= context->length)
    {
        // With the flag cleared, asking again at the end of the input does not count further
        // lines.
        context->last_was_newline = false;
        return -1;
    }
    const int c = context->data[context->read_position++];
    if (c != '\r')
    {
        context->last_was_newline = c == '\n';
        return c;
    }
    context->last_was_newline = false;
    if (context->read_position >= context->length)
    {
        // A carriage return without a line feed after it is passed on as an ordinary character and
        // does not end the line.
        return '\r';
    }
    if (context->data[context->read_position] == '\n')
    {
        ++context->read_position;
        context->last_was_newline = true;
        return '\n';
    }
    return '\r';
}

// The result points into the context's line buffer and holds only until the next read, so a
// handler that keeps text must copy it. An empty line gives an empty string; null means the end of
// the input.
char *DEH_ReadLine(deh_context_t *context, bool extended)
{
    size_t pos = 0;
    bool escaped = false;
    for (;;)
    {
        int c = DEH_GetChar(context);
        if (c < 0)
        {
            if (pos == 0)
            {
                return nullptr;
            }
            // A last line without a line end still counts as a line.
            break;
        }
        if (escaped)
        {
            escaped = false;
            if (c == '\n')
            {
                // A continued line: the next one joins without its indent.
                for (;;)
                {
                    const size_t at = context->read_position;
                    const int line = context->line_number;
                    const bool newline = context->last_was_newline;
                    const int next = DEH_GetChar(context);
                    if (next != ' ' && next != '\t' && next != '\v' && next != '\f')
                    {
                        // The character that ends the indent is put back together with its line
                        // count, because reading it may already have moved to a new line. A line
                        // "ab" ending in a backslash, followed by "   cd", gives "abcd".
                        context->read_position = at;
                        context->line_number = line;
                        context->last_was_newline = newline;
                        break;
                    }
                }
                continue;
            }
            // Only n is translated; another escaped character stands for itself, so two
            // backslashes give one. The new line stored here does not end the line, as the test
            // for that is in the other branch.
            if (c == 'n')
            {
                c = '\n';
            }
        }
        else
        {
            if (c == '\n')
            {
                break;
            }
            if (extended && c == '\\')
            {
                escaped = true;
                continue;
            }
        }
        if (c == 0)
        {
            continue;
        }
        // Keeps one byte free for the terminator: a buffer of 128 grows to 256 when the character
        // for position 127 arrives.
        if (pos + 1 >= context->line.size())
        {
            context->line.resize(context->line.size() * 2);
        }
        context->line[pos++] = static_cast<char>(c);
    }
    context->line[pos] = '\0';
    return context->line.data();
}

char *CleanString(char *text)
{
    char *start = text;
    while (IsSpace(static_cast<unsigned char>(*start)))
    {
        ++start;
    }
    size_t len = strlen(start);
    while (len > 0 && IsSpace(static_cast<unsigned char>(start[len - 1])))
    {
        --len;
    }
    // The text moves to the front, so the result is also the pointer that
    // was passed (callers may free it).
    memmove(text, start, len);
    text[len] = '\0';
    return text;
}

int DEH_ParseContext(deh_context_t *context)
{
    SaveLineStart(context);
    if (char *first = DEH_ReadLine(context, false))
    {
        const char *clean = CleanString(first);
        bool signature = false;
        for (const char *sig : deh_signatures)
        {
            signature = signature || !strcasecmp(clean, sig);
        }
        if (!signature)
        {
            // The signature is optional. Without one the first line is read again by the loop
            // below, as it may already be a section header.
            RewindToLineStart(context);
        }
    }

    const deh_section_t *current = nullptr;
    const deh_section_t *remembered = nullptr;
    int tag = -1;
    for (;;)
    {
        SaveLineStart(context);
        // Escapes depend on the section in force, so this has to be worked out before the line is
        // read.
        const bool extended = current == &deh_section_types[DEH_SECTION_STRINGS];
        char *line = DEH_ReadLine(context, extended);
        if (!line)
        {
            break;
        }
        char *start = line;
        while (IsSpace(static_cast<unsigned char>(*start)))
        {
            ++start;
        }
        if (*start == '\0')
        {
            if (current)
            {
                if (current->end)
                {
                    current->end(context, tag);
                }
                // Only sections whose name starts with a bracket can go on after a blank line.
                // Further blank lines leave the remembered section as it is, since current is null
                // by then.
                remembered = current->name[0] == '[' ? current : nullptr;
            }
            current = nullptr;
            continue;
        }
        // Comment lines are skipped inside a section too and do not end it.
        if (*start == '#')
        {
            continue;
        }
        if (current)
        {
            if (current->line_parser)
            {
                current->line_parser(context, start, tag);
            }
            // Inside a section no line is tested for being a header, so a blank line is needed
            // before the next section.
            continue;
        }
        char word[20];
        if (sscanf(start, "%19s", word) == 1)
        {
            if (const deh_section_t *section = FindSection(word))
            {
                current = section;
                // The tag returned here goes to the section's line_parser and end calls. The start
                // function gets the line with its indent still on.
                tag = section->start ? section->start(context, line) : 0;
                continue;
            }
        }
        if (remembered)
        {
            // After [STRINGS], a blank line and then a line that names no section, that line
            // belongs to [STRINGS] again. It was read without escapes, so it is read afresh under
            // the resumed section.
            RewindToLineStart(context);
            current = remembered;
            remembered = nullptr;
            tag = 0;
        }
    }
    return 0;
}

// Returns 1 once the file was opened and read, whatever the parser made of its content, and 0 if
// it could not be opened.
int DEH_LoadFile(const char *path)
{
    FirstUse();
    FILE *stream = M_OpenRegularFile(path, nullptr);
    if (!stream)
    {
        I_Printf(PRINT_ERROR, "DEH_LoadFile: Unable to open '%s'.", path);
        return 0;
    }
    deh_context_t context{};
    context.kind = 0;
    context.lump = -1;
    for (;;)
    {
        // The buffer doubles when full and reading stops at the first empty read. A file of 5000
        // bytes fills 4096, grows the buffer to 8192, and ends with length 5000, so length and not
        // the buffer's size marks the end.
        if (context.length == context.file_data.size())
        {
            context.file_data.resize(context.file_data.empty() ? 4096 : context.file_data.size() * 2);
        }
        const size_t got =
            fread(context.file_data.data() + context.length, 1, context.file_data.size() - context.length, stream);
        context.length += got;
        if (got == 0)
        {
            break;
        }
    }
    fclose(stream);
    // Set only after the loop, because each resize may move the buffer.
    context.data = context.file_data.data();
    InitContext(&context);
    context.filename = path;
    AddFilename(path);
    DEH_ParseContext(&context);
    return 1;
}

void DEH_LoadLump(int lump)
{
    FirstUse();
    deh_context_t context{};
    context.kind = 1;
    context.lump = lump;
    context.data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
    context.length = static_cast<size_t>(W_LumpLength(lump));
    // The lump goes back to the cache however the reading ends.
    struct CachedAgain
    {
        const byte *lump;
        ~CachedAgain() { Z_ChangeTag(const_cast<byte *>(lump), TAG_CACHE); }
    } cached_again{context.data};
    InitContext(&context);
    context.filename.assign(lumpinfo[lump].name, strnlen(lumpinfo[lump].name, 8));
    DEH_ParseContext(&context);
}

// The data is read in place, so it must stay valid during the call. The name serves messages and
// the folder search of INCLUDE, and is not added to deh_filenames.
void DEH_LoadBuffer(const char *name, const void *data, size_t length)
{
    FirstUse();
    deh_context_t context{};
    context.kind = 0;
    context.lump = -1;
    context.data = static_cast<const byte *>(data);
    context.length = length;
    InitContext(&context);
    context.filename = name;
    DEH_ParseContext(&context);
}

void DEH_AutoLoadPatches(const char *folder)
{
    if (!folder || !IsDirectory(folder))
    {
        return;
    }
    i_glob_t *glob = I_StartMultiGlob(folder, GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED, "*.deh", "*.qzx");
    if (!glob)
    {
        return;
    }
    while (const char *path = I_NextGlob(glob))
    {
        DEH_LoadFile(path);
    }
    I_EndGlob(glob);
}

// INCLUDE [NOTEXT] path: reads another patch file in the middle of this
// one.  Only a file may include, and only one level deep.
int DEH_IncludeStart(deh_context_t *context, char *line)
{
    if (context->kind == 1)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "DEHACKED lumps may not include files");
        return -1;
    }
    if (qzx_nested)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Included files may not include other files");
        return -1;
    }
    char path[64] = {};
    char rest[2];
    bool notext = false;
    const char *text = line;
    while (IsSpace(static_cast<unsigned char>(*text)))
    {
        ++text;
    }
    // A result of 1 means a path and nothing after it; a further word fills rest and makes it 2,
    // which ends as a parse error.
    if (sscanf(text, "INCLUDE NOTEXT %63s %1s", path, rest) == 1)
    {
        notext = true;
    }
    else if (sscanf(text, "INCLUDE %63s %1s", path, rest) != 1)
    {
        path[0] = '\0';
    }
    // The scan takes up to 63 characters, so a path over the limit of 32 is seen and refused
    // instead of being cut short.
    if (path[0] == '\0' || strlen(path) > 32)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Parse error on section start");
        return -1;
    }

    std::string full;
    if (!FileExists(path))
    {
        const std::string &including = context->filename;
        const size_t slash = including.rfind('/');
        // A path not found as written is looked for beside the including file: "b.deh" named in
        // "mods/a.deh" becomes "mods/b.deh".
        full = (slash != std::string::npos ? including.substr(0, slash) : std::string(".")) + "/" + path;
    }
    const char *open_path = full.empty() ? path : full.c_str();

    qzx_nested = true;
    qzx_notext = notext;
    // Testing first means a missing file gives just the warning below, without the error
    // DEH_LoadFile prints.
    if (!FileExists(open_path) || !DEH_LoadFile(open_path))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Could not include \"%s\"", path);
    }
    // Cleared after a failed include as well, so later INCLUDE lines of the outer file still work.
    qzx_nested = false;
    qzx_notext = false;
    return 0;
}

void DEH_ResetReader(void)
{
    for (int i = 0; i < array_size(deh_filenames); ++i)
    {
        free(deh_filenames[i]);
    }
    array_free(deh_filenames);
    deh_filenames = nullptr;
    // The next load runs the init functions and looks for -nocheats again.
    deh_initialized = false;
    deh_apply_cheats = true;
    deh_loaded = false;
    qzx_nested = false;
    qzx_notext = false;
}
