// Builders for WAD files and lump data.

#include "support/wad_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kvtest
{

// Appends the lowest byte first: 0x12345678 goes out as 78 56 34 12.
void PutLE32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Bits above the low 16 are dropped, so MakePatch can store a negative offset in two's complement:
// -5 becomes 0xFFFB, written as FB FF.
void PutLE16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Overwrites four bytes that are already in out and never grows it, so pos + 4 must not exceed
// out.size(). BuildWad and MakePatch use it to fill in offsets they learn only after writing what
// follows.
void SetLE32(std::vector<uint8_t> &out, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

std::vector<uint8_t> BuildWad(const std::vector<Lump> &lumps, bool iwad)
{
    std::vector<uint8_t> out;
    const char *magic = iwad ? "IWAD" : "PWAD";
    out.insert(out.end(), magic, magic + 4);
    PutLE32(out, static_cast<uint32_t>(lumps.size()));
    PutLE32(out, 0); // directory offset, filled in below

    // The directory comes after all the data, so each lump's start is noted while it is written.
    // The header takes 12 bytes, which puts the first lump at 12; an empty lump shares its
    // position with whatever follows it.
    std::vector<uint32_t> positions;
    for (const Lump &lump : lumps)
    {
        positions.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), lump.data.begin(), lump.data.end());
    }

    // Offset 8 is the header field after the magic and the lump count. With one lump of 3 bytes
    // the data runs from 12 to 14, the directory starts at 15, and its single 16-byte entry ends
    // the file at 31 bytes.
    SetLE32(out, 8, static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < lumps.size(); ++i)
    {
        // This check has to come before the copy below, which would otherwise run past the end of
        // name[8]. A name of exactly 8 characters fills the field and leaves no terminator.
        if (lumps[i].name.size() > 8)
        {
            throw std::invalid_argument("lump name longer than 8 characters: " + lumps[i].name);
        }
        PutLE32(out, positions[i]);
        PutLE32(out, static_cast<uint32_t>(lumps[i].data.size()));
        // Zeroed first, so that a shorter name is padded with zero bytes to the full field.
        char name[8] = {};
        std::copy(lumps[i].name.begin(), lumps[i].name.end(), name);
        out.insert(out.end(), name, name + 8);
    }
    return out;
}

// With no data at all, every entry gets position 12 and size 0, and the directory starts at 12 as
// well.
std::vector<uint8_t> WadWith(const std::vector<std::string> &names, bool iwad)
{
    std::vector<Lump> lumps;
    for (const std::string &name : names)
    {
        lumps.push_back({name, {}});
    }
    return BuildWad(lumps, iwad);
}

std::vector<uint8_t> MakePlaypal(int count)
{
    std::vector<uint8_t> out;
    // A negative count would turn into a huge size_t; clamped to 0 it reserves nothing, the loop
    // does not run and the result is empty.
    out.reserve(static_cast<size_t>(std::max(count, 0)) * 768);
    for (int n = 0; n < count; ++n)
    {
        for (int i = 0; i < 256; ++i)
        {
            // The casts do the wrapping: in palette 1, colour 250 is (266, 21, 1766) before them
            // and (10, 21, 230) after.
            out.push_back(static_cast<uint8_t>(i + n * 16));
            out.push_back(static_cast<uint8_t>(255 - i + n * 16));
            out.push_back(static_cast<uint8_t>(i * 7 + n * 16));
        }
    }
    return out;
}

std::vector<uint8_t> MakeColormap(int count)
{
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::max(count, 0)) * 256);
    for (int n = 0; n < count; ++n)
    {
        for (int i = 0; i < 256; ++i)
        {
            // Wraps at 256: map 10 takes index 250 to 260, stored as 4.
            out.push_back(static_cast<uint8_t>(i + n));
        }
    }
    return out;
}

