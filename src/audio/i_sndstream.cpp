// The three stream modules for music that is not MIDI: everything libsndfile
// reads (with loop points from Vorbis comments in Ogg and FLAC data),
// tracker modules through libxmp, and MPEG audio through libmpg123.  Each
// keeps its one open song in file-local state; the lump data is read in
// place, never copied.
//
// What the bytes are decides which module reads them, by the one probe the
// sound effects use too (SoundDataOf).  MPEG audio, also behind the ID3v2
// tags taggers put in front of it, behind other bytes, and inside a WAV
// file, never reaches libsndfile, whose own MPEG decoder prints to the
// console whenever it loses sync: it goes to the MP3 module, whose decoder
// is told to be quiet, and only it does.  Any other data behind such a tag
// goes to libsndfile (see OpenFile), which names what it cannot read.  A
// song whose decoder fails while it plays (a read or a seek to the loop
// start), or whose frames stop short of those it announces, ends, and one
// line names it with the same reason a sound effect of those bytes gets.

#include "audio/i_sndstream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xmp.h>

#include "audio/i_mpeg.h"
#include "audio/i_music.h"
#include "audio/i_sndfile.h"
#include "core/i_system.h"

namespace
{

// Ends the song of a module whose decoder failed while it plays (a read,
// or a seek when `seek`): the module gives no more frames once *failed is
// set, and one line names the song with the reason.
void EndSong(bool *failed, const char *data, bool seek, const char *reason)
{
    *failed = true;
    I_MusicStreamFailed("damaged %s data (%s%s)", data, seek ? "a seek failed: " : "", reason);
}

// --- libsndfile -------------------------------------------------------------

sndfile_t stream;
struct
{
    int64_t rate;
    int64_t loop_start;
    int64_t loop_end;
} loop;
bool snd_looping;
bool snd_open;
bool snd_failed;      // a read or seek failed: the song gives no more frames
int64_t snd_position; // the frame the next read starts at


bool SND_InitStream(int)
{
    return true;
}

void SND_CloseStream(void)
{
    if (snd_open)
    {
        CloseFile(&stream);
        snd_open = false;
    }
}

// A comment block needs the bytes it claims; a loop point that does not fit
// the song leaves the song unlooped.
void CheckLoopPoints(void)
{
    const int64_t frames = stream.info.frames;
    bool bad = loop.loop_start < 0 || loop.loop_end < 0;
    if (frames > 0 && (loop.loop_start >= frames || loop.loop_end > frames))
    {
        bad = true;
    }
    if (loop.loop_end && loop.loop_end <= loop.loop_start)
    {
        bad = true;
    }
    if (bad)
    {
        loop.loop_start = loop.loop_end = 0;
    }
}

bool SND_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    if (!data || size <= 0)
    {
        return false;
    }
    SND_CloseStream();
    if (SoundIsMpeg(SoundDataOf(static_cast<const uint8_t *>(data), static_cast<size_t>(size))))
    {
        return false;
    }
    if (!OpenFile(&stream, data, static_cast<size_t>(size)))
    {
        // Data of a format libsndfile knows is named with its reason.
        if (stream.recognised)
        {
            I_MusicRefusal("%s", stream.why);
        }
        CloseFile(&stream);
        return false;
    }
    const int subformat = stream.info.format & SF_FORMAT_SUBMASK;
    if ((stream.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || subformat == SF_FORMAT_MPEG_LAYER_I ||
        subformat == SF_FORMAT_MPEG_LAYER_II || subformat == SF_FORMAT_MPEG_LAYER_III)
    {
        CloseFile(&stream);
        return false;
    }
    snd_open = true;
    snd_failed = false;
    snd_position = 0;
    loop.loop_start = loop.loop_end = 0;
    loop.rate = stream.info.samplerate;
    ScanLoopPoints(static_cast<const uint8_t *>(data) + stream.skipped, static_cast<size_t>(size) - stream.skipped,
                   stream.info.format, loop.rate, &loop.loop_start, &loop.loop_end);
    CheckLoopPoints();
    *format = stream.al_format;
    *freq = stream.info.samplerate;
    *frame_size = stream.frame_size;
    return true;
}

sf_count_t ReadFrames(void *buffer, sf_count_t frames)
{
    if (frames <= 0)
    {
        return 0;
    }
    const sf_count_t read = stream.sample_type ? sf_readf_float(stream.sf, static_cast<float *>(buffer), frames)
                                               : sf_readf_short(stream.sf, static_cast<short *>(buffer), frames);
    snd_position += read > 0 ? read : 0;
    return read;
}

// A read that stops short with the decoder's error, or before the frames
// the data announces (the rest cannot be decoded, and the library may not
// say why), or a seek that fails, ends the song: the rest of it cannot be
// reached.  A short read asked for no more than the frames left before
// the loop end or the end.
bool ReadFailed(sf_count_t read, sf_count_t want)
{
    if (read >= want || (sf_error(stream.sf) == SF_ERR_NO_ERROR && snd_position >= stream.info.frames))
    {
        return false;
    }
    char why[192];
    SoundDamage(&stream, snd_position, why, sizeof why);
    snd_failed = true;
    I_MusicStreamFailed("%s", why);
    return true;
}

bool Seek(sf_count_t frame)
{
    const sf_count_t result = sf_seek(stream.sf, frame, SEEK_SET);
    if (result >= 0)
    {
        snd_position = result;
        return true;
    }
    EndSong(&snd_failed, "sound", true, sf_strerror(stream.sf));
    return false;
}

int SND_FillStream(void *buffer, int frames)
{
    if (!snd_open || snd_failed)
    {
        return 0;
    }
    sf_count_t want = frames;
    bool hit_end = false;
    if (loop.loop_end > 0 && snd_position + frames >= loop.loop_end)
    {
        want = loop.loop_end - snd_position;
        hit_end = true;
    }
    sf_count_t read = ReadFrames(buffer, want);
    const bool at_end = hit_end || read < frames;
    if (!ReadFailed(read, want) && snd_looping && at_end && Seek(loop.loop_start))
    {
        if (read <= 0)
        {
            // Ended exactly on a request boundary: go on from the loop start
            // so that the player never sees an empty buffer while looping.
            want = frames;
            if (loop.loop_end > 0 && loop.loop_start + frames >= loop.loop_end)
            {
                want = loop.loop_end - loop.loop_start;
            }
            read = ReadFrames(buffer, want);
            ReadFailed(read, want);
        }
    }
    return read > 0 ? static_cast<int>(read) : 0;
}

void SND_PlayStream(bool looping)
{
    snd_looping = looping;
}

void SND_ShutdownStream(void) {}

const char **NoDevices(void)
{
    return nullptr;
}

void NoBind(void) {}

const char *SND_MusicFormat(void)
{
    int count = 0;
    sf_command(nullptr, SFC_GET_SIMPLE_FORMAT_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i)
    {
        static SF_FORMAT_INFO info;
        info.format = i;
        sf_command(nullptr, SFC_GET_SIMPLE_FORMAT, &info, sizeof info);
        if (info.format == stream.info.format)
        {
            return info.name;
        }
    }
    return "Unknown";
}

// --- libxmp -----------------------------------------------------------------

xmp_context context;
bool xmp_looping;
bool xmp_loaded;

bool XMP_InitStream(int)
{
    if (context)
    {
        return true;
    }
    context = xmp_create_context();
    if (!context)
    {
        I_Printf(PRINT_ERROR, "XMP: Failed to create context.");
        return false;
    }
    return true;
}

const char *XMP_ErrorText(int code)
{
    switch (code)
    {
        case -XMP_ERROR_INTERNAL:
            return "Internal error in libxmp.";
        case -XMP_ERROR_FORMAT:
            return "Unrecognized file format.";
        case -XMP_ERROR_LOAD:
            return "Error loading file.";
        case -XMP_ERROR_DEPACK:
            return "Error depacking file.";
        case -XMP_ERROR_SYSTEM:
            return "System error in libxmp.";
        case -XMP_ERROR_INVALID:
            return "Invalid parameter.";
        case -XMP_ERROR_STATE:
            return "Invalid player state.";
        default:
            return "Unknown error.";
    }
}

bool XMP_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    if (!context || !data || size <= 0)
    {
        return false;
    }
    const int result = xmp_load_module_from_memory(context, data, size);
    if (result < 0)
    {
        I_Printf(PRINT_DEBUG, "XMP: %s", XMP_ErrorText(result));
        // A module of a format libxmp knows that it cannot load is damaged.
        if (result == -XMP_ERROR_LOAD || result == -XMP_ERROR_DEPACK)
        {
            I_MusicRefusal("damaged tracker module (%s)", XMP_ErrorText(result));
        }
        return false;
    }
    xmp_loaded = true;
    *format = MUSIC_AL_FORMAT_STEREO16;
    *freq = 44100;
    *frame_size = 4;
    return true;
}

