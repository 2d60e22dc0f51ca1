// Player messages: the classes, grouping, eviction with chat messages kept,
// the late copy of the messages switch, review, fading and flashing, the
// level-load reset, hostile texts that only ever print literally, the
// colourised key texts, and the default obituaries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "core/m_array.h"
#include "state/d_state.h"
#include "screens/hu_stuff.h"
#include "screens/st_stuff.h"
#include "support/hud_fixture.h"

// The tests write these settings straight into the globals, so a value counts from the next
// message or tic that reads it.
extern int show_messages, show_pickup_messages, show_toggle_messages, show_obituary_messages, hud_msg_group,
    hud_msg_lines, hud_msg_review_lines, message_fadeout, message_flash, message_colorized, hud_msg_duration,
    hud_msg_scrollup;

namespace
{

// Say puts a text in the player's single message slot, and Tic runs the widget, which takes the
// slot's text into the message list and gives back the lines that show. A second Say before a Tic
// would replace the first text.
class Messages : public testing::Test
{
  protected:
    kvtest::HudWorld world;
    // Declared after the world because it is made from it; 20 is how many tics a message or a
    // review lasts.
    sbarelem_t *elem = world.Widget(SBW_MESSAGE, 20);
    sbe_widget_t *widget = elem->subtype.widget;

