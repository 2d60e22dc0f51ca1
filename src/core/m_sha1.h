// SHA-1 message digest (FIPS 180-1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv_types.h"

typedef struct sha1_context_s
{
    uint32_t state[5];
    uint64_t blocks;    // 64-byte blocks processed
    byte block[64];     // partial input block
    int count;          // bytes waiting in block (0 to 63)
} sha1_context_t;

typedef byte sha1_digest_t[20];

void SHA1_Init(sha1_context_t *context);
void SHA1_Update(sha1_context_t *context, const byte *data, size_t length);
// Feeds a 32-bit value most significant byte first, so that checksums over
// integers are the same on every platform.
void SHA1_UpdateInt32(sha1_context_t *context, uint32_t value);
void SHA1_Final(sha1_context_t *context, byte digest[20]);

// The block step: mixes one 64-byte block into the five state words.
void Transform(uint32_t state[5], const byte block[64]);
