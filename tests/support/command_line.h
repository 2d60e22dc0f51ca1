// The program's command line (myargc/myargv) set from a list of strings.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest
{

// Installs "kestro-vark" followed by args as the command line for one scope
// and restores the old one afterwards.
class CommandLine
{
  public:
    explicit CommandLine(std::vector<std::string> args);
    CommandLine(std::initializer_list<const char *> args);
    ~CommandLine();
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

  private:
    std::vector<std::string> strings_;
    std::vector<char *> pointers_;
    int old_argc_;
    char **old_argv_;
};

// Sets the command line to "kestro-vark" followed by args; the strings live
// until the next call.  For code that never returns to restore it (a child
// process) or that replaces the vector itself.
void SetCommandLine(const std::vector<std::string> &args);

} // namespace kvtest
