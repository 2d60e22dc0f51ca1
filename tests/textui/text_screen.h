// The fixture of the toolkit's tests: the text screen opened on SDL's dummy
// video driver with a clock that only moves when a test (or a wait) moves
// it, helpers that queue SDL input events, and a look at the cell buffer.
// Every window still open at the end of a test is closed.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include <SDL2/SDL.h>

#include "support/test_env.h"
#include "textui/txt_desktop.h"
#include "textui/txt_main.h"
#include "textui/txt_widget.h"

namespace txttest
{

// The fake clock: milliseconds, advanced by waits (1 ms steps) and tests.
extern uint64_t now_ms;

class TextScreen : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // SDL, started for each test, turns a test's SIGTERM into a quit
    // request, whatever the test program was started with.
    kvtest::SignalNotIgnored term{SIGTERM};
};

// Queues input events as SDL would deliver them.
void PushKey(SDL_Scancode scancode);
void PushText(const char *utf8);
void PushButton(int button);
void PushWheel(int x, int y);
void PushQuit();
// Moves the pointer to the middle of cell (x, y) of a 640x450 window
// (without queuing a motion event).
void MovePointerToCell(int x, int y);

// A selectable widget of a fixed size that records what reaches it.
struct probe_t : txt_widget_t
{
    int width, height;
    int keys;          // key presses seen
    int last_key;
    int clicks;        // mouse presses seen
    int focus_changes;
    int used;          // what key_press returns
};
probe_t *NewProbe(int width, int height);

// Character and attribute of a cell.
int CharAt(int x, int y);
int AttrAt(int x, int y);
// The characters of row y from column x, n cells.
std::string RowText(int x, int y, int n);
// Writes text with TXT_DrawString at (x, y).
void DrawAt(int x, int y, const char *text);

} // namespace txttest
