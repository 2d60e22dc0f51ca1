// Input bindings: names in the configuration text, the binding lists and the
// checks made against events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "frame/m_settings.h"
#include "frame/m_input.h"
#include "frame/i_input.h"
#include "state/g_hooks.h"
#include "support/input_keys.h"
#include "support/saved_settings.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{
std::vector<input_t> Bindings(int number)
{
    std::vector<input_t> list;
    array_foreach(p, composite_inputs[number])
    {
        list.push_back(*p);
    }
    return list;
}

input_t Key(int code) { return {INPUT_KEY, code}; }
input_t Mouse(int button) { return {INPUT_MOUSE_BUTTON, button}; }
input_t Pad(int button) { return {INPUT_GAMEPAD_BUTTON, button}; }

std::string Describe(const std::vector<input_t> &list)
{
    std::string s;
    for (const input_t &i : list)
    {
        s += "(" + std::to_string(i.type) + "," + std::to_string(i.value) + ")";
    }
    return s;
}

// The registry and the defaults, loaded once for the whole program with no
// configuration file.
class InputBindings : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        static kvtest::TempDir dir;
        if (!defaults)
        {
            M_InitConfig();
        }
        free(defaultfile);
        defaultfile = strdup(dir.File("absent.cfg").c_str());
        M_LoadDefaults();
    }

    // The tests rebind inputs and hold keys down.
    kvtest::SavedInputs saved_inputs_;
};

TEST_F(InputBindings, TextNamesKeysMouseAndGamepadButtons)
{
    struct Case
    {
        const char *text;
        std::vector<input_t> expected;
    };
    const Case cases[] = {
        {"mouse1, <, num\\", {Mouse(0), Key(','), Key(168)}},
        {"ctrl, mouse1, rt", {Key(141), Mouse(0), Pad(28)}},
        {"NONE", {}},
        {"", {}},
        {"bogus, w", {Key('w')}},                        // unknown names are skipped
        {"none, a", {Key('a')}},                         // "none" binds nothing
        {">, +, /", {Key('.'), Key('='), Key('/')}},     // the written forms of . and =
        {"PADA, WheelDown, F12", {Pad(0), Mouse(6), Key(139)}}, // names ignore case
        {"  spacebar  ,, tptouch", {Key(' '), Pad(26)}}, // blanks and empty pieces
        {"\xe9", {Key(0xe9)}},                           // a high byte is an unsigned key code
        {"w, w", {Key('w')}},                            // a binding is held once
    };
    for (const Case &c : cases)
    {
        M_InputFromText(input_fire, c.text);
        EXPECT_EQ(Describe(Bindings(input_fire)), Describe(c.expected)) << "text: " << c.text;
    }
}

TEST_F(InputBindings, TextWrittenForEveryNameReadsBack)
{
    std::vector<input_t> all;
    for (const key_name_t &k : key_names)
    {
        if (k.code > 0)
        {
            all.push_back(Key(k.code));
        }
    }
    for (int c = 33; c <= 126; ++c)
    {
        // "<", ">" and "+" stand for the comma, full-stop and equals keys.
        if (c != '<' && c != '>' && c != '+')
        {
            all.push_back(Key(c));
        }
    }
    for (int b = 0; b < NUM_MOUSE_BUTTONS; ++b)
    {
        all.push_back(Mouse(b));
    }
    for (int b = 0; b < NUM_GAMEPAD_BUTTONS; ++b)
    {
        all.push_back(Pad(b));
    }
    for (const input_t &binding : all)
    {
        InputSet(input_use, &binding, 1);
        const std::string text = M_InputToText(input_use);
        M_InputFromText(input_use, text.c_str());
        EXPECT_EQ(Describe(Bindings(input_use)), Describe({binding})) << "written as " << text;
    }
}

