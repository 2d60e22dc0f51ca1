// Text replacement and the bracketed patch sections.  Replacements live in
// one open-addressing table keyed by the built-in text; everything that
// shows a built-in text passes it through DEH_String, so a replacement
// shows wherever the text is used.  A built-in text that serves as a printf
// format goes through DEH_FormatString instead, which takes a replacement
// only when it asks for the same arguments, so no patch can make a format
// read arguments that were never passed.  The bracketed sections rename
// sounds, sprites and music, set actions by mnemonic, par times and the
// helper type, and replace texts by mnemonic; the Text section replaces a
// text given by its exact characters.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/p_deh.h"
#include "actors/p_deh_internal.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "screens/st_settings.h"


// Each bracketed section has a start operation that checks its heading and a line operation that
// splits a line, finds the row the key names and stores the value there. The Text section does all
// its work in its start operation, because its two texts are counted characters and not lines.
// Both it and [STRINGS] end in DEH_AddStringReplacement, whose owned copies the lookup functions
// hand out from then on. State, thing, sound and sprite numbers become rows through the QSPH
// functions before a table is indexed. The replacement table, the music marks, the par flag and
// the helper type last until DEH_ResetStrings.
bool qzx_partimes;
// A row of mobjinfo, not a patch's thing number; -1 while no patch has chosen a helper.
int helper_type = -1;
color_string_t *color_strings;

namespace
{

// One replacement. It owns both texts and stays at the same address when the table grows, since
// only pointers to it move.
typedef struct
{
    // The key, compared byte for byte with case; it is fixed once the entry is in the table.
    char *from_text;
    char *to_text;
    int format_check; // 0 not checked, 1 same conversions, 2 refused
} deh_substitution_t;

deh_substitution_t **hash_table;
// -1 means no table is allocated yet; otherwise a power of two, which the slot masks depend on.
int hash_table_length = -1;
int hash_table_entries;

constexpr int kMusicRows = 77;
// Set once a music row's name is a heap copy made here, so it decides whether the old name may be
// freed.
bool modified[kMusicRows];
// The names the music rows had before a patch first replaced them.
char *unpatched_music[kMusicRows];

// 64-bit FNV-1a over the bytes up to the terminator. The low bits pick the slot, so length must be
// a power of two: with 16 the mask is 15 and the slots are 0 to 15.
uint32_t TextSlot(const char *text, int length)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    {
        hash ^= *p;
        hash *= 1099511628211ULL;
    }
    return static_cast<uint32_t>(hash) & static_cast<uint32_t>(length - 1);
}

deh_substitution_t *Find(const char *text)
{
    // Covers lookups made before any patch was read as well as a null text, so the callers need no
    // test of their own.
    if (hash_table_length < 0 || !text)
    {
        return nullptr;
    }
    // Probes onward from the home slot, wrapping at the end, until the text or an empty slot turns
    // up. It ends because growth keeps some slots empty, and it is correct because no single entry
    // is ever removed.
    for (uint32_t slot = TextSlot(text, hash_table_length); hash_table[slot];
         slot = (slot + 1) & static_cast<uint32_t>(hash_table_length - 1))
    {
        if (!strcmp(hash_table[slot]->from_text, text))
        {
            return hash_table[slot];
        }
    }
    return nullptr;
}

// Puts an entry in the first free slot from its home slot. It looks for no duplicate and does no
// counting; the caller must have ruled out an equal key and left room.
void Insert(deh_substitution_t *sub)
{
    uint32_t slot = TextSlot(sub->from_text, hash_table_length);
    while (hash_table[slot])
    {
        slot = (slot + 1) & static_cast<uint32_t>(hash_table_length - 1);
    }
    hash_table[slot] = sub;
}

