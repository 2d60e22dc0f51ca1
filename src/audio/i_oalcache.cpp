// The sample cache: a sound lump (the game's 8-bit digital format, MPEG
// audio, or anything libsndfile reads) becomes one mono OpenAL buffer, with
// 1 ms fades against clicks, the play length of ambient rows and a
// two-motor gamepad envelope from the spectrum of each 1/35 s.  Every read
// of the lump is bounds-checked: a lump that does not hold what its header
// says is refused with one warning that names it and says why (no decoding
// library prints anything of its own), and is never tried again.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <kissfft/kiss_fftr.h>

#include "actors/p_deh.h"
#include "audio/i_mpeg.h"
#include "audio/i_oalsound.h"
#include "audio/i_sndfile.h"
#include "core/i_system.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/g_input.h"

namespace
{

// Counts single samples, not frames: a block holds 2048 mono frames but only 1024 stereo ones, so
// readers divide this by the channel count.
constexpr int MULTI_SAMPLES = 2048;
// Longest sound accepted: about 50 minutes at 44.1 kHz.
constexpr sf_count_t MAX_SOUND_FRAMES = sf_count_t{1} << 27;

// The real-FFT set-up of the rumble analysis, kept while the rate stays.
struct fft_state_t
{
    // Owned here; FreeFFT must release it before the struct is reset, or the allocation is lost.
    kiss_fftr_cfg setup;
    std::vector<float> input;
    std::vector<kiss_fft_cpx> output;
    std::vector<float> window;
    int n;
    // Turns a bin's magnitude into the amplitude of a sine, about 1.0 at full scale.
    float scale;
    float step; // Hz per interleaved output index
    // Twice the bin number, so both limits are even and the search moves in steps of 2.
    int lo, hi; // interleaved indexes searched, [lo, hi)
};
fft_state_t fft;
// The rate fft was built for. -1 matches no accepted rate and so forces a build.
int last_rate = -1;

// Chosen by I_OAL_MakeRumble from the sample format before it analyses anything. This pointer and
// fft are shared without a lock, so two analyses must not run at once.
float (*Normalize)(const void *samples, int i);

float Normalize_Mono8(const void *samples, int i)
{
    // Unsigned samples rest at 128. Dividing by 127 makes 255 exactly 1.0, while 0 comes out near
    // -1.008 and needs the clamp below.
    const float v = (static_cast<const uint8_t *>(samples)[i] - 128) / 127.0f;
    return v < -1.0f ? -1.0f : v;
}

float Normalize_Mono16(const void *samples, int i)
{
    const float v = static_cast<const int16_t *>(samples)[i] / 32767.0f;
    return v < -1.0f ? -1.0f : v;
}

float Normalize_Mono32(const void *samples, int i)
{
    const float v = static_cast<const float *>(samples)[i];
    // Float samples may lie outside the nominal range, so both ends are clamped here, unlike the
    // integer formats, which can only overshoot at the bottom.
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// Sizes the transform to the first power of two, from 128 to 8192, that covers one 1/35 s tic. At
// 44100 Hz a tic is 1260 samples, so n is 2048.
void BuildFFT(int rate)
{
    // Must come before last_rate is set, because FreeFFT resets it to -1.
    FreeFFT();
    last_rate = rate;
    const int w = rate / 35;
    int n = 128;
    while (n < w && n < 8192)
    {
        n *= 2;
    }
    fft.n = n;
    fft.setup = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    fft.input.assign(n, 0.0f);
    fft.output.assign(n / 2 + 1, kiss_fft_cpx{});
    fft.window.resize(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // A Hann window, which tapers both ends of the block to zero so that cutting the sound
        // into blocks does not smear its spectrum.
        fft.window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / (n - 1))));
        sum += fft.window[i];
    }
    // Dividing by the window's sum undoes its attenuation; the 2 makes up for the half of a real
    // sine's energy that lies in the negative frequencies, which a real FFT leaves out.
    fft.scale = static_cast<float>(2.0 / sum);
    fft.step = 0.5f * rate / n;
    // The search runs from 100 Hz to 0.45 of the sample rate. With n 2048 at 44100 Hz, 100 Hz lies
    // at bin 4.64, so lo is 10 (bin 5, about 108 Hz) and hi is 1844.
    fft.lo = 2 * static_cast<int>(std::ceil(100.0 * n / rate));
    fft.hi = 2 * static_cast<int>(std::ceil(0.45 * n));
}

