// The JSON layer: typed and versioned lumps, member lookups with their
// number kinds and duplicates, read errors with line and column, comments,
// members found in the order written, the list of open documents and the
// writer, with its records of a shape, its integer arrays and its text in
// pieces.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/js_json.h"
#include "core/w_wad.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

using kvtest::Bytes;
using kvtest::Lump;

namespace
{

// Parses a text and returns the error output it printed.
std::string ReadErrorOf(const std::string &text)
{
    testing::internal::CaptureStderr();
    json_t *root = JS_OpenString(text.data(), text.size());
    std::string err = testing::internal::GetCapturedStderr();
    // A check that does not stop the helper, so the caller still gets the printed text to compare
    // when a bad text was accepted.
    EXPECT_EQ(root, nullptr) << text;
    return err;
}

TEST(Json, ReadErrorsGiveLineAndColumn)
{
    // Each position is that of the first character that cannot stand there. In the first text the
    // third line has two blanks, "b" in columns 3 to 5 and the colon in 6, so the x is at 3:7. In
    // the row with two accented letters the @ is the eighth character but the tenth byte.
    const struct
    {
        std::string text;
        const char *position;
    } cases[] = {
        {"{\n  \"a\": 1,\n  \"b\":x\n}", "(3:7)"},
        {"[1,\n2,]", "(2:3)"},                       // no trailing commas
        {"{\"a\": 1} x", "(1:10)"},                  // nothing after the value
        {"[\"\xc3\xa9\xc3\xa9\", @]", "(1:8)"},      // columns count characters
        {"{\"a\": 1 // note\n}", "(1:9)"},           // no comments in strict JSON
        {"[\"\xff\"]", "(1:3)"},                     // invalid UTF-8
        {"", "(1:1)"},
        {"{\"a\":\n\n\t   \r\n   x}", "(4:4)"},        // after runs of blanks
        {"[1    2]", "(1:7)"},
    };
    for (const auto &c : cases)
    {
        const std::string err = ReadErrorOf(c.text);
        // rfind with a start of 0 can match only at the very beginning, so this asks that the
        // output starts with the prefix. The parser's own reason follows it and is left free.
        EXPECT_EQ(err.rfind(std::string("JS_OpenString") + c.position + ": read error: ", 0), 0u)
            << "text: " << c.text << "\nprinted: " << err;
        EXPECT_GT(err.size(), strlen("JS_OpenString(1:1): read error: \n")) << err;
    }
}

TEST(Json, MembersAndNumberKinds)
{
    const std::string text = R"({
        "big": 4294967297, "neg": -2, "real": 35.0, "str": "2", "max": 18446744073709551615,
        "exp": 1e2, "huge": 100000000000000000000, "min": -9223372036854775808,
        "dup": 1, "dup": 2, "null": null, "yes": true, "obj": {"k": [1, 2.5, "s"]}
    })";
    json_t *root = JS_OpenString(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(JS_IsObject(root));

    // What the same member gives through the int lookup, the double lookup and the kind test. The
    // int is the low 32 bits of a signed 64-bit integer: 4294967297 is 2^32 + 1 and gives 1, and
    // INT64_MIN gives 0. A number written with a fraction or exponent is no integer even when
    // whole, so 35.0 and 1e2 give 0 there, and so does one above the signed range.
    const struct
    {
        const char *key;
        int integer;
        double number;
        bool is_integer;
    } numbers[] = {
        {"big", 1, 4294967297.0, true},
        {"neg", -2, -2.0, true},
        {"real", 0, 35.0, false},
        {"str", 0, 0.0, false},
        {"max", 0, 18446744073709551615.0, false}, // a number above any int64_t
        {"exp", 0, 100.0, false},
        {"huge", 0, 1e20, false},
        {"min", 0, -9223372036854775808.0, true},
        {"missing", 0, 0.0, false},
        {"dup", 1, 1.0, true}, // the first of two members wins
    };
    for (const auto &n : numbers)
    {
        EXPECT_EQ(JS_GetIntegerValue(root, n.key), n.integer) << n.key;
        EXPECT_EQ(JS_GetNumberValue(root, n.key), n.number) << n.key;
        EXPECT_EQ(JS_IsInteger(JS_GetObject(root, n.key)), n.is_integer) << n.key;
    }
    // A number above the signed range gives 0 here; it is not wrapped to -1. JS_GetUInteger64 is
    // the call that reads it whole.
    EXPECT_EQ(JS_GetInteger64(JS_GetObject(root, "max")), 0);
    EXPECT_EQ(JS_GetInteger64(JS_GetObject(root, "min")), INT64_MIN);
    // Read as the 64 bits of an unsigned number: both kinds of integer.
    const struct
    {
        const char *key;
        // True for any integer that fits 64 bits, signed or not, so -2 counts too and its bits
        // read as 18446744073709551614. "huge" is past 64 bits and is held as a real, which gives
        // false and 0.
        bool is_unsigned;
        uint64_t bits;
    } bits[] = {
        {"max", true, UINT64_MAX}, {"neg", true, static_cast<uint64_t>(-2)}, {"big", true, 4294967297u},
        {"huge", false, 0},        {"real", false, 0},                        {"str", false, 0},
    };
    for (const auto &b : bits)
    {
        EXPECT_EQ(JS_IsUInteger64(JS_GetObject(root, b.key)), b.is_unsigned) << b.key;
        EXPECT_EQ(JS_GetUInteger64(JS_GetObject(root, b.key)), b.bits) << b.key;
    }
    EXPECT_EQ(JS_GetReal(JS_GetObject(root, "real")), 35.0);
    // JS_GetReal answers just for numbers held as reals, so the integer -2 gives 0.0.
    // JS_GetNumberValue above takes both kinds and gave -2.0 for the same member.
    EXPECT_EQ(JS_GetReal(JS_GetObject(root, "neg")), 0.0);

    EXPECT_STREQ(JS_GetStringValue(root, "str"), "2");
    // No lookup converts between text and number: "str" holds "2" and reads as 0, and "big" gives
    // no string.
    EXPECT_EQ(JS_GetStringValue(root, "big"), nullptr);
    EXPECT_TRUE(JS_IsNull(JS_GetObject(root, "null")));
    // A missing member is not the same as one written as null, so a caller can tell the two apart.
    EXPECT_FALSE(JS_IsNull(JS_GetObject(root, "missing")));
    EXPECT_TRUE(JS_GetBoolean(JS_GetObject(root, "yes")));
    EXPECT_EQ(JS_GetObject(root, "DUP"), nullptr); // keys are case-sensitive
    EXPECT_EQ(JS_GetObject(root, "du"), nullptr);
    // Looking into a string or a null pointer gives null, and the value lookups then give 0.
    // Lookups can therefore be chained without testing each step, as is done below with "obj" and
    // "k".
    EXPECT_EQ(JS_GetObject(JS_GetObject(root, "str"), "x"), nullptr);
    EXPECT_EQ(JS_GetObject(nullptr, "x"), nullptr);
    EXPECT_EQ(JS_GetIntegerValue(nullptr, "x"), 0);

    // Both duplicates stay, in document order.
    std::vector<std::string> keys;
    json_iter_t members = JS_ObjectIterator(root);
    while (json_t *m = JS_IterNext(&members))
    {
        keys.push_back(JS_GetKey(m));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"big", "neg", "real", "str", "max", "exp", "huge", "min", "dup", "dup",
                                              "null", "yes", "obj"}));

    // Arrays: the iterator's own step and a non-array.
    json_t *array = JS_GetObject(JS_GetObject(root, "obj"), "k");
    EXPECT_EQ(JS_ArrayLength(array), 3u);
    json_iter_t it = JS_ArrayIterator(array);
    // The iterator carries the number of elements from the start, so a loop can size its storage
    // before the first step.
    EXPECT_EQ(it.count, 3u);
    EXPECT_EQ(JS_GetInteger(JS_IterNext(&it)), 1);
    EXPECT_EQ(JS_GetNumber(JS_IterNext(&it)), 2.5);
    EXPECT_STREQ(JS_GetString(JS_IterNext(&it)), "s");
    EXPECT_EQ(JS_IterNext(&it), nullptr);
    // Null, an object and a string each give an iterator of count 0 that ends at once, so a member
    // of the wrong type reads as an empty array. JS_ArrayIterator does not walk the members of an
    // object; JS_ObjectIterator does that.
    for (json_t *not_array : {static_cast<json_t *>(nullptr), root, JS_GetObject(root, "str")})
    {
        json_iter_t empty = JS_ArrayIterator(not_array);
        EXPECT_EQ(empty.count, 0u);
        EXPECT_EQ(JS_IterNext(&empty), nullptr);
    }
    // A document read from a string belongs to no lump and is closed under the number -1. The
    // pointers taken from it, root and the iterators included, must not be used after this.
    JS_CloseOptions(-1);
}

