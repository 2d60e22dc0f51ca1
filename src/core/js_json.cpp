// JSON layer over nlohmann-json.
//
// The parser's SAX events build the layer's own read-only tree: the
// elements (or members) of each array (or object) lie in one contiguous
// block, in document order, so that duplicate keys are kept and the first
// one wins, and the three number kinds stay apart.  A value takes 24 bytes;
// member keys are stored once per document and shared by every member that
// names them, so that a document of many records of the same keys costs
// little more than its values.  The values of the containers being read
// wait on one stack and move into the document's chunks as each container
// ends.  A document owns all of its chunks and frees them without walking
// the tree, so a deeply nested text costs no recursion.
//
// The parser reads the text through TextBytes, which hands it one blank of
// each run of blanks between tokens (the parser keeps what it has read
// since its last value for its messages, and would keep all of a long run)
// and stops the text where a string or number longer than the reader takes
// starts (the parser copies each token whole before it hands it on).

#include "core/js_json.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_hold.h"
#include "core/w_wad.h"

enum json_type_t : uint8_t
{
    JSON_NULL,
    JSON_BOOL,
    JSON_UINT,
    JSON_SINT,
    JSON_REAL,
    JSON_STRING,
    JSON_ARRAY,
    JSON_OBJECT,
};

struct json_s
{
    union
    {
        uint64_t u;
        int64_t i;
        double d;
        const char *str;   // string text (NUL-terminated, owned by the document)
        json_t *items;     // elements or members of an array or object
    } v;
    const char *key;       // member key (stored by the document, see KeyLength)
    uint32_t count;        // a string's length in bytes; an array's or object's items
    json_type_t type;
    uint8_t boolean;
};
static_assert(sizeof(json_t) == 24, "a value takes 24 bytes");

namespace
{

// Chunks of records handed out in blocks; a block larger than a quarter of
// a chunk gets a block of its own.  A mark taken now lets everything handed
// out after it be taken back (the chunks stay for the next blocks).
template <typename T, size_t CHUNK>
struct ChunkPool
{
    std::vector<std::unique_ptr<T[]>> chunks; // those past `open` are spare
    std::vector<std::unique_ptr<T[]>> large;
    size_t open = 0;                          // chunks in use, the last being filled
    size_t used = CHUNK;                      // records used of the last

    T *Take(size_t n)
    {
        if (n > CHUNK / 4)
        {
            large.emplace_back(new T[n]);
            return large.back().get();
        }
        if (used + n > CHUNK)
        {
            if (open == chunks.size())
            {
                chunks.emplace_back(new T[CHUNK]);
            }
            ++open;
            used = 0;
        }
        T *block = chunks[open - 1].get() + used;
        used += n;
        return block;
    }

    struct Mark
    {
        size_t open, used, large;
    };
    Mark Here() const
    {
        return {open, used, large.size()};
    }
    void Back(const Mark &mark)
    {
        open = mark.open;
        used = mark.used;
        large.resize(mark.large);
    }
};

} // namespace

using ValuePool = ChunkPool<json_t, 4096>;
using TextPool = ChunkPool<char, 65536>;

struct json_doc_s
{
    json_t root;
    ValuePool values;
    TextPool text;   // strings, and each key once
};

// Open documents, in the order opened.
static js_doc_entry_t *docs = nullptr;

// A key's length, stored in the 4 bytes before its text.
static size_t KeyLength(const char *key)
{
    uint32_t length;
    memcpy(&length, key - sizeof(length), sizeof(length));
    return length;
}

// --- Parsing -------------------------------------------------------------

namespace
{

// The text as the parser reads it (see the top of the file).  It follows
// the parser's view of the bytes: a string runs from a quote outside
// strings to the next quote not escaped by a backslash, a number from a
// minus or a digit outside strings through the characters a number holds.
// In a text that parses, that is the parser's own tokenising; where the two
// part, the text does not parse either way.  A text that may hold comments
// is handed out as it is, with no limits.
struct TextBytes
{
    enum State : uint8_t
    {
        OUTSIDE,
        IN_STRING,
        IN_ESCAPE,
        IN_NUMBER,
    };

    const unsigned char *text = nullptr;
    size_t end = 0;    // where the bytes handed out end (early when refused)
    size_t at = 0;     // the byte handed out next
    js_token_limits_t limits{};
    State state = OUTSIDE;
    size_t token_length = 0;          // of the string or number being read
    js_read_t refusal = JS_READ_OK;   // a token was too long
    // The bytes handed out, and the offsets of the last two (the parser
    // steps back by one at most).
    size_t handed = 0;
    size_t last = 0, before_last = 0;
    bool as_it_is = false;

    TextBytes(const char *t, size_t length, const js_token_limits_t *l, bool comments = false)
        : text(reinterpret_cast<const unsigned char *>(t)), end(length), as_it_is(comments)
    {
        if (l && !comments)
        {
            limits = *l;
        }
    }

    static bool Blank(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }
    static bool InNumber(unsigned char c)
    {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }

    // Hands out the byte at `at` and finds the next one.
    void Step()
    {
        const unsigned char c = text[at];
        before_last = last;
        last = at;
        ++handed;
        ++at;
        if (as_it_is)
        {
            return;
        }
        if (state == IN_NUMBER && !InNumber(c))
        {
            state = OUTSIDE;
        }
        switch (state)
        {
            case OUTSIDE:
                if (c == '"')
                {
                    Start(IN_STRING);
                }
                else if (c == '-' || (c >= '0' && c <= '9'))
                {
                    Start(IN_NUMBER);
                    Grow(limits.number_chars, JS_READ_LONG_NUMBER);
                }
                else if (Blank(c))
                {
                    while (at < end && Blank(text[at]))
                    {
                        ++at;
                    }
                }
                break;
            case IN_STRING:
                if (c == '"')
                {
                    state = OUTSIDE;
                    break;
                }
                if (c == '\\')
                {
                    state = IN_ESCAPE;
                }
                Grow(limits.string_bytes, JS_READ_LONG_STRING);
                break;
            case IN_ESCAPE:
                state = IN_STRING;
                Grow(limits.string_bytes, JS_READ_LONG_STRING);
                break;
            case IN_NUMBER: Grow(limits.number_chars, JS_READ_LONG_NUMBER); break;
        }
    }
    void Start(State s)
    {
        state = s;
        token_length = 0;
    }
    // One more byte of the token; past the limit the text ends here.
    void Grow(size_t limit, js_read_t why)
    {
        if (++token_length > limit && limit > 0)
        {
            refusal = why;
            end = at;
        }
    }

    // The offset of the byte the parser stopped at, from its count of the
    // bytes it read (the end of the text once it read past the last).
    size_t OffsetOf(size_t position) const
    {
        if (position > handed)
        {
            return end;
        }
        return position == handed ? last : before_last;
    }

    // The parser's input: an input iterator over the bytes handed out.
    struct Iterator
    {
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char *;
        using reference = char;

        TextBytes *bytes;   // null: the end

        char operator*() const
        {
            return static_cast<char>(bytes->text[bytes->at]);
        }
        Iterator &operator++()
        {
            bytes->Step();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator was = *this;
            bytes->Step();
            return was;
        }
        bool AtEnd() const
        {
            return !bytes || bytes->at >= bytes->end;
        }
        bool operator==(const Iterator &other) const
        {
            return AtEnd() == other.AtEnd();
        }
        bool operator!=(const Iterator &other) const
        {
            return !(*this == other);
        }
    };
    Iterator begin()
    {
        return Iterator{this};
    }
    static Iterator finish()
    {
        return Iterator{nullptr};
    }
};

// Parses the text through its bytes with the handler.
template <typename Handler>
bool SaxParse(TextBytes &bytes, Handler *handler)
{
    return nlohmann::json::sax_parse(bytes.begin(), TextBytes::finish(), handler, nlohmann::json::input_format_t::json,
                                     true, bytes.as_it_is);
}

// The values a string or key of that many bytes counts as.
uint64_t TextValues(size_t bytes)
{
    return 1 + bytes / JS_BYTES_PER_VALUE;
}

struct TreeBuilder
{
    // A container being read: where its values start on the stack, the
    // key of the member being read (objects), and where it lies in its own
    // container, for the path of a refusal.
    struct Open
    {
        size_t start;
        const char *key;
        const char *own_key;
        size_t own_index;
        bool streamed;   // the array whose elements are handed out one at a time
        bool object;
    };