uint16_t ReadU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t *p)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more never shifts into the
    // sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

PRINTF_ATTR(2, 3) void Refused(const char *lumpname, const char *format, ...)
{
    // A longer reason is cut to fit by vsnprintf, not written past the end.
    char why[224];
    va_list args;
    va_start(args, format);
    vsnprintf(why, sizeof why, format, args);
    va_end(args);
    // The precision stops at eight characters, so a lump name that fills its field without a
    // terminator is still printed correctly.
    I_Printf(PRINT_WARNING, " I_OAL_CacheSound: %.8s: %s", lumpname, why);
}

// The game's own digital format: 0 when the header does not match the data.
bool DecodeDigital(const uint8_t *data, size_t size, const char *lumpname, oal_sample_t *out)
{
    // The caller has checked that size is above 8, which covers the header fields read here.
    const uint32_t count = ReadU32(data + 4);
    const uint16_t rate = ReadU16(data + 2);
    // The count includes 32 padding bytes, 16 on each side of the samples. Refusing 32 or less
    // also keeps the subtraction below from wrapping.
    if (count <= 32)
    {
        Refused(lumpname, "sample count %u holds no samples", count);
        return false;
    }
    // Added in 64 bits, since a count near the 32-bit limit would wrap to a small sum and pass.
    if (static_cast<uint64_t>(count) + 8 > size)
    {
        Refused(lumpname, "sample count %u runs past the lump's %zu bytes", count, size);
        return false;
    }
    if (rate == 0)
    {
        Refused(lumpname, "sample rate 0");
        return false;
    }
    out->format = AL_FORMAT_MONO8;
    out->rate = rate;
    // Skips the 8-byte header and 16 bytes of padding. A count of 1032 needs a lump of at least
    // 1040 bytes and yields 1000 samples, from byte 24 up to byte 1023.
    out->bytes.assign(data + 24, data + 24 + (count - 32));
    return true;
}

// Scratch of one block of interleaved samples, 16-bit or float.
union multi_data_t
{
    short s[MULTI_SAMPLES];
    float f[MULTI_SAMPLES];
};

// Appends n frames of `channels` interleaved samples to the mono sample:
// each the mean of its channels, 16-bit means truncated toward zero.
void AppendMono(oal_sample_t *out, const multi_data_t &block, int64_t n, int channels, bool float32)
{
    // Samples already stored, derived from the byte size, so float32 must stay the same for every
    // block of one sound.
    const size_t got = out->bytes.size() / (float32 ? 4 : 2);
    out->bytes.resize((got + static_cast<size_t>(n)) * (float32 ? 4 : 2));
    for (int64_t f = 0; f < n; ++f)
    {
        if (float32)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                sum += block.f[f * channels + c];
            }
            reinterpret_cast<float *>(out->bytes.data())[got + f] = sum / channels;
        }
        else
        {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
            {
                sum += block.s[f * channels + c];
            }
            // The sum is held in an int, so loud channels cannot overflow before the division.
            // Channels of -3 and 0 give -1, not -2.
            reinterpret_cast<int16_t *>(out->bytes.data())[got + f] = static_cast<int16_t>(sum / channels);
        }
    }
}

bool RefusedAsTooLong(const char *lumpname)
{
    Refused(lumpname, "longer than the %lld frames a sound may hold", static_cast<long long>(MAX_SOUND_FRAMES));
    return false;
}

