// Reading one tic record of the demo in play (or of the record a recording
// has just written) into a player's command.  Data that ends before a whole
// record counts as the end marker.  Kept apart from the rest of demo
// playback so that a program may put its own reader in its place.
#include "saves/g_demoread.h"

#include "saves/g_demo.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"

void G_ReadDemoTiccmd(ticcmd_t *cmd)
{
    const size_t record = static_cast<size_t>(G_DemoRecordSize(longtics));
    const size_t at = demo_p && demobuffer ? static_cast<size_t>(demo_p - demobuffer) : maxdemosize;
    // Data that ends before a whole record counts as the end marker.
    if (at >= maxdemosize || *demo_p == DEMOMARKER || maxdemosize - at < record)
    {
        last_cmd = cmd;
        G_CheckDemoStatus();
        return;
    }
    cmd->forwardmove = static_cast<int8_t>(*demo_p++);
    cmd->sidemove = static_cast<int8_t>(*demo_p++);
    if (longtics)
    {
        const int low = *demo_p++;
        cmd->angleturn = static_cast<int16_t>(low | (*demo_p++ << 8));
    }
    else
    {
        cmd->angleturn = static_cast<int16_t>(static_cast<uint16_t>(*demo_p++ << 8));
    }
    cmd->buttons = *demo_p++;

    if (demoplayback && (cmd->buttons & BUTTON_SPECIAL) && (cmd->buttons & SPECIAL_SAVE))
    {
        cmd->buttons &= static_cast<uint8_t>(~BUTTON_SPECIAL_MASK);
        if (show_save_messages)
        {
            varkprintf(&players[consoleplayer], 0, "Game Saved (Suppressed)");
        }
    }
}
