// The save writer: the text it writes is the text its earlier version wrote
// for the same game, value for value, whether the records' values are read
// on this thread or on the worker pool; a save is written in the
// background and told written only once its file is whole; saves asked for
// while one is written are written after it, in order; a load and the
// program's end wait for the save being written; a text too long for the
// compressed form is stored uncompressed and loads, also when its length
// passes the limit halfway through the pieces the main loop hands the
// writer.  A save's text is handed whole without the main loop waiting
// for the writer, unless the thing arena is full; written on the writer's
// thread from the document (room left) or handed in pieces (arena full),
// it makes the same file.  An autosave after another fills memory the
// writer made ahead: none is made on the main loop, and it takes few page
// faults there (counted).  A level whose thing arena has handed out more
// than half its reservation still hands its autosave whole.  A quit gives an
// autosave up, while its build or its text is handed or while the writer
// writes it, leaving the slot's earlier file whole and no temporary file,
// and waits for a save the player asked for.
// The writer's file writes are held by a gate of the test's
// (m_save_write), or counted, or raise the quit's flag; the waits are seen
// through the writer's hook (save_wait_begins): counted, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_arena.h"
#include "core/m_committed.h"
#include "core/m_filesave.h"
#include "core/m_random.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_options.h"
#include "saves/g_save.h"
#include "screens/am_map.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "state/p_info.h"
#include "support/crowded_level.h"
#include "support/definition_tables.h"
#include "support/game_flags.h"
#include "support/json_tree.h"
#include "support/kept_ints.h"
#include "support/kept_settings.h"
#include "support/made_up_level.h"
#include "support/save_game.h"
#include "support/test_env.h"
#include "world/p_hitscan.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_trace.h"
#include "world/p_lights.h"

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

// Every value the writer reads that the crowd's play does not make, set
// for the scope as the stored save was written with them (the program's
// values at its start, a game of skill 3 on the first map, the crowd's
// seed, clocks at 0) and put back after it: the root's values, the game
// options and compatibility switches, the custom skill and start loadout,
// the automap's state, the boss brain's, the last movement check, line
// opening, trace and aim, and whether frames are drawn (for the thumbnail).
// The game flags say a level is played alone, without a demo.
class WriterInputs
{
  public:
    WriterInputs()
    {
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        paused = menuactive = netgame = solonet = deathmatch = demoplayback = demorecording = casual_play = 0;
        strictmode = critical = 0;
        consoleplayer = displayplayer = 0;
        gameskill = SKILL_3;
        gameepisode = gamemap = 1;
        compatibility = 0;
        rngseed = 1993;
        for (const game_option_t &row : game_options)
        {
            const std::string_view key = row.key;
            *row.value = key == "variable_friction" || key == "allow_pushers" ? 1 : 0;
        }
        std::fill(std::begin(comp), std::end(comp), 0);
        custom_skill = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        initial_loadout = {};
        savedescription[0] = '\0';
        gametic = sarn_basetic = totalleveltimes = max_kill_requirement = complete_milestones = 0;
        musinfo.current_item = -1;
        brain.easy = brain.targeton = numbraintargets = 0;
        automapactive = automap_grid = 0;
        viewactive = followplayer = 1;
        floatok = felldown = hangsolid = 0;
        tmfloorz = tmceilingz = 0;
        std::fill(std::begin(tmbbox), std::end(tmbbox), 0);
        ceilingline = floorline = blockline = nullptr;
        linetarget = nullptr;
        opentop = openbottom = openrange = lowfloor = 0;
        trace = divline_t{};
        nodrawers = 0;
    }
    ~WriterInputs()
    {
        gameskill = skill_;
        custom_skill = custom_skill_;
        initial_loadout = loadout_;
        snprintf(savedescription, sizeof(savedescription), "%s", description_.c_str());
        std::copy(bbox_.begin(), bbox_.end(), tmbbox);
        ceilingline = ceilingline_;
        floorline = floorline_;
        blockline = blockline_;
        linetarget = linetarget_;
        trace = trace_;
    }
    WriterInputs(const WriterInputs &) = delete;
    WriterInputs &operator=(const WriterInputs &) = delete;

