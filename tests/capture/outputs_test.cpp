// What tic-capture writes when a stream, a disk or a folder lets it down: a
// run that could not write everything it was asked for ends non-zero with
// one line naming the output and the reason, leaves no partial file under a
// final name and no ffmpeg behind; a run that wrote everything ends with 0.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/capture/capture.h"
#include "tests/capture/run_tool.h"

namespace {

constexpr const char* kShortRun[] = {"--key", "40:esc"};  // 40 presents, three cards

std::vector<std::string> withShortRun(std::vector<std::string> words) {
    words.insert(words.end(), std::begin(kShortRun), std::end(kShortRun));
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool readablePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read && image.width == 640 && image.height == 400;
}

// Every file left in the folder is a whole PNG or a whole .y4m of the run:
// nothing truncated under a final name, and no temporary file left over.
std::string strayFileIn(const std::string& directory) {
    for (const std::string& name : filesIn(directory)) {
        const std::string path = directory + "/" + name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
            if (!readablePng(path)) return name + " is not a whole PNG";
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
            // A run log stays, cut back to its last whole line.
            const std::string text = fileText(path);
            if (text.empty() || text.back() != '\n') return name + " ends inside a line";
        } else if (name == "ffmpeg" || name == "ffmpeg.pid" || name == "arguments" || name == "bytes" ||
                   name.rfind("blocked", 0) == 0) {
            // the test's own
        } else {
            return name + " was left in the folder";
        }
    }
    return "";
}

// The one line a failure prints: "tic-capture: ...", naming what and why.
void expectOneLine(const ToolRun& run, const std::vector<std::string>& says, const std::string& context) {
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << context << "\n" << run.err;
    EXPECT_EQ(lines[0].rfind("tic-capture: ", 0), 0u) << context << "\n" << lines[0];
    // The user asked for the final name; the temporary one means nothing to them.
    EXPECT_EQ(lines[0].find(".part-"), std::string::npos) << context << "\n" << lines[0];
    for (const std::string& part : says)
        EXPECT_NE(lines[0].find(part), std::string::npos) << context << "\n" << lines[0];
}

// A stand-in for ffmpeg that notes its process id, reads every frame, then
// writes a file that looks like a whole video and stays a while, as a real
// ffmpeg finishing a long encode does. Left running, it would outlive us.
// It ignores SIGTERM (and so does the cat it runs): only SIGKILL stops it.
// Detached, it holds none of our streams, so nothing waits for it to end.
std::string lingeringFfmpeg(const TempDir& dir, bool detached = false) {
    writeScript(dir.file("ffmpeg"),
                std::string(detached ? "exec >/dev/null 2>&1\n" : "") +
                "trap '' TERM\n"
                "echo $$ > \"${0%/*}/ffmpeg.pid\"\n"
                "for a in \"$@\"; do out=$a; done\n"
                "/bin/cat > /dev/null\n"
                "printf 'a whole video' > \"$out\"\n"
                "exec /bin/sleep 5\n");
    return dir.path;
}

// Whether a process runs (a zombie waiting to be reaped has ended).
bool processRuns(pid_t pid) {
    if (kill(pid, 0) != 0) return false;
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'Z';
}

// Whether the stand-in ffmpeg of the folder is still running, given a
// moment to end: one killed with its parent is killed by the kernel.
bool ffmpegStillRuns(const TempDir& dir) {
    const std::string text = fileText(dir.file("ffmpeg.pid"));
    if (text.empty()) return false;
    const pid_t pid = static_cast<pid_t>(std::stol(text));
    for (int wait = 0; wait < 100 && processRuns(pid); ++wait) usleep(20000);
    const bool running = processRuns(pid);
    if (running) kill(pid, SIGKILL);  // not to leave it to the next test
    return running;
}

// A folder entry that no file can replace: a directory under that name.
void block(const TempDir& dir, const char* name) { std::filesystem::create_directory(dir.file(name)); }

