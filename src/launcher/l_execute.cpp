// The start of the game program: the chosen options go one per line into a
// response file of the launcher's own (created private and exclusive under
// a fresh name in TMPDIR, never opened by a fixed name), the game program
// beside the launcher runs with "@" + that path, and the launcher waits for
// it and removes the file.  Names go into the file in the form the game
// program's reader (core/m_argv) takes back whole.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "launcher/launcher.h"

execute_context_t *NewExecuteContext(void)
{
    const char *tmpdir = std::getenv("TMPDIR");
    std::string path = std::string(tmpdir != nullptr ? tmpdir : "/tmp") + "/kestro-vark-XXXXXX.rsp";
    // mkstemps creates the file with O_EXCL and mode 0600.
    const int fd = mkstemps(path.data(), 4);
    FILE *stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr)
    {
        if (fd >= 0)
        {
            close(fd);
            unlink(path.c_str());
        }
        std::fprintf(stderr, "Error opening response file\n");
        std::exit(-1);
    }
    auto *context = static_cast<execute_context_t *>(std::calloc(1, sizeof(execute_context_t)));
    context->response_file = M_StringDuplicate(path.c_str());
    context->stream = stream;
    return context;
}

void AddCmdLineParameter(execute_context_t *context, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(context->stream, format, args);
    va_end(args);
    std::fputc('\n', context->stream);
}

void AddCmdLineName(execute_context_t *context, const char *option, const char *name, bool quoted)
{
    const std::string arg = quoted || M_ArgumentNeedsQuotes(name) ? M_QuotedArgument(name) : std::string(name);
    if (option != nullptr)
    {
        AddCmdLineParameter(context, "%s %s", option, arg.c_str());
    }
    else
    {
        AddCmdLineParameter(context, "%s", arg.c_str());
    }
}

void AddLauncherArguments(execute_context_t *context)
{
    for (int i = 1; i < myargc; i++)
    {
        AddCmdLineName(context, nullptr, myargv[i], false);
    }
}

std::string GameProgramPath(void)
{
    // The game program beside the launcher, or through PATH when the
    // launcher was itself found through PATH.
    std::string program = "kestro-vark";
    if (myargc > 0 && std::strchr(myargv[0], '/') != nullptr)
    {
        program = std::string(myargv[0], (size_t)(std::strrchr(myargv[0], '/') - myargv[0] + 1)) + program;
    }
    return program;
}

int ExecuteVark(execute_context_t *context)
{
    std::fclose(context->stream);
    context->stream = nullptr;
    const std::string argument = std::string("@") + context->response_file;
    std::string program = GameProgramPath();
    const bool beside = program.find('/') != std::string::npos;

    // A close-on-exec pipe tells a failed start (the child writes to it)
    // from a game program that ended with any status of its own.
    int report[2];
    const bool have_report = pipe2(report, O_CLOEXEC) == 0;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        char *const argv[] = {program.data(), const_cast<char *>(argument.c_str()), nullptr};
        if (beside)
        {
            execv(argv[0], argv);
        }
        else
        {
            execvp(argv[0], argv);
        }
        const int error = errno;
        std::fprintf(stderr, "Failed to start %s: %s\n", program.c_str(), std::strerror(error));
        if (have_report)
        {
            [[maybe_unused]] const ssize_t n = write(report[1], &error, sizeof(error));
        }
        _exit(128);
    }

    bool failed = pid < 0;
    if (pid < 0)
    {
        std::fprintf(stderr, "Failed to start %s: %s\n", program.c_str(), std::strerror(errno));
    }
    if (have_report)
    {
        close(report[1]);
    }
    if (pid > 0)
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        int error = 0;
        if (have_report && read(report[0], &error, sizeof(error)) == (ssize_t)sizeof(error))
        {
            failed = true;
        }
    }
    if (have_report)
    {
        close(report[0]);
    }

    unlink(context->response_file);
    std::free(context->response_file);
    std::free(context);
    return failed ? 1 : 0;
}
