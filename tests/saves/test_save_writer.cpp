// The save writer: the text it writes is the text its earlier version wrote
// for the same game, value for value, whether the records' values are read
// on this thread or on the worker pool; a save is written in the
// background and told written only once its file is whole; saves asked for
// while one is written are written after it, in order; a load and the
// program's end wait for the save being written; a text too long for the
// compressed form is stored uncompressed and loads.  The writer's file
// writes are held by a gate of the test's (m_save_write), and the waits
// are seen through the writer's hook (save_wait_begins): counted, never
// timed.
#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_filesave.h"
#include "core/m_random.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "screens/st_settings.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/p_info.h"
#include "support/crowded_level.h"
#include "support/definition_tables.h"
#include "support/game_flags.h"
#include "support/json_tree.h"
#include "support/kept_ints.h"
#include "support/made_up_level.h"
#include "support/save_game.h"
#include "support/test_env.h"
#include "world/p_map.h"
#include "world/p_setup.h"
#include "world/p_trace.h"

namespace test_save_writer
{

namespace
{

std::string Fixture(const char *name)
{
    return std::string(getenv("KV_TEST_SOURCE_DIR")) + "/tests/saves/" + name;
}

std::string TextOf(const std::vector<uint8_t> &file)
{
    size_t length = 0;
    byte *text = G_UnwrapSave(file.data(), file.size(), &length);
    std::string out = text ? std::string(reinterpret_cast<const char *>(text), length) : std::string();
    std::free(text);
    return out;
}

// The members of the text's root object: each key and its value's text as
// written.
std::vector<std::pair<std::string, std::string>> RootMembers(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> members;
    size_t at = 1;
    while (at < text.size() && text[at] == '"')
    {
        const size_t key_end = text.find('"', at + 1);
        const std::string key = text.substr(at + 1, key_end - at - 1);
        const size_t value = key_end + 2;
        int depth = 0;
        bool quoted = false;
        size_t end = value;
        for (; end < text.size(); ++end)
        {
            const char c = text[end];
            if (quoted)
            {
                if (c == '\\')
                {
                    ++end;
                }
                quoted = c != '"';
                continue;
            }
            if (c == '"')
            {
                quoted = true;
            }
            else if (c == '{' || c == '[')
            {
                ++depth;
            }
            else if ((c == '}' || c == ']') && depth-- == 0)
            {
                break;
            }
            else if (c == ',' && depth == 0)
            {
                break;
            }
        }
        members.emplace_back(key, text.substr(value, end - value));
        at = end + 1;
    }
    return members;
}

// Where two texts first differ, with a little of each; "" when they do not.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
    {
        ++i;
    }
    if (i == a.size() && i == b.size())
    {
        return "";
    }
    const size_t from = i > 40 ? i - 40 : 0;
    return "at byte " + std::to_string(i) + ": \"" + a.substr(from, 80) + "\" against \"" + b.substr(from, 80) + "\"";
}

} // namespace

// saved-crowd.dsg: the save of the crowded level (every thing type, four
// thinkers of every other kind, two levels visited) as the writer that
// built the document value by value wrote it, at commit 67feaab.  Made by
// this test with KV_MAKE_SAVE_FIXTURES=1 there.  The writer now writes the
// same text; a key a later version adds to the root may come between the
// stored ones.
TEST(SaveWriter, WritesTheTextOfTheEarlierWriterValueForValue)
{
    // The game as a level's play has it, whatever the tests before left.
    kvtest::SavedGameFlags flags;
    kvtest::KeptInts tics({&gametic, &sarn_basetic, &totalleveltimes, &max_kill_requirement, &complete_milestones});
    gamestate = GAMESTATE_LEVEL;
    gameaction = GAMEACTION_NONE;
    paused = menuactive = netgame = demoplayback = demorecording = casual_play = 0;
    consoleplayer = displayplayer = 0;
    gametic = sarn_basetic = totalleveltimes = max_kill_requirement = complete_milestones = 0;
    // The seed and the last line opening and trace as the program starts
    // with them: the crowd's play sets neither.
    const uint64_t seed = rngseed;
    const divline_t last_trace = trace;
    kvtest::KeptInts opening({&opentop, &openbottom, &openrange, &lowfloor});
    rngseed = 1993;
    trace = divline_t{};
    opentop = openbottom = openrange = lowfloor = 0;
    std::vector<uint8_t> file;
    {
        kvtest::DefinitionTablesScope tables;
        kvtest::CrowdedLevel level(NUM_ORIGINAL_MOBJTYPES, 4);
        const kvtest::VisitedLevels visited;
        file = level.Save();
    }
    rngseed = seed;
    trace = last_trace;
    ASSERT_FALSE(file.empty()) << "the game did not write the save";
    const std::string path = Fixture("saved-crowd.dsg");
    if (getenv("KV_MAKE_SAVE_FIXTURES"))
    {
        kvtest::WriteFile(path, file);
        return;
    }
    const std::string text = TextOf(file), stored = TextOf(kvtest::ReadFile(path));
    ASSERT_FALSE(stored.empty()) << path;
    const auto members = RootMembers(text), stored_members = RootMembers(stored);
    ASSERT_GT(stored_members.size(), 50u);
    size_t next = 0;
    for (const auto &[key, value] : stored_members)
    {
        while (next < members.size() && members[next].first != key)
        {
            ++next;
        }
        ASSERT_LT(next, members.size()) << key << " is missing or out of order";
        EXPECT_EQ(FirstDifference(members[next].second, value), "") << key;
        ++next;
    }
}