// MPEG audio through the quiet decoder, mixed down to mono: a decoder that
// gives up refuses the lump with its reason, and the libraries print
// nothing.
bool DecodeMpeg(const void *data, size_t size, const char *lumpname, oal_sample_t *out)
{
    // Float buffers need this OpenAL extension; without it the decoder is asked for 16-bit samples
    // instead.
    const bool float32 = alIsExtensionPresent("AL_EXT_FLOAT32");
    mpeg_stream_t stream;
    char why[160];
    if (!MPEG_Open(&stream, data, size, float32, why, sizeof why))
    {
        Refused(lumpname, "%s", why);
        return false;
    }
    const int channels = stream.channels;
    // Checked before the channel count is used as a divisor and to size the reads.
    if (channels != 1 && channels != 2)
    {
        MPEG_Close(&stream);
        Refused(lumpname, "%d channels (1 or 2 are played)", channels);
        return false;
    }
    out->format = float32 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_MONO16;
    out->rate = static_cast<int>(stream.rate);
    const size_t frame_bytes = static_cast<size_t>(channels) * stream.sample_size;
    multi_data_t multi_data;
    int64_t got = 0;
    const char *failed = nullptr;
    for (;;)
    {
        // Never asks for more than the scratch holds: stereo float is 1024 frames of 8 bytes,
        // which fills its 8192 bytes exactly.
        const size_t bytes = MPEG_Read(&stream, &multi_data, MULTI_SAMPLES / channels * frame_bytes, &failed);
        const int64_t n = static_cast<int64_t>(bytes / frame_bytes);
        // A failure drops even the samples that came with it, as the whole lump is refused below.
        // No frames and no failure is the normal end.
        if (failed || n == 0)
        {
            break;
        }
        // Tested before appending, so the output never grows past the limit.
        if (got + n > MAX_SOUND_FRAMES)
        {
            MPEG_Close(&stream);
            return RefusedAsTooLong(lumpname);
        }
        AppendMono(out, multi_data, n, channels, float32);
        got += n;
    }
    MPEG_Close(&stream);
    if (failed || got == 0)
    {
        Refused(lumpname, "damaged MP3 data (%s)", failed ? failed : "no whole audio frame");
        return false;
    }
    return true;
}

