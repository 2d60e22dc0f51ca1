// Closing a window on an X server as a window manager does when the user
// closes it: the window gets the window-manager protocols' WM_DELETE_WINDOW
// message, which the program reads from the server as from any desktop.
// The test program that uses it links libX11.
#pragma once

#include <string>

namespace kvtest
{

// Sends the close message to window (an X window id) on display; false
// when the display cannot be opened or the message not sent.
bool CloseWindowAsTheUser(const std::string &display, unsigned long window);

} // namespace kvtest
