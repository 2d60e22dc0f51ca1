// Fuzzes the text scanner with parser-like request sequences.  The first
// byte chooses the sequence; the rest is the text.  Fatal scanner errors are
// turned into exceptions through the scanner's error hook.
//
// Requests go on while they read new text: the run ends once 64 requests in
// a row have not taken the scanner past the furthest point it had reached
// (at the end of the text, or going over a rewound token again), and after
// 4 x size + 16 requests in all.  The harness's work follows the tokens read,
// so the replay's time limit speaks of the scanner: with requests in
// proportion to the bytes alone, one long token left nearly all of them to
// fail past the end of the text, each throwing.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/sc_scanner.h"

namespace
{

struct ScanError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowScanError(const char *message)
{
    throw ScanError(message);
}

const token_kind_t kinds[] = {TOKEN_IDENTIFIER, TOKEN_STRING_CONSTANT, TOKEN_INTEGER_CONSTANT, TOKEN_FLOAT_CONSTANT,
                              TOKEN_BOOLEAN_CONSTANT, '{', '}', '=', ';', TOKEN_SCOPE_RESOLUTION};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    sc_error_hook = ThrowScanError;
    unsigned int ops = data[0];
    scanner_t *s = SC_Open(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1), "FUZZ");

    const size_t limit = 4 * size + 16;
    int furthest = s->position;
    int idle = 0;
    for (size_t step = 0; step < limit && idle < 64; ++step)
    {
        try
        {
            switch ((ops + step * 7) % 6)
            {
                case 0:
                case 1: SC_GetNextToken(s, 1); break;
                case 2: SC_CheckToken(s, kinds[(ops + step) % 10]); break;
                case 3: SC_MustGetToken(s, kinds[(ops + step) % 10]); break;
                case 4: SC_GetNextRawString(s); break;
                case 5:
                    if (step % 5 == 0)
                    {
                        SC_Rewind(s);
                    }
                    else
                    {
                        SC_GetNextToken(s, 0);
                    }
                    break;
            }
        }
        catch (const ScanError &)
        {
        }
        if (s->position < 0 || static_cast<unsigned int>(s->position) > s->length)
        {
            __builtin_trap();
        }
        if (s->position > furthest)
        {
            furthest = s->position;
            idle = 0;
        }
        else
        {
            ++idle;
        }
    }
    SC_Close(s);
    sc_error_hook = nullptr;
    return 0;
}
