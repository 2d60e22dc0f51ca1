// Reading a virtual X server's screen file and watching it for what a test
// waits for (screen_watch.h).
#include "support/screen_watch.h"

#include <chrono>
#include <fstream>
#include <utility>

#include "support/test_env.h"

namespace kvtest
{

namespace
{

// Decodes X window dumps into 0xRRGGBB pixels and polls such a file from a thread until it
// satisfies a list of conditions. The thread started by the constructor takes the stages in order,
// reading the file afresh for each look, and writes a stage's marker once its picture is stored.
// Finish raises stop_ and joins the thread, so shots may be read only after it. The shell function
// from ScreenWaitFor is the other side, waiting on those markers.
uint32_t Big32(const std::vector<uint8_t> &d, size_t at)
{
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

constexpr auto kPollEvery = std::chrono::milliseconds(250);

// The screen file as it is now; empty while the server has not made it.
std::vector<uint8_t> ReadScreenFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? ReadRest(in) : std::vector<uint8_t>();
}

} // namespace

bool ReadScreenDump(const std::vector<uint8_t> &d, Screen &out)
{
    // The fixed header is 25 big-endian words of 4 bytes, so 100 bytes cover each field read
    // below.
    if (d.size() < 100)
        return false;
    const uint32_t header = Big32(d, 0);
    const uint32_t depth = Big32(d, 12);
    const uint32_t width = Big32(d, 16), height = Big32(d, 20);
    const uint32_t byte_order = Big32(d, 28);
    const uint32_t bpp = Big32(d, 44);
    const uint32_t bytes_per_line = Big32(d, 48);
    const uint32_t ncolors = Big32(d, 76);
    if (depth < 24 || bpp != 32 || width == 0 || height == 0 || width > 8192 || height > 8192)
        return false;
    // Pixels start after the header, whose stated size includes the window name, and the colour
    // table of 12 bytes an entry.
    const size_t start = (size_t)header + (size_t)ncolors * 12;
    if (start + (size_t)bytes_per_line * height > d.size() || bytes_per_line < width * 4)
        return false;
    out.width = (int)width;
    out.height = (int)height;
    out.pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
        {
            const size_t at = start + (size_t)y * bytes_per_line + (size_t)x * 4;
            // With byte order 0 the bytes 33 22 11 00 give 0x112233; otherwise 00 11 22 33 gives
            // the same.
            const uint32_t v = byte_order == 0
                                   ? (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16
                                   : (uint32_t)d[at + 3] | (uint32_t)d[at + 2] << 8 | (uint32_t)d[at + 1] << 16;
            out.pixels[(size_t)y * width + x] = v & 0xFFFFFF;
        }
    return true;
}

ScreenWatch::ScreenWatch(std::string fb, std::vector<ScreenStage> stages)
    : fb_(std::move(fb)), stages_(std::move(stages))
{
    shots.resize(stages_.size());
    thread_ = std::thread([this] {
        Screen last;
        for (size_t i = 0; i < stages_.size(); ++i)
        {
            // The deadline is one moment for the whole run, so a slow stage leaves less time to
            // the next.
            const auto limit = RunDeadline();
            bool shown = false;
            while (!shown && !stop_ && std::chrono::steady_clock::now() < limit)
            {
                Screen screen;
                if (ReadScreenDump(ReadScreenFile(fb_), screen))
                {
                    last = std::move(screen);
                    shown = stages_[i].shows(last);
                }
                if (!shown)
                {
                    std::this_thread::sleep_for(kPollEvery);
                }
            }
            // After a stop or time-out this may be a picture read for an earlier stage, or an
            // empty Screen if none was decoded.
            shots[i] = last;
            std::ofstream(stages_[i].marker).flush();
        }
    });
}

void ScreenWatch::Finish()
{
    stop_ = true;
    // The destructor calls this again after a test has; a joined thread is no longer joinable.
    if (thread_.joinable())
    {
        thread_.join();
    }
}

ScreenWatch::~ScreenWatch()
{
    Finish();
}

std::string ScreenWaitFor()
{
    return "wait_for() { end=$(($(date +%s) + " + std::to_string(SecondsLeft()) +
           ")); while [ ! -e \"$1\" ] && kill -0 $pid 2>/dev/null && [ \"$(date +%s)\" -lt $end ]; do sleep 0.5; "
           "done; }; ";
}

} // namespace kvtest