    json_doc_t *doc = nullptr;
    const TextBytes *bytes = nullptr;
    std::vector<json_t> stack;
    std::vector<Open> open;
    std::unordered_map<std::string_view, const char *> keys;
    bool have_root = false;

    size_t error_position = 0;   // the bytes the parser read
    std::string error_message;

    // Members of the top-level object that are read but not built: keep
    // chooses them; skipping counts the containers open inside the member
    // being passed over (0 while reading its first value).
    js_read_options_t options{};
    bool skipping = false;
    size_t skip_depth = 0;
    std::string skipped_key;   // of the member being passed over

    js_read_t refusal = JS_READ_OK;
    std::string fault;   // path of the refusal

    // The element of the streamed array being read: its values so far, its
    // index, and where the document's pools stood before it.
    uint64_t element_values = 0;
    size_t element_index = 0;
    ValuePool::Mark values_mark{};
    TextPool::Mark text_mark{};
    // Keys first named inside that element, dropped with it.
    std::unordered_map<std::string_view, const char *> element_keys;

    // A value of a member being passed over: true when it is one (and the
    // member ends with it when it is a whole value at the member's level).
    bool Skipped(int containers)
    {
        if (!skipping)
        {
            return false;
        }
        if (containers < 0)
        {
            --skip_depth;
        }
        else
        {
            skip_depth += static_cast<size_t>(containers);
        }
        skipping = skip_depth != 0;
        return true;
    }

    // Path of the value being read in the container at depth (its member
    // key, or its index), from the top.
    std::string Path(size_t depth, const char *last_key) const
    {
        std::string path;
        for (size_t d = 1; d <= depth && d < open.size(); ++d)
        {
            const Open &o = open[d];
            if (o.own_key)
            {
                path += (path.empty() ? "" : ".") + std::string(o.own_key, KeyLength(o.own_key));
            }
            else
            {
                path += "[" + std::to_string(o.own_index) + "]";
            }
        }
        if (last_key)
        {
            path += (path.empty() ? "" : ".") + std::string(last_key, KeyLength(last_key));
        }
        return path;
    }

    // Path of the token the parser reads next: a member's value, an
    // element, or a key (its object's path).  Inside a member passed over,
    // that member's key.
    std::string PathOfNext() const
    {
        if (skipping || open.empty())
        {
            return skipping ? skipped_key : "";
        }
        const Open &o = open.back();
        if (o.object)
        {
            return Path(open.size() - 1, o.key);
        }
        const size_t index = o.streamed ? element_index : stack.size() - o.start;
        return Path(open.size() - 1, nullptr) + "[" + std::to_string(index) + "]";
    }

    bool Refuse(js_read_t why, std::string path)
    {
        refusal = why;
        fault = std::move(path);
        return false;
    }

    // Whether the value being read lies inside an element of the streamed
    // array (the element itself included).
    bool InElement() const
    {
        return open.size() >= 2 && open[1].streamed;
    }

    // Counts n values read; an element of the streamed array is held to
    // its number of values.
    bool Count(uint64_t n)
    {
        if (InElement())
        {
            element_values += n;
            if (options.each_max_values && element_values > options.each_max_values)
            {
                return Refuse(JS_READ_TOO_LARGE, Path(1, nullptr) + "[" + std::to_string(element_index) + "]");
            }
        }
        return true;
    }

    const char *StoreText(const std::string &text)
    {
        if (text.size() > UINT32_MAX - 8)
        {
            throw std::bad_alloc();
        }
        char *stored = doc->text.Take(text.size() + 1);
        memcpy(stored, text.data(), text.size());
        stored[text.size()] = '\0';
        return stored;
    }

    // The document's copy of a key, stored the first time it is named (in
    // element_keys when inside an element, which is empty elsewhere).
    const char *StoreKey(const std::string &text)
    {
        for (const auto *named : {&keys, &element_keys})
        {
            const auto found = named->find(std::string_view(text));
            if (found != named->end())
            {
                return found->second;
            }
        }
        if (text.size() > UINT32_MAX - 8)
        {
            throw std::bad_alloc();
        }
        const uint32_t length = static_cast<uint32_t>(text.size());
        char *stored = doc->text.Take(sizeof(length) + text.size() + 1);
        memcpy(stored, &length, sizeof(length));
        memcpy(stored + sizeof(length), text.data(), text.size());
        stored[sizeof(length) + text.size()] = '\0';
        const char *key = stored + sizeof(length);
        (InElement() ? element_keys : keys).emplace(std::string_view(key, text.size()), key);
        return key;
    }

    bool Add(json_t value)
    {
        if (open.empty())
        {
            doc->root = value;
            have_root = true;
            return true;
        }
        Open &o = open.back();
        value.key = o.key;
        o.key = nullptr;
        if (o.streamed)
        {
            // A whole element: handed out, then dropped with all it took.
            const bool taken = options.each(options.data, element_index, &value);
            ++element_index;
            element_values = 0;
            doc->values.Back(values_mark);
            doc->text.Back(text_mark);
            element_keys.clear();
            return taken || Refuse(JS_READ_REFUSED, "");
        }
        stack.push_back(value);
        return true;
    }

    static json_t Make(json_type_t type)
    {
        json_t v{};
        v.type = type;
        return v;
    }

    bool Scalar(json_t v, uint64_t n = 1)
    {
        return Skipped(0) || (Count(n) && Add(v));
    }
    // The parser hands on a number the text ends in; one the text was cut
    // short at, too long, is none.
    bool Whole() const
    {
        return bytes->refusal == JS_READ_OK;
    }

