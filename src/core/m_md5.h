// MD5 message digest (RFC 1321).
#pragma once

#include <cstdint>

#include "core/kv_types.h"

typedef struct md5_context_s
{
    uint32_t state[4];  // A, B, C, D
    uint32_t bytes[2];  // bytes fed so far: low word, then high word
    byte block[64];     // partial input block
} md5_context_t;

typedef byte md5_digest_t[16];

void MD5Init(md5_context_t *context);
void MD5Update(md5_context_t *context, const byte *data, uint32_t length);
// Writes the 16-byte digest and clears the context; initialise it again
// before reuse.
void MD5Final(byte digest[16], md5_context_t *context);