// A text read for a save: the scan measures each top-level member without
// building; the build keeps the members asked for, refuses a key given
// twice at any depth by its path, and hands the elements of one array out
// one at a time without keeping them, refusing one of more values than
// allowed.
// Keys asked for in the order they are written are each found where the
// last one was; asked for in any other order, or given twice, or where a
// longer key of the same start stands, each is the member JS_GetObject
// finds.
TEST(Json, MembersFoundInTheOrderWritten)
{
    // In the third row "b" is found first, and the member right after it is the second "a" with 3.
    // The answer must still be the first "a", so the values are 2, 1, 4, and 0 for the missing
    // "d". In the last row the key of "c" followed by a NUL stands before "c" and must not be
    // taken for it, so "c" gives 4 and not 5.
    const struct
    {
        std::string text;
        std::vector<const char *> keys;
        std::vector<int> values;
    } cases[] = {
        {R"({"a":1,"b":2,"a":3,"c":4})", {"a", "b", "c"}, {1, 2, 4}},
        {R"({"a":1,"b":2,"a":3,"c":4})", {"c", "a", "b"}, {4, 1, 2}},
        {R"({"a":1,"b":2,"a":3,"c":4})", {"b", "a", "c", "d"}, {2, 1, 4, 0}},
        {R"({"c\u0000":5,"c":4,"ab":3,"a":1})", {"c", "a"}, {4, 1}},
    };
    for (const auto &c : cases)
    {
        json_t *root = JS_OpenString(c.text.data(), c.text.size());
        ASSERT_NE(root, nullptr) << c.text;
        // One iterator serves all the keys of a row. JS_GetObjectNext moves it along, so what one
        // lookup leaves behind is the starting point of the next, and that carried state is what
        // the different key orders try.
        json_iter_t next = JS_ObjectIterator(root);
        std::vector<int> values;
        for (const char *key : c.keys)
        {
            const json_t *member = JS_GetObjectNext(root, key, &next);
            // The pointers are compared, not the numbers, so finding another member that happens
            // to hold an equal value would not pass.
            EXPECT_EQ(member, JS_GetObject(root, key)) << c.text << " " << key;
            values.push_back(JS_GetInteger(member));
        }
        EXPECT_EQ(values, c.values) << c.text;
        JS_CloseOptions(-1);
    }
}

