// tic-demo --record on the SDL backend in an X server of the test's own
// (Xvfb), replayed by tic-capture: the same end and the same presents, and
// a killed run's log replayed up to its last present.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/capture/run_tool.h"

namespace {

// Searching backwards from position 0 can only match at the start of the line, so this is a prefix
// test, and each match adds 1. The prefix "enter" also counts lines such as "enter pump 2".
size_t countLines(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t count = 0;
    for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
}

// An X server on a display number it picks itself, ended with the test.
struct XServer {
    pid_t pid = -1;
    std::string display;
    // Xvfb picks a free display and writes its number and a newline into a pipe, which the parent
    // reads. If the pipe, the fork or the exec fails, display stays empty, and the tests assert on
    // that before they go on.
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            // Reached only when the exec failed. _exit skips the exit handlers and stream buffers
            // that the child copied from the test program.
            _exit(127);
        }
        // The parent must give up its copy of the write end; otherwise read would wait forever for
        // a server that died without writing.
        close(fds[1]);
        char number[32] = {};
        size_t have = 0;
        // The number may arrive in pieces, such as "99" and then a newline by itself: the first
        // test in the loop catches the lone newline, the last one a newline inside a longer piece.
        // One byte stays free for the terminating zero.
        while (have < sizeof number - 1) {
            const ssize_t got = read(fds[0], number + have, sizeof number - 1 - have);
            if (got <= 0 || number[have] == '\n') break;
            have += static_cast<size_t>(got);
            if (std::string(number).find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        std::string digits(number);
        digits = digits.substr(0, digits.find('\n'));
        if (!digits.empty()) display = ":" + digits;
    }
    // The check matters: pid is -1 after a failed pipe or fork, and kill with -1 would signal
    // every process it may reach. The wait reaps the child.
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// tic-demo --record LOG in the server's display; with a file-size limit
// as `ulimit -f` sets it (SIGXFSZ at its default) and stderr into a file.
pid_t startDemo(const XServer& server, const std::string& log, uint64_t fileSizeLimit = 0,
                const std::string& errPath = "") {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!errPath.empty()) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            close(err);
        }
        if (fileSizeLimit != 0) {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(TIC_DEMO_PATH, TIC_DEMO_PATH, "--record", log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits (real time, at most a minute) until the log has this many presents
// (and fewer than below).
bool waitForPresents(const std::string& log, size_t presents, size_t below = SIZE_MAX) {
    for (int i = 0; i < 600; ++i) {
        const size_t have = countLines(linesOf(fileText(log)), "present ");
        if (have >= presents && have < below) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The assertion needs a function that returns void, and its failure leaves only this function: the
// calling test goes on. The search takes windows titled exactly Tic, and %1 is the first one
// found.
void pressKey(const XServer& server, const char* key) {
    const std::string command = "DISPLAY=" + server.display + " xdotool search --name '^Tic$' key --window %1 " + key;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Returns the exit code, -1 if a signal ended the process, or -2 if it had to be killed after a
// minute. Neither negative value can be mistaken for a real exit code.
int waitForExit(pid_t pid) {
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

}  // namespace

TEST(DemoRunLog, ARecordedViewingReplaysToTheSameEndAndPresents) {
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "no Xvfb";
    TempDir dir;
    const std::string log = dir.file("viewing.txt");
    const pid_t demo = startDemo(server, log);
    // Enter twice (scene 1 and the one after it cut short), then Esc.
    ASSERT_TRUE(waitForPresents(log, 30));
    pressKey(server, "Return");
    // The count is taken again after the key, so the next key comes at least 20 presents later and
    // the two do not fall together.
    ASSERT_TRUE(waitForPresents(log, countLines(linesOf(fileText(log)), "present ") + 20));
    pressKey(server, "Return");
    ASSERT_TRUE(waitForPresents(log, countLines(linesOf(fileText(log)), "present ") + 20));
    pressKey(server, "Escape");
    ASSERT_EQ(waitForExit(demo), 0);

    const std::vector<std::string> lines = linesOf(fileText(log));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "tic run log 1");
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(countLines(lines, "enter"), 2u);
    EXPECT_EQ(countLines(lines, "esc"), 1u);
    EXPECT_EQ(countLines(lines, "close"), 0u) << "the demo's own close after Esc is not an input";
    const ToolRun replay = runCaptureTool({"--hashes", "--quiet", "--replay", log});
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::vector<std::string> hashes = linesOf(replay.out);
    ASSERT_FALSE(hashes.empty());
    EXPECT_EQ(hashes.back(), "exit 0");  // as the demo ended
    EXPECT_EQ(countLines(hashes, "present "), countLines(lines, "present "));
    // Every present with the ticks the real window's took, in order.
    std::vector<std::string> loggedTicks, replayedTicks;
    // The log has "present 3" where the hash line has "present 7 scene 1 index 2 ticks 3 frame
    // ...": the first is cut after 8 characters, the second after " ticks " and up to the next
    // space, so both give "3".
    for (const std::string& line : lines)
        if (line.rfind("present ", 0) == 0) loggedTicks.push_back(line.substr(8));
    for (const std::string& line : hashes)
        if (line.rfind("present ", 0) == 0) {
            const std::string ticks = line.substr(line.find(" ticks ") + 7);
            replayedTicks.push_back(ticks.substr(0, ticks.find(' ')));
        }
    EXPECT_EQ(replayedTicks, loggedTicks);
    // Scene 1 cut short: the replay went on past it.
    EXPECT_EQ(hashes[hashes.size() - 2].find(" scene 1 "), std::string::npos) << hashes[hashes.size() - 2];
}

// A killed run, and one whose log met a file-size limit: every line of the
// log is whole, only this run's, and it replays up to its last present.
TEST(DemoRunLog, AKilledRunsLogIsReadableAndReplaysUpToItsLastPresent) {
    const struct {
        const char* what;
        uint64_t fileSizeLimit;
    } kCases[] = {
        {"killed in scene 1", 0},
        // Past 300 bytes a write fails: the log is cut back to its last
        // whole line, said once, and the run goes on.
        {"a file-size limit of 300 bytes, then killed", 300},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        XServer server;
        ASSERT_FALSE(server.display.empty()) << "no Xvfb";
        TempDir dir;
        const std::string log = dir.file("killed.txt");
        // Recorded over an older, longer log: none of its lines may be left.
        constexpr size_t kOldPresents = 5000;
        {
            std::ofstream old(log, std::ios::binary);
            old << "tic run log 1\n";
            for (size_t i = 0; i < kOldPresents; ++i) old << "present 1\n";
            old << "end\n";
        }
        const std::string errPath = dir.file("stderr.txt");
        const pid_t demo = startDemo(server, log, c.fileSizeLimit, errPath);
        const bool inScene1 = waitForPresents(log, c.fileSizeLimit != 0 ? 20 : 60, kOldPresents);
        bool wentOn = true;
        if (c.fileSizeLimit != 0) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            wentOn = waitpid(demo, nullptr, WNOHANG) == 0;
        }
        kill(demo, SIGKILL);
        waitpid(demo, nullptr, 0);
        ASSERT_TRUE(inScene1) << "too few presents, or the older log was not emptied";
        EXPECT_TRUE(wentOn) << "the run ended with its log";

        const std::string text = fileText(log);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "every line whole";
        if (c.fileSizeLimit != 0) {
            EXPECT_LE(text.size(), c.fileSizeLimit);
            const std::string err = fileText(errPath);
            EXPECT_NE(err.find("tic-demo: cannot write the run log " + log +
                               ": File too large (the rest of the run is not recorded)\n"),
                      std::string::npos)
                << err;
        }
        const std::vector<std::string> lines = linesOf(text);
        EXPECT_EQ(lines.front(), "tic run log 1");
        EXPECT_NE(lines.back(), "end");
        const size_t presents = countLines(lines, "present ");
        EXPECT_EQ(presents, lines.size() - 1);
        const std::string last = std::to_string(presents);
        const ToolRun replay =
            runCaptureTool({"--hashes", "--quiet", "--replay", log, "--png", dir.path, "--png-at", last});
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_NE(replay.err.find("the log is cut"), std::string::npos) << replay.err;
        const std::vector<std::string> hashes = linesOf(replay.out);
        EXPECT_EQ(hashes.size(), presents + 1);
        EXPECT_EQ(hashes.back(), "cut");
        char name[32];
        std::snprintf(name, sizeof name, "present-%05zu.png", presents);
        EXPECT_EQ(filesIn(dir.path).count(name), 1u) << name;
    }
}
