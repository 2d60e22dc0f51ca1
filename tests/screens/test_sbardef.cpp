// Status bar definitions and fonts: every field of a sample definition,
// the versions and the SBHUDDEF merge, the element-key rules, hostile
// lumps, the fonts' glyph rules, and the package's own definition read
// against exactly the base pictures it may name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/m_array.h"
#include "core/w_wad.h"
#include "screens/st_sbardef.h"
#include "screens/v_video.h"
#include "support/lump_directory.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "render/r_tranmap.h"

namespace
{

using kvtest::Lump;

// Fixture that turns JSON text into a loaded definition. OneBar wraps element text in a whole
// lump, ReadText puts that lump in front of any extra ones, and Read writes the WAD, loads it and
// parses it. The result stays in def_ and in the global lists numberfonts and hudfonts, which the
// next read replaces, so a test must finish with one definition before it reads another.
class SbarDef : public testing::Test
{
  protected:
    // Releases the definition and the fonts while the directory they were read from is still
    // loaded, and only then resets the directory.
    void TearDown() override
    {
        Forget();
        W_ResetDirectory();
    }
    // Read calls this before every parse and TearDown calls it last, so def_ may be null here:
    // before the first read, and after a parse that was refused. Clearing def_ keeps a second call
    // from freeing the same definition twice.
    void Forget()
    {
        ST_FreeSbarDef(def_);
        def_ = nullptr;
        ST_FreeFonts();
    }
    // Reads a definition from a directory holding the lumps plus the
    // sample's glyphs; stderr is kept in err_.
    sbardef_t *Read(std::vector<Lump> lumps, bool capture = true)
    {
        Forget();
        // The glyphs go behind the caller's lumps, so a test only has to supply the definition and
        // what is special to it; the stems TN and TF then find their pictures.
        const std::vector<Lump> glyphs = kvtest::SampleSbarDefGlyphs();
        lumps.insert(lumps.end(), glyphs.begin(), glyphs.end());
        kvtest::LoadWad(dir_.File("sbar.wad"), lumps);
        if (!capture)
        {
            // A death test: the message goes to the parent.
            return def_ = ST_ParseSbarDef();
        }
        // Only the parser runs between the two capture calls, so err_ holds its messages and
        // nothing from loading the WAD.
        testing::internal::CaptureStderr();
        def_ = ST_ParseSbarDef();
        err_ = testing::internal::GetCapturedStderr();
        return def_;
    }
    // Returns the same pointer as def_, which the fixture owns: callers must not free it, and it
    // is gone after the next read.
    sbardef_t *ReadText(const std::string &text, std::vector<Lump> more = {}, bool capture = true)
    {
        more.insert(more.begin(), {"SBARDEF", kvtest::Bytes(text)});
        return Read(more, capture);
    }
    // A definition of one 32-row bar with the given children (JSON text).
    static std::string OneBar(const std::string &children, const std::string &version = "1.2.0")
    {
        // The children are pasted in unchecked, so the caller writes the commas between elements
        // and may pass broken or odd elements on purpose. The fonts are fixed: an element can name
        // "Num" for numbers and "Text" for texts.
        return kvtest::JsonLump("statusbar", version,
                                R"({"numberfonts": [{"name": "Num", "stem": "TN", "type": 1}],
                                   "hudfonts": [{"name": "Text", "stem": "TF", "type": 2}],
                                   "statusbars": [{"height": 32, "fullscreenrender": false, "children": [)" +
                                    children + "]}]}");
    }

    kvtest::TempDir dir_;
    // Owned by the fixture; null when nothing was read or the last definition was refused.
    sbardef_t *def_ = nullptr;
    // The messages of the last captured read. A read with capture off leaves the older text in
    // place.
    std::string err_;
};

// Checks one sample that uses each element kind tested here. The indexes below follow the order of
// the elements in the sample's JSON, so an element added in the middle of the sample shifts the
// expectations after it.
TEST_F(SbarDef, SampleReadsEveryField)
{
    ASSERT_NE(ReadText(kvtest::JsonLump("statusbar", "1.2.0", kvtest::SampleSbarDefData())), nullptr) << err_;
    EXPECT_EQ(err_, "");
    ASSERT_EQ(array_size(def_->statusbars), 2);
    ASSERT_EQ(array_size(numberfonts), 1);
    ASSERT_EQ(array_size(hudfonts), 1);
    EXPECT_EQ(numberfonts[0].monowidth, 6);
    EXPECT_EQ(numberfonts[0].maxheight, 8);
    EXPECT_EQ(hudfonts[0].maxheight, 7);

    const statusbar_t &bar = def_->statusbars[0];
    EXPECT_EQ(bar.height, 32);
    EXPECT_FALSE(bar.fullscreenrender);
    EXPECT_STREQ(bar.fillflat, "FLAT1");
    EXPECT_STREQ(bar.name, "Bar");
    ASSERT_EQ(array_size(bar.children), 9);

    const sbarelem_t *e = bar.children;
    EXPECT_EQ(e[0].type, SBE_GRAPHIC);
    EXPECT_STREQ(e[0].subtype.graphic->patch_name, "BARPIC");
    const crop_t crop = e[0].subtype.graphic->crop;
    EXPECT_EQ(crop.left, 1);
    EXPECT_EQ(crop.top, 2);
    EXPECT_EQ(crop.width, 30);
    EXPECT_EQ(crop.height, 20);
    EXPECT_EQ(crop.center, 1);
    EXPECT_EQ(e[0].translation, CR_NONE);
    EXPECT_EQ(e[0].tranmap, nullptr);

    EXPECT_EQ(e[1].type, SBE_NUMBER);
    EXPECT_EQ(e[1].x, 40);
    EXPECT_EQ(e[1].alignment, 2);
    EXPECT_EQ(e[1].alignment_original, 2);
    // Compares addresses, not names: the element must point into the global font list itself,
    // which is why the list may not move without the pointers being set again.
    EXPECT_EQ(e[1].subtype.number->font, &numberfonts[0]);
    EXPECT_EQ(e[1].subtype.number->type, 4);
    EXPECT_EQ(e[1].subtype.number->maxlength, 3);
    EXPECT_EQ(e[1].translation, CR_GOLD);
    EXPECT_EQ(e[1].numbercolor, CR_NONE);
    ASSERT_EQ(array_size(e[1].conditions), 1);
    EXPECT_EQ(e[1].conditions[0].condition, 4);

    EXPECT_EQ(e[2].type, SBE_PERCENT);
    EXPECT_EQ(e[3].type, SBE_FACEBACKGROUND);
    EXPECT_EQ(e[3].subtype.facebackground->width, 10);
    EXPECT_EQ(e[4].type, SBE_FACE);
    // The element shares the global map by pointer; it has no copy of its own.
    EXPECT_EQ(e[4].tranmap, main_tranmap);

    EXPECT_EQ(e[5].type, SBE_CANVAS);
    ASSERT_EQ(array_size(e[5].children), 1);
    const sbarcondition_t &c = e[5].children[0].conditions[0];
    EXPECT_EQ(c.condition, 6);
    EXPECT_EQ(c.param, 2);
    EXPECT_EQ(c.param2, 1);
    EXPECT_STREQ(c.param_string, "ARMS");

    EXPECT_EQ(e[6].type, SBE_LIST);
    EXPECT_TRUE(e[6].subtype.list->horizontal);
    EXPECT_EQ(e[6].subtype.list->spacing, 1);
    EXPECT_EQ(array_size(e[6].children), 2);

    EXPECT_EQ(e[7].type, SBE_COMPONENT);
    EXPECT_EQ(e[7].subtype.widget->type, SBW_MESSAGE);
    // At 35 tics a second 2.5 s is 87.5 tics, and the fraction is dropped.
    EXPECT_EQ(e[7].subtype.widget->duration, 87); // 2.5 s
    EXPECT_EQ(e[7].subtype.widget->default_font, &hudfonts[0]);
    EXPECT_EQ(e[7].subtype.widget->font, &hudfonts[0]);
    EXPECT_EQ(e[8].subtype.widget->type, SBW_STAT_TOTALS); // "Stat_Totals"
    EXPECT_TRUE(e[8].subtype.widget->vertical);

    const statusbar_t &full = def_->statusbars[1];
    EXPECT_TRUE(full.fullscreenrender);
    // A bar without a name keeps a null pointer, not an empty string, so code that prints the name
    // has to test it.
    EXPECT_EQ(full.name, nullptr);
    ASSERT_EQ(array_size(full.children), 5);
    const sbe_animation_t *animation = full.children[0].subtype.animation;
    ASSERT_EQ(array_size(animation->frames), 2);
    EXPECT_STREQ(animation->frames[0].lump_name, "ANIM1");
    EXPECT_EQ(animation->frames[0].duration, 8);
    EXPECT_EQ(animation->frames[1].duration, 35);
    EXPECT_STREQ(full.children[1].subtype.string->line.string, "Hello");
    EXPECT_EQ(full.children[2].type, SBE_CAROUSEL);
    EXPECT_EQ(full.children[3].subtype.minimap->scale, 512);
    EXPECT_EQ(full.children[3].subtype.minimap->width, 80);
    EXPECT_EQ(full.children[3].subtype.minimap->background, 1);
    EXPECT_EQ(full.children[4].subtype.widget->type, SBW_POWERUP_TIMERS);
}

// Runs one pair of bars under several version numbers, with and without a SBHUDDEF lump, then
// looks closely at the one case where the two lumps are merged.
TEST_F(SbarDef, VersionsAndTheHudMerge)
{
    // One component in each of the two lists, at y 190 and y -8, so that the merged positions show
    // which list a component came from. The chat line uses "Text", a font only the status bar
    // definition declares.
    const std::string hud = kvtest::JsonLump("hud", "1.0.0", R"({
        "hudfonts": [{"name": "Hud", "stem": "TF", "type": 0}],
        "fullscreen_components": [{"component": {"x": 0, "y": 190, "alignment": 0, "font": "Hud",
                                                 "type": "time"}}],
        "components": [{"component": {"x": 0, "y": -8, "alignment": 0, "font": "Text", "type": "chat"}}]})");
    // Eight fonts fill the font list's first block, so SBHUDDEF's font moves it.
    const std::string bars = R"({"hudfonts": [{"name": "Text", "stem": "TF", "type": 2},
        {"name": "F1", "stem": "TF", "type": 2}, {"name": "F2", "stem": "TF", "type": 2},
        {"name": "F3", "stem": "TF", "type": 2}, {"name": "F4", "stem": "TF", "type": 2},
        {"name": "F5", "stem": "TF", "type": 2}, {"name": "F6", "stem": "TF", "type": 2},
        {"name": "F7", "stem": "TF", "type": 2}],
        "statusbars": [
          {"height": 32, "fullscreenrender": false, "children": [
             {"component": {"x": 0, "y": 0, "alignment": 0, "font": "Text", "type": "message"}}]},
          {"height": 0, "fullscreenrender": true}]})";

    struct Case
    {
        const char *version;
        bool with_hud;
        bool read;
        // Children of the fixed bar after reading: 1 is its own message component alone, 3 means
        // that the two components of SBHUDDEF were added.
        int first_bar_children;
        // Text that must appear on stderr, or null when the case makes no demand on the output.
        const char *message;
    };
    // SBHUDDEF is merged only in the 1.0.7 rows; 1.2.0, 1.1.1 and 0.9.0 read the bars and leave
    // the other lump alone. Version 1.0.7 without SBHUDDEF is refused. Version 1.1.0 is missing
    // from the table because it ends the process, so it has a death test at the end.
    const Case cases[] = {
        {"1.2.0", true, true, 1, nullptr},
        {"1.1.1", true, true, 1, nullptr},
        {"0.9.0", true, true, 1, nullptr},
        {"1.2.1", true, false, 0, "SBARDEF: max supported version 1.2.0"},
        {"1.0.7", false, false, 0, nullptr},
        {"1.0.7", true, true, 3, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.version) + (c.with_hud ? " with SBHUDDEF" : ""));
        std::vector<Lump> more;
        if (c.with_hud)
        {
            more.push_back({"SBHUDDEF", kvtest::Bytes(hud)});
        }
        const sbardef_t *def = ReadText(kvtest::JsonLump("statusbar", c.version, bars), more);
        // The captured messages are printed on failure, since a null result alone does not tell
        // which check refused the definition.
        ASSERT_EQ(def != nullptr, c.read) << err_;
        if (c.message)
        {
            EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        }
        if (def)
        {
            EXPECT_EQ(array_size(def->statusbars[0].children), c.first_bar_children);
        }
    }

    // The merged 1.0.7 definition.
    const statusbar_t *bars_read = def_->statusbars;
    // Eight fonts of the bars and one of SBHUDDEF. The checks from here on use what the last row
    // of the table left in def_, so the merged 1.0.7 row has to stay last.
    ASSERT_EQ(array_size(hudfonts), 9);
    const sbarelem_t *fixed = bars_read[0].children;
    EXPECT_EQ(fixed[0].subtype.widget->font, &hudfonts[0]); // re-pointed after the fonts grew
    EXPECT_EQ(fixed[1].subtype.widget->type, SBW_TIME);
    // The component was written for the full screen at y 190. The 32-row bar starts at row 200 -
    // 32 = 168, so inside that bar the same place is 190 - 168 = 22.
    EXPECT_EQ(fixed[1].y, 22);
    // The ninth font, appended behind the eight of the bars.
    EXPECT_EQ(fixed[1].subtype.widget->font, &hudfonts[8]);
    EXPECT_EQ(fixed[2].subtype.widget->type, SBW_CHAT);
    // Entries of "components" count from the top of the bar, so -8 is kept here; in the
    // full-screen bar below it becomes 200 - 8 = 192.
    EXPECT_EQ(fixed[2].y, -8);
    const sbarelem_t *full = bars_read[1].children;
    // This bar had no children of its own, so the two merged components are its whole list.
    ASSERT_EQ(array_size(full), 2);
    EXPECT_EQ(full[0].y, 190);
    EXPECT_EQ(full[1].y, 192);

    // Empty data and data that is an array give the same refusal: the reader wants an object.
    EXPECT_EQ(ReadText(kvtest::JsonLump("statusbar", "1.2.0", "")), nullptr);
    EXPECT_NE(err_.find("SBARDEF: no data"), std::string::npos) << err_;
    EXPECT_EQ(ReadText(kvtest::JsonLump("statusbar", "1.2.0", "[1, 2]")), nullptr);
    EXPECT_NE(err_.find("SBARDEF: no data"), std::string::npos) << err_;

    // The parse runs in a child process, which exits with status 255. Capturing is off so that the
    // message reaches the parent, which matches it against the pattern.
    EXPECT_EXIT(ReadText(kvtest::JsonLump("statusbar", "1.1.0", bars), {}, false), testing::ExitedWithCode(255),
                "SBARDEF v1.1.0 is not supported.");
}

