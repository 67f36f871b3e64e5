// The video of a short run: its frames, its format and the ffmpeg pipe. The
// runs end early (Esc after a few presents), so each is a few hundred MB of
// .y4m at most and takes well under a second.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "programs/capture/capture.h"
#include "core/fnv1a.h"
#include "programs/capture/video_writer.h"
#include "programs/capture/y4m.h"
#include "tests/capture/run_tool.h"
#include "tests/support/card_text.h"

namespace {

constexpr const char* kShortRun[] = {"--key", "40:esc"};
// Group card, presents card, end card: 3000, 3000 and 4000 ms in 16 ms ticks.
constexpr uint64_t kCardFrames = 188 + 188 + 250;
constexpr size_t kY4mFrameBytes = kY4mFrameMarkerBytes + kY4mPlaneBytes;
constexpr uint8_t kBlackLuma = 16, kCardTextLuma = 181;  // BT.601 of 0 and of 192 grey

std::vector<std::string> withShortRun(std::vector<std::string> words) {
    words.insert(words.end(), std::begin(kShortRun), std::end(kShortRun));
    return words;
}

uint64_t sumOfTicks(const std::string& hashLines, uint64_t* presents = nullptr) {
    uint64_t sum = 0, count = 0;
    for (const std::string& line : linesOf(hashLines)) {
        unsigned present, scene, index, ticks;
        if (std::sscanf(line.c_str(), "present %u scene %u index %u ticks %u", &present, &scene, &index, &ticks) == 4)
            sum += ticks, ++count;
    }
    if (presents != nullptr) *presents = count;
    return sum;
}

struct Y4mFile {
    std::string header;
    std::vector<uint64_t> frameHashes;  // FNV-1a of each frame's planes
    std::vector<std::vector<uint8_t>> lumaAt;  // Y planes of the frames asked for
    bool wellFormed = true;
};

Y4mFile readY4m(const std::string& path, const std::vector<size_t>& lumaFrames, int width = kClientWidth,
                int height = kClientHeight) {
    Y4mFile file;
    std::ifstream in(path, std::ios::binary);
    std::getline(in, file.header);
    const size_t planeBytes = y4mPlaneBytes(width, height);
    std::vector<uint8_t> frame(kY4mFrameMarkerBytes + planeBytes);
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        if (std::string(frame.begin(), frame.begin() + 6) != "FRAME\n") file.wellFormed = false;
        for (size_t wanted : lumaFrames)
            if (wanted == file.frameHashes.size())
                file.lumaAt.emplace_back(frame.begin() + 6, frame.begin() + 6 + width * height);
        file.frameHashes.push_back(fnv1a64(frame.data() + 6, planeBytes));
    }
    if (in.gcount() != 0) file.wellFormed = false;  // a partial frame at the end
    return file;
}

// Whether the box of the Y plane holds the card text's grey, and all of the
// plane is black or that grey.
bool cardTextIn(const std::vector<uint8_t>& luma, const TextBox& box) {
    bool found = false;
    for (int j = 0; j < kClientHeight; ++j)
        for (int i = 0; i < kClientWidth; ++i) {
            const uint8_t value = luma[j * kClientWidth + i];
            if (value != kBlackLuma && value != kCardTextLuma) return false;
            if (value == kCardTextLuma && i >= box.x && i < box.x + box.width && j >= box.y && j < box.y + box.height)
                found = true;
        }
    return found;
}

bool sameRun(const std::vector<uint64_t>& hashes, size_t from, size_t count) {
    for (size_t i = from + 1; i < from + count; ++i)
        if (hashes[i] != hashes[from]) return false;
    return true;
}