  private:
    kvtest::SavedGameFlags flags_;
    kvtest::KeptSettings settings_; // options, switches, seed, compatibility
    kvtest::KeptInts ints_{{&gameepisode, &gamemap, &gametic, &sarn_basetic, &totalleveltimes, &max_kill_requirement,
                            &complete_milestones, &musinfo.current_item, &brain.easy, &brain.targeton,
                            &numbraintargets, &automapactive, &viewactive, &followplayer, &automap_grid, &floatok,
                            &felldown, &hangsolid, &tmfloorz, &tmceilingz, &opentop, &openbottom, &openrange,
                            &lowfloor, &nodrawers}};
    skill_t skill_ = gameskill;
    custom_skill_t custom_skill_ = custom_skill;
    initial_loadout_t loadout_ = initial_loadout;
    std::string description_ = savedescription;
    std::array<fixed_t, 4> bbox_ = {tmbbox[0], tmbbox[1], tmbbox[2], tmbbox[3]};
    line_t *ceilingline_ = ceilingline, *floorline_ = floorline, *blockline_ = blockline;
    mobj_t *linetarget_ = linetarget;
    divline_t trace_ = trace;
};

// saved-crowd.dsg: the save of the crowded level (every thing type, four
// thinkers of every other kind, two levels visited) as the writer that
// built the document value by value wrote it, at commit 67feaab.  Made by
// this test with KV_MAKE_SAVE_FIXTURES=1 there.  The writer now writes the
// same text; a key a later version adds to the root may come between the
// stored ones.
TEST(SaveWriter, WritesTheTextOfTheEarlierWriterValueForValue)
{
    std::vector<uint8_t> file;
    {
        const WriterInputs inputs;
        kvtest::DefinitionTablesScope tables;
        kvtest::CrowdedLevel level(NUM_ORIGINAL_MOBJTYPES, 4);
        const kvtest::VisitedLevels visited;
        file = level.Save();
    }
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

namespace test_save_writer
{

namespace
{

// The writer's file writes, counted; the first raises a quit's flag when
// asked, as a quit that comes while the writer writes a save: at once, or
// once the main loop has handed the whole text (so that only the writer
// sees it).
std::atomic<int> writes_made;
std::atomic<bool> quit_at_first_write;
std::atomic<bool> quit_once_handed;
std::atomic<bool> handed_whole;

ssize_t CountedWrite(int fd, const void *data, size_t length)
{
    if (writes_made.fetch_add(1) == 0 && quit_at_first_write)
    {
        if (quit_once_handed)
        {
            handed_whole.wait(false);
        }
        __atomic_store_n(&i_quit_signalled, 1, __ATOMIC_RELAXED);
    }
    return write(fd, data, length);
}

// Lets a write waiting for the whole text go on.
void HandedWhole()
{
    handed_whole = true;
    handed_whole.notify_all();
}

// The quit's answer on this thread: a step that sees the flag unwinds.
void Unwound()
{
}

int waits_begun;
void CountWait()
{
    ++waits_begun;
}

// The saves' fixture game with a crowd whose text is several of the
// pieces the writer is handed, an earlier save in the autosave slot, and
// the writer's writes counted.  The quit's flag and answer, the writer's
// room and limit and its hooks are put back.
class QuitAndSaves : public testing::Test
{
  protected:
    void SetUp() override
    {
        for (int i = 0; i < 3000; ++i)
        {
            game_.level->Spawn(16 + (i * 11) % 224, 16 + (i * 7) % 96, 1);
        }
        game_.Save();
        ASSERT_GT(game_.text.size(), size_t{3} << 20) << "a text of a few pieces";
        Save(true);
        G_WaitForSaves();
        earlier_ = kvtest::ReadFile(slot_);
        ASSERT_FALSE(earlier_.empty());
        // The next save's text is not the earlier one's.
        snprintf(savedescription, sizeof(savedescription), "%s", "next");
        m_save_write = CountedWrite;
        writes_made = 0;
    }
    void TearDown() override
    {
        I_ArmQuitAnswer(nullptr);
        HandedWhole();
        G_WaitForSaves();
        quit_once_handed = false;
        handed_whole = false;
        m_save_write = write;
        save_wait_begins = nullptr;
        quit_at_first_write = false;
        __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
        save_queue_bytes = queue_;
        save_queue_shared = shared_;
        save_stream_limit = limit_;
        savedescription[0] = '\0';
    }

    void Save(bool asked)
    {
        std::string path = slot_;
        DoSaveGame(path.data(), asked);
    }
    // The temporary files in the save folder.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(game_.dir.path))
        {
            const std::string name = entry.path().filename().string();
            if (name.find(".tmp") != std::string::npos)
            {
                found.push_back(name);
            }
        }
        return found;
    }
    static std::string Message()
    {
        const char *message = players[displayplayer].message;
        return message ? message : "";
    }

    kvtest::SaveGame game_;
    const std::string slot_ = game_.dir.File("autosave.dsg");
    std::vector<uint8_t> earlier_;
    const size_t queue_ = save_queue_bytes;
    const size_t shared_ = save_queue_shared;
    const size_t limit_ = save_stream_limit;
};

} // namespace

// A quit that comes as the writer begins an autosave's file, once the main
// loop has handed the whole text, gives it up at once (the write that
// raised the flag is its last), its temporary file removed and the slot's
// earlier file whole.  A save the player asked for while the quit's flag
// is up is built and written whole, and the quit is answered once it is
// made.
TEST_F(QuitAndSaves, AQuitGivesAnAutosaveUpAsItIsWrittenAndWaitsForAPlayersSave)
{
    for (const bool asked : {false, true})
    {
        SCOPED_TRACE(asked ? "a player's save" : "an autosave");
        writes_made = 0;
        players[displayplayer].message = nullptr;
        snprintf(savedescription, sizeof(savedescription), "%s", "next");
        if (asked)
        {
            __atomic_store_n(&i_quit_signalled, 1, __ATOMIC_RELAXED);
            I_ArmQuitAnswer(Unwound);
        }
        else
        {
            quit_at_first_write = true;
            quit_once_handed = true;
            handed_whole = false;
        }
        Save(asked);
        HandedWhole();
        G_WaitForSaves();
        if (asked)
        {
            EXPECT_THROW(I_QuitStep(), quit_unwind_t) << "answered once the save is made";
        }
        // A load's reading answers a quit: the flag goes down first.
        __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
        quit_at_first_write = quit_once_handed = false;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        const std::vector<uint8_t> file = kvtest::ReadFile(slot_);
        if (!asked)
        {
            EXPECT_EQ(writes_made, 1) << "no write after the quit";
            EXPECT_TRUE(file == earlier_) << "the slot keeps its earlier file whole";
            EXPECT_EQ(Message(), "") << "nothing told of it";
        }
        else
        {
            EXPECT_GT(writes_made, 1);
            EXPECT_EQ(kvtest::ParseJson(TextOf(file))["savedescription"].text, "next");
            EXPECT_EQ(game_.Load(file), 1) << kvtest::SaveGame::Prompt();
        }
    }
}

// A quit answered at a step of an autosave unwinds past it: before its
// text is handed on (nothing is written), or while it is (what was handed
// is given up): no temporary file is left and the slot keeps its earlier
// file.
TEST_F(QuitAndSaves, AQuitAtAnAutosavesStepUnwindsPastItAndLeavesTheSlotWhole)
{
    const struct
    {
        const char *when;
        bool before; // the flag up before the save, else raised by its first write
        int writes;
    } cases[] = {
        {"before its build", true, 0},
        {"while its text is handed", false, 1},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.when);
        writes_made = 0;
        // The main loop hands a piece only once the writer took the one
        // before (the thing arena leaves no room): the text is still being
        // handed when the writer begins.
        save_queue_bytes = 1;
        save_queue_shared = 0;
        quit_at_first_write = !c.before;
        __atomic_store_n(&i_quit_signalled, c.before ? 1 : 0, __ATOMIC_RELAXED);
        I_ArmQuitAnswer(Unwound);
        EXPECT_THROW(Save(false), quit_unwind_t);
        I_ArmQuitAnswer(nullptr);
        G_WaitForSaves();
        EXPECT_EQ(writes_made, c.writes);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_TRUE(kvtest::ReadFile(slot_) == earlier_) << "the slot keeps its earlier file whole";
        __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
        quit_at_first_write = false;
    }
}

