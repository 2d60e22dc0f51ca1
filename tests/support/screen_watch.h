// The screen of a virtual X server (Xvfb, whose screen is kept in a file):
// its dumps read as pixels, and a watch that waits for the screen to show
// what a test is about.  A program under a test starts and draws at the
// pace the machine gives it, so a script that drives it waits for a marker
// file the watch writes once the screen shows that, not for a fixed time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kvtest
{

// A 24- or 32-bit ZPixmap screen dump as 0xRRGGBB pixels.
struct Screen
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// False when the dump is not a 32-bit ZPixmap of at most 8192 x 8192 or
// is cut short.
bool ReadScreenDump(const std::vector<uint8_t> &dump, Screen &out);

// One point of a run: once the screen shows it, the watch keeps that
// picture and writes `marker` (an empty file).
struct ScreenStage
{
    std::function<bool(const Screen &)> shows;
    std::string marker;
};

// Watches the screen file `fb` on a thread of its own, the stages in turn:
// each until the screen shows it or the run's deadline (RunDeadline in
// test_env.h) passes, its marker
// then written whichever came (the picture kept is the last one read; the
// test's own checks on it tell what was missing).  The script's wait for
// a marker: ScreenWaitFor (a shell function definition) below.
struct ScreenWatch
{
    ScreenWatch(std::string fb, std::vector<ScreenStage> stages);
    // Ends the watch (writing the markers not yet written).
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    // Waits for the watch to end, or ends it; then the pictures, one per
    // stage, are kept in `shots`.
    void Finish();

    std::vector<Screen> shots;

  private:
    std::string fb_;
    std::vector<ScreenStage> stages_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A shell function `wait_for MARKER` for a script: waits until the marker
// file exists, or the program whose pid is in $pid has ended, or the run's
// deadline has passed.
std::string ScreenWaitFor();

} // namespace kvtest
