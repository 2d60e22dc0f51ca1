// Rich presence: tells the presence client running on this machine what is
// being played (the game's title, the level, the time since the first
// report), over the client's local socket.  The layer is the project's own
// and small: it registers no launch command or URL handler, builds its
// messages with the JSON layer, never blocks (connect, write and read are
// all non-blocking and reads are bounded), and trusts only sockets in the
// user's runtime folder, or in /tmp when the listening process is the
// user's own.  Without a client every report costs a few failed connects
// and says nothing.

#include "frame/i_presence.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/i_system.h"
#include "core/js_json.h"

// The identifier the presence service issued for this program (public, it
// names the program to the service).
const char presence_application_id[] = "1318190531024486411";

namespace
{

constexpr uint32_t OP_HANDSHAKE = 0;
constexpr uint32_t OP_FRAME = 1;
constexpr int MAX_SOCKETS = 10;

bool initialized;
int64_t presence_start;
int presence_fd = -1;
unsigned nonce;

// The clearing message, built once while connecting, so that the signal
// path only has to send bytes.
char clear_frame[256];
size_t clear_length;

void Disconnect(void)
{
    if (presence_fd >= 0)
    {
        close(presence_fd);
        presence_fd = -1;
    }
}

// Sends one whole frame, or drops the connection: a partly written frame
// would leave the stream out of step.
bool SendBytes(const char *data, size_t length)
{
    if (presence_fd < 0)
    {
        return false;
    }
    const ssize_t sent = send(presence_fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 || static_cast<size_t>(sent) != length)
    {
        Disconnect();
        return false;
    }
    return true;
}

size_t BuildFrame(char *out, size_t capacity, uint32_t opcode, const char *json, size_t length)
{
    if (length > capacity - 8)
    {
        return 0;
    }
    const uint32_t header[2] = {opcode, static_cast<uint32_t>(length)};
    for (int i = 0; i < 2; i++)
    {
        for (int b = 0; b < 4; b++)
        {
            out[i * 4 + b] = static_cast<char>((header[i] >> (8 * b)) & 0xFF);
        }
    }
    std::memcpy(out + 8, json, length);
    return length + 8;
}

bool SendDocument(uint32_t opcode, json_mut_doc_t *doc)
{
    size_t length = 0;
    char *json = JS_WriteDocument(doc, &length);
    JS_FreeDocument(doc);
    if (json == nullptr)
    {
        return false;
    }
    std::string frame(length + 8, '\0');
    BuildFrame(frame.data(), frame.size(), opcode, json, length);
    std::free(json);
    return SendBytes(frame.data(), frame.size());
}

// A new SET_ACTIVITY command; the activity object is added by the caller.
json_mut_doc_t *NewActivityCommand(json_mut_t **args)
{
    json_mut_doc_t *doc = JS_NewDocument();
    if (doc == nullptr)
    {
        return nullptr;
    }
    json_mut_t *root = JS_DocumentRoot(doc);
    JS_SetString(doc, root, "cmd", "SET_ACTIVITY");
    *args = JS_NewObject(doc);
    JS_SetInt(doc, *args, "pid", static_cast<int>(getpid()));
    JS_SetObject(doc, root, "args", *args);
    char text[16];
    std::snprintf(text, sizeof text, "%u", ++nonce);
    JS_SetString(doc, root, "nonce", text);
    return doc;
}

void BuildClearFrame(void)
{
    json_mut_t *args;
    json_mut_doc_t *doc = NewActivityCommand(&args);
    if (doc == nullptr)
    {
        return;
    }
    size_t length = 0;
    char *json = JS_WriteDocument(doc, &length);
    JS_FreeDocument(doc);
    if (json != nullptr)
    {
        clear_length = BuildFrame(clear_frame, sizeof clear_frame, OP_FRAME, json, length);
        std::free(json);
    }
}

// Opens a non-blocking connection to path; in a shared folder only to a
// socket whose listening process belongs to this user.
int ConnectTo(const std::string &path, bool check_owner)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
    {
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    if (check_owner)
    {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
        {
            close(fd);
            return -1;
        }
    }
    return fd;
}

bool Connect(void)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const struct
    {
        const char *folder;
        bool check_owner;
    } places[] = {{runtime, false}, {"/tmp", true}};
    for (const auto &place : places)
    {
        if (place.folder == nullptr || place.folder[0] != '/')
        {
            continue;
        }
        for (int i = 0; i < MAX_SOCKETS && presence_fd < 0; i++)
        {
            presence_fd = ConnectTo(std::string(place.folder) + "/discord-ipc-" + std::to_string(i), place.check_owner);
        }
        if (presence_fd >= 0)
        {
            break;
        }
    }
    if (presence_fd < 0)
    {
        return false;
    }

    json_mut_doc_t *doc = JS_NewDocument();
    if (doc == nullptr)
    {
        Disconnect();
        return false;
    }
    json_mut_t *root = JS_DocumentRoot(doc);
    JS_SetInt(doc, root, "v", 1);
    JS_SetString(doc, root, "client_id", presence_application_id);
    if (!SendDocument(OP_HANDSHAKE, doc))
    {
        return false;
    }
    BuildClearFrame();
    return true;
}

// Takes what the client sent (replies that are never looked at), a bounded
// amount per report; an ended connection is closed.
void DrainReplies(void)
{
    char buffer[4096];
    for (int i = 0; i < 16 && presence_fd >= 0; i++)
    {
        const ssize_t got = recv(presence_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
        {
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            Disconnect();
        }
        return;
    }
}

void Discord_ClearPresence(void)
{
    if (clear_length > 0)
    {
        SendBytes(clear_frame, clear_length);
    }
}

} // namespace

void I_UpdateDiscordPresence(const char *curstate, const char *details)
{
    if (!initialized)
    {
        initialized = true;
        I_AtExitPrio(Discord_ClearPresence, true, "Discord_ClearPresence", 1);
        I_AtSignal(Discord_ClearPresence);
    }
    if (presence_start == 0)
    {
        presence_start = static_cast<int64_t>(std::time(nullptr));
    }

    DrainReplies();
    if (presence_fd < 0 && !Connect())
    {
        return;
    }

    json_mut_t *args;
    json_mut_doc_t *doc = NewActivityCommand(&args);
    if (doc == nullptr)
    {
        return;
    }
    json_mut_t *activity = JS_NewObject(doc);
    JS_SetString(doc, activity, "state", curstate ? curstate : "");
    JS_SetString(doc, activity, "details", details ? details : "");
    json_mut_t *timestamps = JS_NewObject(doc);
    JS_SetUInt(doc, timestamps, "start", static_cast<uint64_t>(presence_start));
    JS_SetObject(doc, activity, "timestamps", timestamps);
    json_mut_t *assets = JS_NewObject(doc);
    JS_SetString(doc, assets, "large_image", "game-image");
    JS_SetObject(doc, activity, "assets", assets);
    JS_SetObject(doc, args, "activity", activity);
    SendDocument(OP_FRAME, doc);
}