// The same text is scanned twice, first for the sizes of its members and then for the order of the
// callbacks, and is afterwards built with one member left out and one array handed to a callback.
// The scan callbacks get their state through a plain pointer, since they are functions without
// captures.
TEST(Json, ScanAndKeepingBuild)
{
    const std::string text = R"({"a": 1, "skip": [[1, 2], {"x": "long text of 40 bytes....................."}],
                                "list": [{"k": 1}, {"k": 2}, 3], "o": {"p": [5, {"q": 6}]}})";
    std::vector<std::string> seen;
    // values counts a member's value with everything inside it, and keys are not counted. For
    // "skip" that is the outer array 1, the inner array and its two numbers 3, the object 1 and
    // its string 2, together 7. For "list" it is 1 + 2 + 2 + 1 = 6.
    std::vector<uint64_t> values, elements;
    struct Seen
    {
        std::vector<std::string> *keys;
        std::vector<uint64_t> *values, *elements;
    } scan{&seen, &values, &elements};
    ASSERT_EQ(JS_ScanMembers(text.data(), text.size(),
                             [](void *data, const js_member_t *m) {
                                 Seen *s = static_cast<Seen *>(data);
                                 // The key comes as a pointer and a length, and both are used so
                                 // that the copy does not depend on a NUL standing after the key.
                                 s->keys->emplace_back(m->key, m->key_length);
                                 s->values->push_back(m->values);
                                 s->elements->push_back(m->elements);
                             },
                             &scan),
              JS_READ_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "skip", "list", "o"}));
    // The string of 40 bytes counts two values.
    EXPECT_EQ(values, (std::vector<uint64_t>{1, 7, 6, 5}));
    // elements counts direct children only, the members of an object as well as the elements of an
    // array. "o" has the single member "p" and so counts 1, though five values stand inside it,
    // and the plain number "a" counts 0.
    EXPECT_EQ(elements, (std::vector<uint64_t>{0, 2, 3, 1}));
    // Each element of a member is told as it starts, before its member.
    std::string order;
    ASSERT_EQ(JS_ScanMembers(
                  text.data(), text.size(),
                  [](void *data, const js_member_t *m) { static_cast<std::string *>(data)->append(m->key, m->key_length); },
                  &order, nullptr, nullptr, 0, [](void *data) { static_cast<std::string *>(data)->append("."); }),
              JS_READ_OK);
    // The two dots before "skip" are its inner array and its object; the numbers inside them add
    // none. The single dot before "o" is its member "p", so members of an object are told in the
    // same way as array elements.
    EXPECT_EQ(order, "a..skip...list.o");

    struct Handed
    {
        std::vector<int> ks;
        // The index the next element must have. It is state of its own, so it has to start again
        // from 0 for each build.
        size_t calls = 0;
    } handed;
    // The empty braces clear every option, which leaves duplicates allowed and no limits set. Only
    // the fields assigned below take effect.
    js_read_options_t options{};
    // Returning false leaves the member out of the built document. The text inside it is still
    // read, and still held to the token limits when there are any, as the "skip" row of the
    // refusals shows.
    options.keep = [](void *, const char *key, size_t length) { return std::string(key, length) != "skip"; };
    options.each_key = "list";
    options.each = [](void *data, size_t index, const json_t *element) {
        Handed *h = static_cast<Handed *>(data);
        EXPECT_EQ(index, h->calls++);
        // The elements of "list" are of mixed kinds, two objects and the plain number 3, so each
        // is read by what it is. The numbers are copied out here because the elements are not kept
        // after the call.
        h->ks.push_back(JS_IsObject(element) ? JS_GetIntegerValue(element, "k") : JS_GetInteger(element));
        return true;
    };
    options.data = &handed;
    js_read_t result;
    json_t *root = JS_OpenStringKeeping(text.data(), text.size(), &options, &result);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(result, JS_READ_OK);
    EXPECT_EQ(handed.ks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(JS_GetObject(root, "skip"), nullptr);
    EXPECT_EQ(JS_GetObject(root, "list"), nullptr) << "an array handed out is not kept";
    // "q" sits deeper, inside the array "p". A lookup searches only the direct members of "o", so
    // it finds nothing and gives 0.
    EXPECT_EQ(JS_GetIntegerValue(JS_GetObject(root, "o"), "q"), 0);
    EXPECT_EQ(JS_ArrayLength(JS_GetObject(JS_GetObject(root, "o"), "p")), 2u);
    JS_CloseOptions(-1);

    // Only the member of exactly that key is handed out, not one whose key
    // holds it and a NUL.
    const std::string near = R"({"list\u0000": [7], "list": [1, 2]})";
    // Clears calls as well as ks. Without this the callback would compare the first index, 0, with
    // the 3 left by the build before.
    handed = {};
    // Without a keep function every member is kept, apart from the array that goes to the
    // callback.
    options.keep = nullptr;
    root = JS_OpenStringKeeping(near.data(), near.size(), &options, &result);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(handed.ks, (std::vector<int>{1, 2}));
    json_iter_t members = JS_ObjectIterator(root);
    EXPECT_EQ(JS_ArrayLength(JS_IterNext(&members)), 1u) << "the other member is kept";
    // The iterator ends after one member, which shows that "list" itself left no empty entry in
    // the document.
    EXPECT_EQ(JS_IterNext(&members), nullptr);
    JS_CloseOptions(-1);

    const struct
    {
        std::string text;
        js_read_options_t options;
        js_read_t result;
        // The path to the value refused: keys are joined by dots and elements numbered from 0 in
        // brackets. In "o.p[1].q" the object giving "q" twice is the second element of "p". A key
        // that is itself too long is not put in the path, so the key "abcde" inside "o" is
        // reported as "o".
        const char *fault;
    } refusals[] = {
        {R"({"a": 1, "a": 2})", {.refuse_duplicates = 1}, JS_READ_DUPLICATE, "a"},
        {R"({"o": {"p": [0, {"q": 1, "r": 2, "q": 3}]}})", {.refuse_duplicates = 1}, JS_READ_DUPLICATE, "o.p[1].q"},
        {R"({"a": 1, "a": 2})", {}, JS_READ_OK, ""},
        {R"({"list": [[1], [1, 2, 3]]})",
         {.each_key = "list", .each = [](void *, size_t, const json_t *) { return true; }, .each_max_values = 2},
         JS_READ_TOO_LARGE, "list[1]"},
        {R"({"list": [{"k": 1}, {"k": 2, "k": 3}]})",
         {.refuse_duplicates = 1, .each_key = "list", .each = [](void *, size_t, const json_t *) { return true; }},
         JS_READ_DUPLICATE, "list[1].k"},
        {R"({"list": [1, 2]})", {.each_key = "list", .each = [](void *, size_t i, const json_t *) { return i == 0; }},
         JS_READ_REFUSED, ""},
        // Strings of up to 4 bytes as written, numbers of up to 3 characters.
        {R"({"a": "a\"b", "n": -12, "k": 1e2})", {.limits = {4, 3}}, JS_READ_OK, ""},
        {R"({"a": "abcd", "b": [1, "abcde"]})", {.limits = {4, 3}}, JS_READ_LONG_STRING, "b[1]"},
        {R"({"a": "ab\"c"})", {.limits = {4, 3}}, JS_READ_LONG_STRING, "a"},
        {R"({"o": {"abcde": 1}})", {.limits = {4, 3}}, JS_READ_LONG_STRING, "o"},
        {R"({"a": [1, 2, 1234]})", {.limits = {4, 3}}, JS_READ_LONG_NUMBER, "a[2]"},
        {R"({"a": 1.5e10})", {.limits = {4, 3}}, JS_READ_LONG_NUMBER, "a"},
        {R"({"skip": [12345]})", {.keep = [](void *, const char *, size_t) { return false; }, .limits = {4, 3}},
         JS_READ_LONG_NUMBER, "skip"},
        {R"({"list": [{"k": 1}, {"k": 1234}]})",
         {.each_key = "list", .each = [](void *, size_t, const json_t *) { return true; }, .limits = {4, 3}},
         JS_READ_LONG_NUMBER, "list[1].k"},
    };
    // The limits count a string as it is written, escapes included. "a\"b" takes 4 bytes in the
    // text and passes; "ab\"c" takes 5 and is refused, though it would be 4 bytes once read. For
    // numbers the sign, point and exponent count too, so -12 and 1e2 just fit into 3 characters.
    for (const auto &r : refusals)
    {
        SCOPED_TRACE(r.text);
        char fault[64] = "?";
        // The row is constant and knows no buffer, so its options are copied and the copy is
        // pointed at the buffer of this round. o must stay alive for the whole call.
        js_read_options_t o = r.options;
        o.fault = fault;
        o.fault_size = sizeof(fault);
        json_t *got = JS_OpenStringKeeping(r.text.data(), r.text.size(), &o, &result);
        EXPECT_EQ(result, r.result);
        // A document comes back exactly when the result is JS_READ_OK; a refusal gives null,
        // whatever had been read or handed out by then.
        EXPECT_EQ(got != nullptr, r.result == JS_READ_OK);
        // When the callback itself stops the reading, no path is asked for, since the callback
        // already had the index in its hands.
        if (r.result != JS_READ_OK && r.result != JS_READ_REFUSED)
        {
            EXPECT_STREQ(fault, r.fault);
        }
        if (got)
        {
            JS_CloseOptions(-1);
        }
    }
}