void XMP_PlayStream(bool looping)
{
    if (!context)
    {
        return;
    }
    xmp_looping = looping;
    xmp_start_player(context, 44100, 0);
    xmp_set_player(context, XMP_PLAYER_VOLUME, 100);
}

int XMP_FillStream(void *buffer, int frames)
{
    if (!context || !xmp_loaded)
    {
        return 0;
    }
    const int result = xmp_play_buffer(context, buffer, frames * 4, xmp_looping ? 0 : 1);
    if (result < 0)
    {
        if (xmp_looping)
        {
            xmp_restart_module(context);
            xmp_set_position(context, 0);
            return frames;
        }
        return 0;
    }
    return frames;
}

void XMP_CloseStream(void)
{
    if (context && xmp_loaded)
    {
        xmp_stop_module(context);
        xmp_end_player(context);
        xmp_release_module(context);
        xmp_loaded = false;
    }
}

void XMP_ShutdownStream(void)
{
    if (context)
    {
        XMP_CloseStream();
        xmp_free_context(context);
        context = nullptr;
    }
}

const char *XMP_MusicFormat(void)
{
    if (!context || !xmp_loaded)
    {
        return "Unknown";
    }
    static xmp_module_info info;
    xmp_get_module_info(context, &info);
    return info.mod ? info.mod->type : "Unknown";
}

