// Writes CMDLINE.txt, the reference of the game program's command line
// (core/m_cmdline), beside the programs at build time.  The build stops
// when an option the program accepts (one of the start-up check, or one the
// start-up reads before the check) has no row in the reference or a row
// names no such option, so the file always lists every option the program
// accepts.

#include <cstdio>
#include <cstring>
#include <string>

#include "core/m_cmdline.h"
#include "core/m_filesave.h"

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kv_cmdline <CMDLINE.txt to write>\n");
        return 2;
    }
    const std::string missing = M_UndocumentedOptions();
    if (!missing.empty())
    {
        std::fprintf(stderr, "kv_cmdline: options without a description: %s\n",
                     missing.c_str());
        return 1;
    }
    const std::string unknown = M_UnknownDocumentedOptions();
    if (!unknown.empty())
    {
        std::fprintf(stderr, "kv_cmdline: described options the program does not accept: %s\n",
                     unknown.c_str());
        return 1;
    }
    const std::string text = M_CommandLineReference();
    const int error = M_SaveFile(argv[1], text.data(), text.size());
    if (error != 0)
    {
        std::fprintf(stderr, "kv_cmdline: cannot write %s: %s\n", argv[1], std::strerror(error));
        return 1;
    }
    return 0;
}
