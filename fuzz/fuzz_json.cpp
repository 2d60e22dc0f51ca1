// Fuzzes the JSON reader (any bytes must give a document or a read error,
// never a crash), the reads of texts that may be large (the member scan
// must agree with the document on the members of a top-level object; the
// keeping build with each of its options: members kept by key, keys given
// twice refused, one array streamed element by element, held to a number
// of values, with elements refused), each read held to token lengths, and
// the writer (whatever strings it is given, the text it writes must read
// back).
//
// The input's first two bytes choose the token limits of the held reads:
// the longest string and the longest number they take (0: any length); the
// rest is the text.  A held scan of a text the free scan reads whole reads
// it whole too, or refuses a long token; the keeping build under the same
// limits refuses the same token, in the same top-level member.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/js_json.h"
#include "fuzz_checks.h"

// Walks a value and its children without recursion depth limits mattering
// for the layer: only the getters are exercised.
static void Touch(const json_t *value, int depth)
{
    if (depth > 64)
    {
        return;
    }
    (void)JS_GetNumber(value);
    (void)JS_GetInteger(value);
    (void)JS_GetStringLength(value);
    (void)JS_GetObject(value, "type");
    (void)JS_GetIntegerValue(value, "version");
    json_iter_t it = JS_IsArray(value) ? JS_ArrayIterator(value) : JS_ObjectIterator(value);
    while (const json_t *child = JS_IterNext(&it))
    {
        (void)JS_GetKey(child);
        Touch(child, depth + 1);
    }
}

