// Base64 decoding (standard alphabet).

#include "core/m_base64.h"

#include <array>
#include <cstdlib>

namespace {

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
    if (count == 0 || count % 4 != 0)
    {
        return nullptr;
    }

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
            free(out);
            return nullptr;
        }
        break;  // text after the padded group is ignored
    }

    *out_length = size_t(pos - out);
    return out;
}
