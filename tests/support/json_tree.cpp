// The tests' editable JSON tree (see the header).

#include "support/json_tree.h"

#include <cstdio>
#include <cstdlib>

#include "core/js_json.h"

namespace kvtest
{

// The scan stops at the first match, so of duplicate keys only the first can be reached. Looking
// up a missing key changes the tree: a null member is appended and will be written out. The
// reference points into members, so a later insertion into the same object can invalidate it.
JsonNode &JsonNode::operator[](const std::string &key)
{
    for (auto &member : members)
    {
        if (member.first == key)
        {
            return member.second;
        }
    }
    members.push_back({key, JsonNode{}});
    return members.back().second;
}

// Takes out one member only; with duplicate keys the next one becomes the first.
bool JsonNode::Erase(const std::string &key)
{
    for (auto it = members.begin(); it != members.end(); ++it)
    {
        if (it->first == key)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            members.erase(it);
            return true;
        }
    }
    return false;
}

JsonNode JsonNode::Int(int64_t value)
{
    JsonNode node;
    node.kind = INT;
    node.integer = value;
    return node;
}

// Stores the same 64 bits as a signed number: 18446744073709551615 is held as -1, and the flag
// tells Write to cast it back.
JsonNode JsonNode::UInt(uint64_t value)
{
    JsonNode node = Int(static_cast<int64_t>(value));
    node.is_unsigned = true;
    return node;
}

JsonNode JsonNode::Real(double value)
{
    JsonNode node;
    node.kind = REAL;
    node.real = value;
    return node;
}

JsonNode JsonNode::String(std::string value)
{
    JsonNode node;
    node.kind = STRING;
    node.text = std::move(value);
    return node;
}

namespace
{

// Copies the value and everything below it, so the tree does not depend on the parsed document.
// The integer tests come before the general number test, so that whole numbers keep all 64 bits
// instead of passing through a double. A value that passes no test stays NUL.
JsonNode Convert(const json_t *value)
{
    JsonNode node;
    if (JS_IsObject(value))
    {
        node.kind = JsonNode::OBJECT;
        json_iter_t it = JS_ObjectIterator(value);
        while (const json_t *member = JS_IterNext(&it))
        {
            // Appended directly, not through operator[], so duplicate keys and their order
            // survive.
            node.members.push_back({JS_GetKey(member), Convert(member)});
        }
    }
    else if (JS_IsArray(value))
    {
        node.kind = JsonNode::ARRAY;
        json_iter_t it = JS_ArrayIterator(value);
        while (const json_t *element = JS_IterNext(&it))
        {
            node.elements.push_back(Convert(element));
        }
    }
    else if (JS_IsInteger(value))
    {
        node.kind = JsonNode::INT;
        node.integer = JS_GetInteger64(value);
    }
    else if (JS_IsUInteger64(value))
    {
        node = JsonNode::UInt(JS_GetUInteger64(value));
    }
    else if (JS_IsNumber(value))
    {
        node.kind = JsonNode::REAL;
        node.real = JS_GetReal(value);
    }
    else if (JS_IsString(value))
    {
        node.kind = JsonNode::STRING;
        // Taken with its length, so a zero byte inside the string does not cut it short.
        node.text.assign(JS_GetString(value), JS_GetStringLength(value));
    }
    else if (JS_IsBoolean(value))
    {
        node.kind = JsonNode::BOOL;
        node.integer = JS_GetBoolean(value);
    }
    return node;
}

// Appends to out and recurses for elements and members; kind alone decides which fields are read,
// so members added to a node that is not an OBJECT are not written.
void Write(std::string &out, const JsonNode &node)
{
    switch (node.kind)
    {
        case JsonNode::NUL: out += "null"; break;
        case JsonNode::BOOL: out += node.integer ? "true" : "false"; break;
        case JsonNode::INT:
            out += node.is_unsigned ? std::to_string(static_cast<uint64_t>(node.integer)) : std::to_string(node.integer);
            break;
        case JsonNode::REAL:
        {
            char buffer[40];
            // Seventeen significant digits are enough to read the same double back.
            snprintf(buffer, sizeof(buffer), "%.17g", node.real);
            out += buffer;
            // The search starts where this number begins, so a dot written earlier in out does not
            // count. 2.0 prints as "2" and becomes "2.0", which keeps it a real; "1e+20" is left
            // alone.
            if (out.find_first_of(".eE", out.size() - std::string(buffer).size()) == std::string::npos)
            {
                out += ".0";
            }
            break;
        }
        case JsonNode::STRING:
            out += '"';
            for (char c : node.text)
            {
                if (c == '"' || c == '\\')
                {
                    out += '\\';
                    out += c;
                }
                else if (static_cast<unsigned char>(c) < 0x20)
                {
                    // As the game's writer escapes them: the short forms
                    // where JSON has one.
                    const char *escape = c == '\b'   ? "\\b"
                                         : c == '\f' ? "\\f"
                                         : c == '\n' ? "\\n"
                                         : c == '\r' ? "\\r"
                                         : c == '\t' ? "\\t"
                                                     : nullptr;
                    // Declared outside the if because escape may still point into it when it is
                    // appended.
                    char buffer[8];
                    if (!escape)
                    {
                        snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                        escape = buffer;
                    }
                    out += escape;
                }
                else
                {
                    // Bytes from 0x80 up, as in UTF-8 text, arrive here unchanged thanks to the
                    // unsigned cast above.
                    out += c;
                }
            }
            out += '"';
            break;
        case JsonNode::ARRAY:
            out += '[';
            for (size_t i = 0; i < node.elements.size(); ++i)
            {
                if (i)
                {
                    out += ',';
                }
                Write(out, node.elements[i]);
            }
            out += ']';
            break;
        case JsonNode::OBJECT:
            out += '{';
            for (size_t i = 0; i < node.members.size(); ++i)
            {
                if (i)
                {
                    out += ',';
                }
                // Wrapped in a node so that keys get the same quotes and escapes as string values.
                JsonNode key = JsonNode::String(node.members[i].first);
                Write(out, key);
                out += ':';
                Write(out, node.members[i].second);
            }
            out += '}';
            break;
    }
}

} // namespace

// The text "null" also gives a NUL node, so the result alone cannot tell it from a failed parse.
JsonNode ParseJson(const std::string &text)
{
    const json_t *root = JS_OpenString(text.c_str(), text.size());
    JsonNode node = root ? Convert(root) : JsonNode{};
    if (root)
    {
        // Closed only after Convert has copied everything out of the document.
        JS_CloseOptions(-1);
    }
    return node;
}

std::string WriteJson(const JsonNode &node)
{
    std::string out;
    Write(out, node);
    return out;
}

} // namespace kvtest
