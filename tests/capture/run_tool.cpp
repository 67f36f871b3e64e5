/*
 * Forks and execs the binary at TIC_CAPTURE_PATH with the streams, limits and environment that a
 * ToolSetup describes, and collects its output and its end in a ToolRun. The strings for the exec
 * are built before the fork; the child then rearranges its descriptors, applies the limits and
 * execs. The parent polls both outputs until they have closed and reaps the child after that. The
 * remaining functions make scratch directories and scripts and read back files and text.
 */
#include "tests/capture/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <initializer_list>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {
// Reads fd until end of file (or EIO: a pseudo-terminal whose other side closed).
bool drain(int fd, std::string& into) {
    char buffer[65536];
    // One read per call, made after poll has reported the descriptor, so it does not wait for a
    // silent child.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // An interrupted read keeps the stream open for the next poll.
    return n < 0 && errno == EINTR;
}
}  // namespace

// If the pipes or the terminal cannot be set up, nothing is forked and the result keeps its
// defaults, exitCode -1 among them.
ToolRun runCaptureTool(const std::vector<std::string>& arguments, const ToolSetup& setup) {
    int out[2], err[2] = {-1, -1};
    int terminal = -1;
    std::string terminalName;
    if (pipe(out) != 0) return ToolRun{};
    if (setup.stderrOnTerminal) {
        // O_NOCTTY keeps this from becoming the test process's controlling terminal. grantpt and
        // unlockpt must come before the child opens the other side.
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return ToolRun{};
        terminalName = ptsname(terminal);
    } else if (pipe(err) != 0) {
        return ToolRun{};
    }

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (setup.path == nullptr || std::strncmp(*entry, "PATH=", 5) != 0) environment.emplace_back(*entry);
    if (setup.path != nullptr) environment.push_back(std::string("PATH=") + setup.path);
    if (setup.environment != nullptr) environment.emplace_back(setup.environment);
    // These hold pointers into the strings, so environment and copies must not grow once they are
    // taken.
    std::vector<char*> envp, argv;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = TIC_CAPTURE_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (setup.stderrOnTerminal) {
            const int slave = open(terminalName.c_str(), O_RDWR | O_NOCTTY);
            termios mode;
            tcgetattr(slave, &mode);
            cfmakeraw(&mode);  // bytes as written, no newline translation
            tcsetattr(slave, TCSANOW, &mode);
            dup2(slave, 2);
            close(slave);
            close(terminal);
        } else {
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
        }
        // The child must not keep the read end, or its writes would not fail once the parent stops
        // reading.
        close(out[0]);
        close(out[1]);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        close(devNull);
        if (setup.stdoutFile != nullptr) {
            // No O_CREAT: the file must exist. This replaces the child's last write end of the
            // pipe, so run.out stays empty.
            const int file = open(setup.stdoutFile, O_WRONLY);
            dup2(file, 1);
            close(file);
        }
        if (setup.fileSizeLimit != 0) {
            // As `ulimit -f` leaves it: SIGXFSZ at its default, which kills a
            // program that does not ignore it itself.
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (setup.addressSpaceLimit != 0) {
            const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        // As a shell starts a command in the foreground, whatever the test
        // process ignores (a background job ignores SIGINT).
        for (const int signalNumber : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(signalNumber, SIG_DFL);
        if (setup.umask >= 0) umask(static_cast<mode_t>(setup.umask));
        if (setup.workingDirectory != nullptr && chdir(setup.workingDirectory) != 0) _exit(126);
        // Closed last, because open returns the lowest free number and would fill the gap.
        if (setup.stdinClosed) close(0);
        if (setup.stdoutClosed) close(1);
        if (setup.stderrClosed) close(2);
        execve(argv[0], argv.data(), envp.data());
        // A failed exec shows as exit code 126. _exit skips the exit handlers and stdio buffers
        // inherited from the test process.
        _exit(126);
    }
    // While the parent held a write end, its reads would never reach end of file.
    close(out[1]);
    if (!setup.stderrOnTerminal) close(err[1]);
    const int errRead = setup.stderrOnTerminal ? terminal : err[0];

    ToolRun run;
    bool outOpen = true, errOpen = true, interrupted = false;
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    while (outOpen || errOpen) {
        // poll skips an entry whose descriptor is -1 and sets its revents to 0.
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? errRead : -1, POLLIN, 0}};
        // Wakes at least once a second, so the timeout is checked even when the child is silent.
        const int ready = poll(fds, 2, 1000);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Whole clock seconds are compared: started at 10.9 with a limit of 120, the kill comes
        // from 130.0 on, after 119.1 s.
        if (!run.timedOut && now.tv_sec - started.tv_sec >= setup.timeoutSeconds) {
            kill(pid, SIGKILL);
            run.timedOut = true;
        }
        // Any event counts, not just POLLIN: a hang-up has to be read through to its end of file.
        if (outOpen && fds[0].revents != 0) outOpen = drain(out[0], run.out);
        if (errOpen && fds[1].revents != 0) errOpen = drain(errRead, run.err);
        // A pseudo-terminal reports a hang-up only once the child has gone.
        if (setup.signalNumber != 0 && !interrupted &&
            std::count(run.out.begin(), run.out.end(), '\n') >= setup.signalAfterLines) {
            kill(pid, setup.signalNumber);
            interrupted = true;
        }
        // With 2 lines wanted, "a\nb\nc" stops at end 4 and is cut to "a\nb\n".
        if (outOpen && setup.stdoutLinesRead >= 0) {
            size_t lines = 0, end = 0;
            for (; end < run.out.size() && lines < static_cast<size_t>(setup.stdoutLinesRead); ++end)
                lines += run.out[end] == '\n';
            if (lines == static_cast<size_t>(setup.stdoutLinesRead)) {
                // The reader has what it wanted and goes away.
                run.out.resize(end);
                close(out[0]);
                out[0] = -1;
                outOpen = false;
            }
        }
    }
    if (out[0] >= 0) close(out[0]);
    close(errRead);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// mkdtemp fills in the X's in place. If it fails, path stays empty and the destructor removes
// nothing.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tic-capture-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void writeScript(const std::string& path, const std::string& body) {
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it becomes executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// A final newline adds no empty line, but blank lines are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> TempDir::placed(std::vector<std::string> words) const {
    for (std::string& word : words)
        if (word.rfind("DIR", 0) == 0) word.replace(0, 3, path);
    return words;
}

// Not recursive; subdirectories are listed by name too. Throws if the directory cannot be opened.
std::set<std::string> filesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