TEST(CaptureOutputs, HashLinesThatCannotBeWrittenEndTheRunWithExitCode1AndTheReason) {
    const struct {
        const char* what;
        bool closed;
        const char* file;
        const char* reason;
    } kStreams[] = {
        {"stdout on a full disk", false, "/dev/full", "No space left on device"},
        {"stdout closed", true, nullptr, "Bad file descriptor"},
    };
    for (const auto& stream : kStreams) {
        for (const bool video : {false, true}) {
            TempDir dir;
            std::vector<std::string> words = withShortRun({"--hashes"});
            if (video) words.insert(words.end(), {"--video", dir.file("run.y4m")});
            const std::string context = std::string(stream.what) + ": " + joined(words);
            ToolSetup setup;
            setup.stdoutClosed = stream.closed;
            setup.stdoutFile = stream.file;
            const ToolRun run = runCaptureTool(words, setup);
            EXPECT_EQ(run.signal, 0) << context;
            EXPECT_EQ(run.exitCode, 1) << context;
            expectOneLine(run, {"standard output", stream.reason}, context);
            EXPECT_FALSE(exists(dir.file("run.y4m"))) << context << ": a video beside lost hash lines";
            EXPECT_EQ(strayFileIn(dir.path), "") << context;
        }
        // The help too is output that was asked for.
        ToolSetup setup;
        setup.stdoutClosed = stream.closed;
        setup.stdoutFile = stream.file;
        const ToolRun help = runCaptureTool({"--help"}, setup);
        EXPECT_EQ(help.exitCode, 1) << stream.what << ": --help";
        expectOneLine(help, {"standard output", stream.reason}, std::string(stream.what) + ": --help");
    }
}

// `tic-capture --hashes ... | head -n 5`: once the reader has gone, the run
// ends quietly and not with 0, and takes its outputs with it.
TEST(CaptureOutputs, AReaderThatGoesAwayEndsTheRunQuietlyAndLeavesNothingBehind) {
    const struct {
        const char* what;
        std::vector<std::string> outputs;
    } kCases[] = {
        {"hash lines only", {}},
        {"with an .mp4 video", {"--video", "DIR/run.mp4"}},
        {"with a .y4m video", {"--video", "DIR/run.y4m", "--to", "3"}},
        {"with PNG frames", {"--png", "DIR", "--png-at", "2", "--png-at", "3000"}},
    };
    for (const auto& c : kCases) {
        TempDir dir;
        std::vector<std::string> words = dir.placed(c.outputs);
        words.insert(words.begin(), "--hashes");
        ToolSetup setup;
        const std::string path = lingeringFfmpeg(dir);
        setup.path = path.c_str();
        setup.stdoutLinesRead = 5;
        const ToolRun run = runCaptureTool(words, setup);
        const std::string context = std::string(c.what) + ": " + joined(words);
        EXPECT_TRUE(run.signal == SIGPIPE || (run.signal == 0 && run.exitCode > 0))
            << context << ": signal " << run.signal << ", exit code " << run.exitCode;
        EXPECT_EQ(run.err, "") << context;
        EXPECT_FALSE(exists(dir.file("run.mp4"))) << context;
        EXPECT_FALSE(exists(dir.file("run.y4m"))) << context;
        EXPECT_FALSE(ffmpegStillRuns(dir)) << context;
        EXPECT_EQ(strayFileIn(dir.path), "") << context;
    }
}

