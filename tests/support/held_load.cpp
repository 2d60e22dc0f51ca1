// Loads held open by a test through the FluidSynth module's loader hook.
#include "support/held_load.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "audio/i_music.h"
#include "support/wait_for.h"

namespace kvtest
{

namespace
{

// Never destroyed: a loader may still wait here while the program exits.
struct Hold
{
    std::mutex lock;
    std::condition_variable changed;
    std::string marker;
    std::chrono::seconds limit{10};
    bool released = true;
    int held = 0;
};

Hold &TheHold()
{
    static Hold *const hold = new Hold;
    return *hold;
}

void HoldLoad(const char *name)
{
    Hold &hold = TheHold();
    std::unique_lock<std::mutex> guard(hold.lock);
    if (hold.released || std::string(name).find(hold.marker) == std::string::npos)
    {
        return;
    }
    ++hold.held;
    hold.changed.notify_all();
    hold.changed.wait_for(guard, hold.limit, [&hold] { return hold.released; });
    --hold.held;
}

} // namespace

HeldLoads::HeldLoads(const std::string &marker, int limit_seconds)
{
    Hold &hold = TheHold();
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        hold.marker = marker;
        hold.limit = std::chrono::seconds(limit_seconds);
        hold.released = false;
    }
    I_FL_SetLoadHook(HoldLoad);
}

HeldLoads::~HeldLoads()
{
    Release();
    WaitFor(30, [] { return I_FL_LoadersRunning() == 0; }, 5);
    I_FL_SetLoadHook(nullptr);
}

bool HeldLoads::WaitHeld(int seconds) const
{
    Hold &hold = TheHold();
    std::unique_lock<std::mutex> guard(hold.lock);
    return hold.changed.wait_for(guard, std::chrono::seconds(seconds), [&hold] { return hold.held > 0; });
}

void HeldLoads::Release() const
{
    Hold &hold = TheHold();
    std::lock_guard<std::mutex> guard(hold.lock);
    hold.released = true;
    hold.changed.notify_all();
}

} // namespace kvtest
