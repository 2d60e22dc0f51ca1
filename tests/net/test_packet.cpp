// Packets and their encodings: bounds of every read, growth, safe strings,
// the protocol list, the settings record and ticcmd diffs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/net_packet.h"

namespace
{

// A received packet holding exactly these bytes.
net_packet_t *Received(const std::vector<byte> &bytes)
{
    // The spare byte keeps an empty vector from asking for size 0, which gets the 256-byte default
    // buffer, and gives StringsMustEndInsideThePacket a byte past the length to write to. The
    // caller frees the packet with NET_FreePacket.
    net_packet_t *p = NET_NewPacket(static_cast<int>(bytes.size()) + 1);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
    {
        std::memcpy(p->data, bytes.data(), bytes.size());
    }
    // The bytes went in without the NET_Write functions, so the length has to be set by hand; the
    // readers check their bounds against it.
    p->len = bytes.size();
    return p;
}

// Copies from the start of the buffer up to len and ignores pos, so the result is the same before
// and after reads.
std::vector<byte> Bytes(const net_packet_t *p)
{
    return std::vector<byte>(p->data, p->data + p->len);
}

TEST(Packet, FixedReadsFailAtTheEndWithoutMoving)
{
    // As signed values, 0x81 is 129 - 256 = -127 and the pair 0xfe 0x12 is 0xfe12, or -494.
    // Together the two reads use up all three bytes.
    net_packet_t *p = Received({0x81, 0xfe, 0x12});
    unsigned int u = 77;
    signed int s = 77;
    EXPECT_TRUE(NET_ReadSInt8(p, &s));
    EXPECT_EQ(s, -127);
    EXPECT_TRUE(NET_ReadSInt16(p, &s));
    EXPECT_EQ(s, static_cast<int16_t>(0xfe12));
    // With nothing left the read fails, and both the position and the 77 put into u beforehand
    // must survive it.
    EXPECT_FALSE(NET_ReadInt8(p, &u));
    EXPECT_EQ(p->pos, 3u);
    EXPECT_EQ(u, 77u);
    NET_FreePacket(p);

    // One byte is too few for 16 bits, 32 bits or a digest. Each failed read must leave pos at 0,
    // or the 8-bit read that follows could not return 0xab.
    p = Received({0xab});
    EXPECT_FALSE(NET_ReadInt16(p, &u));
    EXPECT_FALSE(NET_ReadInt32(p, &u));
    sha1_digest_t sum;
    EXPECT_FALSE(NET_ReadSHA1Sum(p, sum));
    EXPECT_EQ(p->pos, 0u);
    EXPECT_TRUE(NET_ReadInt8(p, &u));
    EXPECT_EQ(u, 0xabu);
    NET_FreePacket(p);
}

TEST(Packet, WritesAreBigEndianAndGrow)
{
    net_packet_t *p = NET_NewPacket(1);
    // Values too wide for their field lose their high bits: 0x1ff is written as 0xff and 0x12345
    // as 0x2345.
    NET_WriteInt8(p, 0x1ff);
    NET_WriteInt16(p, 0x12345);
    NET_WriteInt32(p, 0xdeadbeef);
    NET_WriteString(p, "a much longer string than the buffer");
    // The content is 1 + 2 + 4 bytes and a string of 36 characters with its NUL, 44 in all.
    // Doubling from 1 reaches 64 as the first size that holds it.
    EXPECT_EQ(p->alloced, 64u);
    std::vector<byte> expected = {0xff, 0x23, 0x45, 0xde, 0xad, 0xbe, 0xef};
    const char *text = "a much longer string than the buffer";
    expected.insert(expected.end(), text, text + std::strlen(text) + 1);
    EXPECT_EQ(Bytes(p), expected);

    // Writing moves len but not pos, so the same packet can be read from its first byte without a
    // rewind.
    unsigned int u;
    ASSERT_TRUE(NET_ReadInt8(p, &u));
    ASSERT_TRUE(NET_ReadInt16(p, &u));
    ASSERT_TRUE(NET_ReadInt32(p, &u));
    EXPECT_EQ(u, 0xdeadbeefu);
    EXPECT_STREQ(NET_ReadString(p), text);
    EXPECT_EQ(NET_ReadString(p), nullptr);
    NET_FreePacket(p);

    p = NET_NewPacket(0);
    EXPECT_EQ(p->alloced, 256u);
    NET_FreePacket(p);
}

TEST(Packet, StringsMustEndInsideThePacket)
{
    // The first string takes three bytes with its NUL. The other five hold no NUL, so the second
    // read fails; unlike a failed fixed-size read, it moves pos to the end.
    net_packet_t *p = Received({'o', 'k', 0, 'n', 'o', 'n', 'u', 'l'});
    EXPECT_STREQ(NET_ReadString(p), "ok");
    EXPECT_EQ(NET_ReadString(p), nullptr);
    EXPECT_EQ(p->pos, p->len);  // the rest is consumed
    NET_FreePacket(p);

    // A NUL sitting in the buffer past the length does not count.
    p = Received({'a', 'b'});
    // This is the spare byte Received allocates, so the write stays inside the buffer while len
    // remains 2.
    p->data[2] = 0;
    EXPECT_EQ(NET_ReadString(p), nullptr);
    NET_FreePacket(p);
}

TEST(Packet, SafeStringKeepsPrintablesAndNewlines)
{
    // Control bytes, 0x7f and bytes above it are dropped, not replaced. The second string loses
    // its escape byte and the pair 0xc3 0xa9, which leaves the terminal sequence as the plain text
    // "[2J".
    net_packet_t *p = Received({'a', 0x01, 'b', '\n', 'c', 0x7f, 0, 0x1b, '[', '2', 'J', 0xc3, 0xa9, 0});
    EXPECT_STREQ(NET_ReadSafeString(p), "ab\nc");
    EXPECT_STREQ(NET_ReadSafeString(p), "[2J");
    NET_FreePacket(p);
}

TEST(Packet, ProtocolLists)
{
    struct Case
    {
        std::vector<byte> bytes;
        net_protocol_t result;
        uint32_t pos;  // after the read
    };
    // The count is passed apart from the names so that a case can claim more names than it holds.
    auto list = [](std::vector<std::string> names, int count) {
        std::vector<byte> b = {static_cast<byte>(count)};
        for (const std::string &n : names)
        {
            b.insert(b.end(), n.begin(), n.end());
            b.push_back(0);
        }
        b.push_back(0xee);  // the next field
        return b;
    };
    const std::vector<byte> three = list({"X1", "VELMORINE_VARK_0", "Y"}, 3);
    // The whole list is read even after a match: the three names take 1 + 3 + 17 + 2 = 23 bytes
    // and pos stops at the 0xee. In the last case the second name would start at 0xee and has no
    // NUL, so the read runs to the end and the known first name no longer counts.
    const Case cases[] = {
        {three, NET_PROTOCOL_VELMORINE_VARK_0, static_cast<uint32_t>(three.size() - 1)},
        {list({"X1", "Y"}, 2), NET_PROTOCOL_UNKNOWN, 1 + 3 + 2},
        {list({}, 0), NET_PROTOCOL_UNKNOWN, 1},
        {{}, NET_PROTOCOL_UNKNOWN, 0},
        // A count beyond the names: the packet runs out.
        {list({"VELMORINE_VARK_0"}, 2), NET_PROTOCOL_UNKNOWN, 1 + 17 + 1},
    };
    for (const Case &c : cases)
    {
        net_packet_t *p = Received(c.bytes);
        EXPECT_EQ(NET_ReadProtocolList(p), c.result);
        EXPECT_EQ(p->pos, c.pos);
        NET_FreePacket(p);
    }

    net_packet_t *p = NET_NewPacket(4);
    NET_WriteProtocolList(p);
    p->pos = 0;
    // One count byte and the 16 characters of the single name with their NUL make 18.
    EXPECT_EQ(p->len, 18u);
    EXPECT_EQ(NET_ReadProtocolList(p), NET_PROTOCOL_VELMORINE_VARK_0);
    NET_FreePacket(p);
}

net_gamesettings_t SampleSettings()
{
    // Members not set below start at zero, as they do in the structure read back, because
    // SettingsEncoding compares the two with memcmp.
    net_gamesettings_t s{};
    s.ticdup = 2;
    s.extratics = 1;
    s.deathmatch = 2;
    s.episode = 3;
    s.nomonsters = 1;
    s.fast = 0;
    s.respawn = 1;
    s.map = 7;
    s.skill = 255;  // reads back as -1
    s.gameversion = 4;
    s.lowres_turn = 1;
    s.new_sync = 1;
    s.timelimit = 0x01020304;
    s.loadgame = -1;
    s.reserved = 0;
    s.num_players = 2;
    s.consoleplayer = 1;
    s.classes[0] = 3;
    s.classes[1] = 4;
    s.demo_version = 221;
    // The last option becomes 63 * 3 = 189, which differs from the 0x77 that the truncation loop
    // puts there, so a kept value and a read one can be told apart.
    for (int i = 0; i < GAME_OPTION_SIZE; i++)
    {
        s.options[i] = static_cast<byte>(i * 3);
    }
    return s;
}

TEST(Packet, SettingsEncoding)
{
    const net_gamesettings_t s = SampleSettings();
    net_packet_t *p = NET_NewPacket(10);
    NET_WriteSettings(p, &s);
    ASSERT_EQ(p->len, 87u);
    // The order on the wire is not the order of assignment in SampleSettings: the three monster
    // flags come before episode, map and skill. The time limit takes four bytes and there is one
    // class byte per player; with 64 option bytes these 23 make 87.
    const std::vector<byte> head = {2, 1, 2, 1, 0, 1, 3, 7, 0xff, 4, 1, 1, 1, 2, 3, 4, 0xff, 0, 2, 1, 3, 4, 221};
    const std::vector<byte> bytes = Bytes(p);
    EXPECT_EQ(std::vector<byte>(bytes.begin(), bytes.begin() + 23), head);

    net_gamesettings_t r{};
    ASSERT_TRUE(NET_ReadSettings(p, &r));
    EXPECT_EQ(p->pos, 87u);
    net_gamesettings_t expected = s;
    // Skill goes out as 0xff and is read as a signed byte, so 255 cannot come back as itself.
    expected.skill = -1;
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof(r)), 0);
    NET_FreePacket(p);

    // Cut after the class bytes: still read, keeping the old version and
    // options.  One byte less fails.
    for (size_t cut = 0; cut <= 87; cut++)
    {
        net_packet_t *c = Received(std::vector<byte>(bytes.begin(), bytes.begin() + cut));
        net_gamesettings_t old{};
        old.demo_version = 99;
        old.options[63] = 0x77;
        // For two players the class bytes end at offset 22, so 22 bytes is the shortest record
        // accepted. The last option is replaced only when all 87 bytes are there.
        EXPECT_EQ(NET_ReadSettings(c, &old), cut >= 22) << cut;
        if (cut == 22)
        {
            EXPECT_EQ(old.demo_version, 99);
            EXPECT_EQ(old.classes[1], 4);
        }
        EXPECT_EQ(old.options[63], cut == 87 ? s.options[63] : 0x77) << cut;
        NET_FreePacket(c);
    }

    // More players than a game holds.
    std::vector<byte> many = bytes;
    // Offset 18 holds the number of players: twelve single bytes, four of time limit, then
    // loadgame and reserved come before it.
    many[18] = 9;
    net_packet_t *m = Received(many);
    EXPECT_FALSE(NET_ReadSettings(m, &r));
    NET_FreePacket(m);
}