void Grow(void)
{
    deh_substitution_t **old = hash_table;
    const int old_length = hash_table_length;
    // The new length has to be in place before the entries are inserted again, because Insert
    // masks with it and each text's slot can change.
    hash_table_length *= 2;
    hash_table = static_cast<deh_substitution_t **>(calloc(static_cast<size_t>(hash_table_length), sizeof(*hash_table)));
    for (int i = 0; i < old_length; ++i)
    {
        if (old[i])
        {
            Insert(old[i]);
        }
    }
    free(old);
}

// The conversions of a format as text ("d,s,*d,ld"); false for %n or a
// conversion this reader does not know.
bool Conversions(const char *format, char *out, size_t size)
{
    size_t used = 0;
    out[0] = '\0';
    for (const char *p = format; *p; ++p)
    {
        if (*p != '%')
        {
            continue;
        }
        ++p;
        if (*p == '%')
        {
            continue;
        }
        char spec[16];
        size_t n = 0;
        // Flags, widths and precisions given as digits are dropped, since they take no argument:
        // "%-5d" and "%d" both give "d,". The test of *p comes first because strchr also finds the
        // terminator.
        while (*p && strchr("-+ #0'", *p))
        {
            ++p;
        }
        // A width or precision given as * takes an int argument of its own, so it is part of the
        // signature: "%*d" gives "*d,".
        if (*p == '*')
        {
            spec[n++] = '*';
            ++p;
        }
        while (isdigit(static_cast<unsigned char>(*p)))
        {
            ++p;
        }
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                spec[n++] = '*';
                ++p;
            }
            while (isdigit(static_cast<unsigned char>(*p)))
            {
                ++p;
            }
        }
        // Length modifiers are kept because they change the argument's type: "%ld" gives "ld," and
        // does not match "%d". The bound of 8 leaves room in spec for the conversion letter and
        // the terminator.
        while (*p && strchr("hlLqjzt", *p) && n < 8)
        {
            spec[n++] = *p++;
        }
        // A format that ends inside a conversion is refused here too, which keeps the loop from
        // stepping past the terminator.
        if (!*p || !strchr("diouxXeEfFgGaAcsp", *p))
        {
            return false; // %n, or unknown
        }
        // Conversions that take the same argument type are the same.
        spec[n++] = strchr("diouxXc", *p) ? 'd' : strchr("eEfFgGaA", *p) ? 'f' : *p;
        spec[n] = '\0';
        const int wrote = snprintf(out + used, size - used, "%s,", spec);
        // A signature that does not fit is refused, not cut, as two cut ones could look equal
        // while the formats differ.
        if (wrote < 0 || static_cast<size_t>(wrote) >= size - used)
        {
            return false;
        }
        used += static_cast<size_t>(wrote);
    }
    return true;
}

// An empty text is not a number, and neither is one with a sign, so DigitsValue is only given
// texts it can read as zero or more.
bool AllDigits(const char *text)
{
    if (!*text)
    {
        return false;
    }
    for (const char *p = text; *p; ++p)
    {
        if (!isdigit(static_cast<unsigned char>(*p)))
        {
            return false;
        }
    }
    return true;
}

// Number made of digits only, clamped so that a huge one stays huge.
int DigitsValue(const char *text)
{
    long long value = 0;
    for (const char *p = text; *p; ++p)
    {
        value = value * 10 + (*p - '0');
        // Testing after each digit keeps the sum far from overflow. The clamped result is above
        // every row limit, so the callers refuse it: "4294967296" gives 2147483647 and does not
        // wrap to 0.
        if (value > 0x7fffffff)
        {
            return 0x7fffffff;
        }
    }
    return static_cast<int>(value);
}

} // namespace

// Compares the signatures of the two formats. If either cannot be read the answer is false, even
// for two identical texts.
bool DEH_SameConversions(const char *format, const char *other)
{
    char a[512], b[512];
    return Conversions(format, a, sizeof(a)) && Conversions(other, b, sizeof(b)) && !strcmp(a, b);
}

