// Loading saves on the save fixture level: compressed and uncompressed
// files load back to the saved play state; a damaged envelope, another
// level's signature and a bad index are refused before anything of the
// game changes, with the prompt or the message the player sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "core/i_system.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "saves/g_demoread.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "support/json_tree.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "world/p_spec.h"

namespace
{

using kvtest::JsonNode;

std::unique_ptr<kvtest::TicHarness> *live_level;

// A save of the fixture level, written by the game's writer, and the game
// played on for 20 tics after it, so that a load has something to undo.
class Load : public testing::Test
{
  protected:
    void SetUp() override
    {
        game_ = std::make_unique<kvtest::SaveGame>();
        live_level = &game_->level;
        game_->Save();
        digest_ = game_->saved;
        path_ = game_->path;
        file_ = game_->file;
        text_ = game_->text;
        game_->level->RunTics(20);
        played_ = kvtest::PlayDigest();
    }
    void TearDown() override
    {
        game_.reset();
    }

    // Loads the file as the load menu does; returns DoLoadGame's result.
    int LoadFile(const std::vector<uint8_t> &data)
    {
        return game_->Load(data);
    }
    static std::vector<uint8_t> Uncompressed(const std::string &text)
    {
        return kvtest::SaveGame::Uncompressed(text);
    }
    std::string Prompt() const
    {
        return kvtest::SaveGame::Prompt();
    }

    std::unique_ptr<kvtest::SaveGame> game_;
    uint64_t digest_ = 0, played_ = 0;
    std::string path_, text_;
    std::vector<uint8_t> file_;
};

TEST_F(Load, CompressedAndUncompressedSavesLoadTheSavedState)
{
    ASSERT_NE(digest_, played_);
    ASSERT_TRUE(G_IsJSONSave(reinterpret_cast<const byte *>(text_.data()), text_.size()));

    EXPECT_EQ(LoadFile(file_), 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_);

    game_->level->RunTics(20);
    EXPECT_EQ(LoadFile(Uncompressed(text_)), 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
    EXPECT_EQ(savegamesize, SAVEGAMESIZE);
}

// A file with a zlib stream of the given text behind its length.
std::vector<uint8_t> Compressed(const std::string &text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> file(4 + size);
    compress2(file.data() + 4, &size, reinterpret_cast<const Bytef *>(text.data()), static_cast<uLong>(text.size()), 1);
    file.resize(4 + size);
    for (int i = 0; i < 4; ++i)
    {
        file[static_cast<size_t>(i)] = static_cast<uint8_t>(text.size() >> (8 * i));
    }
    return file;
}

TEST_F(Load, EveryEnvelopeLoadsOrIsRefusedWithItsNameAndWhy)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> data;
        const char *reason;   // null: loads
    };
    std::vector<uint8_t> other_length = file_;
    other_length[0] ^= 1;
    std::vector<uint8_t> cut_stream(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(file_.size() / 2));
    auto plain = [&](const std::string &tail) {
        std::vector<uint8_t> data(text_.begin(), text_.end());
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    std::string comma = text_;
    comma.insert(comma.size() - 1, ",");
    auto with_length = [&](uint32_t length) {
        std::vector<uint8_t> data = file_;
        for (int i = 0; i < 4; ++i)
        {
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        }
        return data;
    };
    const Case cases[] = {
        {"empty file", {}, "The file is too short to be a saved game (0 bytes)"},
        {"23 bytes", std::vector<uint8_t>(23, '{'), "The file is too short to be a saved game (23 bytes)"},
        {"compressed save whose length was changed", other_length,
         "The compressed saved game is damaged: it does not unpack to its"},
        {"compressed save cut short", cut_stream, "The compressed saved game is damaged"},
        {"compressed text that is no save", Compressed("a text of some length, but no saved game"),
         "The compressed file does not hold a saved game"},
        {"compressed save of length 0", with_length(0),
         "The compressed saved game is damaged: its length 0 is not one a saved game has"},
        {"compressed save of length 4294967295", with_length(UINT32_MAX),
         "The compressed saved game is damaged: its length 4294967295 is not one a saved game has"},
        {"compressed text cut short", Compressed(text_.substr(0, text_.size() - 40)),
         "The saved game's text is cut short or damaged: it does not end with '}'"},
        {"text cut short", std::vector<uint8_t>(text_.begin(), text_.end() - 40),
         "The saved game's text is cut short or damaged: it does not end with '}'"},
        {"text that is not JSON", std::vector<uint8_t>(comma.begin(), comma.end()), "The saved game's text is damaged: it is not valid JSON"},
        {"text and its NUL", plain(std::string(1, '\0')), nullptr},
        {"text alone", plain(""), nullptr},
        {"text and two line feeds", plain("\n\n"), nullptr},
        {"text and a line end of two bytes", plain("\r\n"), nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        messageString = nullptr;
        const int loaded = LoadFile(c.data);
        if (!c.reason)
        {
            EXPECT_EQ(loaded, 1) << Prompt();
            EXPECT_EQ(kvtest::PlayDigest(), digest_);
            game_->level->RunTics(20);
            played_ = kvtest::PlayDigest();
            continue;
        }
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(Prompt().rfind("Couldn't load load.dsg:\n", 0), 0u) << Prompt();
        EXPECT_NE(Prompt().find(c.reason), std::string::npos) << Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), played_);
        EXPECT_EQ(savegamesize, SAVEGAMESIZE);
    }
}