TEST(CaptureVideo, Y4mHoldsEachPresentForItsTicksAndEachCardForItsSleep) {
    for (const char* frameMs : {"0", "100"}) {
        SCOPED_TRACE(std::string("--frame-ms ") + frameMs);
        TempDir dir;
        const std::string video = dir.file("run.y4m");
        const ToolRun plain = runCaptureTool(withShortRun({"--hashes", "--frame-ms", frameMs}));
        const ToolRun filmed = runCaptureTool(withShortRun({"--hashes", "--frame-ms", frameMs, "--video", video}));
        ASSERT_EQ(plain.exitCode, 0);
        ASSERT_EQ(filmed.exitCode, 0) << filmed.err;
        EXPECT_EQ(filmed.out, plain.out) << "the video changed a hash line";

        uint64_t presents = 0;
        const uint64_t ticks = sumOfTicks(plain.out, &presents);
        ASSERT_GT(presents, 0u);
        // At 100 ms a frame every present takes 6 ticks: the ticks, not the
        // presents, must set the length.
        if (std::string(frameMs) == "100") {
            EXPECT_EQ(ticks, 6 * presents);
        }

        const uint64_t frames = ticks + kCardFrames;
        Y4mFile file = readY4m(video, {0, 188, frames - 1});
        EXPECT_EQ(file.header, "YUV4MPEG2 W640 H400 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
        EXPECT_TRUE(file.wellFormed);
        ASSERT_EQ(file.frameHashes.size(), frames);
        std::ifstream sized(video, std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<uint64_t>(sized.tellg()), file.header.size() + 1 + frames * kY4mFrameBytes);

        // The cards as the window shows them, each held for its whole sleep.
        EXPECT_TRUE(sameRun(file.frameHashes, 0, 188));
        EXPECT_TRUE(sameRun(file.frameHashes, 188, 188));
        EXPECT_TRUE(sameRun(file.frameHashes, frames - 250, 250));
        EXPECT_NE(file.frameHashes[187], file.frameHashes[188]);
        EXPECT_NE(file.frameHashes[375], file.frameHashes[376]);
        EXPECT_NE(file.frameHashes[frames - 251], file.frameHashes[frames - 250]);
        ASSERT_EQ(file.lumaAt.size(), 3u);
        EXPECT_TRUE(cardTextIn(file.lumaAt[0], kGroupNameBox)) << "group card";
        EXPECT_FALSE(cardTextIn(file.lumaAt[0], kPresentsBox));
        EXPECT_TRUE(cardTextIn(file.lumaAt[1], kPresentsBox)) << "presents card";
        EXPECT_TRUE(cardTextIn(file.lumaAt[1], kGroupNameBox)) << "presents card keeps the group name";
        EXPECT_TRUE(cardTextIn(file.lumaAt[2], kCreditLineBox)) << "end card";
        EXPECT_TRUE(cardTextIn(file.lumaAt[2], kVersionLineBox)) << "end card";
    }
}

// A scaled video: the same frames, each Y plane the window's scaled by
// N / 2 with nearest neighbour (luma is per pixel, so it scales with the
// picture); sizes 4:2:0 cannot take are refused with the reason. The
// window's luma is taken from --scale 4 (every window pixel as 2 x 2), as
// a picture above 576 lines has BT.709's luma, the window's BT.601's.
TEST(CaptureVideo, ScaledY4mHoldsTheSameFramesAtTheirSize) {
    TempDir dir;
    ASSERT_EQ(runCaptureTool(withShortRun({"--video", dir.file("window.y4m"), "--scale", "4"})).exitCode, 0);
    Y4mFile window = readY4m(dir.file("window.y4m"), {100, 400, 600}, 2 * kClientWidth, 2 * kClientHeight);
    std::remove(dir.file("window.y4m").c_str());
    for (std::vector<uint8_t>& luma : window.lumaAt) {
        std::vector<uint8_t> windowLuma(static_cast<size_t>(kClientWidth) * kClientHeight);
        for (size_t y = 0; y < static_cast<size_t>(kClientHeight); ++y)
            for (size_t x = 0; x < static_cast<size_t>(kClientWidth); ++x)
                windowLuma[y * kClientWidth + x] = luma[2 * y * 2 * kClientWidth + 2 * x];
        luma = windowLuma;
    }
    ASSERT_EQ(window.lumaAt.size(), 3u);
    const int kScale = 3, kWidth = 320 * kScale, kHeight = 200 * kScale;
    const std::string video = dir.file("scaled.y4m");
    ASSERT_EQ(runCaptureTool(withShortRun({"--video", video, "--scale", "3"})).exitCode, 0);
    std::ifstream in(video, std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "YUV4MPEG2 W960 H600 F125:2 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
    const size_t frameBytes = 6 + static_cast<size_t>(kWidth) * kHeight * 3 / 2;
    std::vector<uint8_t> frame(frameBytes);
    size_t frames = 0;
    int checked = 0;
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frameBytes))) {
        for (size_t k = 0; k < 3; ++k) {
            if (frames != std::vector<size_t>{100, 400, 600}[k]) continue;
            ++checked;
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    wrong += frame[6 + static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] !=
                             window.lumaAt[k][static_cast<size_t>(2 * y / kScale) * kClientWidth +
                                              static_cast<size_t>(2 * x / kScale)];
            EXPECT_EQ(wrong, 0) << "frame " << frames;
        }
        ++frames;
    }
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(frames, window.frameHashes.size());
    std::remove(video.c_str());

    for (const char* name : {"odd.y4m", "odd.mp4", "odd.webm"}) {
        const ToolRun refused = runCaptureTool({"--video", dir.file(name), "--size", "1921x1080"});
        EXPECT_EQ(refused.exitCode, 2) << name;
        EXPECT_NE(refused.err.find("4:2:0"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("even"), std::string::npos) << refused.err;
    }
}

