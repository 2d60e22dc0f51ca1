// The cell buffer and its picture: scrolling, the code page mapping, UTF-8,
// blinking, the palette, clipping, separators, the scaling choice and the
// blink-aware wait.

#include <vector>

#include "text_screen.h"
#include "textui/txt_codepage.h"

namespace txttest
{
namespace
{

using ScreenCells = TextScreen;

TEST_F(ScreenCells, WritingPastTheLastCellScrollsAndBlanksTheBottomRowInTheCurrentColours)
{
    DrawAt(0, 0, "top");
    DrawAt(0, 1, "second");
    TXT_GotoXY(79, 24);
    fgcolor = TXT_COLOR_YELLOW;
    bgcolor = TXT_COLOR_BLUE;
    PutSymbol('Z');
    EXPECT_EQ(cur_x, 0);
    EXPECT_EQ(cur_y, 24);
    EXPECT_EQ(RowText(0, 0, 6), "second");
    EXPECT_EQ(CharAt(79, 23), 'Z');
    for (int x = 0; x < TXT_SCREEN_W; x++)
    {
        ASSERT_EQ(CharAt(x, 24), ' ');
        ASSERT_EQ(AttrAt(x, 24), 0x1E);
    }
    // A line end on the last row scrolls too; a backspace stops at column 0.
    TXT_GotoXY(0, 24);
    TXT_PutChar('\b');
    EXPECT_EQ(cur_x, 0);
    TXT_PutChar('\n');
    EXPECT_EQ(CharAt(79, 22), 'Z');
}

TEST_F(ScreenCells, DrawStringMapsThroughTheCodePageAndStopsAtABadSequence)
{
    DrawAt(2, 3, "\xC3\xA9\xE4\xB8\xAD!");  // é, a character with no glyph, !
    EXPECT_EQ(CharAt(2, 3), 130);
    EXPECT_EQ(CharAt(3, 3), 168);
    EXPECT_EQ(CharAt(4, 3), '!');
    EXPECT_EQ(cur_x, 5);

    // Drawn only up to the stray continuation byte; the cursor moves by the
    // characters before it.
    DrawAt(10, 4, "ab\x80zz");
    EXPECT_EQ(RowText(10, 4, 4), std::string("ab\0\0", 4));
    EXPECT_EQ(cur_x, 12);
    EXPECT_EQ(cur_y, 4);

    // Code page strings keep every byte.
    TXT_GotoXY(0, 5);
    TXT_DrawCodePageString("\xB3\xC4");
    EXPECT_EQ(CharAt(0, 5), 0xB3);
    EXPECT_EQ(CharAt(1, 5), 0xC4);
    EXPECT_EQ(cur_x, 2);
}

TEST_F(ScreenCells, Utf8DecodingTakesWholeSequencesOnly)
{
    struct Case
    {
        const char *text;
        unsigned int code;
        int advance;
    } cases[] = {
        {"A", 'A', 1},
        {"", 0, 1},
        {"\xC2\xA2", 0xA2, 2},
        {"\xE2\x94\x80", 0x2500, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80", 0, 0},
        {"\xE2\x94", 0, 0},
        {"\xF8\x80\x80\x80\x80", 0, 0},
    };
    for (const Case &c : cases)
    {
        const char *p = c.text;
        EXPECT_EQ(TXT_DecodeUTF8(&p), c.code) << c.text;
        EXPECT_EQ(p - c.text, c.advance) << c.text;
    }
    EXPECT_EQ(TXT_UTF8_Strlen("a\xC3\xA9z"), 3u);
    EXPECT_EQ(TXT_UTF8_Strlen("ab\xE2\x94"), 2u);
}

TEST_F(ScreenCells, TheCodePageTableShowsThePictorialSymbols)
{
    EXPECT_EQ(code_page_to_unicode[0], 0);
    EXPECT_EQ(code_page_to_unicode[1], 0x263A);
    EXPECT_EQ(code_page_to_unicode[7], 0x2022);
    EXPECT_EQ(code_page_to_unicode[24], 0x2191);
    EXPECT_EQ(code_page_to_unicode[27], 0x2190);
    EXPECT_EQ(code_page_to_unicode[127], 0x2302);
    EXPECT_EQ(TXT_CodePageIndex(0x00BF), 168);
}

// The 8 x 18 pixels of cell (x, y) in a rendered picture.
std::vector<uint32_t> CellPixels(const std::vector<uint32_t> &picture, int x, int y)
{
    std::vector<uint32_t> out;
    for (int py = 0; py < 18; py++)
    {
        for (int px = 0; px < 8; px++)
        {
            out.push_back(picture[(size_t)(y * 18 + py) * 640 + x * 8 + px]);
        }
    }
    return out;
}

std::vector<uint32_t> Render()
{
    std::vector<uint32_t> picture(640 * 450);
    TXT_RenderCells(picture.data(), 640 * 4);
    return picture;
}

TEST_F(ScreenCells, CellsArePaintedThroughTheFontInThePaletteColours)
{
    TXT_GotoXY(1, 1);
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    bgcolor = TXT_COLOR_BLUE;
    PutSymbol('A');
    const std::vector<uint32_t> pixels = CellPixels(Render(), 1, 1);
    for (int py = 0; py < 18; py++)
    {
        for (int px = 0; px < 8; px++)
        {
            const bool set = (normal_font_data['A' * 18 + py] >> px) & 1;
            // Bright components are 0xFE, not 0xFF.
            ASSERT_EQ(pixels[py * 8 + px], set ? 0xFFFEFEFEu : 0xFF0000A8u) << px << "," << py;
        }
    }
    // The launcher's navy replaces colour 1.
    TXT_SetColor(1, 4, 20, 64);
    EXPECT_EQ(CellPixels(Render(), 1, 1)[0], 0xFF041440u);
}

TEST_F(ScreenCells, ABlinkingCellAlternatesEvery250Milliseconds)
{
    TXT_GotoXY(0, 0);
    fgcolor = TXT_COLOR_BRIGHT_WHITE;
    bgcolor = TXT_COLOR_BLINKING;
    PutSymbol(219);  // a full block: every pixel is foreground
    EXPECT_EQ(AttrAt(0, 0), 0x8F);

    now_ms = 250 * 400;  // an even quarter second: only the background
    EXPECT_EQ(CellPixels(Render(), 0, 0), std::vector<uint32_t>(144, 0xFF000000u));
    now_ms += 249;
    EXPECT_EQ(CellPixels(Render(), 0, 0), std::vector<uint32_t>(144, 0xFF000000u));
    now_ms += 1;
    EXPECT_EQ(CellPixels(Render(), 0, 0), std::vector<uint32_t>(144, 0xFFFEFEFEu));
    now_ms += 250;
    EXPECT_EQ(CellPixels(Render(), 0, 0), std::vector<uint32_t>(144, 0xFF000000u));
}

TEST_F(ScreenCells, TheWaitEndsJustAfterTheNextBlinkPhase)
{
    // No blinking cell: a timeout is waited out in full.
    now_ms = 1000;
    TXT_Sleep(40);
    EXPECT_EQ(now_ms, 1040u);

    TXT_GotoXY(0, 0);
    bgcolor = TXT_COLOR_BLINKING;
    PutSymbol('x');
    now_ms = 1100;  // 100 ms into a phase
    TXT_Sleep(0);
    EXPECT_EQ(now_ms, 1251u);
    now_ms = 1100;
    TXT_Sleep(500);
    EXPECT_EQ(now_ms, 1251u);
    now_ms = 1100;
    TXT_Sleep(20);
    EXPECT_EQ(now_ms, 1120u);

    // A pending event ends the wait at once and stays queued.
    PushKey(SDL_SCANCODE_A);
    now_ms = 1100;
    TXT_Sleep(100);
    EXPECT_EQ(now_ms, 1100u);
    EXPECT_EQ(TXT_GetChar(), 'a');
}

TEST_F(ScreenCells, DrawingIsClippedThroughTheClipStack)
{
    TXT_PushClip(10, 5, 5, 2);
    TXT_PushClip(12, 0, 80, 25);  // narrows to columns 12-14, rows 5-6
    DrawAt(8, 5, "abcdefghij");
    EXPECT_EQ(RowText(8, 5, 10), std::string("\0\0\0\0efg\0\0\0", 10));
    EXPECT_EQ(cur_x, 18);
    DrawAt(12, 7, "out");  // below the clip rows: nothing, cursor stays
    EXPECT_EQ(CharAt(12, 7), 0);
    EXPECT_EQ(cur_x, 12);

    TXT_PopClip();
    DrawAt(8, 6, "abcdefghij");
    EXPECT_EQ(RowText(8, 6, 10), std::string("\0\0cdefg\0\0\0", 10));
    TXT_PopClip();
    TXT_PopClip();  // the whole screen stays
    DrawAt(0, 8, "all");
    EXPECT_EQ(RowText(0, 8, 3), "all");
    // Writes outside the screen go nowhere.
    TXT_GotoXY(-3, 30);
    PutSymbol('q');
    TXT_GotoXY(-1, 2);
    TXT_DrawString("xy");
    EXPECT_EQ(CharAt(0, 2), 'y');
}

TEST_F(ScreenCells, ASeparatorJoinsTheBordersAndLeavesTextAlone)
{
    TXT_GotoXY(0, 3);
    TXT_DrawCodePageString("\xB3   hi   \xB3");
    TXT_DrawSeparator(0, 3, 10);
    EXPECT_EQ(CharAt(0, 3), 195);
    EXPECT_EQ(CharAt(9, 3), 180);
    EXPECT_EQ(CharAt(1, 3), 196);
    EXPECT_EQ(CharAt(4, 3), 'h');
    EXPECT_EQ(AttrAt(1, 3) & 0x0F, TXT_COLOR_BRIGHT_CYAN);
    EXPECT_EQ(fgcolor, TXT_COLOR_GREY);
}

TEST(TextScreenScaling, IntegerScaleWhenTheBorderIsAtMostASixth)
{
    struct Case
    {
        int w, h;
        bool integer;
    } cases[] = {
        {640, 450, true}, {1920, 1080, true}, {1000, 700, false}, {1280, 900, true},
        {1300, 900, true}, {700, 1000, true}, {800, 1000, false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(TXT_UsesIntegerScale(c.w, c.h), c.integer) << c.w << "x" << c.h;
    }
}

TEST_F(ScreenCells, AResizedWindowChoosesItsScaling)
{
    SDL_SetWindowSize(TXT_SDLWindow, 1000, 700);
    UpdateLogicalPresentation();
    EXPECT_FALSE(SDL_RenderGetIntegerScale(TXT_SDLRenderer));
    SDL_SetWindowSize(TXT_SDLWindow, 1920, 1080);
    UpdateLogicalPresentation();
    EXPECT_TRUE(SDL_RenderGetIntegerScale(TXT_SDLRenderer));
    int w, h;
    SDL_RenderGetLogicalSize(TXT_SDLRenderer, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 450);
}

} // namespace
} // namespace txttest
