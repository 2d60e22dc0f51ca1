// A clean HUD world for the HUD tests (see the header).
#include "support/hud_fixture.h"

#include <cstring>
#include <string>

#include "core/m_array.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "screens/st_stuff.h"

// Builds a repeatable HUD out of the game's globals for one test and detaches it again afterwards.
// The constructor sets settings and game state, empties messages, chat and command history, and
// only then fills the font and links the players. Widget makes elements that the world owns, and
// Update runs one of them and returns its texts. The destructor puts back the earlier video
// values, while the settings keep what the test left until the next world sets them.
extern int hud_level_stats, hud_stats_format, hud_stats_format_map, hud_stats_kills, hud_stats_items,
    hud_stats_secrets, hud_stats_kills_map, hud_stats_items_map, hud_stats_secrets_map, hud_level_time,
    hud_player_coords, hud_widget_font, hud_power_timers, hud_power_timers_notime, hud_allow_icons,
    hud_map_announce, hud_secret_message, message_fadeout, hudcolor_titl, hudcolor_xyco, hudcolor_time_scale,
    hudcolor_total_time, hudcolor_time, hudcolor_event_timer, hudcolor_kills, hudcolor_items, hudcolor_secrets,
    hudcolor_ms_incomp, hudcolor_ms_comp, hud_command_history_size, announce_milestones, hud_hide_empty_commands,
    show_messages, show_toggle_messages, show_pickup_messages, show_obituary_messages, message_centered,
    message_colorized, message_flash, hud_msg_duration, hud_chat_duration, hud_msg_lines, hud_msg_review_lines,
    hud_msg_group, hud_msg_scrollup, sp_chat;

namespace kvtest
{

static void DefaultSettings()
{
    hud_level_stats = 0;
    hud_stats_format = 1;
    hud_stats_format_map = 0;
    hud_stats_kills = hud_stats_items = hud_stats_secrets = 1;
    hud_stats_kills_map = hud_stats_items_map = hud_stats_secrets_map = 1;
    hud_level_time = 0;
    hud_player_coords = 1;
    hud_widget_font = 1;
    hud_power_timers = 0;
    hud_power_timers_notime = 0;
    hud_allow_icons = 1;
    hud_map_announce = 0;
    hud_secret_message = 1;
    announce_milestones = 0;
    message_fadeout = 1;
    hudcolor_titl = 5;
    hudcolor_xyco = 3;
    hudcolor_time_scale = 7;
    hudcolor_total_time = 3;
    hudcolor_time = 2;
    hudcolor_event_timer = 5;
    hudcolor_kills = hudcolor_items = hudcolor_secrets = 6;
    hudcolor_ms_incomp = 2;
    hudcolor_ms_comp = 7;
    hud_command_history_size = 10;
    hud_hide_empty_commands = 1;
    show_messages = show_toggle_messages = show_pickup_messages = show_obituary_messages = 1;
    message_centered = message_colorized = message_flash = 0;
    hud_msg_duration = hud_chat_duration = 0;
    hud_msg_lines = hud_msg_review_lines = 1;
    hud_msg_group = 0;
    hud_msg_scrollup = 1;
    sp_chat = 0;
}

// Runs at both ends of a world: first to give a known state, last so that players keeps no pointer
// into the things array that goes with the world.
static void ResetGame()
{
    std::memset(players, 0, sizeof(players));
    for (int &in : playeringame)
    {
        in = 0;
    }
    playeringame[0] = 1;
    displayplayer = consoleplayer = 0;
    netgame = deathmatch = 0;
    automapactive = automapoverlay = 0;
    leveltime = totalleveltimes = 0;
    totalkills = totalitems = totalsecret = 0;
    max_kill_requirement = 0;
    strictmode = 0;
    for (int &k : key_override)
    {
        k = -1;
    }
    // Only the pointers are dropped; the patches they name are not freed here.
    stcfnt = nullptr;
    for (patch_t *&p : font_extras)
    {
        p = nullptr;
    }
}

// Drives a throwaway widget with a zeroed local player until it has no lines left, so that no
// element or player of the test takes part.
void EndAnnouncement()
{
    // The loop runs with all three settings at 1, whatever the test chose, and the saved values go
    // back after it.
    int *const gates[] = {&hud_map_announce, &hud_secret_message, &announce_milestones};
    int saved[3];
    for (int i = 0; i < 3; ++i)
    {
        saved[i] = *gates[i];
        *gates[i] = 1;
    }
    announce_string[0] = author_string[0] = '\0';
    player_t quiet{};
    sbe_widget_t widget{};
    widget.type = SBW_ANNOUNCE_LEVEL_TITLE;
    sbarelem_t elem{};
    elem.type = SBE_COMPONENT;
    elem.subtype.widget = &widget;
    // Each update counts one tic down; the count is at most a duration.
    for (int tic = 0; tic < (1 << 20); ++tic)
    {
        ST_UpdateWidget(&elem, &quiet);
        // The first update that leaves no lines ends the loop; the bound of 1,048,576 updates ends
        // it even if that never happens.
        if (array_size(widget.lines) == 0)
        {
            break;
        }
    }
    array_free(widget.lines);
    for (int i = 0; i < 3; ++i)
    {
        *gates[i] = saved[i];
    }
}

HudWorld::HudWorld(int glyph_width, int glyph_height)
{
    DefaultSettings();
    ResetGame();
    HU_FreeMessages();
    HU_ResetChat();
    HU_InitCommandHistory();
    HU_ResetCommandHistory();
    current = &hud_cmd_items[0];
    font.type = SBF_PROPORTIONAL;
    font.maxheight = glyph_height;
    font.monowidth = glyph_width;
    for (int i = 0; i < 95; ++i)
    {
        // Zeroed, so every patch field not set below reads 0. Moving the unique_ptr into glyphs_
        // does not move the block, so the pointer kept in font.characters stays valid.
        auto block = std::make_unique<uint8_t[]>(16);
        std::memset(block.get(), 0, 16);
        patch_t *p = reinterpret_cast<patch_t *>(block.get());
        p->width = static_cast<int16_t>(glyph_width);
        p->height = static_cast<int16_t>(glyph_height);
        font.characters[i] = p;
        glyphs_.push_back(std::move(block));
    }
    // Has to come after ResetGame, whose memset over players would wipe the mo links.
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        players[i].mo = &things[i];
        things[i].player = &players[i];
    }
    saved_video_ = video;
    saved_wide_shift_ = st_wide_shift;
    video.base_width = 320;
    video.wide_delta = 0;
    st_wide_shift = 0;
}

