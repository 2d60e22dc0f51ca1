// The built-in text table: one row per mnemonic, the texts other code shows
// word for word, and the lookup by mnemonic.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "actors/p_deh.h"

namespace
{

TEST(InfoText, MnemonicsAreUniqueAndEveryRowHasAText)
{
    std::set<std::string> seen;
    for (const qzx_mnemonic_t &row : qzx_mnemonic_table)
    {
        SCOPED_TRACE(row.mnemonic ? row.mnemonic : "(null)");
        ASSERT_NE(row.mnemonic, nullptr);
        ASSERT_NE(row.text, nullptr);
        EXPECT_TRUE(seen.insert(row.mnemonic).second) << "repeated";
    }
    EXPECT_STREQ(qzx_mnemonic_table[0].mnemonic, "D_DEVSTR");
    EXPECT_STREQ(qzx_mnemonic_table[NUM_QZX_MNEMONICS - 1].mnemonic, "OB_MPTELEFRAG");
}

// Texts shown by other parts of the game: a patch replaces them by the old
// text, so the table must hold them exactly.
TEST(InfoText, TextsUsedElsewhereWordForWord)
{
    const struct
    {
        const char *mnemonic, *text;
    } rows[] = {
        {"GOTMEDINEED", "Picked up a medikit that you REALLY need!"},
        {"GOTSHELLS", "Picked up 4 shotgun shells."},
        {"GOTBFG9000", "You got the BFG9000!  Oh, yes."},
        {"BETA_BONUS3", "Picked up an evil sceptre."},
        {"PD_YELLOWS", "You need a yellow skull to open this door"},
        {"PD_ALL6", "You need all six keys to open this door"},
        {"OB_CRUSH", "%o was squished."},
        {"OB_KILLEDSELF", "%o killed %hself."},
        {"OB_MPTELEFRAG", "%o was telefragged by %k."},
        {"QSPROMPT", "quicksave over your game named\n\n'%s'?\n\npress y or n."},
        {"HUSTR_CHATMACRO1", "I'm ready to kick butt!"},
        {"HUSTR_TALKTOSELF5", "You've lost it..."},
        {"HUSTR_PLRINDIGO", "Indigo: "},
        {"STSTR_BEHOLD", "inVuln, Str, Inviso, Rad, Allmap, or Lite-amp"},
        {"AMSTR_MARKSCLEARED", "All Marks Cleared"},
        {"BGFLAT06", "SLIME16"},
        {"BGCASTCALL", "BOSSBACK"},
        {"D_DEVSTR", "Development mode ON.\n"},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.mnemonic);
        EXPECT_STREQ(DEH_StringForMnemonic(r.mnemonic), r.text);
    }
}

// Level names carry their map label; two of the quit texts name the old
// operating system ("dos") and one of them its prompt, which start-up
// rewrites for the platform.
TEST(InfoText, LevelNamesAndQuitTexts)
{
    EXPECT_EQ(strncmp(DEH_StringForMnemonic("HUSTR_E2M7"), "E2M7: ", 6), 0);
    EXPECT_EQ(strncmp(DEH_StringForMnemonic("PHUSTR_32"), "level 32: ", 10), 0);
    std::set<std::string> names;
    int dos = 0, prompt = 0;
    for (const qzx_mnemonic_t &row : qzx_mnemonic_table)
    {
        if (strstr(row.mnemonic, "HUSTR_") && !strstr(row.mnemonic, "CHATMACRO") && !strstr(row.mnemonic, "TALK")
            && !strstr(row.mnemonic, "PLR") && strchr(row.text, ':'))
        {
            EXPECT_TRUE(names.insert(strchr(row.text, ':')).second) << row.mnemonic << " repeats a name";
        }
        if (strncmp(row.mnemonic, "QUITMSG", 7) == 0)
        {
            dos += strstr(row.text, "dos") != nullptr;
            prompt += strstr(row.text, "dos") && strstr(row.text, "prompt");
        }
    }
    EXPECT_EQ(names.size(), 132u);
    EXPECT_EQ(dos, 2);
    EXPECT_EQ(prompt, 1);
}

TEST(InfoText, LookupIgnoresCaseAndRefusesUnknownMnemonics)
{
    EXPECT_STREQ(DEH_StringForMnemonic("gotstim"), "Picked up a stimpack.");
    EXPECT_EXIT(DEH_StringForMnemonic("NO_SUCH_TEXT"), testing::ExitedWithCode(255),
                "QZX mnemonic 'NO_SUCH_TEXT' not found! Check your lumps.");
    EXPECT_EXIT(DEH_StringForMnemonic(nullptr), testing::ExitedWithCode(255), "NULL passed as QZX mnemonic.");
}

} // namespace
