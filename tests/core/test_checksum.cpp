// MD5, SHA-1 and Base64.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_base64.h"
#include "core/m_md5.h"
#include "core/m_sha1.h"

namespace {

std::string Hex(const byte *digest, size_t size)
{
    std::string text;
    // Two digits and the terminator that snprintf writes.
    char buf[3];
    for (size_t i = 0; i < size; ++i)
    {
        // The zero padding keeps two digits for each byte: the MD5 of "a" starts with 0x0c, which
        // must read "0c" and not "c".
        snprintf(buf, sizeof(buf), "%02x", digest[i]);
        text += buf;
    }
    return text;
}

const byte *Data(const std::string &s)
{
    // The pointer belongs to the string and is good only as long as it lives. A temporary, as in
    // Data("abc") below, lasts until the end of the call it is passed to.
    return reinterpret_cast<const byte *>(s.data());
}

// Digests fed in pieces of the given size (0 = all at once).
std::string MD5Of(const std::string &s, size_t piece = 0)
{
    md5_context_t ctx;
    MD5Init(&ctx);
    // Zero needs its own branch, since a loop advancing by 0 would never end.
    if (piece == 0)
    {
        MD5Update(&ctx, Data(s), uint32_t(s.size()));
    }
    else
    {
        // Empty input makes no update call here at all, and must still give the digest of the
        // empty string.
        for (size_t pos = 0; pos < s.size(); pos += piece)
        {
            // The last piece is cut to what is left: 80 bytes in pieces of 63 are fed as 63 and
            // 17.
            MD5Update(&ctx, Data(s) + pos, uint32_t(std::min(piece, s.size() - pos)));
        }
    }
    md5_digest_t digest;
    MD5Final(digest, &ctx);
    // Hex sees only a pointer, so the size has to be taken here, where digest is still an array.
    return Hex(digest, sizeof(digest));
}

std::string SHA1Of(const std::string &s, size_t piece = 0)
{
    sha1_context_t ctx;
    SHA1_Init(&ctx);
    if (piece == 0)
    {
        SHA1_Update(&ctx, Data(s), s.size());
    }
    else
    {
        for (size_t pos = 0; pos < s.size(); pos += piece)
        {
            SHA1_Update(&ctx, Data(s) + pos, std::min(piece, s.size() - pos));
        }
    }
    sha1_digest_t digest;
    // The context comes first here, while MD5Final takes the digest first.
    SHA1_Final(&ctx, digest);
    return Hex(digest, sizeof(digest));
}

struct DigestCase
{
    std::string input;
    // Both digests are lower-case hex, since they are compared as text with what Hex writes.
    const char *md5;
    const char *sha1;
};

// Published test vectors; the 56- and 62-byte inputs need a second padding
// block, the 80-byte one spans two blocks.
const std::vector<DigestCase> digest_cases = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
     "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(Checksum, DigestsMatchPublishedVectors)
{
    for (const DigestCase &c : digest_cases)
    {
        // Shortened so that a failure in the row of a million characters does not print them all.
        SCOPED_TRACE(c.input.substr(0, 64));
        EXPECT_EQ(MD5Of(c.input), c.md5);
        EXPECT_EQ(SHA1Of(c.input), c.sha1);
    }
}

TEST(Checksum, DigestDoesNotDependOnHowInputIsSplit)
{
    for (const DigestCase &c : digest_cases)
    {
        // Both digests work on 64-byte blocks, so 63, 64 and 65 end just before, on and just after
        // a block's edge. The small pieces fill a block over many calls, and 1000 covers several
        // blocks in one call.
        for (size_t piece : {1, 3, 63, 64, 65, 1000})
        {
            SCOPED_TRACE(testing::Message() << c.input.size() << " bytes in pieces of " << piece);
            EXPECT_EQ(MD5Of(c.input, piece), c.md5);
            EXPECT_EQ(SHA1Of(c.input, piece), c.sha1);
        }
    }
}

TEST(Checksum, EmptyUpdatesWithoutDataChangeNothing)
{
    // An empty lump has no data pointer; feeding it between partial blocks
    // must neither touch memory nor change the digest.
    const DigestCase &c = digest_cases[2];  // "abc"
    md5_context_t md5;
    sha1_context_t sha1;
    MD5Init(&md5);
    SHA1_Init(&sha1);
    // The first empty update meets a fresh context; those in the loop meet one holding one, two
    // and then three bytes of an unfinished block.
    MD5Update(&md5, nullptr, 0);
    SHA1_Update(&sha1, nullptr, 0);
    for (char ch : c.input)
    {
        MD5Update(&md5, reinterpret_cast<const byte *>(&ch), 1);
        SHA1_Update(&sha1, reinterpret_cast<const byte *>(&ch), 1);
        MD5Update(&md5, nullptr, 0);
        SHA1_Update(&sha1, nullptr, 0);
    }
    md5_digest_t md5_digest;
    sha1_digest_t sha1_digest;
    MD5Final(md5_digest, &md5);
    SHA1_Final(&sha1, sha1_digest);
    EXPECT_EQ(Hex(md5_digest, sizeof(md5_digest)), c.md5);
    EXPECT_EQ(Hex(sha1_digest, sizeof(sha1_digest)), c.sha1);
}

TEST(Checksum, MD5FinalClearsContext)
{
    md5_context_t ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, Data("abc"), 3);
    md5_digest_t digest;
    MD5Final(digest, &ctx);

