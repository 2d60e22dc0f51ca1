// Builder for PNG files made in code.

#include "support/png_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace kvtest
{

namespace
{

// Turns a PngImage into the bytes of a PNG file. MakePng runs the whole path: it writes the header
// fields, hands each chunk to PngChunk for its length and CRC, and takes the pixels from
// Scanlines, which zlib then compresses. The sample count is checked only there, so a picture that
// brings its own idat can claim any size.
void PutBE32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

int SamplesPerPixel(uint8_t color_type)
{
    switch (color_type)
    {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// Scanlines with filter type 0, samples packed to the bit depth.
std::vector<uint8_t> Scanlines(const PngImage &img)
{
    const size_t row_samples = size_t(img.width) * SamplesPerPixel(img.color_type);
    if (img.samples.size() != row_samples * img.height)
    {
        throw std::invalid_argument("PngImage: sample count does not match the size");
    }
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < img.height; y++)
    {
        raw.push_back(0);
        const uint8_t *row = img.samples.data() + y * row_samples;
        if (img.bit_depth == 8)
        {
            raw.insert(raw.end(), row, row + row_samples);
            continue;
        }
        if (img.bit_depth == 16)
        {
            // Writing the byte twice gives v * 257, so 0 stays 0 and 255 becomes 65535, the full
            // 16-bit range.
            for (size_t i = 0; i < row_samples; i++)
            {
                raw.push_back(row[i]);
                raw.push_back(row[i]);
            }
            continue;
        }
        // Holds for depths of 1, 2 and 4: at 2 bits a byte takes 4 samples and the mask is 3.
        const int per_byte = 8 / img.bit_depth;
        const unsigned mask = (1u << img.bit_depth) - 1;
        for (size_t i = 0; i < row_samples; i += per_byte)
        {
            unsigned b = 0;
            for (int k = 0; k < per_byte; k++)
            {
                // Places past the row's end are filled with 0, as each row starts on a new byte.
                const unsigned s = i + k < row_samples ? (row[i + k] & mask) : 0;
                // The first sample takes the highest bits: at 2 bits, samples 1, 2, 3, 0 give 64 +
                // 32 + 12 + 0 = 108.
                b |= s << (8 - img.bit_depth * (k + 1));
            }
            raw.push_back(uint8_t(b));
        }
    }
    return raw;
}

} // namespace

std::vector<uint8_t> PngChunk(std::string_view type, const std::vector<uint8_t> &data, bool bad_crc)
{
    std::vector<uint8_t> out;
    PutBE32(out, uint32_t(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type.data()), uInt(type.size()));
    // With a null buffer zlib's crc32 returns its start value, which would lose the type's CRC for
    // a chunk without data such as IEND.
    if (!data.empty())
    {
        crc = crc32(crc, data.data(), uInt(data.size()));
    }
    PutBE32(out, bad_crc ? uint32_t(~crc) : uint32_t(crc));
    return out;
}

std::vector<uint8_t> MakePng(const PngImage &img)
{
    std::vector<uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
    auto add = [&](std::string_view type, const std::vector<uint8_t> &data) {
        const auto c = PngChunk(type, data, img.bad_crc);
        out.insert(out.end(), c.begin(), c.end());
    };

    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, img.width);
    PutBE32(ihdr, img.height);
    // The three zeros are the compression, filter and interlace methods; Scanlines writes plain
    // top-to-bottom rows, so interlace must stay 0.
    ihdr.insert(ihdr.end(), {img.bit_depth, img.color_type, 0, 0, 0});
    add("IHDR", ihdr);

    for (const auto &[type, data] : img.extra)
    {
        add(type, data);
    }
    if (img.grab)
    {
        std::vector<uint8_t> g;
        PutBE32(g, uint32_t(img.grab->first));
        PutBE32(g, uint32_t(img.grab->second));
        add("grAb", g);
    }
    if (!img.palette.empty())
    {
        add("PLTE", img.palette);
    }
    if (img.trns)
    {
        add("tRNS", *img.trns);
    }

    std::vector<uint8_t> idat;
    if (img.idat)
    {
        idat = *img.idat;
    }
    else
    {
        const std::vector<uint8_t> raw = Scanlines(img);
        // compressBound gives the worst case; compress then puts the true length in len, and the
        // resize below cuts off the unused tail.
        uLongf len = compressBound(uLong(raw.size()));
        idat.resize(len);
        if (compress(idat.data(), &len, raw.data(), uLong(raw.size())) != Z_OK)
        {
            throw std::runtime_error("MakePng: compress failed");
        }
        idat.resize(len);
    }
    add("IDAT", idat);
    add("IEND", {});
    return out;
}

std::vector<uint8_t> MakeIndexedPng(uint32_t width, uint32_t height, const std::vector<uint8_t> &indices,
                                    const std::vector<uint8_t> &palette)
{
    PngImage img;
    img.width = width;
    img.height = height;
    img.samples = indices;
    img.palette = palette;
    return MakePng(img);
}

std::vector<uint8_t> PaletteEntries(const std::vector<uint8_t> &palette, const std::vector<int> &indices)
{
    std::vector<uint8_t> out;
    for (int i : indices)
    {
        // Entry 2 is bytes 6 to 8; the indices are not checked, so each must lie within palette.
        out.insert(out.end(), palette.begin() + i * 3, palette.begin() + i * 3 + 3);
    }
    return out;
}

} // namespace kvtest