// The result is the argument itself, null included, or a text owned by the table. The latter is
// valid until the same text is replaced again or the strings are reset.
const char *DEH_String(const char *text)
{
    const deh_substitution_t *sub = Find(text);
    return sub ? sub->to_text : text;
}

bool DEH_HasStringReplacement(const char *text)
{
    return Find(text) != nullptr;
}

const char *DEH_FormatString(const char *format)
{
    deh_substitution_t *sub = Find(format);
    if (!sub)
    {
        return format;
    }
    // The verdict is worked out at the first use and kept in the entry, so the formats are
    // compared, and a refusal reported, once for each replacement text.
    if (sub->format_check == 0)
    {
        sub->format_check = DEH_SameConversions(format, sub->to_text) ? 1 : 2;
        if (sub->format_check == 2)
        {
            I_Printf(PRINT_WARNING, "Replacement of \"%s\" takes other arguments than the original; ignored", format);
        }
    }
    return sub->format_check == 1 ? sub->to_text : format;
}

int DEH_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The arguments were passed for the built-in format, so only a format with the same
    // conversions may read them. The result is that of vsnprintf: the full length wanted, even
    // when the buffer was too short.
    const int result = vsnprintf(buffer, size, DEH_FormatString(format), args);
#pragma GCC diagnostic pop
    va_end(args);
    return result;
}

// Copies both texts, so the caller keeps its own. A second replacement of the same text overwrites
// the first instead of adding an entry; the last patch wins.
void DEH_AddStringReplacement(const char *from_text, const char *to_text)
{
    if (hash_table_length < 0)
    {
        hash_table_length = 16;
        hash_table_entries = 0;
        hash_table = static_cast<deh_substitution_t **>(calloc(16, sizeof(*hash_table)));
    }
    if (deh_substitution_t *sub = Find(from_text))
    {
        // Copied first: the new text may be the one it replaces
        // (a replacement made from DEH_String of the same text).
        char *copy = M_StringDuplicate(to_text);
        free(sub->to_text);
        sub->to_text = copy;
        // The verdict belonged to the old text; the new one must be compared again before it
        // serves as a format.
        sub->format_check = 0;
        return;
    }
    deh_substitution_t *sub = static_cast<deh_substitution_t *>(calloc(1, sizeof(*sub)));
    sub->from_text = M_StringDuplicate(from_text);
    sub->to_text = M_StringDuplicate(to_text);
    // Counts the entries before the new one. In a table of 16, 11 entries give 110 / 16 = 6 and it
    // stays; 12 give 7, so the thirteenth text doubles it to 32.
    if (hash_table_entries * 10 / hash_table_length > 6)
    {
        Grow();
    }
    Insert(sub);
    ++hash_table_entries;
}

// A coloured version, matched without regard to case, takes precedence over a patch's replacement;
// without a match the text goes the usual way through DEH_String.
const char *DEH_StringColorized(const char *text)
{
    if (message_colorized)
    {
        for (int i = 0; i < array_size(color_strings); ++i)
        {
            if (color_strings[i].plain && !strcasecmp(color_strings[i].plain, text))
            {
                return color_strings[i].colored;
            }
        }
    }
    return DEH_String(text);
}

