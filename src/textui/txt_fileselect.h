// The file selector: a text box for a path with a ≡ mark in front.  Enter
// or a click opens the desktop's file dialog (an outside program) when it
// is installed and puts the chosen path into the bound string; without the
// dialog, or with Alt held, the path is edited as text.
#pragma once

#include "textui/txt_inputbox.h"

struct txt_fileselect_t : txt_widget_t
{
    txt_inputbox_t *inputbox;
    int size;
    const char *prompt;
    const char **extensions;
};

extern const txt_widget_class_t txt_fileselect_class;

// The extension list that asks the dialog for a folder (compared by
// address).
extern const char *TXT_DIRECTORY[];

// The file dialog program.  Tests point it at a stand-in that follows the
// same protocol: "--help" succeeds when the dialog can be used; otherwise
// the chosen path and a line end on standard output, status 0, or a
// non-zero status for no choice.
extern const char *txt_file_dialog;

txt_fileselect_t *TXT_NewFileSelect(char **variable, int size, const char *prompt, const char **extensions);

// Whether the file dialog can be used.
int TXT_CanSelectFiles(void);
// Runs the file dialog: a new string with the chosen path, or null.
char *TXT_SelectFile(const char *prompt, const char **extensions);

void TXT_FileSelectSizeCalc(txt_widget_t *widget);
void TXT_FileSelectDrawer(txt_widget_t *widget);
int TXT_FileSelectKeyPress(txt_widget_t *widget, int key);
void TXT_FileSelectDestructor(txt_widget_t *widget);
void TXT_FileSelectMousePress(txt_widget_t *widget, int x, int y, int b);
void TXT_FileSelectFocused(txt_widget_t *widget, int focused);
