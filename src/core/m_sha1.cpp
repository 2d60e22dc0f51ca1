// SHA-1 message digest (FIPS 180-1).

#include "core/m_sha1.h"

#include <cstring>

namespace {

// Computes a SHA-1 digest piece by piece. SHA1_Init must come first, then SHA1_Update as often as
// needed, then SHA1_Final once. Whole blocks go straight from the caller's data through Transform
// into the five state words, while a remainder waits in the context until later data or the final
// padding completes it. The block and byte counts together give the message length that the
// padding ends with. SHA1_Final alters the state, so a context needs SHA1_Init before it is used
// again.
constexpr uint32_t Rotl(uint32_t x, int n)
{
    // n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the callers
    // pass 1, 5 and 30.
    return (x << n) | (x >> (32 - n));
}

void Store32BE(byte *p, uint32_t v)
{
    p[0] = byte(v >> 24);
    p[1] = byte(v >> 16);
    p[2] = byte(v >> 8);
    p[3] = byte(v);
}

} // namespace

void Transform(uint32_t state[5], const byte block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
    {
        const byte *p = block + 4 * i;
        w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    for (int i = 16; i < 80; ++i)
    {
        w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        }
        else if (i < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        }
        else if (i < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = t;
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void SHA1_Init(sha1_context_t *context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->state[4] = 0xc3d2e1f0;
    context->blocks = 0;
    context->count = 0;
}

void SHA1_Update(sha1_context_t *context, const byte *data, size_t length)
{
    // Nothing to feed; the data pointer of an empty buffer may be null.
    if (length == 0)
    {
        return;
    }

    if (context->count)
    {
        const size_t space = 64 - size_t(context->count);
        // A length equal to space takes the path below, so a full block is mixed at once and count
        // never stays at 64. With count 60 and length 10, four bytes complete the block and six go
        // on to the code below.
        if (length < space)
        {
            memcpy(context->block + context->count, data, length);
            context->count += int(length);
            return;
        }
        memcpy(context->block + context->count, data, space);
        Transform(context->state, context->block);
        context->blocks++;
        context->count = 0;
        data += space;
        length -= space;
    }

    while (length >= 64)
    {
        Transform(context->state, data);
        context->blocks++;
        data += 64;
        length -= 64;
    }

    if (length)
    {
        memcpy(context->block, data, length);
        context->count = int(length);
    }
}

void SHA1_UpdateInt32(sha1_context_t *context, uint32_t value)
{
    byte buf[4];
    Store32BE(buf, value);
    SHA1_Update(context, buf, sizeof(buf));
}

void SHA1_Final(sha1_context_t *context, byte digest[20])
{
    const uint64_t bits = (context->blocks * 64 + uint64_t(context->count)) << 3;

    byte *p = context->block + context->count;
    *p++ = 0x80;
    int space = 64 - 1 - context->count;
    // The length field needs the last 8 bytes. With count 55, space is 8 and everything fits; with
    // count 56, space is 7, so this block is zero-filled and mixed, and the length goes into a
    // second one.
    if (space < 8)
    {
        memset(p, 0, size_t(space));
        Transform(context->state, context->block);
        p = context->block;
        space = 64;
    }
    memset(p, 0, size_t(space - 8));
    Store32BE(context->block + 56, uint32_t(bits >> 32));
    Store32BE(context->block + 60, uint32_t(bits));
    Transform(context->state, context->block);

    for (int i = 0; i < 5; ++i)
    {
        Store32BE(digest + 4 * i, context->state[i]);
    }
}