// "Text old-length new-length", then exactly that many characters of each.
int DEH_TextStart(deh_context_t *context, char *line)
{
    long long from_length = 0;
    long long to_length = 0;
    // The lli conversion takes the base from the prefix, so "0x10" is read as 16 and "010" as 8.
    if (sscanf(line, "Text %lli %lli", &from_length, &to_length) != 2 || from_length < 0 || to_length < 0)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Parse error on section start");
        return -1;
    }
    // Never more than the input holds: a CR LF pair is one character, so
    // the characters left are at most the bytes left.
    const size_t left = context->length - context->read_position;
    // The first length is tested before it is subtracted, so the unsigned difference cannot wrap.
    // With 10 bytes left, lengths 4 and 7 fail, as 7 is more than the 6 that remain.
    const bool fits = static_cast<unsigned long long>(from_length) <= left
                      && static_cast<unsigned long long>(to_length) <= left - static_cast<size_t>(from_length);
    const size_t lengths[2] = {fits ? static_cast<size_t>(from_length) : 0, fits ? static_cast<size_t>(to_length) : 0};
    char *texts[2] = {};
    bool complete = fits;
    for (int t = 0; t < 2 && complete; ++t)
    {
        texts[t] = static_cast<char *>(malloc(lengths[t] + 1));
        size_t n = 0;
        for (; n < lengths[t]; ++n)
        {
            // Characters come through DEH_GetChar and not straight from the data, so line ends are
            // counted the way the patch counts them. The input can therefore still run out
            // although the byte test passed.
            const int c = DEH_GetChar(context);
            if (c < 0)
            {
                complete = false;
                break;
            }
            texts[t][n] = static_cast<char>(c);
        }
        texts[t][n] = '\0';
    }
    if (!complete)
    {
        // Skip the rest of the section: whatever is left is not a text pair.
        context->read_position = context->length;
        DEH_PrintMessage(context, PRINT_WARNING, "Text section longer than the input");
    }
    else if (!qzx_notext)
    {
        // When Text sections are skipped this call is left out, but the characters were read all
        // the same, so the next section starts at the right place.
        DEH_AddStringReplacement(texts[0], texts[1]);
    }
    free(texts[0]);
    free(texts[1]);
    return complete ? 0 : -1;
}

int DEH_BracketStart(deh_context_t *context, char *line, const char *name)
{
    char format[24];
    char word[16] = {};
    // Builds a width from the name's length, "%6s" for "[PARS]", so the word read cannot outgrow
    // its buffer. A name passed in must stay below 16 characters.
    snprintf(format, sizeof(format), "%%%zus", strlen(name));
    if (sscanf(line, format, word) != 1 || strcmp(word, name))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Parse error on section start");
    }
    // A wrong heading is only reported; the tag is still 0 and not -1, so the section is not
    // refused.
    return 0;
}

int DEH_CodeptrStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[CODEPTR]");
}

int DEH_ParsStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[PARS]");
}

int DEH_StringsStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[STRINGS]");
}

int DEH_HelperStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[HELPER]");
}

int DEH_MusicStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[MUSIC]");
}

int DEH_SoundsStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[SOUNDS]");
}

int DEH_SpritesStart(deh_context_t *context, char *line)
{
    return DEH_BracketStart(context, line, "[SPRITES]");
}

void DEH_StringsParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    if (!DEH_ParseAssignment(line, &key, &value))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment");
        return;
    }
    bool matched = false;
    for (const qzx_mnemonic_t &row : qzx_mnemonic_table)
    {
        // The search goes on after a match, so a mnemonic listed in several rows replaces the text
        // of each. Rows without a built-in text have nothing to key a replacement by.
        if (row.text && !strcasecmp(row.mnemonic, key))
        {
            DEH_AddStringReplacement(row.text, value);
            matched = true;
        }
    }
    if (matched)
    {
        return;
    }
    static const char prefix[] = "Obituary_Deh_Actor_";
    if (strncasecmp(key, prefix, sizeof(prefix) - 1))
    {
        // A key that is neither a known mnemonic nor an obituary is passed over without a message.
        return;
    }
    const char *digits = key + sizeof(prefix) - 1;
    if (!isdigit(static_cast<unsigned char>(*digits)))
    {
        return;
    }
    // A thing's number, as a Thing section's less one: it takes its row
    // through the translation, whatever rows other numbers took.
    long long n = 0;
    // Stopping at the limit keeps n small however many digits follow; a number that reaches it is
    // refused below.
    while (isdigit(static_cast<unsigned char>(*digits)) && n < DEH_NUMBER_LIMIT)
    {
        n = n * 10 + (*digits++ - '0');
    }
    if (n >= DEH_NUMBER_LIMIT)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid thing number in '%s'", key);
        return;
    }
    const int type = QSPH_ThingTranslate(static_cast<int>(n));
    // Once the tables are closed, a number nothing named before gives -1, which must not index
    // mobjinfo.
    if (type < 0)
    {
        return;
    }
    const size_t len = strlen(key);
    const bool melee = len >= 6 && !strcasecmp(key + len - 6, "_Melee");
    char **slot = melee ? &mobjinfo[type].hitobituary : &mobjinfo[type].obituary;
    // An obituary is stored only where there is none yet, so the first one given stays, unlike the
    // other replacements in this file, where the last one wins.
    if (!*slot || !**slot)
    {
        DEH_StoreOwnedText(slot, value);
    }
}

