// libsndfile over a read-only memory stream: the virtual I/O table, and
// OpenFile, which chooses 16-bit or float samples by the data's subformat
// and the OpenAL format they fill.  Data libsndfile refused once is refused
// again at once with the same reason, without asking the library: a failed
// open of damaged Ogg Vorbis data leaks the decoder state inside the
// library, and a lump is offered again at every level start.
//
// libsndfile finds a WAV or FLAC file behind the ID3v2 tags taggers put in
// front of it, but from memory it reads a WAV file short by as many frames
// as the tags take bytes: such files are handed to it without their tags
// (and the zero padding behind them).  Tags with nothing behind them are
// refused as such.
// Other data behind a tag is handed to it whole, as it always was; what it
// cannot read there (an Ogg file, for one) is named in the refusal.
#include "audio/i_sndfile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <AL/alext.h>

#include "audio/i_mpeg.h"
#include "core/i_system.h"
#include "core/m_sha1.h"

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

// The data libsndfile refused, by size, then digest, with the reason (the
// digest is taken only of data of a size refused before); at most
// MAX_REFUSED of them, however much damaged data comes.
struct refusal_t
{
    std::array<byte, 20> digest;
    std::string why;
    bool recognised;
};
constexpr size_t MAX_REFUSED = 4096;
std::mutex refused_lock;
std::map<size_t, std::vector<refusal_t>> refused;
size_t refused_count;

std::array<byte, 20> Digest(const void *data, size_t size)
{
    std::array<byte, 20> digest;
    sha1_context_t context;
    SHA1_Init(&context);
    SHA1_Update(&context, static_cast<const byte *>(data), size);
    SHA1_Final(&context, digest.data());
    return digest;
}

// Copies an earlier refusal of the data into file; false when there is none.
bool RefusedBefore(sndfile_t *file, const void *data, size_t size)
{
    std::lock_guard<std::mutex> guard(refused_lock);
    const auto same_size = refused.find(size);
    if (same_size == refused.end())
    {
        return false;
    }
    const std::array<byte, 20> digest = Digest(data, size);
    for (const refusal_t &refusal : same_size->second)
    {
        if (refusal.digest == digest)
        {
            std::snprintf(file->why, sizeof file->why, "%s", refusal.why.c_str());
            file->recognised = refusal.recognised;
            return true;
        }
    }
    return false;
}

void Remember(const sndfile_t *file, const void *data, size_t size)
{
    std::lock_guard<std::mutex> guard(refused_lock);
    if (refused_count < MAX_REFUSED)
    {
        refused[size].push_back(refusal_t{Digest(data, size), file->why, file->recognised});
        ++refused_count;
    }
}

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
    if (RefusedBefore(file, data, size))
    {
        return 0;
    }
    const auto *bytes = static_cast<const uint8_t *>(data);
    const sound_data_t sound = SoundDataOf(bytes, size);
    const size_t tags = sound.tags;
    const char *behind = SoundKindName(sound.kind);
    if (sound.kind == SOUND_TAG_ONLY)
    {
        std::snprintf(file->why, sizeof file->why, "only an ID3v2 tag, with no sound data behind it");
        file->recognised = true;
        return 0;
    }
    if (tags > 0 && (sound.kind == SOUND_WAV || sound.kind == SOUND_FLAC))
    {
        file->skipped = sound.start;
    }
    file->file = mem_fopen_read(bytes + file->skipped, size - file->skipped);
    file->sf = sf_open_virtual(&memory_io, SFM_READ, &file->info, file->file);
    if (!file->sf)
    {
        // A format the library knows but cannot read is damaged data; data
        // behind a tag is named by what it is.
        const int error = sf_error(nullptr);
        I_Printf(PRINT_DEBUG, "SndFile: %s", sf_strerror(nullptr));
        if (tags > 0)
        {
            std::snprintf(file->why, sizeof file->why, "%s data behind an ID3v2 tag (%s)", behind,
                          sf_strerror(nullptr));
        }
        else
        {
            std::snprintf(file->why, sizeof file->why, "%s (%s)",
                          error == SF_ERR_UNRECOGNISED_FORMAT ? "not a sound format" : "damaged sound data",
                          sf_strerror(nullptr));
        }
        file->recognised = tags > 0 || error != SF_ERR_UNRECOGNISED_FORMAT;
        Remember(file, data, size);
        return 0;
    }
    file->recognised = true;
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

void SoundDamage(const sndfile_t *file, int64_t got, char *why, size_t size)
{
    const bool error = file->sf && sf_error(file->sf) != SF_ERR_NO_ERROR;
    const char *colon = error ? ": " : "";
    const char *reason = error ? sf_strerror(file->sf) : "";
    if (file->info.frames == SF_COUNT_MAX)
    {
        // The library found no end to the data (an Ogg file's last page).
        std::snprintf(why, size, "damaged sound data (its end cannot be found; %lld frames could be read%s%s)",
                      static_cast<long long>(got), colon, reason);
        return;
    }
    std::snprintf(why, size, "damaged sound data (only %lld of its %lld frames could be read%s%s)",
                  static_cast<long long>(got), static_cast<long long>(file->info.frames), colon, reason);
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
