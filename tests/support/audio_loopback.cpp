// The loopback device behind the sound output in tests: the output's
// device-opening hook opens it, with the format attributes a loopback
// context needs, and RenderFrames pulls mixed samples on demand.
#include "support/audio_loopback.h"

#include <cmath>

#include <AL/alext.h>

#include "audio/i_oalsound.h"

namespace kvtest
{

namespace
{

// Puts a loopback device behind the sound output by swapping its two opening hooks, then pulls and
// measures what it mixes. A LoopbackOutput has to exist before the output starts, because the
// hooks act when the device is opened. RenderFrames then reads from the open output, and the two
// measuring functions take the interleaved samples it returns.
const ALCint loopback_attribs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                   ALC_FREQUENCY, LOOPBACK_RATE, 0};

ALCdevice *OpenLoopback(void)
{
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    // Without the loopback extension the lookup gives null, which is passed on as a failed open.
    return open ? open(nullptr) : nullptr;
}

// One shared pair holds the previous hooks, so the lifetimes of two LoopbackOutput objects must
// not overlap.
ALCdevice *(*saved_open)(void);
const ALCint *saved_attribs;

} // namespace

LoopbackOutput::LoopbackOutput()
{
    saved_open = oal_open_device;
    saved_attribs = oal_extra_attribs;
    oal_open_device = OpenLoopback;
    oal_extra_attribs = loopback_attribs;
}

LoopbackOutput::~LoopbackOutput()
{
    oal_open_device = saved_open;
    oal_extra_attribs = saved_attribs;
}

std::vector<float> RenderFrames(int frames)
{
    if (!oal || !oal->device)
    {
        return {};
    }
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(oal->device, "alcRenderSamplesSOFT"));
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    render(oal->device, out.data(), frames);
    return out;
}

double ChannelRms(const std::vector<float> &stereo, int channel)
{
    double sum = 0.0;
    const size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i)
    {
        sum += stereo[i * 2 + channel] * stereo[i * 2 + channel];
    }
    return n ? std::sqrt(sum / n) : 0.0;
}

double ToneLevel(const std::vector<float> &stereo, int channel, double freq, int rate)
{
    const size_t n = stereo.size() / 2;
    const double w = 2.0 * M_PI * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double s = stereo[i * 2 + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A over whole cycles gives sqrt(power) = A * n / 2, so 2 / n brings back
    // A. Rounding can push power just below zero, hence the clamp.
    return n ? 2.0 * std::sqrt(power > 0 ? power : 0) / n : 0.0;
}

} // namespace kvtest
