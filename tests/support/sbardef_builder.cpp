// Builders for status bar definition lumps and their font glyphs.

#include "support/sbardef_builder.h"

#include <cstdio>

namespace kvtest
{

// The strings are joined without escaping, so type and version must be free of quotes and
// backslashes, and data must be valid JSON by itself.
std::string JsonLump(const std::string &type, const std::string &version, const std::string &data)
{
    std::string text = "{\"type\": \"" + type + "\", \"version\": \"" + version + "\"";
    // With no data the key is left out and not written as null: "statusbar" and "1.2.0" give
    // {"type": "statusbar", "version": "1.2.0"}.
    if (!data.empty())
    {
        text += ", \"data\": " + data;
    }
    return text + "}";
}

// Every pixel has the one colour, so a test can tell which glyph was drawn from any pixel of it.
static std::vector<uint8_t> Solid(int w, int h, int colour)
{
    return MakePatch(w, h, std::vector<int>(size_t(w) * size_t(h), colour));
}

std::vector<Lump> NumberFontGlyphs(const std::string &stem, int w, int h, bool signs)
{
    std::vector<Lump> lumps;
    for (int d = 0; d < 10; d++)
    {
        // The digit d has colour 10 + d, so a pixel of 17 means a 7.
        lumps.push_back({stem + "NUM" + std::to_string(d), Solid(w, h, 10 + d)});
    }
    if (signs)
    {
        // The signs take 30 and 31, outside the digits' 10 to 19, so neither can be mistaken for a
        // digit.
        lumps.push_back({stem + "MINUS", Solid(w, h, 30)});
        lumps.push_back({stem + "PRCNT", Solid(w, h, 31)});
    }
    return lumps;
}

std::vector<Lump> HudFontGlyphs(const std::string &stem, int first, int last, int w, int h)
{
    std::vector<Lump> lumps;
    // Both ends are included, and a first above last gives an empty list.
    for (int c = first; c <= last; c++)
    {
        char name[16];
        // A lump name holds eight characters and the code takes three, so the stem may have up to
        // five: "STCFN" with 33 gives "STCFN033", which fills it.
        std::snprintf(name, sizeof(name), "%s%03d", stem.c_str(), c);
        // The colour is the character's own code, so an A shows as 65. The mask keeps codes above
        // 255 within a palette index.
        lumps.push_back({name, Solid(w, h, c & 255)});
    }
    return lumps;
}

std::string SampleSbarDefData()
{
    // This is only the "data" part, to be wrapped by JsonLump. The pictures and the flat it names,
    // such as BARPIC and FLAT1, are not among SampleSbarDefGlyphs and must come from the caller if
    // they are to be found. Optional keys are given in some places and left out in others: the
    // second bar has no name and no fillflat, so a reader's defaults are used too.
    return R"({
  "numberfonts": [{"name": "Num", "stem": "TN", "type": 1}],
  "hudfonts": [{"name": "Text", "stem": "TF", "type": 2}],
  "statusbars": [
    {"height": 32, "fullscreenrender": false, "fillflat": "FLAT1", "name": "Bar",
     "children": [
       {"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "BARPIC",
                    "crop": {"left": 1, "top": 2, "width": 30, "height": 20, "center": true}}},
       {"number": {"x": 40, "y": 3, "alignment": 2, "font": "Num", "type": 4, "param": 0, "maxlength": 3,
                   "translation": "CRGOLD", "conditions": [{"condition": 4}]}},
       {"percent": {"x": 90, "y": 3, "alignment": 2, "font": "Num", "type": 0, "param": 0, "maxlength": 3}},
       {"facebackground": {"x": 142, "y": 1, "alignment": 0, "crop": {"width": 10}}},
       {"face": {"x": 143, "y": 0, "alignment": 0, "translucency": true}},
       {"canvas": {"x": 100, "y": 0, "alignment": 0, "conditions": [{"condition": 15, "param": 2}],
                   "children": [{"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "ARMS",
                                             "conditions": [{"condition": 6, "param": 2, "param2": 1,
                                                             "param_string": "ARMS"}]}}]}},
       {"list": {"x": 239, "y": 3, "alignment": 0, "horizontal": true, "spacing": 1,
                 "children": [{"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "KEY1"}},
                              {"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "KEY2"}}]}},
       {"component": {"x": 0, "y": -168, "alignment": 64, "font": "Text", "type": "message", "duration": 2.5}},
       {"component": {"x": 0, "y": -8, "alignment": 64, "font": "Text", "type": "Stat_Totals",
                      "vertical": true}}
     ]},
    {"height": 0, "fullscreenrender": true,
     "children": [
       {"animation": {"x": 2, "y": 198, "alignment": 8,
                      "frames": [{"lump": "ANIM1", "duration": 0.25}, {"lump": "ANIM2", "duration": 1}]}},
       {"string": {"x": 160, "y": 10, "alignment": 1, "font": "Text", "type": 0, "data": "Hello"}},
       {"carousel": {"x": 160, "y": 18, "alignment": 1}},
       {"minimap": {"x": 8, "y": 8, "alignment": 0, "width": 80, "height": 60, "scale": 0.5,
                    "background": 1}},
       {"component": {"x": 320, "y": 0, "alignment": 130, "font": "Text", "type": "powerup_timers"}}
     ]}
  ]
})";
}

std::vector<Lump> SampleSbarDefGlyphs()
{
    // The stems must match those in SampleSbarDefData. The list has ten digits and two signs, then
    // 95 characters from 33 to 127, 107 lumps in all.
    std::vector<Lump> lumps = NumberFontGlyphs("TN", 6, 8);
    const std::vector<Lump> text = HudFontGlyphs("TF", 33, 127, 5, 7);
    lumps.insert(lumps.end(), text.begin(), text.end());
    return lumps;
}

} // namespace kvtest