    bool null()
    {
        return Scalar(Make(JSON_NULL));
    }
    bool boolean(bool b)
    {
        json_t v = Make(JSON_BOOL);
        v.boolean = b;
        return Scalar(v);
    }
    bool number_integer(int64_t i)
    {
        if (!Whole())
        {
            return false;
        }
        json_t v = Make(i >= 0 ? JSON_UINT : JSON_SINT);
        if (i >= 0)
        {
            v.v.u = static_cast<uint64_t>(i);
        }
        else
        {
            v.v.i = i;
        }
        return Scalar(v);
    }
    bool number_unsigned(uint64_t u)
    {
        if (!Whole())
        {
            return false;
        }
        json_t v = Make(JSON_UINT);
        v.v.u = u;
        return Scalar(v);
    }
    bool number_float(double d, const std::string &)
    {
        if (!Whole())
        {
            return false;
        }
        json_t v = Make(JSON_REAL);
        v.v.d = d;
        return Scalar(v);
    }
    bool string(std::string &text)
    {
        if (Skipped(0))
        {
            return true;
        }
        if (!Count(TextValues(text.size())))
        {
            return false;
        }
        json_t v = Make(JSON_STRING);
        v.v.str = StoreText(text);
        v.count = static_cast<uint32_t>(text.size());
        return Add(v);
    }
    bool binary(nlohmann::json::binary_t &)
    {
        return false; // never produced by a JSON text
    }
    bool Start(json_type_t type)
    {
        if (Skipped(1))
        {
            return true;
        }
        if (!Count(1))
        {
            return false;
        }
        Open o{stack.size(), nullptr, nullptr, 0, false, type == JSON_OBJECT};
        if (!open.empty())
        {
            o.own_key = open.back().key;
            o.own_index = open.back().streamed ? element_index : stack.size() - open.back().start;
        }
        // The array of the member whose elements are handed out.
        o.streamed = type == JSON_ARRAY && open.size() == 1 && options.each && o.own_key
                     && std::string_view(o.own_key, KeyLength(o.own_key)) == options.each_key;
        if (o.streamed)
        {
            values_mark = doc->values.Here();
            text_mark = doc->text.Here();
        }
        open.push_back(o);
        return true;
    }
    bool start_object(size_t)
    {
        return Start(JSON_OBJECT);
    }
    bool start_array(size_t)
    {
        return Start(JSON_ARRAY);
    }
    bool key(std::string &text)
    {
        if (skipping)
        {
            return true;
        }
        // A top-level member the options do not keep is passed over (the
        // streamed array's member is always read).
        if (options.keep && open.size() == 1 && !(options.each && text == options.each_key)
            && !options.keep(options.data, text.data(), text.size()))
        {
            skipping = true;
            skip_depth = 0;
            skipped_key = text;
            return true;
        }
        if (!Count(TextValues(text.size()) - 1))
        {
            return false;
        }
        open.back().key = StoreKey(text);
        return true;
    }
    // The first key an object's members name twice, or null.
    static const char *TwiceNamed(const json_t *members, size_t count)
    {
        if (count < 2)
        {
            return nullptr;
        }
        if (count <= 16)
        {
            for (size_t i = 1; i < count; ++i)
            {
                for (size_t j = 0; j < i; ++j)
                {
                    if (members[i].key == members[j].key)
                    {
                        return members[i].key;
                    }
                }
            }
            return nullptr;
        }
        std::vector<const char *> names(count);
        for (size_t i = 0; i < count; ++i)
        {
            names[i] = members[i].key;
        }
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        return twice == names.end() ? nullptr : *twice;
    }
    bool End(json_type_t type)
    {
        if (Skipped(-1))
        {
            return true;
        }
        const size_t start = open.back().start;
        const size_t count = stack.size() - start;
        if (count > UINT32_MAX)
        {
            throw std::bad_alloc();
        }
        if (type == JSON_OBJECT && options.refuse_duplicates)
        {
            if (const char *twice = TwiceNamed(stack.data() + start, count))
            {
                return Refuse(JS_READ_DUPLICATE, Path(open.size() - 1, twice));
            }
        }
        json_t v = Make(type);
        if (count > 0)
        {
            v.v.items = doc->values.Take(count);
            std::copy(stack.begin() + static_cast<std::ptrdiff_t>(start), stack.end(), v.v.items);
            v.count = static_cast<uint32_t>(count);
        }
        stack.resize(start);
        const bool streamed = open.back().streamed;
        open.pop_back();
        if (streamed)
        {
            // Its elements are gone: the member is not kept.
            open.back().key = nullptr;
            return true;
        }
        return Add(v);
    }
    bool end_object()
    {
        return End(JSON_OBJECT);
    }
    bool end_array()
    {
        return End(JSON_ARRAY);
    }
    bool parse_error(size_t position, const std::string &, const nlohmann::json::exception &ex)
    {
        // position counts the characters read, the offending one included.
        error_position = position;
        error_message = ex.what();
        return false;
    }
};

// The parser's message without its "[json.exception...] parse error at
// line L, column C: " prefix: the layer prints its own position.
std::string ReasonOf(const std::string &what)
{
    size_t start = 0;
    if (!what.empty() && what[0] == '[')
    {
        const size_t close = what.find("] ");
        if (close != std::string::npos)
        {
            start = close + 2;
        }
    }
    const size_t column = what.find("column ", start);
    if (column != std::string::npos)
    {
        const size_t colon = what.find(": ", column);
        if (colon != std::string::npos)
        {
            start = colon + 2;
        }
    }
    else if (what.compare(start, 13, "parse error: ") == 0)
    {
        start += 13;
    }
    return what.substr(start);
}

// Line and column (both from 1) of a byte offset; the column counts UTF-8
// characters, not bytes.
void LocatePosition(const char *text, size_t length, size_t offset, int *line, int *column)
{
    offset = std::min(offset, length);
    long l = 1;
    long c = 1;
    for (size_t i = 0; i < offset; ++i)
    {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n')
        {
            ++l;
            c = 1;
        }
        else if ((ch & 0xC0) != 0x80)
        {
            ++c;
        }
    }
    *line = static_cast<int>(std::min<long>(l, INT32_MAX));
    *column = static_cast<int>(std::min<long>(c, INT32_MAX));
}

// Parses a text into a new document as the options say (all of it when
// null).  A text that does not parse is reported as a read error under
// source_name; running out of memory is reported as such, not as a fault of
// the text.  A refusal the options ask for is not a read error: it is
// given in *result, and where it lies in their fault.
json_doc_t *ParseDocument(const char *text, size_t length, bool allow_comments, const char *source_name,
                          const js_read_options_t *options, js_read_t *result)
{
    if (!text)
    {
        text = "";
        length = 0;
    }
    json_doc_t *doc = nullptr;
    js_read_t read = JS_READ_INVALID;
    try
    {
        doc = new json_doc_t();
        doc->root = TreeBuilder::Make(JSON_NULL);
        TreeBuilder builder;
        builder.doc = doc;
        if (options)
        {
            builder.options = *options;
        }
        TextBytes bytes(text, length, options ? &options->limits : nullptr, allow_comments);
        builder.bytes = &bytes;
        const bool ok = SaxParse(bytes, &builder);
        if (ok && builder.have_root)
        {
            if (result)
            {
                *result = JS_READ_OK;
            }
            return doc;
        }
        if (bytes.refusal != JS_READ_OK)
        {
            // The parser stopped where the long token starts.
            builder.refusal = bytes.refusal;
            builder.fault = builder.PathOfNext();
        }
        if (builder.refusal != JS_READ_OK)
        {
            read = builder.refusal;
            if (options && options->fault && options->fault_size > 0)
            {
                snprintf(options->fault, options->fault_size, "%s", builder.fault.c_str());
            }
        }
        else
        {
            int line, column;
            LocatePosition(text, length, bytes.OffsetOf(builder.error_position), &line, &column);
            const std::string reason = builder.error_message.empty() ? std::string("invalid document")
                                                                     : ReasonOf(builder.error_message);
            I_Printf(PRINT_ERROR, "%s(%d:%d): read error: %s\n", source_name, line, column, reason.c_str());
        }
    }
    catch (const std::bad_alloc &)
    {
        read = JS_READ_OUT_OF_MEMORY;
        I_Printf(PRINT_ERROR, "%s: out of memory after reading %zu bytes\n", source_name, length);
    }
    catch (...)
    {
        // A quit unwinding from a callback of the read (a save's staging
        // answers one between its records) takes the half-built tree away.
        delete doc;
        throw;
    }
    if (result)
    {
        *result = read;
    }
    delete doc;
    return nullptr;
}

void RecordDocument(json_doc_t *doc, int lump)
{
    array_push(docs, js_doc_entry_t{doc, lump});
}

const json_t *Member(const json_t *object, const char *key)
{
    return JS_GetObject(object, key);
}

} // namespace

json_t *JS_OpenString(const char *text, size_t length)
{
    return JS_OpenStringKeeping(text, length, nullptr, nullptr);
}

json_t *JS_OpenStringKeeping(const char *text, size_t length, const js_read_options_t *options, js_read_t *result)
{
    json_doc_t *doc = ParseDocument(text, length, false, "JS_OpenString", options, result);
    if (!doc)
    {
        return nullptr;
    }
    RecordDocument(doc, -1);
    return &doc->root;
}

json_t *JS_OpenOptions(int lump, int allow_comments)
{
    const char *data = static_cast<const char *>(W_CacheLumpNum(lump, TAG_CACHE));
    const int size = W_LumpLength(lump);
    char name[9] = {0};
    memcpy(name, lumpinfo[lump].name, 8);

    json_doc_t *doc =
        ParseDocument(data, size > 0 ? static_cast<size_t>(size) : 0, allow_comments == 1, name, nullptr, nullptr);
    if (!doc)
    {
        return nullptr;
    }
    RecordDocument(doc, lump);
    return &doc->root;
}

// Frees the document of entry i and removes the entry, keeping the order of
// the others.
static void RemoveEntry(int i)
{
    const int count = array_size(docs);
    delete docs[i].document;
    memmove(&docs[i], &docs[i + 1], sizeof(*docs) * static_cast<size_t>(count - i - 1));
    array_ptr(docs)->length--;
}

// Frees the document whose root this is (the newest entry holding it).
static void CloseRoot(const json_t *root)
{
    for (int i = array_size(docs) - 1; i >= 0; --i)
    {
        if (docs[i].document && &docs[i].document->root == root)
        {
            RemoveEntry(i);
            return;
        }
    }
}

void JS_CloseDocument(const json_t *root)
{
    if (root)
    {
        CloseRoot(root);
    }
}

