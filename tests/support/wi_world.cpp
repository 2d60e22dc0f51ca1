// The intermission world (see the header).
#include "support/wi_world.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/m_array.h"
#include "core/m_random.h"
#include "menus/m_menu.h"
#include "screens/hu_stuff.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/v_screen.h"

namespace kvtest
{

// Static because the hook that counts it is a plain function with no object to reach. The
// constructor sets it back to 0, so the count belongs to the latest world.
int IntermissionWorld::world_done;

namespace
{

// A glyph: one edge column, then w - 1 columns of the colour.
std::vector<uint8_t> Glyph(int w, int color)
{
    // Fills the whole glyph with the colour, then overwrites column 0 with the edge. The colon, 3
    // wide, has rows of 199, 210, 210.
    std::vector<int> pixels(size_t(w) * 8, color);
    for (int y = 0; y < 8; y++)
    {
        pixels[size_t(y) * w] = WI_EDGE;
    }
    return MakePatch(w, 8, pixels);
}

// Stands in for frame_hooks.world_done while an IntermissionWorld exists; it counts the call and
// does not go on to the saved hook.
void WorldDone(void)
{
    IntermissionWorld::world_done++;
}

} // namespace

std::vector<Lump> IntermissionLumps(bool minus)
{
    std::vector<Lump> lumps;
    char name[40];
    for (int d = 0; d < 10; d++)
    {
        std::snprintf(name, sizeof(name), "WINUM%d", d);
        lumps.push_back({name, Glyph(6, WI_DIGIT + d)});
    }
    lumps.push_back({"WICOLON", Glyph(3, WI_COLON)});
    if (minus)
    {
        lumps.push_back({"WIMINUS", Glyph(5, WI_MINUS)});
    }
    lumps.push_back({"WIPCNT", Glyph(6, WI_PERCENT)});
    lumps.push_back({"WISUCKS", Glyph(20, WI_SUCKS)});
    lumps.push_back({"WIURH0", SolidPicture(8, 8, WI_YAH, 4, 4)});
    lumps.push_back({"WIURH1", SolidPicture(8, 8, WI_YAH, 4, 4)});
    lumps.push_back({"WISPLAT", SolidPicture(8, 8, WI_SPLAT, 4, 4)});
    for (int e = 0; e < 3; e++)
    {
        std::snprintf(name, sizeof(name), "WIMAP%d", e);
        lumps.push_back({name, SolidPicture(320, 200, WI_MAP + e)});
        for (int a = 0; a < 10; a++)
        {
            for (int f = 0; f < 3; f++)
            {
                // The episode, then animation and frame as two digits each: episode 0, animation
                // 2, frame 1 is WIA00201. The colour depends on the frame alone, so frame 1 is 171
                // in every animation.
                std::snprintf(name, sizeof(name), "WIA%d%.2d%.2d", e, a, f);
                lumps.push_back({name, SolidPicture(8, 8, WI_ANIM + f)});
            }
        }
        for (int m = 0; m < 9; m++)
        {
            std::snprintf(name, sizeof(name), "WILV%d%d", e, m);
            // Level names take colours 180 to 188, just below WI_LABEL at 190.
            lumps.push_back({name, SolidPicture(100, 10, 180 + m)});
        }
    }
    lumps.push_back({"INTERPIC", SolidPicture(320, 200, WI_MAP + 3)});
    for (int m = 0; m < 32; m++)
    {
        std::snprintf(name, sizeof(name), "CWILV%2.2d", m);
        // The remainder keeps the 32 names within the same nine colours: map 31 gets 180 + 4 =
        // 184. Names nine apart therefore share a colour and cannot be told apart by it.
        lumps.push_back({name, SolidPicture(100, 10, 180 + m % 9)});
    }
    for (const char *label : {"WIF", "WIENTER", "WIOSTK", "WIOSTS", "WISCRT2", "WIOSTI", "WIFRGS", "WITIME",
                              "WIPAR", "WIKILRS", "WIVCTMS", "WIMSTT"})
    {
        lumps.push_back({label, SolidPicture(40, 10, WI_LABEL)});
    }
    for (int i = 0; i < 4; i++)
    {
        std::snprintf(name, sizeof(name), "STPB%d", i);
        lumps.push_back({name, SolidPicture(20, 20, WI_PLAYER + i)});
        // STPB counts from 0 and WIBP from 1, but both pictures of a player share a colour: STPB0
        // and WIBP1 are 193. The last player's 196 stays below WI_EDGE.
        std::snprintf(name, sizeof(name), "WIBP%d", i + 1);
        lumps.push_back({name, SolidPicture(20, 20, WI_PLAYER + i)});
    }
    return lumps;
}

// Puts the whole lump list together in one expression, because the base class needs it before the
// constructor's body runs. The extra lumps go last, which is what lets them replace pictures of
// the same name.
static std::vector<Lump> Combined(const std::vector<Lump> &extra, bool minus)
{
    std::vector<Lump> lumps = IntermissionLumps(minus);
    lumps.insert(lumps.end(), extra.begin(), extra.end());
    return lumps;
}

// SbarWorld is built first, with the combined lumps; the body then sets the game's globals for a
// single-player intermission from map index 0 to 1. It does not begin the intermission, which is
// left to the test or to Accelerate.
IntermissionWorld::IntermissionWorld(const std::vector<Lump> &extra, bool minus,
                                     const std::vector<std::string> &files, const std::string &definition)
    : SbarWorld(definition, Combined(extra, minus), files)
{
    saved_world_done = frame_hooks.world_done;
    frame_hooks.world_done = WorldDone;
    world_done = 0;
    gamemode = GAMEMODE_REGISTERED;
    // These, like gamemode and rng_override, are not saved: the destructor sets them to fixed
    // values instead of what they were before.
    deathmatch = netgame = 0;
    rng_override = 0;
    // Settings this world chooses, put back as they were when it goes.
    const std::pair<int *, int> settings[] = {
        {&demorecording, 0},        {&demoplayback, 0}, {&casual_play, 1},       {&strictmode, 0},
        {&demo_version, 221},       {&inter_entering_delay, 1}, {&alt_interpic, 0}, {&inter_ratio_stats, 0},
        {&hud_menu_shadows, 0},
    };
    for (const auto &[variable, value] : settings)
    {
        // The old value has to be read before the assignment below. List a variable only once: the
        // destructor restores in list order, so a second entry would put back the first one's
        // value.
        saved_settings.emplace_back(variable, *variable);
        *variable = value;
    }
    // Starts from an empty state, so that nothing an earlier intermission left in these globals
    // shows up in this one.
    wi = wi_state_t{};
    wi_inited = 0;

    wminfo = wminfo_t{};
    wminfo.episode = 0;
    wminfo.last = 0;
    wminfo.next = 1;
    wminfo.next_episode = 0;
    wminfo.max_kills = 10;
    wminfo.max_items = 5;
    wminfo.max_secrets = 0;
    // Times are in tics, 35 to the second: a par of 90 seconds is 3150, and the total of 200
    // seconds is 7000.
    wminfo.par_time = 90 * 35;
    wminfo.total_time = 200 * 35;
    wminfo.plyr[0] = {1, 7, 3, 0, 100 * 35, {}, 0};
    // The same totals as wminfo's max_kills, max_items and max_secrets above; change them
    // together.
    totalkills = 10;
    totalitems = 5;
    totalsecret = 0;
}

// Runs before SbarWorld's destructor, so the base world is still there while the intermission is
// taken down. WI_FreeAnimation comes first, while wi still holds the intermission's state;
// clearing wi earlier would lose it.
IntermissionWorld::~IntermissionWorld()
{
    WI_FreeAnimation();
    wi = wi_state_t{};
    wi_inited = 0;
    wi_overlay = 0;
    alt_interpic_on = 0;
    rng_override = -1;
    frame_hooks.world_done = saved_world_done;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        // Clears the buttons of all players, so that a press made by a test does not carry over
        // into the next one.
        players[i].cmd = ticcmd_t{};
        players[i].attackdown = players[i].usedown = 0;
    }
    deathmatch = netgame = 0;
    gamemode = GAMEMODE_UNDETERMINED;
    for (const auto &[variable, value] : saved_settings)
    {
        *variable = value;
    }
}

