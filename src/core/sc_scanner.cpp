// Text scanner.

#include "core/sc_scanner.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"

// Splits a text into tokens with one token of lookahead. SC_GetNextToken scans into the next
// state, and ExpandState then moves current to previous and next to current, so parsers read their
// token from current. When need_next is 0, next holds a token that was looked at or rewound but
// not yet taken, and the following read hands it out without scanning. SC_CheckToken and
// SC_MustGetToken build on this to test or demand a kind. A scanner lives from SC_Open to
// SC_Close, or until SC_Error, which releases all open ones.
const char *const token_names[8] = {
    "Identifier",      "String Constant",  "Integer Constant", "Boolean Constant",
    "Float Constant",  "Annotation Start", "Annotation End",   "Scope Resolution",
};

void (*sc_error_hook)(const char *message) = nullptr;

static bool AtEnd(const scanner_t *s, int pos)
{
    // A negative position counts as the end, so the cast to unsigned never sees one.
    return pos < 0 || static_cast<unsigned int>(pos) >= s->length;
}

static unsigned char CharAt(const scanner_t *s, int pos)
{
    // Without the cast, a byte above 127 could turn negative where char is signed, and this value
    // becomes the kind of a single-character token.
    return static_cast<unsigned char>(s->text[pos]);
}

static bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

static bool IsDigitOfBase(unsigned char c, int base)
{
    switch (base)
    {
        case 8:
            return c >= '0' && c <= '7';
        case 16:
            return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        default:
            return IsDigit(c);
    }
}

// Stores len bytes of text as the state's string, growing it only when the
// text is longer than anything it held before.
static void SetStateString(scanner_state_t *state, const char *text, int len)
{
    if (!state->string || len + 1 > state->size)
    {
        // Growing may move the block, so a pointer to a state's string should not be kept across a
        // later read.
        state->string = static_cast<char *>(I_Realloc(state->string, static_cast<size_t>(len) + 1));
        state->size = len + 1;
    }
    if (len > 0)
    {
        memcpy(state->string, text, static_cast<size_t>(len));
    }
    state->string[len] = '\0';
}

// Copies the text rather than the pointer, because each state owns its string and SC_Close frees
// all three.
static void CopyState(scanner_state_t *dst, const scanner_state_t *src)
{
    if (dst == src)
    {
        return;
    }
    const char *text = src->string ? src->string : "";
    SetStateString(dst, text, static_cast<int>(strlen(text)));
    dst->number = src->number;
    dst->decimal = src->decimal;
    dst->wide = src->wide;
    dst->wide_status = src->wide_status;
    dst->token = src->token;
    dst->line = src->line;
    dst->column = src->column;
    dst->scan_position = src->scan_position;
}

// Consumes a line break at the position (LF, CR or CR LF) and counts it.
static void CountLine(scanner_t *s)
{
    if (CharAt(s, s->position) == '\r' && !AtEnd(s, s->position + 1) && CharAt(s, s->position + 1) == '\n')
    {
        s->position++;
    }
    s->position++;
    s->line++;
    // Columns are measured as position minus line_start, so this has to point behind the whole
    // line break.
    s->line_start = s->position;
}

// Skips white space and comments from the position.
static void CheckForWhitespace(scanner_t *s)
{
    enum { NO_COMMENT, LINE_COMMENT, BLOCK_COMMENT } comment = NO_COMMENT;

    while (!AtEnd(s, s->position))
    {
        const unsigned char c = CharAt(s, s->position);
        const bool has_next = !AtEnd(s, s->position + 1);
        const unsigned char n = has_next ? CharAt(s, s->position + 1) : 0;

        // This test comes first so that a line break inside a block comment is counted without
        // ending the comment. Block comments do not nest, and one that is never closed runs to the
        // end of the text without an error.
        if (comment == BLOCK_COMMENT)
        {
            if (c == '*' && has_next && n == '/')
            {
                s->position += 2;
                comment = NO_COMMENT;
            }
            else if (c == '\n' || c == '\r')
            {
                CountLine(s);
            }
            else
            {
                s->position++;
            }
            continue;
        }

        // A zero byte counts as white space, so it separates tokens and does not end the text.
        if (c == 0 || c == '\t' || c == ' ')
        {
            s->position++;
        }
        else if (c == '\n' || c == '\r')
        {
            CountLine(s);
            comment = NO_COMMENT;
        }
        else if (comment == LINE_COMMENT)
        {
            s->position++;
        }
        else if (c == '/' && has_next && n == '*')
        {
            s->position += 2;
            comment = BLOCK_COMMENT;
        }
        else if (c == '/' && has_next && n == '/')
        {
            s->position += 2;
            comment = LINE_COMMENT;
        }
        else
        {
            break;
        }
    }
}

