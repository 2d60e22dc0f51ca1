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
#include "support/save_level.h"
#include "support/test_env.h"
#include "world/p_spec.h"

namespace
{

using kvtest::JsonNode;

std::string folder;
std::unique_ptr<kvtest::TicHarness> *live_level;

class Load : public testing::Test
{
  protected:
    void SetUp() override
    {
        hooks_ = frame_hooks;
        thumbnail_ = save_thumbnail;
        verbosity_ = verbosity;
        verbosity = PRINT_ALWAYS;
        folder = dir_.path;
        frame_hooks.save_folder = []() { return folder.c_str(); };
        frame_hooks.savegame_prefix = []() { return "kestsav"; };
        frame_hooks.saving_periodic_autosave = []() { return 0; };
        frame_hooks.music_cheat = []() { return -1; };
        save_thumbnail = [](byte *thumbnail) { std::fill(thumbnail, thumbnail + SNAPSHOT_SIZE, 7); };
        kvtest::StartSaveLevelForLoads(&level_, &titles);
        live_level = &level_;
        digest_ = kvtest::PlayDigest();
        path_ = dir_.File("kestsav0.dsg");
        std::vector<char> name(path_.begin(), path_.end());
        name.push_back('\0');
        DoSaveGame(name.data());
        file_ = kvtest::ReadFile(path_);
        size_t length = 0;
        byte *text = G_UnwrapSave(file_.data(), file_.size(), &length);
        text_.assign(reinterpret_cast<char *>(text), length);
        std::free(text);
        // Play on, so that a load has something to undo.
        level_->RunTics(20);
        played_ = kvtest::PlayDigest();
    }
    void TearDown() override
    {
        level_.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        frame_hooks = hooks_;
        save_thumbnail = thumbnail_;
        verbosity = verbosity_;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
    }

    // Loads the file as the load menu does; returns DoLoadGame's result.
    int LoadFile(const std::vector<uint8_t> &data)
    {
        const std::string path = kvtest::WriteFile(dir_.File("load.dsg"), data);
        G_LoadGame(path.c_str(), 0, 0);
        return DoLoadGame(0);
    }
    static std::vector<uint8_t> Uncompressed(const std::string &text)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        return data;
    }
    std::string Prompt() const
    {
        return messageString ? messageString : "";
    }

    static inline int titles;
    kvtest::TempDir dir_;
    std::unique_ptr<kvtest::TicHarness> level_;
    frame_hooks_t hooks_{};
    void (*thumbnail_)(byte *) = nullptr;
    print_level_t verbosity_ = PRINT_ALWAYS;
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

    level_->RunTics(20);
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
    const Case cases[] = {
        {"empty file", {}, "The file is too short to be a saved game (0 bytes)"},
        {"23 bytes", std::vector<uint8_t>(23, '{'), "The file is too short to be a saved game (23 bytes)"},
        {"compressed save whose length was changed", other_length,
         "The compressed saved game is damaged: it does not unpack to its"},
        {"compressed save cut short", cut_stream, "The compressed saved game is damaged"},
        {"compressed text that is no save", Compressed("a text of some length, but no saved game"),
         "The compressed file does not hold a saved game"},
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
            level_->RunTics(20);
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
    EXPECT_EQ(titles, 0) << "a load from the menu stays in the game";

    // From the command line the title loop takes over.
    const std::string path = dir_.File("load.dsg");
    G_LoadGame(path.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 0);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(kvtest::PlayDigest(), played_);
}

TEST_F(Load, CommandLineLoadThenRecordsOrPlaysFromTheLoadedPosition)
{
    const int version = demo_version;
    demo_version = 203;
    G_RecordDemo(dir_.File("after").c_str());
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
    kvtest::WriteFile(dir_.File("on.lmp"), demo);
    const std::string name = dir_.File("on");
    defdemoname = const_cast<char *>(name.c_str());
    singledemo = 1;
    level_->RunTics(5);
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