// Reads "%d.%d.%d" the way scanf would (leading blanks and signs allowed,
// trailing text ignored), but saturating instead of overflowing.
static bool ParseVersion(const char *text, int out[3])
{
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
        {
            if (*text != '.')
            {
                return false;
            }
            ++text;
        }
        char *end;
        const long value = strtol(text, &end, 10);
        if (end == text)
        {
            return false;
        }
        out[i] = static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
        text = end;
    }
    return true;
}

json_t *JS_Open(const char *lump, const char *type, js_version_t version)
{
    const int num = W_CheckNumForName(lump, LUMPNS_GLOBAL);
    if (num < 0)
    {
        return nullptr;
    }
    json_t *root = JS_OpenOptions(num, 0);
    if (!root)
    {
        return nullptr;
    }

    const char *found_type = JS_GetStringValue(root, "type");
    if (!found_type)
    {
        I_Printf(PRINT_ERROR, "%s: no type string", lump);
        CloseRoot(root);
        return nullptr;
    }
    if (strcmp(found_type, type) != 0)
    {
        I_Printf(PRINT_ERROR, "%s: wrong type %s", lump, found_type);
        CloseRoot(root);
        return nullptr;
    }

    const char *found_version = JS_GetStringValue(root, "version");
    int v[3];
    if (!found_version || !ParseVersion(found_version, v))
    {
        I_Printf(PRINT_ERROR, "%s: no version string", lump);
        CloseRoot(root);
        return nullptr;
    }

    const int supported[3] = {version.major, version.minor, version.patch};
    if (std::lexicographical_compare(supported, supported + 3, v, v + 3))
    {
        I_Printf(PRINT_ERROR, "%s: max supported version %d.%d.%d", lump, version.major, version.minor,
                 version.patch);
        CloseRoot(root);
        return nullptr;
    }
    return root;
}

void JS_CloseOptions(int lump)
{
    const int count = array_size(docs);
    for (int i = 0; i < count; ++i)
    {
        if (docs[i].lump == lump)
        {
            RemoveEntry(i);
            return;
        }
    }
}

void JS_Close(const char *lump)
{
    const int num = W_CheckNumForName(lump, LUMPNS_GLOBAL);
    if (num >= 0)
    {
        JS_CloseOptions(num);
    }
}

// --- Getters -------------------------------------------------------------

int JS_IsObject(const json_t *value)
{
    return value && value->type == JSON_OBJECT;
}

int JS_IsNull(const json_t *value)
{
    return value && value->type == JSON_NULL;
}

json_t *JS_GetObject(const json_t *object, const char *key)
{
    if (!object || !key || object->type != JSON_OBJECT || object->count == 0)
    {
        return nullptr;
    }
    const size_t len = strlen(key);
    for (size_t i = 0; i < object->count; ++i)
    {
        json_t *member = &object->v.items[i];
        if (member->key && KeyLength(member->key) == len && memcmp(member->key, key, len) == 0)
        {
            return member;
        }
    }
    return nullptr;
}

json_t *JS_GetObjectNext(const json_t *object, const char *key, json_iter_t *next)
{
    if (next && key && next->index < next->count && next->current && next->current->key)
    {
        const size_t len = strlen(key);
        json_t *member = next->current;
        if (KeyLength(member->key) == len && memcmp(member->key, key, len) == 0)
        {
            // Every member before it was found for another key: it is the
            // first of its key.
            JS_IterNext(next);
            return member;
        }
    }
    return JS_GetObject(object, key);
}

double JS_GetNumberValue(const json_t *object, const char *key)
{
    return JS_GetNumber(Member(object, key));
}

int JS_GetIntegerValue(const json_t *object, const char *key)
{
    return JS_GetInteger(Member(object, key));
}

const char *JS_GetStringValue(const json_t *object, const char *key)
{
    return JS_GetString(Member(object, key));
}

static int HeldInteger(const json_t *value, int low, int high, js_place_t place, const char *key)
{
    // Above INT64_MAX an integer is a number of 64 bits: past any high end.
    const bool huge = !JS_IsInteger(value) && JS_IsUInteger64(value);
    if (!JS_IsInteger(value) && !huge)
    {
        return 0;
    }
    const int64_t v = huge ? INT64_MAX : JS_GetInteger64(value);
    if (v >= low && v <= high)
    {
        return static_cast<int>(v);
    }
    char number[24];
    if (huge)
    {
        std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(JS_GetUInteger64(value)));
    }
    else
    {
        std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(v));
    }
    const std::string path = place.path ? place.path : "";
    const std::string field = path + (key && !path.empty() ? "." : "") + (key ? key : "");
    return static_cast<int>(M_HoldInteger(place.lump ? place.lump : "JSON", field, number, v, low, high));
}

int JS_IntegerIn(const json_t *value, int low, int high, js_place_t place)
{
    return HeldInteger(value, low, high, place, nullptr);
}

int JS_GetIntegerIn(const json_t *object, const char *key, int low, int high, js_place_t place)
{
    return HeldInteger(Member(object, key), low, high, place, key);
}

static json_iter_t NewIterator(const json_t *value, json_type_t type)
{
    json_iter_t iter = {0, 0, nullptr};
    if (value && value->type == type)
    {
        iter.count = value->count;
        iter.current = value->v.items;
    }
    return iter;
}

json_iter_t JS_ArrayIterator(const json_t *value)
{
    return NewIterator(value, JSON_ARRAY);
}

json_iter_t JS_ObjectIterator(const json_t *value)
{
    return NewIterator(value, JSON_OBJECT);
}

json_t *JS_IterNext(json_iter_t *iter)
{
    if (!iter || iter->index >= iter->count)
    {
        return nullptr;
    }
    json_t *value = iter->current;
    iter->index++;
    iter->current = iter->index < iter->count ? value + 1 : nullptr;
    return value;
}

int JS_IsArray(const json_t *value)
{
    return value && value->type == JSON_ARRAY;
}

int JS_IsString(const json_t *value)
{
    return value && value->type == JSON_STRING;
}

int JS_IsNumber(const json_t *value)
{
    return value && (value->type == JSON_UINT || value->type == JSON_SINT || value->type == JSON_REAL);
}

int JS_IsInteger(const json_t *value)
{
    return value && (value->type == JSON_SINT || (value->type == JSON_UINT && value->v.u <= INT64_MAX));
}

int JS_IsUInteger64(const json_t *value)
{
    return value && (value->type == JSON_SINT || value->type == JSON_UINT);
}

int JS_IsBoolean(const json_t *value)
{
    return value && value->type == JSON_BOOL;
}

const char *JS_GetString(const json_t *value)
{
    return JS_IsString(value) ? value->v.str : nullptr;
}

size_t JS_GetStringLength(const json_t *value)
{
    return JS_IsString(value) ? value->count : 0;
}

int64_t JS_GetInteger64(const json_t *value)
{
    if (!JS_IsInteger(value))
    {
        return 0;
    }
    return value->type == JSON_SINT ? value->v.i : static_cast<int64_t>(value->v.u);
}

uint64_t JS_GetUInteger64(const json_t *value)
{
    if (!JS_IsUInteger64(value))
    {
        return 0;
    }
    return value->type == JSON_SINT ? static_cast<uint64_t>(value->v.i) : value->v.u;
}

int JS_GetInteger(const json_t *value)
{
    // The low 32 bits, computed without signed overflow.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(JS_GetInteger64(value))));
}

double JS_GetReal(const json_t *value)
{
    return value && value->type == JSON_REAL ? value->v.d : 0.0;
}

double JS_GetNumber(const json_t *value)
{
    if (!value)
    {
        return 0.0;
    }
    switch (value->type)
    {
        case JSON_UINT: return static_cast<double>(value->v.u);
        case JSON_SINT: return static_cast<double>(value->v.i);
        case JSON_REAL: return value->v.d;
        default: return 0.0;
    }
}

int JS_GetBoolean(const json_t *value)
{
    return JS_IsBoolean(value) ? value->boolean : 0;
}

size_t JS_ArrayLength(const json_t *value)
{
    return JS_IsArray(value) ? value->count : 0;
}

const char *JS_GetKey(const json_t *member)
{
    return member ? member->key : nullptr;
}