// Makes the scanned token current: skips what follows it, then shifts
// current into previous and next into current.
static void ExpandState(scanner_t *s)
{
    // Skipping here leaves the position on the first character of the following token, which
    // SC_GetNextToken relies on because it skips nothing itself.
    s->position = s->next.scan_position;
    CheckForWhitespace(s);
    // Current has to be saved before next overwrites it; the other order would lose the token that
    // SC_Rewind returns to.
    CopyState(&s->previous, &s->current);
    CopyState(&s->current, &s->next);
}

// Resolves backslash escapes in place: \n, \t and \r give the control
// characters, any other escaped character is itself; a backslash as the
// very last character is dropped.  Returns the new length.
static int Unescape(char *str, int len)
{
    int out = 0;
    // Writing in place works because out never passes in: the four characters a, backslash, n, b
    // become the three characters a, line feed, b.
    for (int in = 0; in < len; ++in)
    {
        char c = str[in];
        if (c == '\\')
        {
            if (in + 1 >= len)
            {
                break;
            }
            c = str[++in];
            switch (c)
            {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                default: break;
            }
        }
        str[out++] = c;
    }
    str[out] = '\0';
    return out;
}

// A double truncated toward zero, saturated to the int range.
static int TruncateToInt(double d)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(d))
    {
        return 0;
    }
    if (d >= static_cast<double>(INT_MAX))
    {
        return INT_MAX;
    }
    if (d <= static_cast<double>(INT_MIN))
    {
        return INT_MIN;
    }
    return static_cast<int>(d);
}

// No token: the pending state is the empty token behind what was consumed.
static int NoToken(scanner_t *s, int expand)
{
    s->next.token = TOKEN_NONE;
    s->next.scan_position = s->position;
    SetStateString(&s->next, "", 0);
    if (expand)
    {
        ExpandState(s);
    }
    return 0;
}

