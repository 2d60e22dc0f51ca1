// A JSON document as a plain editable tree for tests: read from text
// through the engine's JSON layer, changed by path, and written back as
// compact text in the same key order.  Tests of readers use it to build
// damaged documents from good ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest
{

// A member of an object: its key (first) and value (second).  Declared
// before the node and completed after it: a std::pair of the node, named in
// the node, would need the node complete while it is still being declared.
struct JsonMember;

struct JsonNode
{
    enum Kind
    {
        NUL,
        INT,
        REAL,
        STRING,
        ARRAY,
        OBJECT,
        BOOL,
    } kind = NUL;
    int64_t integer = 0;
    bool is_unsigned = false;   // integer holds the bits of an unsigned value
    double real = 0;
    std::string text;
    std::vector<JsonNode> elements;
    std::vector<JsonMember> members;

    // The first member with that key (inserted at the end when missing).
    JsonNode &operator[](const std::string &key);
    JsonNode &operator[](size_t index) { return elements.at(index); }
    // Removes the member; false when there was none.
    bool Erase(const std::string &key);

    static JsonNode Int(int64_t value);
    static JsonNode UInt(uint64_t value);
    static JsonNode Real(double value);
    static JsonNode String(std::string value);
};

struct JsonMember
{
    std::string first;
    JsonNode second;
};

// Null node (kind NUL) when the text does not parse.
JsonNode ParseJson(const std::string &text);
std::string WriteJson(const JsonNode &node);

} // namespace kvtest
