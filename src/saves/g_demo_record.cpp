// Demo recording: each tic's command appended to the demo buffer in the
// demo's format, beside the demo reading that plays it back (the freshly
// written record is read back at once, so that the game runs on exactly what
// a later playback will see).  A recording keeps only whole tics: where the
// commands of the tic under way begin is kept, so that a tic a quit unwinds
// gives its commands back, and a rewind that moves the recording's end back
// starts the tic's commands anew where it leaves it.

#include <cstddef>
#include <cstring>

#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "saves/g_demo.h"

namespace
{

// The offset in the buffer where the tic under way wrote its first
// command; -1 before it writes one.
ptrdiff_t tic_start = -1;

} // namespace

void G_BeginDemoTic(void)
{
    tic_start = -1;
}

void G_TakeBackDemoTic(void)
{
    if (tic_start >= 0 && demorecording && demobuffer != nullptr && demo_p != nullptr
        && demo_p - demobuffer >= tic_start)
    {
        demo_p = demobuffer + tic_start;
    }
    tic_start = -1;
}

void G_MoveRecordingEnd(size_t offset)
{
    demo_p = demobuffer + offset;
    tic_start = -1;
}

void RecordTiccmd(ticcmd_t *cmd)
{
    if (frame_hooks.input_game_active(input_demo_quit))
    {
        G_CheckDemoStatus();
    }
    if (demobuffer == nullptr || demo_p == nullptr)
    {
        return;
    }
    // Keep room for one more record.
    const size_t used = static_cast<size_t>(demo_p - demobuffer);
    if (maxdemosize < used + 16)
    {
        byte *grown = static_cast<byte *>(Z_Malloc(maxdemosize + 0x20010, TAG_STATIC, nullptr));
        std::memcpy(grown, demobuffer, maxdemosize);
        Z_Free(demobuffer);
        demobuffer = grown;
        maxdemosize += 0x20010;
        demo_p = demobuffer + used;
    }
    if (tic_start < 0)
    {
        tic_start = static_cast<ptrdiff_t>(used);
    }
    byte *p = demo_p;
    *p++ = static_cast<byte>(cmd->forwardmove);
    *p++ = static_cast<byte>(cmd->sidemove);
    if (longtics)
    {
        *p++ = static_cast<byte>(cmd->angleturn & 0xff);
        *p++ = static_cast<byte>((cmd->angleturn >> 8) & 0xff);
    }
    else
    {
        *p++ = static_cast<byte>((cmd->angleturn + 128) >> 8);
    }
    *p++ = cmd->buttons;
    (void)p;
    G_ReadDemoTiccmd(cmd);
}
