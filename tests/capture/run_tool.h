// Runs the tic-capture binary as a child process and collects what it says.
#pragma once
#include <set>
#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;  // -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    bool timedOut = false;  // killed by the test after ToolSetup::timeoutSeconds
    std::string out, err;
};

struct ToolSetup {
    const char* path = nullptr;     // PATH for the child; null: ours
    bool stderrOnTerminal = false;  // stderr on a pseudo-terminal instead of a pipe
    // Standard streams the child starts with closed (`<&-`, `>&-`, `2>&-`).
    bool stdinClosed = false, stdoutClosed = false, stderrClosed = false;
    const char* stdoutFile = nullptr;  // stdout on this file (such as /dev/full) instead of a pipe
    int stdoutLinesRead = -1;          // the reader goes away after this many lines, like `| head -n N`
    uint64_t fileSizeLimit = 0;        // a full disk: the child's writes to files fail past this size
    uint64_t addressSpaceLimit = 0;    // short of memory: the child's address space is at most this (prlimit --as)
    // Interrupts the child with this signal once it has written this many
    // lines to stdout (like Ctrl-C or kill during a run); 0: never.
    int signalAfterLines = 0;
    int signalNumber = 0;
    int umask = -1;                           // the child's file creation mask; -1: ours
    const char* workingDirectory = nullptr;   // null: ours
    const char* environment = nullptr;        // one more NAME=VALUE for the child
    // A run that hangs is killed (SIGKILL) after this long and marked timedOut.
    int timeoutSeconds = 120;
};

// The sanitizers reserve terabytes of address space: a limit on it cannot
// be tried under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceLimitsWork = false;
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif

ToolRun runCaptureTool(const std::vector<std::string>& arguments, const ToolSetup& setup = ToolSetup{});

// A fresh directory under the test temp folder, removed with its files.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    std::string file(const char* name) const { return path + "/" + name; }
    // The words with a leading "DIR" in each replaced by this directory's path.
    std::vector<std::string> placed(std::vector<std::string> words) const;
};

// The names of the files in a directory.
std::set<std::string> filesIn(const std::string& directory);

// Writes an executable shell script.
void writeScript(const std::string& path, const std::string& body);

std::vector<std::string> linesOf(const std::string& text);

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string fileText(const std::string& path);
