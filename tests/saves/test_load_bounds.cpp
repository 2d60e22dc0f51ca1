// The memory a load takes is bounded by the save and the game it builds,
// not by the room the level's arenas reserve nor by the size of a token or
// of the padding in its text: measured at its peak (the heap the address
// sanitizer sees; the arenas the loaded records go into are the game's
// own) for a save whose thinker list is many small records behind a small
// file, for one that names its thinker list twice (two million empty
// records the second time), for a large save the game writes, for a text
// padded with blanks and for one holding a string longer than any the
// writer writes.  Each on an input just large enough to show it; the
// growth with the text, to 250 MB, is measured by the saves' benchmarks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "menus/m_menu.h"
#include "saves/g_save.h"
#include "support/malloc_count.h"
#include "support/save_game.h"
#include "world/p_spec.h"

namespace
{

using kvtest::SaveGame;

constexpr size_t MB = 1000000;

// Loads the file, watching the heap: the most bytes held beyond those held
// before; *kept gets those the loaded game still holds after (the level's
// tables, the list of its thinkers' arena's blocks).
size_t LoadPeak(SaveGame &game, const std::vector<uint8_t> &file, int *loaded, size_t *kept = nullptr)
{
    kvtest::StartHeapPeak();
    *loaded = game.Load(file);
    const size_t peak = kvtest::StopHeapPeak();
    if (kept)
    {
        *kept = kvtest::HeapKept();
    }
    return peak;
}

class LoadBounds : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!kvtest::HeapPeakAvailable())
        {
            GTEST_SKIP() << "the peak is measured through the address sanitizer";
        }
        game_ = std::make_unique<SaveGame>();
        game_->Save();
        plain_ = SaveGame::Uncompressed(game_->text);
        int loaded = 0;
        plain_peak_ = LoadPeak(*game_, plain_, &loaded);
        ASSERT_EQ(loaded, 1) << SaveGame::Prompt();
    }
    void TearDown() override
    {
        game_.reset();
    }

    std::unique_ptr<SaveGame> game_;
    std::vector<uint8_t> plain_;
    size_t plain_peak_ = 0;
};

// 100,000 friction records off every list, each an honest record of its
// kind (as an earlier version wrote the blocks a level freed): 13.5 MB of
// text in a file a hundredth of that, whose length says so.  Their
// records fit the level's arena and the save loads.  The load holds the
// text, under 48 bytes a record and 2 MB besides while it reads the text;
// the game then keeps nothing of them: nothing names them, and they are
// not rebuilt.
TEST_F(LoadBounds, LongThinkerListLoadsWithinItsText)
{
    constexpr size_t COUNT = 100000;
    std::string text = SaveGame::WithFrictionRecords(game_->text, COUNT);
    ASSERT_GT(text.size(), 13 * MB);
    const std::vector<uint8_t> file = SaveGame::Compressed(text);
    const size_t text_size = text.size();
    text = std::string();
    ASSERT_LT(file.size(), text_size / 50);

    int loaded = 0;
    size_t kept = 0;
    const size_t peak = LoadPeak(*game_, file, &loaded, &kept);
    EXPECT_EQ(loaded, 1) << SaveGame::Prompt();
    EXPECT_LT(peak, plain_peak_ + text_size + 48 * COUNT + 2 * MB)
        << peak / MB << " MB at the peak for " << text_size / MB << " MB of text";
    EXPECT_LT(kept, MB) << kept / MB << " MB kept";
    std::printf("thinker list of %zu MB in a file of %.2f MB: peak %zu MB, of which the game keeps %zu MB "
                "(plain save %zu MB)\n",
                text_size / MB, static_cast<double>(file.size()) / MB, peak / MB, kept / MB, plain_peak_ / MB);
}

// The thinker list named twice, the second time with two million empty
// records: refused by the scan, before anything is built.  The scan holds
// the file and the JSON reader's copy of the longest run of brackets.
TEST_F(LoadBounds, ThinkerListGivenTwiceIsRefusedBeforeItIsBuilt)
{
    std::string more = ",\"thinkers\":[";
    for (size_t i = 0; i < 2000000; ++i)
    {
        more += i ? ",{}" : "{}";
    }
    more += "]";
    std::string text = game_->text;
    text.insert(text.size() - 1, more);
    const std::vector<uint8_t> file = SaveGame::Uncompressed(text);

    int loaded = 1;
    const size_t peak = LoadPeak(*game_, file, &loaded);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(SaveGame::Prompt(), "Couldn't load load.dsg:\nthinkers: the key appears twice");
    EXPECT_LT(peak, 4 * file.size()) << peak / MB << " MB at the peak for a file of " << file.size() / MB << " MB";
    std::printf("thinker list twice, %zu MB: peak %zu MB\n", file.size() / MB, peak / MB);
}