TEST_F(InputBindings, WrittenForms)
{
    const input_t list[] = {Key(','), Key('.'), Key('='), Key(' '), {input_type_t(0), 0}};
    InputSet(input_use, list, 5);
    EXPECT_EQ(M_InputToText(input_use), "<, >, +, spacebar");
    InputSet(input_use, list + 4, 5);
    EXPECT_EQ(M_InputToText(input_use), "NONE");
    EXPECT_TRUE(Bindings(input_use).empty());
}

TEST_F(InputBindings, AddKeepsAtMostFourWithoutDuplicates)
{
    array_free(composite_inputs[input_use]);
    for (int c : {'a', 'b', 'c', 'd'})
    {
        EXPECT_EQ(InputAdd(input_use, INPUT_KEY, c), 1);
    }
    // A new list has room for exactly the four bindings.
    EXPECT_EQ(array_capacity(composite_inputs[input_use]), 4);
    InputAdd(input_use, INPUT_KEY, 'b');
    EXPECT_EQ(Describe(Bindings(input_use)), Describe({Key('a'), Key('b'), Key('c'), Key('d')}));
    InputAdd(input_use, INPUT_MOUSE_BUTTON, 2);
    EXPECT_EQ(Describe(Bindings(input_use)), Describe({Mouse(2)}));
}

TEST_F(InputBindings, DefaultsAndFixedMenuBindings)
{
    struct Case
    {
        int number;
        std::vector<input_t> expected;
    };
    const Case cases[] = {
        {input_fire, {Key(141), Mouse(0), Pad(28)}},
        {input_forward, {Key('w'), Key(173)}},
        {input_strafe, {Key(142), Mouse(1)}},
        {input_map_zoomin, {Key('='), Mouse(5)}},
        {input_lastweapon, {}},
        {input_menu_right, {Key(174), Pad(14), Pad(32), Pad(10), Mouse(6)}},
        {input_menu_left, {Key(172), Pad(13), Pad(31), Pad(9), Mouse(5)}},
        {input_menu_enter, {Key(13), Pad(0), Mouse(0)}},
        {input_menu_backspace, {Key(127), Pad(1), Mouse(1)}},
        {input_menu_clear, {Key(152), Pad(3)}},
        {input_escape, {Key(27)}},
        {input_chat_enter, {Key(13)}},
        {input_cast_help, {Key('h')}},
        {input_cast_offset_down, {Key('s')}},
    };
    // A file that rebinds a menu input does not move the fixed bindings.
    kvtest::TempDir dir;
    free(defaultfile);
    defaultfile = strdup(kvtest::WriteFile(dir.File("k.cfg"), {'i', 'n', 'p', 'u', 't', '_', 'f', 'i', 'r',
                                                               'e', ' ', 'N', 'O', 'N', 'E', '\n'})
                             .c_str());
    M_LoadDefaults();
    EXPECT_TRUE(Bindings(input_fire).empty());
    M_InputFromText(input_menu_enter, "f");
    gamepad_confirm = 1;
    free(defaultfile);
    defaultfile = strdup(dir.File("absent.cfg").c_str());
    M_LoadDefaults();
    for (const Case &c : cases)
    {
        EXPECT_EQ(Describe(Bindings(c.number)), Describe(c.expected)) << "input " << c.number;
    }
    EXPECT_EQ(gamepad_confirm, 0);
    EXPECT_EQ(gamepad_cancel, 1);
}

TEST_F(InputBindings, ConfigurationLineBindsWhatItNames)
{
    M_ParseOption("input_fire mouse1, <, num\\", false);
    EXPECT_EQ(Describe(Bindings(input_fire)), Describe({Mouse(0), Key(','), Key(168)}));
    M_ParseOption("input_fire NONE", false);
    EXPECT_TRUE(Bindings(input_fire).empty());
    // A quoted value is not a binding list.
    M_ParseOption("input_fire \"w\"", false);
    EXPECT_TRUE(Bindings(input_fire).empty());
}