// --- Writing -------------------------------------------------------------
//
// A writable document keeps its values in chunks of fixed-size records, its
// keys and strings in one character pool, and the integers of its records
// and integer arrays in chunks of integers, so that building a save's
// document costs a few allocations.  The members of an object (elements of
// an array) are a singly linked list in the order appended.  A record is an
// object of a shape whose integers lie in one block: a thing of some eighty
// values costs one value and its integers, written into the block as they
// are read from the thing, and the shape's keys are escaped once for every
// record of it.  A record source is an array whose records its caller makes
// only as the text is written, a batch at a time: a list too long to hold
// beside what it describes costs one value.
//
// The chunks of a freed document are kept for the next one, up to a number
// of bytes (a save builds a document of the same size again, and fresh
// memory would be faulted in page by page).  A document may be written and
// freed on another thread than the one that builds the next (a save is
// written in the background): the spare chunks are shared under a lock,
// and nothing else of the layer's writing is shared between documents.

enum mut_type_t : uint8_t
{
    MUT_OBJECT,
    MUT_ARRAY,
    MUT_SINT,
    MUT_UINT,
    MUT_STRING,
    MUT_RECORD,
    MUT_INTS,
    MUT_SOURCE,
};

struct js_shape_s
{
    struct Field
    {
        std::string literal; // the key as written, with its colon
        js_field_kind_t kind;
        uint32_t count;
        const js_shape_t *sub;
    };
    std::vector<Field> fields;
    size_t values = 0;
    size_t longest = 2; // the longest text of a record of the shape, as an object
};

struct json_mut_s
{
    struct Children
    {
        json_mut_t *first, *last;
    };
    struct Record
    {
        const js_shape_t *shape;
        const int32_t *values;
    };
    struct Ints
    {
        const int32_t *values;
        size_t count;
    };
    struct Text
    {
        size_t at, length;    // in the pool
    };
    struct Source
    {
        js_record_source_t give;
        void *data;
    };
    json_mut_doc_t *doc;
    json_mut_t *next;         // the following member or element
    union
    {
        uint64_t number;      // the integer's bits (signed ones as two's complement)
        Children children;    // of an object or array
        Record record;
        Ints ints;
        Text text;
        Source source;
    };
    uint32_t key, key_len;    // member: its key in the pool
    mut_type_t type;
    bool placed;              // already a member or element somewhere (or the root)
    bool spliced;             // a record whose members are its object's own
};

namespace
{

constexpr size_t VALUE_CHUNK = 4096;
constexpr size_t INT_CHUNK = size_t{1} << 18;
// The most bytes of spare chunks kept for the next document: the integers
// and values of a save of some hundred thousand things.
constexpr size_t MAX_SPARE_BYTES = size_t{64} << 20;

// The spare chunks and the room of the keys and texts of a document, kept
// for the next (a save every few seconds would have the system give them
// anew to each), for the program's whole run: a document written in the
// background may be freed as the program ends.
struct Spares
{
    std::mutex lock;
    std::vector<std::unique_ptr<json_mut_t[]>> values;
    std::vector<std::unique_ptr<int32_t[]>> ints;
    size_t bytes = 0;
    std::string pool; // the room of the last document's keys and texts
};
Spares &SparePool()
{
    static Spares *const spares = new Spares;
    return *spares;
}

template <typename T, size_t N>
std::unique_ptr<T[]> TakeChunk(std::vector<std::unique_ptr<T[]>> Spares::*which)
{
    Spares &spares = SparePool();
    {
        std::lock_guard<std::mutex> hold(spares.lock);
        std::vector<std::unique_ptr<T[]>> &spare = spares.*which;
        if (!spare.empty())
        {
            std::unique_ptr<T[]> chunk = std::move(spare.back());
            spare.pop_back();
            spares.bytes -= N * sizeof(T);
            return chunk;
        }
    }
    return std::unique_ptr<T[]>(new T[N]);
}

template <typename T, size_t N>
void KeepChunks(std::vector<std::unique_ptr<T[]>> &chunks, std::vector<std::unique_ptr<T[]>> Spares::*which)
{
    Spares &spares = SparePool();
    std::lock_guard<std::mutex> hold(spares.lock);
    for (auto &chunk : chunks)
    {
        if (spares.bytes + N * sizeof(T) > MAX_SPARE_BYTES)
        {
            break;
        }
        (spares.*which).push_back(std::move(chunk));
        spares.bytes += N * sizeof(T);
    }
}

} // namespace

struct json_mut_doc_s
{
    std::vector<std::unique_ptr<json_mut_t[]>> values; // value addresses never move
    size_t values_used = VALUE_CHUNK;                  // used in the last chunk
    std::vector<std::unique_ptr<int32_t[]>> ints;
    size_t ints_used = INT_CHUNK;
    std::vector<std::unique_ptr<int32_t[]>> large;     // blocks of more than a quarter of a chunk
    std::string pool;                                  // keys and string texts
    json_mut_t *root = nullptr;
    bool failed = false;                               // an addition ran out of memory

    ~json_mut_doc_s()
    {
        try
        {
            KeepChunks<json_mut_t, VALUE_CHUNK>(values, &Spares::values);
            KeepChunks<int32_t, INT_CHUNK>(ints, &Spares::ints);
        }
        catch (const std::bad_alloc &)
        {
        }
        Spares &spares = SparePool();
        std::lock_guard<std::mutex> hold(spares.lock);
        if (pool.capacity() > spares.pool.capacity() && pool.capacity() <= MAX_SPARE_BYTES)
        {
            spares.pool.swap(pool);
        }
    }
};

static json_mut_t *NewValue(json_mut_doc_t *doc, mut_type_t type)
{
    if (doc->values_used == VALUE_CHUNK)
    {
        doc->values.push_back(TakeChunk<json_mut_t, VALUE_CHUNK>(&Spares::values));
        doc->values_used = 0;
    }
    json_mut_t *v = &doc->values.back()[doc->values_used++];
    v->doc = doc;
    v->next = nullptr;
    v->children = {nullptr, nullptr};
    v->key = v->key_len = 0;
    v->type = type;
    v->placed = false;
    v->spliced = false;
    return v;
}

// Room for n integers in one block.
static int32_t *NewInts(json_mut_doc_t *doc, size_t n)
{
    if (n > INT_CHUNK / 4)
    {
        doc->large.emplace_back(new int32_t[n]);
        return doc->large.back().get();
    }
    if (doc->ints_used + n > INT_CHUNK)
    {
        doc->ints.push_back(TakeChunk<int32_t, INT_CHUNK>(&Spares::ints));
        doc->ints_used = 0;
    }
    int32_t *block = doc->ints.back().get() + doc->ints_used;
    doc->ints_used += n;
    return block;
}

// Appends text to the pool and gives its place; fails (bad_alloc) past 4 GiB.
static void PoolAdd(json_mut_doc_t *doc, const char *text, size_t *at, size_t *length)
{
    const size_t n = strlen(text);
    if (doc->pool.size() + n > UINT32_MAX)
    {
        throw std::bad_alloc();
    }
    *at = doc->pool.size();
    *length = n;
    doc->pool.append(text, n);
}

json_mut_doc_t *JS_NewDocument(void)
{
    try
    {
        json_mut_doc_t *doc = new json_mut_doc_t();
        {
            Spares &spares = SparePool();
            std::lock_guard<std::mutex> hold(spares.lock);
            doc->pool.swap(spares.pool);
        }
        doc->pool.clear();
        doc->root = NewValue(doc, MUT_OBJECT);
        doc->root->placed = true;
        return doc;
    }
    catch (const std::bad_alloc &)
    {
        return nullptr;
    }
}

json_mut_t *JS_DocumentRoot(json_mut_doc_t *doc)
{
    return doc ? doc->root : nullptr;
}

static json_mut_t *NewContainer(json_mut_doc_t *doc, mut_type_t type)
{
    if (!doc)
    {
        return nullptr;
    }
    try
    {
        return NewValue(doc, type);
    }
    catch (const std::bad_alloc &)
    {
        doc->failed = true;
        return nullptr;
    }
}

json_mut_t *JS_NewObject(json_mut_doc_t *doc)
{
    return NewContainer(doc, MUT_OBJECT);
}

json_mut_t *JS_NewArray(json_mut_doc_t *doc)
{
    return NewContainer(doc, MUT_ARRAY);
}

static bool IsTarget(const json_mut_doc_t *doc, const json_mut_t *target, mut_type_t type)
{
    return doc && target && target->doc == doc && target->type == type;
}

