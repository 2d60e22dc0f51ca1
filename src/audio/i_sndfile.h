// Sound data in the formats libsndfile reads, decoded straight from lump
// data in memory.  The sample cache and the music's libsndfile stream share
// this one opener.
#pragma once

#include <cstddef>
#include <cstdint>

#include <AL/al.h>
#include <sndfile.h>

#include "core/m_memio.h"

typedef struct
{
    SNDFILE *sf;
    SF_INFO info;
    mem_stream_t *file; // read stream over the caller's data
    int sample_type;    // 0 signed 16-bit, 1 float
    ALenum al_format;
    int frame_size;     // bytes per frame
    size_t skipped;     // bytes of ID3v2 tags in front that libsndfile was not given
    char why[128];      // why a failed open failed
    bool recognised;    // a failed open knew the data's format
} sndfile_t;

// Opens data (kept alive by the caller) as audio with 1 or 2 channels; 1 on
// success, else 0 with the reason in why (and whether the format was
// known).  A WAV or FLAC file behind ID3v2 tags is read without them (the
// bytes skipped are in skipped); a refusal of other data behind such a tag
// names what the data is.  Data refused once is refused again without a
// new attempt.  The caller closes with CloseFile, also after a failed open.
int OpenFile(sndfile_t *file, const void *data, size_t size);
void CloseFile(sndfile_t *file);
// Why the frames read from an open file stopped at frame `got`, short of
// those it announces, in the words the sample cache and the music stream
// both use: "damaged sound data (only N of its M frames could be read)"
// (or, when the library found no end to the data, that its end cannot be
// found), with the library's error after a colon when it reports one.
void SoundDamage(const sndfile_t *file, int64_t got, char *why, size_t size);