void DEH_CodeptrParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    // Tested before the split so that the message can show the whole line; after it, the line has
    // been cut in place.
    if (!strchr(line, '='))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment: %s", line);
        return;
    }
    DEH_ParseAssignment(line, &key, &value);
    char word[6] = {};
    long long number = 0;
    // The five letters and the number may stand together or apart: "Frame 10" and "FRAME10" both
    // name state 10. "FRAMES 10" fails at the S, where a digit is expected.
    if (sscanf(key, "%5[A-Za-z] %lld", word, &number) != 2 || strcasecmp(word, "FRAME"))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment: %s", key);
        return;
    }
    if (number < 0 || number >= DEH_NUMBER_LIMIT)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid frame number: %lli", number);
        return;
    }
    // Translation may append a row, so the table is indexed only afterwards, with the row that
    // comes back.
    const int state = QSPH_StateTranslate(static_cast<int>(number));
    for (const qzx_pointer_t &row : qzx_pointer_table)
    {
        if (!strcasecmp(row.mnemonic, value))
        {
            states[state].action = row.action;
            return;
        }
    }
    DEH_PrintMessage(context, PRINT_WARNING, "Invalid mnemonic '%s'", value);
}

namespace
{

// A par time in seconds: the level code counts it in tics, 35 a second.
constexpr int32_t kMaxParSeconds = INT32_MAX / 35;

// The numbers of a "par" line after the word: episode and map (or map
// alone) as they stand, the seconds held to what the level code counts.
// The count of numbers read, as sscanf gives it; -1 when the seconds are
// past 64 bits (refused with their line).
int ParNumbers(deh_context_t *context, const char *line, int *a, int *b, int *seconds)
{
    char rest[3][64] = {};
    const int words = sscanf(line, "par %63s %63s %63s", rest[0], rest[1], rest[2]);
    int numbers = 0;
    int *slots[3] = {a, b, seconds};
    for (int i = 0; i < words; ++i)
    {
        char *end = nullptr;
        // Only counts the words that begin with a number and stops at the first that does not; the
        // values are read in the second loop.
        strtoll(rest[i], &end, 10);
        if (end == rest[i])
        {
            break;
        }
        ++numbers;
    }
    for (int i = 0; i < numbers; ++i)
    {
        // The last of two or three numbers is the seconds. "par 1 3 90" gives a 1, b 3 and seconds
        // 90; "par 7 120" gives a 7 and seconds 120 and leaves b at 0. A lone number is never
        // taken as seconds.
        const bool last = i == numbers - 1 && numbers >= 2;
        int64_t held = 0;
        if (!last)
        {
            *slots[i] = DEH_ParseInt(rest[i]);
        }
        else if (DEH_HoldNumber(context, "[PARS]", "par", rest[i], 0, kMaxParSeconds, &held))
        {
            *slots[2] = static_cast<int>(held);
        }
        else
        {
            return -1;
        }
    }
    return numbers;
}

} // namespace

