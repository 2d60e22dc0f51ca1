// Builders for status bar definition lumps and the font glyphs they name,
// for the tests and the fuzz targets' starting inputs.
#pragma once

#include <string>
#include <vector>

#include "support/wad_builder.h"

namespace kvtest
{

// A JSON definition lump text: "type", "version" and, when data is not
// empty, "data" (JSON text placed as it is).
std::string JsonLump(const std::string &type, const std::string &version, const std::string &data);

// "<stem>NUM0" .. "<stem>NUM9", and "<stem>MINUS" and "<stem>PRCNT" when
// asked, each a w x h patch.
std::vector<Lump> NumberFontGlyphs(const std::string &stem, int w, int h, bool signs = true);

// "<stem>%03d" for the characters first .. last, each a w x h patch.
std::vector<Lump> HudFontGlyphs(const std::string &stem, int first, int last, int w, int h);

// The data of a definition with a number font "Num" (stem "TN"), a HUD font
// "Text" (stem "TF"), a 32-row bar and a full-screen bar that between them
// use every element type, conditions, crops, frames and translations.
std::string SampleSbarDefData();

// The glyphs SampleSbarDefData's fonts use.
std::vector<Lump> SampleSbarDefGlyphs();

} // namespace kvtest