TEST_F(Load, UnknownFileLoadedAnywayIsRefusedForWhatIsWrongWithIt)
{
    // An unknown version string, then a header whose options ask for beta
    // emulation, and nothing after the header.
    std::vector<uint8_t> file(40, 'x');
    const uint8_t header[] = {0, 2, static_cast<uint8_t>(gameepisode), static_cast<uint8_t>(gamemap), 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 1, 0, 0, 0};
    file.insert(file.end(), std::begin(header), std::end(header));
    file.resize(file.size() + 28 + 1, 0);
    std::vector<uint8_t> options(64, 0);
    options[17] = 1;
    file.insert(file.end(), options.begin(), options.end());
    file.resize(file.size() + 5, 0);

    EXPECT_EQ(LoadFile(file), 0);
    EXPECT_EQ(Prompt(), "Different Savegame Version!!!\n\nAre you sure?");
    M_VerifyForcedLoadGame('y');
    ASSERT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(DoLoadGame(0), 0);
    EXPECT_EQ(Prompt(), "Couldn't load load.dsg:\nThe file ends inside its players");
    EXPECT_EQ(kvtest::PlayDigest(), played_);
}

TEST_F(Load, OtherLevelDataAsksFirstAndNoKeepsTheGame)
{
    JsonNode root = kvtest::ParseJson(text_);
    root["signature"] = JsonNode::Int(1);
    root["wadfiles"].elements = {JsonNode::String("x.wad"), JsonNode::String("a.wad"), JsonNode::String("b.wad")};
    const std::vector<uint8_t> other = Uncompressed(kvtest::WriteJson(root));

    EXPECT_EQ(LoadFile(other), 0);
    EXPECT_EQ(Prompt(), "Incompatible Savegame!!!\nWads expected:\n\nx.wad\na.wad\nb.wad\n\nAre you sure?");
    EXPECT_EQ(kvtest::PlayDigest(), played_);
    M_VerifyForcedLoadGame('n');
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_EQ(kvtest::PlayDigest(), played_);

    EXPECT_EQ(LoadFile(other), 0);
    M_VerifyForcedLoadGame('y');
    ASSERT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(DoLoadGame(0), 1) << "yes loads the same file without the test";
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
}

TEST_F(Load, DamagedSaveIsRefusedWithItsNameAndTheGameStays)
{
    JsonNode root = kvtest::ParseJson(text_);
    root["sectors"][0]["soundtarget"] = JsonNode::Int(-9);
    EXPECT_EQ(LoadFile(Uncompressed(kvtest::WriteJson(root))), 0);
    EXPECT_NE(Prompt().find("load.dsg"), std::string::npos) << Prompt();
    EXPECT_NE(Prompt().find("Wrong index: -9"), std::string::npos) << Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), played_);
    EXPECT_EQ(game_->titles, 0) << "a load from the menu stays in the game";

    // From the command line the title loop takes over.
    const std::string path = game_->dir.File("load.dsg");
    G_LoadGame(path.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 0);
    EXPECT_EQ(game_->titles, 1);
    EXPECT_EQ(kvtest::PlayDigest(), played_);
}

TEST_F(Load, CommandLineLoadThenRecordsOrPlaysFromTheLoadedPosition)
{
    const int version = demo_version;
    demo_version = 203;
    G_RecordDemo(game_->dir.File("after").c_str());
    G_LoadGame(path_.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 1);
    ASSERT_NE(demo_p, nullptr) << "the header is written at once";
    EXPECT_EQ(demo_p - demobuffer, 109);
    EXPECT_EQ(demobuffer[0], 203);
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    demorecording = 0;

    // A demo named with the load runs on from the loaded game.
    std::vector<uint8_t> demo = {109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, DEMOMARKER};
    kvtest::WriteFile(game_->dir.File("on.lmp"), demo);
    const std::string name = game_->dir.File("on");
    defdemoname = const_cast<char *>(name.c_str());
    singledemo = 1;
    game_->level->RunTics(5);
    int starts = 0;
    static int *counter;
    counter = &starts;
    frame_hooks.init_new = [](int, int, int) {
        ++*counter;
        live_level->reset();
        *live_level = kvtest::LoadSaveLevel(false);
        playeringame[0] = 1;
    };
    frame_hooks.update_casual_play = []() {};
    G_LoadGame(path_.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 1);
    EXPECT_EQ(starts, 1) << "only the load starts the level";
    EXPECT_TRUE(demoplayback);
    EXPECT_EQ(playback_totaltics, 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_) << "the demo's header does not restart the game";
    ticcmd_t cmd{};
    G_ReadDemoTiccmd(&cmd);
    EXPECT_EQ(cmd.forwardmove, 9);
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    demoplayback = singledemo = 0;
    demo_version = version;
}

}  // namespace
