// Input: the scancode table, the normal, raw and text modes, the mouse
// buttons and wheel, the pointer cell, device changes left for the host, and
// key names.

#include <map>

#include "text_screen.h"

namespace txttest
{
namespace
{

using Input = TextScreen;

// The key code of every scancode 0-103 (0: none).
std::map<int, int> ExpectedTable()
{
    std::map<int, int> t;
    // Starts all 104 codes at 0, so the gaps left below (0-3, 50, 101 and 102) are still pushed
    // and must read as 0.
    for (int s = 0; s < 104; s++)
    {
        t[s] = 0;
    }
    // Letters lie in alphabetical order: 4 gives 'a' and 29 gives 'a' + 25, which is 'z'.
    for (int s = 4; s <= 29; s++)
    {
        t[s] = 'a' + (s - 4);
    }
    // The digit row runs 1 to 9 and then 0, so 38 gives '9' and the zero at 39 needs a line of its
    // own.
    for (int s = 30; s <= 38; s++)
    {
        t[s] = '1' + (s - 30);
    }
    t[39] = '0';
    const int singles[][2] = {
        {40, 13},  {41, 27},  {42, 127}, {43, 9},   {44, 32},  {45, 45},  {46, 61},  {47, 91},  {48, 93},
        {49, 92},  {51, 59},  {52, 39},  {53, 96},  {54, 44},  {55, 46},  {56, 47},  {57, 143}, {70, 146},
        {71, 145}, {72, 255}, {73, 151}, {74, 147}, {75, 149}, {76, 152}, {77, 148}, {78, 150}, {79, 174},
        {80, 172}, {81, 175}, {82, 173}, {83, 144}, {84, 163}, {85, 166}, {86, 165}, {87, 164}, {88, 13},
        {98, 153}, {99, 167}, {100, 168}, {103, 61},
    };
    for (const auto &p : singles)
    {
        t[p[0]] = p[1];
    }
    // Twelve codes in a row: 58 gives 128 and 69 gives 139.
    for (int s = 58; s <= 69; s++)
    {
        t[s] = 128 + (s - 58);
    }
    for (int s = 89; s <= 97; s++)
    {
        t[s] = 154 + (s - 89);
    }
    return t;
}

TEST_F(Input, RawModeGivesTheScancodeTableAndModifiersTheirOwnCodes)
{
    TXT_SwitchInputMode(TXT_INPUT_RAW);
    for (const auto &[scancode, code] : ExpectedTable())
    {
        // One read follows each push, so a wrong code is reported against the scancode that caused
        // it.
        PushKey((SDL_Scancode)scancode);
        ASSERT_EQ(TXT_GetChar(), code) << "scancode " << scancode;
    }
    const int modifiers[][2] = {
        {SDL_SCANCODE_LCTRL, 141}, {SDL_SCANCODE_RCTRL, 141}, {SDL_SCANCODE_LSHIFT, 140}, {SDL_SCANCODE_RSHIFT, 140},
        {SDL_SCANCODE_LALT, 142},  {SDL_SCANCODE_RALT, 142},  {SDL_SCANCODE_LGUI, 0},     {SDL_SCANCODE_RGUI, 0},
        {SDL_SCANCODE_F13, 0},
    };
    for (const auto &m : modifiers)
    {
        PushKey((SDL_Scancode)m[0]);
        ASSERT_EQ(TXT_GetChar(), m[1]) << "scancode " << m[0];
    }
    // An empty queue reads as -1, while a key without a code, such as F13 above, reads as 0.
    EXPECT_EQ(TXT_GetChar(), -1);
}

// A key press whose layout gives another character than the US position.
void PushKeyOfLayout(SDL_Scancode scancode, SDL_Keycode sym)
{
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = scancode;
    ev.key.keysym.sym = sym;
    SDL_PushEvent(&ev);
}

TEST_F(Input, NormalModeGivesTheLayoutsCharacterForPrintableKeys)
{
    // The same event is read in both modes: normal mode takes the layout's 'a', raw mode below
    // takes the 'q' of the position. F1 has no printable character, so it keeps its key code.
    PushKeyOfLayout(SDL_SCANCODE_Q, 'a');
    EXPECT_EQ(TXT_GetChar(), 'a');
    PushKeyOfLayout(SDL_SCANCODE_F1, SDLK_F1);
    EXPECT_EQ(TXT_GetChar(), TXT_KEY_F1);
    TXT_SwitchInputMode(TXT_INPUT_RAW);
    PushKeyOfLayout(SDL_SCANCODE_Q, 'a');
    EXPECT_EQ(TXT_GetChar(), 'q');
}

TEST_F(Input, TextModeTakesCharactersFromTextEvents)
{
    // Outside text mode, text events are passed over.
    PushText("x");
    EXPECT_EQ(TXT_GetChar(), -1);

    SDL_StartTextInput();
    TXT_SwitchInputMode(TXT_INPUT_TEXT);
    // The press itself gives nothing in text mode; only the text event does. Otherwise the letter
    // would be read twice, and the second read here would not be -1.
    PushKey(SDL_SCANCODE_A);
    PushText("a");
    EXPECT_EQ(TXT_GetChar(), 'a');
    EXPECT_EQ(TXT_GetChar(), -1);

    // Six presses and two texts give only six characters: keypad Enter and Up are passed over,
    // while the other four keep their codes.
    PushKey(SDL_SCANCODE_RETURN);
    PushKey(SDL_SCANCODE_ESCAPE);
    PushKey(SDL_SCANCODE_BACKSPACE);
    PushKey(SDL_SCANCODE_LSHIFT);
    PushKey(SDL_SCANCODE_KP_ENTER);
    PushKey(SDL_SCANCODE_UP);
    PushText("\xC3\xA9");
    // One event gives one character: the box-drawing line comes out as 0x2500 + 384 = 9856 and the
    // x after it is dropped.
    PushText("\xE2\x94\x80x");
    EXPECT_EQ(TXT_GetChar(), 13);
    EXPECT_EQ(TXT_GetChar(), 27);
    EXPECT_EQ(TXT_GetChar(), 127);
    EXPECT_EQ(TXT_GetChar(), TXT_KEY_SHIFT);
    EXPECT_EQ(TXT_GetChar(), 0xE9 + 384);
    EXPECT_EQ(TXT_GetChar(), 0x2500 + 384);
    EXPECT_EQ(TXT_GetChar(), -1);
    SDL_StopTextInput();
}

TEST_F(Input, MouseButtonsAndTheWheel)
{
    // Codes are 255 plus the button number, except that 2 and 3 change places: 2 gives 258 and 3
    // gives 257.
    const int buttons[][2] = {{1, 256}, {2, 258}, {3, 257}, {4, 259}, {5, 260}, {6, 261}, {15, 270}};
    for (const auto &b : buttons)
    {
        PushButton(b[0]);
        ASSERT_EQ(TXT_GetChar(), b[1]) << "button " << b[0];
    }
    // Button 15 is the last with a code; 16 is dropped instead of giving 271.
    PushButton(16);
    EXPECT_EQ(TXT_GetChar(), -1);

    // A turn of two steps still gives one scroll code. The sideways turn has y = 0, which is not
    // upward, so it reads as a scroll down.
    PushWheel(0, 2);
    PushWheel(0, -1);
    PushWheel(3, 0);
    EXPECT_EQ(TXT_GetChar(), TXT_MOUSE_SCROLLUP);
    EXPECT_EQ(TXT_GetChar(), TXT_MOUSE_SCROLLDOWN);
    EXPECT_EQ(TXT_GetChar(), TXT_MOUSE_SCROLLDOWN);

    // A quit request reads as Escape.
    PushQuit();
    EXPECT_EQ(TXT_GetChar(), 27);
}

TEST_F(Input, PointerMotionIntoAnotherCellAsksForARedraw)
{
    MovePointerToCell(79, 24);
    int x, y;
    TXT_MouseCell(&x, &y);
    EXPECT_EQ(x, 79);
    EXPECT_EQ(y, 24);
    // The input sees a motion in this cell first, whatever cell an earlier
    // test left it with.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The event's own coordinates stay zero throughout; the cell comes from where
    // MovePointerToCell put the pointer, so the same event can be pushed again for each step.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    // The result is not checked, as it depends on the cell remembered from before.
    TXT_GetChar();
    MovePointerToCell(10, 3);
    TXT_MouseCell(&x, &y);
    ASSERT_EQ(x, 10);
    ASSERT_EQ(y, 3);

    // Drops whatever moving the pointer may have queued, so that the next read answers the pushed
    // motion alone.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_PushEvent(&motion);
    EXPECT_EQ(TXT_GetChar(), 0);
    SDL_PushEvent(&motion);
    EXPECT_EQ(TXT_GetChar(), -1);  // the same cell: dropped
}

TEST_F(Input, DeviceChangesAreLeftQueuedForTheHostProgram)
{
    // Queued ahead of the key, so the read has to get past it to reach 'b' without taking it out.
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    SDL_PushEvent(&added);
    PushKey(SDL_SCANCODE_B);
    EXPECT_EQ(TXT_GetChar(), 'b');
    EXPECT_EQ(TXT_GetChar(), -1);
    SDL_Event ev;
    ASSERT_EQ(SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1);
    EXPECT_EQ(ev.type, (Uint32)SDL_CONTROLLERDEVICEADDED);
}

using TextKeyNames = TextScreen;

TEST_F(TextKeyNames, UpperCaseNamesOfAtMostNineCharacters)
{
    // A code without a name, such as 200, falls back to question marks and its number. The keypad
    // case is the 1 key plus four, so NUM5.
    const struct
    {
        int key;
        const char *name;
    } cases[] = {
        {TXT_KEY_F1, "F1"},     {200, "??200"},          {TXT_KEY_ENTER, "ENTER"}, {TXT_KEY_ESCAPE, "ESC"},
        {'a', "A"},             {TXT_KEY_BACKSPACE, "BACKSP"}, {TXT_KEYP_1 + 4, "NUM5"}, {TXT_KEY_SHIFT, "SHIFT"},
        {TXT_KEY_UPARROW, "UP"}, {' ', "SPACE"},        {'=', "="},
    };
    for (const auto &c : cases)
    {
        // Room for nine characters and the terminator.
        char buf[10];
        TXT_GetKeyDescription(c.key, buf, sizeof(buf));
        EXPECT_STREQ(buf, c.name) << c.key;
    }
    // Four bytes hold three characters and the terminator, so SHIFT is cut to SHI.
    char small[4];
    TXT_GetKeyDescription(TXT_KEY_SHIFT, small, sizeof(small));
    EXPECT_STREQ(small, "SHI");
}

} // namespace
} // namespace txttest