// The records are read on the worker pool in shares of a few hundred: the
// text is the one read on this thread alone, and of two values outside
// their rows the first in the text is the one named.
TEST(SaveWriter, RecordsReadOnTheWorkerPoolWriteTheSameTextAndNameTheFirstFault)
{
    kvtest::SaveGame game;
    std::vector<mobj_t *> crowd;
    for (int i = 0; i < 2000; ++i)
    {
        crowd.push_back(game.level->Spawn(16 + (i * 11) % 224, 16 + (i * 7) % 96, 1));
    }
    game.Save();
    const std::string alone = game.text;

    ASSERT_EQ(num_threads, 1u) << "no pool yet";
    cvar_worker_threads = 3;
    I_InitThreading();
    game.Save();
    const std::string pooled = game.text;
    crowd[1800]->movedir = 60;
    crowd[300]->movedir = 50;
    std::string path = game.path;
    DoSaveGame(path.data());
    G_WaitForSaves();
    const char *message = players[displayplayer].message;
    I_ShutdownThreading();
    cvar_worker_threads = -1;
    crowd[1800]->movedir = crowd[300]->movedir = 0;

    EXPECT_EQ(FirstDifference(pooled, alone), "");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(std::string(message).find(".movedir: 50 is not a value the game has"), std::string::npos) << message;
}

namespace
{

// The writer's file writes, held until the gate opens: each write notes
// the file it writes into (its name without the temporary suffix) and
// waits.
struct Gate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int entered = 0;
    std::vector<std::string> files;   // in the order first written
    int waits = 0;                    // the writer's waits that had to wait
};
Gate *gate;

ssize_t HeldWrite(int fd, const void *data, size_t length)
{
    {
        std::unique_lock<std::mutex> hold(gate->lock);
        char link[PATH_MAX] = {};
        const std::string at = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(at.c_str(), link, sizeof(link) - 1);
        std::string file = n > 0 ? std::string(link, static_cast<size_t>(n)) : "";
        file = file.substr(file.rfind('/') + 1);
        file = file.substr(0, file.find(".tmp"));
        if (gate->files.empty() || gate->files.back() != file)
        {
            gate->files.push_back(file);
        }
        ++gate->entered;
        gate->changed.notify_all();
        gate->changed.wait(hold, [] { return gate->open; });
    }
    return write(fd, data, length);
}

void OpenGate()
{
    std::lock_guard<std::mutex> hold(gate->lock);
    ++gate->waits;
    gate->open = true;
    gate->changed.notify_all();
}

// The saves' fixture game with slot saves told on screen, the writer's
// writes held by the gate; whatever happens, the gate opens and the saves
// under way are written before the next test.
class HeldSaves : public testing::Test
{
  protected:
    void SetUp() override
    {
        gate = &gate_;
        show_ = show_save_messages;
        show_save_messages = 1;
        m_save_write = HeldWrite;
        save_wait_begins = OpenGate;
    }
    void TearDown() override
    {
        OpenGate();
        G_WaitForSaves();
        m_save_write = write;
        save_wait_begins = nullptr;
        show_save_messages = show_;
        gate = nullptr;
    }

    // The slot's file name in the game's folder.
    std::string Slot(int slot) const { return game_.dir.File("kestsav" + std::to_string(slot) + ".dsg"); }
    // Asks for a slot save as the game ticker does; it returns once the
    // save is handed to the writer.
    void Save(int slot, const char *description)
    {
        snprintf(savedescription, sizeof(savedescription), "%s", description);
        players[displayplayer].message = nullptr;
        std::string path = Slot(slot);
        DoSaveGame(path.data());
    }
    // Until the writer has begun writes number n.
    void UntilEntered(int n)
    {
        std::unique_lock<std::mutex> hold(gate_.lock);
        gate_.changed.wait(hold, [&] { return gate_.entered >= n; });
    }
    static std::string Message()
    {
        const char *message = players[displayplayer].message;
        return message ? message : "";
    }
    // The description in a slot's file ("" when it holds no save).
    std::string Description(int slot) const
    {
        const std::string text = TextOf(kvtest::ReadFile(Slot(slot)));
        return text.empty() ? "" : kvtest::ParseJson(text)["savedescription"].text;
    }