// An edge pixel arms the reader, and the first pixel after it that is not an edge names the glyph;
// the rest of the glyph is skipped. A row of 199 207 207 199 210 210 reads as "7:".
std::string IntermissionWorld::Glyphs(int y) const
{
    std::string text;
    bool pending = false;
    for (int x = 0; x < video.width; x++)
    {
        const int c = Index(x, y);
        // In a scaled frame an edge is several pixels wide. They only arm the reader again, so the
        // glyph is still read once.
        if (c == WI_EDGE)
        {
            pending = true;
            continue;
        }
        if (!pending)
        {
            continue;
        }
        // Disarmed even when the colour is none of those below, so an unknown picture after an
        // edge adds nothing to the text.
        pending = false;
        if (c >= WI_DIGIT && c < WI_DIGIT + 10)
        {
            text += char('0' + c - WI_DIGIT);
        }
        else if (c == WI_COLON)
        {
            text += ':';
        }
        else if (c == WI_MINUS)
        {
            text += '-';
        }
        else if (c == WI_PERCENT)
        {
            text += '%';
        }
        else if (c == WI_SUCKS)
        {
            text += 'S';
        }
    }
    return text;
}

void IntermissionWorld::Tics(int n)
{
    for (int i = 0; i < n; i++)
    {
        WI_TickIntermission();
    }
}