// One post: top delta, length, a copy of the first pixel, the pixels, a copy
// of the last pixel (0 and 0 for an empty post).
static void PutPost(std::vector<uint8_t> &out, int delta, const std::vector<uint8_t> &pixels)
{
    // A run {5, 6, 7} at delta 10 becomes 10 3 5 5 6 7 7, four bytes more than its pixels. Delta
    // and length are single bytes, so the caller has to keep both in range.
    out.push_back(static_cast<uint8_t>(delta));
    out.push_back(static_cast<uint8_t>(pixels.size()));
    out.push_back(pixels.empty() ? 0 : pixels.front());
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.push_back(pixels.empty() ? 0 : pixels.back());
}

// Writes an 8-byte header, a table of w column offsets and then the columns from left to right.
// Each column is cut into runs of opaque pixels, one post a run, and ends with 0xff.
std::vector<uint8_t> MakePatch(int w, int h, const std::vector<int> &pixels, int leftoffset, int topoffset)
{
    // The signs are tested before the sizes are multiplied, since a negative w or h cast to size_t
    // would be a huge number.
    if (w < 0 || h < 0 || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
    {
        throw std::invalid_argument("MakePatch: pixels must hold w * h entries");
    }

    std::vector<uint8_t> out;
    PutLE16(out, static_cast<uint16_t>(w));
    PutLE16(out, static_cast<uint16_t>(h));
    PutLE16(out, static_cast<uint16_t>(leftoffset));
    PutLE16(out, static_cast<uint16_t>(topoffset));
    size_t table = out.size();
    // Room for the offset table, filled in by the loop below as the start of each column becomes
    // known. Offsets count from the start of the patch, so the first column is at 8 + 4 * w.
    out.resize(out.size() + 4 * static_cast<size_t>(w));

    for (int x = 0; x < w; ++x)
    {
        SetLE32(out, table + 4 * static_cast<size_t>(x), static_cast<uint32_t>(out.size()));

        // Top of the previous post; a delta above it is a row, otherwise it
        // is added to it (so that columns taller than 254 rows fit).
        int prev = -1;
        int y = 0;
        while (y < h)
        {
            // Transparent pixels write nothing; a column made only of them consists of the 0xff
            // end mark alone.
            if (pixels[x + y * w] < 0)
            {
                ++y;
                continue;
            }
            std::vector<uint8_t> run;
            // A run stops at 254 pixels so that its length fits a byte. If the column goes on
            // opaque, the next turn of the outer loop starts another post right below it.
            while (y + static_cast<int>(run.size()) < h && run.size() < 254 &&
                   pixels[x + (y + static_cast<int>(run.size())) * w] >= 0)
            {
                run.push_back(static_cast<uint8_t>(pixels[x + (y + static_cast<int>(run.size())) * w]));
            }

            for (;;)
            {
                // An absolute row works only while it is below the previous top and at most 254,
                // because 255 in the delta byte marks the end of the column.
                if (y > prev && y <= 254)
                {
                    PutPost(out, y, run);
                    break;
                }
                // A reader adds the delta only when it is not above the previous top, hence rel <=
                // prev. With the previous top at 200, row 300 is written as 100 and read back as
                // 200 + 100.
                int rel = y - prev;
                if (rel <= prev && rel <= 254)
                {
                    PutPost(out, rel, run);
                    break;
                }
                // An empty step post of 254 rows.
                PutPost(out, 254, {});
                // Follows what a reader makes of the step: row 254 itself when the previous top
                // was above it, otherwise 254 rows further down. For a first pixel at row 600,
                // prev goes from -1 to 254 to 508, and the post is then written with delta 92.
                prev = prev < 254 ? 254 : prev + 254;
            }
            // Relative deltas count from the top of the previous post, not from its end.
            prev = y;
            y += static_cast<int>(run.size());
        }
        out.push_back(0xff);
    }
    return out;
}

std::vector<uint8_t> SolidPicture(int w, int h, int colour, int leftoffset, int topoffset)
{
    // A negative colour gives a patch that is transparent throughout, by MakePatch's rule for
    // pixels.
    return MakePatch(w, h, std::vector<int>(size_t(w) * size_t(h), colour), leftoffset, topoffset);
}

std::vector<uint8_t> MakeFlat(uint8_t base, int size)
{
    std::vector<uint8_t> out(static_cast<size_t>(std::max(size, 0)));
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The pattern repeats every 256 bytes, so a flat of 4096 holds it 16 times; from base 250
        // it runs 250 to 255 and goes on at 0.
        out[i] = static_cast<uint8_t>(base + i);
    }
    return out;
}

