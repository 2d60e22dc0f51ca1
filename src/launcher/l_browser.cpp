// Stand-ins for the server browser's two entries of the join dialog, until
// the browser (which needs the network query client) is built: each says
// that no servers can be listed.

#include "launcher/launcher.h"
#include "textui/txt_window.h"

[[gnu::weak]] void FindInternetServer(txt_widget_t *, void *)
{
    TXT_MessageBox("Find server on Internet", "No servers can be listed:\nthe server browser is not built yet.");
}

[[gnu::weak]] void FindLANServer(txt_widget_t *, void *)
{
    TXT_MessageBox("Find server on local network", "No servers can be listed:\nthe server browser is not built yet.");
}