// --refresh HZ against the tick rule. A swap ends at the next refresh (every
// 1000 / HZ ms); the present then waits until its minimum ticks of 16 ms
// have passed since the previous present and drops the rest. So a one-tick
// present lasts one refresh where a refresh is 16 ms or longer (60 Hz:
// 16.7 ms, still one tick) and 16 ms where it is shorter (75 Hz, 144 Hz); a
// two-tick present (scene 5) always lasts 32 ms, longer than any of these
// refreshes. Every present returns its minimum ticks, as without --refresh:
// the hash lines are the same, only the time (and the video) is longer. The
// video has a frame per refresh: N presents of D ms each span N * D * HZ /
// 1000 refreshes, to the refresh.
TEST(CaptureVideo, RefreshRatesFollowTheTickRule) {
    const ToolRun plain = runCaptureTool({"--hashes"});
    ASSERT_EQ(plain.exitCode, 0);
    // 100 presents of scene 1 (one tick each) and of scene 5 (two ticks).
    uint32_t firstOfScene5 = 0;
    for (const std::string& line : linesOf(plain.out)) {
        unsigned present, scene, index, ticks;
        if (std::sscanf(line.c_str(), "present %u scene %u index %u ticks %u", &present, &scene, &index, &ticks) != 4)
            continue;
        if (present >= 100 && present < 200) {
            ASSERT_EQ(scene * 10 + ticks, 11u) << line;
        }
        if (scene == 5 && index == 20) firstOfScene5 = present;
    }
    ASSERT_GT(firstOfScene5, 0u);
    const struct {
        uint32_t hz;
        double oneTickMs;  // how long a one-tick present lasts
    } kRates[] = {{60, 1000.0 / 60}, {75, 16}, {144, 16}};
    for (const auto& rate : kRates) {
        const std::string hz = std::to_string(rate.hz);
        SCOPED_TRACE("--refresh " + hz);
        EXPECT_EQ(runCaptureTool({"--hashes", "--refresh", hz}).out, plain.out);
        const struct {
            uint32_t from;
            double presentMs;
        } kStretches[] = {{100, rate.oneTickMs}, {firstOfScene5, 32}};
        for (const auto& stretch : kStretches) {
            TempDir dir;
            const std::string video = dir.file("part.y4m");
            const ToolRun run = runCaptureTool({"--video", video, "--refresh", hz, "--from",
                                                std::to_string(stretch.from), "--to",
                                                std::to_string(stretch.from + 99), "--key", "2100:esc"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const Y4mFile file = readY4m(video, {});
            EXPECT_EQ(file.header, "YUV4MPEG2 W640 H400 F" + hz + ":1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
            const double refreshes = 100 * stretch.presentMs * rate.hz / 1000;
            EXPECT_GE(static_cast<double>(file.frameHashes.size()), std::floor(refreshes + 1e-9))
                << "presents from " << stretch.from;
            EXPECT_LE(static_cast<double>(file.frameHashes.size()), std::ceil(refreshes - 1e-9))
                << "presents from " << stretch.from;
        }
    }
}

// At 60 Hz (refresh k at k * 1000 / 60 ms) each card shows from the first
// refresh of its sleep to the next picture's, worked out by hand: the group
// card's swap ends at refresh 1 (17 ms), its 3000 ms begin there, and it
// shows from refresh 2 (ceil(17 * 0.06)) to the presents card's 182
// (ceil(3017 * 0.06)): 180 frames. The presents card, which does not swap,
// shows until the first present's swap, which starts at 6017 ms (and a few
// clock reads, fewer than 16 ms) and ends at refresh floor(6017 * 0.06) + 1
// = 362: 180 frames. The end card's swap ends on a refresh, and its 4000 ms
// to the exit are 240 refreshes.
TEST(CaptureVideo, EachCardShowsFromTheFirstRefreshOfItsSleepAt60Hz) {
    TempDir dir;
    const std::string video = dir.file("cards.y4m");
    const ToolRun run = runCaptureTool(withShortRun({"--video", video, "--refresh", "60"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Y4mFile file = readY4m(video, {});
    ASSERT_TRUE(file.wellFormed);
    const std::vector<uint64_t>& frames = file.frameHashes;
    // The runs of equal frames: the group card, the presents card, the
    // presents, the end card.
    std::vector<size_t> runs;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i == 0 || frames[i] != frames[i - 1]) runs.push_back(0);
        ++runs.back();
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0], 180u) << "the group card";
    EXPECT_EQ(runs[1], 180u) << "the presents card";
    EXPECT_EQ(runs.back(), 240u) << "the end card";
}

TEST(CaptureVideo, FromAndToTrimTheVideoToThoseTicks) {
    TempDir dir;
    const std::string video = dir.file("part.y4m");
    const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--frame-ms", "40", "--video", video, "--from", "3",
                                                     "--to", "7"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    uint64_t ticks = 0;
    for (const std::string& line : linesOf(run.out)) {
        unsigned present, scene, index, t;
        if (std::sscanf(line.c_str(), "present %u scene %u index %u ticks %u", &present, &scene, &index, &t) == 4 &&
            present >= 3 && present <= 7)
            ticks += t;
    }
    ASSERT_GT(ticks, 5u);
    EXPECT_EQ(readY4m(video, {}).frameHashes.size(), ticks) << "no card lies between presents 3 and 7";
}

// Times on the video's clock, with and without --refresh: --png-at T writes
// the present whose picture is the video's frame at T (frame T * rate,
// rounded down), and --from/--to as times keep the presents that begin
// between them: in scene 1, where each present is one frame, exactly the
// whole video's frames from the one to the other.
TEST(CaptureVideo, TimesNameTheFramesOfTheWholeRunsVideo) {
    const struct {
        std::vector<std::string> clock;
        uint64_t numerator, denominator;
    } kClocks[] = {{{}, 125, 2}, {{"--refresh", "60000/1001"}, 60000, 1001}};
    const struct {
        const char* text;
        uint64_t milliseconds;
    } kTimes[] = {{"6.5s", 6500}, {"0:07", 7000}, {"7.31s", 7310}};
    for (const auto& clock : kClocks) {
        SCOPED_TRACE(clock.clock.empty() ? "62.5 Hz" : clock.clock[1]);
        auto run = [&](std::vector<std::string> words) {
            words.insert(words.end(), clock.clock.begin(), clock.clock.end());
            words.insert(words.end(), {"--key", "130:esc"});
            return runCaptureTool(words);
        };
        TempDir dir;
        ASSERT_EQ(run({"--video", dir.file("whole.y4m"), "--to", "130"}).exitCode, 0);
        const Y4mFile whole = readY4m(dir.file("whole.y4m"), {});
        auto frameAt = [&](uint64_t ms) { return ms * clock.numerator / (1000 * clock.denominator); };
        for (const auto& time : kTimes) {
            SCOPED_TRACE(time.text);
            const uint64_t frame = frameAt(time.milliseconds);
            ASSERT_LT(frame, whole.frameHashes.size());
            ASSERT_NE(whole.frameHashes[frame], whole.frameHashes[frame - 1]) << "a frame that tells presents apart";
            TempDir pictures;
            const ToolRun still = run({"--png", pictures.file("made/here"), "--png-at", time.text});
            ASSERT_EQ(still.exitCode, 0) << still.err;
            const std::set<std::string> names = filesIn(pictures.file("made/here"));
            ASSERT_EQ(names.size(), 1u);
            unsigned present = 0;
            ASSERT_EQ(std::sscanf(names.begin()->c_str(), "present-%u.png", &present), 1) << *names.begin();
            const std::string one = pictures.file("one.y4m");
            ASSERT_EQ(run({"--video", one, "--from", std::to_string(present), "--to", std::to_string(present)})
                          .exitCode,
                      0);
            const Y4mFile alone = readY4m(one, {});
            ASSERT_FALSE(alone.frameHashes.empty());
            EXPECT_EQ(alone.frameHashes[0], whole.frameHashes[frame]) << "present " << present;
        }
        const std::string clip = dir.file("clip.y4m");
        ASSERT_EQ(run({"--video", clip, "--from", "6.5s", "--to", "7.31s"}).exitCode, 0);
        const std::vector<uint64_t> expected(whole.frameHashes.begin() + static_cast<long>(frameAt(6500)),
                                             whole.frameHashes.begin() + static_cast<long>(frameAt(7310)) + 1);
        EXPECT_EQ(readY4m(clip, {}).frameHashes, expected);
    }
}

// A stand-in for ffmpeg that records its arguments and counts what it reads.
// A stand-in for ffmpeg that records its arguments and counts what it reads
// (or, with TIC_SAVE_INPUT=FILE, saves it there).
std::string recordingFfmpeg(const TempDir& dir) {
    writeScript(dir.file("ffmpeg"),
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/arguments\"\n"
                "[ -z \"$TIC_SAVE_INPUT\" ] || exec /bin/cat > \"$TIC_SAVE_INPUT\"\n"
                "exec /usr/bin/wc -c > \"${0%/*}/bytes\"\n");
    return dir.path;
}

TEST(CaptureVideo, Mp4AndWebmFeedFfmpegRawFramesThroughAPipe) {
    const struct {
        const char* name;
        const char* codec;
        const char* container;
    } kFormats[] = {{"out.mp4", "libx264", "-f mp4 "}, {"out.webm", "libvpx-vp9", "-f webm "}};
    for (const auto& format : kFormats) {
        SCOPED_TRACE(format.name);
        TempDir dir;
        const std::string path = recordingFfmpeg(dir);
        ToolSetup setup;
        setup.path = path.c_str();
        const std::string video = dir.file(format.name);
        const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--video", video}), setup);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, runCaptureTool(withShortRun({"--hashes"})).out) << "the video changed a hash line";

        const uint64_t frames = sumOfTicks(run.out) + kCardFrames;
        // The .y4m writer's planes (4:2:0), so that ffmpeg only encodes.
        EXPECT_EQ(std::stoull(fileText(dir.file("bytes"))), frames * kY4mPlaneBytes);
        const std::vector<std::string> arguments = linesOf(fileText(dir.file("arguments")));
        std::string joined;
        for (const std::string& argument : arguments) joined += argument + " ";
        EXPECT_NE(joined.find("-f rawvideo -pix_fmt yuv420p -color_range tv -colorspace smpte170m -color_primaries "
                              "bt709 -color_trc bt709 -s 640x400 -framerate 125/2 -i pipe:0"),
                  std::string::npos)
            << joined;
        EXPECT_NE(joined.find(std::string("-c:v ") + format.codec), std::string::npos) << joined;
        EXPECT_NE(joined.find("-pix_fmt yuv420p"), std::string::npos) << joined;
        EXPECT_NE(joined.find(format.container), std::string::npos) << joined;
        // ffmpeg writes a temporary file beside the video, which becomes the
        // video once ffmpeg has finished.
        ASSERT_FALSE(arguments.empty());
        EXPECT_EQ(arguments.back().rfind(video + ".part-", 0), 0u) << arguments.back();
        EXPECT_EQ(access(arguments.back().c_str(), F_OK), -1) << "the temporary file is left";
        EXPECT_EQ(access(video.c_str(), F_OK), 0) << "the video is not in place";

        // What ffmpeg reads is the .y4m's planes, frame for frame, without
        // its header and markers.
        const std::vector<std::string> stretch = {"--from", "5", "--to", "8"};
        std::vector<std::string> words = stretch;
        for (const std::string& word : {std::string("--video"), dir.file(format.name)}) words.push_back(word);
        const std::string saved = "TIC_SAVE_INPUT=" + dir.file("input");
        setup.environment = saved.c_str();
        ASSERT_EQ(runCaptureTool(words, setup).exitCode, 0);
        words = stretch;
        for (const std::string& word : {std::string("--video"), dir.file("same.y4m")}) words.push_back(word);
        ASSERT_EQ(runCaptureTool(words).exitCode, 0);
        const std::string y4m = fileText(dir.file("same.y4m"));
        std::string planes;
        for (size_t at = y4m.find('\n') + 1; at < y4m.size(); at += kY4mFrameBytes) {
            ASSERT_EQ(y4m.compare(at, kY4mFrameMarkerBytes, "FRAME\n"), 0);
            planes.append(y4m, at + kY4mFrameMarkerBytes, kY4mPlaneBytes);
        }
        ASSERT_GE(planes.size(), 4u * kY4mPlaneBytes);
        EXPECT_TRUE(fileText(dir.file("input")) == planes) << "ffmpeg reads other bytes than the .y4m's planes";
    }
}

// A name that starts with '-' reaches ffmpeg as "./-...", which it cannot
// take for an option.
TEST(CaptureVideo, ANameThatStartsWithADashReachesFfmpegAsAPath) {
    TempDir dir;
    const std::string path = recordingFfmpeg(dir);
    ToolSetup setup;
    setup.path = path.c_str();
    setup.workingDirectory = dir.path.c_str();
    const ToolRun run = runCaptureTool(withShortRun({"--video", "-x.mp4"}), setup);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> arguments = linesOf(fileText(dir.file("arguments")));
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.back().rfind("./-x.mp4.part-", 0), 0u) << arguments.back();
    EXPECT_EQ(access(dir.file("-x.mp4").c_str(), F_OK), 0) << "the video is not in place";
}

TEST(CaptureVideo, WithoutFfmpegOnPathMp4AndWebmAreRefusedBeforeTheRun) {
    for (const char* name : {"out.mp4", "out.webm"}) {
        SCOPED_TRACE(name);
        TempDir dir;  // an empty directory as the whole PATH
        ToolSetup setup;
        setup.path = dir.path.c_str();
        const ToolRun run = runCaptureTool({"--hashes", "--video", dir.file(name)}, setup);
        // An output that cannot be written (1), not a bad command line (2).
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "exit 1\n") << "no present may run";
        const std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find("ffmpeg"), std::string::npos) << lines[0];
        EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0) << "no file is made";
    }
    // .y4m needs nothing.
    TempDir dir;
    ToolSetup setup;
    setup.path = dir.path.c_str();
    EXPECT_EQ(runCaptureTool(withShortRun({"--video", dir.file("out.y4m")}), setup).exitCode, 0);
}

