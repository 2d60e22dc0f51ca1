// The replay entry point of the fuzz targets (fuzz/replay_main.cpp), run over
// a folder of inputs with a probe target: an input that ends the program,
// with status 0 too and past every exit handler, fails the run and is named,
// wherever it stands; only a run of every input prints the closing line.
// The replay's ctest case (fuzz/replay_case.cmake) asks for both the line
// and the status, whatever an input prints.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/json_tree.h"
#include "support/test_env.h"

namespace
{

std::string Probe()
{
    return kvtest::BuildDir() + "/fuzz/kv_replay_probe";
}

// The inputs as the folder's files "a", "b", ... in order.
void WriteInputs(const kvtest::TempDir &dir, const std::vector<std::string> &inputs)
{
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        kvtest::WriteFile(dir.File(std::string(1, char('a' + i))),
                          std::vector<uint8_t>(inputs[i].begin(), inputs[i].end()));
    }
}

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
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        WriteInputs(dir, c.inputs);
        const kvtest::ProcessResult run = kvtest::RunProcess({Probe(), dir.path});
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

// The case script passes the probe's replay only when it ends with status 0
// on its closing line and no sanitizer spoke.
TEST(FuzzReplay, ACaseNeedsTheClosingLineAndStatusZero)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> inputs;
        bool passes;
    };
    const Case cases[] = {
        {"every input returns", {"return", "return"}, true},
        {"an input prints the closing line, then exits with 0", {"say kv_replay_probe: ran 1 input\nexit 0"}, false},
        {"the closing line, then the next input ends with _exit(0)",
         {"say kv_replay_probe: ran 2 inputs", "_exit 0"},
         false},
        {"the closing line, then a signal", {"say kv_replay_probe: ran 2 inputs", "kill"}, false},
        {"a sanitizer's report in a run that ends well", {"say runtime error: planted", "return"}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        WriteInputs(dir, c.inputs);
        const kvtest::ProcessResult run = kvtest::RunProcess(
            {std::getenv("KV_TEST_CMAKE"), "-DPROGRAM=" + Probe(), "-DINPUTS=" + dir.path,
             "-P", std::string(std::getenv("KV_TEST_SOURCE_DIR")) + "/fuzz/replay_case.cmake"});
        EXPECT_EQ(run.status == 0, c.passes) << run.out << run.err;
        EXPECT_EQ(run.err.find("kv_replay_probe: the replay case fails: ") != std::string::npos, !c.passes) << run.err;
    }
}

// Every target's replay case is that script, which ctest judges by its
// status alone: a pass expression would make ctest ignore the status.  The
// cases are listed from a folder of their own that points at the build's:
// ctest writes its log of the run in the folder it lists from, and the
// build's own log is the running suite's, which the test command reads.
TEST(FuzzReplay, EveryReplayCaseIsJudgedByTheCaseScript)
{
    kvtest::TempDir listing;
    const std::string points = "subdirs(\"" + kvtest::BuildDir() + "/fuzz\")\n";
    kvtest::WriteFile(listing.File("CTestTestfile.cmake"), std::vector<uint8_t>(points.begin(), points.end()));
    const kvtest::ProcessResult listed =
        kvtest::RunProcess({std::getenv("KV_TEST_CTEST"), "--show-only=json-v1", "-L", "fuzz-replay"}, {},
                           listing.path);
    ASSERT_EQ(listed.status, 0) << listed.err;
    kvtest::JsonNode root = kvtest::ParseJson(listed.out);
    ASSERT_EQ(root.kind, kvtest::JsonNode::OBJECT) << listed.out;
    size_t cases = 0;
    for (kvtest::JsonNode &test : root["tests"].elements)
    {
        SCOPED_TRACE(test["name"].text);
        ++cases;
        bool script = false;
        for (const kvtest::JsonNode &word : test["command"].elements)
        {
            script = script || word.text.find("/fuzz/replay_case.cmake") != std::string::npos;
        }
        EXPECT_TRUE(script);
        for (kvtest::JsonNode &property : test["properties"].elements)
        {
            EXPECT_NE(property["name"].text, "PASS_REGULAR_EXPRESSION");
            EXPECT_NE(property["name"].text, "WILL_FAIL");
        }
    }
    EXPECT_GT(cases, 30u);
}

} // namespace
