// The reference of the game program's command line: one row for every
// option the program accepts (the tables of core/m_argv: those of the
// start-up check and those read before it), with its parameters and
// what it does, in the sections of the -help text.  The build writes it out
// as CMDLINE.txt beside the programs (the host program kv_cmdline).
#pragma once

#include <span>
#include <string>

typedef struct
{
    const char *name;         // as the start-up check spells it
    const char *args;         // the parameters, "" for none
    int section;              // index into cmdline_sections
    const char *description;  // one paragraph; the text is wrapped to fit
} cmdline_option_t;

extern const std::span<const char *const> cmdline_sections;

// The whole text of CMDLINE.txt.
std::string M_CommandLineReference(void);

// The options of those tables that have no row (the text is then
// incomplete), and the rows that name no option of them.
std::string M_UndocumentedOptions(void);
std::string M_UnknownDocumentedOptions(void);
