// The weak stand-ins of the game program against their table
// (tests/frame/standins.tsv): read from the symbols of the game archive
// (objdump -t) and of the linked program (nm).  A weak definition in a
// plain .text/.data/.bss section is a stand-in; inline functions and
// templates are weak too but sit in sections of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace
{

struct ArchiveSymbols
{
    std::map<std::string, std::vector<std::string>> weak;   // stand-in -> members
    std::map<std::string, std::vector<std::string>> strong; // global definition -> members
};

// objdump -t -C output of an archive.
ArchiveSymbols ParseArchive(const std::string &text)
{
    static const std::set<std::string> plain = {".text", ".data", ".bss", ".rodata", ".data.rel.ro",
                                                ".data.rel", ".data.rel.ro.local", ".data.rel.local", "*COM*"};
    static const std::regex member_line(R"(^(\S+\.o):\s+file format.*)");
    static const std::regex symbol_line(R"(^[0-9a-f]{16} (.{7}) (\S+)\t[0-9a-f]+ (.*)$)");
    ArchiveSymbols out;
    std::string member;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
    {
        if (std::regex_match(line, m, member_line))
        {
            member = m[1];
            continue;
        }
        if (!std::regex_match(line, m, symbol_line) || m[2] == "*UND*")
            continue;
        const std::string flags = m[1];
        if (flags[1] == 'w' && plain.count(m[2]))
            out.weak[m[3]].push_back(member);
        else if (flags[0] == 'g')
            out.strong[m[3]].push_back(member);
    }
    return out;
}

// nm -C output of the program: the weak names (W, V, w, v).
std::set<std::string> ParseProgramWeak(const std::string &text)
{
    static const std::regex line_re(R"(^[0-9a-f]*\s+[VvWw] (.*)$)");
    std::set<std::string> out;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, line_re))
            out.insert(m[1]);
    return out;
}

// The table: owner, a tab, the symbol; # starts a comment line.
std::map<std::string, std::string> ParseTable(const std::string &text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        out[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return out;
}

// Every way the stand-ins disagree with the table, one message each.
std::vector<std::string> StandinProblems(const std::map<std::string, std::string> &table,
                                         const ArchiveSymbols &archive, const std::set<std::string> &program_weak)
{
    std::vector<std::string> problems;
    for (const auto &[name, members] : archive.weak)
    {
        const auto row = table.find(name);
        if (row == table.end())
            problems.push_back("stand-in not in the table: " + name + " (" + members[0] + ")");
        if (members.size() > 1)
            problems.push_back("two weak definitions: " + name + " (" + members[0] + ", " + members[1] + ")");
        if (archive.strong.count(name))
            problems.push_back("stand-in of a built definition: " + name + " (" + archive.strong.at(name)[0] + ")");
    }
    for (const auto &name : program_weak)
        if (archive.weak.count(name) && !table.count(name))
            problems.push_back("the program links an unlisted stand-in: " + name);
    for (const auto &[name, owner] : table)
        if (!archive.weak.count(name))
            problems.push_back("listed under " + owner + " but no longer a stand-in: " + name);
    return problems;
}

std::string Output(const std::vector<std::string> &argv)
{
    const kvtest::ProcessResult r = kvtest::RunProcess(argv);
    EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
    return r.out;
}

std::string Join(const std::vector<std::string> &lines)
{
    std::string out;
    for (const auto &l : lines)
        out += l + "\n";
    return out;
}

// A small archive listing: one stand-in per member, with the flags and
// sections objdump writes.
const char *const kArchive = "In archive libkv_game.a:\n"
                             "\n"
                             "a_standin.cpp.o:     file format elf64-x86-64\n"
                             "\n"
                             "SYMBOL TABLE:\n"
                             "0000000000000000  w    F .text\t0000000000000007 ST_Start()\n"
                             "0000000000000000  w    O .bss\t0000000000000004 st_height\n"
                             "0000000000000000  w    F .text._Z3Absi\t0000000000000007 Abs(int)\n"
                             "0000000000000000         *UND*\t0000000000000000 M_Ticker()\n"
                             "\n"
                             "b.cpp.o:     file format elf64-x86-64\n"
                             "\n"
                             "SYMBOL TABLE:\n"
                             "0000000000000000 g     F .text\t0000000000000007 P_Ticker()\n";

} // namespace

TEST(Standins, TableMatchesTheGameArchiveAndProgram)
{
    const std::string build = kvtest::BuildDir();
    const std::vector<uint8_t> text =
        kvtest::ReadFile(std::string(getenv("KV_TEST_SOURCE_DIR")) + "/tests/frame/standins.tsv");
    ASSERT_FALSE(text.empty()) << "the stand-in table could not be read";
    const auto table = ParseTable(std::string(text.begin(), text.end()));
    const ArchiveSymbols archive = ParseArchive(Output({"objdump", "-t", "-C", build + "/src/libkv_game.a"}));
    ASSERT_FALSE(archive.strong.empty()) << "no symbols read from the game archive";
    const auto program = ParseProgramWeak(Output({"nm", "-C", "--defined-only", build + "/kestro-vark"}));
    ASSERT_FALSE(program.empty());
    const auto problems = StandinProblems(table, archive, program);
    EXPECT_TRUE(problems.empty()) << Join(problems);
}

// Each check of the table on a planted fault of a small archive listing.
TEST(Standins, EachCheckFailsOnAPlantedFault)
{
    const std::string header = "screens\tST_Start()\nscreens\tst_height\n";
    struct Case
    {
        const char *what;
        std::string table;
        std::string archive_extra; // appended to the listing
        std::set<std::string> program;
        const char *expected;      // part of one of the messages, or null: none at all
    };
    const std::string member_c = "\nc.cpp.o:     file format elf64-x86-64\n\nSYMBOL TABLE:\n";
    const std::vector<Case> cases = {
        {"all listed", header, "", {"ST_Start()", "Abs(int)"}, nullptr},
        {"an unlisted stand-in", "screens\tST_Start()\n", "", {}, "stand-in not in the table: st_height"},
        {"linked and unlisted", "screens\tST_Start()\n", "", {"st_height"}, "the program links an unlisted stand-in"},
        {"a built definition", header,
         member_c + "0000000000000000 g     F .text\t0000000000000007 ST_Start()\n", {},
         "stand-in of a built definition: ST_Start()"},
        {"two weak definitions", header,
         member_c + "0000000000000000  w    O .bss\t0000000000000004 st_height\n", {},
         "two weak definitions: st_height"},
        {"a stale line", header + "menus\tM_Ticker()\n", "", {}, "no longer a stand-in: M_Ticker()"},
    };
    for (const Case &c : cases)
    {
        const auto problems =
            StandinProblems(ParseTable(c.table), ParseArchive(std::string(kArchive) + c.archive_extra), c.program);
        if (!c.expected)
        {
            EXPECT_TRUE(problems.empty()) << c.what << ":\n" << Join(problems);
            continue;
        }
        bool found = false;
        for (const auto &p : problems)
            found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ":\n" << Join(problems);
    }
}