    // A context keeps state derived from the input as well as buffered bytes, so after the final
    // call every byte of it must be zero, not just the counters.
    md5_context_t zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
}

TEST(Checksum, MD5ByteCountCarriesIntoHighWord)
{
    md5_context_t ctx;
    MD5Init(&ctx);
    // The length is kept in two 32-bit words, low word first. Adding 32 to 0xfffffff0 gives
    // 0x100000010, so the low word wraps to 16 and 1 is carried into the high word, which starts
    // at 0. Setting the counter directly saves feeding 4 GiB.
    ctx.bytes[0] = 0xfffffff0;  // as after 4 GiB - 16 bytes of input
    const std::string data(32, 'x');
    MD5Update(&ctx, Data(data), uint32_t(data.size()));
    EXPECT_EQ(ctx.bytes[0], 16u);
    EXPECT_EQ(ctx.bytes[1], 1u);
}

TEST(Checksum, SHA1UpdateInt32FeedsBigEndian)
{
    const struct
    {
        uint32_t value;
        // The bytes of value, highest first. The row for 1 passes a length of 4, because a plain
        // literal would end at its first zero byte and give an empty string.
        std::string bytes;
    } cases[] = {
        {1, std::string("\0\0\0\1", 4)},
        {0x12345678, "\x12\x34\x56\x78"},
        {0xfffffffe, "\xff\xff\xff\xfe"},
    };
    for (const auto &c : cases)
    {
        sha1_context_t ctx;
        SHA1_Init(&ctx);
        // The fed bytes cannot be seen directly, so the digest is compared with that of the same
        // four bytes given as a string.
        SHA1_UpdateInt32(&ctx, c.value);
        sha1_digest_t digest;
        SHA1_Final(&ctx, digest);
        EXPECT_EQ(Hex(digest, sizeof(digest)), SHA1Of(c.bytes)) << c.value;
    }
}

struct Base64Case
{
    std::string text;
    // When false, the decoder must return null, and bytes is not looked at.
    bool ok;
    std::string bytes;
};

TEST(Base64, DecodeTable)
{
    // Characters outside the alphabet are skipped, and the rest are taken in groups of four. In
    // "T=Fu" the values are 19, 0 for the "=", 5 and 46, which make 4c 01 6e; one "=" drops the
    // last byte. An incomplete group or one with three "=" refuses the whole text, even after a
    // good group, as in "TWFuT===".
    const std::vector<Base64Case> cases = {
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"T\nW\nF\nu\n", true, "Man"},
        {" TW Fu\r\n TQ== ", true, "ManM"},
        {"SGVsbG8sIFdvcmxkIQ==", true, "Hello, World!"},
        {"TQ==TWFu", true, "M"},                      // text after a padded group is ignored
        {"T=Fu", true, std::string("\x4c\x01", 2)},   // one "=" anywhere keeps two bytes
        {"////", true, "\xff\xff\xff"},
        {"TWFuT", false, ""},                          // 5 significant characters
        {"", false, ""},
        {"    ", false, ""},
        {"!@#$%^&*", false, ""},
        {"T===", false, ""},
        {"====", false, ""},
        {"TWFuT===", false, ""},
    };
    for (const Base64Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        // No row expects this start value, so a length the decoder failed to set would not match.
        size_t length = 12345;
        byte *out = base64_decode(c.text.data(), c.text.size(), &length);
        if (!c.ok)
        {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        // Stops the test here, because the next line reads through the pointer.
        ASSERT_NE(out, nullptr);
        // The string is built with the length, as decoded data is binary and need not end in a
        // zero byte.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), length), c.bytes);
        // The caller owns the decoded block and releases it with free.
        free(out);
    }
}

TEST(Base64, RespectsLengthAndHighBytes)
{
    // Only the given length is read; bytes above 127 are insignificant.
    const char text[] = "TWFu\xc3\xa9TQ==garbage";
    size_t length = 0;
    // Ten bytes cover "TWFu", the two high bytes and "TQ==", and stop before "garbage". With the
    // high bytes skipped, two whole groups remain, giving "Man" and "M"; counting them would shift
    // the second group.
    byte *out = base64_decode(text, 10, &length);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), length), "ManM");
    free(out);
}

} // namespace
