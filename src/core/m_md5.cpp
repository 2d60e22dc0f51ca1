// MD5 message digest (RFC 1321).

#include "core/m_md5.h"

#include <cstring>

namespace {

constexpr uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

uint32_t Load32LE(const byte *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32LE(byte *p, uint32_t v)
{
    p[0] = byte(v);
    p[1] = byte(v >> 8);
    p[2] = byte(v >> 16);
    p[3] = byte(v >> 24);
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Per-step rotation amounts, four per round.
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void MD5Transform(uint32_t state[4], const byte block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
    {
        x[i] = Load32LE(block + 4 * i);
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        switch (i / 16)
        {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + K[i] + x[g], S[i / 16][i % 4]);
        a = t;
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void MD5Init(md5_context_t *context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bytes[0] = 0;
    context->bytes[1] = 0;
}

void MD5Update(md5_context_t *context, const byte *data, uint32_t length)
{
    // Nothing to feed; the data pointer of an empty buffer may be null.
    if (length == 0)
    {
        return;
    }

    // Bytes already waiting in the block.
    uint32_t used = context->bytes[0] & 0x3f;

    const uint32_t low = context->bytes[0] + length;
    if (low < context->bytes[0])
    {
        context->bytes[1]++;  // carry into the high word
    }
    context->bytes[0] = low;

    if (used)
    {
        const uint32_t space = 64 - used;
        if (length < space)
        {
            memcpy(context->block + used, data, length);
            return;
        }
        memcpy(context->block + used, data, space);
        MD5Transform(context->state, context->block);
        data += space;
        length -= space;
    }

    while (length >= 64)
    {
        MD5Transform(context->state, data);
        data += 64;
        length -= 64;
    }

    if (length)
    {
        memcpy(context->block, data, length);
    }
}

void MD5Final(byte digest[16], md5_context_t *context)
{
    uint32_t used = context->bytes[0] & 0x3f;
    byte *p = context->block + used;

    // The padding: one 0x80 byte, zeros up to 56 bytes in the block, then
    // the message length in bits.
    *p++ = 0x80;
    uint32_t space = 64 - 1 - used;
    if (space < 8)
    {
        memset(p, 0, space);
        MD5Transform(context->state, context->block);
        p = context->block;
        space = 64;
    }
    memset(p, 0, space - 8);

    const uint64_t bits = ((uint64_t(context->bytes[1]) << 32) | context->bytes[0]) << 3;
    Store32LE(context->block + 56, uint32_t(bits));
    Store32LE(context->block + 60, uint32_t(bits >> 32));
    MD5Transform(context->state, context->block);

    for (int i = 0; i < 4; ++i)
    {
        Store32LE(digest + 4 * i, context->state[i]);
    }
    memset(context, 0, sizeof(*context));
}