// A text of many pieces, the main loop waiting for the writer between
// them (the thing arena full: the queue has only its least room), saves
// and loads the game it saved: compressed, and stored uncompressed when
// its length passes the limit in the middle of the text (handed again from
// its start), the same text either way.
TEST_F(QuitAndSaves, ALargeSaveRoundTripsThroughItsPieces)
{
    const uint64_t digest = kvtest::PlayDigest();
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::string> texts;
    for (const bool uncompressed : {false, true})
    {
        SCOPED_TRACE(uncompressed ? "uncompressed" : "compressed");
        save_queue_bytes = size_t{1} << 18;
        save_queue_shared = 0;
        save_stream_limit = uncompressed ? game_.text.size() / 2 : limit_;
        waits_begun = 0;
        save_wait_begins = CountWait;
        snprintf(savedescription, sizeof(savedescription), "%s", "large");
        Save(true);
        G_WaitForSaves();
        save_wait_begins = nullptr;
        save_stream_limit = limit_;
        EXPECT_GT(waits_begun, 0) << "the main loop waited for room";
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        const std::vector<uint8_t> file = kvtest::ReadFile(slot_);
        ASSERT_GT(file.size(), 4u);
        std::string text = TextOf(file);
        if (uncompressed)
        {
            EXPECT_EQ(file.front(), '{');
            EXPECT_EQ(file.back(), 0) << "the text and a NUL";
            text.assign(file.begin(), file.end() - 1);
        }
        else
        {
            const size_t stated = file[0] | file[1] << 8 | file[2] << 16 | static_cast<size_t>(file[3]) << 24;
            EXPECT_EQ(stated, text.size()) << "the length written over the header";
        }
        files.push_back(file);
        texts.push_back(text);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(FirstDifference(texts[0], texts[1]), "");
    for (const std::vector<uint8_t> &file : files)
    {
        EXPECT_EQ(game_.Load(file), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), digest);
    }
}

