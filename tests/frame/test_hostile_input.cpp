// The game program started with hostile names and files: FIFOs where files
// are expected, a search-list entry that is a file, damaged archives.  Each
// run ends with its message (or goes on to the end of start-up), never
// hangs and never crashes.  "-skipsec bad" ends a run that got through the
// start-up with a known fatal message, before the window opens.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_home.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

using kvtest::RunProcess;
using kvtest::TempDir;
using kvtest::WriteFile;

// A case that lists this text expects the game to report the bad input and carry on through
// start-up; the others check just for their own messages.
const char *const kStartedUp = "Invalid parameter 'bad' for -skipsec";

struct HostileHome : kvtest::GameHome
{
    std::string iwad;
    std::string fifo;

    // Builds a small game file that start-up accepts, so that a case fails over its hostile input
    // and not over missing lumps.
    HostileHome()
    {
        std::vector<kvtest::Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal()},
                                           {"COLORMAP", kvtest::MakeColormap()},
                                           {"STTNUM0", kvtest::MakePatch(1, 1, {0})},
                                           {"MAP01", {}},
                                           {"F_START", {}},
                                           {"FLAT1", kvtest::MakeFlat()},
                                           {"F_END", {}}};
        const std::vector<kvtest::Lump> textures = kvtest::MakeTextureLumps({});
        lumps.insert(lumps.end(), textures.begin(), textures.end());
        for (const std::string &name : kvtest::StatusBarFaceNames())
        {
            lumps.push_back({name, kvtest::MakePatch(1, 1, {0})});
        }
        iwad = WriteFile(dir.path + "/wads/vark2.wad", kvtest::BuildWad(lumps, true));
        fifo = dir.File("pipe.wad");
        // Nothing ever writes to this pipe. Opening a FIFO for reading normally waits for a
        // writer, so a game that opened it without checking its kind would hang.
        mkfifo(fifo.c_str(), 0600);
    }
};

TEST(HostileStartup, EachInputEndsWithItsMessage)
{
    HostileHome home;
    // Begins with the signature of a zip entry and goes on with junk, so it looks like an archive
    // but cannot be read as one.
    const std::string damaged_pk3 = WriteFile(home.dir.File("broken.pk3"), kvtest::Bytes("PK\x03\x04 not really"));
    // The args go between the fixed options and "-skipsec bad", env is added to the home's own
    // variables, and every one of the messages must appear.
    struct
    {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::vector<std::string> messages;
    } cases[] = {
        {"FIFO as -file", {"-iwad", home.iwad, "-file", home.fifo}, {},
         {home.fifo + " is neither a regular file nor a folder", "Failed to load " + home.fifo}},
        {"FIFO as -iwad", {"-iwad", home.fifo}, {},
         {home.fifo + " is neither a regular file nor a folder", "Failed to load " + home.fifo}},
        {"FIFO as -config", {"-iwad", home.iwad, "-config", home.fifo}, {},
         {home.fifo + " is not a regular file"}},
        {"FIFO as a response file", {"-iwad", home.iwad, "@" + home.fifo}, {},
         {"Response file " + home.fifo + " is not a regular file; ignored.", kStartedUp}},
        {"missing add-on beside a search entry that is a file",
         {"-file", "no-such-addon.wad"}, {"VARKWADDIR=" + home.iwad},
         {"Failed to load no-such-addon.wad"}},
        {"damaged archive", {"-iwad", home.iwad, "-file", damaged_pk3}, {},
         {damaged_pk3 + " is not a readable archive", kStartedUp}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {kvtest::BuildDir() + "/kestro-vark", "-nogui", "-nosound"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"-skipsec", "bad"});
        // A fresh copy for each case, so one case's variables do not reach the next.
        std::vector<std::string> env = home.env;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const auto r = RunProcess(argv, env);
        // An exit status of -1 is seen as 255 by the parent. Even the runs that get through
        // start-up end this way, because of the bad -skipsec value.
        EXPECT_EQ(r.status, 255) << r.out << r.err;
        for (const std::string &message : c.messages)
        {
            // Both output streams are searched together, so it does not matter which one carries
            // the message; a miss prints the whole output.
            EXPECT_NE((r.out + r.err).find(message), std::string::npos) << message << "\n" << r.out << r.err;
        }
    }
}

} // namespace