void DEH_ParsParseLine(deh_context_t *context, char *line, int)
{
    int a = 0, b = 0, seconds = 0;
    const int numbers = ParNumbers(context, line, &a, &b, &seconds);
    if (numbers == 3)
    {
        if (a < 1 || a > 6 || b < 1 || b > 9)
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid episode or map: E%dM%d", a, b);
            return;
        }
        // Episodes are stored from 0 but maps by their own number: E2M3 goes to [1][3].
        qzx_pars[a - 1][b] = seconds;
        qzx_partimes = true;
        return;
    }
    if (numbers == 2)
    {
        if (a < 1 || a > 34)
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid map: MAP%02d", a);
            return;
        }
        // Maps count from 0 here: MAP07 goes to entry 6.
        qzx_cpars[a - 1] = seconds;
        qzx_partimes = true;
        return;
    }
    // The refused seconds were already reported while being read, so no second message is given.
    if (numbers < 0)
    {
        return;
    }
    DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse assignment");
}

void DEH_HelperParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    if (!DEH_ParseAssignment(line, &key, &value))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse helper assignment");
        return;
    }
    if (strcasecmp(key, "type"))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Unknown helper property %s", key);
        return;
    }
    std::string written;
    const int64_t type = DEH_ParseNumber(value, &written);
    // Also catches a value that does not start with a number, which is read as 0.
    if (type <= 0)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Unknown helper replacemnt %s for %s", value, key);
        return;
    }
    // Patch thing numbers start at 1.  The helper names a thing a patch
    // (this one, above, or one read before) numbered, and takes that
    // thing's row; a number nothing numbered is no thing to spawn, and the
    // helper makes no row of its own.
    const int row = type <= DEH_NUMBER_LIMIT ? QSPH_ThingFind(static_cast<int>(type - 1)) : -1;
    // The lookup gives -1 for a number no record has. The helper chosen before, if any, then
    // stays.
    if (row < 0 || row >= num_mobj_types)
    {
        DEH_PrintMessage(context, PRINT_WARNING,
                         "[HELPER] type %s is past the thing table (no thing is numbered so); ignored",
                         written.c_str());
        return;
    }
    helper_type = row;
}

// Must agree with the limits the two line operations apply: the helper type is refused when it
// names no row, while the par seconds are held to their range.
void DEH_AddBracketedFields(std::vector<deh_field_range_t> *fields)
{
    fields->push_back({"[HELPER]", "type", true, 1, INT32_MAX});
    fields->push_back({"[PARS]", "par", false, 0, kMaxParSeconds});
}

void DEH_MusicParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    if (!DEH_ParseAssignment(line, &key, &value))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse music assignment");
        return;
    }
    const size_t len = strlen(value);
    // The value must have 1 to 6 characters; an empty one cannot be used to silence a row.
    if (len == 0 || len > 6)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid music string length");
        return;
    }
    int row = -1;
    // Looks at the names the rows carry now, so a row renamed by an earlier line answers to its
    // new name. Row 0 is left out and can be reached only by number.
    for (int i = 1; i < kMusicRows && row < 0; ++i)
    {
        char **slot = S_MusicNameSlot(i);
        if (slot && *slot && !strncasecmp(*slot, key, 6))
        {
            row = i;
        }
    }
    // A number is tried only when no name matched, so a name made of digits comes first.
    if (row < 0 && AllDigits(key))
    {
        const int n = DigitsValue(key);
        row = n < kMusicRows ? n : -1;
    }
    char **slot = row >= 0 ? S_MusicNameSlot(row) : nullptr;
    if (!slot)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Unknown music replacement %s for %s", value, key);
        return;
    }
    // Only a copy made here may be freed. The first name is not owned, so it is set aside for
    // DEH_ResetStrings to put back.
    if (modified[row])
    {
        free(*slot);
    }
    else
    {
        unpatched_music[row] = *slot;
    }
    *slot = M_StringDuplicate(value);
    modified[row] = true;
}

