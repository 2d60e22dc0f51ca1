// Saving and loading the world archive: the document, its text and its
// zlib image for a save (and the whole writer, with its check of the values
// it writes and the file), the inflated text, the parse, the checking pass
// and the read for a load.  Storing and restoring a rewind key frame.  On a
// level of 13 x 13 rooms with pillars (about a thousand lines) with 300
// things, and on the large generated level (41 x 41 rooms, 10,168 lines)
// with 1,500 things.  And the whole load of a saved game that holds many
// keys the loader does not know, whose time must grow with the text, not
// with the square of its keys.  And the whole load of saves whose text is
// large behind a small file (one long string, blank padding, a long thinker
// list): the time and the peak of resident memory must grow with the text,
// the peak beyond the text being what the game builds.  And a save taken
// after a burst of things that die, written and loaded whole: its size and
// times must follow the things that live, not the level's peak; beside it
// the rewind key frame stored there.  And the look through a full save
// folder (every slot of the eight pages and the auto-saves, beside a running
// copy's write) for what killed saves left, which each save makes before it
// writes.  The smoke run's large level is the small one, and its texts, keys
// and bursts are few.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/d_mode.h"
#include "core/js_json.h"
#include "core/m_filesave.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "saves/g_save.h"
#include "saves/p_rewind.h"
#include "saves/p_saveg.h"
#include "support/map_builder.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "support/tic_harness.h"
#include "world/p_lights.h"
#include "world/p_scroll.h"
#include "world/p_spec.h"

#include "bench_state.h"