// The hash lines are hashed on several threads and printed each in its
// turn: the same bytes whatever the number of threads, on runs with keys
// (scenes skipped) and slow presents (ticks other than the minimum).
TEST(CaptureOutputs, HashLinesAreTheSameWhateverTheNumberOfHashThreads) {
    const std::vector<std::vector<std::string>> kRuns = {
        {},
        {"--frame-ms", "40"},
        {"--frame-ms", "100", "--key", "150:enter", "--key", "400:enter", "--key", "600:esc"},
        {"--key", "0:other", "--key", "200:enter", "--key", "700:enter", "--key", "1300:enter", "--key", "1900:enter",
         "--key", "2400:esc"},
    };
    for (const auto& options : kRuns) {
        std::vector<std::string> words = {"--hashes", "--picture-hashes"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<std::string> oneThread = words;
        oneThread.insert(oneThread.end(), {"--hash-threads", "1"});
        const ToolRun one = runCaptureTool(oneThread);
        ASSERT_EQ(one.exitCode, 0) << joined(oneThread) << one.err;
        // Every present's two lines, in present order, then the exit line.
        const std::vector<std::string> lines = linesOf(one.out);
        ASSERT_GT(lines.size(), 200u) << joined(oneThread);
        ASSERT_EQ(lines.size() % 2, 1u) << joined(oneThread);
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string present = "present " + std::to_string(i / 2 + 1) + (i % 2 == 0 ? " scene " : " picture ");
            ASSERT_EQ(lines[i].rfind(present, 0), 0u) << joined(oneThread) << ": line " << i + 1 << ": " << lines[i];
        }
        EXPECT_EQ(lines.back(), "exit 0") << joined(oneThread);
        for (const char* threads : {"2", "3", "8"}) {
            std::vector<std::string> many = words;
            many.insert(many.end(), {"--hash-threads", threads});
            const ToolRun run = runCaptureTool(many);
            EXPECT_EQ(run.exitCode, 0) << joined(many) << run.err;
            EXPECT_TRUE(run.out == one.out) << joined(many) << ": not the lines of one thread";
        }
    }
}

// A stand-in for ffmpeg that counts the bytes it is fed.
std::string countingFfmpeg(const TempDir& dir) {
    writeScript(dir.file("ffmpeg"), "exec /usr/bin/wc -c > \"${0%/*}/bytes\"\n");
    return dir.path;
}

uint64_t sumOfTicks(const std::string& hashLines) {
    uint64_t sum = 0;
    for (const std::string& line : linesOf(hashLines)) {
        unsigned present, scene, index, ticks;
        if (std::sscanf(line.c_str(), "present %u scene %u index %u ticks %u", &present, &scene, &index, &ticks) == 4)
            sum += ticks;
    }
    return sum;
}

// A closed stdin, stdout or stderr is never mistaken for a file or a pipe
// that tic-capture opens itself.
TEST(CaptureOutputs, ClosedStandardStreamsAreNotTakenForOutputs) {
    const ToolRun plain = runCaptureTool(withShortRun({"--hashes"}));
    ASSERT_EQ(plain.exitCode, 0);
    // Group card, presents card, end card: 3000, 3000 and 4000 ms in 16 ms ticks.
    const uint64_t frames = sumOfTicks(plain.out) + 188 + 188 + 250;
    const struct {
        const char* what;
        bool stdinClosed, stderrClosed;
    } kStreams[] = {{"stdin closed", true, false}, {"stderr closed", false, true}};
    for (const auto& stream : kStreams) {
        TempDir dir;
        const std::string path = countingFfmpeg(dir);
        ToolSetup setup;
        setup.path = path.c_str();
        setup.stdinClosed = stream.stdinClosed;
        setup.stderrClosed = stream.stderrClosed;
        const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--video", dir.file("run.mp4")}), setup);
        EXPECT_EQ(run.exitCode, 0) << stream.what << run.err;
        EXPECT_EQ(run.out, plain.out) << stream.what;
        const std::string bytes = fileText(dir.file("bytes"));
        ASSERT_FALSE(bytes.empty()) << stream.what;
        EXPECT_EQ(std::stoull(bytes), frames * 640 * 400 * 3 / 2) << stream.what << ": ffmpeg lost frames";
    }
    // With stdout closed and no hash lines asked for, the video is all there is.
    TempDir dir;
    ToolSetup closed;
    closed.stdoutClosed = true;
    const ToolRun run = runCaptureTool(withShortRun({"--video", dir.file("run.y4m")}), closed);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string video = fileText(dir.file("run.y4m"));
    const size_t header = video.find('\n') + 1;
    EXPECT_EQ(video.size(), header + frames * (6 + 640 * 400 * 3 / 2));
    EXPECT_EQ(video.find("present "), std::string::npos) << "a hash line inside the video";
}