// Whether libsndfile opened the data as MPEG audio, as a file of its own or
// inside another container.
bool OpenedAsMpeg(const sndfile_t &file)
{
    const int subformat = file.info.format & SF_FORMAT_SUBMASK;
    return (file.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || subformat == SF_FORMAT_MPEG_LAYER_I ||
           subformat == SF_FORMAT_MPEG_LAYER_II || subformat == SF_FORMAT_MPEG_LAYER_III;
}

// Anything libsndfile reads, mixed down to mono; MPEG audio that only
// libsndfile took for it goes to the quiet decoder.
bool DecodeSndFile(const void *data, size_t size, const char *lumpname, oal_sample_t *out)
{
    sndfile_t file;
    if (!OpenFile(&file, data, size))
    {
        CloseFile(&file);
        Refused(lumpname, "%s", file.why);
        return false;
    }
    if (OpenedAsMpeg(file))
    {
        // Closed first because DecodeMpeg starts again from the raw bytes with its own decoder.
        CloseFile(&file);
        return DecodeMpeg(data, size, lumpname, out);
    }
    SF_INFO info{};
    sf_command(file.sf, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    // Falls back to the count from opening when the query leaves the zeroed struct unfilled, so
    // that the division below has a usable count.
    const int channels = info.channels > 0 ? info.channels : file.info.channels;
    const sf_count_t frames = file.info.frames;
    out->format = file.sample_type ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_MONO16;
    out->rate = file.info.samplerate;

    // Read block by block through the fixed scratch, so that memory follows
    // what the data really holds and not what its header announces.
    const sf_count_t block = MULTI_SAMPLES / channels;
    multi_data_t multi_data;
    sf_count_t got = 0;
    while (got < frames && got < MAX_SOUND_FRAMES)
    {
        // The last read asks only for the frames still announced.
        const sf_count_t want = frames - got < block ? frames - got : block;
        const sf_count_t n = file.sample_type ? sf_readf_float(file.sf, multi_data.f, want)
                                              : sf_readf_short(file.sf, multi_data.s, want);
        if (n <= 0)
        {
            break;
        }
        AppendMono(out, multi_data, n, channels, file.sample_type);
        got += n;
    }
    // Must precede the test for missing frames: a read stopped at the limit also has got below
    // frames and would be reported as damage.
    if (got >= MAX_SOUND_FRAMES && got < frames)
    {
        CloseFile(&file);
        return RefusedAsTooLong(lumpname);
    }
    if (got < frames)
    {
        char why[192];
        // Called while the file is still open, since it is handed the file and the frame where
        // reading stopped.
        SoundDamage(&file, got, why, sizeof why);
        Refused(lumpname, "%s", why);
        CloseFile(&file);
        return false;
    }
    CloseFile(&file);
    return true;
}

// 1 ms fades at both ends, where the sample does not start or end in silence.
void FadeEnds(oal_sample_t *s)
{
    // The fade length in frames, 44 at 44100 Hz. Below 1000 Hz it would be 0, and the fades divide
    // by it.
    const int f = s->rate / 1000;
    const int bits = s->format == AL_FORMAT_MONO8 ? 8 : (s->format == AL_FORMAT_MONO16 ? 16 : 32);
    const int n = static_cast<int>(s->bytes.size() * 8 / bits);
    // Also turns away an empty sample, so the looks at the first and last frame below stay within
    // the data.
    if (s->rate < 1000 || n < f || f <= 0)
    {
        return;
    }
    // Scales one frame by i/f, so step 0 is silent and step f - 1 nearly full. Eight-bit samples
    // are scaled around their midpoint: 228 at step 22 of 44 becomes 100 * 22 / 44 + 128 = 178.
    auto fade = [&](int index, int i) {
        if (bits == 8)
        {
            uint8_t &v = s->bytes[index];
            v = static_cast<uint8_t>((v - 128) * i / f + 128);
        }
        else if (bits == 16)
        {
            int16_t *p = reinterpret_cast<int16_t *>(s->bytes.data()) + index;
            *p = static_cast<int16_t>(static_cast<float>(*p) * i / f);
        }
        else
        {
            float *p = reinterpret_cast<float *>(s->bytes.data()) + index;
            *p = *p * i / f;
        }
    };
    auto silent = [&](int index) {
        if (bits == 8)
        {
            return s->bytes[index] == 128;
        }
        if (bits == 16)
        {
            return reinterpret_cast<const int16_t *>(s->bytes.data())[index] == 0;
        }
        return std::fabs(reinterpret_cast<const float *>(s->bytes.data())[index]) <= 0.000001f;
    };
    if (!silent(0))
    {
        for (int i = 0; i < f; ++i)
        {
            fade(i, i);
        }
    }
    if (!silent(n - 1))
    {
        for (int i = 0; i < f; ++i)
        {
            // Runs inward from the last frame. In a sound shorter than two fades the middle frames
            // are scaled by both.
            fade(n - 1 - i, i);
        }
    }
}

// -2 differs from the -1 that asks for a lump lookup, so I_OAL_CacheSound returns early on every
// later call instead of decoding the lump again.
int Fail(sfxinfo_t *sfx)
{
    sfx->lumpnum = -2;
    return 0;
}

} // namespace

bool I_OAL_DecodeSound(const void *data, size_t size, const char *lumpname, int looping, oal_sample_t *out)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    bool decoded;
    sound_data_t sound;
    // The digital format opens with a little-endian 3. It is tested first, so such a lump is never
    // searched for tags or MPEG frames.
    if (size > 8 && bytes[0] == 3 && bytes[1] == 0)
    {
        decoded = DecodeDigital(bytes, size, lumpname, out);
    }
    else if (sound = SoundDataOf(bytes, size); SoundIsMpeg(sound))
    {
        // Also behind an ID3v2 tag, and inside a WAV file.
        decoded = DecodeMpeg(bytes + sound.start, sound.length, lumpname, out);
    }
    else
    {
        decoded = DecodeSndFile(data, size, lumpname, out);
    }
    // A looping sound is left alone, since fades would make an audible dip each time it wraps
    // around.
    if (decoded && !looping)
    {
        FadeEnds(out);
    }
    return decoded;
}