TEST(CaptureVideo, FfmpegThatFailsEndsTheRunWithExitCode1AndOneLine) {
    const struct {
        const char* what;
        const char* script;
        const char* says;
    } kFailures[] = {
        // Dies at once: the writes meet a broken pipe, which must not kill us.
        {"dies before reading", "exit 1\n", "ffmpeg"},
        // Reads everything, then fails.
        {"fails at the end", "/bin/cat > /dev/null\nexit 3\n", "exit code 3"},
        {"is killed", "kill -9 $$\n", "signal 9"},
        // Its interpreter is missing: exec itself fails, before the run.
        {"cannot be run", nullptr, "could not be started: No such file or directory"},
        // A wrapper whose program is missing ends as a shell does: 127.
        {"runs a program that is missing", "exec 2>/dev/null\nexec /nonexistent/ffmpeg \"$@\"\n",
         "could not be started"},
    };
    for (const auto& failure : kFailures) {
        SCOPED_TRACE(failure.what);
        TempDir dir;
        if (failure.script != nullptr) {
            writeScript(dir.file("ffmpeg"), failure.script);
        } else {
            std::ofstream(dir.file("ffmpeg")) << "#!/nonexistent/sh\n";
            chmod(dir.file("ffmpeg").c_str(), 0755);
        }
        ToolSetup setup;
        setup.path = dir.path.c_str();
        const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--video", dir.file("out.mp4")}), setup);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> lines = linesOf(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(failure.says), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(dir.file("out.mp4")), std::string::npos) << "the video is not named: " << lines[0];
        EXPECT_EQ(lines[0].find(".part-"), std::string::npos) << "the temporary name is shown: " << lines[0];
        EXPECT_EQ(access(dir.file("out.mp4").c_str(), F_OK), -1) << "a failed video was put in place";
        const std::vector<std::string> out = linesOf(run.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "exit 1");
    }
}