// Places a value as a member of the object (or an element of the array when
// key is null).  A value can be placed only once, which also keeps cycles
// out of the tree.
static int Place(json_mut_t *target, const char *key, json_mut_t *value)
{
    try
    {
        if (key)
        {
            size_t at = 0, length = 0;
            PoolAdd(target->doc, key, &at, &length);
            value->key = static_cast<uint32_t>(at);
            value->key_len = static_cast<uint32_t>(length);
        }
        if (target->children.last)
        {
            target->children.last->next = value;
        }
        else
        {
            target->children.first = value;
        }
        target->children.last = value;
        value->placed = true;
        return 1;
    }
    catch (const std::bad_alloc &)
    {
        target->doc->failed = true;
        return 0;
    }
}

static int SetScalar(json_mut_doc_t *doc, json_mut_t *target, const char *key, mut_type_t type, uint64_t number,
                     const char *text)
{
    try
    {
        json_mut_t *v = NewValue(doc, type);
        if (text)
        {
            PoolAdd(doc, text, &v->text.at, &v->text.length);
        }
        else
        {
            v->number = number;
        }
        return Place(target, key, v);
    }
    catch (const std::bad_alloc &)
    {
        doc->failed = true;
        return 0;
    }
}

int JS_SetInt(json_mut_doc_t *doc, json_mut_t *object, const char *key, int value)
{
    if (!IsTarget(doc, object, MUT_OBJECT) || !key)
    {
        return 0;
    }
    return SetScalar(doc, object, key, MUT_SINT, static_cast<uint64_t>(static_cast<int64_t>(value)), nullptr);
}

int JS_SetUInt(json_mut_doc_t *doc, json_mut_t *object, const char *key, uint64_t value)
{
    if (!IsTarget(doc, object, MUT_OBJECT) || !key)
    {
        return 0;
    }
    return SetScalar(doc, object, key, MUT_UINT, value, nullptr);
}

int JS_SetString(json_mut_doc_t *doc, json_mut_t *object, const char *key, const char *text)
{
    if (!IsTarget(doc, object, MUT_OBJECT) || !key || !text)
    {
        return 0;
    }
    return SetScalar(doc, object, key, MUT_STRING, 0, text);
}

static bool Placeable(const json_mut_doc_t *doc, const json_mut_t *value)
{
    return value && value->doc == doc && !value->placed
           && (value->type == MUT_OBJECT || value->type == MUT_ARRAY || value->type == MUT_RECORD
               || value->type == MUT_INTS || value->type == MUT_SOURCE);
}

int JS_SetObject(json_mut_doc_t *doc, json_mut_t *object, const char *key, json_mut_t *value)
{
    if (!IsTarget(doc, object, MUT_OBJECT) || !key || !Placeable(doc, value))
    {
        return 0;
    }
    return Place(object, key, value);
}

int JS_ArrayAddInt(json_mut_doc_t *doc, json_mut_t *array, int value)
{
    if (!IsTarget(doc, array, MUT_ARRAY))
    {
        return 0;
    }
    return SetScalar(doc, array, nullptr, MUT_SINT, static_cast<uint64_t>(static_cast<int64_t>(value)), nullptr);
}

int JS_ArrayAddString(json_mut_doc_t *doc, json_mut_t *array, const char *text)
{
    if (!IsTarget(doc, array, MUT_ARRAY) || !text)
    {
        return 0;
    }
    return SetScalar(doc, array, nullptr, MUT_STRING, 0, text);
}

int JS_ArrayAppend(json_mut_doc_t *doc, json_mut_t *array, json_mut_t *value)
{
    if (!IsTarget(doc, array, MUT_ARRAY) || !Placeable(doc, value))
    {
        return 0;
    }
    return Place(array, nullptr, value);
}

// A value of the type with a block of n integers (*block; a block of none
// for 0), or null (*block null) when they cannot be allocated.
static json_mut_t *NewWithInts(json_mut_doc_t *doc, mut_type_t type, size_t n, int32_t **block)
{
    static int32_t none[1];
    try
    {
        *block = n > 0 ? NewInts(doc, n) : none;
        return NewValue(doc, type);
    }
    catch (const std::bad_alloc &)
    {
        doc->failed = true;
        *block = nullptr;
        return nullptr;
    }
}

json_mut_t *JS_NewIntArray(json_mut_doc_t *doc, const int32_t *values, size_t count)
{
    if (!doc || (!values && count > 0))
    {
        return nullptr;
    }
    int32_t *block = nullptr;
    json_mut_t *v = NewWithInts(doc, MUT_INTS, count, &block);
    if (v)
    {
        if (count > 0)
        {
            memcpy(block, values, count * sizeof(int32_t));
        }
        v->ints = {block, count};
    }
    return v;
}

// A record of the shape, its integers' block in *values.
static json_mut_t *NewRecord(json_mut_doc_t *doc, const js_shape_t *shape, int32_t **values)
{
    json_mut_t *v = NewWithInts(doc, MUT_RECORD, shape->values, values);
    if (v)
    {
        v->record = {shape, *values};
    }
    return v;
}

json_mut_t *JS_NewRecord(json_mut_doc_t *doc, const js_shape_t *shape, int32_t **values)
{
    if (!doc || !shape || !values)
    {
        return nullptr;
    }
    return NewRecord(doc, shape, values);
}

int JS_AddRecord(json_mut_doc_t *doc, json_mut_t *object, const js_shape_t *shape, int32_t **values)
{
    if (!IsTarget(doc, object, MUT_OBJECT) || !shape || !values)
    {
        return 0;
    }
    // Placed without a key: its members are the object's own.
    json_mut_t *v = NewRecord(doc, shape, values);
    if (!v || !Place(object, nullptr, v))
    {
        *values = nullptr;
        return 0;
    }
    v->spliced = true;
    return 1;
}

json_mut_t *JS_NewRecordSource(json_mut_doc_t *doc, js_record_source_t source, void *data)
{
    if (!source)
    {
        return nullptr;
    }
    json_mut_t *v = NewContainer(doc, MUT_SOURCE);
    if (v)
    {
        v->source = {source, data};
    }
    return v;
}

int JS_DocumentWhole(const json_mut_doc_t *doc)
{
    return doc && !doc->failed;
}

namespace
{

// Where the text goes: a buffer handed to the sink whenever it fills, and
// once at the end.  A sink that refuses stops the writing (an exception
// past every frame of the writer).
struct TextOut
{
    struct Stopped
    {
    };
    static constexpr size_t SIZE = size_t{1} << 20;
    bool (*sink)(void *data, const char *text, size_t length);
    void *data;
    std::unique_ptr<char[]> buffer{new char[SIZE]};
    size_t used = 0;

    void Flush()
    {
        if (used > 0 && !sink(data, buffer.get(), used))
        {
            throw Stopped();
        }
        used = 0;
    }
    // Room for n more bytes (n at most SIZE).
    char *Room(size_t n)
    {
        if (used + n > SIZE)
        {
            Flush();
        }
        return buffer.get() + used;
    }
    void Put(char c)
    {
        *Room(1) = c;
        ++used;
    }
    void Append(const char *text, size_t length)
    {
        if (length > SIZE / 2)
        {
            Flush();
            if (!sink(data, text, length))
            {
                throw Stopped();
            }
            return;
        }
        memcpy(Room(length), text, length);
        used += length;
    }
    template <typename N>
    void Number(N value)
    {
        char *at = Room(JS_WRITTEN_NUMBER_CHARS);
        used += static_cast<size_t>(std::to_chars(at, at + JS_WRITTEN_NUMBER_CHARS, value).ptr - at);
    }
};

} // namespace

static_assert(JS_WRITTEN_NUMBER_CHARS == std::numeric_limits<uint64_t>::digits10 + 1
                  && JS_WRITTEN_NUMBER_CHARS == std::numeric_limits<int64_t>::digits10 + 2,
              "UINT64_MAX, and INT64_MIN with its sign, are the longest numbers written");
static_assert(JS_WRITTEN_BYTES_PER_BYTE == sizeof("\\u001f") - 1, "a control character is the longest escape");
// The longest text of a record's integer: INT32_MIN and its sign.
constexpr size_t JS_WRITTEN_INT32_CHARS = std::numeric_limits<int32_t>::digits10 + 2;