// Four bars, of which one survives. The first lacks its height, the second gives it as a string,
// and the third has a number where a boolean is needed. The last has both keys with usable kinds;
// its "children" is a string and counts as no list.
TEST_F(SbarDef, BarsWithoutTheirRequiredKeysAreSkipped)
{
    const std::string text = kvtest::JsonLump("statusbar", "1.2.0", R"({"statusbars": [
        {"fullscreenrender": false},
        {"height": "32", "fullscreenrender": false},
        {"height": 32, "fullscreenrender": 0},
        {"height": 32.5, "fullscreenrender": true, "name": "kept", "children": "none"}]})");
    ASSERT_NE(ReadText(text), nullptr);
    ASSERT_EQ(array_size(def_->statusbars), 1);
    EXPECT_STREQ(def_->statusbars[0].name, "kept");
    EXPECT_EQ(def_->statusbars[0].height, 0); // a real number reads as 0
    EXPECT_EQ(def_->statusbars[0].children, nullptr);
}

// Each case puts one element into a bar and states which type comes out, or that the element is
// dropped. A dropped element does not spoil the definition around it.
TEST_F(SbarDef, ElementKeys)
{
    struct Case
    {
        const char *name;
        std::string element;
        int type; // -1: dropped
        // Looks at the element that was read; null when its type says enough.
        std::function<void(const sbarelem_t &)> check;
    };
    // A complete number element, placed behind the graphic in one case and in front of it in the
    // next, to show that the order of keys in the text does not choose the type.
    const std::string number = R"("number": {"x": 1, "y": 2, "alignment": 0, "font": "Num", "type": 0,
                                              "param": 0, "maxlength": 3})";
    // Three rules run through these cases. The first type key in the reader's own order whose
    // value is an object decides, and if that object is refused no other key is tried. A required
    // key must be present with the right kind, or the element is dropped. An optional key of no
    // use gives its default, as minimap scale 0 becomes 1024.
    const Case cases[] = {
        {"graphic wins over number", R"({"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "P"}, )" + number + "}",
         SBE_GRAPHIC, nullptr},
        {"a refused graphic drops the element", R"({)" + number + R"(, "graphic": {"x": 0, "y": 0, "alignment": 0}})",
         -1, nullptr},
        {"a canvas string is passed over",
         R"({"canvas": "no", "list": {"x": 0, "y": 0, "alignment": 0}})", SBE_LIST,
         [](const sbarelem_t &e) { EXPECT_FALSE(e.subtype.list->horizontal); }},
        {"no type key", R"({"picture": {"x": 0, "y": 0, "alignment": 0}})", -1, nullptr},
        {"alignment 4.5", R"({"canvas": {"x": 0, "y": 0, "alignment": 4.5}})", SBE_CANVAS,
         [](const sbarelem_t &e) { EXPECT_EQ(e.alignment, 0); }},
        {"alignment as a string", R"({"canvas": {"x": 0, "y": 0, "alignment": "4"}})", -1, nullptr},
        {"missing y", R"({"canvas": {"x": 0, "alignment": 0}})", -1, nullptr},
        {"lower-case translation", R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "translation": "crgold"}})",
         SBE_CANVAS, [](const sbarelem_t &e) { EXPECT_EQ(e.translation, CR_NONE); }},
        {"translation", R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "translation": "CRWHITE"}})", SBE_CANVAS,
         [](const sbarelem_t &e) { EXPECT_EQ(e.translation, CR_WHITE); }},
        {"minimap scale 0", R"({"minimap": {"x": 0, "y": 0, "alignment": 0, "scale": 0}})", SBE_MINIMAP,
         [](const sbarelem_t &e) { EXPECT_EQ(e.subtype.minimap->scale, 1024); }},
        {"huge scale and duration held at int",
         R"({"minimap": {"x": 0, "y": 0, "alignment": 0, "scale": 1e300}})", SBE_MINIMAP,
         [](const sbarelem_t &e) { EXPECT_EQ(e.subtype.minimap->scale, 2147483647); }},
        {"unknown widget type", R"({"component": {"x": 0, "y": 0, "alignment": 0, "font": "Text",
                                                  "type": "clock"}})", -1, nullptr},
        {"unknown fonts stay none",
         R"({"component": {"x": 0, "y": 0, "alignment": 0, "font": "Nope", "type": "time", "vertical": true,
                           "duration": 3}})",
         SBE_COMPONENT,
         [](const sbarelem_t &e) {
             // A font name that matches nothing does not drop the element, so drawing code meets
             // widgets whose font is null.
             EXPECT_EQ(e.subtype.widget->font, nullptr);
             EXPECT_FALSE(e.subtype.widget->vertical); // read only for totals and coordinates
             EXPECT_EQ(e.subtype.widget->duration, 0);  // read only for messages and announcements
         }},
        {"number without maxlength", R"({"number": {"x": 1, "y": 2, "alignment": 0, "font": "Num", "type": 0,
                                                    "param": 0}})", -1, nullptr},
        {"first of duplicate keys, an integer past 32 bits held, not cut",
         R"({"canvas": {"x": 5, "x": 7, "y": 4294967297, "alignment": 0}})", SBE_CANVAS,
         [](const sbarelem_t &e) {
             // The first of two equal keys counts.
             EXPECT_EQ(e.x, 5);
             // 4294967297 is 2^32 + 1. Cut to 32 bits it would turn into 1; held at the limit it
             // becomes 2147483647.
             EXPECT_EQ(e.y, 2147483647);
         }},
        {"conditions without a condition are skipped",
         R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "conditions": [{"param": 1}, {"condition": 3.5}]}})",
         SBE_CANVAS,
         [](const sbarelem_t &e) {
             // The first entry has no "condition" and is left out. The second has one, but 3.5 is
             // not an integer and reads as 0, so one entry with condition 0 remains.
             ASSERT_EQ(array_size(e.conditions), 1);
             EXPECT_EQ(e.conditions[0].condition, 0);
         }},
        {"string text only for type 0",
         R"({"string": {"x": 0, "y": 0, "alignment": 0, "font": "Text", "type": 1, "data": "x"}})", SBE_STRING,
         [](const sbarelem_t &e) { EXPECT_EQ(e.subtype.string->line.string, nullptr); }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The definition must be read even in the cases whose element is dropped.
        ASSERT_NE(ReadText(OneBar(c.element)), nullptr) << err_;
        const statusbar_t &bar = def_->statusbars[0];
        if (c.type < 0)
        {
            // The bar itself stays, with an empty list.
            EXPECT_EQ(array_size(bar.children), 0);
            continue;
        }
        ASSERT_EQ(array_size(bar.children), 1);
        EXPECT_EQ(bar.children[0].type, c.type);
        if (c.check)
        {
            c.check(bar.children[0]);
        }
    }
}