    std::vector<std::string> Tic()
    {
        return world.Update(elem);
    }
    void Say(const char *text, int message_class = MESSAGE_NONE)
    {
        // The text goes in as an argument of a fixed format, so percent signs in it stay plain
        // characters.
        varkprintf(nullptr, message_class, "%s", text);
    }
};

TEST_F(Messages, ClassesSwitchedOffPrintNothing)
{
    struct Row
    {
        int message_class;
        int *setting;
    } rows[] = {{MESSAGE_TOGGLE, &show_toggle_messages},
                {MESSAGE_PICKUP, &show_pickup_messages},
                {MESSAGE_OBITUARY, &show_obituary_messages}};
    for (const Row &r : rows)
    {
        // Cleared on each round, or the "loud" text of the round before would still be there when
        // silence is expected.
        players[0].message = nullptr;
        *r.setting = 0;
        Say("quiet", r.message_class);
        EXPECT_EQ(players[0].message, nullptr) << r.message_class;
        *r.setting = 1;
        Say("loud", r.message_class);
        ASSERT_NE(players[0].message, nullptr);
        EXPECT_STREQ(players[0].message, "loud");
    }
    // Unknown classes behave as always shown.
    players[0].message = nullptr;
    Say("odd", 77);
    EXPECT_STREQ(players[0].message, "odd");
    varkprintf_obituary(&players[0], "%s", "obit");
    EXPECT_STREQ(players[0].message, "obit");
    // The calls above reached player 0; moving the viewed player to 1 proves that this variant
    // follows displayplayer.
    displayplayer = 1;
    varkprintf_display(MESSAGE_NONE, "%s", "to the viewer");
    EXPECT_STREQ(players[1].message, "to the viewer");
}

TEST_F(Messages, TheWidgetTakesTheMessageInAndEmptiesIt)
{
    Say("Picked up a clip.");
    EXPECT_EQ(Tic(), std::vector<std::string>{"Picked up a clip."});
    // The pointer stays set and only the text is emptied, so a taken message cannot be recognised
    // by a null pointer.
    EXPECT_EQ(players[0].message[0], '\0');
    EXPECT_EQ(num_messages, 1);
}

TEST_F(Messages, GroupingCountsRepeats)
{
    hud_msg_group = 1;
    hud_msg_lines = 3;
    // Each repeat needs its own tic to reach the list. The three then share one entry, which
    // carries the count.
    for (int i = 0; i < 3; ++i)
    {
        Say("Picked up a clip.");
        Tic();
    }
    EXPECT_STREQ(message_list_tail->text, "Picked up a clip. [3]");
    EXPECT_EQ(num_messages, 1);
    Say("Picked up a shell.");
    Tic();
    Say("Picked up a clip.");
    // Only a repeat of the newest message is counted. With the shell in between, this clip is a
    // new entry without a number.
    EXPECT_EQ(Tic().back(), "Picked up a clip.");
}

TEST_F(Messages, FullListOfChatKeepsChatAndDropsAPickup)
{
    hud_msg_lines = 2;
    for (const char *chat : {"Green: HI", "Green: YO"})
    {
        // Chat reaches the widget through message_string, not through the player's message slot.
        strcpy(message_string, chat);
        Tic();
    }
    Say("Picked up a clip.");
    EXPECT_EQ(Tic(), (std::vector<std::string>{"Green: HI", "Green: YO"}));
    // A new chat line evicts the oldest chat line.
    strcpy(message_string, "Green: BYE");
    EXPECT_EQ(Tic(), (std::vector<std::string>{"Green: YO", "Green: BYE"}));
}

TEST_F(Messages, ChatShowsWithMessagesOff)
{
    show_messages = 0;
    // Without this tic the pickup would still show, because the widget works from a copy of the
    // switch taken late in the previous tic.
    Tic();  // the late copy follows
    Say("Picked up a clip.");
    EXPECT_TRUE(Tic().empty());
    strcpy(message_string, "Brown: HELLO");
    EXPECT_EQ(Tic(), std::vector<std::string>{"Brown: HELLO"});
}

TEST_F(Messages, MessageGivenWhileSwitchingOffStillShows)
{
    show_messages = 0;
    // No tic runs between the switch and the text, so the widget's copy still says on when it
    // takes the message.
    Say("Messages OFF");
    EXPECT_EQ(Tic(), std::vector<std::string>{"Messages OFF"});
}

TEST_F(Messages, ReviewShowsOlderMessagesForTheWidgetsDuration)
{
    hud_msg_lines = 1;
    hud_msg_review_lines = 4;
    for (const char *text : {"one", "two", "three", "four"})
    {
        Say(text);
        Tic();
    }
    EXPECT_EQ(Tic(), std::vector<std::string>{"four"});
    message_review = true;
    EXPECT_EQ(Tic(), (std::vector<std::string>{"one", "two", "three", "four"}));
    // Review time runs out after the widget's 20 tics, fading at the end.
    for (int i = 0; i < 17; ++i)
    {
        Tic();
    }
    // This is the nineteenth tic of the review, counting the one that opened it, so 1 of 20 is
    // left: 10 * 1 + 10 gives 20 percent, and a spacing of 1 - 8 gives -7.
    const auto lines = Tic();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(widget->lines[0].tranpct, 10 * 1 + 10);
    EXPECT_EQ(widget->lines[0].spacing, 1 - 8);
    Tic();
    EXPECT_TRUE(Tic().empty()) << "the newest message has timed out too";
}

// A message on one line and one wrapped onto three: each line flashes and
// fades with the message, and only its last line closes up the lines after
// it, so that its own lines never draw over each other.
TEST_F(Messages, TimersFadeAndFlash)
{
    const std::string wrapped(100, 'x');
    for (const std::string &text : {std::string("hello"), wrapped})
    {
        SCOPED_TRACE(text);
        // Both texts run in the same world, and the first still has tics left when its round ends,
        // so the list is emptied for the second.
        HU_FreeMessages();
        message_flash = 1;
        message_fadeout = 1;
        Say(text.c_str());
        const size_t n = Tic().size();
        ASSERT_EQ(n, text == wrapped ? 3u : 1u);
        auto expect_lines = [&](int tranpct, int spacing, bool flash) {
            ASSERT_EQ(size_t(array_size(widget->lines)), n);
            for (size_t i = 0; i < n; ++i)
            {
                EXPECT_EQ(widget->lines[i].tranpct, tranpct) << "line " << i;
                EXPECT_EQ(widget->lines[i].spacing, i + 1 == n ? spacing : 0) << "line " << i;
                EXPECT_EQ(widget->lines[i].flash, flash) << "line " << i;
            }
        };
        expect_lines(0, 0, true);
        for (int i = 0; i < 4; ++i)
        {
            Tic();
        }
        expect_lines(0, 0, false);
        // Waits on the message's own counter. With 9 tics left the line is still solid; the next
        // tic leaves 8 and starts the fade at 10 * 8 + 10 = 90, with spacing 8 - 8 = 0.
        while (message_list_tail->duration > 9)
        {
            Tic();
        }
        expect_lines(0, 0, false);
        Tic();
        expect_lines(90, 0, false);
        while (message_list_tail->duration > 4)
        {
            Tic();
        }
        // With 4 tics left, 10 * 4 + 10 gives 50 and 4 - 8 gives -4.
        expect_lines(50, -4, false);
        // Fading is read on every tic: with 3 left the line would stand at 40 and -5, but goes
        // back to solid at once.
        message_fadeout = 0;
        Tic();
        expect_lines(0, 0, false);
    }
}

TEST_F(Messages, LevelLoadEndsEveryMessage)
{
    Say("hello");
    Tic();
    HU_ClearMessages();
    EXPECT_TRUE(Tic().empty());
    // The entry stays in the list with its time ended, so the count does not drop although nothing
    // shows.
    EXPECT_EQ(num_messages, 1);
}

TEST_F(Messages, HostileTextsPrintLiterally)
{
    // A patched pickup text, a player's name and an obituary with an
    // unknown placeholder reach the formatting only as arguments.
    for (const char *text : {"%n%s%s", "%s%n", "%o was %q by %k"})
    {
        // Used as a format, %s would read arguments that were not passed and %n would write
        // through one.
        varkprintf(&players[0], MESSAGE_PICKUP, "%s", text);
        EXPECT_EQ(Tic(), std::vector<std::string>{text});
    }
    // A message is kept to 127 bytes, shown whole on the lines it takes.
    auto joined = [](const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &line : lines)
        {
            // Joined without a separator, since a run of x has no blanks for the wrapping to drop.
            text += line;
        }
        return text;
    };
    std::string longer(300, 'x');
    Say(longer.c_str());
    EXPECT_EQ(joined(Tic()), std::string(127, 'x'));
    // Grouping a full-length message cuts the count, never overruns.
    hud_msg_group = 1;
    Say(longer.c_str());
    EXPECT_EQ(joined(Tic()), std::string(127, 'x'));
}

