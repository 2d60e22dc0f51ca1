// Fuzzes the JSON reader (any bytes must give a document or a read error,
// never a crash) and the writer (whatever strings it is given, the text it
// writes must read back).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/i_system.h"
#include "core/js_json.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // read errors are expected here

    const char *text = reinterpret_cast<const char *>(data);
    json_t *root = JS_OpenString(text, size);
    if (root)
    {
        Touch(root, 0);
        JS_CloseOptions(-1);
    }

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