TEST(Packet, TiccmdDiffTable)
{
    struct Case
    {
        int16_t turn;
        bool lowres;
        std::vector<byte> wire;  // after the flag byte
        int16_t back;
    };
    // In low resolution the turn travels as one byte in units of 256, divided towards zero: -300
    // gives -1 and returns as -256, while -255 gives 0. An arithmetic shift would give -2 and -1
    // instead. In full resolution -300 is the two bytes 0xfe 0xd4.
    const Case cases[] = {
        {-300, true, {0xff}, -256},
        {300, true, {0x01}, 256},
        {-255, true, {0x00}, 0},
        {-32768, true, {0x80}, -32768},
        {-300, false, {0xfe, 0xd4}, -300},
    };
    for (const Case &c : cases)
    {
        net_ticcmd_diff_t d{};
        d.diff = NET_TICDIFF_TURN;
        d.cmd.angleturn = c.turn;
        net_packet_t *p = NET_NewPacket(4);
        NET_WriteTiccmdDiff(p, &d, c.lowres);
        std::vector<byte> wire = {NET_TICDIFF_TURN};
        wire.insert(wire.end(), c.wire.begin(), c.wire.end());
        EXPECT_EQ(Bytes(p), wire) << c.turn;
        net_ticcmd_diff_t r{};
        // The wire does not say which resolution was used, so the reader must be given the same
        // flag as the writer.
        ASSERT_TRUE(NET_ReadTiccmdDiff(p, &r, c.lowres));
        EXPECT_EQ(r.cmd.angleturn, c.back) << c.turn;
        NET_FreePacket(p);
    }
}