TEST(MessageTexts, ColourisedKeyTexts)
{
    // The list may already hold entries, so the new ones are found from this count and cut off
    // again at the end.
    const int before = array_size(color_strings);
    ColorizeString("Picked up a blue keycard.", "blue", CR_BLUE2);
    // Case is ignored but only whole words match: "Bluebird" is passed over and the last word is
    // coloured.
    ColorizeString("Bluebird blue.", "blue", CR_BLUE2);
    ASSERT_EQ(array_size(color_strings), before + 2);
    EXPECT_STREQ(color_strings[before].colored, "Picked up a \x1b:blue\x1b/ keycard.");
    EXPECT_STREQ(color_strings[before + 1].colored, "Bluebird \x1b:blue\x1b/.");
    message_colorized = 1;
    // The lookup ignores case too, and the answer has the stored text's capitals, not the
    // caller's.
    EXPECT_STREQ(DEH_StringColorized("picked up a BLUE keycard."), "Picked up a \x1b:blue\x1b/ keycard.");
    message_colorized = 0;
    EXPECT_STREQ(DEH_StringColorized("Picked up a blue keycard."), "Picked up a blue keycard.");
    array_resize(color_strings, before);
}

TEST(MessageTexts, DefaultObituariesDoNotReplacePatchedOnes)
{
    // Entries start zeroed, so an obituary nobody assigned is null, which free accepts.
    std::vector<mobjinfo_t> table(24);
    mobjinfo_t *saved_table = mobjinfo;
    const int saved_count = num_mobj_types;
    mobjinfo = table.data();
    num_mobj_types = 24;
    mobjinfo_t &caco = mobjinfo[14];
    // On the heap, because the loop at the end frees every text in the table.
    caco.hitobituary = strdup("%o was licked by a cacodemon.");
    AssignObituary(14, "%o was smitten by a cacodemon.", "%o got too close to a cacodemon.");
    EXPECT_STREQ(caco.obituary, "%o was smitten by a cacodemon.");
    EXPECT_STREQ(caco.hitobituary, "%o was licked by a cacodemon.");
    HU_InitMessageTexts();
    EXPECT_STREQ(mobjinfo[20].obituary, "%o let an arachnotron get %h.");
    EXPECT_EQ(mobjinfo[12].obituary, nullptr);
    EXPECT_STREQ(mobjinfo[12].hitobituary, "%o was bit by a demon.");
    AssignObituary(-1, "x", "y");
    // With 24 types the valid indices are 0 to 23, so -1 and 24 are the nearest ones outside and
    // must change nothing.
    AssignObituary(24, "x", "y");
    for (mobjinfo_t &info : table)
    {
        free(info.obituary);
        free(info.hitobituary);
    }
    // The global must stop pointing into the local vector before the vector is destroyed.
    mobjinfo = saved_table;
    num_mobj_types = saved_count;
    array_resize(color_strings, 0);
}
} // namespace