// Returns 1 with a token and 0 at the end of the text. With expand 0 the token stays in next, and
// the caller has to finish the step: ExpandState takes it, and clearing need_next keeps it
// pending, as SC_CheckToken does.
int SC_GetNextToken(scanner_t *s, int expand)
{
    if (!s->need_next)
    {
        s->need_next = 1;
        if (expand)
        {
            ExpandState(s);
        }
        return 1;
    }

    s->next.token = TOKEN_NONE;
    s->next.line = s->line;
    // Columns are stored from 0; SC_Place adds 1 for display.
    s->next.column = s->position - s->line_start;
    if (AtEnd(s, s->position))
    {
        return NoToken(s, expand);
    }

    enum { IDENTIFIER, STRING, INTEGER, FLOAT, SINGLE } kind;
    int start = s->position;
    const unsigned char c = CharAt(s, s->position++);
    // Unless a pair is recognised below, a punctuation character is its own token kind, so '{'
    // yields the kind '{'.
    token_kind_t single = c;
    int base = 10;
    bool seen_point = false;
    bool seen_exponent = false;

    if (IsLetter(c) || c == '_')
    {
        kind = IDENTIFIER;
    }
    else if (IsDigit(c))
    {
        kind = INTEGER;
        // A leading 0 means octal until an x as second character switches to base 16. So 017 is 15
        // and 0x1F is 31, while 08 ends at the 8 and gives two tokens, 0 and 8.
        base = c == '0' ? 8 : 10;
    }
    else if (c == '.')
    {
        // A point followed by another point, or by the end of the text, stands alone. Otherwise it
        // is tried as a float, and the FLOAT case below turns a bare "." back into the character.
        if (AtEnd(s, s->position) || CharAt(s, s->position) == '.')
        {
            kind = SINGLE;
        }
        else
        {
            kind = FLOAT;
            seen_point = true;
        }
    }
    else if (c == '"')
    {
        if (AtEnd(s, s->position))
        {
            return NoToken(s, expand);
        }
        kind = STRING;
        // The text starts behind the quote, so the stored string does not include it.
        start = s->position;
    }
    else
    {
        kind = SINGLE;
        if (!AtEnd(s, s->position))
        {
            const unsigned char n = CharAt(s, s->position);
            if (c == ':' && n == ':')
            {
                single = TOKEN_SCOPE_RESOLUTION;
            }
            else if (c == '/' && n == '*')
            {
                single = TOKEN_ANNOTATION_START;
            }
            else if (c == '*' && n == '/')
            {
                single = TOKEN_ANNOTATION_END;
            }
            // The second character is consumed only when the two formed a pair.
            if (single != c)
            {
                s->position++;
            }
        }
    }

    int end = s->position; // offset behind the token's text
    bool terminated = false;

    while (kind != SINGLE && !AtEnd(s, s->position))
    {
        const unsigned char ch = CharAt(s, s->position);
        const int index = s->position - start; // 1 for the second character

        if (kind == IDENTIFIER)
        {
            if (!(IsLetter(ch) || IsDigit(ch) || ch == '_'))
            {
                break;
            }
            s->position++;
        }
        else if (kind == STRING)
        {
            if (ch == '"')
            {
                end = s->position;
                s->position++;
                terminated = true;
                break;
            }
            // Steps over the escaped character as well, so that an escaped quote does not end the
            // string. The backslash itself stays in the text until Unescape runs.
            if (ch == '\\')
            {
                if (AtEnd(s, s->position + 1))
                {
                    // The escape reaches past the end of the text.
                    s->position = static_cast<int>(s->length);
                    return NoToken(s, expand);
                }
                s->position++;
            }
            s->position++;
        }
        else if (kind == INTEGER)
        {
            if (ch == '.')
            {
                kind = FLOAT;
                seen_point = true;
                s->position++;
            }
            else if (index == 1 && (ch == 'x' || ch == 'X'))
            {
                base = 16;
                s->position++;
            }
            else if (index > 1 && ch == 'e' && base != 16)
            {
                // In base 16 an "e" is a digit, not an exponent.
                kind = FLOAT;
                continue; // handled by the float rule below
            }
            else if (IsDigitOfBase(ch, base))
            {
                s->position++;
            }
            else
            {
                break;
            }
        }
        else // FLOAT
        {
            if (IsDigit(ch))
            {
                s->position++;
            }
            else if (ch == '.' && !seen_point && !seen_exponent)
            {
                seen_point = true;
                s->position++;
            }
            else if (ch == 'e' && !seen_exponent)
            {
                if (AtEnd(s, s->position + 1))
                {
                    // An exponent letter that ends the text is taken into the token; strtod then
                    // ignores it, so "1.5e" reads as 1.5.
                    seen_exponent = true;
                    s->position++;
                }
                else
                {
                    const unsigned char n = CharAt(s, s->position + 1);
                    // The e belongs to the number only if a sign or a digit follows. "2.5e-3" is
                    // one token, while "2.5em" gives 2.5 and then the identifier em.
                    if (n == '+' || n == '-' || IsDigit(n))
                    {
                        seen_exponent = true;
                        s->position += 2;
                    }
                    else
                    {
                        break;
                    }
                }
            }
            else
            {
                break;
            }
        }
    }

    // A closed string already has its end set before the closing quote. Other tokens, and a string
    // cut off by the end of the text, reach up to the position.
    if (kind != STRING || !terminated)
    {
        end = s->position;
    }
    if (kind == STRING && !terminated && end == start)
    {
        return NoToken(s, expand);
    }

    s->next.scan_position = s->position;
    SetStateString(&s->next, s->text + start, end - start);

    // The value fields are written only for numbers and booleans (decimal not for booleans). After
    // other kinds they still hold what an earlier token left, so check the kind before reading
    // them.
    switch (kind)
    {
        case SINGLE:
            s->next.token = single;
            break;

        case FLOAT:
            if (strcmp(s->next.string, ".") == 0)
            {
                s->next.token = '.';
                break;
            }
            s->next.token = TOKEN_FLOAT_CONSTANT;
            s->next.decimal = strtod(s->next.string, nullptr);
            // A minus sign is a token of its own, so the value is not negative here. 2.9 gives 2,
            // and 1e10 saturates to 2147483647.
            s->next.number = TruncateToInt(s->next.decimal);
            s->next.wide = M_TruncateTo64(s->next.decimal);
            s->next.wide_status = NUMBER_READ;
            break;

        case INTEGER:
        {
            s->next.token = TOKEN_INTEGER_CONSTANT;
            // Read whole at 64 bits; number keeps the low 32 bits, as the
            // readers of plain ints always took it.
            const number_read_t read = M_ReadInteger(s->next.string, base);
            s->next.wide = read.value;
            s->next.wide_status = read.status == NUMBER_PAST_64 ? NUMBER_PAST_64 : NUMBER_READ;
            // For 0xFFFFFFFF, wide is 4294967295 and number is -1.
            s->next.number = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(read.value)));
            s->next.decimal = static_cast<double>(read.value);
            break;
        }

        case IDENTIFIER:
            s->next.token = TOKEN_IDENTIFIER;
            // The words match in any case, so TRUE is a boolean too, and a check for an identifier
            // fails on it.
            if (strcasecmp(s->next.string, "true") == 0)
            {
                s->next.token = TOKEN_BOOLEAN_CONSTANT;
                s->next.number = 1;
                s->next.wide = 1;
                s->next.wide_status = NUMBER_READ;
            }
            else if (strcasecmp(s->next.string, "false") == 0)
            {
                s->next.token = TOKEN_BOOLEAN_CONSTANT;
                s->next.number = 0;
                s->next.wide = 0;
                s->next.wide_status = NUMBER_READ;
            }
            break;

        case STRING:
            s->next.token = TOKEN_STRING_CONSTANT;
            Unescape(s->next.string, end - start);
            break;
    }

    if (expand)
    {
        ExpandState(s);
    }
    return 1;
}