// The same world saved with its text written on the writer's thread (the
// thing arena leaves room for its thinkers' values, read whole) and handed
// in pieces by the main loop (the arena full, the queue's least room a
// byte) makes the same file byte for byte: compressed, and stored
// uncompressed when the text's length passes the limit halfway, written
// again from its start by either.
TEST_F(QuitAndSaves, ATextWrittenOnTheWritersThreadMakesTheFileOfTheHandedPieces)
{
    const uint64_t digest = kvtest::PlayDigest();
    for (const bool uncompressed : {false, true})
    {
        SCOPED_TRACE(uncompressed ? "uncompressed" : "compressed");
        std::vector<std::vector<uint8_t>> files;
        for (const bool full : {false, true})
        {
            SCOPED_TRACE(full ? "handed in pieces" : "written on the writer's thread");
            save_queue_bytes = full ? 1 : queue_;
            save_queue_shared = full ? 0 : shared_;
            save_stream_limit = uncompressed ? game_.text.size() / 2 : limit_;
            snprintf(savedescription, sizeof(savedescription), "%s", "same");
            Save(false);
            G_WaitForSaves();
            save_stream_limit = limit_;
            EXPECT_EQ(Leftovers(), std::vector<std::string>{});
            files.push_back(kvtest::ReadFile(slot_));
        }
        ASSERT_EQ(files.size(), 2u);
        ASSERT_GT(files[0].size(), 4u);
        EXPECT_TRUE(files[0] == files[1]) << "the same bytes";
        EXPECT_EQ(files[0].back() == 0 && files[0].front() == '{', uncompressed);
        EXPECT_EQ(game_.Load(files[0]), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), digest);
    }
}