TEST(CaptureVideo, UnwritableY4mIsRefusedWithExitCode1) {
    TempDir dir;
    const ToolRun run = runCaptureTool({"--hashes", "--video", dir.file("missing/out.y4m")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "exit 1\n");
    EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
}

bool onPath(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    return text;
}

TEST(CaptureVideo, RealFfmpegWritesAnMp4OfTheRightLength) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const std::string video = dir.file("run.mp4");
    const ToolRun run = runCaptureTool(withShortRun({"--hashes", "--video", video}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const uint64_t frames = sumOfTicks(run.out) + kCardFrames;
    const std::string probe = commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                            "stream=nb_read_frames,r_frame_rate,width,height -of default=nw=1 '" +
                                            video + "'");
    EXPECT_NE(probe.find("width=" + std::to_string(kClientWidth) + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=" + std::to_string(kClientHeight) + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=125/2\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos) << probe;
}

// A stand-in for ffmpeg that runs the real one on what the tool hands it,
// its input options (up to "-i pipe:0") and its filter, but writes the
// frames as .y4m to "frames.y4m" beside it instead of encoding them.
std::string decodingFfmpeg(const TempDir& dir) {
    writeScript(dir.file("ffmpeg"),
                "dir=${0%/*}\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/arguments\"\n"
                "taking=1 isFilter=0 filter=\n"
                "for a; do\n"
                "  shift\n"
                "  [ $taking = 0 ] || set -- \"$@\" \"$a\"\n"
                "  [ \"$a\" != pipe:0 ] || taking=0\n"
                "  [ $isFilter = 0 ] || filter=$a\n"
                "  isFilter=0; [ \"$a\" != -vf ] || isFilter=1\n"
                "done\n"
                "[ -z \"$filter\" ] || set -- \"$@\" -vf \"$filter\"\n"
                "exec /usr/bin/ffmpeg \"$@\" -f yuv4mpegpipe -pix_fmt yuv420p \"$dir/frames.y4m\"\n");
    return dir.path;
}

// At an even scale with even offsets ffmpeg is handed the window's planes
// and scales and pads them itself; at an odd scale with even offsets it is
// handed the picture's planes and pads them; its frames are those the tool
// writes at that size, byte for byte, over title cards and scenes and with
// either matrix. With an odd offset it is handed the planes at the video's
// size. .mkv's RGB is scaled by ffmpeg at any even scale and padded at any
// offsets.
TEST(CaptureVideo, FfmpegScalesTheWindowsPlanesOnlyWhereItGivesTheSameFrames) {
    if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const struct {
        const char* size;
        const char* name;
        const char* piped;   // the -s that ffmpeg is given
        const char* filter;  // its -vf; empty: none
    } kSizes[] = {
        {"3840x2160", "v.mp4", "640x400", "scale=3200:2000:flags=neighbor,pad=3840:2160:320:80"},
        {"1280x800", "v.webm", "640x400", "scale=1280:800:flags=neighbor"},
        {"1920x1200", "v.mp4", "640x400", "scale=1920:1200:flags=neighbor"},
        {"2560x1440", "v.mp4", "2240x1400", "pad=2560:1440:160:20"},  // N 7
        {"640x480", "v.mp4", "640x400", "pad=640:480:0:40"},          // BT.601
        {"1920x1080", "v.mp4", "1600x1000", "pad=1920:1080:160:40"},  // N 5: a window pixel is 2.5 pixels
        {"960x600", "v.webm", "960x600", ""},                         // N 3, nothing around the picture
        {"1284x802", "v.webm", "1284x802", ""},                       // N 4, but the picture starts on an odd row
        {"1602x1002", "v.mp4", "1602x1002", ""},                      // N 5, odd offsets
        // RGB has no chroma blocks: any offsets (its frames are checked
        // against the PNGs in RealFfmpegWritesAnMkvWhoseFramesAreThePngs).
        {"1284x802", "v.mkv", "640x400", "scale=1280:800:flags=neighbor,pad=1284:802:2:1"},
        {"1920x1080", "v.mkv", "1600x1000", "pad=1920:1080:160:40"},
        {"1602x1002", "v.mkv", "1600x1000", "pad=1602:1002:1:1"},
    };
    // Both title cards and the first presents, the last presents and the
    // end card (at one refresh a second, a few frames each), and a stretch
    // of scenes.
    const std::vector<std::string> kStretches[] = {{"--refresh", "1", "--to", "3"},
                                                   {"--refresh", "1", "--from", "297"},
                                                   {"--from", "2000", "--to", "2003"}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(size.size);
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(size.size, "%dx%d", &width, &height), 2);
        for (const std::vector<std::string>& stretch : kStretches) {
            SCOPED_TRACE(stretch[1] + " " + stretch[3]);
            TempDir dir;
            ToolSetup setup;
            const std::string path = decodingFfmpeg(dir);
            setup.path = path.c_str();
            std::vector<std::string> words = stretch;
            for (const std::string& word : {std::string("--quiet"), std::string("--size"), std::string(size.size),
                                            std::string("--video"), dir.file(size.name)})
                words.push_back(word);
            const ToolRun run = runCaptureTool(words, setup);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::string joined;
            for (const std::string& argument : linesOf(fileText(dir.file("arguments")))) joined += argument + " ";
            EXPECT_NE(joined.find(std::string("-s ") + size.piped + " "), std::string::npos) << joined;
            if (*size.filter != '\0')
                EXPECT_NE(joined.find(std::string("-i pipe:0 -vf ") + size.filter + " -c:v "), std::string::npos)
                    << joined;
            else
                EXPECT_EQ(joined.find("-vf"), std::string::npos) << joined;
            if (std::string(size.name) == "v.mkv") continue;

            words = stretch;
            for (const std::string& word : {std::string("--quiet"), std::string("--size"), std::string(size.size),
                                            std::string("--video"), dir.file("tool.y4m")})
                words.push_back(word);
            ASSERT_EQ(runCaptureTool(words).exitCode, 0);
            const Y4mFile tool = readY4m(dir.file("tool.y4m"), {}, width, height);
            const Y4mFile scaled = readY4m(dir.file("frames.y4m"), {}, width, height);
            EXPECT_TRUE(scaled.wellFormed);
            ASSERT_GE(tool.frameHashes.size(), 4u);
            EXPECT_EQ(scaled.frameHashes, tool.frameHashes) << "ffmpeg's frames are not the tool's";
            std::remove(dir.file("tool.y4m").c_str());
            std::remove(dir.file("frames.y4m").c_str());
        }
    }
}

// The pixels of an image file as RGB, decoded by ffmpeg: the frames of a
// video that select names (one after another), or a PNG.
std::string decodedRgb(const std::string& path, const std::string& select) {
    std::string command = "ffmpeg -v error -i '" + path + "'";
    if (!select.empty()) command += " -vf \"select='" + select + "'\" -vsync 0";
    command += " -f rawvideo -pix_fmt rgb24 -";
    std::string bytes;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, got);
        pclose(pipe);
    }
    return bytes;
}

