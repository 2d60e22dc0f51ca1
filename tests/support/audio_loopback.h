// The sound output on an OpenAL loopback device for tests and benchmarks:
// the output opens a device that renders nothing by itself, and the test
// pulls the mixed samples when it wants them.
#pragma once

#include <vector>

namespace kvtest
{

constexpr int LOOPBACK_RATE = 44100;

// Makes the next output start open a loopback device (stereo float at
// LOOPBACK_RATE); the destructor restores the default device.
struct LoopbackOutput
{
    LoopbackOutput();
    ~LoopbackOutput();
    LoopbackOutput(const LoopbackOutput &) = delete;
    LoopbackOutput &operator=(const LoopbackOutput &) = delete;
};

// frames of interleaved stereo from the open output (empty without one).
std::vector<float> RenderFrames(int frames);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
double ChannelRms(const std::vector<float> &stereo, int channel);

// Magnitude of the frequency freq (Hz) in one channel (Goertzel), relative
// to a full-scale sine.
double ToneLevel(const std::vector<float> &stereo, int channel, double freq, int rate = LOOPBACK_RATE);

} // namespace kvtest