// A run with no output says so, and how to ask for one, in one line.
TEST(CaptureOutputs, ARunWithNoOutputSaysItWroteNothing) {
    const ToolRun bare = runCaptureTool({"--key", "3:esc"});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.out, "");
    expectOneLine(bare, {"wrote nothing", "--video"}, "no output");
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--key", "3:esc", "--quiet"}, {"--key", "3:esc", "--hashes"}}) {
        const ToolRun run = runCaptureTool(words);
        EXPECT_EQ(run.exitCode, 0) << joined(words);
        EXPECT_EQ(run.err, "") << joined(words);
    }
}

// --from and --png-at name presents; one that the run never reached is an
// output that was asked for and not written.
TEST(CaptureOutputs, PresentsPastTheEndOfTheRunAreReportedWithTheRunsLength) {
    const struct {
        std::vector<std::string> words;
        const char* names;
        std::set<std::string> written;
        const char* length = "40 presents";
    } kCases[] = {
        {{"--png", "DIR", "--from", "99999"}, "--from 99999", {}},
        {{"--png", "DIR", "--png-at", "99999"}, "--png-at 99999", {}},
        {{"--png", "DIR", "--png-at", "3", "--png-at", "41"}, "--png-at 41", {"present-00003.png"}},
        {{"--video", "DIR/run.y4m", "--from", "99999"}, "--from 99999", {}},
        {{"--video", "DIR/run.mp4", "--from", "41"}, "--from 41", {}},
        // Times: the run's video is 10.656 s long (626 frames of cards, 40 of presents).
        {{"--png", "DIR", "--png-at", "3", "--png-at", "10.656s"}, "--png-at 10.656 s", {"present-00003.png"}, "10.656 s"},
        {{"--png", "DIR", "--png-at", "1:00"}, "--png-at 60 s", {}, "10.656 s"},
        {{"--png", "DIR", "--png-at", "1s"}, "--png-at 1 s: a card is on screen then", {}, "--card-png"},
        {{"--png", "DIR", "--png-at", "10s"}, "--png-at 10 s: a card is on screen then", {}, "--card-png"},
        {{"--video", "DIR/run.y4m", "--from", "10.656s"}, "--from 10.656 s", {}, "10.656 s"},
    };
    for (const auto& c : kCases) {
        TempDir dir;
        std::vector<std::string> words = dir.placed(c.words);
        words.insert(words.begin(), "--hashes");
        words = withShortRun(words);
        ToolSetup setup;
        const std::string path = countingFfmpeg(dir);
        setup.path = path.c_str();
        const ToolRun run = runCaptureTool(words, setup);
        const std::string context = joined(words);
        EXPECT_EQ(run.exitCode, 1) << context;
        expectOneLine(run, {c.names, c.length}, context);
        const std::vector<std::string> out = linesOf(run.out);
        ASSERT_EQ(out.size(), 41u) << context;
        EXPECT_EQ(out.back(), "exit 1") << context;
        std::set<std::string> written;
        for (const std::string& name : filesIn(dir.path))
            if (name != "ffmpeg" && name != "bytes") written.insert(name);
        EXPECT_EQ(written, c.written) << context;
    }
    // The last present itself is inside the run.
    TempDir dir;
    const ToolRun run = runCaptureTool(withShortRun({"--png", dir.path, "--png-at", "40"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path), std::set<std::string>{"present-00040.png"});
    const ToolRun filmed = runCaptureTool(withShortRun({"--video", dir.file("run.y4m"), "--from", "40"}));
    EXPECT_EQ(filmed.exitCode, 0) << filmed.err;
    EXPECT_TRUE(exists(dir.file("run.y4m"))) << "--from 40 of 40 presents";
}

// An output that fails during the run: the run ends with one line naming the
// file and the reason, and every output is taken down with it.
TEST(CaptureOutputs, AnOutputThatFailsMidRunLeavesNoPartialFileAndNoFfmpeg) {
    const struct {
        const char* what;
        std::vector<std::string> words;
        uint64_t fileSizeLimit;
        const char* blocked;  // a directory in the way of this name
        std::vector<std::string> says;
        const char* ffmpeg = nullptr;  // the stand-in's script; null: lingeringFfmpeg
        uint64_t addressSpace = 0;     // short of memory: prlimit --as
    } kCases[] = {
        // The PNG of present 100 is about 3.8 kB, those before it less than 2 kB.
        {"a full disk under a PNG",
         {"--png", "DIR", "--png-at", "5", "--png-at", "100", "--key", "120:esc"},
         2000,
         nullptr,
         {"present-00100.png", "File too large"}},
        {"a full disk under a .y4m", {"--video", "DIR/run.y4m", "--key", "40:esc"}, 1000000, nullptr,
         {"run.y4m", "File too large"}},
        // 200 bytes end inside the 19th line: the log is cut back to the 18th.
        {"a full disk under the run log", {"--record", "DIR/run.txt", "--key", "40:esc"}, 200, nullptr,
         {"--record", "run.txt: cannot write: File too large"}},
        {"a PNG that cannot be put in place during an .mp4",
         {"--video", "DIR/run.mp4", "--png", "DIR", "--from", "1", "--key", "40:esc"},
         0,
         "present-00005.png",
         {"present-00005.png", "Is a directory"}},
        {"a card PNG that cannot be put in place", {"--card-png", "DIR", "--key", "40:esc"}, 0, "card-2.png",
         {"card-2.png", "Is a directory"}},
        // The folder appears while ffmpeg writes: only the rename can fail.
        {"an .mp4 that cannot be put in place", {"--video", "DIR/late.mp4", "--key", "40:esc"}, 0, nullptr,
         {"late.mp4", "Is a directory"}, "/bin/cat > /dev/null\nfor a in \"$@\"; do out=$a; done\n"
                                        "/bin/mkdir \"${out%.part-*}\"\n"},
        // Every buffer is taken before the first present: refused at the
        // start, naming the size, with nothing written (the video's file
        // included), rather than ended mid-run by a failed allocation.
        {"short of memory for 4K PNGs on four threads",
         {"--video", "DIR/run.y4m", "--png", "DIR", "--size", "3840x2160", "--png-threads", "4", "--from", "2000",
          "--to", "2010"},
         0,
         nullptr,
         {"not enough memory", "3840x2160", "MB"},
         nullptr,
         200000000},
    };
    for (const auto& c : kCases) {
        if (c.addressSpace != 0 && !kAddressSpaceLimitsWork) continue;
        TempDir dir;
        std::vector<std::string> words = dir.placed(c.words);
        words.insert(words.begin(), "--hashes");
        if (c.blocked != nullptr) block(dir, c.blocked);
        ToolSetup setup;
        const std::string path = lingeringFfmpeg(dir);
        if (c.ffmpeg != nullptr) writeScript(dir.file("ffmpeg"), c.ffmpeg);
        setup.path = path.c_str();
        setup.fileSizeLimit = c.fileSizeLimit;
        setup.addressSpaceLimit = c.addressSpace;
        const ToolRun run = runCaptureTool(words, setup);
        const std::string context = std::string(c.what) + ": " + joined(words);
        EXPECT_EQ(run.signal, 0) << context;
        EXPECT_EQ(run.exitCode, 1) << context;
        expectOneLine(run, c.says, context);
        const std::vector<std::string> out = linesOf(run.out);
        ASSERT_FALSE(out.empty()) << context;
        EXPECT_EQ(out.back(), "exit 1") << context;
        EXPECT_FALSE(ffmpegStillRuns(dir)) << context;
        EXPECT_FALSE(exists(dir.file("run.mp4"))) << context;
        EXPECT_FALSE(exists(dir.file("run.y4m"))) << context;
        if (c.blocked != nullptr) std::filesystem::remove(dir.file(c.blocked));
        std::filesystem::remove(dir.file("late.mp4"));
        EXPECT_EQ(strayFileIn(dir.path), "") << context;
    }
}

// Ctrl-C or kill during a run: ended by that signal, with nothing left
// under a final name, no temporary file and no ffmpeg.
TEST(CaptureOutputs, AnInterruptedRunLeavesNoPartialFileAndNoFfmpeg) {
    const std::vector<std::vector<std::string>> kOutputs = {
        {"--video", "DIR/run.y4m"},
        {"--video", "DIR/run.mp4"},
        {"--png", "DIR", "--from", "100"},
        // The run log stays, every line in it whole.
        {"--record", "DIR/run.txt"},
    };
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        for (const auto& outputs : kOutputs) {
            TempDir dir;
            std::vector<std::string> words = dir.placed(outputs);
            words.insert(words.begin(), "--hashes");
            ToolSetup setup;
            const std::string path = lingeringFfmpeg(dir);
            setup.path = path.c_str();
            setup.signalAfterLines = 200;
            setup.signalNumber = signalNumber;
            const ToolRun run = runCaptureTool(words, setup);
            const std::string context = "signal " + std::to_string(signalNumber) + ": " + joined(words);
            EXPECT_EQ(run.signal, signalNumber) << context << ", exit code " << run.exitCode;
            EXPECT_FALSE(ffmpegStillRuns(dir)) << context;
            EXPECT_FALSE(exists(dir.file("run.mp4"))) << context;
            EXPECT_FALSE(exists(dir.file("run.y4m"))) << context;
            EXPECT_EQ(strayFileIn(dir.path), "") << context;
        }
    }
}