// A string as a JSON string literal; invalid UTF-8 becomes U+FFFD.  Plain
// printable ASCII without quotes or backslashes (every key, most texts) is
// copied as it is.
static std::string StringLiteral(const char *text, size_t length)
{
    bool plain = true;
    for (size_t i = 0; i < length && plain; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    }
    if (plain)
    {
        std::string literal;
        literal.reserve(length + 2);
        literal += '"';
        literal.append(text, length);
        literal += '"';
        return literal;
    }
    return nlohmann::json(std::string(text, length)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

static void WriteString(TextOut &out, const char *text, size_t length)
{
    bool plain = true;
    for (size_t i = 0; i < length && plain; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    }
    if (plain)
    {
        out.Put('"');
        out.Append(text, length);
        out.Put('"');
        return;
    }
    const std::string literal = StringLiteral(text, length);
    out.Append(literal.data(), literal.size());
}

js_shape_t *JS_NewShape(const js_shape_field_t *fields, size_t count)
{
    if (!fields && count > 0)
    {
        return nullptr;
    }
    auto shape = std::make_unique<js_shape_t>();
    shape->fields.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const js_shape_field_t &f = fields[i];
        const bool nested = f.kind == JS_FIELD_OBJECT || f.kind == JS_FIELD_OBJECTS;
        if (!f.key || nested != (f.sub != nullptr))
        {
            return nullptr;
        }
        // Each value its longest text; a comma before each member and
        // element, brackets round each array.
        size_t value_text = 0;
        switch (f.kind)
        {
            case JS_FIELD_INT:
                shape->values += 1;
                value_text = JS_WRITTEN_INT32_CHARS;
                break;
            case JS_FIELD_INTS:
                shape->values += f.count;
                value_text = 2 + size_t{f.count} * (JS_WRITTEN_INT32_CHARS + 1);
                break;
            case JS_FIELD_OBJECT:
                shape->values += f.sub->values;
                value_text = f.sub->longest;
                break;
            case JS_FIELD_OBJECTS:
                shape->values += size_t{f.count} * f.sub->values;
                value_text = 2 + size_t{f.count} * (f.sub->longest + 1);
                break;
        }
        shape->fields.push_back({StringLiteral(f.key, strlen(f.key)) + ':', f.kind, f.count, f.sub});
        shape->longest += 1 + shape->fields.back().literal.size() + value_text;
    }
    return shape.release();
}

void JS_FreeShape(js_shape_t *shape)
{
    delete shape;
}

size_t JS_ShapeValues(const js_shape_t *shape)
{
    return shape ? shape->values : 0;
}

// An int32 value's text at p; past it returned.  Most of a record's values
// are small.
static char *PutInt(char *p, int32_t value)
{
    if (static_cast<uint32_t>(value) < 10)
    {
        *p = static_cast<char>('0' + value);
        return p + 1;
    }
    return std::to_chars(p, p + JS_WRITTEN_INT32_CHARS, value).ptr;
}

// A record's members at p, which has room for the shape's longest text,
// its integers taken from values on; a comma before each but the first of
// its object (first: none written there yet).  Past them returned.  The
// text is written through a pointer of its own, not the TextOut, so that
// each byte's store does not make the compiler reload where it goes.
static char *PutMembers(char *p, const js_shape_t *shape, const int32_t *&values, bool first);

static char *PutRecordObject(char *p, const js_shape_t *shape, const int32_t *&values)
{
    *p++ = '{';
    p = PutMembers(p, shape, values, true);
    *p++ = '}';
    return p;
}

static char *PutMembers(char *p, const js_shape_t *shape, const int32_t *&values, bool first)
{
    const int32_t *v = values;
    for (const js_shape_t::Field &f : shape->fields)
    {
        if (!first)
        {
            *p++ = ',';
        }
        first = false;
        memcpy(p, f.literal.data(), f.literal.size());
        p += f.literal.size();
        switch (f.kind)
        {
            case JS_FIELD_INT: p = PutInt(p, *v++); break;
            case JS_FIELD_INTS:
                *p++ = '[';
                for (uint32_t i = 0; i < f.count; ++i)
                {
                    if (i > 0)
                    {
                        *p++ = ',';
                    }
                    p = PutInt(p, *v++);
                }
                *p++ = ']';
                break;
            case JS_FIELD_OBJECT: p = PutRecordObject(p, f.sub, v); break;
            case JS_FIELD_OBJECTS:
                *p++ = '[';
                for (uint32_t i = 0; i < f.count; ++i)
                {
                    if (i > 0)
                    {
                        *p++ = ',';
                    }
                    p = PutRecordObject(p, f.sub, v);
                }
                *p++ = ']';
                break;
        }
    }
    values = v;
    return p;
}

// A record's members (first: none of its object written yet), or the
// record as an object, written at the TextOut's buffer when its longest
// text fits there, else made apart and appended.
static void WriteRecord(TextOut &out, const js_shape_t *shape, const int32_t *&values, bool *first, bool object)
{
    const auto put = [&](char *p) {
        if (object)
        {
            return PutRecordObject(p, shape, values);
        }
        char *end = PutMembers(p, shape, values, *first);
        *first = *first && end == p;
        return end;
    };
    if (shape->longest <= TextOut::SIZE)
    {
        char *at = out.Room(shape->longest);
        out.used += static_cast<size_t>(put(at) - at);
        return;
    }
    std::string text(shape->longest, '\0');
    text.resize(static_cast<size_t>(put(text.data()) - text.data()));
    out.Append(text.data(), text.size());
}

static void WriteRecordObject(TextOut &out, const js_shape_t *shape, const int32_t *&values)
{
    WriteRecord(out, shape, values, nullptr, true);
}

// Writes the tree without recursion: a stack of the containers being
// written, each with the child to write next and whether one was written.
static void WriteTree(TextOut &out, const json_mut_doc_t *doc, const json_mut_t *root)
{
    struct Open
    {
        const json_mut_t *container, *child;
        bool first;
    };
    const char *pool = doc->pool.data();
    std::vector<Open> stack;
    auto open = [&](const json_mut_t *v) {
        switch (v->type)
        {
            case MUT_SINT: out.Number(static_cast<int64_t>(v->number)); break;
            case MUT_UINT: out.Number(v->number); break;
            case MUT_STRING: WriteString(out, pool + v->text.at, v->text.length); break;
            case MUT_RECORD:
            {
                const int32_t *values = v->record.values;
                WriteRecordObject(out, v->record.shape, values);
                break;
            }
            case MUT_INTS:
                out.Put('[');
                for (size_t i = 0; i < v->ints.count; ++i)
                {
                    if (i > 0)
                    {
                        out.Put(',');
                    }
                    out.Number(v->ints.values[i]);
                }
                out.Put(']');
                break;
            case MUT_SOURCE:
            {
                out.Put('[');
                bool first = true;
                for (size_t at = 0;;)
                {
                    const js_record_batch_t batch = v->source.give(v->source.data, at);
                    if (batch.count == 0)
                    {
                        break;
                    }
                    for (size_t i = 0; i < batch.count; ++i)
                    {
                        if (!batch.shapes[i])
                        {
                            continue;
                        }
                        if (!first)
                        {
                            out.Put(',');
                        }
                        first = false;
                        const int32_t *values = batch.values[i];
                        WriteRecordObject(out, batch.shapes[i], values);
                    }
                    at += batch.count;
                }
                out.Put(']');
                break;
            }
            case MUT_OBJECT:
            case MUT_ARRAY:
                out.Put(v->type == MUT_OBJECT ? '{' : '[');
                stack.push_back({v, v->children.first, true});
                break;
        }
    };
    open(root);
    while (!stack.empty())
    {
        Open &top = stack.back();
        if (!top.child)
        {
            out.Put(top.container->type == MUT_OBJECT ? '}' : ']');
            stack.pop_back();
            continue;
        }
        const json_mut_t *value = top.child;
        top.child = value->next;
        if (value->spliced)
        {
            // A record added to the object: its members are the object's.
            const int32_t *values = value->record.values;
            WriteRecord(out, value->record.shape, values, &top.first, false);
            continue;
        }
        if (!top.first)
        {
            out.Put(',');
        }
        top.first = false;
        if (top.container->type == MUT_OBJECT)
        {
            WriteString(out, pool + value->key, value->key_len);
            out.Put(':');
        }
        open(value);
    }
}

bool JS_WriteDocumentTo(const json_mut_doc_t *doc, bool (*sink)(void *data, const char *text, size_t length),
                        void *data)
{
    if (!doc || !sink)
    {
        return false;
    }
    try
    {
        TextOut out{sink, data};
        WriteTree(out, doc, doc->root);
        out.Flush();
        return true;
    }
    catch (const TextOut::Stopped &)
    {
        return false;
    }
    catch (const std::bad_alloc &)
    {
        return false;
    }
}

namespace
{

// The text being written whole: a malloc block that grows by doubling and
// is handed to the caller as it is.
struct TextBuffer
{
    char *data = nullptr;
    size_t size = 0, capacity = 0;

    ~TextBuffer() { free(data); }
    bool Reserve(size_t wanted)
    {
        if (wanted <= capacity)
        {
            return true;
        }
        size_t grown = capacity ? capacity : 4096;
        while (grown < wanted)
        {
            grown *= 2;
        }
        char *moved = static_cast<char *>(realloc(data, grown));
        if (!moved)
        {
            return false;
        }
        data = moved;
        capacity = grown;
        return true;
    }
    static bool Append(void *buffer, const char *text, size_t length)
    {
        TextBuffer *b = static_cast<TextBuffer *>(buffer);
        if (!b->Reserve(b->size + length + 1))
        {
            return false;
        }
        memcpy(b->data + b->size, text, length);
        b->size += length;
        return true;
    }
};

} // namespace

char *JS_WriteDocument(const json_mut_doc_t *doc, size_t *length)
{
    TextBuffer out;
    if (!JS_WriteDocumentTo(doc, TextBuffer::Append, &out) || !out.Reserve(out.size + 1))
    {
        return nullptr;
    }
    out.data[out.size] = '\0';
    if (length)
    {
        *length = out.size;
    }
    char *text = out.data;
    out.data = nullptr;
    return text;
}

void JS_FreeDocument(json_mut_doc_t *doc)
{
    delete doc;
}

namespace
{

// SAX handler of JS_ReadTopStrings: tracks the nesting depth and the last
// top-level key.
struct top_strings_sax_t : nlohmann::json_sax<nlohmann::json>
{
    const char *const *keys;
    int count;
    void (*found)(void *data, int index, const char *value, size_t length);
    void *data;
    int depth = 0;
    int wanted = -1;
    bool top_object = false;
    unsigned seen = 0;   // bit i: keys[i] was found
    bool done = false;   // every key was found and reading stopped

    void Value(void)
    {
        wanted = -1;
    }
    bool null() override { Value(); return true; }
    bool boolean(bool) override { Value(); return true; }
    bool number_integer(number_integer_t) override { Value(); return true; }
    bool number_unsigned(number_unsigned_t) override { Value(); return true; }
    bool number_float(number_float_t, const string_t &) override { Value(); return true; }
    bool binary(binary_t &) override { Value(); return true; }
    bool string(string_t &value) override
    {
        if (depth == 1 && wanted >= 0)
        {
            found(data, wanted, value.data(), value.size());
            seen |= 1u << wanted;
            if (seen == (1u << count) - 1)
            {
                done = true;
                return false;
            }
        }
        Value();
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (depth == 0)
        {
            top_object = true;
        }
        depth++;
        wanted = -1;
        return true;
    }
    bool key(string_t &name) override
    {
        wanted = -1;
        if (depth == 1)
        {
            for (int i = 0; i < count; i++)
            {
                if (name == keys[i])
                {
                    wanted = i;
                    break;
                }
            }
        }
        return true;
    }
    bool end_object() override { depth--; wanted = -1; return true; }
    bool start_array(std::size_t) override { depth++; wanted = -1; return true; }
    bool end_array() override { depth--; wanted = -1; return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }
};

} // namespace

namespace
{

// SAX handler of JS_ScanMembers: counts the values of the top-level
// object's member being read and reports it when it is whole.
struct member_scan_sax_t : nlohmann::json_sax<nlohmann::json>
{
    void (*member)(void *data, const js_member_t *m);
    void (*element)(void *data) = nullptr;
    void *data;
    const TextBytes *bytes = nullptr;
    size_t depth = 0;     // containers open, the top-level object included
    bool top_object = false;
    std::string name;     // key of the member being read
    bool in_member = false;
    js_member_t current{};

    // A value at depth (before it opens, for a container) counting as
    // units values; an integer's value is kept when it is a member itself.
    void Value(bool opens, bool integer = false, int64_t v = 0, uint64_t units = 1)
    {
        if (depth == 0)
        {
            return;   // the top-level value itself
        }
        if (depth == 1)
        {
            current = js_member_t{};
            current.is_integer = integer;
            current.value = v;
        }
        else if (depth == 2)
        {
            current.elements++;
            if (element)
            {
                element(data);
            }
        }
        current.values += units;
        if (depth == 1 && !opens)
        {
            Report();
        }
    }
    void Report()
    {
        current.key = name.c_str();
        current.key_length = name.size();
        in_member = false;
        member(data, &current);
    }
    // Where a token too long lies: the member it is in ("" for a key of
    // the top-level object).
    std::string Where() const
    {
        return depth > 1 || in_member ? name : std::string();
    }
    // A number the text ends in because it was too long is not one.
    bool Whole() const
    {
        return bytes->refusal == JS_READ_OK;
    }
    bool null() override { Value(false); return true; }
    bool boolean(bool) override { Value(false); return true; }
    bool Number(bool integer, int64_t v)
    {
        if (!Whole())
        {
            return false;
        }
        Value(false, integer, v);
        return true;
    }
    bool number_integer(number_integer_t v) override { return Number(true, v); }
    bool number_unsigned(number_unsigned_t v) override
    {
        // Above INT64_MAX: a number, no integer.
        const bool integer = v <= static_cast<uint64_t>(INT64_MAX);
        return Number(integer, integer ? static_cast<int64_t>(v) : 0);
    }
    bool number_float(number_float_t, const string_t &) override { return Number(false, 0); }
    bool binary(binary_t &) override { Value(false); return true; }
    bool string(string_t &text) override
    {
        Value(false, false, 0, TextValues(text.size()));
        return true;
    }
    bool start_object(std::size_t) override
    {
        top_object = top_object || depth == 0;
        Value(true);
        depth++;
        return true;
    }
    bool key(string_t &text) override
    {
        if (depth == 1)
        {
            name = text;
            in_member = true;
        }
        else
        {
            current.values += TextValues(text.size()) - 1;
        }
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override
    {
        Value(true);
        current.is_array = current.is_array || depth == 1;
        depth++;
        return true;
    }
    bool end_array() override { return End(); }
    bool End()
    {
        depth--;
        if (depth == 1)
        {
            Report();
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }
};

} // namespace

js_read_t JS_ScanMembers(const char *text, size_t length, void (*member)(void *data, const js_member_t *m), void *data,
                         const js_token_limits_t *limits, char *fault, size_t fault_size, void (*element)(void *data))
{
    if (!text || !member)
    {
        return JS_READ_INVALID;
    }
    try
    {
        TextBytes bytes(text, length, limits);
        member_scan_sax_t sax;
        sax.member = member;
        sax.element = element;
        sax.data = data;
        sax.bytes = &bytes;
        const bool ok = SaxParse(bytes, &sax);
        if (bytes.refusal != JS_READ_OK)
        {
            if (fault && fault_size > 0)
            {
                snprintf(fault, fault_size, "%s", sax.Where().c_str());
            }
            return bytes.refusal;
        }
        return ok && sax.top_object ? JS_READ_OK : JS_READ_INVALID;
    }
    catch (const std::bad_alloc &)
    {
        return JS_READ_OUT_OF_MEMORY;
    }
}

bool JS_ReadTopStrings(const char *text, size_t length, const char *const *keys, int count,
                       void (*found)(void *data, int index, const char *value, size_t length), void *data,
                       const js_token_limits_t *limits)
{
    if (!text || count < 1 || count > 16)
    {
        return false;
    }
    TextBytes bytes(text, length, limits);
    top_strings_sax_t sax;
    sax.keys = keys;
    sax.count = count;
    sax.found = found;
    sax.data = data;
    const bool ok = SaxParse(bytes, &sax);
    return (ok || sax.done) && sax.top_object;
}