// A large save the game writes: the fixture level with five thousand more
// things.  Its load holds a few times its text at most.
TEST_F(LoadBounds, LargeSaveLoadsWithinAFewTimesItsText)
{
    for (int i = 0; i < 5000; ++i)
    {
        game_->level->Spawn(16 + i % 224, 16 + (i / 224) % 224, 1);
    }
    game_->Save();
    const std::vector<uint8_t> file = SaveGame::Uncompressed(game_->text);
    ASSERT_GT(file.size(), 2 * MB);
    int loaded = 0;
    const size_t peak = LoadPeak(*game_, file, &loaded);
    EXPECT_EQ(loaded, 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game_->saved);
    EXPECT_LT(peak, plain_peak_ + 4 * file.size())
        << peak / MB << " MB at the peak for " << file.size() / MB << " MB of text";
    std::printf("large save of %zu MB: peak %zu MB (plain save %zu MB)\n", file.size() / MB, peak / MB,
                plain_peak_ / MB);
}

// A valid save with 40 MB of blanks between members of its root loads,
// holding no more than the blanks' place in the file besides what the
// plain save takes.
TEST_F(LoadBounds, BlankPaddingCostsNoMoreThanItsPlaceInTheText)
{
    constexpr size_t PADDING = 20 * MB;
    std::string text = game_->text;
    text.insert(text.find(',') + 1, PADDING, ' ');
    text.insert(text.rfind(','), PADDING, '\n');
    const std::vector<uint8_t> file = SaveGame::Uncompressed(text);
    text = std::string();
    int loaded = 0;
    const size_t peak = LoadPeak(*game_, file, &loaded);
    EXPECT_EQ(loaded, 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game_->saved);
    EXPECT_LT(peak, plain_peak_ + 2 * PADDING + MB)
        << peak / MB << " MB at the peak for " << 2 * PADDING / MB << " MB of blanks (plain save " << plain_peak_ / MB
        << " MB)";
    std::printf("%zu MB of blanks: peak %zu MB (plain save %zu MB)\n", 2 * PADDING / MB, peak / MB, plain_peak_ / MB);
}

// A text of 20 MB that is one string, in a file of under 100 KB: refused
// as soon as the string is longer than any the writer writes, holding the
// file, the text and little else.
TEST_F(LoadBounds, StringLongerThanAnyTheWriterWritesIsRefusedWhereItStarts)
{
    const std::string key = "\"savedescription\":\"";
    std::string text = game_->text;
    text.insert(text.find(key) + key.size(), 20 * MB, 'x');
    const std::vector<uint8_t> file = SaveGame::Compressed(text);
    const size_t text_size = text.size();
    text = std::string();
    int loaded = 1;
    const size_t peak = LoadPeak(*game_, file, &loaded);
    EXPECT_EQ(loaded, 0);
    char reason[160];
    std::snprintf(reason, sizeof(reason),
                  "Couldn't load load.dsg:\nsavedescription: a string longer than any a saved game holds (more than %zu "
                  "bytes)",
                  G_SaveTokenLimits().string_bytes);
    EXPECT_EQ(SaveGame::Prompt(), reason);
    EXPECT_LT(peak, file.size() + text_size + MB) << peak / MB << " MB at the peak for " << text_size / MB << " MB of text";
    std::printf("string of %zu MB in a file of %zu KB: peak %zu MB\n", text_size / MB, file.size() / 1000, peak / MB);
}

// The longest string the writer writes is the thumbnail's text: a save
// holding it loads, one a byte longer is refused.
TEST(LoadLimits, TheThumbnailIsTheLongestStringAndLoads)
{
    SaveGame game;
    game.Save();
    const std::string key = "\"snapshot\":\"";
    const size_t start = game.text.find(key) + key.size();
    const size_t end = game.text.find('"', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - start, G_SaveTokenLimits().string_bytes);
    EXPECT_EQ(game.Load(game.file), 1) << SaveGame::Prompt();

    std::string longer = game.text;
    longer.insert(start, "A");
    EXPECT_EQ(game.Load(SaveGame::Uncompressed(longer)), 0);
    EXPECT_NE(SaveGame::Prompt().find("snapshot: a string longer than any a saved game holds"), std::string::npos)
        << SaveGame::Prompt();
}

} // namespace
