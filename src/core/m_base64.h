// Base64 encoding and decoding (standard alphabet).
#pragma once

#include <cstddef>

#include "core/kv_types.h"

// Decodes Base64 text of the given length.  Bytes outside the alphabet
// (line breaks, spaces ...) are skipped.  Returns a new buffer that the
// caller frees with free(), and its useful length in *out_length; returns
// null for malformed text.
byte *base64_decode(const char *text, size_t length, size_t *out_length);

// Encodes length bytes with "=" padding, a line feed after every
// line_length characters and one after a last, shorter line.  Returns a new
// NUL-terminated text (free()) with its length in *out_length, or null when
// it cannot be allocated.
char *base64_encode_lines(const byte *data, size_t length, size_t line_length, size_t *out_length);