// SIGKILL cannot be caught: the kernel kills ffmpeg with us (it would
// otherwise finish the video), and only the temporary file is left.
TEST(CaptureOutputs, FfmpegDiesWithAToolKilledBySigkill) {
    TempDir dir;
    ToolSetup setup;
    const std::string path = lingeringFfmpeg(dir, true);
    setup.path = path.c_str();
    setup.signalAfterLines = 200;
    setup.signalNumber = SIGKILL;
    const ToolRun run = runCaptureTool({"--hashes", "--video", dir.file("run.mp4")}, setup);
    EXPECT_EQ(run.signal, SIGKILL) << "exit code " << run.exitCode;
    EXPECT_FALSE(ffmpegStillRuns(dir)) << "ffmpeg outlived tic-capture";
    EXPECT_FALSE(exists(dir.file("run.mp4")));
    for (const std::string& name : filesIn(dir.path))
        EXPECT_TRUE(name == "ffmpeg" || name == "ffmpeg.pid" || name.rfind("run.mp4.part-", 0) == 0) << name;
}

// A video target that is no plain file: a folder is refused before the run;
// a FIFO or a device (here through a symbolic link) is written in place and
// stays what it is, as a rename over it would make it a file nobody reads.
TEST(CaptureOutputs, VideoTargetsThatAreNotFilesAreRefusedOrWrittenInPlace) {
    TempDir reference;
    const ToolRun plain = runCaptureTool(withShortRun({"--video", reference.file("run.y4m")}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const uint64_t y4mBytes = std::filesystem::file_size(reference.file("run.y4m"));
    for (const char* name : {"run.y4m", "run.mp4"}) {
        SCOPED_TRACE(name);
        {
            TempDir dir;
            std::filesystem::create_directory(dir.file(name));
            ToolSetup setup;
            const std::string path = lingeringFfmpeg(dir);
            setup.path = path.c_str();
            const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--video", dir.file(name)}), setup);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "exit 1\n") << "no present may run";
            expectOneLine(run, {dir.file(name), "Is a directory"}, name);
            EXPECT_TRUE(std::filesystem::is_directory(dir.file(name)));
            EXPECT_EQ(fileText(dir.file("ffmpeg.pid")), "") << "ffmpeg was started";
        }
        {
            TempDir dir;
            std::filesystem::create_symlink("/dev/null", dir.file(name));
            ToolSetup setup;
            writeScript(dir.file("ffmpeg"), "for a in \"$@\"; do out=$a; done\n"
                                            "printf '%s' \"$out\" > \"${0%/*}/arguments\"\n"
                                            "exec /bin/cat > \"$out\"\n");
            setup.path = dir.path.c_str();
            const ToolRun run = runCaptureTool(withShortRun({"--video", dir.file(name)}), setup);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name)));
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
            if (std::string(name) == "run.mp4") {
                EXPECT_EQ(fileText(dir.file("arguments")), dir.file(name));
            }
            EXPECT_EQ(filesIn(dir.path).size(), std::string(name) == "run.mp4" ? 3u : 2u) << "a stray file";
        }
    }
    // A FIFO's reader gets the whole video.
    TempDir dir;
    const std::string fifo = dir.file("run.y4m");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string count = dir.file("count");
    const std::string command = "wc -c < '" + fifo + "' > '" + count + "' &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const ToolRun run = runCaptureTool(withShortRun({"--video", fifo}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string counted;
    for (int wait = 0; wait < 100 && counted.empty(); ++wait, usleep(20000)) counted = fileText(count);
    ASSERT_FALSE(counted.empty());
    EXPECT_EQ(std::stoull(counted), y4mBytes);
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
}

