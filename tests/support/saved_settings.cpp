// The settings registry kept and put back (see saved_settings.h).

#include "support/saved_settings.h"

#include <cstdlib>
#include <cstring>

#include "core/m_cfgfile.h"
#include "core/m_config.h"

namespace kvtest
{

namespace
{

// Null and the empty string stay apart: null becomes nullopt, so Restore can put a null pointer
// back as null and not as "".
std::optional<std::string> Copy(const char *text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The copy comes from strdup because the registry's strings are released with std::free, in
// Restore and in the destructor.
char *Duplicate(const std::optional<std::string> &text)
{
    return text ? strdup(text->c_str()) : nullptr;
}

// Compares the text and not the pointers: a string reloaded with equal text keeps its present
// memory, and a null already in place is left alone.
void Restore(char **where, const std::optional<std::string> &text)
{
    if (Copy(*where) != text)
    {
        std::free(*where);
        *where = Duplicate(text);
    }
}

} // namespace

SavedSettings::SavedSettings() : loaded_(defaults_loaded)
{
    // The table ends at an entry without a name. Input bindings get an Entry too, though only its
    // wad_changed is filled, so that positions in entries_ match those in the table.
    for (const default_t *d = defaults; d && d->name; ++d)
    {
        Entry e;
        e.wad_changed = d->wad_changed;
        if (d->kind == CFG_NUMBER || d->kind == CFG_MENU)
        {
            e.number = *d->variable.i;
            e.current_number = d->current.i ? *d->current.i : 0;
            e.saved_number = d->saved_value.i;
        }
        else if (d->kind == CFG_STRING)
        {
            e.text = Copy(*d->variable.s);
            e.current_text = d->current.s ? Copy(*d->current.s) : std::nullopt;
            e.saved_text = d->wad_changed ? Copy(d->saved_value.s) : std::nullopt;
        }
        entries_.push_back(e);
    }
}

SavedSettings::~SavedSettings()
{
    size_t i = 0;
    // Entries are paired with the table by position alone, so the table's order must not change
    // while this object lives.
    for (default_t *d = defaults; d && d->name && i < entries_.size(); ++d, ++i)
    {
        const Entry &e = entries_[i];
        if (d->kind == CFG_NUMBER || d->kind == CFG_MENU)
        {
            *d->variable.i = e.number;
            if (d->current.i)
            {
                *d->current.i = e.current_number;
            }
            d->saved_value.i = e.saved_number;
        }
        else if (d->kind == CFG_STRING)
        {
            // A string is replaced only when it changed: one the program
            // never loaded may not be the registry's to free.
            Restore(d->variable.s, e.text);
            if (d->current.s)
            {
                Restore(d->current.s, e.current_text);
            }
            // The user's string an options lump replaced is the entry's own
            // while the entry is marked changed.
            const bool same = d->wad_changed && e.wad_changed && Copy(d->saved_value.s) == e.saved_text;
            // An entry marked changed now but not at the start has its string freed here and null
            // stored below. One marked only at the start has nothing to free and gets a duplicate
            // of the kept text.
            if (d->wad_changed && !same)
            {
                std::free(d->saved_value.s);
            }
            if (!same)
            {
                d->saved_value.s = e.wad_changed ? Duplicate(e.saved_text) : nullptr;
            }
        }
        // This comes last because the string branch above still needs the present mark to tell
        // whether saved_value holds a string to free.
        d->wad_changed = e.wad_changed;
    }
    defaults_loaded = loaded_;
}

std::string WrittenValue(const std::string &file, const std::string &key)
{
    // The added newline lets the first line of the file match the same pattern as the others, and
    // the blank after the key keeps "vol" from matching "volume".
    const std::string text = "\n" + file;
    const size_t line = text.find("\n" + key + " ");
    if (line == std::string::npos)
    {
        return "";
    }
    // For the file "vol 8\n" and the key "vol", line is 0, the search starts at 4 and at is 5,
    // which gives "8". On a last line with no newline the length is huge and substr stops at the
    // end of the text.
    const size_t at = text.find_first_not_of(' ', line + 1 + key.size());
    return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

} // namespace kvtest