// --- libmpg123 --------------------------------------------------------------

mpeg_stream_t mp3;
bool mp3_looping;
bool mp3_failed; // the decoder gave up: the song gives no more frames
char mp3_format[16];

bool MP3_InitStream(int)
{
    return true;
}

void MP3_CloseStream(void)
{
    MPEG_Close(&mp3);
}

bool MP3_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    if (!data || size <= 0)
    {
        return false;
    }
    MP3_CloseStream();
    const auto *bytes = static_cast<const uint8_t *>(data);
    const sound_data_t sound = SoundDataOf(bytes, static_cast<size_t>(size));
    if (!SoundIsMpeg(sound))
    {
        return false; // what the data is decides, as for sound effects
    }
    char why[160];
    if (!MPEG_Open(&mp3, bytes + sound.start, sound.length, true, why, sizeof why))
    {
        I_Printf(PRINT_DEBUG, "I_MP3_OpenStream: Failed to open MP3");
        I_MusicRefusal("%s", why);
        return false;
    }
    if (mp3.channels != 1 && mp3.channels != 2)
    {
        I_Printf(PRINT_WARNING, "I_MP3_OpenStream: Unsupported number of channels");
        MP3_CloseStream();
        return false;
    }
    mp3_failed = false;
    std::snprintf(mp3_format, sizeof mp3_format, "MP%d", mp3.layer);
    *format = mp3.channels == 1 ? MUSIC_AL_FORMAT_MONO_FLOAT32 : MUSIC_AL_FORMAT_STEREO_FLOAT32;
    *freq = static_cast<int>(mp3.rate);
    *frame_size = 4 * mp3.channels;
    return true;
}

// Decodes up to `bytes`; a decoder that gives up ends the song.
size_t DecodeMP3(void *buffer, size_t bytes)
{
    const char *why;
    const size_t done = MPEG_Read(&mp3, buffer, bytes, &why);
    if (why)
    {
        EndSong(&mp3_failed, "MP3", false, why);
    }
    return done;
}

// Seeks to the first sample; a seek that fails ends the song.
bool Rewind(void)
{
    const char *why;
    if (!MPEG_Rewind(&mp3, &why))
    {
        EndSong(&mp3_failed, "MP3", true, why);
        return false;
    }
    return true;
}

int MP3_FillStream(void *buffer, int frames)
{
    if (!mp3.handle || mp3_failed)
    {
        return 0;
    }
    const size_t frame_bytes = 4 * static_cast<size_t>(mp3.channels);
    const size_t bytes = static_cast<size_t>(frames) * frame_bytes;
    size_t done = DecodeMP3(buffer, bytes);
    if (done < bytes && !mp3_failed && mp3_looping && Rewind() && done == 0)
    {
        done = DecodeMP3(buffer, bytes);
    }
    return static_cast<int>(done / frame_bytes);
}

void MP3_PlayStream(bool looping)
{
    mp3_looping = looping;
    if (mp3.handle)
    {
        Rewind();
    }
}

void MP3_ShutdownStream(void) {}

const char *MP3_MusicFormat(void)
{
    return mp3_format;
}

} // namespace

const stream_module_t stream_snd_module = {
    SND_InitStream, SND_OpenStream, SND_FillStream, SND_PlayStream, SND_CloseStream,
    SND_ShutdownStream, NoDevices, NoBind, SND_MusicFormat,
};

const stream_module_t stream_xmp_module = {
    XMP_InitStream, XMP_OpenStream, XMP_FillStream, XMP_PlayStream, XMP_CloseStream,
    XMP_ShutdownStream, NoDevices, NoBind, XMP_MusicFormat,
};

const stream_module_t stream_mp3_module = {
    MP3_InitStream, MP3_OpenStream, MP3_FillStream, MP3_PlayStream, MP3_CloseStream,
    MP3_ShutdownStream, NoDevices, NoBind, MP3_MusicFormat,
};