// .mkv is the lossless master: each decoded frame is the PNG of what the
// window showed then, byte for byte (cards and scene frames, at sizes the
// tool scales itself and those ffmpeg scales or pads: an even scale, with odd
// offsets too, and an odd one with odd offsets).
TEST(CaptureVideo, RealFfmpegWritesAnMkvWhoseFramesAreThePngs) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const struct {
        const char* option;
        const char* value;
    } kSizes[] = {
        {"--scale", "2"}, {"--scale", "3"}, {"--scale", "4"}, {"--size", "1282x802"}, {"--size", "1603x1001"}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(std::string(size.option) + " " + size.value);
        TempDir dir;
        const std::string video = dir.file("run.mkv");
        const ToolRun run =
            runCaptureTool({"--hashes", "--key", "60:esc", "--video", video, size.option, size.value, "--png", dir.path,
                            "--png-at", "5", "--png-at", "60", "--card-png", dir.path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The frames: the two title cards, then each present for its ticks.
        uint64_t before60 = 0, before5 = 0;
        for (const std::string& line : linesOf(run.out)) {
            unsigned present, scene, index, ticks;
            if (std::sscanf(line.c_str(), "present %u scene %u index %u ticks %u", &present, &scene, &index, &ticks) !=
                4)
                continue;
            if (present < 5) before5 += ticks;
            if (present < 60) before60 += ticks;
        }
        const uint64_t title = 188 + 188;
        const struct {
            uint64_t frame;
            const char* png;
        } kFrames[] = {{0, "card-1.png"}, {188, "card-2.png"}, {title + before5, "present-00005.png"},
                       {title + before60, "present-00060.png"}};
        std::string select, expected;
        for (const auto& frame : kFrames) {
            select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(frame.frame) + ")";
            const std::string png = decodedRgb(dir.file(frame.png), "");
            ASSERT_FALSE(png.empty()) << frame.png;
            expected += png;
        }
        const std::string decoded = decodedRgb(video, select);
        ASSERT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected) << "a decoded frame differs from its PNG";
        // Any frame decodes alone: every one is a key frame.
        const std::vector<std::string> flags = linesOf(commandOutput(
            "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" + video + "'"));
        ASSERT_GT(flags.size(), title + before60);
        size_t keys = 0;
        for (const std::string& flag : flags) keys += !flag.empty() && flag[0] == 'K';
        EXPECT_EQ(keys, flags.size()) << "frames that are not key frames";
    }
}