TEST(Packet, TiccmdDiffRoundTripAndTruncation)
{
    ticcmd_t base{};
    base.forwardmove = 10;
    base.pitch = 5;
    ticcmd_t cmd = base;
    cmd.forwardmove = -50;
    cmd.sidemove = 24;
    cmd.angleturn = 1234;
    cmd.buttons = 0x81;
    cmd.consistancy = 0x1234;
    cmd.chatchar = 'a';

    net_ticcmd_diff_t d;
    NET_MakeTiccmdDiff(&base, &cmd, &d);
    // Six members differ from the base and each sets one bit, which gives 0x3f. The pitch is equal
    // in both commands.
    EXPECT_EQ(d.diff, 0x3fu);
    net_packet_t *p = NET_NewPacket(4);
    NET_WriteTiccmdDiff(p, &d, false);
    // One flag byte, two bytes of turn and one byte for each of the other five members.
    EXPECT_EQ(p->len, 8u);
    const std::vector<byte> full = Bytes(p);

    net_ticcmd_diff_t r{};
    ASSERT_TRUE(NET_ReadTiccmdDiff(p, &r, false));
    EXPECT_EQ(r.cmd.consistancy, 0x34);  // only the low byte travels
    ticcmd_t out;
    NET_ApplyTiccmdDiff(&base, &r, &out);
    EXPECT_EQ(out.forwardmove, -50);
    EXPECT_EQ(out.sidemove, 24);
    EXPECT_EQ(out.angleturn, 1234);
    EXPECT_EQ(out.buttons, 0x81);
    EXPECT_EQ(out.chatchar, 'a');
    EXPECT_EQ(out.pitch, 5);  // local members come from the base
    NET_FreePacket(p);

    // Every cut of the record fails.
    for (size_t cut = 0; cut < full.size(); cut++)
    {
        net_packet_t *c = Received(std::vector<byte>(full.begin(), full.begin() + cut));
        // The flag byte promises all six members, so a cut anywhere leaves one of them short; at
        // cut 0 the flag byte itself is absent.
        EXPECT_FALSE(NET_ReadTiccmdDiff(c, &r, false)) << cut;
        NET_FreePacket(c);
    }

    // The chat character travels every tic it is set, and clears without it.
    NET_MakeTiccmdDiff(&out, &out, &d);
    // Both commands are the same object, yet the flag is set because chatchar is still 'a'; the
    // other members are sent only when they differ.
    EXPECT_EQ(d.diff, static_cast<uint32_t>(NET_TICDIFF_CHATCHAR));
    d.diff = 0;
    // Base and result may be the same command. With no flags the movement stays as it was, but the
    // chat character is cleared so that it is not taken twice.
    NET_ApplyTiccmdDiff(&out, &d, &out);
    EXPECT_EQ(out.chatchar, 0);
    EXPECT_EQ(out.forwardmove, -50);
}

} // namespace
