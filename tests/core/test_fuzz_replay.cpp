// The replay entry point of the fuzz targets (fuzz/replay_main.cpp), run over
// a folder of inputs with a probe target: an input that ends the program,
// with status 0 too and past every exit handler, fails the run and is named,
// wherever it stands; only a run of every input prints the closing line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_env.h"

namespace
{

TEST(FuzzReplay, AnInputThatEndsTheProgramFailsTheRunByName)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> inputs; // the folder's files "a", "b", ... in order
        const char *ender;               // the file named as ending the program, or null
    };
    const Case cases[] = {
        {"the first of two exits with 0", {"exit 0", "return"}, "a"},
        {"the last exits with 0", {"return", "exit 0"}, "b"},
        {"the first ends with quick_exit(0)", {"quick_exit 0", "return"}, "a"},
        {"the first exits with 3", {"exit 3", "return"}, "a"},
        {"the first ends with _Exit(0)", {"_Exit 0", "return"}, "a"},
        {"the last ends with _exit(0)", {"return", "_exit 0"}, "b"},
        {"the first is killed", {"kill", "return"}, "a"},
        {"none ends the program", {"return", "return"}, nullptr},
    };
    const std::string probe = kvtest::BuildDir() + "/fuzz/kv_replay_probe";
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            kvtest::WriteFile(dir.File(std::string(1, char('a' + i))),
                              std::vector<uint8_t>(c.inputs[i].begin(), c.inputs[i].end()));
        }
        const kvtest::ProcessResult run = kvtest::RunProcess({probe, dir.path});
        if (c.ender == nullptr)
        {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("kv_replay_probe: ran 2 inputs"), std::string::npos) << run.out;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string named =
            "kv_replay_probe: the input " + dir.File(c.ender) + " ended the program while it ran (";
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find(": ran "), std::string::npos) << run.out;
    }
}

} // namespace