// Feeds the reader text cut in half, containers of the wrong kind, a very long list and unusable
// maps. A wrong part falls back to its default and leaves its neighbours alone.
TEST_F(SbarDef, HostileLumps)
{
    const std::string sample = kvtest::JsonLump("statusbar", "1.2.0", kvtest::SampleSbarDefData());
    // Half of the text ends in the middle of an object, which the JSON reader reports as an error.
    EXPECT_EQ(ReadText(sample.substr(0, sample.size() / 2)), nullptr);
    EXPECT_NE(err_.find("read error"), std::string::npos) << err_;

    // Every container of the wrong kind.
    ASSERT_NE(ReadText(kvtest::JsonLump("statusbar", "1.2.0", R"({"numberfonts": {"name": "x"},
        "hudfonts": 3, "statusbars": [{"height": 1, "fullscreenrender": true,
        "children": [{"list": {"x": 0, "y": 0, "alignment": 0, "children": {"canvas": 1}, "conditions": "x",
                               "horizontal": 1, "spacing": "9"}},
                     {"animation": {"x": 0, "y": 0, "alignment": 0, "frames": [1, {"lump": 2, "duration": 1}]}},
                     {"graphic": {"x": 0, "y": 0, "alignment": 0, "patch": "P", "crop": [1, 2]}}]}]})")),
              nullptr);
    const statusbar_t &bar = def_->statusbars[0];
    // The three elements are kept, although something inside each of them is unusable.
    ASSERT_EQ(array_size(bar.children), 3);
    EXPECT_EQ(bar.children[0].children, nullptr);
    EXPECT_EQ(bar.children[0].conditions, nullptr);
    // The number 1 is not taken for true, and the string "9" below is not taken for a number.
    EXPECT_FALSE(bar.children[0].subtype.list->horizontal);
    EXPECT_EQ(bar.children[0].subtype.list->spacing, 0);
    // The first frame is no object and the second has a number as its lump name. With no frame
    // accepted the list is never started and stays null.
    EXPECT_EQ(bar.children[1].subtype.animation->frames, nullptr);
    // A crop given as an array is ignored, which leaves the crop at zero.
    EXPECT_EQ(bar.children[2].subtype.graphic->crop.width, 0);

    // A long list of nested elements.
    std::string many;
    for (int i = 0; i < 5000; i++)
    {
        // A comma goes in front of every element but the first. With its nested child each one
        // adds two canvases, 10000 in all.
        many += std::string(i ? "," : "") + R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "children": [
            {"canvas": {"x": 1, "y": 1, "alignment": 0}}]}})";
    }
    ASSERT_NE(ReadText(OneBar(many)), nullptr);
    EXPECT_EQ(array_size(def_->statusbars[0].children), 5000);

    // A translucency map too short to be one counts as absent.
    ASSERT_NE(ReadText(OneBar(R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "translucency": true,
                                              "tranmap": "SHORTMAP"}},
                                 {"canvas": {"x": 0, "y": 0, "alignment": 0, "tranmap": "FULLMAP"}})"),
                       {{"SHORTMAP", std::vector<uint8_t>(100, 1)}, {"FULLMAP", std::vector<uint8_t>(65536, 2)}}),
              nullptr);
    EXPECT_NE(err_.find("SHORTMAP"), std::string::npos) << err_;
    // The refused map leaves this element with "translucency": true, which gives it the main map.
    EXPECT_EQ(def_->statusbars[0].children[0].tranmap, main_tranmap);
    ASSERT_NE(def_->statusbars[0].children[1].tranmap, nullptr);
    // A map has 256 x 256 = 65536 bytes, so 65535 is the last one; reading it shows that the whole
    // lump is there.
    EXPECT_EQ(def_->statusbars[0].children[1].tranmap[65535], 2);

    // A map that is too short only warns, but a name with no lump behind it ends the process.
    EXPECT_EXIT(ReadText(OneBar(R"({"canvas": {"x": 0, "y": 0, "alignment": 0, "tranmap": "NOMAP"}})"), {}, false),
                testing::ExitedWithCode(255), "NOMAP not found!");
}