HudWorld::~HudWorld()
{
    video = saved_video_;
    st_wide_shift = saved_wide_shift_;
    for (auto &w : widgets_)
    {
        // The unique_ptr frees only the widget itself, so its lines array is freed by hand first.
        array_free(w->lines);
    }
    // The HUD remembers the widgets it updated, for a later frame (the
    // intermission's time lines): not these, which are freed here.
    for (sbarelem_t **found : {&st_time_elem, &st_cmd_elem, &st_msg_elem})
    {
        for (const auto &elem : elems_)
        {
            // Compared by address, so a pointer to an element that this world did not make is left
            // as it is.
            if (*found == elem.get())
            {
                *found = nullptr;
            }
        }
    }
    HU_FreeMessages();
    HU_ResetChat();
    HU_ResetCommandHistory();
    EndAnnouncement();
    ResetGame();
}

sbarelem_t *HudWorld::Widget(int type, int duration, bool vertical)
{
    auto widget = std::make_unique<sbe_widget_t>();
    *widget = {};
    widget->type = type;
    // Both point at the world's own font member, so a widget must not be used after its world is
    // gone.
    widget->default_font = widget->font = &font;
    widget->duration = duration;
    widget->vertical = vertical;
    auto elem = std::make_unique<sbarelem_t>();
    *elem = {};
    elem->type = SBE_COMPONENT;
    // The element holds a plain pointer while widgets_ owns the widget; the address survives the
    // move below.
    elem->subtype.widget = widget.get();
    widgets_.push_back(std::move(widget));
    elems_.push_back(std::move(elem));
    return elems_.back().get();
}

std::vector<std::string> HudWorld::Update(sbarelem_t *elem)
{
    // The player is looked up at each call, so a test that changes displayplayer sees the next
    // update made for that player.
    ST_UpdateWidget(elem, &players[displayplayer]);
    UpdateLines(elem->alignment, elem->subtype.widget);
    std::vector<std::string> out;
    const sbe_widget_t *w = elem->subtype.widget;
    for (int i = 0; i < array_size(w->lines); ++i)
    {
        // Each text is copied into a std::string, so the result stays usable when a later update
        // rewrites the lines.
        out.emplace_back(w->lines[i].string);
    }
    return out;
}

} // namespace kvtest