std::vector<uint8_t> Bytes(std::string_view s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<Lump> MakeTextureLumps(const std::vector<std::string> &names, int w, int h)
{
    auto put16 = [](std::vector<uint8_t> &d, int v) {
        d.push_back(uint8_t(v & 255));
        d.push_back(uint8_t((v >> 8) & 255));
    };
    auto put32 = [](std::vector<uint8_t> &d, int32_t v) {
        for (int i = 0; i < 4; ++i)
        {
            d.push_back(uint8_t((uint32_t(v) >> (8 * i)) & 255));
        }
    };
    // Pads a short name with zeros and silently cuts a long one at 8 characters, where BuildWad
    // throws.
    auto put_name = [](std::vector<uint8_t> &d, const std::string &name) {
        for (size_t i = 0; i < 8; ++i)
        {
            d.push_back(i < name.size() ? uint8_t(name[i]) : 0);
        }
    };

    std::vector<uint8_t> pnames;
    // PNAMES is a count followed by 8-byte names; the 0 that each texture stores as its patch
    // number refers to this one entry.
    put32(pnames, 1);
    put_name(pnames, "KVWALL");

    std::vector<int> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            pixels[size_t(y) * size_t(w) + size_t(x)] = 100 + x % 50;
        }
    }

    // The placeholder has to stay in front: names[i] becomes texture i + 1.
    std::vector<std::string> all = {"AASTINKY"};
    all.insert(all.end(), names.begin(), names.end());
    const int count = int(all.size());
    std::vector<uint8_t> texture1;
    put32(texture1, count);
    // 22 bytes of texture fields and 10 for the single patch make 32. The sum has to match what
    // the loop below writes, since the offsets are worked out from it before any record exists.
    const int record = 8 + 4 + 2 + 2 + 4 + 2 + 10;
    for (int i = 0; i < count; ++i)
    {
        // Offsets count from the start of the lump, past the count and the offset table. Two names
        // make three textures, at 16, 48 and 80.
        put32(texture1, 4 + 4 * count + i * record);
    }
    for (const std::string &name : all)
    {
        put_name(texture1, name);
        put32(texture1, 0); // masked
        put16(texture1, w);
        put16(texture1, h);
        put32(texture1, 0); // column directory (unused)
        put16(texture1, 1); // one patch
        put16(texture1, 0); // origin x
        put16(texture1, 0); // origin y
        put16(texture1, 0); // patch 0 of PNAMES
        put16(texture1, 1); // step direction
        put16(texture1, 0); // colormap
    }
    return {{"PNAMES", pnames}, {"KVWALL", MakePatch(w, h, pixels)}, {"TEXTURE1", texture1}};
}

std::vector<std::string> StatusBarFaceNames()
{
    std::vector<std::string> names;
    char name[32];
    for (int k = 0; k < 5; k++)
    {
        for (int i = 0; i < 3; i++)
        {
            snprintf(name, sizeof(name), "STFST%d%d", k, i);
            names.push_back(name);
        }
        // Each level adds its three straight faces and these five, so five levels give 40. In the
        // first two formats the last 0 is literal: level 2 gives STFTR20 and STFTL20.
        for (const char *format : {"STFTR%d0", "STFTL%d0", "STFOUCH%d", "STFEVL%d", "STFKILL%d"})
        {
            snprintf(name, sizeof(name), format, k);
            names.push_back(name);
        }
    }
    names.push_back("STFGOD0");
    names.push_back("STFDEAD0");
    for (int d = 0; d < 4; d++)
    {
        names.push_back("STFB" + std::to_string(d));
    }
    return names;
}

} // namespace kvtest
