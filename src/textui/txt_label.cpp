// The label: its text split into lines, measured in characters, and drawn
// aligned within the width the table gives it.

#include "textui/txt_label.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/m_misc.h"
#include "textui/txt_main.h"

// A label takes no input, so its key and mouse entries are null. Its text is split once when it is
// set, and the size calculation and the drawer work from the stored lines.
const txt_widget_class_t txt_label_class = {
    TXT_NeverSelectable, TXT_LabelSizeCalc, TXT_LabelDrawer, nullptr,
    TXT_LabelDestructor, nullptr,           nullptr,         nullptr,
};

namespace
{

// Frees the old text before copying the new one, so text must not point into this label. "ab\ncde"
// gives height 2, the lines "ab" and "cde", and width 3; an empty text still gives one empty line.
void SetLabelOwn(txt_label_t *label, const char *text)
{
    std::free(label->label);
    std::free(label->lines);
    label->label = M_StringDuplicate(text);

    unsigned int count = 1;
    for (const char *p = text; *p != '\0'; p++)
    {
        count += *p == '\n';
    }
    label->height = count;
    label->lines = static_cast<char **>(std::calloc(count, sizeof(char *)));
    label->lines[0] = label->label;
    unsigned int line = 1;
    // Cuts the copy in place: each line pointer refers into label->label, so only that block and
    // the pointer array need freeing.
    for (char *p = label->label; *p != '\0'; p++)
    {
        if (*p == '\n')
        {
            *p = '\0';
            label->lines[line++] = p + 1;
        }
    }

    label->width = 0;
    for (unsigned int i = 0; i < count; i++)
    {
        label->width = std::max(label->width, TXT_UTF8_Strlen(label->lines[i]));
    }
}

// Draws n spaces at the cursor, clipped.
void DrawSpaces(int n)
{
    static const char spaces[] = "                                ";
    constexpr int chunk = sizeof(spaces) - 1;
    for (; n > 0; n -= chunk)
    {
        // The last piece starts inside the literal so that exactly n spaces remain before its
        // terminator. With n zero or negative the loop draws nothing.
        TXT_DrawString(n >= chunk ? spaces : spaces + (chunk - n));
    }
}

} // namespace

txt_label_t *TXT_NewLabel(const char *text)
{
    auto *label = static_cast<txt_label_t *>(std::calloc(1, sizeof(txt_label_t)));
    TXT_InitWidget(label, &txt_label_class);
    // Zeroed memory would mean colour 0, so "keep the current colour" has to be set explicitly.
    label->fgcolor = -1;
    label->bgcolor = -1;
    SetLabelOwn(label, text);
    return label;
}

void TXT_SetLabel(txt_label_t *label, const char *text)
{
    if (txt_hooks.set_label != nullptr)
    {
        txt_hooks.set_label(label, text);
    }
    else
    {
        SetLabelOwn(label, text);
    }
}

void TXT_LabelSizeCalc(txt_widget_t *widget)
{
    auto *label = static_cast<txt_label_t *>(widget);
    label->w = label->width;
    label->h = label->height;
}

void TXT_LabelDrawer(txt_widget_t *widget)
{
    auto *label = static_cast<txt_label_t *>(widget);
    if (label->bgcolor >= 0)
    {
        bgcolor = label->bgcolor;
    }
    if (label->fgcolor >= 0)
    {
        fgcolor = label->fgcolor;
    }
    for (unsigned int i = 0; i < label->height; i++)
    {
        TXT_GotoXY(label->x, label->y + (int)i);
        const int length = (int)TXT_UTF8_Strlen(label->lines[i]);
        int indent = 0;
        // The indent is measured against the longest line, and the rest of w is filled after the
        // text. With width 5, w 8 and a 2-character line, centring gives 1 space before and 5
        // after; right alignment gives 3 and 3.
        if (label->align == TXT_HORIZ_CENTER)
        {
            indent = ((int)label->width - length) / 2;
        }
        else if (label->align == TXT_HORIZ_RIGHT)
        {
            indent = (int)label->width - length;
        }
        DrawSpaces(indent);
        TXT_DrawString(label->lines[i]);
        DrawSpaces((int)label->w - indent - length);
    }
}

void TXT_LabelDestructor(txt_widget_t *widget)
{
    auto *label = static_cast<txt_label_t *>(widget);
    std::free(label->label);
    std::free(label->lines);
    label->label = nullptr;
    label->lines = nullptr;
}