// The scan takes the same limits, and names the top-level member that
// holds a token too long ("" for such a key of its own).  Blanks between
// tokens read as one; those inside strings stay.
TEST(Json, ScanRefusesTokensTooLongByMember)
{
    // The first number limits the bytes of a string or key, the second the characters of a number.
    const js_token_limits_t limits{4, 3};
    const struct
    {
        std::string text;
        js_read_t result;
        const char *fault;
    } cases[] = {
        {R"({"a": "abcd",     "b":   [1,   123]})", JS_READ_OK, ""},
        {R"({"a": 1, "b": {"c": "abcde"}})", JS_READ_LONG_STRING, "b"},
        {R"({"a": 1, "bcdef": 2})", JS_READ_LONG_STRING, ""},
        {R"({"a": [1, 12345]})", JS_READ_LONG_NUMBER, "a"},
        {R"({"a": 12345})", JS_READ_LONG_NUMBER, "a"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts as "?" so that a buffer the scan never wrote to cannot pass for the empty path,
        // which is the expected answer for a top-level key that is too long.
        char fault[16] = "?";
        size_t members = 0;
        EXPECT_EQ(JS_ScanMembers(
                      c.text.data(), c.text.size(), [](void *data, const js_member_t *) { ++*static_cast<size_t *>(data); },
                      &members, &limits, fault, sizeof(fault)),
                  c.result);
        if (c.result != JS_READ_OK)
        {
            EXPECT_STREQ(fault, c.fault);
        }
        else
        {
            // Both rows' worth of members must have been told when the scan ends well; after a
            // refusal the count is left unchecked.
            EXPECT_EQ(members, 2u);
        }
    }

    // Blanks, tabs and both kinds of line end stand between these tokens, in runs of different
    // lengths. Exactly four blanks must survive inside the string.
    const std::string spaced = "{  \"s\" :\n\n\t  \"a    b\"  ,\r\n   \"n\":[ 1 ,    2 ]    }";
    json_t *root = JS_OpenString(spaced.data(), spaced.size());
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(JS_GetStringValue(root, "s"), "a    b");
    EXPECT_EQ(JS_ArrayLength(JS_GetObject(root, "n")), 2u);
    JS_CloseOptions(-1);
}

// Reading or freeing with one function call for each level could use up the stack at 100,000
// levels. The length of 1 shows that the root holds just the next array, and closing the document
// makes the freeing go through the same depth.
TEST(Json, DeepNestingParsesAndFrees)
{
    const std::string text = std::string(100000, '[') + std::string(100000, ']');
    json_t *root = JS_OpenString(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(JS_ArrayLength(root), 1u);
    JS_CloseOptions(-1);
}

// The lump directory is shared by the whole process, so it is emptied before and after every test
// and no lump of one test is found in another. TearDown runs before the members are destroyed, so
// the directory lets go of the file before the temporary folder object ends.
class JsonLumpTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        W_ResetDirectory();
    }
    void TearDown() override
    {
        W_ResetDirectory();
    }

    // Writes the lumps into one WAD and makes it the content of the directory. Each test calls it
    // once, with everything it needs, because the file name is fixed.
    void Load(const std::vector<Lump> &lumps)
    {
        const std::string path = kvtest::WriteFile(dir.File("json.wad"), kvtest::BuildWad(lumps));
        // A failure here leaves Load but not the test that called it; the test runs on with the
        // lumps missing and fails at its own checks.
        ASSERT_EQ(W_AddPath(path.c_str()), 1);
        W_InitMultipleFiles();
    }

    kvtest::TempDir dir;
};