// --- Fonts ------------------------------------------------------------------

class SbarFont : public SbarDef
{
  protected:
    // Reads a definition naming HUD font "TF" and number font "TN" (types
    // given) from the files, in order; the first is the base data file.
    void ReadFonts(const std::vector<std::vector<Lump>> &files, int hud_type = 1, int number_type = 1,
                   const std::string &number_stem = "TN")
    {
        // This helper loads several files and so does not go through Read; it has to free the
        // previous definition and fonts itself.
        Forget();
        std::vector<std::string> paths;
        for (size_t i = 0; i < files.size(); i++)
        {
            std::vector<Lump> lumps = files[i];
            // Only the first file carries the definition. It is also the one built as the base
            // data file; the others only add or replace glyphs.
            if (i == 0)
            {
                const std::string text = kvtest::JsonLump(
                    "statusbar", "1.2.0",
                    R"({"numberfonts": [{"name": "Num", "stem": ")" + number_stem + R"(", "type": )" +
                        std::to_string(number_type) + R"(}], "hudfonts": [{"name": "Text", "stem": "TF", "type": )" +
                        std::to_string(hud_type) + "}]}");
                lumps.push_back({"SBARDEF", kvtest::Bytes(text)});
            }
            paths.push_back(kvtest::WriteFile(dir_.File("f" + std::to_string(i) + ".wad"),
                                              kvtest::BuildWad(lumps, i == 0)));
        }
        W_ResetDirectory();
        // The files are added in the order of the list, so a glyph in a later file takes the place
        // of one with the same name in an earlier file.
        for (const std::string &path : paths)
        {
            ASSERT_EQ(W_AddPath(path.c_str()), 1);
        }
        W_InitMultipleFiles();
        testing::internal::CaptureStderr();
        def_ = ST_ParseSbarDef();
        err_ = testing::internal::GetCapturedStderr();
        ASSERT_NE(def_, nullptr);
        // The tests use entry 0 of both lists without asking, so one font of each kind must exist.
        ASSERT_EQ(array_size(hudfonts), 1);
        ASSERT_EQ(array_size(numberfonts), 1);
    }
    // True when every lowercase letter shares the picture of its capital. The array starts at
    // character 33, so 'a' (97) is entry 64 and 'A' (65) is entry 32. Pointers are compared: equal
    // pictures from two lumps would still count as different.
    static bool LowercaseIsUppercase()
    {
        for (int c = 'a'; c <= 'z'; c++)
        {
            if (hudfonts[0].characters[c - 33] != hudfonts[0].characters[c - 32 - 33])
            {
                return false;
            }
        }
        return true;
    }
};