// A name as long as a folder takes (255 bytes here) works: the temporary
// name is shortened to fit, the final name is the one asked for.
TEST(CaptureOutputs, NamesAsLongAsTheFolderTakesAreWritten) {
    for (const size_t length : {244u, 250u, 255u}) {
        for (const char* extension : {".y4m", ".mp4"}) {
            TempDir dir;
            const std::string name = std::string(length - std::strlen(extension), 'v') + extension;
            ToolSetup setup;
            const std::string path = countingFfmpeg(dir);
            setup.path = path.c_str();
            const std::string context = std::to_string(length) + " characters, " + extension;
            const ToolRun run = runCaptureTool(withShortRun({"--video", dir.file(name.c_str())}), setup);
            EXPECT_EQ(run.exitCode, 0) << context << ": " << run.err;
            std::set<std::string> expected = {name, "ffmpeg"};
            if (std::string(extension) == ".mp4") expected.insert("bytes");
            EXPECT_EQ(filesIn(dir.path), expected) << context;
        }
    }
}

// A run closed before anything was shown has nothing to film: exit 1 and
// the reason, not an empty video. (Esc at the start still shows the end
// card, which is filmed.)
TEST(CaptureOutputs, AVideoOfARunWithNothingShownIsRefusedAfterTheRun) {
    for (const char* key : {"0:close"}) {
        for (const char* name : {"a.mp4", "a.y4m"}) {
            TempDir dir;
            ToolSetup setup;
            const std::string path = countingFfmpeg(dir);
            setup.path = path.c_str();
            const std::string context = std::string(key) + " " + name;
            const ToolRun run = runCaptureTool({"--hashes", "--key", key, "--video", dir.file(name)}, setup);
            EXPECT_EQ(run.exitCode, 1) << context;
            EXPECT_EQ(run.out, "exit 1\n") << context;
            expectOneLine(run, {name, "nothing to film"}, context);
            EXPECT_FALSE(exists(dir.file(name))) << context;
            EXPECT_EQ(strayFileIn(dir.path), "") << context;
        }
    }
    TempDir dir;
    const ToolRun endCard = runCaptureTool({"--hashes", "--key", "0:esc", "--video", dir.file("end.y4m")});
    EXPECT_EQ(endCard.exitCode, 0) << endCard.err;
    EXPECT_EQ(endCard.out, "exit 0\n");
    const std::string video = fileText(dir.file("end.y4m"));
    EXPECT_EQ(video.size(), video.find('\n') + 1 + 250 * (6 + 640 * 400 * 3 / 2)) << "the end card's 4 s";
}