// The press needs the intermission begun first and lasts one tic. The second tic runs with the
// button up, so that a later press by the test counts as a new one.
void IntermissionWorld::Accelerate(void)
{
    WI_BeginIntermission(&wminfo);
    players[0].cmd.buttons = BUTTON_ATTACK;
    Tics(1);
    players[0].cmd.buttons = 0;
    Tics(1);
}

// Draws the page twice, with both widgets off and then with the given settings, and keeps the
// pixels that differ. A widget pixel of the same colour as the page beneath it goes unnoticed.
// Only the 8-bit frame is compared, and the two settings stay as the second draw left them.
IntermissionWorld::Changed IntermissionWorld::WidgetPixels(int time, int history)
{
    auto draw = [this](int t, int h) {
        hud_level_time = t;
        hud_command_history = h;
        // Cleared before each draw, so that pixels left by the previous one cannot hide or fake a
        // difference.
        std::fill(frame8.begin(), frame8.end(), 0);
        WI_DrawIntermission();
        // Returns a copy, which the comparison needs: the second draw overwrites frame8.
        return frame8;
    };
    const std::vector<byte> page = draw(0, 0);
    const std::vector<byte> over = draw(time, history);
    Changed changed;
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.width; x++)
        {
            // Rows are video.pitch apart, while only the first video.width pixels of each are
            // compared.
            const size_t at = size_t(y) * video.pitch + x;
            if (over[at] != page[at])
            {
                changed.pixels.emplace_back(x, y);
                changed.under.push_back(page[at]);
            }
        }
    }
    return changed;
}

// Runs the checks in turn and returns the first failure as text. Each widget is drawn alone, so
// that its pixels are known before the two sets are compared.
std::string IntermissionWorld::WidgetsProblem(const std::vector<int> &background, int time_row)
{
    const Changed time = WidgetPixels(3, 0);
    const Changed history = WidgetPixels(0, 1);
    // The history draw above switched the time off; this switches it on again, with the history
    // still at 1.
    hud_level_time = 3;
    for (const Changed *c : {&time, &history})
    {
        const char *what = c == &time ? "the time" : "the history";
        if (c->pixels.empty())
        {
            return std::string(what) + " draws nothing";
        }
        for (size_t i = 0; i < c->pixels.size(); i++)
        {
            if (std::find(background.begin(), background.end(), c->under[i]) == background.end())
            {
                return std::string(what) + " covers colour " + std::to_string(c->under[i]) + " at " +
                       std::to_string(c->pixels[i].first) + "," + std::to_string(c->pixels[i].second);
            }
        }
    }
    for (const auto &pixel : history.pixels)
    {
        if (std::find(time.pixels.begin(), time.pixels.end(), pixel) != time.pixels.end())
        {
            return "both at " + std::to_string(pixel.first) + "," + std::to_string(pixel.second);
        }
    }
    // Whole virtual pixels: the frame's scale.
    const int sx = video.width / video.base_width, sy = video.height / SCREENHEIGHT;
    // Starts at the far edges, so the minimum over the pixels gives the top left corner. The list
    // is not empty here, as that was checked above.
    int left = video.width, top = video.height;
    for (const auto &[x, y] : time.pixels)
    {
        left = std::min(left, x), top = std::min(top, y);
    }
    // Worked out in virtual pixels, then scaled to real ones; when wide_delta equals st_wide_shift
    // the corner is column 0.
    const int corner = (video.wide_delta - st_wide_shift) * sx;
    if (left != corner || (time_row >= 0 && top != time_row * sy))
    {
        return "the time starts at " + std::to_string(left) + "," + std::to_string(top) + ", not at " +
               std::to_string(corner) + "," + std::to_string(time_row * sy);
    }
    const sbe_widget_t *widget = st_cmd_elem->subtype.widget;
    const int kept = array_size(widget->lines), h = widget->font->maxheight * sy;
    int first = video.height, last = -1;
    for (const auto &pixel : history.pixels)
    {
        first = std::min(first, pixel.second), last = std::max(last, pixel.second);
    }
    // The rows drawn must reach into the last kept line without passing it. Three lines of 8 rows
    // allow a span of 17 to 24: at 16 or fewer a line is missing, and above 24 there is one too
    // many. The slack is for glyphs shorter than the font's height.
    if (kept < 1 || last - first + 1 <= (kept - 1) * h || last - first + 1 > kept * h)
    {
        return "the history keeps " + std::to_string(kept) + " lines of " + std::to_string(h) +
               " rows and draws rows " + std::to_string(first) + ".." + std::to_string(last);
    }
    return "";
}

} // namespace kvtest