// Colour as players read it: each stream says its range, matrix, primaries
// and transfer (BT.601's matrix up to 576 lines, BT.709's above; sRGB's
// primaries, which are BT.709's), ffmpeg decoding by those tags picks the
// matrix the planes were made with, and the planes themselves, decoded
// with that matrix, give every pixel of the PNG within one level, inside
// the frame pixels' blocks away from chroma edges (a block and those two
// around it of one colour). A frame of the voxel terrain: its sky is a
// blue that the two matrices turn into colours four levels apart.
TEST(CaptureVideo, ColoursAreTaggedAndDecodeToThePngsWithinOneLevel) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const char* kPresent = "2300";
    const struct {
        const char* size;
        int scale;
        const char* matrix;  // what ffprobe names it, and the decoder's name for it
        const char* decoderMatrix;
        const char* otherMatrix;
    } kSizes[] = {
        {"640x400", 2, "smpte170m", "bt601", "bt709"},
        {"1920x1080", 5, "bt709", "bt709", "bt601"},
        {"3840x2160", 10, "bt709", "bt709", "bt601"},
    };
    auto firstFrame = [](const std::string& path, const std::string& filter) {
        std::string bytes;
        const std::string command = "ffmpeg -v error -i '" + path + "' -frames:v 1 -vf '" + filter +
                                    "' -f rawvideo -pix_fmt rgb24 -";
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[65536];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, got);
            pclose(pipe);
        }
        return bytes;
    };
    const std::string exact = "scale=flags=accurate_rnd+full_chroma_int";
    for (const auto& size : kSizes) {
        SCOPED_TRACE(size.size);
        TempDir dir;
        for (const char* name : {"v.y4m", "v.mp4", "v.webm", "v.mkv"}) {
            std::vector<std::string> words = {"--quiet", "--size", size.size, "--from", kPresent, "--to", kPresent,
                                              "--video", dir.file(name)};
            if (std::string(name) == "v.y4m")
                for (const std::string& word : {std::string("--png"), dir.path}) words.push_back(word);
            const ToolRun run = runCaptureTool(words);
            ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        }
        for (const char* name : {"v.mp4", "v.webm", "v.mkv"}) {
            const bool rgb = std::string(name) == "v.mkv";
            const std::string probe = commandOutput(
                "ffprobe -v error -select_streams v:0 -show_entries "
                "stream=color_range,color_space,color_transfer,color_primaries -of default=nw=1 '" +
                dir.file(name) + "'");
            EXPECT_NE(probe.find(std::string("color_range=") + (rgb ? "pc" : "tv") + "\n"), std::string::npos)
                << name << "\n" << probe;
            EXPECT_NE(probe.find(std::string("color_space=") + (rgb ? "gbr" : size.matrix) + "\n"), std::string::npos)
                << name << "\n" << probe;
            EXPECT_NE(probe.find(std::string("color_transfer=") + (rgb ? "iec61966-2-1" : "bt709") + "\n"),
                      std::string::npos)
                << name << "\n" << probe;
            EXPECT_NE(probe.find("color_primaries=bt709\n"), std::string::npos) << name << "\n" << probe;
            if (rgb) continue;
            // By its tags, the decoder takes the matrix the planes were made with.
            const std::string byTags = firstFrame(dir.file(name), exact);
            ASSERT_FALSE(byTags.empty()) << name;
            EXPECT_TRUE(byTags == firstFrame(dir.file(name), exact + ":in_color_matrix=" + size.decoderMatrix +
                                                                 ":in_range=tv"))
                << name << " is not decoded with " << size.decoderMatrix;
            EXPECT_FALSE(byTags == firstFrame(dir.file(name), exact + ":in_color_matrix=" + size.otherMatrix +
                                                                  ":in_range=tv"))
                << name << ": the two matrices decode alike; the check sees nothing";
        }
        // The y4m carries no matrix: decoded as players take its height.
        const std::string png = decodedRgb(dir.file((std::string("present-0") + kPresent + ".png").c_str()), "");
        const std::string decoded =
            firstFrame(dir.file("v.y4m"), exact + ":in_color_matrix=" + size.decoderMatrix + ":in_range=tv");
        ASSERT_EQ(decoded.size(), png.size());
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(size.size, "%dx%d", &width, &height), 2);
        const int n = size.scale, left = (width - 320 * n) / 2, top = (height - 200 * n) / 2;
        auto at = [&](const std::string& image, int x, int y) {
            return reinterpret_cast<const uint8_t*>(image.data()) + (static_cast<size_t>(y) * width + x) * 3;
        };
        int checked = 0, worst = 0;
        // Two blocks around: the decoder's chroma upsampling reaches a sample beyond the next.
        constexpr int kAround = 2;
        for (int fy = kAround; fy < 200 - kAround; ++fy)
            for (int fx = kAround; fx < 320 - kAround; ++fx) {
                const uint8_t* colour = at(png, left + fx * n, top + fy * n);
                bool flat = true;
                for (int dy = -kAround; dy <= kAround && flat; ++dy)
                    for (int dx = -kAround; dx <= kAround && flat; ++dx)
                        flat = std::memcmp(at(png, left + (fx + dx) * n, top + (fy + dy) * n), colour, 3) == 0;
                if (!flat) continue;
                for (int y = top + fy * n; y < top + (fy + 1) * n; ++y)
                    for (int x = left + fx * n; x < left + (fx + 1) * n; ++x)
                        for (int k = 0; k < 3; ++k) {
                            worst = std::max(worst, std::abs(int{at(decoded, x, y)[k]} - int{colour[k]}));
                            ++checked;
                        }
            }
        EXPECT_GT(checked, 1000 * n * n * 3) << "too few flat blocks to see a colour";
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