static bool KindMatches(token_kind_t got, token_kind_t wanted)
{
    // An integer is accepted where a float is wanted, which works because the INTEGER case fills
    // decimal as well. A float is not accepted for an integer.
    return got == wanted || (wanted == TOKEN_FLOAT_CONSTANT && got == TOKEN_INTEGER_CONSTANT);
}

// Takes the next token only if its kind fits. Otherwise current is unchanged and the token stays
// pending, so alternatives can be tried in turn: with '{' ahead, a check for an identifier returns
// 0 and a following check for '{' returns 1.
int SC_CheckToken(scanner_t *s, token_kind_t kind)
{
    if (s->need_next && !SC_GetNextToken(s, 0))
    {
        return 0;
    }
    if (KindMatches(s->next.token, kind))
    {
        s->need_next = 1;
        ExpandState(s);
        return 1;
    }
    s->need_next = 0;
    return 0;
}

void SC_MustGetToken(scanner_t *s, token_kind_t kind)
{
    const int found = s->need_next ? SC_GetNextToken(s, 0) : 1;
    if (found && KindMatches(s->next.token, kind))
    {
        s->need_next = 1;
        ExpandState(s);
        return;
    }

    // The token that does not fit is made current first, because SC_Error reports the place of the
    // current token.
    s->need_next = 0;
    ExpandState(s);

    const token_kind_t got = s->current.token;
    if (got == TOKEN_NONE)
    {
        SC_Error(s, "Unexpected end of script.");
    }
    // Kinds below the table's size have a name there; others are character codes and are printed
    // with %c. The calls below rely on SC_Error not returning, since it frees s.
    const bool wanted_named = kind < arrlen(token_names);
    const bool got_named = got < arrlen(token_names);
    if (wanted_named && got_named)
    {
        SC_Error(s, "Expected '%s' but got '%s' instead.", token_names[kind], token_names[got]);
    }
    if (wanted_named)
    {
        SC_Error(s, "Expected '%s' but got '%c' instead.", token_names[kind], got);
    }
    if (got_named)
    {
        SC_Error(s, "Expected '%c' but got '%s' instead.", kind, token_names[got]);
    }
    SC_Error(s, "Expected '%c' but got '%c' instead.", kind, got);
}

