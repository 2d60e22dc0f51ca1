// libsndfile over a read-only memory stream: the virtual I/O table, and
// OpenFile, which chooses 16-bit or float samples by the data's subformat
// and the OpenAL format they fill.
#include "audio/i_sndfile.h"

#include <cstdio>
#include <cstring>

#include <AL/alext.h>

#include "core/i_system.h"

namespace
{

sf_count_t GetLength(void *user)
{
    return static_cast<sf_count_t>(static_cast<mem_stream_t *>(user)->length);
}

sf_count_t Seek(sf_count_t offset, int whence, void *user)
{
    mem_stream_t *stream = static_cast<mem_stream_t *>(user);
    // A target outside the data leaves the position where it was.
    mem_fseek(stream, static_cast<long>(offset), whence);
    return stream->position;
}

sf_count_t Read(void *buffer, sf_count_t count, void *user)
{
    mem_stream_t *stream = static_cast<mem_stream_t *>(user);
    if (count <= 0)
    {
        return stream->mode == MEM_STREAM_READ ? 0 : -1;
    }
    return mem_fread(buffer, static_cast<size_t>(count), stream);
}

sf_count_t Tell(void *user)
{
    return static_cast<mem_stream_t *>(user)->position;
}

SF_VIRTUAL_IO memory_io = {GetLength, Seek, Read, nullptr, Tell};

bool WantsFloat(int subformat)
{
    switch (subformat)
    {
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
        case SF_FORMAT_ALAC_32:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

} // namespace

int OpenFile(sndfile_t *file, const void *data, size_t size)
{
    std::memset(file, 0, sizeof *file);
    file->file = mem_fopen_read(data, size);
    file->sf = sf_open_virtual(&memory_io, SFM_READ, &file->info, file->file);
    if (!file->sf)
    {
        I_Printf(PRINT_DEBUG, "SndFile: %s", sf_strerror(nullptr));
        std::snprintf(file->why, sizeof file->why, "not a sound format (%s)", sf_strerror(nullptr));
        return 0;
    }
    if (file->info.frames <= 0 || file->info.channels <= 0)
    {
        std::snprintf(file->why, sizeof file->why, "%lld frames of %d channels", static_cast<long long>(file->info.frames),
                      file->info.channels);
        return 0;
    }
    const bool float32 = WantsFloat(file->info.format & SF_FORMAT_SUBMASK) && alIsExtensionPresent("AL_EXT_FLOAT32");
    file->sample_type = float32 ? 1 : 0;
    switch (file->info.channels)
    {
        case 1:
            file->al_format = float32 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_MONO16;
            file->frame_size = float32 ? 4 : 2;
            break;
        case 2:
            file->al_format = float32 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_STEREO16;
            file->frame_size = float32 ? 8 : 4;
            break;
        default:
            I_Printf(PRINT_ERROR, "SndFile: Unsupported channel count %d.", file->info.channels);
            std::snprintf(file->why, sizeof file->why, "%d channels (1 or 2 are played)", file->info.channels);
            return 0;
    }
    return 1;
}

void CloseFile(sndfile_t *file)
{
    if (file->sf)
    {
        sf_close(file->sf);
        file->sf = nullptr;
    }
    if (file->file)
    {
        mem_fclose(file->file);
        file->file = nullptr;
    }
}