// Lowercase glyphs are used only if the set is complete and its "a" is not older than its "A";
// otherwise all 26 letters take the capitals, so that a font is not mixed from two files.
TEST_F(SbarFont, LowercaseFallsBackToUppercase)
{
    const std::vector<Lump> all = kvtest::HudFontGlyphs("TF", 33, 127, 5, 7);
    std::vector<Lump> without_z = all;
    // The list starts with character 33, so 'z' (122) is entry 89.
    without_z.erase(without_z.begin() + ('z' - 33));
    const std::vector<Lump> upper_a = kvtest::HudFontGlyphs("TF", 'A', 'A', 6, 7);
    const std::vector<Lump> lower_a = kvtest::HudFontGlyphs("TF", 'a', 'a', 6, 7);

    struct Case
    {
        const char *name;
        std::vector<std::vector<Lump>> files;
        bool fallback;
    };
    // In the second case the capitals are newer than the lowercase letters, so the capitals win.
    // In the third the new glyph is the lowercase one, and both sets stay in use.
    const Case cases[] = {
        {"one file", {all}, false},
        {"\"A\" from a later file", {all, upper_a}, true},
        {"\"a\" from a later file", {all, lower_a}, false},
        {"no \"z\"", {without_z}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ReadFonts(c.files);
        EXPECT_EQ(LowercaseIsUppercase(), c.fallback);
        // Holds in the last case too, where the font has no "z" of its own and shows the picture
        // of "Z".
        EXPECT_NE(hudfonts[0].characters['z' - 33], nullptr);
    }
}

// The font's cell width and line height come from its ordinary glyphs; one huge picture must not
// spread all the text. The type given in the definition chooses how the width is found.
TEST_F(SbarFont, WideAndTallGlyphsStayOutOfTheMaxima)
{
    std::vector<Lump> lumps = kvtest::HudFontGlyphs("TF", 33, 127, 5, 7);
    // Entry 31 is "@", replaced here by a picture of 40 x 40 among glyphs of 5 x 7.
    lumps['@' - 33] = kvtest::HudFontGlyphs("TF", '@', '@', 40, 40)[0];
    std::vector<Lump> numbers = kvtest::NumberFontGlyphs("TN", 6, 8);
    // The last lump of the number font is its percent sign, made 9 wide and 30 high: wider and
    // much taller than the digits of 6 x 8.
    numbers.back() = {"TNPRCNT", kvtest::MakePatch(9, 30, std::vector<int>(270, 1))};
    lumps.insert(lumps.end(), numbers.begin(), numbers.end());
    ReadFonts({lumps});
    EXPECT_NE(hudfonts[0].characters['@' - 33], nullptr);
    EXPECT_EQ(hudfonts[0].monowidth, 5);
    EXPECT_EQ(hudfonts[0].maxheight, 7);
    EXPECT_EQ(numberfonts[0].monowidth, 9); // the percent sign is the widest
    EXPECT_EQ(numberfonts[0].maxheight, 8); // digits only

    // Type 0 takes the width from one glyph and not from the widest, so the percent sign of width
    // 9 no longer counts.
    ReadFonts({lumps}, 0, 0);
    EXPECT_EQ(hudfonts[0].monowidth, 5); // the glyph of "!"
    EXPECT_EQ(numberfonts[0].monowidth, 6);
    // With these types no fixed width is set and monowidth stays 0. The number type 7 is treated
    // this way too and is not refused.
    ReadFonts({lumps}, 2, 7);
    EXPECT_EQ(hudfonts[0].monowidth, 0);
    EXPECT_EQ(numberfonts[0].monowidth, 0);
}

// A digit without a usable picture leaves a null entry and the font is still read, so drawing code
// has to expect gaps.
TEST_F(SbarFont, MissingDigitsAndLongStems)
{
    std::vector<Lump> lumps = kvtest::NumberFontGlyphs("TN", 6, 8, false);
    // The digits come first in the list, so entry 3 is the lump TNNUM3.
    lumps.erase(lumps.begin() + 3);
    lumps.push_back({"TNMINUS", {1, 2, 3}}); // too short for a picture
    ReadFonts({lumps});
    EXPECT_NE(err_.find("SBARDEF: patch \"TNNUM3\" not found"), std::string::npos) << err_;
    EXPECT_EQ(numberfonts[0].numbers[3], nullptr);
    EXPECT_EQ(numberfonts[0].minus, nullptr);
    EXPECT_EQ(numberfonts[0].percent, nullptr);

    // A digit whose lump is there but is no picture: one warning, from the
    // picture check, that it was refused; it is not "not found".
    lumps = kvtest::NumberFontGlyphs("TN", 6, 8, false);
    // Two bytes are too few for a picture's header. The name is still in the directory, so the
    // lump is found and then refused.
    lumps[5].data = {0x40, 0x01};
    ReadFonts({lumps});
    EXPECT_EQ(numberfonts[0].numbers[5], nullptr);
    int lines = 0;
    // Counts how often the name occurs in the messages. Searching on from at + 1 finds each
    // occurrence once, and a second warning would make it 2.
    for (size_t at = err_.find("TNNUM5"); at != std::string::npos; at = err_.find("TNNUM5", at + 1))
    {
        lines++;
    }
    EXPECT_EQ(lines, 1) << err_;
    EXPECT_NE(err_.find("TNNUM5 in "), std::string::npos) << err_;
    EXPECT_NE(err_.find("refused"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("not found"), std::string::npos) << err_;

    // "ABCDEF" + "NUM0" .. "NUM9" all cut to "ABCDEFNU".
    ReadFonts({{{"ABCDEFNU", kvtest::MakePatch(3, 4, std::vector<int>(12, 1))}}}, 1, 1, "ABCDEF");
    EXPECT_EQ(err_.find("not found"), std::string::npos) << err_;
    for (patch_t *digit : numberfonts[0].numbers)
    {
        EXPECT_EQ(digit, numberfonts[0].numbers[0]);
        EXPECT_NE(digit, nullptr);
    }
}

// --- The package's definition -------------------------------------------------

// Pictures of the base data a definition of the package may name, with
// their sizes.
std::vector<Lump> BasePictures(std::set<std::string> &names)
{
    std::vector<Lump> lumps;
    // Adds a picture and records its name together, so the set cannot drift from the lumps. The
    // section markers are pushed without it and so are no names a definition may use.
    const auto add = [&](const std::string &name, int w, int h) {
        names.insert(name);
        lumps.push_back({name, kvtest::MakePatch(w, h, std::vector<int>(size_t(w) * h, 4))});
    };
    for (int d = 0; d < 10; d++)
    {
        add("STTNUM" + std::to_string(d), 13, 16);
        add("STYSNUM" + std::to_string(d), 4, 6);
        add("STGNUM" + std::to_string(d), 4, 6);
    }
    add("STTMINUS", 13, 16);
    add("STTPRCNT", 13, 16);
    for (int c = 33; c <= 125; c++)
    {
        // The base font has characters 33 to 96, then 121 and 123 to 125: 68 glyphs. The other
        // lowercase letters are missing, as the test of the package's font below expects.
        if (c <= 96 || c == 121 || c >= 123)
        {
            // "STCFN" and three digits make 8 characters, the longest a lump name can be; the
            // ninth place is for the terminator.
            char name[9];
            std::snprintf(name, sizeof(name), "STCFN%03d", c);
            add(name, 7, 7);
        }
    }
    add("STBAR", 320, 32);
    add("STARMS", 40, 32);  // the classic bar's arms panel
    for (int i = 0; i < 6; i++)
    {
        add("STKEYS" + std::to_string(i), 7, i < 3 ? 5 : 7);
    }
    for (int i = 0; i < 4; i++)
    {
        add("STFB" + std::to_string(i), 35, 31);
    }
    add("STFST00", 24, 29);
    // Sprites are recognised by lying between the two markers, so the markers have to surround
    // them in the list.
    lumps.push_back({"S_START", {}});
    for (const char *sprite : {"MEDIA0", "ARM1A0", "ARM2A0", "CLIPA0", "SHELA0", "CELLA0", "ROCKA0", "PSTRA0",
                               "STIMA0", "SBOXA0", "CELPA0", "BROKA0", "AMMOA0"})
    {
        add(sprite, 16, 16);
    }
    lumps.push_back({"S_END", {}});
    return lumps;
}

// Walks the element tree depth first and adds each picture name of graphics and animations to out,
// repeated names included. On the way it checks that elements that write text or numbers found
// their font. An element without children ends the recursion, as the size of a null array is 0.
void CollectPictures(const sbarelem_t *children, std::vector<std::string> &out)
{
    for (int i = 0; i < array_size(children); i++)
    {
        const sbarelem_t &e = children[i];
        if (e.type == SBE_GRAPHIC)
        {
            out.push_back(e.subtype.graphic->patch_name);
        }
        if (e.type == SBE_ANIMATION)
        {
            for (int f = 0; f < array_size(e.subtype.animation->frames); f++)
            {
                out.push_back(e.subtype.animation->frames[f].lump_name);
            }
        }
        if (e.type == SBE_NUMBER || e.type == SBE_PERCENT)
        {
            EXPECT_NE(e.subtype.number->font, nullptr);
        }
        if (e.type == SBE_COMPONENT || e.type == SBE_STRING)
        {
            EXPECT_NE(e.type == SBE_COMPONENT ? e.subtype.widget->font : e.subtype.string->font, nullptr);
        }
        CollectPictures(e.children, out);
    }
}

// Loads the package over a base file that holds only the pictures in names, so a picture that is
// missing from base data shows up either as a warning or as an unknown name.
TEST_F(SbarDef, PackageDefinitionNamesOnlyBasePictures)
{
    std::set<std::string> names;
    // BasePictures fills names as it builds the lumps, so the set is complete once this file is
    // written.
    const std::string base = kvtest::WriteFile(dir_.File("base.wad"), kvtest::BuildWad(BasePictures(names), true));
    kvtest::LoadPackageAnd({base});
    testing::internal::CaptureStderr();
    def_ = ST_ParseSbarDef();
    err_ = testing::internal::GetCapturedStderr();
    ASSERT_NE(def_, nullptr) << err_;
    EXPECT_EQ(err_, "");

    ASSERT_GE(array_size(def_->statusbars), 2);
    bool classic = false, full = false;
    std::vector<std::string> pictures;
    for (int i = 0; i < array_size(def_->statusbars); i++)
    {
        const statusbar_t &bar = def_->statusbars[i];
        // Collected over the whole list, as the order of the bars is not fixed here: one must be
        // 32 rows high and one must be a full-screen bar.
        classic |= !bar.fullscreenrender && bar.height == 32;
        full |= bar.fullscreenrender;
        CollectPictures(bar.children, pictures);
    }
    EXPECT_TRUE(classic);
    EXPECT_TRUE(full);
    for (const std::string &picture : pictures)
    {
        EXPECT_EQ(names.count(picture), 1u) << picture;
    }

    for (int i = 0; i < array_size(numberfonts); i++)
    {
        for (patch_t *digit : numberfonts[i].numbers)
        {
            EXPECT_NE(digit, nullptr) << numberfonts[i].name;
        }
    }
    ASSERT_EQ(array_size(hudfonts), 1);
    EXPECT_STREQ(hudfonts[0].stem, "STCFN");
    for (int c = 33; c <= 125; c++)
    {
        // The same rule as in BasePictures; the two have to change together. For letters such as
        // "b", which the base font lacks, the glyph of the capital must stand in.
        const bool base_has = c <= 96 || c == 121 || c >= 123;
        if (base_has || (c >= 'a' && c <= 'z'))
        {
            EXPECT_NE(hudfonts[0].characters[c - 33], nullptr) << c;
        }
    }
}

} // namespace