void FreeFFT(void)
{
    if (fft.setup)
    {
        kiss_fftr_free(fft.setup);
    }
    // Releases the vectors too, and the null setup makes a second call harmless.
    fft = fft_state_t{};
    last_rate = -1;
}

void I_OAL_MakeRumble(sfxinfo_t *sfx, ALenum format, const void *samples, int bytes, int rate)
{
    int bits;
    switch (format)
    {
        case AL_FORMAT_MONO16:
            Normalize = Normalize_Mono16;
            bits = 16;
            break;
        case AL_FORMAT_MONO_FLOAT32:
            Normalize = Normalize_Mono32;
            bits = 32;
            break;
        default:
            Normalize = Normalize_Mono8;
            bits = 8;
            break;
    }
    // Below 35 Hz a tic would hold no whole sample.
    if (!samples || bytes <= 0 || rate <= 34)
    {
        return;
    }
    const int64_t count_samples = static_cast<int64_t>(bytes) * 8 / bits;
    const int64_t tics = count_samples * 35 / rate;
    if (count_samples == 0 || tics == 0)
    {
        return;
    }
    // One entry per tic plus a closing zero, at most 70 entries, so about two seconds are
    // analysed. 5512 samples at 11025 Hz give 17 tics and 18 entries.
    const int count = static_cast<int>(tics + 1 < 70 ? tics + 1 : 70);
    // Zeroed memory matters: tics skipped as too quiet, and the last entry, are never written.
    float *low = static_cast<float *>(calloc(count, sizeof(float)));
    float *high = static_cast<float *>(calloc(count, sizeof(float)));
    const int w = rate / 35;
    if (rate != last_rate)
    {
        BuildFFT(rate);
    }
    bool any = false;
    for (int t = 0; t < count - 1; ++t)
    {
        const int64_t p = static_cast<int64_t>(t) * w;
        const int64_t r = count_samples - p;
        for (int i = 0; i < fft.n; ++i)
        {
            // The transform is usually longer than a tic, so a block reaches into the following
            // ones; past the end of the sound it is filled with silence.
            fft.input[i] = i < r ? Normalize(samples, static_cast<int>(p + i)) * fft.window[i] : 0.0f;
        }
        kiss_fftr(fft.setup, fft.input.data(), fft.output.data());
        float peak = 0.0f;
        int peak_k = fft.lo;
        for (int k = fft.lo; k < fft.hi; k += 2)
        {
            const kiss_fft_cpx &bin = fft.output[k / 2];
            const float power = bin.r * bin.r + bin.i * bin.i;
            // Comparing squared magnitudes finds the same peak without a square root for each bin.
            if (power > peak)
            {
                peak = power;
                peak_k = k;
            }
        }
        const float a = std::sqrt(peak) * fft.scale;
        // About -80 dB; this also keeps zero away from the logarithm below.
        if (a <= 0.0001f)
        {
            continue;
        }
        const float f = peak_k * fft.step;
        // Places the peak between the motors: -1 at 480 Hz and below, 0 at 640 Hz, 1 at 800 Hz and
        // above.
        float x = (f - 640.0f) * 0.00625f;
        x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
        const float level = 20.0f * std::log10(a) + 6.0f;
        // The position tilts the level by up to 6 dB towards one motor, and each is capped at -12
        // dB, about 0.25. A 200 Hz peak of amplitude 0.1 has level -14, so low is capped from -8
        // to -12 and high gets -20, which is 0.1.
        low[t] = std::pow(10.0f, std::fmin(level - 6.0f * x, -12.0f) / 20.0f);
        high[t] = std::pow(10.0f, std::fmin(level + 6.0f * x, -12.0f) / 20.0f);
        any = true;
    }
    // A sound with no tic loud enough leaves the envelope already on sfx untouched.
    if (!any)
    {
        free(low);
        free(high);
        return;
    }
    // sfx owns both arrays, so the old pair is freed before the new one takes its place.
    free(sfx->rumble_low);
    free(sfx->rumble_high);
    sfx->rumble_low = low;
    sfx->rumble_high = high;
    sfx->rumble_length = count;
}