    Gate gate_;
    kvtest::SaveGame game_;
    int show_ = 0;
};

} // namespace

TEST_F(HeldSaves, ASaveIsToldOnlyOnceItsFileIsWhole)
{
    Save(0, "held");
    UntilEntered(1);
    // The game goes on while the file is being written: nothing is told.
    G_ReportSaves();
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(access(Slot(0).c_str(), F_OK), -1) << "no file before it is whole";

    OpenGate();
    G_WaitForSaves();
    EXPECT_EQ(Message(), "game saved.");
    EXPECT_EQ(Description(0), "held");
    EXPECT_EQ(game_.Load(kvtest::ReadFile(Slot(0))), 1) << kvtest::SaveGame::Prompt();
}

TEST_F(HeldSaves, SavesAskedForWhileOneIsWrittenAreWrittenAfterItInOrder)
{
    Save(0, "first");
    UntilEntered(1);
    // One save waits behind the one being written...
    Save(1, "second");
    EXPECT_EQ(gate_.waits, 0);
    // ...and a third waits for room (the hook opens the gate).
    Save(0, "third");
    EXPECT_EQ(gate_.waits, 1);
    G_WaitForSaves();
    EXPECT_EQ(gate_.files, (std::vector<std::string>{"kestsav0.dsg", "kestsav1.dsg", "kestsav0.dsg"}));
    EXPECT_EQ(Description(0), "third") << "the last asked for is the one the slot keeps";
    EXPECT_EQ(Description(1), "second");
    EXPECT_EQ(Message(), "game saved.");
}

// A load of the slot being written, and the program's end (its exit
// sequence waits as G_WaitForSaves does), wait for the file to be whole.
TEST_F(HeldSaves, ALoadAndTheProgramsEndWaitForTheSaveBeingWritten)
{
    const struct
    {
        const char *what;
        void (*wait)(const std::string &path);
    } waiters[] = {
        {"load", [](const std::string &path) {
             G_LoadGame(path.c_str(), 0, 0);
             EXPECT_EQ(DoLoadGame(0), 1) << kvtest::SaveGame::Prompt();
         }},
        {"end", [](const std::string &) { G_WaitForSaves(); }},
    };
    for (const auto &w : waiters)
    {
        SCOPED_TRACE(w.what);
        // An earlier save in the slot, which a load that did not wait
        // would load.
        OpenGate();
        Save(0, "earlier");
        G_WaitForSaves();
        {
            std::lock_guard<std::mutex> hold(gate_.lock);
            gate_.open = false;
            gate_.waits = 0;
        }
        const int entered = gate_.entered;
        Save(0, w.what);
        UntilEntered(entered + 1);
        w.wait(Slot(0));
        EXPECT_EQ(gate_.waits, 1) << "it waited for the write";
        EXPECT_EQ(Description(0), w.what);
    }
}

TEST(SaveWriter, ATextTooLongForTheCompressedFormIsStoredUncompressedAndLoads)
{
    kvtest::SaveGame game;
    const uint64_t saved = kvtest::PlayDigest();
    const size_t limit = save_stream_limit;
    save_stream_limit = 1000;
    verbosity = PRINT_WARNING;   // the game's fixture puts it back
    testing::internal::CaptureStderr();
    std::string path = game.path;
    DoSaveGame(path.data());
    G_WaitForSaves();
    const std::string console = testing::internal::GetCapturedStderr();
    save_stream_limit = limit;

    const std::vector<uint8_t> file = kvtest::ReadFile(game.path);
    ASSERT_GT(file.size(), 1000u);
    EXPECT_EQ(file.front(), '{');
    EXPECT_EQ(file.back(), 0) << "the text and a NUL";
    EXPECT_EQ(file[file.size() - 2], '}');
    EXPECT_NE(console.find("P_ArchiveKeyframe: Stream too large"), std::string::npos) << console;
    EXPECT_NE(console.find("P_ArchiveKeyframe: Saving uncompressed keyframe"), std::string::npos) << console;
    EXPECT_EQ(game.Load(file), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), saved);
}

} // namespace test_save_writer
