// Loading saves on the save fixture level: compressed and uncompressed
// files load back to the saved play state; a damaged envelope, another
// level's signature and a bad index are refused before anything of the
// game changes, with the prompt or the message the player sees.
#include <gtest/gtest.h>

#include <span>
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
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "render/r_data.h"
#include "support/binsave_builder.h"
#include "support/json_tree.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "world/p_spec.h"

namespace test_load
{

namespace
{

using kvtest::JsonNode;

// The hook that restarts the level is a lambda without captures, so it can reach the fixture's
// level only through a global. SetUp points this at the level holder inside game_, which makes it
// valid only until TearDown destroys that object.
std::unique_ptr<kvtest::TicHarness> *live_level;

// A save of the fixture level, written by the game's writer, and the game
// played on for 20 tics after it, so that a load has something to undo.
class Load : public testing::Test
{
  protected:
    // The order gives the two states the tests compare against: digest_ is the play state at the
    // moment of saving, played_ the state 20 tics later. A load that succeeds must bring back
    // digest_, and a load that is refused must leave played_.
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
    // played_ has to match the game as it stands just before a load that should be refused. A test
    // that loads successfully or runs more tics must take it again before it expects another
    // refusal.
    uint64_t digest_ = 0, played_ = 0;
    std::string path_, text_;
    std::vector<uint8_t> file_;
};

TEST_F(Load, CompressedAndUncompressedSavesLoadTheSavedState)
{
    // Were the two digests equal, a load that did nothing would pass the comparisons below.
    ASSERT_NE(digest_, played_);
    ASSERT_TRUE(G_IsJSONSave(reinterpret_cast<const byte *>(text_.data()), text_.size()));

    EXPECT_EQ(LoadFile(file_), 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_);

    // The first load left the game at digest_, so it has to move on again before the second load
    // can prove anything.
    game_->level->RunTics(20);
    EXPECT_EQ(LoadFile(Uncompressed(text_)), 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
    EXPECT_EQ(savegamesize, SAVEGAMESIZE);
}

// The random seed takes all 64 bits, and the writer writes it unsigned: a
// seed above INT64_MAX loads whole.
TEST_F(Load, RandomSeedAboveInt64MaxLoadsWhole)
{
    // The seed is a global of the running game, so it is kept here and put back at the end. The
    // value used, UINT64_MAX - 1, is 18446744073709551614; written as a signed number it would
    // come out as -2, which the search of the text would catch.
    const uint64_t seed = rngseed;
    rngseed = UINT64_MAX - 1;
    game_->Save();
    ASSERT_NE(game_->text.find("\"rngseed\":18446744073709551614"), std::string::npos);
    // Overwriting the seed between save and load means that the value compared afterwards can only
    // have come from the file.
    rngseed = 1;
    EXPECT_EQ(LoadFile(game_->file), 1) << Prompt();
    EXPECT_EQ(rngseed, UINT64_MAX - 1);
    rngseed = seed;
}

// A file with a zlib stream of the given text behind its length.
std::vector<uint8_t> Compressed(const std::string &text)
{
    // compressBound gives the largest size the stream can take, so the buffer is made for that
    // plus the 4 length bytes. compress2 then stores the real stream size in size, and the second
    // resize cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> file(4 + size);
    compress2(file.data() + 4, &size, reinterpret_cast<const Bytef *>(text.data()), static_cast<uLong>(text.size()), 1);
    file.resize(4 + size);
    // The length goes in lowest byte first and counts the text before compression, not the stream.
    // A text of 1000 bytes (0x3E8) gives E8 03 00 00.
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
    // Flipping the lowest bit makes the stated length wrong by exactly one, up or down, while the
    // stream behind it stays whole. Only a comparison of the unpacked size with the stated one can
    // notice.
    std::vector<uint8_t> other_length = file_;
    other_length[0] ^= 1;
    // The first half of the file keeps the right length bytes, but its stream stops before the
    // end.
    std::vector<uint8_t> cut_stream(file_.begin(), file_.begin() + static_cast<std::ptrdiff_t>(file_.size() / 2));
    // Builds an uncompressed file from the saved text and a tail, for the bytes that may follow
    // the closing brace without spoiling the save.
    auto plain = [&](const std::string &tail) {
        std::vector<uint8_t> data(text_.begin(), text_.end());
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    // The comma goes in just before the closing brace, turning an ending such as 1} into 1,}. The
    // text still begins and ends as a save does, so it gets past the check for a cut text and only
    // the JSON parser can refuse it.
    std::string comma = text_;
    comma.insert(comma.size() - 1, ",");
    // Replaces only the 4 length bytes of the good compressed file, lowest byte first, and leaves
    // the stream as it was.
    auto with_length = [&](uint32_t length) {
        std::vector<uint8_t> data = file_;
        for (int i = 0; i < 4; ++i)
        {
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        }
        return data;
    };
    // Puts the stated length together from its 4 bytes. The highest byte is made unsigned before
    // the shift by 24, since as an int a value of 128 or more would be shifted into the sign bit.
    const uint32_t stated =
        static_cast<uint32_t>(file_[0] | file_[1] << 8 | file_[2] << 16) | static_cast<uint32_t>(file_[3]) << 24;
    // Adding 0x100 before the low byte is replaced guarantees a length greater than the stated
    // one, so it can't be right by chance. For example 0x1234 becomes 0x1334, then 0x1300, then
    // 0x137B, whose low byte 0x7B is '{' and comes first in the file.
    const uint32_t lengthened_to_brace = ((stated + 0x100) & ~0xffu) | '{';
    const Case cases[] = {
        {"empty file", {}, "The file is too short to be a saved game (0 bytes)"},
        {"23 bytes", std::vector<uint8_t>(23, '{'), "The file is too short to be a saved game (23 bytes)"},
        {"compressed save whose length was changed", other_length,
         "The compressed saved game is damaged: it does not unpack to its"},
        // The file then starts with '{', as a save's text does.
        {"compressed save whose length was changed to end in the byte '{'", with_length(lengthened_to_brace),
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
    // The cases share one running game, so their order matters. Each refused case compares with
    // the played_ left by SetUp or by the last case that loaded.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the message of the case before, so that a load which fails without a word can't
        // pass on an old prompt.
        messageString = nullptr;
        const int loaded = LoadFile(c.data);
        if (!c.reason)
        {
            EXPECT_EQ(loaded, 1) << Prompt();
            EXPECT_EQ(kvtest::PlayDigest(), digest_);
            // After a successful load the game stands at digest_ again. Playing on gives the next
            // load something to undo, and taking played_ anew keeps it true for a refused case
            // that might follow.
            game_->level->RunTics(20);
            played_ = kvtest::PlayDigest();
            continue;
        }
        EXPECT_EQ(loaded, 0);
        // rfind with position 0 can match only at the very start, so this asks whether the prompt
        // begins with the text. The reason itself is then looked for anywhere in the prompt.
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
    // The episode and map are those of the game in play, so the header names a level that is
    // loaded and the refusal has to come from something later in the file.
    const uint8_t header[] = {0, 2, static_cast<uint8_t>(gameepisode), static_cast<uint8_t>(gamemap), 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 1, 0, 0, 0};
    file.insert(file.end(), std::begin(header), std::end(header));
    file.resize(file.size() + 28 + 1, 0);
    std::vector<uint8_t> options(64, 0);
    options[17] = 1;
    file.insert(file.end(), options.begin(), options.end());
    file.resize(file.size() + 5, 0);

    // A result of 0 covers both a question and a refusal; the prompt tells them apart. Answering y
    // only sets gameaction, and the test then calls DoLoadGame itself to carry out the forced
    // load, which reads past the version and fails at the absent players.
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
    // Only the signature and the list of data files are changed. The rest is the fixture's own
    // save, which is why the forced load further down can succeed and reach digest_.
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

    // The answer no ended the first request, so the file has to be loaded again to raise the
    // question a second time.
    EXPECT_EQ(LoadFile(other), 0);
    M_VerifyForcedLoadGame('y');
    ASSERT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(DoLoadGame(0), 1) << "yes loads the same file without the test";
    EXPECT_EQ(kvtest::PlayDigest(), digest_);
}

// A save of a map the loaded data does not hold is refused at once with
// that reason: no answer to the other-data prompt could load it.  JSON and
// binary alike.
TEST_F(Load, MapTheDataLacksIsRefusedBeforeAnythingIsAsked)
{
    // The signature is wrong as well as the map, so this save would also qualify for the
    // other-data question. The test requires the missing map to win.
    JsonNode root = kvtest::ParseJson(text_);
    root["signature"] = JsonNode::Int(1);
    root["gamemap"] = JsonNode::Int(99);
    kvtest::BinSave binary;
    binary.map = 99;
    binary.signature = 1;
    // numtextures belongs to the running game and not to the fixture. The raised value holds while
    // both files are tried and is put back after the loop, so that later tests see the real count.
    const int textures = numtextures;
    numtextures = 4096;
    for (const std::vector<uint8_t> &file : {Uncompressed(kvtest::WriteJson(root)), kvtest::BuildBinarySave(binary)})
    {
        EXPECT_EQ(LoadFile(file), 0);
        EXPECT_EQ(Prompt().rfind("Couldn't load load.dsg:\n", 0), 0u) << Prompt();
        EXPECT_NE(Prompt().find("99: the loaded data files do not hold this map"), std::string::npos) << Prompt();
        // Zero means the message on screen waits for no yes or no, so the player has no way to
        // force this load.
        EXPECT_EQ(messageNeedsInput, 0);
        EXPECT_EQ(kvtest::PlayDigest(), played_);
    }
    numtextures = textures;
}

TEST_F(Load, DamagedSaveIsRefusedWithItsNameAndTheGameStays)
{
    JsonNode root = kvtest::ParseJson(text_);
    // No object has the index -9. The save is otherwise as written, so it passes the envelope and
    // signature checks and fails when its indexes are checked.
    root["sectors"][0]["soundtarget"] = JsonNode::Int(-9);
    EXPECT_EQ(LoadFile(Uncompressed(kvtest::WriteJson(root))), 0);
    EXPECT_NE(Prompt().find("load.dsg"), std::string::npos) << Prompt();
    EXPECT_NE(Prompt().find("Wrong index: -9"), std::string::npos) << Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), played_);
    EXPECT_EQ(game_->titles, 0) << "a load from the menu stays in the game";

    // From the command line the title loop takes over.
    const std::string path = game_->dir.File("load.dsg");
    // titles was still 0 after the load from the menu, so the count of 1 below belongs to this
    // load alone. The two calls differ in the last argument, which is 1 for a load from the
    // command line.
    G_LoadGame(path.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 0);
    EXPECT_EQ(game_->titles, 1);
    EXPECT_EQ(kvtest::PlayDigest(), played_);
}

TEST_F(Load, CommandLineLoadThenRecordsOrPlaysFromTheLoadedPosition)
{
    // demo_version is a global that the recording writes into its header, so it is kept here and
    // restored as the last step of the test.
    const int version = demo_version;
    demo_version = 203;
    // Recording is requested before the load, so the loaded game is the one the demo starts from.
    // The header appears once DoLoadGame has succeeded.
    G_RecordDemo(game_->dir.File("after").c_str());
    G_LoadGame(path_.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 1);
    ASSERT_NE(demo_p, nullptr) << "the header is written at once";
    // The write position stands 109 bytes into the buffer: the whole header and not yet a single
    // tic. The first byte is the 203 set above.
    EXPECT_EQ(demo_p - demobuffer, 109);
    EXPECT_EQ(demobuffer[0], 203);
    // The recording has to be dropped completely, buffer, position and flag, before playback uses
    // the same globals in the second half of the test.
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    demorecording = 0;

    // A demo named with the load runs on from the loaded game.
    std::vector<uint8_t> demo = {109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, DEMOMARKER};
    // The demo is 18 bytes long: a header of 13, one tic of 4 bytes starting with the forward move
    // 9, and the end marker. The single tic is what the count of 1 and the move of 9 check below.
    kvtest::WriteFile(game_->dir.File("on.lmp"), demo);
    const std::string name = game_->dir.File("on");
    // defdemoname keeps a pointer into this string, so name must stay alive and unchanged until
    // the demo has been opened.
    defdemoname = const_cast<char *>(name.c_str());
    singledemo = 1;
    // The load in the first half put the game back at digest_. These tics move it away, so the
    // later comparison shows that the second load really took place.
    game_->level->RunTics(5);
    int starts = 0;
    // The hook is a plain function pointer and its lambda can capture nothing, so it counts
    // through this static pointer. The pointer is good only while starts is in scope.
    static int *counter;
    counter = &starts;
    frame_hooks.init_new = [](int, int, int) {
        ++*counter;
        // The old level is destroyed before the new one is built. With the assignment alone the
        // new level would be loaded first and the old one torn down after it, while both work on
        // the same globals of the game.
        live_level->reset();
        *live_level = kvtest::LoadSaveLevel(false);
        playeringame[0] = 1;
    };
    frame_hooks.update_casual_play = []() {};
    G_LoadGame(path_.c_str(), 0, 1);
    EXPECT_EQ(DoLoadGame(0), 1);
    // The load starts the level once. A second start would mean that the demo's header had begun a
    // fresh game over the loaded one.
    EXPECT_EQ(starts, 1) << "only the load starts the level";
    EXPECT_TRUE(demoplayback);
    EXPECT_EQ(playback_totaltics, 1);
    EXPECT_EQ(kvtest::PlayDigest(), digest_) << "the demo's header does not restart the game";
    ticcmd_t cmd{};
    // Reading one command shows that the read position stands right behind the header, at the
    // first tic.
    G_ReadDemoTiccmd(&cmd);
    EXPECT_EQ(cmd.forwardmove, 9);
    // The demo state is global, so the buffer, the position and the playback flags are cleared for
    // the tests that follow.
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    demoplayback = singledemo = 0;
    demo_version = version;
}

using kvtest::FirstOfClass;

// The object with a second member of the key, holding value.
void Twice(JsonNode &object, const std::string &key, JsonNode value)
{
    // Appends to the member list directly, since going through the key would reach the member
    // already there. The value is taken by copy, so a caller may pass a member of the same object
    // even though the list can move when it grows.
    object.members.push_back({key, std::move(value)});
}

JsonNode Ints(size_t count)
{
    // The elements are zeros, valid integers, so a case that uses this array is about its length.
    JsonNode array;
    array.kind = JsonNode::ARRAY;
    array.elements.assign(count, JsonNode::Int(0));
    return array;
}

// An edit of the fixture's save and the reason it is refused for.
struct Refusal
{
    const char *what;
    void (*edit)(JsonNode &root);
    // Part of the expected prompt, not the whole. Reasons for records in the thinkers array begin
    // with a dot, because the index before it depends on where FirstOfClass finds the record.
    const char *reason;
};

// Each edited save is refused at once, with the reason on the menu's
// message, and nothing of the game changes.
void ExpectRefused(kvtest::SaveGame &game, const std::string &text, uint64_t played, std::span<const Refusal> cases)
{
    // The text is parsed anew for each case, so one edit never carries over into the next. The
    // game isn't reset in between: each refusal must leave it at played, and a case that did load
    // would make the later ones fail too.
    for (const Refusal &c : cases)
    {
        SCOPED_TRACE(c.what);
        JsonNode root = kvtest::ParseJson(text);
        c.edit(root);
        EXPECT_EQ(game.LoadTree(root), 0);
        const std::string prompt = kvtest::SaveGame::Prompt();
        EXPECT_EQ(prompt.rfind("Couldn't load load.dsg:\n", 0), 0u) << prompt;
        EXPECT_NE(prompt.find(c.reason), std::string::npos) << prompt;
        EXPECT_EQ(messageNeedsInput, 0) << "refused, not asked";
        EXPECT_EQ(kvtest::PlayDigest(), played);
    }
}

// A save the writer never makes is refused at once, by the path of what is
// wrong, and nothing of the game changes: a key the loader reads that is
// missing (it would have read as 0), an array of another length than the
// writer gives it, and a key given twice, at any depth.
TEST_F(Load, MissingKeysWrongLengthsAndKeysGivenTwiceAreRefusedByPath)
{
    static const Refusal cases[] = {
        {"player without health", [](JsonNode &r) { r["players"][0].Erase("health"); }, "players[0].health: missing"},
        {"player without weapon sprites", [](JsonNode &r) { r["players"][0].Erase("psprites"); },
         "players[0].psprites: missing"},
        {"player without powers", [](JsonNode &r) { r["players"][0].Erase("powers"); }, "players[0].powers: missing"},
        {"player without a ready weapon", [](JsonNode &r) { r["players"][0].Erase("readyweapon"); },
         "players[0].readyweapon: missing"},
        {"player without a thing", [](JsonNode &r) { r["players"][0].Erase("mo"); }, "players[0].mo: missing"},
        {"player without visited levels", [](JsonNode &r) { r["players"][0].Erase("visitedlevels"); },
         "players[0].visitedlevels: missing"},
        {"weapon sprite without its state", [](JsonNode &r) { r["players"][0]["psprites"][1].Erase("state"); },
         "players[0].psprites[1].state: missing"},
        {"sector without its floor", [](JsonNode &r) { r["sectors"][0].Erase("floorheight"); },
         "sectors[0].floorheight: missing"},
        {"sector-thing node without its thing", [](JsonNode &r) { r["msecnodes"][0].Erase("m_thing"); },
         "msecnodes[0].m_thing: missing"},
        {"no level time", [](JsonNode &r) { r.Erase("leveltime"); }, "leveltime: missing"},
        {"no skill", [](JsonNode &r) { r.Erase("gameskill"); }, "gameskill: missing"},
        {"no episode", [](JsonNode &r) { r.Erase("gameepisode"); }, "gameepisode: missing"},
        {"no signature", [](JsonNode &r) { r.Erase("signature"); }, "signature: missing"},
        {"no switch timers", [](JsonNode &r) { r.Erase("buttonlist"); }, "buttonlist: missing"},
        {"no automap", [](JsonNode &r) { r.Erase("automap"); }, "automap: missing"},
        {"automap without its grid", [](JsonNode &r) { r["automap"].Erase("automap_grid"); },
         "automap.automap_grid: missing"},
        {"trace without its step", [](JsonNode &r) { r["trace"].Erase("dx"); }, "trace.dx: missing"},
        {"random state without its seeds", [](JsonNode &r) { r["rng"].Erase("seeds"); }, "rng.seeds: missing"},
        {"changed side without its offsets",
         [](JsonNode &r) { r["dirty_sides"][0]["partial_side"].members.clear(); },
         "dirty_sides[0].partial_side.textureoffset: missing"},
        {"game options without a switch", [](JsonNode &r) { r["gameoptions"].Erase("comp_telefrag"); },
         "gameoptions.comp_telefrag: missing"},
        {"custom skill without the start ammunition",
         [](JsonNode &r) { r["customskilloptions"].Erase("initial_loadout_ammo"); },
         "customskilloptions.initial_loadout_ammo: missing"},

        {"line with no sides", [](JsonNode &r) { r["lines"][0]["sides"].elements.clear(); },
         "lines[0].sides: holds 0 where a save holds 2"},
        {"line with three sides",
         [](JsonNode &r) { r["lines"][0]["sides"].elements.push_back(r["lines"][0]["sides"][0]); },
         "lines[0].sides: holds 3 where a save holds 2"},
        {"movement box of 2", [](JsonNode &r) { r["tmbbox"] = Ints(2); }, "tmbbox: holds 2 where a save holds 4"},
        {"thing arguments of 2",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["args"] = Ints(2); },
         ".thinker.args: holds 2 where a save holds 5"},
        {"thing arguments of 6",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["args"] = Ints(6); },
         ".thinker.args: holds 6 where a save holds 5"},
        {"32 switch timers",
         [](JsonNode &r) {
             JsonNode &list = r["buttonlist"];
             list.elements.insert(list.elements.end(), list.elements.begin(), list.elements.end());
         },
         "buttonlist: holds 32 where a save holds 16"},
        {"mark of 1 number", [](JsonNode &r) { r["automap"]["markpoints"] = kvtest::ParseJson("[[0]]"); },
         "automap.markpoints[0]: holds 1 where a save holds 3"},
        {"mark of 4 numbers", [](JsonNode &r) { r["automap"]["markpoints"] = kvtest::ParseJson("[[0,0,0,0]]"); },
         "automap.markpoints[0]: holds 4 where a save holds 3"},
        {"three weapon sprites",
         [](JsonNode &r) { r["players"][0]["psprites"].elements.push_back(r["players"][0]["psprites"][0]); },
         "players[0].psprites: holds 3 where a save holds 2"},
        {"five powers", [](JsonNode &r) { r["players"][0]["powers"] = Ints(5); },
         "players[0].powers: holds 5 where a save holds 6"},
        {"61 random seeds", [](JsonNode &r) { r["rng"]["seeds"] = Ints(61); }, "rng.seeds: holds 61 where a save holds 62"},
        {"three class list heads", [](JsonNode &r) { r["thinkerclasscaps"].elements.pop_back(); },
         "thinkerclasscaps: holds 3 where a save holds 4"},
        {"start weapons of 8", [](JsonNode &r) { r["customskilloptions"]["initial_loadout_weaponowned"] = Ints(8); },
         "customskilloptions.initial_loadout_weaponowned: holds 8 where a save holds 9"},

        {"thinker list twice", [](JsonNode &r) { Twice(r, "thinkers", r["thinkers"]); },
         "thinkers: the key appears twice"},
        {"level time twice", [](JsonNode &r) { Twice(r, "leveltime", JsonNode::Int(1)); },
         "leveltime: the key appears twice"},
        {"a floor height twice", [](JsonNode &r) { Twice(r["sectors"][0], "floorheight", JsonNode::Int(0)); },
         "sectors[0].floorheight: the key appears twice"},
        {"a player's health twice", [](JsonNode &r) { Twice(r["players"][0], "health", JsonNode::Int(1)); },
         "players[0].health: the key appears twice"},
        {"a game option twice", [](JsonNode &r) { Twice(r["gameoptions"], "fastparm", JsonNode::Int(1)); },
         "gameoptions.fastparm: the key appears twice"},
        {"a thing's position twice",
         [](JsonNode &r) { Twice(r["thinkers"][FirstOfClass(r, 0)]["thinker"], "x", JsonNode::Int(0)); },
         ".thinker.x: the key appears twice"},
        {"a thinker header's link twice",
         [](JsonNode &r) { Twice(r["thinkers"][FirstOfClass(r, 4)]["thinker"]["thinker"], "next", JsonNode::Int(-2)); },
         ".thinker.thinker.next: the key appears twice"},
    };
    ExpectRefused(*game_, text_, played_, cases);
}

// Values the writer never writes are refused by their path: game options
// that are no integers, a side record that does not match the line's sides,
// a count of references below none and a level visited twice.
TEST_F(Load, ValuesTheWriterNeverWritesAreRefusedByPath)
{
    static const Refusal cases[] = {
        // A game option takes any integer, held as the game plays it (the
        // options' own tests); one that is no integer is refused.
        {"helper dogs past 64 bits",
         [](JsonNode &r) { r["gameoptions"]["dogs"] = JsonNode::UInt(UINT64_MAX); },
         "gameoptions.dogs: not an integer"},
        {"a compatibility switch as text", [](JsonNode &r) { r["gameoptions"]["comp_vile"] = JsonNode::String("7"); },
         "gameoptions.comp_vile: not an integer"},
        // Line 0 is the west wall: a front side only.
        {"an empty record for a side the line has",
         [](JsonNode &r) { r["lines"][0]["sides"][0] = kvtest::ParseJson("{}"); },
         "lines[0].sides[0].textureoffset: missing"},
        {"a record for a side the line lacks",
         [](JsonNode &r) { r["lines"][0]["sides"][1] = r["lines"][0]["sides"][0]; },
         "lines[0].sides[1]: the line has no back side"},
        {"a thing's references below none",
         [](JsonNode &r) { r["thinkers"][FirstOfClass(r, 0)]["thinker"]["thinker"]["references"] = JsonNode::Int(-1); },
         ".thinker.thinker.references: -1 is not a value the game has (0 to 1073741824)"},
        {"the thinker list head's references below none",
         [](JsonNode &r) { r["thinkercap"]["references"] = JsonNode::Int(-1); },
         "thinkercap.references: -1 is not a value the game has (0 to 1073741824)"},
        {"a level visited twice",
         [](JsonNode &r) {
             // The third entry repeats the first with a different one between them, so comparing
             // neighbours would not be enough. The path names index 2, the later of the pair.
             r["players"][0]["visitedlevels"] =
                 kvtest::ParseJson(R"([{"episode":1,"map":2},{"episode":1,"map":3},{"episode":1,"map":2}])");
         },
         "players[0].visitedlevels[2]: episode 1 map 2 is listed before"},
        {"a level of episode -1 and map -5",
         [](JsonNode &r) { r["players"][0]["visitedlevels"] = kvtest::ParseJson(R"([{"episode":-1,"map":-5}])"); },
         "players[0].visitedlevels[0]: episode -1 map -5 is not a level the game has"},
        {"a level of map 0 outside the commercial game",
         [](JsonNode &r) {
             // The first entry is a good level, so the expected index 1 shows that the check goes
             // on past the start of the list.
             r["players"][0]["visitedlevels"] = kvtest::ParseJson(R"([{"episode":1,"map":1},{"episode":1,"map":0}])");
         },
         "players[0].visitedlevels[1]: episode 1 map 0 is not a level the game has"},
        {"more distinct levels than the game has",
         [](JsonNode &r) {
             // The 2000 maps all differ, so none of them can be refused as listed before. The
             // reason must be the count, which has to be checked ahead of the single entries; the
             // expected text stops before the limit, which depends on the game.
             JsonNode &levels = r["players"][0]["visitedlevels"];
             levels = kvtest::ParseJson("[]");
             for (int map = 1; map <= 2000; ++map)
             {
                 levels.elements.push_back(kvtest::ParseJson(R"({"episode":1,"map":)" + std::to_string(map) + "}"));
             }
         },
         "players[0].visitedlevels: 2000 levels where the game has "},
    };
    ExpectRefused(*game_, text_, played_, cases);
}

// Every member the writer writes into an object of the save (one element
// of each array, one record of each thinker kind) is one the loader needs:
// a save without it is refused by its path.  Only the keys the loader does
// not read (the description, the version, the thumbnail and the
// compatibility level) may go.
void MemberPaths(const JsonNode &node, const std::string &path, std::vector<std::string> &out)
{
    // An object's own path is listed before those of its members, so the test removes players as a
    // whole and also players[0].health. The key thinkers is listed, but the records under it are
    // not walked.
    if (node.kind == JsonNode::OBJECT)
    {
        for (const auto &[key, member] : node.members)
        {
            const std::string at = path.empty() ? key : path + "." + key;
            out.push_back(at);
            MemberPaths(member, at, out);
        }
    }
    else if (node.kind == JsonNode::ARRAY && !node.elements.empty() && path != "thinkers")
    {
        // Only the first element that is an object with members is followed. An empty object, such
        // as the record of a side that a line lacks, is passed over, and arrays of plain numbers
        // add no paths.
        for (size_t i = 0; i < node.elements.size(); ++i)
        {
            const JsonNode &e = node.elements[i];
            if (e.kind == JsonNode::OBJECT && !e.members.empty())
            {
                MemberPaths(e, path + "[" + std::to_string(i) + "]", out);
                return;
            }
        }
    }
}

// Removes the member at a path of MemberPaths.
void EraseAt(JsonNode &root, const std::string &path)
{
    // Walks from the root to the object that holds the last key. For players[0].psprites[0].state
    // it enters players, takes element 0, enters psprites, takes element 0 and erases state. Keys
    // may hold neither a dot nor a bracket, and the path must end in a key, as those of
    // MemberPaths do.
    JsonNode *node = &root;
    size_t at = 0;
    while (true)
    {
        // Finds where the current key ends, at a dot or an opening bracket. If neither follows,
        // this is the last key and it is removed from the object reached so far.
        const size_t dot = path.find_first_of(".[", at);
        std::string key = path.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (dot == std::string::npos)
        {
            node->Erase(key);
            return;
        }
        node = &(*node)[key];
        at = dot;
        // Takes any number of indexes in a row, so arrays within arrays would work as well.
        // Afterwards the position is on a dot, which is skipped so that the next key starts
        // cleanly.
        while (at < path.size() && path[at] == '[')
        {
            const size_t close = path.find(']', at);
            node = &(*node)[static_cast<size_t>(std::stoul(path.substr(at + 1, close - at - 1)))];
            at = close + 1;
        }
        if (path[at] == '.')
        {
            ++at;
        }
    }
}

TEST_F(Load, EveryMemberTheWriterWritesIsNeeded)
{
    JsonNode saved = kvtest::ParseJson(text_);
    std::vector<std::string> paths;
    MemberPaths(saved, "", paths);
    // Guards against a walk that finds next to nothing, in which case the loop below would pass
    // without having tested much.
    ASSERT_GT(paths.size(), 150u);
    int loaded = 0;
    for (const std::string &path : paths)
    {
        SCOPED_TRACE(path);
        // Each path is erased from a fresh copy, so exactly one member is missing at a time.
        JsonNode root = saved;
        EraseAt(root, path);
        // These four keys may go without the load failing. The three optional ones below make
        // seven, the number expected at the end.
        const bool unread = path == "savedescription" || path == "version_name" || path == "snapshot"
                            || path == "demo_version";
        // The brain's cycle and list, which saves of earlier versions lack:
        // the cycle then starts over, the list is collected from the ring.
        const bool optional = path == "brain_easy" || path == "brain_targeton" || path == "braintargets";
        if (unread || optional)
        {
            EXPECT_EQ(game_->LoadTree(root), 1) << Prompt();
            ++loaded;
            continue;
        }
        // Removing a whole object or array must be reported under its own path, and not under the
        // first member that is then out of reach.
        EXPECT_EQ(game_->LoadTree(root), 0);
        EXPECT_NE(Prompt().find(path + ": missing"), std::string::npos) << Prompt();
        // Stops at the first path that fails. One fault in the loader could otherwise repeat its
        // failure for a great many of the paths, as the game would no longer be in the expected
        // state.
        if (HasFailure())
        {
            return;
        }
    }
    // The exact count shows that all seven keys were really found in the save. If the writer
    // stopped writing one of them, the loop alone would not notice.
    EXPECT_EQ(loaded, 7);
}

}  // namespace

} // namespace test_load
