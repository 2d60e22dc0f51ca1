// The text box and the integer box.

#include "textui/txt_inputbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/m_misc.h"
#include "textui/txt_codepage.h"
#include "textui/txt_main.h"

// Text boxes and integer boxes share one set of handlers: Enter or a left click loads the edit
// buffer, keys change it, and Enter or losing the focus writes it to the bound variable. The two
// tables have equal contents, so only their addresses tell the kinds apart, and a box must keep
// the table it was created with.
const txt_widget_class_t txt_inputbox_class = {
    TXT_AlwaysSelectable,   TXT_InputBoxSizeCalc,   TXT_InputBoxDrawer, TXT_InputBoxKeyPress,
    TXT_InputBoxDestructor, TXT_InputBoxMousePress, nullptr,            TXT_InputBoxFocused,
};

const txt_widget_class_t txt_int_inputbox_class = {
    TXT_AlwaysSelectable,   TXT_InputBoxSizeCalc,   TXT_InputBoxDrawer, TXT_InputBoxKeyPress,
    TXT_InputBoxDestructor, TXT_InputBoxMousePress, nullptr,            TXT_InputBoxFocused,
};

namespace
{

bool IsIntBox(const txt_inputbox_t *box)
{
    return box->widget_class == &txt_int_inputbox_class;
}

// The value pointer must fit the class, char ** for the text table and int * for the integer
// table, because the later casts rely on it without a check.
txt_inputbox_t *NewBox(const txt_widget_class_t *widget_class, void *value, int width)
{
    auto *box = static_cast<txt_inputbox_t *>(std::calloc(1, sizeof(txt_inputbox_t)));
    TXT_InitWidget(box, widget_class);
    box->size = 4 * (size_t)width + 1;
    box->buffer = static_cast<char *>(std::calloc(1, box->size));
    box->width = width;
    box->value = value;
    return box;
}

// Overwrites the whole buffer, so it must not run while the buffer holds typed text that is not
// committed yet.
void SetBufferFromValue(txt_inputbox_t *box)
{
    if (IsIntBox(box))
    {
        std::snprintf(box->buffer, box->size, "%i", *static_cast<int *>(box->value));
        return;
    }
    const char *text = *static_cast<char **>(box->value);
    if (text == nullptr)
    {
        box->buffer[0] = '\0';
        return;
    }
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    std::strncpy(box->buffer, text, box->size - 1);
    box->buffer[box->size - 1] = '\0';
    // A cut inside a UTF-8 sequence drops the sequence's start too.
    size_t len = std::strlen(box->buffer);
    if (std::strlen(text) > len)
    {
        size_t start = len;
        // With width 1 the buffer holds 4 bytes of text. "abcé" is 5 bytes, so the copy ends in
        // the lone lead byte 0xC3; the test below finds its high bit set and leaves "abc".
        while (start > 0 && ((unsigned char)box->buffer[start - 1] & 0xC0) == 0x80)
        {
            start--;
        }
        if (start > 0 && ((unsigned char)box->buffer[start - 1] & 0x80) != 0)
        {
            box->buffer[start - 1] = '\0';
        }
    }
}

void ReplaceString(char **variable, const char *text)
{
    // The old string goes first, so text must not point into it; callers pass the edit buffer or a
    // literal.
    std::free(*variable);
    *variable = M_StringDuplicate(text);
}

// Decimal reading: leading blanks, an optional sign, digits; no digits
// give 0.
int ParseInt(const char *s)
{
    while (*s == ' ' || *s == '\t')
    {
        s++;
    }
    bool negative = false;
    if (*s == '+' || *s == '-')
    {
        negative = *s == '-';
        s++;
    }
    long long n = 0;
    for (; *s >= '0' && *s <= '9'; s++)
    {
        n = n * 10 + (*s - '0');
        // Clamping after each digit keeps n from overflowing however long the input is. The limit
        // is one above the largest int so that "-2147483648" still comes out exactly; the positive
        // case is cut to 2147483647 below.
        if (n > 2147483648LL)
        {
            n = 2147483648LL;
        }
    }
    if (negative)
    {
        n = -n;
    }
    if (n > 2147483647LL)
    {
        n = 2147483647LL;
    }
    return (int)n;
}

void StartEditing(txt_inputbox_t *box)
{
    if (IsIntBox(box))
    {
        // An integer box starts empty instead of showing its old number, so the first digit typed
        // begins a new value.
        box->buffer[0] = '\0';
    }
    else
    {
        SetBufferFromValue(box);
    }
    if (!SDL_IsTextInputActive())
    {
        SDL_StartTextInput();
    }
    // In text mode the event translation delivers typed characters from text events and drops most
    // key-down events, so a letter does not arrive twice.
    TXT_SwitchInputMode(TXT_INPUT_TEXT);
    box->editing = 1;
}

void StopEditing(txt_inputbox_t *box)
{
    // The input mode is global. Without this test, destroying an idle box would end the text mode
    // of another box that is being edited.
    if (!box->editing)
    {
        return;
    }
    if (SDL_IsTextInputActive())
    {
        SDL_StopTextInput();
    }
    TXT_SwitchInputMode(TXT_INPUT_NORMAL);
    box->editing = 0;
}

void FinishEditing(txt_inputbox_t *box)
{
    if (IsIntBox(box))
    {
        *static_cast<int *>(box->value) = ParseInt(box->buffer);
    }
    else
    {
        ReplaceString(static_cast<char **>(box->value), box->buffer);
    }
    // The variable already holds the new value when the handlers run, while the box still counts
    // as editing until StopEditing below.
    TXT_EmitSignal(box, "changed");
    StopEditing(box);
}

void Backspace(txt_inputbox_t *box)
{
    size_t len = std::strlen(box->buffer);
    while (len > 0)
    {
        // Steps back over continuation bytes (10xxxxxx) to the byte that starts the character, so
        // one key press removes all of "é" (0xC3 0xA9). An empty buffer stays empty.
        len--;
        const unsigned char c = (unsigned char)box->buffer[len];
        if ((c & 0xC0) != 0x80)
        {
            break;
        }
    }
    box->buffer[len] = '\0';
}

// Appends character c in UTF-8 when the box has room for it.
void AddCharacter(txt_inputbox_t *box, unsigned int c)
{
    // The limit counts characters, not bytes; the check before the copy guards the byte size
    // separately.
    if ((int)TXT_UTF8_Strlen(box->buffer) >= box->width)
    {
        return;
    }
    char bytes[5] = {};
    // The value picks the sequence length: 0xE9 becomes 0xC3 0xA9, and 0x2261 becomes 0xE2 0x89
    // 0xA1. The zeroed array leaves a terminator after the longest form.
    if (c < 0x80)
    {
        bytes[0] = (char)c;
    }
    else if (c < 0x800)
    {
        bytes[0] = (char)(0xC0 | (c >> 6));
        bytes[1] = (char)(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        bytes[0] = (char)(0xE0 | (c >> 12));
        bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (c & 0x3F));
    }
    else
    {
        bytes[0] = (char)(0xF0 | (c >> 18));
        bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = (char)(0x80 | (c & 0x3F));
    }
    const size_t len = std::strlen(box->buffer);
    if (len + std::strlen(bytes) < box->size)
    {
        std::memcpy(box->buffer + len, bytes, std::strlen(bytes) + 1);
    }
}

// Whether an integer box takes the character: digits and a sign only.
bool IntBoxTakes(unsigned int c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

} // namespace

txt_inputbox_t *TXT_NewInputBox(char **value, int width)
{
    return NewBox(&txt_inputbox_class, value, width);
}

txt_inputbox_t *TXT_NewIntInputBox(int *value, int width)
{
    return NewBox(&txt_int_inputbox_class, value, width);
}

void TXT_InputBoxSizeCalc(txt_widget_t *widget)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    // One cell more than the text may fill, which leaves room for the cursor.
    box->w = (unsigned int)box->width + 1;
    box->h = 1;
}