namespace
{

// The large level: its rooms a side, and its things.
const int kLargeCells = kvbench::Smoke() ? 13 : 41;
const int kLargeThings = kvbench::Smoke() ? 300 : 1500;

struct Level
{
    std::unique_ptr<kvtest::TicHarness> harness;
    int lines = 0;
    int things = 0;
};

Level Populate(int cells, int things)
{
    kvbench::loaded_by = nullptr;
    Level level;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
    level.harness = std::make_unique<kvtest::TicHarness>(kvtest::GridMap("MAP01", cells, cells, 128, true));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
    for (int i = 0; i < things; ++i)
    {
        // In the cells' open corners, away from the pillars.
        const int cx = i % cells, cy = (i / cells) % cells;
        level.harness->Spawn(cx * 128 + 20 + (i / (cells * cells)) % 2 * 80, cy * 128 + 20, 1);
    }
    level.harness->RunTics(2);
    level.lines = numlines;
    level.things = things;
    return level;
}

std::vector<byte> SaveImage()
{
    json_mut_doc_t *doc = JS_NewDocument();
    P_ArchiveKeyframe(doc, JS_DocumentRoot(doc));
    size_t length = 0;
    char *text = JS_WriteDocument(doc, &length);
    JS_FreeDocument(doc);
    size_t image_length = 0;
    byte *image = G_SaveImage(text, length, &image_length);
    free(text);
    std::vector<byte> out(image, image + image_length);
    free(image);
    return out;
}

void LoadImage(const std::vector<byte> &image)
{
    const uLong length = image[0] | image[1] << 8 | image[2] << 16 | static_cast<uLong>(image[3]) << 24;
    std::string text(length, '\0');
    uLongf unpacked = length;
    uncompress(reinterpret_cast<Bytef *>(text.data()), &unpacked, image.data() + 4, image.size() - 4);
    json_t *root = JS_OpenString(text.data(), text.size());
    char error[256];
    if (!root || !P_UnArchiveKeyframe(root, error, sizeof(error)))
    {
        I_Error("bench_saves: the archive did not load");
    }
    JS_CloseOptions(-1);
}

void Save(benchmark::State &state, int cells, int things)
{
    Level level = Populate(cells, things);
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = SaveImage().size();
    }
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    state.counters["bytes"] = static_cast<double>(bytes);
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

void Load(benchmark::State &state, int cells, int things)
{
    Level level = Populate(cells, things);
    const std::vector<byte> image = SaveImage();
    for (auto _ : state)
    {
        LoadImage(image);
    }
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

void SaveAndLoad(benchmark::State &state, int cells, int things)
{
    Level level = Populate(cells, things);
    for (auto _ : state)
    {
        LoadImage(SaveImage());
    }
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

void BM_SaveAndLoadLevel(benchmark::State &state)
{
    SaveAndLoad(state, 13, 300);
}
void BM_SaveLargeLevel(benchmark::State &state)
{
    Save(state, kLargeCells, kLargeThings);
}
// The whole writer on the large level with player 1 in it: the document
// with each value held to its row as it goes in, the image and the file.
void BM_WriteSaveFileLargeLevel(benchmark::State &state)
{
    Level level = Populate(kLargeCells, kLargeThings);
    level.harness->SpawnPlayer(84, 84, 1);
    kvtest::TempDir dir;
    kvtest::SaveHooks hooks(dir.path);
    const std::string path = dir.File("kestsav0.dsg");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    for (auto _ : state)
    {
        DoSaveGame(name.data());
        G_WaitForSaves();
    }
    if (kvtest::ReadFile(path).empty())
    {
        state.SkipWithError("the save was not written");
    }
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

void BM_LoadLargeLevel(benchmark::State &state)
{
    Load(state, kLargeCells, kLargeThings);
}

// A rewind key frame of the large level: stored each interval while
// playing (at most 2 ms wanted), restored on a rewind (at most 5 ms).
void BM_StoreKeyframeLargeLevel(benchmark::State &state)
{
    Level level = Populate(kLargeCells, kLargeThings);
    for (auto _ : state)
    {
        P_FreeKeyframe(P_SaveKeyframe(0));
    }
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

void BM_RestoreKeyframeLargeLevel(benchmark::State &state)
{
    Level level = Populate(kLargeCells, kLargeThings);
    keyframe_t *frame = P_SaveKeyframe(0);
    for (auto _ : state)
    {
        P_RestoreKeyframe(frame);
    }
    P_FreeKeyframe(frame);
    state.counters["lines"] = level.lines;
    state.counters["things"] = level.things;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

// A save of the saves' fixture level, as the game writes it, with n
// distinct keys added to its root that the loader does not know; loaded
// as the load menu loads it.
void BM_LoadUnknownKeys(benchmark::State &state)
{
    const int64_t n = state.range(0);
    kvtest::SaveGame game;
    game.Save();
    std::string keys;
    for (int64_t i = 0; i < n; ++i)
    {
        keys += ",\"unknown" + std::to_string(i) + "\":0";
    }
    std::string text = game.text;
    text.insert(text.size() - 1, keys);
    const std::vector<uint8_t> file = kvtest::SaveGame::Uncompressed(text);
    for (auto _ : state)
    {
        if (game.Load(file) != 1)
        {
            state.SkipWithError("the save did not load");
            break;
        }
    }
    state.counters["keys"] = static_cast<double>(n);
    state.counters["bytes"] = static_cast<double>(file.size());
    state.SetComplexityN(n);
}

// The resident set's high-water mark is reset to what is resident now.
void ResetResidentPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes.
size_t ResidentBytes(const char *field)
{
    size_t kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof(line), f))
        {
            if (std::strncmp(line, field, n) == 0)
            {
                kb = std::strtoull(line + n, nullptr, 10);
                break;
            }
        }
        std::fclose(f);
    }
    return kb * 1024;
}

constexpr size_t MB = 1000000;

// Loads, as the load menu does, the compressed save of the fixture level
// whose text make gives the bytes asked for (state.range(0) MB); counts the
// text, its loading rate, the peak of resident memory during the load
// beyond what was resident before it, in all and per byte of text, and
// whether it loaded (a save that must load and does not is an error).
void LoadLargeText(benchmark::State &state, std::string (*make)(const std::string &text, size_t bytes), bool must_load)
{
    kvbench::loaded_by = nullptr;
    kvtest::SaveGame game;
    game.Save();
    size_t text_bytes = 0;
    std::vector<uint8_t> file;
    {
        const std::string text = make(game.text, static_cast<size_t>(state.range(0)) * MB);
        text_bytes = text.size();
        file = kvtest::SaveGame::Compressed(text);
    }
    size_t peak = 0;
    int loaded = -1;
    for (auto _ : state)
    {
        const size_t before = ResidentBytes("VmRSS:");
        ResetResidentPeak();
        loaded = game.Load(file);
        const size_t high = ResidentBytes("VmHWM:");
        peak = std::max(peak, high > before ? high - before : 0);
    }
    if (must_load && loaded != 1)
    {
        state.SkipWithError("the save did not load");
    }
    state.counters["loaded"] = loaded;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text_bytes));
    state.counters["file_MB"] = static_cast<double>(file.size()) / MB;
    state.counters["text_MB"] = static_cast<double>(text_bytes) / MB;
    state.counters["peak_MB"] = static_cast<double>(peak) / MB;
    state.counters["peak_per_text"] = static_cast<double>(peak) / static_cast<double>(text_bytes);
    state.SetComplexityN(static_cast<int64_t>(text_bytes));
}

// One string of that many bytes: the save's description.
void BM_LoadLongString(benchmark::State &state)
{
    LoadLargeText(
        state,
        [](const std::string &text, size_t bytes) {
            const std::string key = "\"savedescription\":\"";
            std::string out = text;
            out.insert(out.find(key) + key.size(), bytes, 'x');
            return out;
        },
        false);
}

// That many blanks between two members of the root.  Loads.
void BM_LoadBlankPadding(benchmark::State &state)
{
    LoadLargeText(
        state,
        [](const std::string &text, size_t bytes) {
            std::string out = text;
            out.insert(out.find(',') + 1, bytes, ' ');
            return out;
        },
        true);
}

// A thinker list of that many bytes of friction records.  Loads.
void BM_LoadLongThinkerList(benchmark::State &state)
{
    LoadLargeText(
        state,
        [](const std::string &text, size_t bytes) { return kvtest::SaveGame::WithFrictionRecords(text, bytes / 135); },
        true);
}

// The fixture level with `live` more things standing in its start room and
// `burst` things spawned there at once and removed: freed with their
// touching-sector nodes as the next tics run, so that the level's arenas
// keep the burst's peak.  The peak is counted in blocks of the thinkers'
// arena.
void PlayBurst(kvtest::SaveGame &game, benchmark::State &state)
{
    const int live = static_cast<int>(state.range(0)), burst = static_cast<int>(state.range(1));
    for (int i = 0; i < live; ++i)
    {
        game.level->Spawn(16 + (i * 11) % 224, 16 + (i * 7) % 96, 1);
    }
    std::vector<mobj_t *> things;
    things.reserve(static_cast<size_t>(burst));
    for (int i = 0; i < burst; ++i)
    {
        things.push_back(game.level->Spawn(16 + (i * 37) % 224, 16 + (i * 53) % 96, 1));
    }
    for (mobj_t *mo : things)
    {
        P_RemoveMobj(mo);
    }
    game.level->RunTics(3);
    state.counters["live"] = live;
    state.counters["peak_blocks"] = M_ArenaBlockCount(thinkers_arena);
}

// The whole writer: the document, its text, the image and the file.
void BM_SaveAfterBurst(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::SaveGame game;
    PlayBurst(game, state);
    std::vector<char> name(game.path.begin(), game.path.end());
    name.push_back('\0');
    for (auto _ : state)
    {
        DoSaveGame(name.data());
        G_WaitForSaves();
    }
    const std::vector<uint8_t> file = kvtest::ReadFile(game.path);
    if (file.empty())
    {
        state.SkipWithError("the save was not written");
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
    uint32_t text_bytes = 0;
    for (size_t i = 0; i < 4 && i < file.size(); ++i)
    {
        text_bytes |= static_cast<uint32_t>(file[i]) << (8 * i);
    }
    state.counters["text_bytes"] = text_bytes;
}

// The whole load of that save, as the load menu asks for it.
void BM_LoadAfterBurst(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::SaveGame game;
    PlayBurst(game, state);
    game.Save();
    for (auto _ : state)
    {
        if (game.Load(game.file) != 1)
        {
            state.SkipWithError("the save did not load");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(game.file.size());
    state.counters["text_bytes"] = static_cast<double>(game.text.size());
    state.counters["loaded_blocks"] = M_ArenaBlockCount(thinkers_arena);
}

// A rewind key frame stored there: it copies the arenas as they are.
void BM_StoreKeyframeAfterBurst(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvtest::SaveGame game;
    PlayBurst(game, state);
    for (auto _ : state)
    {
        P_FreeKeyframe(P_SaveKeyframe(0));
    }
    state.counters["arena_bytes"] = static_cast<double>(thinkers_arena->cursor - thinkers_arena->base);
}

// An autosave of a crowd: the level of 41 x 41 rooms with `things` idle
// things, player 1 and sixteen thinkers of every other kind (lights of
// each kind, wall scrollers, winds, icy floors, lifts, crushers in stasis,
// doors, floors and elevators on their way), saved as the periodic
// autosave is (no thumbnail) and as the program saves it: autosaves come
// seconds apart, so between two of the row's saves the level plays on for
// a second (every thing and mover thinks, the caches hold the game, not
// the save), and the heap's free memory goes back to the system (more than
// the program's allocator gives back by itself): only what the program
// keeps for the next save (core/m_committed.h) is there for it.
// The stall is the time the save holds the main loop (its document built
// and handed to the writer's thread), the mean and the median of the
// row's saves, and that of the level's first save, which finds no memory
// kept; with the minor page faults the main loop took during a save (the
// most of the saves after the first).  The write, the time until the file
// is whole on disk.  Where the time goes, each piece timed on its own once:
// the world archive's document, its text written whole, the text
// compressed and the file written and synced.  Then the peak of resident
// memory a save adds (the document, the image) in all and per thing, the
// most the program held while saving, and the whole load of the file it
// wrote, as the load menu asks for it.
std::unique_ptr<kvtest::TicHarness> *crowd_level;

std::unique_ptr<kvtest::TicHarness> CrowdLevel()
{
    P_ClearActiveCeilings();
    P_ClearActivePlats();
    auto harness = std::make_unique<kvtest::TicHarness>(kvtest::GridMap("MAP01", 41, 41, 128, true));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
    return harness;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The periodic autosave's slot in a row's folder: the save hooks pointed
// there, and the slot's file name as DoSaveGame takes it.
struct AutosaveSlot
{
    kvtest::SaveHooks hooks;
    std::string path;
    std::vector<char> name;
    explicit AutosaveSlot(const kvtest::TempDir &dir)
        : hooks(dir.path), path(dir.File("autosav1.dsg")), name(path.begin(), path.end())
    {
        name.push_back('\0');
        frame_hooks.saving_periodic_autosave = []() { return 1; };
        frame_hooks.save_finished = []() {};
    }
};

// What the autosaves of a row's iterations took: the time each held the
// main loop (the iteration's time; in all, the median and the first's)
// and until its file was whole, the main loop's minor page faults during
// the first and the most during a later one, the most resident memory rose
// during one, and the most the program held.
struct AutosaveTimes
{
    double stall = 0, written = 0, first_stall = 0;
    std::vector<double> stalls;
    long first_faults = 0, most_faults = 0;
    size_t peak = 0, most_held = 0;
    double MedianStall() const
    {
        std::vector<double> sorted = stalls;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Autosaves between which the program plays on (between, outside the
// timed part); the first is the level's first.
AutosaveTimes TimeAutosaves(benchmark::State &state, char *name, void (*between)(void))
{
    AutosaveTimes times;
    bool first = true;
    for (auto _ : state)
    {
        if (!first)
        {
            between();
        }
        const size_t before = ResidentBytes("VmRSS:");
        ResetResidentPeak();
        const long faults = ThreadFaults();
        const auto start = std::chrono::steady_clock::now();
        DoSaveGame(name);
        const double took = Seconds(start);
        const long made = ThreadFaults() - faults;
        G_WaitForSaves();
        // What the program gives back after a save (the heap's free top).
        malloc_trim(0);
        if (first)
        {
            times.first_stall = took;
            times.first_faults = made;
        }
        else
        {
            times.most_faults = std::max(times.most_faults, made);
        }
        first = false;
        times.written += Seconds(start);
        const size_t high = ResidentBytes("VmHWM:");
        times.peak = std::max(times.peak, high > before ? high - before : 0);
        times.most_held = std::max(times.most_held, high);
        times.stall += took;
        times.stalls.push_back(took);
        state.SetIterationTime(took);
    }
    return times;
}

// The level's sectors from 1 on are tagged 1, 2, ... for the movers, and
// the tags' chains built as a level's load builds them.
void TagSectors(int count)
{
    for (int i = 1; i <= count && i < numsectors; ++i)
    {
        sectors[i].tag = static_cast<int16_t>(i);
    }
    kvtest::BuildTagChains();
}

// A line that names the sectors of a tag.
line_t Tagged(int tag)
{
    line_t line = lines[0];
    line.tag = static_cast<int16_t>(tag);
    return line;
}

constexpr int PER_KIND = 16;

// Sets the movers that end on their way again (doors, floors, elevators):
// a mover still on its way keeps going.
void MoveAgain()
{
    for (int i = 0; i < PER_KIND; ++i)
    {
        line_t door = Tagged(3 * PER_KIND + 1 + i), floor = Tagged(4 * PER_KIND + 1 + i),
               elevator = Tagged(5 * PER_KIND + 1 + i);
        EV_DoDoor(&door, DOOR_NORMAL);
        EV_DoFloor(&floor, FLOOR_RAISE_512);
        EV_DoElevator(&elevator, ELEV_DOWN);
    }
}

// PER_KIND thinkers of every other kind than things, each mover on a
// sector of its own: lights of each kind, wall scrollers, winds and icy
// floors, lifts running for ever, crushers in stasis, and doors, floors
// and elevators on their way.
void AddEveryKind()
{
    kvtest::ClearLevelLists();
    TagSectors(6 * PER_KIND);
    for (int i = 0; i < PER_KIND; ++i)
    {
        sector_t *sector = &sectors[(7 * PER_KIND + 4 * i) % numsectors];
        P_SpawnLightFlash(sector);
        P_SpawnStrobeFlash(sector + 1, SLOWDARK, 0);
        P_SpawnGlowingLight(sector + 2);
        P_SpawnFireFlicker(sector + 3);
        Add_Scroller(FRACUNIT, 0, -1, lines[4 * i].sidenum[0], 0);
        pusher_t *wind = kvtest::AddThinker<pusher_t>(T_PusherAdapter);
        wind->type = 2;
        wind->x_mag = 1;
        wind->magnitude = 1;
        wind->affectee = static_cast<int>(sector - sectors);
        friction_t *ice = kvtest::AddThinker<friction_t>(T_FrictionAdapter);
        ice->friction = 0xF900;
        ice->movefactor = 0x400;
        ice->affectee = static_cast<int>(sector - sectors) + 1;
        line_t lift = Tagged(1 + i), crusher = Tagged(PER_KIND + 1 + i);
        EV_DoPlat(&lift, PLAT_PERPETUAL_RAISE, 0);
        EV_DoCeiling(&crusher, CEIL_CRUSH_AND_RAISE);
        EV_CeilingCrushStop(&crusher);
    }
    MoveAgain();
}

// What the program does between two autosaves: it plays a second.
kvtest::TicHarness *playing;
void PlayASecond()
{
    MoveAgain();
    playing->RunTics(35);
}

void BM_AutosaveCrowd(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    const int things = static_cast<int>(state.range(0));
    // The level is MAP01 of a game of levels without episodes.
    kvbench::KeepGlobals keep(gamemode, gameepisode, gamemap);
    gamemode = GAMEMODE_COMMERCIAL;
    gameepisode = 1;
    gamemap = 1;
    Level level = Populate(41, things);
    level.harness->SpawnPlayer(84, 84, 1);
    AddEveryKind();
    playing = level.harness.get();
    // The worker pool the program starts with.
    struct Pool
    {
        const bool started = num_threads == 1;
        Pool()
        {
            if (started)
            {
                I_InitThreading();
            }
        }
        ~Pool()
        {
            if (started)
            {
                I_ShutdownThreading();
            }
        }
    } pool;
    kvtest::TempDir dir;
    AutosaveSlot slot(dir);
    const std::string &path = slot.path;
    std::vector<char> &name = slot.name;
    ResetResidentPeak();
    const AutosaveTimes times = TimeAutosaves(state, name.data(), PlayASecond);
    const double stall = times.stall, written = times.written;
    const size_t peak = times.peak;
    // The most the program held while it saved.
    const size_t resident = ResidentBytes("VmHWM:");
    const std::vector<uint8_t> file = kvtest::ReadFile(path);
    if (file.empty())
    {
        state.SkipWithError("the save was not written");
        return;
    }

    // The pieces, once each.
    auto start = std::chrono::steady_clock::now();
    json_mut_doc_t *doc = JS_NewDocument();
    P_ArchiveKeyframe(doc, JS_DocumentRoot(doc));
    const double build = Seconds(start);
    start = std::chrono::steady_clock::now();
    size_t length = 0;
    char *text = JS_WriteDocument(doc, &length);
    const double write = Seconds(start);
    JS_FreeDocument(doc);
    start = std::chrono::steady_clock::now();
    size_t image_length = 0;
    byte *image = G_SaveImage(text, length, &image_length);
    const double compress = Seconds(start);
    free(text);
    start = std::chrono::steady_clock::now();
    M_SaveFile(dir.File("pieces.dsg").c_str(), image, image_length);
    const double sync = Seconds(start);
    free(image);

    // The whole load; starting the saved level loads the map afresh.
    crowd_level = &level.harness;
    frame_hooks_t kept = frame_hooks;
    frame_hooks.init_new = [](int, int, int) {
        crowd_level->reset();
        *crowd_level = CrowdLevel();
        playeringame[0] = 1;
    };
    frame_hooks.set_music_cheat = [](int) {};
    start = std::chrono::steady_clock::now();
    G_LoadGame(path.c_str(), 0, 0);
    const int loaded = DoLoadGame(0);
    const double load = Seconds(start);
    frame_hooks = kept;
    gameaction = GAMEACTION_NONE;
    menuactive = 0;
    messageString = nullptr;
    if (loaded != 1)
    {
        state.SkipWithError("the save did not load");
    }

    const double n = static_cast<double>(state.iterations());
    state.counters["things"] = things;
    state.counters["stall_ms"] = 1000 * stall / n;
    state.counters["stall_median_ms"] = 1000 * times.MedianStall();
    state.counters["first_stall_ms"] = 1000 * times.first_stall;
    state.counters["first_faults"] = static_cast<double>(times.first_faults);
    state.counters["later_faults"] = static_cast<double>(times.most_faults);
    state.counters["written_ms"] = 1000 * written / n;
    state.counters["archive_ms"] = 1000 * build;
    state.counters["text_ms"] = 1000 * write;
    state.counters["zlib_ms"] = 1000 * compress;
    state.counters["file_ms"] = 1000 * sync;
    state.counters["load_ms"] = 1000 * load;
    state.counters["text_MB"] = static_cast<double>(length) / MB;
    state.counters["file_MB"] = static_cast<double>(file.size()) / MB;
    state.counters["peak_MB"] = static_cast<double>(peak) / MB;
    state.counters["peak_per_thing"] = static_cast<double>(peak) / things;
    state.counters["resident_MB"] = static_cast<double>(resident) / MB;
    state.counters["threads"] = static_cast<double>(num_threads);
    kvtest::ClearLevelLists();
}

// 10,000, 50,000, 150,000, 200,000 and 285,000 things (past half the thing
// arena), and nine tenths of what the arena holds; a few hundred in the
// smoke run.
void CrowdSizes(benchmark::internal::Benchmark *b)
{
    if (kvbench::Smoke())
    {
        b->Arg(300);
    }
    else
    {
        for (int64_t things : {int64_t{10000}, int64_t{50000}, int64_t{150000}, int64_t{200000}, int64_t{285000},
                               P_ThingArenaBlocks() * 9 / 10})
        {
            b->Arg(things);
        }
    }
    b->ArgNames({"things"})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

// The writes of an autosave, the twentieth raising a quit's flag, and when.
std::atomic<std::chrono::steady_clock::time_point> quit_raised_at;
std::atomic<int> writes_seen;

ssize_t QuittingWrite(int fd, const void *data, size_t length)
{
    if (++writes_seen == 20)
    {
        quit_raised_at = std::chrono::steady_clock::now();
        __atomic_store_n(&i_quit_signalled, 1, __ATOMIC_RELAXED);
    }
    return write(fd, data, length);
}

// An autosave of a full thing arena: a small level whose arena is filled
// with light thinkers (fire flickers, the smallest thinker a level starts,
// several million of them), saved as the periodic autosave is, the level
// playing a second between two saves as the crowd's does.  The program
// holds the world and what the save adds beside it: the peak of
// resident memory the save adds, the most the program held (world
// included), the time the save holds the main loop and the time until the
// file is whole; the file's size; and the time a quit signalled while the
// writer writes the next autosave takes to end it (the slot keeping its
// file).  The smoke run fills a few tens of thousands.
void BM_AutosaveFullArena(benchmark::State &state)
{
    kvbench::loaded_by = nullptr;
    kvbench::KeepGlobals keep(gamemode, gameepisode, gamemap);
    gamemode = GAMEMODE_COMMERCIAL;
    gameepisode = 1;
    gamemap = 1;
    Level level = Populate(13, 10);
    level.harness->SpawnPlayer(84, 84, 1);
    int64_t lights = 0;
    const int64_t most = kvbench::Smoke() ? 20000 : INT64_MAX;
    while (lights < most && P_ThingRoomLeft(sizeof(fireflicker_t)))
    {
        P_SpawnFireFlicker(&sectors[lights % numsectors]);
        ++lights;
    }
    kvtest::TempDir dir;
    AutosaveSlot slot(dir);
    const std::string &path = slot.path;
    std::vector<char> &name = slot.name;
    const size_t world = ResidentBytes("VmRSS:");
    playing = level.harness.get();
    const AutosaveTimes times = TimeAutosaves(state, name.data(), PlayASecond);
    const double stall = times.stall, written = times.written;
    const size_t peak = times.peak, most_held = times.most_held;
    const std::vector<uint8_t> file = kvtest::ReadFile(path);
    if (file.empty())
    {
        state.SkipWithError("the save was not written");
        return;
    }
    // A quit signalled while the writer writes the next autosave (at its
    // twentieth write): the time until no save is under way, and whether
    // the slot kept its file.
    quit_raised_at = std::chrono::steady_clock::time_point{};
    writes_seen = 0;
    m_save_write = QuittingWrite;
    DoSaveGame(name.data(), false);
    G_WaitForSaves();
    const double quit_ms = quit_raised_at.load() == std::chrono::steady_clock::time_point{}
                               ? -1
                               : 1000 * Seconds(quit_raised_at.load());
    m_save_write = write;
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    if (kvtest::ReadFile(path) != file)
    {
        state.SkipWithError("a quit left the slot changed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["quit_ms"] = quit_ms;
    state.counters["lights"] = static_cast<double>(lights);
    state.counters["stall_ms"] = 1000 * stall / n;
    state.counters["stall_median_ms"] = 1000 * times.MedianStall();
    state.counters["written_ms"] = 1000 * written / n;
    state.counters["file_MB"] = static_cast<double>(file.size()) / MB;
    state.counters["world_MB"] = static_cast<double>(world) / MB;
    state.counters["peak_MB"] = static_cast<double>(peak) / MB;
    state.counters["resident_MB"] = static_cast<double>(most_held) / MB;
    P_ClearActiveCeilings();
    P_ClearActivePlats();
}

// The things that live and those of the burst: 160, 1,600 and 16,000 (as
// many as things that spawn things from tic to tic level off at) against
// no burst, one of 10,000 and one of 100,000 (160 against none and 1,000
// in the smoke run).
void BurstSizes(benchmark::internal::Benchmark *b)
{
    if (kvbench::Smoke())
    {
        for (int burst : {0, 1000})
        {
            b->Args({160, burst});
        }
    }
    else
    {
        for (int live : {160, 1600, 16000})
        {
            for (int burst : {0, 10000, 100000})
            {
                b->Args({live, burst});
            }
        }
    }
    b->ArgNames({"live", "burst"})->Unit(benchmark::kMillisecond);
}

// The look for leftovers before a save, in a folder of 88 saves and the
// file of another running copy's save of the same slot under way (kept).
void BM_SweepFullSaveFolder(benchmark::State &state)
{
    kvtest::TempDir dir;
    const std::vector<uint8_t> save(1024, 1);
    for (int slot = 0; slot < 80; ++slot)
    {
        kvtest::WriteFile(dir.File("kestsav" + std::to_string(slot) + ".dsg"), save);
    }
    for (int n = 1; n <= 7; ++n)
    {
        kvtest::WriteFile(dir.File("autosav" + std::to_string(n) + ".dsg"), save);
    }
    kvtest::WriteFile(dir.File("autosave.dsg"), save);
    kvtest::WriteFile(dir.File("kestsav0.dsg.tmp" + std::to_string(getppid()) + "-1"), save);
    const std::string path = dir.File("kestsav0.dsg");
    int removed = 0;
    for (auto _ : state)
    {
        removed += M_RemoveLeftTemporaries(path.c_str());
    }
    if (removed != 0)
    {
        state.SkipWithError("a running write's file was removed");
    }
    state.counters["files"] = 89;
}

// The sizes of the texts, in MB.  The smoke run checks that the
// benchmarks run, not their numbers.
void TextSizes(benchmark::internal::Benchmark *b)
{
    for (int mb : kvbench::Smoke() ? std::vector<int>{1, 2} : std::vector<int>{25, 50, 100, 250})
    {
        b->Arg(mb);
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);
}

BENCHMARK(BM_SaveAndLoadLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLargeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSaveFileLargeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreKeyframeLargeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreKeyframeLargeLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnknownKeys)
    ->Arg(kvbench::Smoke() ? 1000 : 10000)
    ->Arg(kvbench::Smoke() ? 10000 : 100000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadLongString)->Apply(TextSizes);
BENCHMARK(BM_LoadBlankPadding)->Apply(TextSizes);
BENCHMARK(BM_LoadLongThinkerList)->Apply(TextSizes);
BENCHMARK(BM_AutosaveCrowd)->Apply(CrowdSizes);
BENCHMARK(BM_AutosaveFullArena)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_SaveAfterBurst)->Apply(BurstSizes);
BENCHMARK(BM_LoadAfterBurst)->Apply(BurstSizes);
BENCHMARK(BM_StoreKeyframeAfterBurst)->Apply(BurstSizes);
BENCHMARK(BM_SweepFullSaveFolder)->Unit(benchmark::kMicrosecond);

} // namespace