// An autosave hands its whole text, of several pieces, and returns while
// the writer is held at its first write (the file's header, before it
// takes a piece), never waiting for it, when the thing arena leaves room
// for the text: the queue's least room lowered under the text does not
// hold it back.  With the arena full (it leaves no room, and the queue's
// least room holds neither the text nor the thinkers' values) the main
// loop waits for the writer to take pieces.  The file saves the game
// either way.
TEST_F(QuitAndSaves, AnAutosaveHandsItsWholeTextWithoutWaitingUnlessTheArenaIsFull)
{
    const struct
    {
        const char *arena;
        size_t shared, least;
        bool waits;
    } cases[] = {
        {"leaves room", save_queue_shared, size_t{1} << 20, false},
        {"is full", 0, size_t{1} << 16, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.arena);
        Gate held;
        gate = &held;
        m_save_write = HeldWrite;
        save_wait_begins = OpenGate;
        save_queue_bytes = c.least;
        save_queue_shared = c.shared;
        snprintf(savedescription, sizeof(savedescription), "%s", "next");
        Save(false);
        int waits = 0, entered = 0;
        {
            std::lock_guard<std::mutex> hold(held.lock);
            waits = held.waits;
            entered = held.entered;
        }
        if (c.waits)
        {
            EXPECT_GT(waits, 0) << "the main loop waited for room";
        }
        else
        {
            EXPECT_EQ(waits, 0) << "the main loop never waited for the writer";
            EXPECT_LE(entered, 1) << "the writer is held before it takes a piece";
        }
        OpenGate();
        G_WaitForSaves();
        m_save_write = write;
        save_wait_begins = nullptr;
        gate = nullptr;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        const std::vector<uint8_t> file = kvtest::ReadFile(slot_);
        EXPECT_EQ(kvtest::ParseJson(TextOf(file))["savedescription"].text, "next");
        EXPECT_EQ(game_.Load(file), 1) << kvtest::SaveGame::Prompt();
    }
}

namespace
{

// The system's refusal of the next thread (EAGAIN, as at the thread count's
// limit), once.
int RefuseOnce(void)
{
    i_thread_refusal = nullptr;
    return EAGAIN;
}

// The child of a save whose writer's thread the system refuses: the slot
// holds an earlier file; the save (handed whole, or in pieces as with the
// thing arena full) is told failed, the game plays on, and the next save
// makes the thread and is written.  What came of it is told on stderr
// after the line the failed save printed, the game gone.
[[noreturn]] void SaveWithTheWritersThreadRefused(bool whole)
{
    std::string report;
    {
        kvtest::SaveGame game;
        verbosity = PRINT_ERROR;
        show_save_messages = 1;
        if (!whole)
        {
            save_queue_bytes = 1;
            save_queue_shared = 0;
        }
        const std::string earlier_text = "an earlier save";
        const std::vector<uint8_t> earlier(earlier_text.begin(), earlier_text.end());
        kvtest::WriteFile(game.path, earlier);
        const auto message = [] {
            const char *text = players[displayplayer].message;
            return std::string(text ? text : "none");
        };

        i_thread_refusal = RefuseOnce;
        snprintf(savedescription, sizeof(savedescription), "%s", "refused");
        players[displayplayer].message = nullptr;
        DoSaveGame(game.path.data());
        G_WaitForSaves();
        int temporary = 0;
        for (const auto &entry : std::filesystem::directory_iterator(game.dir.path))
        {
            temporary += entry.path().filename().string().find(".tmp") != std::string::npos;
        }
        report = "first: " + message() + ", slot " +
                 (kvtest::ReadFile(game.path) == earlier ? "earlier" : "changed") + ", " + std::to_string(temporary) +
                 " temporary files";

        game.level->RunTics(3);
        snprintf(savedescription, sizeof(savedescription), "%s", "next");
        players[displayplayer].message = nullptr;
        DoSaveGame(game.path.data());
        G_WaitForSaves();
        report += "; next: " + message();
        const std::string text = TextOf(kvtest::ReadFile(game.path));
        report += ", slot " + (text.empty() ? "unreadable" : kvtest::ParseJson(text)["savedescription"].text);
        report += ", loads " + std::to_string(game.Load(kvtest::ReadFile(game.path)));
    }
    fprintf(stderr, "%s\n", report.c_str());
    std::exit(0);
}

// The memory the main loop makes for a save, counted over the save's step:
// the bytes of the blocks mapped on this thread (the writer's own are
// not counted) and the minor page faults this thread takes.
std::thread::id main_loop;
size_t main_loop_mapped;

void CountMainLoopMap(size_t bytes)
{
    if (std::this_thread::get_id() == main_loop)
    {
        main_loop_mapped += bytes;
    }
}

long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct MainLoopMemory
{
    size_t mapped;
    long faults;
};

// The memory one autosave made on the main loop; the writer is waited for.
template <typename SaveStep>
MainLoopMemory MeasureSave(SaveStep save)
{
    main_loop = std::this_thread::get_id();
    main_loop_mapped = 0;
    m_committed_mapped = CountMainLoopMap;
    const long before = ThreadFaults();
    save();
    const MainLoopMemory made = {main_loop_mapped, ThreadFaults() - before};
    m_committed_mapped = nullptr;
    G_WaitForSaves();
    return made;
}

} // namespace