// Both arguments are pasted in as raw JSON, so a caller who wants a string must bring the quotes:
// "\"1.2.0\"" is a version string, while "120" is a number and so no version string. The member n
// with 7 lets the test see that an opened document is readable.
std::vector<uint8_t> Statusbar(const std::string &type, const std::string &version)
{
    return Bytes("{\"type\": " + type + ", \"version\": " + version + ", \"data\": {\"n\": 7}}");
}

TEST_F(JsonLumpTest, TypeAndVersionGate)
{
    // The version is compared part by part from the left against 1.2.0: 1.1.9 opens although 9 is
    // above 0, and 1.2.1 does not. "1.2" lacks its third part and counts as no version at all. A
    // first part too large for an int is still reported as too high. The type is asked for first,
    // so SBB, which lacks only that, is told about its type.
    const struct
    {
        const char *lump;
        std::vector<uint8_t> data;
        const char *message; // null when the lump opens
    } cases[] = {
        {"SB1", Statusbar("\"statusbar\"", "\"1.2.0\""), nullptr},
        {"SB2", Statusbar("\"statusbar\"", "\"1.1.9\""), nullptr},
        {"SB3", Statusbar("\"statusbar\"", "\"0.5.0\""), nullptr},
        {"SB4", Statusbar("\"statusbar\"", "\"1.2.1\""), "SB4: max supported version 1.2.0\n"},
        {"SB5", Statusbar("\"statusbar\"", "\"1.3.0\""), "SB5: max supported version 1.2.0\n"},
        {"SB6", Statusbar("\"statusbar\"", "\"2.0.0\""), "SB6: max supported version 1.2.0\n"},
        {"SB7", Statusbar("\"statusbar\"", "\"1.2\""), "SB7: no version string\n"},
        {"SB8", Statusbar("\"statusbar\"", "120"), "SB8: no version string\n"},
        {"SB9", Statusbar("\"statusbar\"", "\"99999999999.0.0\""), "SB9: max supported version 1.2.0\n"},
        {"SBA", Statusbar("5", "\"1.0.0\""), "SBA: no type string\n"},
        {"SBB", Bytes("{\"version\": \"1.0.0\"}"), "SBB: no type string\n"},
        {"SBC", Statusbar("\"hud\"", "\"1.0.0\""), "SBC: wrong type hud\n"},
        {"SBD", Bytes("{\"type\": \"statusbar\",\n \"version\" : }"), "SBD(2:14): read error: "},
        {"SBE", Bytes("// statusbar\n{\"type\": \"statusbar\", \"version\": \"1.0.0\"}"), "SBE(1:1): read error: "},
    };
    std::vector<Lump> lumps;
    for (const auto &c : cases)
    {
        lumps.push_back({c.lump, c.data});
    }
    // All the lumps go into one WAD before the first is opened, since Load fills the directory in
    // one go.
    Load(lumps);

    for (const auto &c : cases)
    {
        testing::internal::CaptureStderr();
        json_t *root = JS_Open(c.lump, "statusbar", {1, 2, 0});
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.message)
        {
            ASSERT_NE(root, nullptr) << c.lump;
            EXPECT_EQ(err, "") << c.lump;
            EXPECT_EQ(JS_GetIntegerValue(JS_GetObject(root, "data"), "n"), 7) << c.lump;
            JS_Close(c.lump);
        }
        else
        {
            EXPECT_EQ(root, nullptr) << c.lump;
            // Only the start of the output is compared, because a read error goes on with the
            // parser's reason. SBD shows the position crossing a line: on its second line the
            // colon is in column 12 and the brace in 14.
            EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.lump << " printed: " << err;
        }
    }

    // A refused lump closes only the document it opened, not one opened
    // earlier from the same lump.
    json_t *kept = JS_OpenOptions(W_CheckNumForName("SBC", LUMPNS_GLOBAL), 0);
    ASSERT_NE(kept, nullptr);
    testing::internal::CaptureStderr();
    // Opens a second document from the same lump, finds the wrong type and drops that one again.
    // Closing by lump name would be wrong here, because that frees the document opened first,
    // which is kept.
    EXPECT_EQ(JS_Open("SBC", "statusbar", {1, 2, 0}), nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(JS_GetStringValue(kept, "type"), "hud");
    JS_Close("SBC");

    // An absent lump is refused without a word.
    testing::internal::CaptureStderr();
    EXPECT_EQ(JS_Open("NOSUCH", "statusbar", {1, 2, 0}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The second argument of JS_OpenOptions decides for each opening, not for the lump: the same text
// opens with 1 and is refused with 0. The refusal points to column 3, where the first comment
// starts after the brace and a blank.
TEST_F(JsonLumpTest, CommentsOnlyWhereAllowed)
{
    Load({{"TRAKINFO", Bytes("{ // tracks\n \"a\": /* one */ 1 }")}});
    const int lump = W_CheckNumForName("TRAKINFO", LUMPNS_GLOBAL);
    ASSERT_GE(lump, 0);

    json_t *root = JS_OpenOptions(lump, 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(JS_GetIntegerValue(root, "a"), 1);
    JS_CloseOptions(lump);

    testing::internal::CaptureStderr();
    EXPECT_EQ(JS_OpenOptions(lump, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("TRAKINFO(1:3): read error: ", 0), 0u);
}

// Documents are found again by their lump, not by their pointer, so several can be open for one
// lump and the closing order matters. The values are read after each close to show that the
// remaining documents were not touched.
TEST_F(JsonLumpTest, OpenDocumentsCloseInOrder)
{
    Load({{"ONE", Bytes("{\"n\": 1}")}, {"TWO", Bytes("{\"n\": 2}")}, {"THREE", Bytes("{\"n\": 3}")}});
    const int one = W_CheckNumForName("ONE", LUMPNS_GLOBAL);
    const int two = W_CheckNumForName("TWO", LUMPNS_GLOBAL);
    const int three = W_CheckNumForName("THREE", LUMPNS_GLOBAL);

    // The same lump twice: two documents; closing by name frees the first.
    json_t *first = JS_OpenOptions(one, 0);
    json_t *second = JS_OpenOptions(one, 0);
    ASSERT_TRUE(first && second && first != second);
    JS_Close("ONE");
    EXPECT_EQ(JS_GetIntegerValue(second, "n"), 1); // still open (the sanitizer would see a freed one)
    JS_Close("ONE");
    JS_Close("ONE");     // nothing left: no effect
    JS_Close("NOSUCH");  // no such lump: no effect

    // Closing the middle one of three keeps the other two.
    json_t *a = JS_OpenOptions(one, 0);
    json_t *b = JS_OpenOptions(two, 0);
    json_t *c = JS_OpenOptions(three, 0);
    ASSERT_TRUE(a && b && c);
    // Taking out the middle document must leave those on both sides linked; closing the first one
    // afterwards tries the other end of the list, and the last is still readable.
    JS_CloseOptions(two);
    EXPECT_EQ(JS_GetIntegerValue(a, "n"), 1);
    EXPECT_EQ(JS_GetIntegerValue(c, "n"), 3);
    JS_CloseOptions(one);
    EXPECT_EQ(JS_GetIntegerValue(c, "n"), 3);
    JS_CloseOptions(three);
}

// Writes the document and returns the text as a string. The buffer belongs to the caller of
// JS_WriteDocument and is freed here, after the copy. The document is neither changed nor freed,
// so it can be written again. A null result is recorded as a failure and gives an empty string.
std::string Written(json_mut_doc_t *doc)
{
    size_t length = 0;
    char *text = JS_WriteDocument(doc, &length);
    EXPECT_NE(text, nullptr);
    std::string out(text ? text : "", text ? length : 0);
    free(text);
    return out;
}

TEST(JsonWriter, BuildsCompactTextInOrder)
{
    // Arrays and objects made below belong to this document from the start, even before they are
    // placed, and are freed with it. That is why nothing but the document is released in the end.
    json_mut_doc_t *doc = JS_NewDocument();
    ASSERT_NE(doc, nullptr);
    json_mut_t *root = JS_DocumentRoot(doc);

    EXPECT_TRUE(JS_SetString(doc, root, "name", "slot \"1\"\n"));
    EXPECT_TRUE(JS_SetInt(doc, root, "n", -5));
    EXPECT_TRUE(JS_SetUInt(doc, root, "seed", UINT64_MAX));
    json_mut_t *array = JS_NewArray(doc);
    json_mut_t *inner = JS_NewObject(doc);
    EXPECT_TRUE(JS_SetObject(doc, root, "list", array)); // placed first, filled afterwards
    EXPECT_TRUE(JS_ArrayAddInt(doc, array, 1));
    EXPECT_TRUE(JS_ArrayAppend(doc, array, inner));
    EXPECT_TRUE(JS_SetInt(doc, inner, "z", 0));
    EXPECT_TRUE(JS_SetObject(doc, root, "empty", JS_NewObject(doc)));
    // The literal is split because \xffb would be read as one longer hex escape. The byte 0xff is
    // not valid UTF-8, and the text written has the replacement character, bytes EF BF BD, in its
    // place.
    EXPECT_TRUE(JS_SetString(doc, root, "bad", "a\xff" "b"));
    EXPECT_TRUE(JS_SetInt(doc, root, "n", 6)); // appended, not replaced

    // Wrong targets, values and documents are refused.
    json_mut_doc_t *other = JS_NewDocument();
    // The calls run here, while the table is filled, so both documents must still be open at this
    // point. The text compared further down also shows that none of the refused calls left
    // anything behind.
    const struct
    {
        const char *what;
        int result;
    } refused[] = {
        {"no document", JS_SetInt(nullptr, root, "x", 1)},
        {"no object", JS_SetInt(doc, nullptr, "x", 1)},
        {"array as object", JS_SetInt(doc, array, "x", 1)},
        {"object as array", JS_ArrayAddInt(doc, inner, 1)},
        {"other document", JS_SetInt(doc, JS_DocumentRoot(other), "x", 1)},
        {"placed twice", JS_SetObject(doc, root, "again", inner)},
        {"cycle", JS_ArrayAppend(doc, array, array)},
        {"root as member", JS_SetObject(doc, inner, "r", root)},
        {"null value", JS_SetObject(doc, root, "v", nullptr)},
        {"null text", JS_SetString(doc, root, "s", nullptr)},
    };
    for (const auto &r : refused)
    {
        EXPECT_EQ(r.result, 0) << r.what;
    }
    JS_FreeDocument(other);

    const std::string text = Written(doc);
    EXPECT_EQ(text, "{\"name\":\"slot \\\"1\\\"\\n\",\"n\":-5,\"seed\":18446744073709551615,\"list\":[1,{\"z\":0}],"
                    "\"empty\":{},\"bad\":\"a\xef\xbf\xbd" "b\",\"n\":6}");
    // The text is a copy of its own, so the document can go before the text is read back.
    JS_FreeDocument(doc);

    // What is written reads back.
    json_t *back = JS_OpenString(text.data(), text.size());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(JS_GetStringValue(back, "name"), "slot \"1\"\n");
    EXPECT_EQ(JS_GetUInteger64(JS_GetObject(back, "seed")), UINT64_MAX);
    // "n" was written twice, as -5 and then as 6. The writer keeps both and the lookup takes the
    // first, so the later value is not seen.
    EXPECT_EQ(JS_GetIntegerValue(back, "n"), -5);
    EXPECT_EQ(JS_ArrayLength(JS_GetObject(back, "list")), 2u);
    JS_CloseOptions(-1);
}

// Records of a shape, whole or added to an object among its members, and
// arrays of integers, are written as the members and elements they stand
// for; what a record cannot take is refused.
TEST(JsonWriter, RecordsAndIntegerArraysWriteTheMembersTheyStandFor)
{
    // A field gives its name, its kind, a count used by the array kinds, and the shape of its
    // objects where it has any.
    const js_shape_field_t point_fields[] = {{"x", JS_FIELD_INT, 0, nullptr}, {"y", JS_FIELD_INT, 0, nullptr}};
    js_shape_t *point = JS_NewShape(point_fields, 2);
    const js_shape_field_t fields[] = {{"a", JS_FIELD_INT, 0, nullptr},
                                       {"b", JS_FIELD_INTS, 3, nullptr},
                                       {"c \"q\"", JS_FIELD_OBJECT, 0, point},
                                       {"d", JS_FIELD_OBJECTS, 2, point}};
    js_shape_t *shape = JS_NewShape(fields, 4);
    js_shape_t *empty = JS_NewShape(nullptr, 0);
    ASSERT_TRUE(point && shape && empty);
    // One integer for "a", three for "b", two for the single point and 2 * 2 for the array of two
    // points: a record of this shape takes a block of 10.
    EXPECT_EQ(JS_ShapeValues(shape), 1u + 3u + 2u + 4u);
    const js_shape_field_t lacking[] = {{"o", JS_FIELD_OBJECT, 0, nullptr}};
    EXPECT_EQ(JS_NewShape(lacking, 1), nullptr) << "an object member needs its shape";

    json_mut_doc_t *doc = JS_NewDocument();
    json_mut_t *root = JS_DocumentRoot(doc);
    int32_t *values = nullptr;
    json_mut_t *record = JS_NewRecord(doc, shape, &values);
    ASSERT_NE(values, nullptr);
    // The block is one flat run in the order of the fields: index 0 is "a", 1 to 3 are "b", 4 and
    // 5 the point "c", and 6 to 9 the two points of "d". INT32_MIN at the front tries the longest
    // integer there is.
    for (int32_t i = 0; i < 10; ++i)
    {
        values[i] = i == 0 ? INT32_MIN : i;
    }
    json_mut_t *list = JS_NewArray(doc);
    EXPECT_TRUE(JS_ArrayAppend(doc, list, record));
    const int32_t ints[] = {-1, 0, INT32_MAX};
    EXPECT_TRUE(JS_ArrayAppend(doc, list, JS_NewIntArray(doc, ints, 3)));
    EXPECT_TRUE(JS_ArrayAppend(doc, list, JS_NewIntArray(doc, nullptr, 0)));
    EXPECT_TRUE(JS_SetObject(doc, root, "list", list));
    // Added to an object: its members are the object's, among the others.
    json_mut_t *object = JS_NewObject(doc);
    // A record without fields adds no member, not even a stray comma, whether it comes first in
    // the object or between others. The call sets values again, so the block of the first record
    // can no longer be reached through it.
    EXPECT_TRUE(JS_AddRecord(doc, object, empty, &values));
    EXPECT_TRUE(JS_SetInt(doc, object, "before", 1));
    EXPECT_TRUE(JS_AddRecord(doc, object, point, &values));
    // The block is filled after the record was added; the integers are read when the document is
    // written, not when the record is placed.
    values[0] = 7;
    values[1] = -7;
    EXPECT_TRUE(JS_AddRecord(doc, object, empty, &values));
    EXPECT_TRUE(JS_SetInt(doc, object, "after", 2));
    EXPECT_TRUE(JS_SetObject(doc, root, "object", object));

    const struct
    {
        const char *what;
        int result;
    } refused[] = {
        {"a member added to a record", JS_SetInt(doc, record, "x", 1)},
        {"a record placed twice", JS_SetObject(doc, root, "again", record)},
        {"a record added to an array", JS_AddRecord(doc, list, point, &values)},
        {"no shape", JS_NewRecord(doc, nullptr, &values) != nullptr},
    };
    for (const auto &r : refused)
    {
        EXPECT_EQ(r.result, 0) << r.what;
    }
    // The refused calls above must not count as a failure of the document itself, which is still
    // complete and can be written.
    EXPECT_TRUE(JS_DocumentWhole(doc));

    // Records and arrays of no integers, first in a document.
    json_mut_doc_t *fresh = JS_NewDocument();
    // Set to null so that the check below proves the call filled it in, and does not just see the
    // pointer left from before.
    values = nullptr;
    EXPECT_TRUE(JS_SetObject(fresh, JS_DocumentRoot(fresh), "e", JS_NewRecord(fresh, empty, &values)));
    EXPECT_NE(values, nullptr) << "a block of none";
    EXPECT_TRUE(JS_SetObject(fresh, JS_DocumentRoot(fresh), "n", JS_NewIntArray(fresh, nullptr, 0)));
    EXPECT_EQ(Written(fresh), "{\"e\":{},\"n\":[]}");
    JS_FreeDocument(fresh);

    EXPECT_EQ(Written(doc), "{\"list\":[{\"a\":-2147483648,\"b\":[1,2,3],\"c \\\"q\\\"\":{\"x\":4,\"y\":5},"
                            "\"d\":[{\"x\":6,\"y\":7},{\"x\":8,\"y\":9}]},[-1,0,2147483647],[]],"
                            "\"object\":{\"before\":1,\"x\":7,\"y\":-7,\"after\":2}}");
    JS_FreeDocument(doc);
    // The caller frees every shape himself: a shape that uses another does not take it along. They
    // are freed after the document whose records were made from them.
    JS_FreeShape(shape);
    JS_FreeShape(point);
    JS_FreeShape(empty);
}

// A record source's array is the records of its batches, in order, those
// of no shape left out, asked for afresh each time the text is written;
// a source that gives nothing is an empty array.
TEST(JsonWriter, ARecordSourceWritesItsBatchesEachTimeTheTextIsWritten)
{
    const js_shape_field_t fields[] = {{"v", JS_FIELD_INT, 0, nullptr}};
    js_shape_t *shape = JS_NewShape(fields, 1);
    ASSERT_NE(shape, nullptr);
    // Elements 0..6 in batches of three; every third has no record.
    struct Source
    {
        // The arrays handed out live in this struct and not in Give, because the writer reads them
        // after Give has returned. They are overwritten by the next call, so a batch holds only
        // until then.
        const js_shape_t *shape;
        size_t total;
        std::vector<size_t> asked;
        const js_shape_t *shapes[3];
        int32_t values[3];
        const int32_t *blocks[3];
        static js_record_batch_t Give(void *data, size_t first)
        {
            Source *s = static_cast<Source *>(data);
            s->asked.push_back(first);
            // At or past the end the batch is empty, and the test on first also keeps total -
            // first from wrapping below zero. With a total of 7 the batches have 3, 3, 1 and 0
            // elements.
            const size_t n = first < s->total ? std::min<size_t>(3, s->total - first) : 0;
            for (size_t i = 0; i < n; ++i)
            {
                // Elements 2 and 5 get no shape and are left out of the text, while still counting
                // in the batch. That is why the values written are 0, 10, 30, 40 and 60.
                s->shapes[i] = (first + i) % 3 == 2 ? nullptr : s->shape;
                s->values[i] = static_cast<int32_t>(10 * (first + i));
                s->blocks[i] = &s->values[i];
            }
            return {n, s->shapes, s->blocks};
        }
    };
    Source seven{shape, 7, {}, {}, {}, {}};
    Source none{shape, 0, {}, {}, {}, {}};
    json_mut_doc_t *doc = JS_NewDocument();
    json_mut_t *root = JS_DocumentRoot(doc);
    // The document keeps only the pointer to the source and calls it during writing, so seven must
    // live until the last write is done.
    EXPECT_TRUE(JS_SetObject(doc, root, "seven", JS_NewRecordSource(doc, Source::Give, &seven)));
    EXPECT_TRUE(JS_SetObject(doc, root, "none", JS_NewRecordSource(doc, Source::Give, &none)));
    EXPECT_EQ(JS_NewRecordSource(doc, nullptr, nullptr), nullptr);
    const std::string text = "{\"seven\":[{\"v\":0},{\"v\":10},{\"v\":30},{\"v\":40},{\"v\":60}],\"none\":[]}";
    EXPECT_EQ(Written(doc), text);
    EXPECT_EQ(Written(doc), text) << "written again";
    // Each question starts where the last batch ended. The short batch at 6 does not end the
    // array; the empty one at 7 does. The second writing asks the whole series again from 0.
    EXPECT_EQ(seven.asked, (std::vector<size_t>{0, 3, 6, 7, 0, 3, 6, 7}));
    JS_FreeDocument(doc);
    JS_FreeShape(shape);
}

// The text handed to a sink in pieces is the whole text; a sink that
// refuses a piece stops the writing there.
TEST(JsonWriter, TextInPiecesIsTheWholeTextAndStopsWhereRefused)
{
    json_mut_doc_t *doc = JS_NewDocument();
    json_mut_t *root = JS_DocumentRoot(doc);
    // One long string and one long array, so that the text is cut both inside a single value and
    // between many small ones.
    const std::string long_text(700000, 'x');
    EXPECT_TRUE(JS_SetString(doc, root, "long", long_text.c_str()));
    json_mut_t *array = JS_NewArray(doc);
    for (int i = 0; i < 300000; ++i)
    {
        JS_ArrayAddInt(doc, array, i);
    }
    JS_SetObject(doc, root, "many", array);

    struct Pieces
    {
        std::string text;
        int count = 0;
        int refuse_at = 0;   // the piece refused (from 1), 0 none
        static bool Take(void *pieces, const char *text, size_t length)
        {
            Pieces *p = static_cast<Pieces *>(pieces);
            // Counted before the comparison, so pieces are numbered from 1 and the refused one is
            // included. A refuse_at of 0 is never reached and accepts them all.
            if (++p->count == p->refuse_at)
            {
                return false;
            }
            p->text.append(text, length);
            return true;
        }
    };
    Pieces whole;
    EXPECT_TRUE(JS_WriteDocumentTo(doc, Pieces::Take, &whole));
    EXPECT_EQ(whole.text, Written(doc));
    // There must be more than two pieces, or refusing the second one below would not show that the
    // writing stops early.
    EXPECT_GT(whole.count, 2);
    Pieces refused;
    refused.refuse_at = 2;
    EXPECT_FALSE(JS_WriteDocumentTo(doc, Pieces::Take, &refused));
    EXPECT_EQ(refused.count, 2) << "no piece after the refused one";
    JS_FreeDocument(doc);
}

// A record whose longest text passes a piece of the writer's (an array of
// 300,000 integers), whole or added to an object, is written as any
// other.
TEST(JsonWriter, ARecordLongerThanAPieceIsWrittenWhole)
{
    constexpr uint32_t n = 300000;
    const js_shape_field_t fields[] = {{"n", JS_FIELD_INTS, n, nullptr}, {"after", JS_FIELD_INT, 0, nullptr}};
    js_shape_t *shape = JS_NewShape(fields, 2);
    ASSERT_NE(shape, nullptr);
    json_mut_doc_t *doc = JS_NewDocument();
    json_mut_t *root = JS_DocumentRoot(doc);
    std::string members = "\"n\":[";
    int32_t *values = nullptr;
    ASSERT_TRUE(JS_SetObject(doc, root, "whole", JS_NewRecord(doc, shape, &values)));
    for (uint32_t i = 0; i < n; ++i)
    {
        // The arithmetic is unsigned, so going below zero is well defined: index 0 gives -1234567,
        // and the largest indexes pass the signed range and turn negative again. The numbers thus
        // vary in sign and length.
        values[i] = static_cast<int32_t>(i * 7919u - 1234567u);
        members += (i > 0 ? "," : "") + std::to_string(values[i]);
    }
    values[n] = INT32_MIN;
    members += "],\"after\":" + std::to_string(INT32_MIN);
    json_mut_t *object = JS_NewObject(doc);
    ASSERT_TRUE(JS_SetInt(doc, object, "before", 1));
    // A pointer of its own, because values is still needed as the source of the copy.
    int32_t *added = nullptr;
    ASSERT_TRUE(JS_AddRecord(doc, object, shape, &added));
    // n + 1 integers: the array of n and the one of "after" that stands behind it in the block.
    std::copy(values, values + n + 1, added);
    ASSERT_TRUE(JS_SetObject(doc, root, "added", object));

    EXPECT_EQ(Written(doc), "{\"whole\":{" + members + "},\"added\":{\"before\":1," + members + "}}");
    JS_FreeDocument(doc);
    JS_FreeShape(shape);
}

} // namespace
