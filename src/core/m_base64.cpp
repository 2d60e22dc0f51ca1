// Base64 encoding and decoding (standard alphabet).

#include "core/m_base64.h"

#include <array>
#include <cstdlib>

namespace {

// Both markers lie outside the digit range 0 to 63, so one table lookup tells skipped bytes,
// padding and digits apart.
constexpr int INSIGNIFICANT = -1;
constexpr int PAD = 64;  // "=": decodes as 0 and ends the text

constexpr std::array<int, 256> MakeDecodeTable()
{
    std::array<int, 256> table{};
    for (int &v : table)
    {
        v = INSIGNIFICANT;
    }
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
    {
        table[static_cast<unsigned char>(alphabet[i])] = i;
    }
    table['='] = PAD;
    return table;
}

constexpr std::array<int, 256> decode_table = MakeDecodeTable();

} // namespace

// Works in two passes: the first counts significant characters to size the buffer, the second
// decodes them in groups of four. *out_length is written only on success, so a caller must test
// for null before reading it.
byte *base64_decode(const char *text, size_t length, size_t *out_length)
{
    const unsigned char *src = reinterpret_cast<const unsigned char *>(text);

    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (decode_table[src[i]] != INSIGNIFICANT)
        {
            ++count;
        }
    }
    // Padding counts as significant, so the second pass never ends inside a group; five
    // significant characters are refused here.
    if (count == 0 || count % 4 != 0)
    {
        return nullptr;
    }

    // This is an upper bound: eight significant characters reserve 6 bytes, of which a padded
    // group uses fewer.
    byte *out = static_cast<byte *>(malloc(count / 4 * 3));
    if (out == nullptr)
    {
        return nullptr;
    }

    byte *pos = out;
    int group[4];
    int filled = 0;
    int pads = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const int v = decode_table[src[i]];
        if (v == INSIGNIFICANT)
        {
            continue;
        }
        if (v == PAD)
        {
            ++pads;
            group[filled++] = 0;
        }
        else
        {
            group[filled++] = v;
        }
        if (filled < 4)
        {
            continue;
        }

        // "TWFu" gives 19, 22, 5, 46 and so the bytes 77, 97, 110; the casts drop the bits already
        // stored in the byte before.
        const byte b[3] = {
            byte(group[0] << 2 | group[1] >> 4),
            byte(group[1] << 4 | group[2] >> 2),
            byte(group[2] << 6 | group[3]),
        };
        filled = 0;

        if (pads == 0)
        {
            *pos++ = b[0];
            *pos++ = b[1];
            *pos++ = b[2];
            continue;
        }
        if (pads == 1)
        {
            *pos++ = b[0];
            *pos++ = b[1];
        }
        else if (pads == 2)
        {
            *pos++ = b[0];
        }
        else
        {
            // Three or more pads leave less than one whole byte, so the text is refused even when
            // earlier groups decoded.
            free(out);
            return nullptr;
        }
        break;  // text after the padded group is ignored
    }

    *out_length = size_t(pos - out);
    return out;
}

char *base64_encode_lines(const byte *data, size_t length, size_t line_length, size_t *out_length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t chars = (length + 2) / 3 * 4;
    // Rounded up to count a short last line: 8 characters at 5 per line need 2 breaks.
    const size_t breaks = line_length ? (chars + line_length - 1) / line_length : 0;
    char *text = static_cast<char *>(malloc(chars + breaks + 1));
    if (!text)
    {
        return nullptr;
    }
    size_t out = 0, column = 0;
    auto put = [&](char c) {
        text[out++] = c;
        if (line_length && ++column == line_length)
        {
            text[out++] = '\n';
            column = 0;
        }
    };
    for (size_t i = 0; i < length; i += 3)
    {
        // Absent bytes count as zero: a lone byte 77 gives the digits 19 and 16, then two pads,
        // "TQ==".
        const unsigned v = (unsigned)data[i] << 16 | (i + 1 < length ? (unsigned)data[i + 1] << 8 : 0u)
                           | (i + 2 < length ? (unsigned)data[i + 2] : 0u);
        put(alphabet[(v >> 18) & 63]);
        put(alphabet[(v >> 12) & 63]);
        put(i + 1 < length ? alphabet[(v >> 6) & 63] : '=');
        put(i + 2 < length ? alphabet[v & 63] : '=');
    }
    // A last line that was exactly full already got its line feed in put, which reset column to 0.
    if (line_length && column > 0)
    {
        text[out++] = '\n';
    }
    text[out] = '\0';
    if (out_length)
    {
        *out_length = out;
    }
    return text;
}
