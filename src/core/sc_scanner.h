// Text scanner: turns the bytes of a text lump into tokens (identifiers,
// quoted strings, integers, floats, booleans, a few two-character operators
// and single characters), skipping white space and comments and counting
// lines for messages.  A parser reads `current`, may look one token ahead
// (SC_CheckToken) and may step back one token (SC_Rewind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv_types.h"
#include "core/m_hold.h"

// Kinds 0 to 7 are named; any other value is a single-character token whose
// kind is the character's code; 255 means "no token" (end of the text).
typedef uint8_t token_kind_t;

enum : token_kind_t
{
    TOKEN_IDENTIFIER = 0,
    TOKEN_STRING_CONSTANT = 1,
    TOKEN_INTEGER_CONSTANT = 2,
    TOKEN_BOOLEAN_CONSTANT = 3,
    TOKEN_FLOAT_CONSTANT = 4,
    TOKEN_ANNOTATION_START = 5, // "/*"
    TOKEN_ANNOTATION_END = 6,   // "*/"
    TOKEN_SCOPE_RESOLUTION = 7, // "::"
    TOKEN_NONE = 255,
};

// Names of the kinds 0 to 7, used in messages.
extern const char *const token_names[8];

// One token.
typedef struct
{
    char *string;         // the token's text (strings: content, escapes resolved)
    int size;             // capacity of string
    int number;           // integers (the low 32 bits), floats (truncated), booleans (1 or 0)
    double decimal;       // floats; integers converted whole
    // Integers read whole at 64 bits (floats truncated toward zero and held
    // to 64 bits, booleans 1 or 0), so that a reader can hold a value to its
    // field's range instead of taking the cut `number`; wide_status tells
    // an integer past 64 bits (wide then the nearer end of the range).
    int64_t wide;
    number_status_t wide_status;
    token_kind_t token;
    int line;             // line on which the token starts (first line 1)
    int column;           // offset from the start of its line (0 first)
    int scan_position;    // offset just behind the token
} scanner_state_t;

typedef struct
{
    scanner_state_t current;  // the token parsers read
    scanner_state_t next;     // the token being scanned / pending
    scanner_state_t previous; // the token before current
    const char *text;         // not owned
    unsigned int length;
    int line;
    int line_start;
    int position;             // offset of the next byte to look at
    int need_next;            // 0 while a scanned token is pending in next
    char *script_name;        // owned copy, used in messages
} scanner_t;

scanner_t *SC_Open(const char *text, int length, const char *script_name);
// Writes "file: name" into out: the file the lump came from ("memory" for
// a lump made in memory) and the name given, a script name for messages.
void SC_LumpSource(char *out, size_t size, int lump, const char *name);
void SC_Close(scanner_t *s);

// Scans the next token into next; with expand 1 it becomes current.
// 0 at the end of the text.
int SC_GetNextToken(scanner_t *s, int expand);
// 1 and consumes the next token when it has the kind (a float also accepts
// an integer); else 0 and the token stays pending.
int SC_CheckToken(scanner_t *s, token_kind_t kind);
// Consumes the next token, which must have the kind; fatal otherwise.
void SC_MustGetToken(scanner_t *s, token_kind_t kind);
// Steps back one token (only one step is possible).
void SC_Rewind(scanner_t *s);
// Reads the next blank-separated word or quoted string without tokenizing.
void SC_GetNextRawString(scanner_t *s);

// "<script>(<line>:<column>)": where the current token stands, as the
// scanner's messages name it (the source of a line about a value read).
std::string SC_Place(const scanner_t *s);

// Fatal error "<script>(<line>:<column>): <message>" at the current token.
NORETURN void SC_Error(scanner_t *s, const char *format, ...) PRINTF_ATTR(2, 3);
// The same line at warning level; reading goes on.
void SC_Warning(scanner_t *s, const char *format, ...) PRINTF_ATTR(2, 3);

// For fuzzing and tests only: when set, SC_Error calls this with the full
// message instead of ending the program.  The hook must not return (it
// throws or jumps out); if it does, the fatal error follows anyway.
extern void (*sc_error_hook)(const char *message);