void DEH_SoundsParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    if (!DEH_ParseAssignment(line, &key, &value))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse sound assignment");
        return;
    }
    const size_t len = strlen(value);
    if (len == 0 || len > 6)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid sound string length");
        return;
    }
    int row = -1;
    // Matches against the built-in names, so a sound keeps answering to its first name after being
    // renamed. Only the first 6 characters of the key count.
    for (int i = 1; i < NUM_ORIGINAL_SFX && row < 0; ++i)
    {
        const char *name = S_OriginalSfxName(i);
        if (name && !strncasecmp(name, key, 6))
        {
            row = i;
        }
    }
    if (row < 0)
    {
        if (!AllDigits(key))
        {
            return;
        }
        const int number = DigitsValue(key);
        // Refused before translation, since each new number below the limit can add a row to the
        // table.
        if (number >= DEH_NUMBER_LIMIT)
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid sound number: %i", number);
            return;
        }
        row = QSPH_SoundTranslate(number);
    }
    if (row >= num_sfx)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid sound number: %i", row);
        return;
    }
    // The name field is const, so a local variable serves as the slot and the result is written
    // back to the row.
    char *name = const_cast<char *>(S_sfx[row].name);
    DEH_StoreOwnedText(&name, value);
    S_sfx[row].name = name;
}

void DEH_SpritesParseLine(deh_context_t *context, char *line, int)
{
    char *key, *value;
    if (!DEH_ParseAssignment(line, &key, &value))
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Failed to parse sprite assignment");
        return;
    }
    if (strlen(value) != 4)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid sprite string length");
        return;
    }
    int row = -1;
    // Uses the built-in names, not the current ones, so two sprites can swap names in one section.
    // Unlike sounds, row 0 can be named too.
    for (int i = 0; i < NUM_ORIGINAL_SPRITES && row < 0; ++i)
    {
        if (original_sprnames[i] && !strncasecmp(original_sprnames[i], key, 4))
        {
            row = i;
        }
    }
    if (row < 0)
    {
        if (!AllDigits(key))
        {
            return;
        }
        const int number = DigitsValue(key);
        if (number >= DEH_NUMBER_LIMIT)
        {
            DEH_PrintMessage(context, PRINT_WARNING, "Invalid sprite number: %i", number);
            return;
        }
        row = QSPH_SpriteTranslate(number);
    }
    if (row >= num_sprites)
    {
        DEH_PrintMessage(context, PRINT_WARNING, "Invalid sprite number: %i", row);
        return;
    }
    // Every entry of sprnames must be heap memory, the ones filled at start-up included, because
    // the old name is freed without asking who set it.
    free(sprnames[row]);
    sprnames[row] = M_StringDuplicate(value);
    DEH_NoteSpriteOrigin(context, row);
}

// After this, texts handed out by DEH_String are gone, so nothing may still hold one. It may run
// before any patch was read: the length of -1 skips the loop and freeing null does nothing.
void DEH_ResetStrings(void)
{
    for (int i = 0; i < hash_table_length; ++i)
    {
        if (hash_table[i])
        {
            free(hash_table[i]->from_text);
            free(hash_table[i]->to_text);
            free(hash_table[i]);
        }
    }
    free(hash_table);
    hash_table = nullptr;
    // Back to the state before the first replacement, so the next one allocates a new table of 16.
    hash_table_length = -1;
    hash_table_entries = 0;
    qzx_partimes = false;
    helper_type = -1;
    for (int i = 0; i < kMusicRows; ++i)
    {
        // A marked row had a name slot when it was patched, and the music table must still exist
        // now, as the slot is used without a test.
        if (modified[i])
        {
            char **slot = S_MusicNameSlot(i);
            free(*slot);
            *slot = unpatched_music[i];
        }
        modified[i] = false;
    }
}

// The number of slots, not of replacements: -1 before the first one, then 16, 32 and so on.
int DEH_HashTableLength(void)
{
    return hash_table_length;
}