TEST_F(InputBindings, EventsMatchPressesAndReleasesOfTheirKind)
{
    const input_t list[] = {Key('w'), Mouse(2), Pad(28)};
    InputSet(input_use, list, 3);
    struct Case
    {
        event_t ev;
        bool activated;
        bool deactivated;
    };
    const Case cases[] = {
        {{EVENT_KEY_DOWN, 'w', 0, 0, 0}, true, false},
        {{EVENT_KEY_UP, 'w', 0, 0, 0}, false, true},
        {{EVENT_KEY_DOWN, 'x', 0, 0, 0}, false, false},
        {{EVENT_MOUSE_BUTTON_DOWN, 2, 1, 0, 0}, true, false},
        {{EVENT_MOUSE_BUTTON_UP, 2, 0, 0, 0}, false, true},
        {{EVENT_MOUSE_BUTTON_DOWN, 'w', 1, 0, 0}, false, false}, // value of another kind
        {{EVENT_GAMEPAD_BUTTON_DOWN, 28, 0, 0, 0}, true, false},
        {{EVENT_GAMEPAD_BUTTON_UP, 28, 0, 0, 0}, false, true},
        {{EVENT_TEXT, 'w', 0, 0, 0}, false, false},
    };
    for (const Case &c : cases)
    {
        event = &c.ev;
        EXPECT_EQ(M_InputActivated(input_use), c.activated) << "event type " << c.ev.type;
        EXPECT_EQ(M_InputDeactivated(input_use), c.deactivated) << "event type " << c.ev.type;
    }
    event = nullptr;
    EXPECT_FALSE(M_InputActivated(input_use));
}

TEST_F(InputBindings, HeldStateOfAnyBinding)
{
    const input_t list[] = {Key(0xe9), Mouse(8), Pad(36)};
    InputSet(input_use, list, 3);
    EXPECT_FALSE(M_InputGameActive(input_use));
    gamekeydown[0xe9] = 1;
    EXPECT_TRUE(M_InputGameActive(input_use));
    gamekeydown[0xe9] = 0;
    mousebuttons[8] = 1;
    EXPECT_TRUE(M_InputGameActive(input_use));
    mousebuttons[8] = 0;
    joybuttons[36] = 1;
    EXPECT_TRUE(M_InputGameActive(input_use));
    joybuttons[36] = 0;
}

TEST_F(InputBindings, RemoveActivatedUnbindsThePressedBindingOnly)
{
    const input_t list[] = {Key('a'), Mouse('a' - 'a'), Key('b'), Pad(0)};
    InputSet(input_use, list, 4);
    const event_t release = {EVENT_KEY_UP, 'a', 0, 0, 0};
    event = &release;
    M_InputRemoveActivated(input_use);
    EXPECT_EQ(Bindings(input_use).size(), 4u);
    const event_t press = {EVENT_KEY_DOWN, 'a', 0, 0, 0};
    event = &press;
    M_InputRemoveActivated(input_use);
    EXPECT_EQ(Describe(Bindings(input_use)), Describe({Mouse(0), Key('b'), Pad(0)}));
    const event_t pad = {EVENT_GAMEPAD_BUTTON_DOWN, 0, 0, 0, 0};
    event = &pad;
    M_InputRemoveActivated(input_use);
    EXPECT_EQ(Describe(Bindings(input_use)), Describe({Mouse(0), Key('b')}));
    // Every copy of the pressed binding goes, also one that moves into the
    // place just freed.
    const input_t twice[] = {Key('a'), Key('a'), Key('b'), Key('a'), Key('a')};
    InputSet(input_use, twice, 5);
    event = &press;
    M_InputRemoveActivated(input_use);
    EXPECT_EQ(Describe(Bindings(input_use)), Describe({Key('b')}));
    event = nullptr;
}

