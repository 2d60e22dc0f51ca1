// The window manager's close message (see window_close.h).

#include "support/window_close.h"

#include <X11/Xlib.h>

namespace kvtest
{

bool CloseWindowAsTheUser(const std::string &display, unsigned long window)
{
    Display *server = XOpenDisplay(display.c_str());
    if (server == nullptr)
    {
        return false;
    }
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(server, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data as longs: the protocol's atom first, then the time stamp.
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)XInternAtom(server, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server hands the event to the client that created the window. A
    // nonzero result does not say that the program has acted on it.
    const bool sent = XSendEvent(server, window, False, NoEventMask, &close) != 0;
    XSync(server, False);
    XCloseDisplay(server);
    return sent;
}

} // namespace kvtest
