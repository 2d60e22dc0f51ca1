// Rich presence against a presence client played by the test: a listening
// socket in a private runtime folder that records the frames it receives.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/js_json.h"
#include "frame/i_presence.h"
#include "support/test_env.h"

namespace
{

// Sends presence updates through I_UpdateDiscordPresence and checks the bytes that reach a Unix
// socket the test itself listens on. FakeClient has to exist before the first update, because its
// constructor creates the socket the update connects to. Frames() then accepts the waiting
// connection and cuts the byte stream into Frame records, and Field() reads single values from
// their JSON. The last test has no listener and uses the thread's switch count to show that an
// update did not block.
struct Frame
{
    uint32_t opcode;
    std::string json;
};

class FakeClient
{
  public:
    explicit FakeClient(const std::string &path)
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address and a copy that stops one byte short keep sun_path terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // The backlog lets a connect and its writes finish before Frames() accepts, so one thread
        // can play both sides.
        EXPECT_EQ(listen(listener_, 4), 0);
    }
    ~FakeClient()
    {
        if (peer_ >= 0)
        {
            close(peer_);
        }
        close(listener_);
    }

    // Every whole frame received so far.
    std::vector<Frame> Frames()
    {
        if (peer_ < 0)
        {
            // The listening socket blocks, so an update must have connected first; SOCK_NONBLOCK
            // covers the accepted socket, which later calls reuse.
            peer_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
        }
        char buffer[4096];
        ssize_t got;
        // Ends at -1 when the non-blocking socket is drained, or at 0 when the sender has closed
        // it.
        while (peer_ >= 0 && (got = recv(peer_, buffer, sizeof buffer, 0)) > 0)
        {
            data_.append(buffer, static_cast<size_t>(got));
        }
        std::vector<Frame> frames;
        size_t at = 0;
        // Two 32-bit words in host byte order, opcode and length, precede the JSON: a 10-byte text
        // moves at from 0 to 18.
        while (data_.size() - at >= 8)
        {
            uint32_t header[2];
            std::memcpy(header, data_.data() + at, 8);
            // A frame cut off here waits in data_, which is not trimmed, so a later call parses
            // everything again from the start.
            if (data_.size() - at - 8 < header[1])
            {
                break;
            }
            frames.push_back({header[0], data_.substr(at + 8, header[1])});
            at += 8 + header[1];
        }
        return frames;
    }

  private:
    int listener_ = -1;
    int peer_ = -1;
    std::string data_;
};

std::string Field(const std::string &json, const char *object, const char *key)
{
    json_t *doc = JS_OpenString(json.c_str(), json.size());
    if (doc == nullptr)
    {
        return "<not JSON>";
    }
    const json_t *at = doc;
    // A null object skips the second step, so the key is read from args itself.
    for (const char *name : {"args", object})
    {
        if (name != nullptr)
        {
            at = JS_GetObject(at, name);
        }
    }
    const char *value = at ? JS_GetStringValue(at, key) : nullptr;
    std::string out = value ? value : "<missing>";
    JS_CloseOptions(-1);
    return out;
}

TEST(Presence, HandshakeOnceThenOneActivityPerUpdate)
{
    kvtest::TempDir runtime;
    kvtest::TempDir data;
    kvtest::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path.c_str());
    kvtest::ScopedEnv data_env("XDG_DATA_HOME", data.path.c_str());
    FakeClient client(runtime.File("discord-ipc-0"));

    const char *title = "The \"Quoted\"\nLevel";
    I_UpdateDiscordPresence("Playing", "Test Game");
    I_UpdateDiscordPresence(title, "Test Game");

    const std::vector<Frame> frames = client.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].opcode, 0u);
    EXPECT_NE(frames[0].json.find(std::string("\"client_id\":\"") + presence_application_id + "\""),
              std::string::npos)
        << frames[0].json;
    EXPECT_EQ(std::strlen(presence_application_id), 19u);
    for (size_t i = 1; i < 3; i++)
    {
        EXPECT_EQ(frames[i].opcode, 1u);
        EXPECT_NE(frames[i].json.find("\"cmd\":\"SET_ACTIVITY\""), std::string::npos);
    }
    EXPECT_EQ(Field(frames[1].json, "activity", "state"), "Playing");
    // Parsing gives back the raw quotes and line break; the next check shows that they travelled
    // as escapes.
    EXPECT_EQ(Field(frames[2].json, "activity", "state"), title);
    EXPECT_NE(frames[2].json.find(R"(The \"Quoted\"\nLevel)"), std::string::npos) << frames[2].json;
    EXPECT_EQ(Field(frames[2].json, "activity", "details"), "Test Game");

    // The same start for every report.
    const size_t a = frames[1].json.find("\"start\":");
    const size_t b = frames[2].json.find("\"start\":");
    ASSERT_NE(a, std::string::npos);
    // Of the 20 characters compared, 8 are the key with its quotes and colon, which leaves 12 for
    // the value.
    EXPECT_EQ(frames[1].json.substr(a, 20), frames[2].json.substr(b, 20));

    // No launch command or link handler was registered.
    struct stat st;
    EXPECT_NE(stat(data.File("applications").c_str(), &st), 0);
}

// The times this thread has given up the processor of its own accord: a
// sleep, or a connect, read or write that blocks.
long VoluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(Presence, WithoutAClientAnUpdateIsQuickAndSilent)
{
    kvtest::TempDir runtime;
    kvtest::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Read after both captures have started, so that their own work is not counted against the
    // update.
    const long before = VoluntarySwitches();
    I_UpdateDiscordPresence("Playing", "Test Game");
    const long waits = VoluntarySwitches() - before;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Never waits for an answer, or for anything else: a few failed
    // connects, each answered at once, whatever the machine's load.
    EXPECT_EQ(waits, 0);
}

} // namespace