// Steps back by one token: the current token becomes pending again and previous becomes current.
// Previous itself is not refilled, so a second rewind in a row cannot go further back.
void SC_Rewind(scanner_t *s)
{
    s->need_next = 0;
    // Next has to take the current token before current is overwritten.
    CopyState(&s->next, &s->current);
    CopyState(&s->current, &s->previous);
    s->line = s->previous.line;
    s->position = s->previous.scan_position;
    CheckForWhitespace(s);
}

// Reads a quoted string or a run of characters up to white space, without splitting it into
// tokens. A token already pending is handed out as it was scanned, not read again by these rules.
void SC_GetNextRawString(scanner_t *s)
{
    if (!s->need_next)
    {
        s->need_next = 1;
        ExpandState(s);
        return;
    }

    s->next.token = TOKEN_NONE;
    s->next.line = s->line;
    s->next.column = s->position - s->line_start;
    CheckForWhitespace(s);
    if (AtEnd(s, s->position))
    {
        s->next.scan_position = s->position;
        SetStateString(&s->next, "", 0);
        ExpandState(s);
        return;
    }

    int start = s->position;
    int end;
    bool quoted = false;

    if (CharAt(s, s->position) == '"')
    {
        quoted = true;
        start = ++s->position;
        end = s->position;
        while (!AtEnd(s, s->position))
        {
            const unsigned char ch = CharAt(s, s->position);
            if (ch == '"')
            {
                end = s->position++;
                break;
            }
            // An unclosed raw string ends at the line break, which is left unread so that
            // ExpandState counts it.
            if (ch == '\n' || ch == '\r')
            {
                end = s->position;
                break;
            }
            if (ch == '\\' && !AtEnd(s, s->position + 1))
            {
                s->position++;
            }
            s->position++;
            end = s->position;
        }
    }
    else
    {
        while (!AtEnd(s, s->position))
        {
            const unsigned char ch = CharAt(s, s->position);
            // Only white space and zero bytes end the word; comment marks and punctuation inside
            // it do not. So maps/a.txt is one word here, where SC_GetNextToken would split it.
            if (ch == 0 || ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ')
            {
                break;
            }
            s->position++;
        }
        end = s->position;
    }

    SetStateString(&s->next, s->text + start, end - start);
    if (quoted)
    {
        Unescape(s->next.string, end - start);
    }
    if (end > start)
    {
        // An unquoted word gets its first character as its kind, whatever its length: abc has the
        // kind 'a'.
        s->next.token = quoted ? static_cast<token_kind_t>(TOKEN_STRING_CONSTANT)
                                : static_cast<token_kind_t>(s->next.string[0]);
    }
    s->next.scan_position = s->position;
    ExpandState(s);
}

void SC_LumpSource(char *out, size_t size, int lump, const char *name)
{
    // The range is tested before lumpinfo is indexed. A lump outside it, or one without a file
    // name, is reported as "memory".
    const bool known = lump >= 0 && lump < numlumps && lumpinfo[lump].wad_file;
    snprintf(out, size, "%s: %s", known ? lumpinfo[lump].wad_file : "memory", name);
}

// Every scanner between SC_Open and SC_Close: a fatal error releases them
// all, since the parsers that own them never get control back.  A plain
// array with no destructor: what another fatal error leaves open stays
// reachable until the process is gone.
static scanner_t **open_scanners;

scanner_t *SC_Open(const char *text, int length, const char *script_name)
{
    scanner_t *s = static_cast<scanner_t *>(I_Realloc(nullptr, sizeof(*s)));
    memset(s, 0, sizeof(*s));
    // The text is not copied, so it must stay valid until the scanner is closed. The script name
    // is copied below and may be temporary.
    s->text = text;
    // A null text or a length of 0 or less gives an empty script, whose first read finds the end.
    s->length = (text && length > 0) ? static_cast<unsigned int>(length) : 0;
    s->line = 1;
    s->need_next = 1;
    // Parsers may read current.string before the first token.
    for (scanner_state_t *state : {&s->current, &s->next, &s->previous})
    {
        SetStateString(state, "", 0);
    }
    CheckForWhitespace(s);
    // Before the first token, current stands for the start of the text, so
    // that a rewind over the first token resumes there on the right line.
    s->current.scan_position = s->position;
    s->current.line = s->line;
    s->current.column = s->position - s->line_start;
    const char *name = script_name ? script_name : "";
    const size_t name_len = strlen(name);
    s->script_name = static_cast<char *>(I_Realloc(nullptr, name_len + 1));
    memcpy(s->script_name, name, name_len + 1);
    array_push(open_scanners, s);
    return s;
}

void SC_Close(scanner_t *s)
{
    if (!s)
    {
        return;
    }
    const int open = array_size(open_scanners);
    for (int i = open - 1; i >= 0; --i)
    {
        if (open_scanners[i] == s)
        {
            // The last entry fills the gap, so the order is not kept: closing B in A, B, C, D
            // leaves A, D, C.
            open_scanners[i] = open_scanners[open - 1];
            array_resize(open_scanners, open - 1);
            break;
        }
    }
    free(s->current.string);
    free(s->next.string);
    free(s->previous.string);
    free(s->script_name);
    free(s);
}

std::string SC_Place(const scanner_t *s)
{
    return std::string(s->script_name ? s->script_name : "") + "(" + std::to_string(s->current.line) + ":" +
           std::to_string(s->current.column + 1) + ")";
}

// "<script>(<line>:<column>): <message>" at the current token.
static void PlaceMessage(char (&full)[1200], const scanner_t *s, const char *format, va_list args)
{
    char message[1024];
    // The message is cut to 1023 characters. The place in front of it shares the 1200 bytes of
    // full, so a very long script name can cut it further.
    vsnprintf(message, sizeof(message), format, args);
    snprintf(full, sizeof(full), "%s: %s", SC_Place(s).c_str(), message);
}

void SC_Warning(scanner_t *s, const char *format, ...)
{
    char full[1200];
    va_list args;
    va_start(args, format);
    PlaceMessage(full, s, format, args);
    va_end(args);
    I_Printf(PRINT_WARNING, "%s\n", full);
}

void SC_Error(scanner_t *s, const char *format, ...)
{
    char full[1200];
    va_list args;
    va_start(args, format);
    // The whole text is built before any scanner is released, because the place is read from s,
    // and s may be among those freed below.
    PlaceMessage(full, s, format, args);
    va_end(args);
    if (sc_error_hook)
    {
        sc_error_hook(full);
    }
    // Each SC_Close takes its scanner off the list, which is what ends this loop. Pointers to any
    // scanner are invalid from here on.
    while (array_size(open_scanners) > 0)
    {
        SC_Close(open_scanners[array_size(open_scanners) - 1]);
    }
    I_ErrorInternal("SC_Error", "%s", full);
}
