// Add-on intermission backgrounds: what the reader keeps, drops and
// refuses (with its messages), which layers and animations each condition
// shows on the leaving and the entering screen, how long each kind of frame
// lasts (random starts, zero and sub-tic durations, endless frames), the
// background drawn instead of the map or in place of a refused definition,
// the definitions' music, and the commercial edition's entering screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/s_music.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "screens/wi_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "support/interlevel_builder.h"
#include "support/sbardef_builder.h"
#include "support/wi_world.h"
#include "support/kept_value.h"
#include "world/g_umapinfo.h"

namespace test_wi_interlevel
{

namespace
{

using kvtest::InterlevelFrame;
using kvtest::InterlevelLayer;
using kvtest::InterlevelLump;
using kvtest::IntermissionWorld;
using kvtest::Lump;

// Palette indices that fill the test pictures: 240 the background, 241 ILFRM0 and 242 ILFRM1. As
// they differ, one pixel read back from the screen tells which picture was drawn there, so a new
// picture needs an index of its own.
constexpr int BACK_COLOR = 240;
constexpr int FRAME_COLOR = 241;

// Wraps a frame list in a complete definition with one layer and one animation at (10, 20). It has
// no conditions, so the animation is shown on either screen and its state is anim_states[0], the
// one FrameTrace reads.
std::string One(const std::string &frames)
{
    return InterlevelLump("D_ILMUS", "ILBACK", "[" + InterlevelLayer(10, 20, frames) + "]");
}

std::vector<Lump> Pictures(void)
{
    return {{"ILBACK", kvtest::SolidPicture(320, 200, BACK_COLOR)},
            {"ILFRM0", kvtest::SolidPicture(8, 8, FRAME_COLOR)},
            {"ILFRM1", kvtest::SolidPicture(8, 8, FRAME_COLOR + 1)},
            {"D_ILMUS", kvtest::Bytes("not music")}};
}

// A world whose data holds the named definition texts and the pictures.
struct World : IntermissionWorld
{
    explicit World(const std::vector<std::pair<std::string, std::string>> &lumps) : IntermissionWorld(Lumps(lumps))
    {
    }
    static std::vector<Lump> Lumps(const std::vector<std::pair<std::string, std::string>> &lumps)
    {
        std::vector<Lump> all = Pictures();
        for (const auto &[name, text] : lumps)
        {
            all.push_back({name, kvtest::Bytes(text)});
        }
        return all;
    }
};

// The intermission started with the leaving screen's lump (and the
// entering screen's when given).
void Begin(mapinfo_t *last, mapinfo_t *next, const char *exitanim, const char *enteranim = "")
{
    std::snprintf(last->exitanim, sizeof(last->exitanim), "%s", exitanim);
    std::snprintf(next->enteranim, sizeof(next->enteranim), "%s", enteranim);
    // The record keeps bare pointers, so the caller's two mapinfo_t must live for as long as the
    // intermission is ticked or drawn. They have to be set before WI_BeginIntermission, which is
    // handed the record.
    wminfo.last_mapinfo = last;
    wminfo.next_mapinfo = next;
    WI_BeginIntermission(&wminfo);
}

// The frame shown in each of n tics of the first animation.
std::vector<int> FrameTrace(int n)
{
    std::vector<int> trace;
    for (int i = 0; i < n; i++)
    {
        WI_updateAnimatedBack();
        trace.push_back(wi.animation->anim_states[0].frame_index);
    }
    return trace;
}

// Lengths of the runs of equal values.
std::vector<int> Runs(const std::vector<int> &trace)
{
    std::vector<int> runs;
    for (size_t i = 0; i < trace.size(); i++)
    {
        // A run opens at the first entry and at each change, so back() has an element to count in.
        // The trace 0 0 1 1 1 0 gives 2 3 1: coming back to an earlier frame opens a new run. An
        // empty trace gives no runs.
        if (i == 0 || trace[i] != trace[i - 1])
        {
            runs.push_back(0);
        }
        runs.back()++;
    }
    return runs;
}

} // namespace

TEST(InterlevelReader, KeepsDropsAndRefuses)
{
    const std::string fixed = InterlevelFrame("ILFRM0", 2, 0.5, 0);
    // M and B name no lump added here, yet ILNOX and ILCONDS are expected to be read without a
    // message: reading a definition does not look its music and background up. ILNONE, in the
    // table below, is not added and stands for a missing lump.
    World world({
        {"ILSAMPLE", kvtest::SampleInterlevel()},
        {"ILTRUNC", One("[" + fixed + R"(, {"image": "ILFRM1", "type": 2, "duration": 1}, )" + fixed + "]")},
        {"ILNOX", InterlevelLump("M", "B", R"([{"anims": [{"y": 1, "frames": [)" + fixed +
                                               R"(]}, {"x": 1.5, "y": 7, "frames": "none"}]}])")},
        {"ILCONDS", InterlevelLump("M", "B", "[" + InterlevelLayer(1, 2, "[]",
                                                                   R"([{"condition": 2}, {"condition": "2", "param": 1},
                                                                       {"condition": 2, "param": 3}])") + "]")},
        {"ILVERS", kvtest::JsonLump("interlevel", "1.0.1", R"({"music": "M", "backgroundimage": "B"})")},
        {"ILTYPE", kvtest::JsonLump("finale", "1.0.0", R"({"music": "M", "backgroundimage": "B"})")},
        {"ILNODATA", R"({"type": "interlevel", "version": "1.0.0"})"},
        {"ILMUSIC", kvtest::JsonLump("interlevel", "1.0.0", R"({"music": 5, "backgroundimage": "B"})")},
        {"ILLAYERS", kvtest::JsonLump("interlevel", "1.0.0", R"({"backgroundimage": "B", "layers": []})")},
    });
    struct Row
    {
        const char *lump;
        bool read;
        const char *message;   // part of what is printed ("" nothing)
    } rows[] = {
        {"ILSAMPLE", true, ""},
        {"ILTRUNC", true, ""},
        {"ILNOX", true, ""},
        {"ILCONDS", true, ""},
        {"ILVERS", false, "ILVERS: max supported version 1.0.0"},
        {"ILTYPE", false, "ILTYPE: wrong type finale"},
        {"ILNODATA", false, "ILNODATA: no data"},
        {"ILMUSIC", false, ""},
        {"ILLAYERS", false, ""},
        {"ILNONE", false, ""},
    };
    for (const Row &r : rows)
    {
        testing::internal::CaptureStderr();
        interlevel_t *definition = WI_ParseInterlevel(r.lump);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(definition != nullptr, r.read) << r.lump;
        if (*r.message)
        {
            EXPECT_NE(err.find(r.message), std::string::npos) << r.lump << ": " << err;
        }
        else
        {
            EXPECT_EQ(err, "") << r.lump;
        }
        if (!definition)
        {
            continue;
        }
        const std::string name = r.lump;
        if (name == "ILSAMPLE")
        {
            EXPECT_STREQ(definition->music, "D_ILMUS");
            EXPECT_STREQ(definition->backgroundimage, "ILBACK");
            ASSERT_EQ(array_size(definition->layers), 2);
            const interlevel_anim_t *anim = &definition->layers[0].anims[0];
            ASSERT_EQ(array_size(anim->frames), 2);
            // Durations are seconds times 35 tics, cut to a whole number: 0.5 gives 17.5 and so
            // 17, 0.2 gives 7, and 1.5 gives 52.5 and so 52.
            EXPECT_EQ(anim->frames[0].duration, 17);   // 0.5 s
            EXPECT_EQ(anim->frames[1].duration, 7);    // 0.2 s
            EXPECT_EQ(anim->frames[1].maxduration, 52); // 1.5 s
            EXPECT_EQ(array_size(definition->layers[1].conditions), 2);
        }
        else if (name == "ILTRUNC")
        {
            // The second frame lacks "maxduration": it and the rest go.
            EXPECT_EQ(array_size(definition->layers[0].anims[0].frames), 1);
        }
        else if (name == "ILNOX")
        {
            // Without "x" the animation goes; a real "x" reads as 0.
            ASSERT_EQ(array_size(definition->layers[0].anims), 1);
            // The y of 7 shows that it is the second animation that stayed. Its frames entry is a
            // string and not an array, which leaves the list null without costing the animation.
            EXPECT_EQ(definition->layers[0].anims[0].x, 0);
            EXPECT_EQ(definition->layers[0].anims[0].y, 7);
            EXPECT_EQ(definition->layers[0].anims[0].frames, nullptr);
        }
        else if (name == "ILCONDS")
        {
            // The first condition has no param and the second gives its number as a string, so
            // both are dropped. The param of 3 proves that the one left is the third.
            const interlevel_condition_t *conditions = definition->layers[0].anims[0].conditions;
            ASSERT_EQ(array_size(conditions), 1);
            EXPECT_EQ(conditions[0].param, 3);
        }
        WI_FreeInterlevel(definition);
    }
}

// Every row becomes a layer whose animation has the row's number as its x. After the conditions
// are applied, the x values left in anim_states tell which rows passed, for the leaving and then
// for the entering screen.
TEST(InterlevelConditions, LayersByScreenMapVisitsAndSecrets)
{
    // The finished level is map 5 of episode 1, the next map 6, which is a
    // secret exit's target; maps 2 and 5 are visited.
    struct Row
    {
        int condition, param;
        // Traced for condition 1: map 5 is above 4 but not above 5, while map 6 is above both, so
        // {1, 5} shows only on the entering screen. Condition 2 wants the param's map itself, 3 a
        // visit to it. The numbers 12 and -1 are let through and hide nothing.
        bool leaving, entering;
    } rows[] = {
        {1, 4, true, true},   {1, 5, false, true}, {2, 5, true, false},  {2, 6, false, true},
        {3, 2, true, true},   {3, 7, false, false}, {4, 0, true, false}, {5, 0, false, false},
        {6, 0, true, false},  {7, 0, false, true}, {12, 0, true, true},  {-1, 0, true, true},
        {0, 9, true, true},
    };
    std::string layers = "[";
    int index = 0;
    for (const Row &r : rows)
    {
        layers += (index ? ", " : "") + InterlevelLayer(index, 0, "[" + InterlevelFrame("ILFRM0", 2, 1, 0) + "]", "",
                                                        "[{\"condition\": " + std::to_string(r.condition) +
                                                            ", \"param\": " + std::to_string(r.param) + "}]");
        index++;
    }
    layers += "]";
    World world({{"ILCOND", InterlevelLump("D_ILMUS", "ILBACK", layers)}});
    array_push(players[0].visitedlevels, level_t{1, 2});
    array_push(players[0].visitedlevels, level_t{1, 5});
    array_push(secretlevels, secretlevel_t{1, 6});
    // Levels are counted from 0 in the record but from 1 in the definitions and the visited list:
    // last 4 is map 5 and next 5 is map 6.
    wminfo.last = 4;
    wminfo.next = 5;
    mapinfo_t last{}, next{};
    Begin(&last, &next, "ILCOND", "ILCOND");

    for (const bool entering : {false, true})
    {
        wi.state = entering ? STAGE_NEXT_LOCATION : STAGE_STATS;
        WI_initAnimatedBack(!entering);
        std::vector<bool> shown(std::size(rows), false);
        for (int i = 0; i < array_size(wi.animation->anim_states); i++)
        {
            shown[size_t(wi.animation->anim_states[i].x)] = true;
        }
        for (size_t i = 0; i < std::size(rows); i++)
        {
            EXPECT_EQ(shown[i], entering ? rows[i].entering : rows[i].leaving)
                << "condition " << rows[i].condition << " param " << rows[i].param << " entering " << entering;
        }
    }
    // With the secret exit taken.
    wminfo.didsecret = 1;
    wi.state = STAGE_STATS;
    // The layers are chosen inside this call, so a change of the record only shows after calling
    // it again. The x of 7 looked for below is the row {5, 0}, which neither screen showed before.
    WI_initAnimatedBack(1);
    bool secret_shown = false;
    for (int i = 0; i < array_size(wi.animation->anim_states); i++)
    {
        secret_shown |= wi.animation->anim_states[i].x == 7;
    }
    EXPECT_TRUE(secret_shown);
    // Both arrays hang on globals that outlive the test; left filled, they would count as visited
    // maps and secret levels in a later one.
    array_free(players[0].visitedlevels);
    array_free(secretlevels);
}

TEST(InterlevelTiming, HowLongEachKindOfFrameLasts)
{
    const std::string fixed1 = InterlevelFrame("ILFRM1", 2, 1, 0);
    struct Row
    {
        std::string frames;
        // rng_override makes each random draw return this byte. For a random start of 70 tics, 0
        // gives 0, raised to 1; 69 stays 69; 255 % 70 gives 45. For the range of 35 to 70 tics, 50
        // is used as it is and 10 is raised to 35, on both passes.
        int r;                  // the random byte
        std::vector<int> runs;  // tics of the first frames shown
    } rows[] = {
        // A random start of 2 s lasts r % 70 tics (at least 1) the first
        // time, 70 afterwards.
        {"[" + InterlevelFrame("ILFRM0", 0x1000, 2, 0) + ", " + fixed1 + "]", 0, {1, 35, 70, 35}},
        {"[" + InterlevelFrame("ILFRM0", 0x1000, 2, 0) + ", " + fixed1 + "]", 69, {69, 35, 70, 35}},
        {"[" + InterlevelFrame("ILFRM0", 0x1000, 2, 0) + ", " + fixed1 + "]", 255, {45, 35, 70, 35}},
        // Random between 1 s and 2 s.
        {"[" + InterlevelFrame("ILFRM0", 4, 1, 2) + ", " + fixed1 + "]", 50, {50, 35, 50, 35}},
        {"[" + InterlevelFrame("ILFRM0", 4, 1, 2) + ", " + fixed1 + "]", 10, {35, 35, 35, 35}},
        // Zero, sub-tic and unknown durations last one tic each.
        {"[" + InterlevelFrame("ILFRM0", 2, 0, 0) + ", " + InterlevelFrame("ILFRM1", 2, 0, 0) + ", " +
             InterlevelFrame("ILFRM0", 0, 5, 5) + "]",
         7, {1, 1, 1, 1, 1, 1}},
        {"[" + InterlevelFrame("ILFRM0", 4, 0, 0.01) + ", " + InterlevelFrame("ILFRM1", 0x1000, 0.01, 0) + "]",
         7, {1, 1, 1, 1}},
        {"[" + InterlevelFrame("ILFRM0", 0x1000, 0, 0) + ", " + fixed1 + "]", 7, {1, 35, 1, 35}},
        // 0.5 s is 17 tics.
        {"[" + InterlevelFrame("ILFRM0", 2, 0.5, 0) + ", " + fixed1 + "]", 7, {17, 35, 17}},
    };
    std::vector<std::pair<std::string, std::string>> lumps;
    for (size_t i = 0; i < std::size(rows); i++)
    {
        lumps.push_back({"ILTIME" + std::to_string(i), One(rows[i].frames)});
    }
    lumps.push_back({"ILENDLES", One("[" + InterlevelFrame("ILFRM0", 3, 1, 0) + ", " + fixed1 + "]")});
    World world(lumps);
    for (size_t i = 0; i < std::size(rows); i++)
    {
        mapinfo_t last{}, next{};
        rng_override = rows[i].r;
        Begin(&last, &next, ("ILTIME" + std::to_string(i)).c_str());
        ASSERT_EQ(array_size(wi.animation->anim_states), 1);
        int total = 0;
        for (int run : rows[i].runs)
        {
            total += run;
        }
        // One tic more than the row's sum shows that the last run really ends. For 17, 35, 17 the
        // trace has 70 entries and the runs are 17, 35, 17, 1; resize cuts the extra one. A last
        // run too long would count 18, and missing runs would be filled with zeros, so both fail.
        std::vector<int> runs = Runs(FrameTrace(total + 1));
        runs.resize(rows[i].runs.size());
        EXPECT_EQ(runs, rows[i].runs) << i;
    }

    // A frame with the endless bit never moves on.
    mapinfo_t last{}, next{};
    Begin(&last, &next, "ILENDLES");
    // The frame's type is 3, the fixed type 2 plus the endless bit 1, so its duration of 35 tics
    // must not count: 500 tics would pass it many times over.
    const std::vector<int> trace = FrameTrace(500);
    EXPECT_EQ(trace, std::vector<int>(500, 0));
}

TEST(InterlevelDrawing, DefinedBackgroundOrTheOrdinaryOneWhenRefused)
{
    World world({{"ILSAMPLE", kvtest::SampleInterlevel()},
                 {"ILVERS", kvtest::JsonLump("interlevel", "1.0.1", R"({"music": "M", "backgroundimage": "B"})")}});
    const kvtest::Kept kept_nomusic{nomusicparm};
    nomusicparm = 1;
    {
        mapinfo_t last{}, next{};
        Begin(&last, &next, "ILSAMPLE");
        world.Tics(1);
        WI_DrawIntermission();
        EXPECT_EQ(world.Index(300, 190), BACK_COLOR);
        EXPECT_EQ(world.Index(12, 22), FRAME_COLOR);       // the first layer's frame
        EXPECT_NE(world.Index(102, 122), FRAME_COLOR + 1); // the entering-only layer
        // The built-in animations are not drawn over it.
        EXPECT_EQ(world.Index(226, 106), BACK_COLOR);
    }
    for (const char *refused : {"ILVERS", "ILNONE"})
    {
        mapinfo_t last{}, next{};
        testing::internal::CaptureStderr();
        Begin(&last, &next, refused);
        testing::internal::GetCapturedStderr();
        // A refused lump still leaves a record, only with no leaving definition in it. The two
        // checks belong together: the null definition brings the ordinary map back, and the
        // record's being there keeps the built-in animations hidden.
        ASSERT_NE(wi.animation, nullptr);
        EXPECT_EQ(wi.animation->leaving, nullptr);
        world.Tics(1);
        WI_DrawIntermission();
        EXPECT_EQ(world.Index(300, 190), kvtest::WI_MAP);
        // While the record exists the built-in animations stay hidden.
        EXPECT_EQ(world.Index(226, 106), kvtest::WI_MAP) << refused;
    }
}

TEST(InterlevelMusic, DefinitionMusicAndAMissingLump)
{
    World world({{"ILSAMPLE", kvtest::SampleInterlevel()},
                 {"ILNOMUS", InterlevelLump("D_NONE", "ILBACK", "[]")}});
    const int saved = nomusicparm;
    nomusicparm = 1;
    mapinfo_t last{}, next{};
    current_musicnum = -1;
    Begin(&last, &next, "ILSAMPLE");
    world.Tics(1);
    // Not the built-in track.
    EXPECT_EQ(current_musicnum, -1);
    // The death test runs its block in a child process, so what Begin and the tic change there is
    // not seen here and the restoring line below still runs. The missing lump ends the program
    // even though music is turned off.
    EXPECT_EXIT(
        {
            Begin(&last, &next, "ILNOMUS");
            world.Tics(1);
        },
        testing::ExitedWithCode(255), "D_NONE not found!");
    nomusicparm = saved;
}

TEST(InterlevelEntering, CommercialEditionShowsTheEnteringScreenUnlessADemoRuns)
{
    for (const int recording : {0, 1})
    {
        World world({{"ILSAMPLE", kvtest::SampleInterlevel()}});
        const int saved = nomusicparm;
        nomusicparm = 1;
        gamemode = GAMEMODE_COMMERCIAL;
        demorecording = recording;
        mapinfo_t last{}, next{};
        Begin(&last, &next, "", "ILSAMPLE");
        // The button is released for a tic after each press, as a button held down would not count
        // as a second press. The first press ends the counting, the second leaves the statistics.
        for (int i = 0; i < 2; i++)
        {
            players[0].cmd.buttons = BUTTON_ATTACK;
            world.Tics(1);
            players[0].cmd.buttons = 0;
            world.Tics(1);
        }
        EXPECT_EQ(wi.state, recording ? STAGE_NONE : STAGE_NEXT_LOCATION);
        if (!recording)
        {
            // The entering screen's layers: the first (the second needs
            // map 1 visited, and nothing is).
            EXPECT_EQ(array_size(wi.animation->anim_states), 1);
            EXPECT_STREQ(wi.animation->background, "ILBACK");
        }
        demorecording = 0;
        nomusicparm = saved;
    }
}

} // namespace test_wi_interlevel