// The writer's thread is made at the first save of the process: each case
// runs in a child of its own (threadsafe death tests start it afresh).
TEST(SaveWriter, ASaveWhoseWritersThreadIsRefusedIsToldFailedAndTheNextIsWritten)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool whole : {true, false})
    {
        SCOPED_TRACE(whole ? "handed whole" : "handed in pieces");
        EXPECT_EXIT(SaveWithTheWritersThreadRefused(whole), testing::ExitedWithCode(0),
                    "Couldn't write file [^\n]*kestsav0.dsg: Resource temporarily unavailable\n"
                    ".*first: Could not save game, slot earlier, 0 temporary files; "
                    "next: game saved., slot next, loads 1\n");
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// Memory that runs out while a save is built (here as its thumbnail is
// drawn) fails that save alone: told, the slot keeps its earlier file,
// and the next save is written.
TEST(SaveWriter, MemoryRunningOutWhileASaveIsBuiltFailsThatSaveAlone)
{
    kvtest::SaveGame game;
    snprintf(savedescription, sizeof(savedescription), "%s", "earlier");
    game.Save();
    ASSERT_FALSE(game.file.empty());
    void (*const thumbnail)(byte *) = save_thumbnail;
    save_thumbnail = [](byte *) { throw std::bad_alloc(); };
    snprintf(savedescription, sizeof(savedescription), "%s", "refused");
    players[displayplayer].message = nullptr;
    DoSaveGame(game.path.data());
    save_thumbnail = thumbnail;
    G_WaitForSaves();
    const char *told = players[displayplayer].message;
    EXPECT_STREQ(told ? told : "none", "Could not save game: out of memory");
    EXPECT_TRUE(kvtest::ReadFile(game.path) == game.file) << "the slot keeps its earlier file";
    EXPECT_EQ(savedescription[0], '\0');

    snprintf(savedescription, sizeof(savedescription), "%s", "next");
    DoSaveGame(game.path.data());
    G_WaitForSaves();
    EXPECT_EQ(kvtest::ParseJson(TextOf(kvtest::ReadFile(game.path)))["savedescription"].text, "next");
}

// Autosaves seconds apart fill memory kept from one to the next.  The
// memory the saves keep given back to the system (as when the arena grows
// into it), the next autosave makes its own on the main loop, and the
// writer, once it is written, makes ahead what the one after takes.  That
// one (the crowd and lights enough that its values held whole are many MB)
// maps nothing on the main loop and takes no more than a few page faults
// there.
TEST_F(QuitAndSaves, AnAutosaveAfterAnotherFillsMemoryTheWriterMadeAhead)
{
    for (int i = 0; i < 60000; ++i)
    {
        P_SpawnFireFlicker(&sectors[i % numsectors]);
    }
    M_BoundKeptCommitted(0);
    ASSERT_EQ(M_KeptCommittedBytes(), 0u);
    const MainLoopMemory cold = MeasureSave([this] {
        snprintf(savedescription, sizeof(savedescription), "%s", "cold");
        Save(false);
    });
    EXPECT_GT(cold.mapped, 0u) << "the values held whole, in memory made on the main loop";
    EXPECT_GE(M_KeptCommittedBytes(), cold.mapped) << "made ahead";

    constexpr long FEW_PAGES = 256;
    const MainLoopMemory warm = MeasureSave([this] {
        snprintf(savedescription, sizeof(savedescription), "%s", "warm");
        Save(false);
    });
    EXPECT_EQ(warm.mapped, 0u);
    EXPECT_LE(warm.faults, FEW_PAGES) << "pages first touched on the main loop";
    EXPECT_GE(M_KeptCommittedBytes(), size_t{FEW_PAGES} * 4096 * 4) << "the memory it filled: far more pages";
    const std::vector<uint8_t> file = kvtest::ReadFile(slot_);
    EXPECT_EQ(kvtest::ParseJson(TextOf(file))["savedescription"].text, "warm");
}

// A level whose thing arena has handed out more than half its reservation
// (lights whose values are more than the queue's least room, then records
// it freed), and so committed nearly all of it, hands its autosave whole
// when its values fit in what the arena leaves: the main loop never waits
// for the writer, held at its first write.  Its values and the arena
// together stay within the arena's reservation and the least room.
TEST_F(QuitAndSaves, ALevelPastHalfTheArenaHandsItsAutosaveWhole)
{
    const size_t reservation = static_cast<size_t>(thinkers_arena->reserved);
    // Each light's values: its shape, their place and 10 integers.
    const size_t lights = save_queue_bytes / 56 + 20000;
    for (size_t i = 0; i < lights; ++i)
    {
        P_SpawnFireFlicker(&sectors[i % static_cast<size_t>(numsectors)]);
    }
    std::vector<void *> freed;
    while (static_cast<size_t>(thinkers_arena->cursor - thinkers_arena->base) < reservation / 2 + (size_t{1} << 20))
    {
        freed.push_back(M_ArenaAlloc(thinkers_arena, size_t{1} << 20, 8));
    }
    for (void *block : freed)
    {
        arena_free(thinkers_arena, block);
    }
    const size_t used = static_cast<size_t>(thinkers_arena->cursor - thinkers_arena->base);
    ASSERT_GE(static_cast<size_t>(thinkers_arena->committed_end - thinkers_arena->base) + save_queue_bytes,
              reservation)
        << "what the arena committed leaves no more than the least room";

    Gate held;
    gate = &held;
    m_save_write = HeldWrite;
    save_wait_begins = OpenGate;
    snprintf(savedescription, sizeof(savedescription), "%s", "past half");
    Save(false);
    int waits = 0;
    {
        std::lock_guard<std::mutex> hold(held.lock);
        waits = held.waits;
    }
    EXPECT_EQ(waits, 0) << "the main loop never waited for the writer";
    const size_t holds = reservation - used - G_SaveRoom();
    EXPECT_GT(holds, save_queue_bytes) << "the values held whole";
    EXPECT_LE(used + holds, reservation);
    OpenGate();
    G_WaitForSaves();
    m_save_write = write;
    save_wait_begins = nullptr;
    gate = nullptr;
    const std::vector<uint8_t> file = kvtest::ReadFile(slot_);
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(file[4], 0x78) << "compressed";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

} // namespace test_save_writer