// Every binding the key-bindings screen can add, as the event pump makes
// them (every key code the scancode translation gives, every mouse button
// and every gamepad button), added to an input's list as the screen adds
// it, written to the configuration file as at quit and read back: every
// list is the same, and the screen shows a key by the text the file
// writes.  Also a full list given one more key (the new key alone is the
// list) and a line holding a byte of 0x80 and above (a key code of its
// own).
TEST_F(InputBindings, EveryBindingTheScreenAddsReadsBackFromTheFile)
{
    std::set<int> codes;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        if (const int code = TranslateKey(scancode))
        {
            codes.insert(code);
        }
    }
    ASSERT_TRUE(codes.count(144)) << "Num Lock";
    struct Row
    {
        std::string label;
        std::vector<input_t> list; // the list before the new binding
        input_t added;
    };
    std::vector<Row> rows;
    for (int code : codes)
    {
        rows.push_back({"key " + std::to_string(code), {Key('w')}, Key(code)});
    }
    for (int b = 0; b < NUM_MOUSE_BUTTONS; ++b)
    {
        rows.push_back({"mouse " + std::to_string(b), {}, Mouse(b)});
    }
    for (int b = 0; b < NUM_GAMEPAD_BUTTONS; ++b)
    {
        rows.push_back({"pad " + std::to_string(b), {Key(141)}, Pad(b)});
    }
    rows.push_back({"a full list", {Key(141), Mouse(0), Pad(28), Key('x')}, Key(144)});
    rows.push_back({"a full list, a named key", {Key(141), Mouse(0), Pad(28), Key('x')}, Key(','), });

    // The configurable inputs, one row each per round.
    std::vector<int> inputs;
    for (const default_t *d = defaults; d->name; ++d)
    {
        if (d->kind == CFG_INPUT)
        {
            inputs.push_back(d->input_number);
        }
    }
    ASSERT_GT(inputs.size(), 100u);

    kvtest::TempDir dir;
    kvtest::SavedSettings settings;
    char *const file_was = defaultfile;
    defaultfile = strdup(dir.File("keys.cfg").c_str());
    for (size_t first = 0; first < rows.size(); first += inputs.size())
    {
        M_LoadDefaults();
        std::vector<std::pair<size_t, std::vector<input_t>>> expected;
        for (size_t i = 0; i < inputs.size() && first + i < rows.size(); ++i)
        {
            const Row &row = rows[first + i];
            const int number = inputs[i];
            std::vector<input_t> list = row.list;
            list.push_back({input_type_t(0), 0});
            InputSet(number, list.data(), 5);
            InputAdd(number, row.added.type, row.added.value);
            expected.emplace_back(first + i, Bindings(number));
            if (row.added.type == INPUT_KEY)
            {
                // The screen shows the key as the file writes it.
                const char *shown = frame_hooks.input_name(INPUT_KEY, row.added.value);
                ASSERT_NE(shown, nullptr) << row.label;
                EXPECT_NE((", " + M_InputToText(number) + ",").find(std::string(", ") + shown + ","),
                          std::string::npos)
                    << row.label << " shown as " << shown;
            }
        }
        M_SaveDefaults();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        M_LoadDefaults();
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find(std::string(defaultfile) + ": "), std::string::npos) << said;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const Row &row = rows[expected[i].first];
            EXPECT_EQ(Describe(Bindings(inputs[i])), Describe(expected[i].second))
                << row.label << " written as " << M_InputToText(inputs[i]);
        }
    }

    // A byte token: a key code of its own, written so that it reads back.
    kvtest::WriteFile(defaultfile, kvtest::Bytes("input_fire \xe9, mouse1\n"));
    M_LoadDefaults();
    EXPECT_EQ(Describe(Bindings(input_fire)), Describe({Key(0xe9), Mouse(0)}));
    M_SaveDefaults();
    M_LoadDefaults();
    EXPECT_EQ(Describe(Bindings(input_fire)), Describe({Key(0xe9), Mouse(0)}))
        << M_InputToText(input_fire);

    free(defaultfile);
    defaultfile = file_was;
    M_LoadDefaults();
}

TEST(KeyNames, NamedKeysOnly)
{
    EXPECT_STREQ(M_GetNameForKey(168), "num\\");
    EXPECT_STREQ(M_GetNameForKey(255), "pause");
    EXPECT_EQ(M_GetNameForKey('a'), nullptr);
}

} // namespace