// Finished files get what any new file would under the caller's umask, not
// the owner-only mode their temporary files are made with.
TEST(CaptureOutputs, FinishedFilesTakeTheModeOfTheUmask) {
    const struct {
        int umask;
        unsigned mode;
    } kMasks[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& mask : kMasks) {
        TempDir dir;
        ToolSetup setup;
        const std::string path = countingFfmpeg(dir);
        setup.path = path.c_str();
        setup.umask = mask.umask;
        for (const char* video : {"run.y4m", "run.mp4"}) {
            const ToolRun run = runCaptureTool(
                withShortRun({"--video", dir.file(video), "--png", dir.path, "--png-at", "3"}), setup);
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        for (const char* name : {"run.y4m", "run.mp4", "present-00003.png"}) {
            struct stat info;
            ASSERT_EQ(stat(dir.file(name).c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 0777, mask.mode) << name << " under umask 0" << std::oct << mask.umask;
        }
    }
}

// A folder whose name, with the longest file name tic-capture puts in it,
// would not fit in a path: refused before the run, not cut short.
TEST(CaptureOutputs, PathsThatDoNotFitAreRefusedBeforeTheRun) {
    TempDir dir;
    // Nested folders to 4,082 characters, as deep as a real path may go.
    std::string deep = dir.path;
    while (deep.size() < 4082) {
        const size_t room = 4082 - deep.size() - 1;
        deep += '/';
        deep.append(room < 200 ? room : 200, 'd');
        ASSERT_TRUE(std::filesystem::create_directory(deep) || std::filesystem::is_directory(deep)) << deep.size();
    }
    ASSERT_EQ(deep.size(), 4082u);
    const std::vector<std::vector<std::string>> kOptions = {
        {"--png", deep, "--png-at", "3", "--png-at", "4"},
        {"--png", deep},
        {"--card-png", deep},
        {"--video", deep + "/v.y4m"},
    };
    for (const auto& option : kOptions) {
        std::vector<std::string> words = withShortRun(option);
        words.insert(words.begin(), "--hashes");
        const ToolRun run = runCaptureTool(words);
        EXPECT_EQ(run.exitCode, 2) << option[0];
        EXPECT_EQ(run.out, "exit 2\n") << option[0] << ": no present may run";
        expectOneLine(run, {option[0], "too long"}, option[0]);
        EXPECT_EQ(filesIn(deep), std::set<std::string>{}) << option[0];
    }
}

// Every output's folder is looked at before the first present, and every
// failure says why.
TEST(CaptureOutputs, OutputFoldersAreCheckedBeforeTheRunWithTheReason) {
    TempDir dir;
    std::ofstream(dir.file("a-file")) << "not a folder";
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> says;
    } kCases[] = {
        {{"--png", "DIR/a-file/missing"}, {"DIR/a-file/missing", "Not a directory"}},
        {{"--png", "DIR/a-file"}, {"DIR/a-file", "Not a directory"}},
        {{"--png", "DIR/a-file/missing", "--png-at", "30"}, {"DIR/a-file/missing", "Not a directory"}},
        {{"--card-png", "DIR/a-file/missing/deeper"}, {"DIR/a-file/missing/deeper", "Not a directory"}},
        {{"--card-png", "DIR/a-file"}, {"DIR/a-file", "Not a directory"}},
        {{"--video", "DIR/missing/run.y4m"}, {"DIR/missing/run.y4m", "No such file or directory"}},
        {{"--video", "DIR/a-file/run.y4m"}, {"DIR/a-file/run.y4m", "Not a directory"}},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> words = dir.placed(c.words);
        words.insert(words.begin(), "--hashes");
        const std::vector<std::string> says = dir.placed(c.says);
        const ToolRun run = runCaptureTool(withShortRun(words));
        EXPECT_EQ(run.exitCode, 1) << joined(words);
        EXPECT_EQ(run.out, "exit 1\n") << joined(words) << ": no present may run";
        expectOneLine(run, says, joined(words));
    }
    EXPECT_EQ(filesIn(dir.path), std::set<std::string>{"a-file"});
    // A missing folder is made with its parents, as mkdir -p makes it.
    for (const char* option : {"--png", "--card-png"}) {
        TempDir made;
        const ToolRun run = runCaptureTool(withShortRun({option, made.file("new/deeper")}));
        EXPECT_EQ(run.exitCode, 0) << option << ": " << run.err;
        EXPECT_FALSE(filesIn(made.file("new/deeper")).empty()) << option;
    }
}

}  // namespace
