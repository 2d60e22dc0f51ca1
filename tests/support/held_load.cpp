// Loads and frees held open by a test through the FluidSynth module's
// loader and freer hooks, and the setting that makes a font load again.
#include "support/held_load.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "audio/i_music.h"
#include "core/m_config.h"
#include "frame/m_settings.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace kvtest
{

namespace
{

// Never destroyed: a loader or freer may still wait here while the program
// exits.
struct Hold
{
    std::mutex lock;
    std::condition_variable changed;
    std::string marker;
    bool released = true;
    int held = 0;
};

Hold &TheHold(FontWork work)
{
    static Hold *const holds = new Hold[2];
    return holds[work == FontWork::load ? 0 : 1];
}

void HoldWork(Hold &hold, const char *name)
{
    std::unique_lock<std::mutex> guard(hold.lock);
    if (hold.released || std::string(name).find(hold.marker) == std::string::npos)
    {
        return;
    }
    ++hold.held;
    hold.changed.notify_all();
    hold.changed.wait_until(guard, RunDeadline(), [&hold] { return hold.released; });
    --hold.held;
}

void HoldLoad(const char *name)
{
    HoldWork(TheHold(FontWork::load), name);
}

void HoldFree(const char *name)
{
    HoldWork(TheHold(FontWork::free), name);
}

void SetHook(FontWork work, void (*hook)(const char *))
{
    (work == FontWork::load ? I_FL_SetLoadHook : I_FL_SetFreeHook)(hook);
}

} // namespace

HeldFontWork::HeldFontWork(const std::string &marker, FontWork what) : work(what)
{
    Hold &hold = TheHold(work);
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        hold.marker = marker;
        hold.released = false;
    }
    SetHook(work, work == FontWork::load ? HoldLoad : HoldFree);
}

HeldFontWork::~HeldFontWork()
{
    Release();
    // Frees wait for the game's next frame: they start now.
    WaitFor(RunDeadline(), [] {
        I_FL_StartFrees();
        return I_FL_FontThreadsRunning() == 0;
    }, 5);
    SetHook(work, nullptr);
}

bool HeldFontWork::WaitHeld() const
{
    Hold &hold = TheHold(work);
    std::unique_lock<std::mutex> guard(hold.lock);
    return hold.changed.wait_until(guard, RunDeadline(), [&hold] { return hold.held > 0; });
}

bool HeldFontWork::Held() const
{
    Hold &hold = TheHold(work);
    std::lock_guard<std::mutex> guard(hold.lock);
    return hold.held > 0;
}

void HeldFontWork::Release() const
{
    Hold &hold = TheHold(work);
    std::lock_guard<std::mutex> guard(hold.lock);
    hold.released = true;
    hold.changed.notify_all();
}

int &FlReverb(void)
{
    if (!defaults)
    {
        M_InitConfig();
    }
    return *M_LookupDefault("fl_reverb")->variable.i;
}

} // namespace kvtest
