// Packets: zone-allocated buffers that grow by doubling, with big-endian
// integer, string and checksum fields.  Reads never touch a byte at or past
// the packet's length; strings are returned in place, never copied.

#include "net/net_packet.h"

#include <cstring>

#include "core/z_zone.h"

// Builds, recycles, writes and reads packets. Writes go through Reserve and append at len, while
// reads check Left and advance pos, so the two positions move independently. NET_FreePacket puts
// packets into a pool that NET_NewPacket searches before it allocates. This counter rises by two
// for a new packet and by one when a buffer grows; reuse from the pool leaves it alone.
uint64_t net_packet_allocations;

namespace
{

// Freed packets kept for reuse, so that a running game sends and receives
// without going to the heap.
constexpr int POOL_SIZE = 64;
// Entries 0 to pool_count - 1 are in use, in no fixed order, since gaps are filled from the end.
net_packet_t *pool[POOL_SIZE];
int pool_count;

// A pooled packet whose buffer has exactly the size asked for (so that it
// behaves as a new one), or null.
net_packet_t *PopPool(uint64_t size)
{
    for (int i = pool_count - 1; i >= 0; i--)
    {
        if (pool[i]->alloced == size)
        {
            net_packet_t *packet = pool[i];
            // The last entry fills the gap, which keeps the array dense without shifting it.
            pool[i] = pool[--pool_count];
            return packet;
        }
    }
    return nullptr;
}

// Makes room for n more bytes after len.
void Reserve(net_packet_t *packet, uint64_t n)
{
    uint64_t size = packet->alloced;
    // Doubling needs a starting size above 0, which NET_NewPacket ensures. With 10 bytes
    // allocated, 8 written and 4 more wanted, 12 exceeds 10 and the size becomes 20.
    while (packet->len + n > size)
    {
        size *= 2;
    }
    if (size == packet->alloced)
    {
        return;
    }
    // The buffer moves here, so pointers into the old data, such as strings read in place, are no
    // longer valid after a write that grows the packet.
    byte *grown = static_cast<byte *>(Z_Malloc(size, TAG_STATIC, nullptr));
    net_packet_allocations++;
    std::memcpy(grown, packet->data, packet->len);
    Z_Free(packet->data);
    packet->data = grown;
    packet->alloced = size;
}

// Unread bytes.
uint64_t Left(const net_packet_t *packet)
{
    // The comparison comes first because an unsigned subtraction with pos past len would wrap to a
    // huge count.
    return packet->pos < packet->len ? packet->len - packet->pos : 0;
}

// Reads n bytes big-endian into an unsigned value.
bool ReadBE(net_packet_t *packet, int n, unsigned int *value)
{
    // Checked before anything is touched, so a failed read leaves both pos and *value as they
    // were.
    if (Left(packet) < static_cast<uint64_t>(n))
    {
        return false;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
    {
        // Earlier bytes end up higher: 0x12 then 0x34 gives 0x1234.
        v = (v << 8) | packet->data[packet->pos + i];
    }
    packet->pos += n;
    *value = v;
    return true;
}

// Appends the low n bytes of value, highest first, and drops any bits above them: 0x12345 written
// as two bytes becomes 0x23, 0x45.
void WriteBE(net_packet_t *packet, int n, uint32_t value)
{
    Reserve(packet, n);
    for (int i = n - 1; i >= 0; i--)
    {
        packet->data[packet->len++] = static_cast<byte>(value >> (8 * i));
    }
}

} // namespace

net_packet_t *NET_NewPacket(int initial_size)
{
    if (initial_size <= 0)
    {
        initial_size = 256;
    }
    net_packet_t *packet = PopPool(static_cast<uint64_t>(initial_size));
    if (packet == nullptr)
    {
        packet = static_cast<net_packet_t *>(Z_Malloc(sizeof(net_packet_t), TAG_STATIC, nullptr));
        packet->data = static_cast<byte *>(Z_Malloc(static_cast<size_t>(initial_size), TAG_STATIC, nullptr));
        packet->alloced = static_cast<uint64_t>(initial_size);
        net_packet_allocations += 2;
    }
    // A pooled packet still has its old len and pos. Its old bytes stay in the buffer, but reads
    // stop at len.
    packet->len = 0;
    packet->pos = 0;
    return packet;
}

net_packet_t *NET_PacketDup(const net_packet_t *packet)
{
    // At least 1 is asked for, because a size of 0 would select the 256-byte default. The copy
    // starts with pos at 0, whatever the source had read.
    net_packet_t *copy = NET_NewPacket(static_cast<int>(packet->len > 0 ? packet->len : 1));
    std::memcpy(copy->data, packet->data, packet->len);
    copy->len = packet->len;
    return copy;
}

// Hands the packet to the pool, still allocated. Free it once only: a second call would pool the
// same pointer twice, and two later owners would share one buffer.
void NET_FreePacket(net_packet_t *packet)
{
    if (packet == nullptr)
    {
        return;
    }
    if (pool_count == POOL_SIZE)
    {
        // The oldest kept packet makes room.
        Z_Free(pool[0]->data);
        Z_Free(pool[0]);
        pool[0] = pool[--pool_count];
    }
    pool[pool_count++] = packet;
}

void NET_WriteInt8(net_packet_t *packet, unsigned int value)
{
    WriteBE(packet, 1, value);
}

void NET_WriteInt16(net_packet_t *packet, unsigned int value)
{
    WriteBE(packet, 2, value);
}

void NET_WriteInt32(net_packet_t *packet, unsigned int value)
{
    WriteBE(packet, 4, value);
}

void NET_WriteString(net_packet_t *packet, const char *text)
{
    // The NUL is counted and sent, since NET_ReadString finds the end by it. The text must not lie
    // in this packet's own buffer, which Reserve may free before the copy.
    const size_t length = std::strlen(text) + 1;
    Reserve(packet, length);
    std::memcpy(packet->data + packet->len, text, length);
    packet->len += length;
}

void NET_WriteSHA1Sum(net_packet_t *packet, const sha1_digest_t sum)
{
    // The size is taken from the type because the array parameter is really a pointer, whose own
    // size would be wrong here.
    Reserve(packet, sizeof(sha1_digest_t));
    std::memcpy(packet->data + packet->len, sum, sizeof(sha1_digest_t));
    packet->len += sizeof(sha1_digest_t);
}

// A signed big-endian field of one or two bytes, sign-extended.
static bool ReadSigned(net_packet_t *packet, int n, signed int *value)
{
    // Going through the narrow signed type extends the sign: the byte 0xff reads as -1, and the
    // bytes 0xff 0x38 as -200.
    uint32_t v;
    if (!ReadBE(packet, n, &v))
    {
        return false;
    }
    *value = n == 1 ? static_cast<int8_t>(static_cast<uint8_t>(v)) : static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
}

bool NET_ReadInt8(net_packet_t *packet, unsigned int *value)
{
    return ReadBE(packet, 1, value);
}

bool NET_ReadSInt8(net_packet_t *packet, signed int *value)
{
    return ReadSigned(packet, 1, value);
}

bool NET_ReadInt16(net_packet_t *packet, unsigned int *value)
{
    return ReadBE(packet, 2, value);
}

bool NET_ReadSInt16(net_packet_t *packet, signed int *value)
{
    return ReadSigned(packet, 2, value);
}

bool NET_ReadInt32(net_packet_t *packet, unsigned int *value)
{
    return ReadBE(packet, 4, value);
}

char *NET_ReadString(net_packet_t *packet)
{
    const uint64_t left = Left(packet);
    byte *start = packet->data + packet->pos;
    // The search is limited to the unread bytes, so a missing NUL cannot lead it past len.
    const void *nul = left > 0 ? std::memchr(start, 0, left) : nullptr;
    if (nul == nullptr)
    {
        packet->pos = static_cast<uint32_t>(packet->len);
        return nullptr;
    }
    // Steps over the text and its NUL, so an empty string still uses one byte.
    packet->pos += static_cast<uint32_t>(static_cast<const byte *>(nul) - start) + 1;
    return reinterpret_cast<char *>(start);
}

void NET_SafeString(char *text)
{
    // The write pointer never gets ahead of the read pointer, so filtering in place cannot
    // overwrite unread text.
    char *w = text;
    for (const char *r = text; *r != '\0'; r++)
    {
        const unsigned char c = static_cast<unsigned char>(*r);
        if ((c >= 0x20 && c <= 0x7e) || c == '\n')
        {
            *w++ = *r;
        }
    }
    *w = '\0';
}

char *NET_ReadSafeString(net_packet_t *packet)
{
    char *text = NET_ReadString(packet);
    if (text != nullptr)
    {
        // Filtering may shorten the text, but pos was already set from the original NUL, so the
        // next field is still found.
        NET_SafeString(text);
    }
    return text;
}

bool NET_ReadSHA1Sum(net_packet_t *packet, sha1_digest_t sum)
{
    if (Left(packet) < sizeof(sha1_digest_t))
    {
        return false;
    }
    std::memcpy(sum, packet->data + packet->pos, sizeof(sha1_digest_t));
    packet->pos += sizeof(sha1_digest_t);
    return true;
}

uint32_t NET_ExpandTicNum(uint32_t base, unsigned int low_byte)
{
    const uint32_t b = low_byte & 0xffu;
    const uint32_t l = base & 0xffu;
    uint32_t result = (base & ~0xffu) | b;
    // The base has just passed a wrap and the byte lies before it: base 0x205 with byte 0xf0 first
    // gives 0x2f0, then 0x1f0.
    if (l < 0x40 && b > 0xb0)
    {
        result -= 0x100;
    }
    else if (l > 0xb0 && b < 0x40)
    {
        // The opposite case: base 0x1f0 with byte 0x05 first gives 0x105, then 0x205.
        result += 0x100;
    }
    return result;
}
