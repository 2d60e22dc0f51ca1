// Builder for PNG files made in code: any colour type and bit depth the
// decoder meets, plus the chunks and damage that tests need (tRNS, grAb,
// wrong CRCs, absurd header sizes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvtest
{

struct PngImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bit_depth = 8;
    uint8_t color_type = 3;  // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGBA

    // Samples row by row, one byte per sample (indices, grey, R G B, ...);
    // samples below 8 bits are packed by the builder.
    std::vector<uint8_t> samples;

    std::vector<uint8_t> palette;          // PLTE: R G B triples, empty = no chunk
    std::optional<std::vector<uint8_t>> trns;  // tRNS data as written
    std::optional<std::pair<int32_t, int32_t>> grab;  // grAb offsets (x, y)
    std::vector<std::pair<std::string, std::vector<uint8_t>>> extra;  // written before IDAT

    // Replaces the compressed image data when set (for damaged pictures).
    std::optional<std::vector<uint8_t>> idat;

    bool bad_crc = false;  // every chunk gets a wrong CRC
};

// One chunk: length, type, data and CRC (inverted when bad_crc).
std::vector<uint8_t> PngChunk(std::string_view type, const std::vector<uint8_t> &data,
                              bool bad_crc = false);

// The whole file: signature, IHDR, the extra chunks, grAb, PLTE, tRNS, IDAT
// and IEND.
std::vector<uint8_t> MakePng(const PngImage &image);

// An 8-bit indexed picture with the given palette (R G B triples) and
// indices.
std::vector<uint8_t> MakeIndexedPng(uint32_t width, uint32_t height,
                                    const std::vector<uint8_t> &indices,
                                    const std::vector<uint8_t> &palette);

// The R G B triples of the given entries of palette (R G B triples), in
// order: a PLTE chunk that picks those colours.
std::vector<uint8_t> PaletteEntries(const std::vector<uint8_t> &palette, const std::vector<int> &indices);

} // namespace kvtest
