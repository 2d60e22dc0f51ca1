// Base64 decoding (standard alphabet).
#pragma once

#include <cstddef>

#include "core/kv_types.h"

// Decodes Base64 text of the given length.  Bytes outside the alphabet
// (line breaks, spaces ...) are skipped.  Returns a new buffer that the
// caller frees with free(), and its useful length in *out_length; returns
// null for malformed text.
byte *base64_decode(const char *text, size_t length, size_t *out_length);
