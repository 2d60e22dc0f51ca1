// A clean HUD world for the widget, message, chat and condition tests: the
// HUD settings at their defaults, four empty players with a thing each,
// an empty message list and chat, a proportional test font whose glyphs
// are all `glyph_width` wide, widget elements built in memory, and a 4:3
// screen 320 wide to measure the widgets' room on.  The elements go with
// the world, and so do the HUD's pointers to them (the time, command and
// message widgets it found while updating them).
#pragma once

#include <memory>
#include <vector>

#include "actors/p_mobj.h"
#include "screens/hu_stuff.h"
#include "state/v_screen.h"

namespace kvtest
{

// Lets an announcement still counting down (the widgets share one, and it
// outlives the status bar's start) run out, and empties the level's
// pending announcement, so that no later frame shows a line of it.
void EndAnnouncement();

struct HudWorld
{
    explicit HudWorld(int glyph_width = 8, int glyph_height = 8);
    ~HudWorld();
    HudWorld(const HudWorld &) = delete;
    HudWorld &operator=(const HudWorld &) = delete;

    // A component element of the widget type (font: the test font).
    sbarelem_t *Widget(int type, int duration = 10, bool vertical = false);
    // The texts of an element's lines after ST_UpdateWidget.
    std::vector<std::string> Update(sbarelem_t *elem);

    hudfont_t font{};
    mobj_t things[MAXPLAYERS]{};

  private:
    video_t saved_video_;
    int saved_wide_shift_;
    std::vector<std::unique_ptr<uint8_t[]>> glyphs_;
    std::vector<std::unique_ptr<sbarelem_t>> elems_;
    std::vector<std::unique_ptr<sbe_widget_t>> widgets_;
};

} // namespace kvtest
