// CMDLINE.txt, the reference of the game program's command line: the build
// writes it beside the programs from the current tables, it lists every
// option the start-up check accepts with parameters exactly where the check
// wants them, and the options of the -help text read there as in -help.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <sstream>
#include <string>

#include "core/m_argv.h"
#include "core/m_cmdline.h"
#include "support/game_home.h"
#include "support/test_env.h"

namespace
{

struct Row
{
    std::string section;
    std::string args;
    std::string description;  // the lines joined by single blanks
};

// The option rows of a text laid out as the -help text: a section heading
// ends in ": ", an option line starts with two blanks and "-", its parameters
// follow after one blank, and the description after two or more; deeper
// indented lines continue the description.
std::map<std::string, Row> Rows(const std::string &text)
{
    std::map<std::string, Row> rows;
    std::string section, last;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.size() > 2 && line.compare(line.size() - 2, 2, ": ") == 0 && line[0] != ' ')
        {
            section = line.substr(0, line.size() - 2);
        }
        else if (line.rfind("  -", 0) == 0)
        {
            // A long option has its description on the lines below.
            const size_t gap = line.find("  ", 2);
            const std::string usage = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
            const size_t blank = usage.find(' ');
            last = usage.substr(0, blank);
            Row &row = rows[last];
            row.section = section;
            row.args = blank == std::string::npos ? "" : usage.substr(blank + 1);
            row.description = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
        }
        else if (line.rfind("     ", 0) == 0 && !last.empty())
        {
            std::string &description = rows[last].description;
            description += (description.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
        }
        else
        {
            last.clear();
        }
    }
    return rows;
}

std::string BuiltText()
{
    const std::vector<uint8_t> data = kvtest::ReadFile(kvtest::BuildDir() + "/CMDLINE.txt");
    return std::string(data.begin(), data.end());
}

TEST(CommandLineReference, TheBuildWritesItBesideThePrograms)
{
    const std::string text = BuiltText();
    ASSERT_FALSE(text.empty()) << kvtest::BuildDir() << "/CMDLINE.txt";
    EXPECT_EQ(text, M_CommandLineReference());
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        EXPECT_LE(line.size(), 79u) << line;
    }
}

// Every option the program accepts, in one of the -help text's sections,
// with parameters when the start-up check wants some and none otherwise:
// those of the check and those the start-up acts on before it (-setup and
// the other spellings of -help and -version).
TEST(CommandLineReference, ListsEveryOptionTheProgramAccepts)
{
    const std::map<std::string, Row> rows = Rows(BuiltText());
    const struct
    {
        std::span<const char *const> options;
        bool with_parameters;
    } tables[] = {
        {M_OptionsWithoutParameters(), false},
        {M_OptionsWithParameters(), true},
        {M_OptionsReadBeforeTheCheck(), false},
    };
    size_t known = 0;
    for (const auto &table : tables)
    {
        for (const char *option : table.options)
        {
            known++;
            const auto row = rows.find(option);
            ASSERT_NE(row, rows.end()) << option;
            EXPECT_EQ(row->second.args.empty(), !table.with_parameters) << option << " " << row->second.args;
            EXPECT_FALSE(row->second.description.empty()) << option;
            bool in_a_section = false;
            for (const char *section : cmdline_sections)
            {
                in_a_section = in_a_section || row->second.section == section;
            }
            EXPECT_TRUE(in_a_section) << option << " in " << row->second.section;
        }
    }
    EXPECT_EQ(rows.size(), known);  // and nothing else
    for (const char *early : {"-setup", "--help", "--version"})
    {
        EXPECT_EQ(rows.count(early), 1u) << early;
    }
}

TEST(CommandLineReference, TheHelpTextsOptionsReadAsInHelp)
{
    kvtest::GameHome home(false);
    const kvtest::ProcessResult r = kvtest::RunProcess({kvtest::BuildDir() + "/kestro-vark", "-help"}, home.env);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, Row> help = Rows(r.out);
    const std::map<std::string, Row> reference = Rows(BuiltText());
    ASSERT_GE(help.size(), 20u) << r.out;
    for (const auto &[option, row] : help)
    {
        const auto found = reference.find(option);
        ASSERT_NE(found, reference.end()) << option;
        EXPECT_EQ(found->second.section, row.section) << option;
        EXPECT_EQ(found->second.args, row.args) << option;
        EXPECT_EQ(found->second.description, row.description) << option;
    }
}

} // namespace
