// Numbers that players, mod authors and data files give: read whole at 64
// bits with overflow detected, and held to the range of the value they set
// with one line naming where each came from.  Every reader of such numbers
// (the configuration file, the command line, saves, demo and network option
// blocks, patches, the definition and information lumps) reads and holds
// through here, so that one value written anywhere is taken alike and told
// about in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum number_status_t
{
    NUMBER_NONE,    // no digits where the number should start
    NUMBER_READ,    // read whole
    NUMBER_PAST_64, // more than 64 bits hold
};

struct number_read_t
{
    number_status_t status;
    // The number read.  One of 64 unsigned bits past INT64_MAX reads as
    // INT64_MAX, and past 64 bits the value is the nearer end of the 64-bit
    // range, so that holding it still takes the nearer end of a field's
    // range; 0 when there is none.
    int64_t value;
    // Its characters as written: the sign, any base prefix and the digits.
    std::string_view written;
    // Characters of the text taken, leading blanks included.
    size_t used;
};

// Reads the integer at the start of text: leading blanks, an optional sign,
// then digits of base 10, 16 (an optional "0x" prefix) or 8, or of base 0
// as C reads "%i" (a "0x" prefix for hexadecimal, a leading 0 for octal).
// What follows the digits is left for the caller.  -2^63 .. 2^64-1 read
// whole (NUMBER_READ); beyond that, NUMBER_PAST_64.
number_read_t M_ReadInteger(std::string_view text, int base);

// A number read as a double (a decimal or fixed-point value of a text) as a
// 64-bit integer: truncated toward zero and held to the 64-bit range; NaN
// gives 0.
int64_t M_TruncateTo64(double value);

// How a held value and its range are written in the line: as integers, or
// as the decimal value of a 16.16 fixed-point number.
enum number_shown_t
{
    SHOWN_INTEGER,
    SHOWN_FIXED,
};

// A value as the holding line writes it.
std::string M_ShownNumber(int64_t value, number_shown_t shown);

// value held to low .. high: itself when inside, else the nearer end, with
// the line "<source>: <field> <written> is held to <held> (<low> to <high>)"
// (no "<source>: " when source is empty; written is the number as the
// source wrote it, or the value when empty).
int64_t M_HoldInteger(std::string_view source, std::string_view field, std::string_view written, int64_t value,
                      int64_t low, int64_t high, number_shown_t shown = SHOWN_INTEGER);

// The line for a number that cannot be taken (no number, or one past 64
// bits): "<source>: <field> <written> is not a number of 64 bits; <outcome>"
// or "<source>: <field> "<written>" is not a number; <outcome>".
void M_RefuseInteger(std::string_view source, std::string_view field, std::string_view written,
                     number_status_t status, std::string_view outcome);