int I_OAL_CacheSound(sfxinfo_t *sfx)
{
    if (!oal)
    {
        return 0;
    }
    // -1 means not looked up yet; a lookup that finds nothing leaves a negative number, caught
    // next.
    if (sfx->lumpnum == -1)
    {
        I_GetSfxLumpNum(sfx);
    }
    if (sfx->lumpnum < 0)
    {
        return 0;
    }
    if (sfx->cached)
    {
        return 1;
    }

    const int lump = sfx->lumpnum;
    const int size = W_LumpLength(lump);
    // The static tag keeps the zone from purging the lump while it is decoded. Afterwards the
    // sample holds its own copy, so the lump can become purgeable, whether or not decoding worked.
    void *data = W_CacheLumpNum(lump, TAG_STATIC);
    oal_sample_t sample;
    const bool decoded = I_OAL_DecodeSound(data, static_cast<size_t>(size), lumpinfo[lump].name, sfx->looping, &sample);
    Z_ChangeTag(data, TAG_CACHE);
    if (!decoded)
    {
        return Fail(sfx);
    }

    ALuint buffer = 0;
    // Clears any older error, so that the check below sees only the result of creating the buffer.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_CacheSound: Error creating buffer.");
        return Fail(sfx);
    }
    alBufferData(buffer, sample.format, sample.bytes.data(), static_cast<ALsizei>(sample.bytes.size()), sample.rate);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_CacheSound: Error buffering data.");
        // The buffer was already created, so it must be deleted here or it would leak.
        alDeleteBuffers(1, &buffer);
        return Fail(sfx);
    }
    // Set only once the buffer holds its data, as later calls return success on this flag alone.
    sfx->cached = 1;
    sfx->buffer = buffer;

    if (sfx->flags & SFX_AMBIENT)
    {
        ALint freq = 0, bits = 0, channels = 0, bytes = 0;
        alGetError();
        alGetBufferi(buffer, AL_FREQUENCY, &freq);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_SIZE, &bytes);
        // Bytes played per second: mono 16-bit at 44100 Hz is 88200, so 176400 bytes last 2
        // seconds.
        const double per_second = static_cast<double>(channels) * freq * bits / 8;
        double length = 0.0;
        if (alGetError() == AL_NO_ERROR && bytes > 0 && per_second > 0)
        {
            length = bytes / per_second;
        }
        // From 32768 seconds up, the length would not fit a signed 32-bit number with 16 fraction
        // bits, so it is stored as 0, the same as when the queries fail.
        if (length * 65536.0 > 2147483647.0)
        {
            length = 0.0;
        }
        sfx->length = static_cast<float>(length);
    }

    // Reached only when the buffer is first made, because a cached sound returns near the top. An
    // empty sample has nothing to analyse.
    if (joy_enable && !sample.bytes.empty())
    {
        ALint bits = 0;
        alGetBufferi(buffer, AL_BITS, &bits);
        if (bits > 0)
        {
            I_OAL_MakeRumble(sfx, sample.format, sample.bytes.data(), static_cast<int>(sample.bytes.size()),
                             sample.rate);
        }
    }
    return 1;
}