namespace
{

// The members the scan found, and the key of the first array among them.
struct Scanned
{
    std::vector<std::string> keys;
    std::string first_array;
};

void Member(void *data, const js_member_t *m)
{
    Scanned *scanned = static_cast<Scanned *>(data);
    scanned->keys.emplace_back(m->key, m->key_length);
    kvfuzz::Check(m->values >= 1 + m->elements);
    if (m->is_array && scanned->first_array.empty())
    {
        scanned->first_array = scanned->keys.back();
    }
}

// The streamed elements: each is walked; with refuse set, the third is
// refused.
struct Streamed
{
    bool refuse = false;
    size_t next = 0;
};

bool Element(void *data, size_t index, const json_t *element)
{
    Streamed *streamed = static_cast<Streamed *>(data);
    kvfuzz::Check(index == streamed->next++);
    Touch(element, 0);
    return !(streamed->refuse && index == 2);
}

// One keeping build with the options; the members it keeps are walked.
void Keep(const char *text, size_t size, js_read_options_t options)
{
    char fault[64];
    options.fault = fault;
    options.fault_size = sizeof(fault);
    js_read_t result = JS_READ_OK;
    json_t *root = JS_OpenStringKeeping(text, size, &options, &result);
    kvfuzz::Check((root != nullptr) == (result == JS_READ_OK));
    if (root)
    {
        Touch(root, 0);
        JS_CloseOptions(-1);
    }
}

// The held reads: the scan, the keeping build of every member, and the
// read of the first two members' strings.
void ReadHeld(const char *text, size_t size, const js_token_limits_t &limits, const Scanned &free_scan,
              js_read_t free_result)
{
    char scan_fault[64] = "unset";
    Scanned held;
    const js_read_t scan = JS_ScanMembers(text, size, Member, &held, &limits, scan_fault, sizeof(scan_fault));
    const bool long_token = scan == JS_READ_LONG_STRING || scan == JS_READ_LONG_NUMBER;
    if (free_result == JS_READ_OK)
    {
        kvfuzz::Check(scan == JS_READ_OK || long_token);
    }
    if (scan == JS_READ_OK)
    {
        kvfuzz::Check(held.keys == free_scan.keys);
    }
    js_read_options_t options{};
    char keep_fault[64] = "unset";
    options.fault = keep_fault;
    options.fault_size = sizeof(keep_fault);
    options.limits = limits;
    js_read_t kept = JS_READ_OK;
    json_t *root = JS_OpenStringKeeping(text, size, &options, &kept);
    kvfuzz::Check((root != nullptr) == (kept == JS_READ_OK));
    if (root)
    {
        Touch(root, 0);
        JS_CloseOptions(-1);
    }
    if (long_token)
    {
        // The same token stops both, in the same member.
        kvfuzz::Check(kept == scan);
        kvfuzz::Check(std::strncmp(keep_fault, scan_fault, std::strlen(scan_fault)) == 0);
    }

    const char *keys[2] = {"type", "version"};
    for (size_t i = 0; i < 2 && i < free_scan.keys.size(); ++i)
    {
        keys[i] = free_scan.keys[i].c_str();
    }
    JS_ReadTopStrings(
        text, size, keys, 2, [](void *, int index, const char *, size_t) { kvfuzz::Check(index == 0 || index == 1); },
        nullptr, &limits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t input_size)
{
    verbosity = PRINT_ALWAYS; // read errors are expected here
    if (input_size < 2)
    {
        return 0;
    }
    js_token_limits_t limits;
    limits.string_bytes = input[0];
    limits.number_chars = input[1];
    const uint8_t *data = input + 2;
    const size_t size = input_size - 2;

    const char *text = reinterpret_cast<const char *>(data);
    json_t *root = JS_OpenString(text, size);
    Scanned scanned;
    const js_read_t scan = JS_ScanMembers(text, size, Member, &scanned);
    // A text the scan reads whole is an object the reader builds, of the
    // same members in the same order.
    if (scan == JS_READ_OK)
    {
        kvfuzz::Check(root != nullptr && JS_IsObject(root));
        json_iter_t it = JS_ObjectIterator(root);
        kvfuzz::Check(it.count == scanned.keys.size());
        for (const std::string &key : scanned.keys)
        {
            const json_t *member = JS_IterNext(&it);
            // Compared up to a NUL a key may hold.
            kvfuzz::Check(std::strcmp(key.c_str(), JS_GetKey(member)) == 0);
        }
    }
    if (root)
    {
        Touch(root, 0);
        JS_CloseOptions(-1);
    }
    if (scan == JS_READ_OK)
    {
        // Every member kept, keys given twice refused, the first array
        // streamed; then the members of odd-length keys kept, the first
        // array's elements held to 16 values and the third refused; both
        // under the input's limits.
        Streamed all, some;
        some.refuse = true;
        const bool stream = !scanned.first_array.empty();
        js_read_options_t options{};
        options.limits = limits;
        options.refuse_duplicates = 1;
        options.each_key = stream ? scanned.first_array.c_str() : nullptr;
        options.each = stream ? Element : nullptr;
        options.data = &all;
        Keep(text, size, options);
        options.refuse_duplicates = 0;
        options.keep = [](void *, const char *, size_t length) { return length % 2 == 1; };
        options.each_max_values = 16;
        options.data = &some;
        Keep(text, size, options);
    }
    ReadHeld(text, size, limits, scanned, scan);

    // The input's bytes as keys and string values of a written document.
    json_mut_doc_t *doc = JS_NewDocument();
    json_mut_t *array = JS_NewArray(doc);
    const std::string bytes(text, size);
    const size_t half = size / 2;
    JS_SetString(doc, JS_DocumentRoot(doc), bytes.substr(0, half).c_str(), bytes.substr(half).c_str());
    JS_ArrayAddInt(doc, array, static_cast<int>(size));
    JS_SetObject(doc, JS_DocumentRoot(doc), bytes.c_str(), array);
    size_t length = 0;
    char *written = JS_WriteDocument(doc, &length);
    JS_FreeDocument(doc);
    if (!written || !JS_OpenString(written, length))
    {
        abort();
    }
    JS_CloseOptions(-1);
    free(written);
    return 0;
}