void TXT_InputBoxDrawer(txt_widget_t *widget)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    const bool cursor = box->editing && box->focused;
    if (cursor)
    {
        bgcolor = TXT_COLOR_BLACK;
    }
    else
    {
        TXT_SetWidgetBG(box);
        // A box that is being edited without the focus keeps its typed text; reloading here would
        // lose it.
        if (!box->editing)
        {
            SetBufferFromValue(box);
        }
    }

    const int w = (int)box->w;
    const int n = (int)TXT_UTF8_Strlen(box->buffer);
    int drawn;
    // Text too long for the row shows a mark and its last w - 2 characters, which leaves a cell
    // for the cursor. With w = 11 and 30 characters, 21 are skipped and 1 + 9 = 10 cells are
    // drawn.
    if (n >= w && w >= 2)
    {
        TXT_DrawCodePageString("\xAE");
        const char *p = box->buffer;
        for (int skip = n - (w - 2); skip > 0; skip--)
        {
            TXT_DecodeUTF8(&p);
        }
        TXT_DrawString(p);
        drawn = 1 + (w - 2);
    }
    else
    {
        TXT_DrawString(box->buffer);
        drawn = n;
    }

    if (cursor)
    {
        bgcolor = TXT_COLOR_BLINKING;
        TXT_DrawString("_");
        drawn++;
    }
    TXT_FillWidgetRow(box, drawn);
}

int TXT_InputBoxKeyPress(txt_widget_t *widget, int key)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    if (!box->editing)
    {
        if (key == TXT_KEY_ENTER)
        {
            StartEditing(box);
            return 1;
        }
        if ((key == TXT_KEY_BACKSPACE || key == TXT_KEY_DEL) && !IsIntBox(box))
        {
            ReplaceString(static_cast<char **>(box->value), "");
        }
        return 0;
    }

    if (key == TXT_KEY_ENTER)
    {
        FinishEditing(box);
    }
    else if (key == TXT_KEY_ESCAPE)
    {
        // The variable was not touched, so the next drawing reloads the old value into the buffer.
        StopEditing(box);
    }
    else if (key == TXT_KEY_BACKSPACE)
    {
        Backspace(box);
    }
    else if (key >= 32 && key <= 126)
    {
        if (!IsIntBox(box) || IntBoxTakes((unsigned int)key))
        {
            AddCharacter(box, (unsigned int)key);
        }
    }
    else if (key >= TXT_UNICODE_BASE && !IsIntBox(box))
    {
        const unsigned int c = (unsigned int)(key - TXT_UNICODE_OFFSET);
        // Takes only characters that have a code-page index above 0, so the box can draw what it
        // accepts.
        if (TXT_CodePageIndex(c) > 0)
        {
            AddCharacter(box, c);
        }
    }
    // While editing, every key counts as handled, even one that changed nothing.
    return 1;
}

void TXT_InputBoxMousePress(txt_widget_t *widget, int, int, int b)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    if (b == TXT_MOUSE_LEFT && !box->editing)
    {
        TXT_InputBoxKeyPress(box, TXT_KEY_ENTER);
    }
}

void TXT_InputBoxFocused(txt_widget_t *widget, int focused)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    if (!focused && box->editing)
    {
        FinishEditing(box);
    }
}

void TXT_InputBoxDestructor(txt_widget_t *widget)
{
    auto *box = static_cast<txt_inputbox_t *>(widget);
    // Gives the input mode back if the box goes away in the middle of an edit.
    StopEditing(box);
    std::free(box->buffer);
    box->buffer = nullptr;
}
