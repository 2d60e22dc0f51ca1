// The program's command line set from a list of strings.

#include "support/command_line.h"

#include "core/i_system.h"

namespace kvtest
{

namespace
{

// Fills strings with the program name and args, and pointers with the
// null-terminated vector of them.
void Build(std::vector<std::string> &strings, std::vector<char *> &pointers)
{
    strings.insert(strings.begin(), "kestro-vark");
    pointers.clear();
    for (std::string &s : strings)
    {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
}

} // namespace

CommandLine::CommandLine(std::vector<std::string> args) : strings_(std::move(args))
{
    Build(strings_, pointers_);
    old_argc_ = myargc;
    old_argv_ = myargv;
    myargc = static_cast<int>(strings_.size());
    myargv = pointers_.data();
}

CommandLine::CommandLine(std::initializer_list<const char *> args)
    : CommandLine(std::vector<std::string>(args.begin(), args.end()))
{
}

CommandLine::~CommandLine()
{
    myargc = old_argc_;
    myargv = old_argv_;
}

void SetCommandLine(const std::vector<std::string> &args)
{
    static std::vector<std::string> keep;
    static std::vector<char *> argv;
    keep = args;
    Build(keep, argv);
    myargc = static_cast<int>(keep.size());
    myargv = argv.data();
}

} // namespace kvtest
