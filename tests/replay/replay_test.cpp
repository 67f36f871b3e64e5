// Run logs: a run recorded and replayed by tic-capture is the same run, to
// the hash line and the card; a log that does not fit is refused with its
// line before anything is written; a cut log is replayed up to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "programs/capture/replay.h"
#include "sequence/scene_table.h"
#include "tests/capture/run_tool.h"
#include "tests/support/traced_run.h"

namespace {

// Binary mode keeps the bytes as given: the cases below hold CRLF line ends and a NUL byte, and
// text mode may translate line ends on some platforms. The stream inserts a std::string by its
// length, so a NUL does not end the text early. The file is closed when out goes out of scope,
// before a caller starts the tool on it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Ends every line with a line feed, the last one too, so {"a", "b"} becomes "a\nb\n" and an empty
// list becomes an empty text. A test that needs an unfinished last line cuts the line feed off or
// appends the fragment itself.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The hash lines tic-capture prints for a traced run.
std::string hashLinesOf(const std::vector<TraceRecord>& trace) {
    // Builds the text that a traced run's replay must print, so the formats have to match the
    // tool's output character for character, down to the 16 zero-padded hex digits of each hash.
    std::string text;
    // Room to spare: with ten digits in each of the four numbers and 16 in each hash, a present's
    // line comes to 118 characters and its terminator.
    char line[200];
    for (const TraceRecord& record : trace) {
        // Only presents and the exit give a line. The other kinds must skip the append at the end
        // of the loop, which would otherwise add whatever the buffer still holds from an earlier
        // record.
        if (record.kind == TraceRecord::present)
            std::snprintf(line, sizeof line, "present %u scene %u index %u ticks %u frame %016llx palette %016llx\n",
                          record.number, static_cast<unsigned>(record.scene), record.index,
                          static_cast<unsigned>(record.ticks), static_cast<unsigned long long>(record.frameHash),
                          static_cast<unsigned long long>(record.paletteHash));
        else if (record.kind == TraceRecord::exited)
            std::snprintf(line, sizeof line, "exit %u\n", record.value);
        else
            continue;
        text += line;
    }
    return text;
}

// Each comparison adds 0 or 1. The round-trip test uses the result as the number of card images
// the replay must write, one for each sleep of the traced run.
size_t sleepsOf(const std::vector<TraceRecord>& trace) {
    size_t count = 0;
    for (const TraceRecord& record : trace) count += record.kind == TraceRecord::slept;
    return count;
}

// A run to record: by tic-capture with these options, or, where the events
// must come at a time (during a card's sleep) or after a key, a traced run
// of the same headless backend.
struct RoundTrip {
    // Shown by SCOPED_TRACE when a check of the case fails.
    const char* name;
    // Whether this list is empty decides how the case is recorded, so a case for the tool needs at
    // least one option even where the default would do.
    std::vector<std::string> options;  // tic-capture's; none: the traced run of the script
    // Not read when options is filled.
    RunScript script;
    // In the order of the log, with the closing "end" included. The first line is checked apart,
    // since its version follows from these lines.
    std::vector<std::string> logLines;  // the log's lines after the first but its presents
};

// The default run's log and hash lines, recorded once.
struct DefaultRun {
    // The first line, then one line for each present, then "end": present n stands at index n,
    // which is line n + 1 counted from 1.
    std::vector<std::string> log;
    // One line for each present, then the exit line: present n stands at index n - 1.
    std::vector<std::string> hashes;
};
// The function-local static is filled at the first call, and later calls, from whichever test, get
// the same object. A test may therefore run alone or in any order, but must copy the lists before
// editing them.
const DefaultRun& defaultRun() {
    static const DefaultRun run = [] {
        // Lives until the lambda returns, so the log is read into the result while its folder is
        // still in use.
        TempDir dir;
        const ToolRun tool = runCaptureTool({"--hashes", "--quiet", "--record", dir.file("run.txt")});
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a lambda that returns a DefaultRun.
        EXPECT_EQ(tool.exitCode, 0) << tool.err;
        return DefaultRun{linesOf(fileText(dir.file("run.txt"))), linesOf(tool.out)};
    }();
    return run;
}

}  // namespace

// Pairs each line of the log with the hash line of the same present and compares their tick
// counts. Later tests compute line numbers from this layout.
TEST(RunLog, TheDefaultRunsLogIsItsPresentsAndTheEndLine) {
    const DefaultRun& run = defaultRun();
    // With N presents the log has N + 2 lines and the output N + 1. The loop below relies on this
    // to index both lists, so a mismatch must stop the test here.
    ASSERT_EQ(run.log.size(), run.hashes.size() + 1);  // header and end for the exit line
    EXPECT_EQ(run.log.front(), "tic run log 1");
    EXPECT_EQ(run.log.back(), "end");
    // Leaves out the first line and the end line; log line i belongs to hash line i - 1.
    for (size_t i = 1; i + 1 < run.log.size(); ++i) {
        const std::string& hash = run.hashes[i - 1];
        // " ticks " is 7 characters long, so the text starts at the number; the next line cuts it
        // at the following space. From "... ticks 12 frame ..." this leaves "12 frame ...", then
        // "12".
        const std::string ticks = hash.substr(hash.find(" ticks ") + 7);
        ASSERT_EQ(run.log[i], "present " + ticks.substr(0, ticks.find(' '))) << "line " << i + 1;
    }
}

// Each case goes through three steps: record a run, check that the log holds just the expected
// inputs, then replay the log while recording it again. Hash lines, number of cards and the second
// log must all agree with the first run.
TEST(RunLog, ARecordedRunReplaysToTheSameHashLinesCardsAndLog) {
    // A follow-up is tied to a key and not to a present or a time: the event comes after the key
    // named first. After Esc that places it in the end card's pump.
    const FollowUpEvent closeAfterEsc{keyEscape, UserInput::close};
    const FollowUpEvent enterAfterEsc{keyEscape, UserInput::enter};
    const FollowUpEvent escAfterEsc{keyEscape, UserInput::esc};
    // An input without a number belongs to the first pump after the latest present, or after the
    // start if there is none yet; "pump 2" is the second one there. So Esc at 1000, during the
    // group card, is logged as "esc pump 2", and at 4000, during the presents card, as "esc pump
    // 3". Two keys at the same present give two lines.
    const RoundTrip kCases[] = {
        {"no keys, 0 ms a frame", {"--frame-ms", "0"}, {}, {"end"}},
        {"16 ms a frame", {"--frame-ms", "16"}, {}, {"end"}},
        {"100 ms a frame", {"--frame-ms", "100"}, {}, {"end"}},
        {"Enter in scenes, 0 ms",
         {"--key", "200:enter", "--key", "700:enter", "--key", "1300:enter"},
         {},
         {"enter", "enter", "enter", "end"}},
        {"Enter in scenes and Esc, 100 ms",
         {"--frame-ms", "100", "--key", "150:enter", "--key", "400:enter", "--key", "600:esc"},
         {},
         {"enter", "enter", "esc", "end"}},
        {"other keys",
         {"--key", "0:other", "--key", "3:other", "--key", "3:other"},
         {},
         {"other", "other", "other", "end"}},
        {"Esc in the group card's pump", {"--key", "0:esc"}, {}, {"esc", "end"}},
        {"Esc in a scene", {"--key", "300:esc"}, {}, {"esc", "end"}},
        {"close in a scene", {"--key", "300:close"}, {}, {"close", "end"}},
        {"close in the group card's pump", {"--key", "0:close"}, {}, {"close", "end"}},
        {"Esc during the group card: the presents card's pump, which shows the end card",
         {},
         {.timed = {{1000, UserInput::esc}}},
         {"esc pump 2", "end"}},
        {"Esc during the presents card: the pump after the clock starts",
         {},
         {.timed = {{4000, UserInput::esc}}},
         {"esc pump 3", "end"}},
        {"close during the group card", {}, {.timed = {{1000, UserInput::close}}}, {"close pump 2", "end"}},
        {"close during the presents card", {}, {.timed = {{4000, UserInput::close}}}, {"close pump 3", "end"}},
        {"Enter during the title cards, then in a scene",
         {},
         {.events = {{100, UserInput::enter}}, .timed = {{1000, UserInput::enter}, {4000, UserInput::enter}}},
         {"enter pump 2", "enter pump 3", "enter", "end"}},
        {"close in the end card's pump after Esc in a scene",
         {},
         {.events = {{300, UserInput::esc}}, .followUps = {closeAfterEsc}},
         {"esc", "close pump 2", "end"}},
        {"Enter in the end card's pump after Esc",
         {},
         {.events = {{300, UserInput::esc}}, .followUps = {enterAfterEsc}},
         {"esc", "enter pump 2", "end"}},
        {"Esc in the end card's pump after Esc: two end cards",
         {},
         {.events = {{300, UserInput::esc}}, .followUps = {escAfterEsc}},
         {"esc", "esc pump 2", "end"}},
        {"close during the end card after Esc, which the host's own close beats",
         {},
         {.events = {{1, UserInput::esc}}, .timed = {{9000, UserInput::close}}},
         {"esc", "end"}},
        {"from scene 4", {"--scene", "4"}, {}, {"scene 4", "end"}},
        {"two passes, Enter in the second", {"--loop", "2", "--key", "4000:enter"}, {}, {"pass", "enter", "end"}},
        {"from scene 6, three passes, Esc in the third, 40 ms",
         {"--scene", "6", "--loop", "3", "--frame-ms", "40", "--key", "2500:esc"},
         {},
         {"scene 6", "pass", "pass", "esc", "end"}},
        {"Esc during the group card and close after it, 100 ms",
         {},
         {.frameCostMs = 100, .followUps = {closeAfterEsc}, .timed = {{1000, UserInput::esc}}},
         {"esc pump 2", "close pump 3", "end"}},
    };
    // A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT
    // lets them go on.
    for (const RoundTrip& k : kCases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string log = dir.file("run.txt"), again = dir.file("again.txt");
        std::string original;
        size_t cards = 0;
        // Both branches leave the same three things for the checks below: the log on disk, the
        // hash lines in original and the number of cards.
        if (!k.options.empty()) {
            std::vector<std::string> options = {"--hashes", "--quiet", "--record", log, "--card-png", dir.file("a")};
            // The case's own options come after the common ones, whose --record and --card-png
            // paths belong to this case's folder.
            options.insert(options.end(), k.options.begin(), k.options.end());
            std::filesystem::create_directory(dir.file("a"));
            const ToolRun recorded = runCaptureTool(options);
            ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
            original = recorded.out;
            cards = filesIn(dir.file("a")).size();
        } else {
            // A copy, since the table is const and the path differs for each case. recordPath only
            // points into log, which stays unchanged and alive until the case is done.
            RunScript script = k.script;
            script.recordPath = log.c_str();
            // Starts at a value that fails the check below, so a run that never sets its status is
            // not taken for a success.
            int status = -1;
            const std::vector<TraceRecord> trace = tracedRun(script, status);
            ASSERT_EQ(status, 0);
            original = hashLinesOf(trace);
            cards = sleepsOf(trace);
        }
        // The placements the case is about, and nothing else: no close of
        // the host's own after Esc.
        const std::vector<std::string> lines = linesOf(fileText(log));
        // front() on an empty list is undefined, so an empty or absent log has to stop the test
        // here.
        ASSERT_FALSE(lines.empty());
        // Version 2 only where its lines are needed.
        const bool viewing = std::any_of(k.logLines.begin(), k.logLines.end(), [](const std::string& line) {
            // rfind with position 0 can match only at the very start, which makes it a prefix
            // test.
            return line == "pass" || line.rfind("scene ", 0) == 0;
        });
        EXPECT_EQ(lines.front(), viewing ? "tic run log 2" : "tic run log 1");
        std::vector<std::string> inputs;
        // Starts after the version line and drops the presents. What is left must equal the case's
        // list, so an extra input fails as well as a missing or misplaced one.
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].rfind("present ", 0) != 0) inputs.push_back(lines[i]);
        EXPECT_EQ(inputs, k.logLines);
        std::filesystem::create_directory(dir.file("b"));
        const ToolRun replayed =
            runCaptureTool({"--hashes", "--quiet", "--replay", log, "--record", again, "--card-png", dir.file("b")});
        // Asserted first, because the outputs of a failed replay would only add misleading
        // differences.
        ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "");
        // The comparison sits inside EXPECT_TRUE so that a failure prints the short message and
        // not both outputs in full.
        EXPECT_TRUE(replayed.out == original) << "the replay's hash lines differ";
        // Together with the loop below this also rules out extra cards: every recorded card must
        // have its equal under the same name, and the numbers match.
        EXPECT_EQ(filesIn(dir.file("b")).size(), cards);
        // Only the tool wrote card images while recording; for a traced run there is nothing but
        // the count to compare.
        if (!k.options.empty()) {
            for (const std::string& card : filesIn(dir.file("a")))
                EXPECT_TRUE(fileText(dir.file("a") + "/" + card) == fileText(dir.file("b") + "/" + card)) << card;
        }
        // Stricter than the hash lines alone: an input that arrives in another pump without
        // changing a picture still changes the log.
        EXPECT_TRUE(fileText(again) == fileText(log)) << "the replay's own log differs from the one it played";
    }
}

// Random scripts: keys and closes at presents, at times during the cards
// and sleeps, and after keys (in Esc's end card), several in one pump,
// at random frame costs. Each recorded run replays to the same hash lines
// and the same log.
TEST(RunLog, RandomKeyScriptsReplayToTheSameRun) {
    // The standard fixes the output of mt19937 for a given seed, so every execution of the test
    // draws the same 16 scripts, and a failure named by its run number can be repeated.
    std::mt19937 random(20021971);
    // Enter fills three of the six places, so half of the draws are Enter and one in six each is
    // another key, Esc or close.
    const UserInput kEvents[] = {UserInput::enter, UserInput::enter, UserInput::enter,
                                 UserInput::other, UserInput::esc,   UserInput::close};
    // Gives 0 to below - 1; below must not be 0. A plain remainder keeps the values the same with
    // every standard library, which the distribution classes do not promise.
    auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    // The 6 is the length of kEvents and has to change with it.
    auto event = [&] { return kEvents[pick(6)]; };
    int withPumps = 0, withInputs = 0;
    for (int run = 0; run < 16; ++run) {
        RunScript script;
        // A third of the runs cost nothing a frame, the others 0 to 119.
        script.frameCostMs = pick(3) == 0 ? 0 : pick(120);
        // The number of draws, 0 to 5, is fixed at the start of the loop; the skip below uses up a
        // draw, so a script may get fewer events.
        for (uint32_t i = pick(6); i > 0; --i) {
            // Rarer ends, so that most runs go far.
            const UserInput e = event();
            // Keeps about one in three of the drawn Esc and close events. The last pick is made
            // only for these two, so any change here shifts all later draws.
            if ((e == UserInput::esc || e == UserInput::close) && pick(3) != 0) continue;
            // A quarter of the events fall on presents 0 to 2, near the title cards, the rest on 0
            // to 1499. Elements of a braced list are evaluated left to right, so the order of the
            // draws is fixed.
            script.events.push_back({pick(4) == 0 ? pick(3) : pick(1500), e});
        }
        // Up to two events at times 0 to 6999, a range that includes the title card times of the
        // table above, 1000 and 4000. Esc and close are not thinned out here.
        for (uint32_t i = pick(3); i > 0; --i) script.timed.push_back({pick(7000), event()});
        // Half of the runs get one follow-up, tied to Esc or to Enter with equal chance. It can
        // take effect only if that key comes up in the run.
        if (pick(2) == 0) script.followUps.push_back({pick(2) == 0 ? uint32_t{keyEscape} : uint32_t{keyEnter}, event()});
        TempDir dir;
        const std::string log = dir.file("run.txt"), again = dir.file("again.txt");
        script.recordPath = log.c_str();
        int status = -1;
        const std::vector<TraceRecord> trace = tracedRun(script, status);
        ASSERT_EQ(status, 0) << "run " << run;
        const ToolRun replayed = runCaptureTool({"--hashes", "--quiet", "--replay", log, "--record", again});
        // Shows the first 400 characters of the log, enough to see its early inputs without
        // printing every present.
        ASSERT_EQ(replayed.exitCode, 0) << "run " << run << ": " << replayed.err << fileText(log).substr(0, 400);
        EXPECT_TRUE(replayed.out == hashLinesOf(trace)) << "run " << run;
        EXPECT_TRUE(fileText(again) == fileText(log)) << "run " << run;
        const std::string text = fileText(log);
        // Adds 1 for a run however many such lines its log has. The spaces around the word keep it
        // from matching anything but a numbered pump.
        withPumps += text.find(" pump ") != std::string::npos;
        withInputs += text.find("enter") != std::string::npos || text.find("other") != std::string::npos;
    }
    // The scripts reach what they are for: inputs, and inputs not in the
    // first pump after their present.
    EXPECT_GE(withInputs, 8);
    // Without these floors the test could pass on logs of nothing but presents. The seed is fixed,
    // so the counts move only when the scripts or the runs themselves change.
    EXPECT_GE(withPumps, 4);
}

// Every log that does not fit: one line naming the file, the line and what
// is wrong; exit 2; no hash line, no file.
TEST(RunLog, ALogThatDoesNotFitIsRefusedWithItsLineAndNothingWritten) {
    // Most cases are short logs written by hand; the ones that must fail deep inside a run are the
    // default run's log with one line changed, added or removed.
    const DefaultRun& run = defaultRun();
    const std::vector<std::string>& base = run.log;
    // Present numbers of the default run: the first of scene 5 after its
    // measuring frame (minimum 2 ticks) and one of the final fade (no pump).
    size_t scene5 = 0, fade = 0;
    // Index i holds present i + 1, and 0 means not found yet, so only the first match is kept. In
    // the log present n is on line n + 1, hence scene5 + 1 below to replace that present and fade
    // + 2 to put a line right after the other.
    for (size_t i = 0; i < run.hashes.size(); ++i) {
        if (scene5 == 0 && run.hashes[i].find(" scene 5 index 2 ") != std::string::npos) scene5 = i + 1;
        if (fade == 0 && run.hashes[i].find(" scene " + std::to_string(kFinalFadeScene) + " index 2 ") != std::string::npos)
            fade = i + 1;
    }
    // A number still at 0 would make the cases below edit the wrong line and fail for a reason
    // that has nothing to do with them.
    ASSERT_GT(scene5, 0u);
    ASSERT_GT(fade, 0u);
    auto edited = [&](size_t line, const char* text, bool insert) {  // line from 1
        std::vector<std::string> lines = base;
        if (insert)
            lines.insert(lines.begin() + static_cast<long>(line - 1), text);
        else
            lines[line - 1] = text;
        return joined(lines);
    };
    std::vector<std::string> withoutLastPresent = base;
    // The element before the last is the last present; "end" stays and now comes one present too
    // early.
    withoutLastPresent.erase(withoutLastPresent.end() - 2);
    // Over the limit of 256 bytes, which a later test shows to be still accepted.
    const std::string longLine(300, 'x');
    std::string tooMany;
    for (size_t i = 0; i <= kMostRunLogRecords; ++i) tooMany += "other\n";
    const struct {
        const char* what;
        // A std::string and not a character pointer, so that the NUL case can pass its length: 14
        // bytes for the first line, then 4, the NUL and 6 more make 25.
        std::string log;
        // Counted from 1, as in the message.
        int line;
        // A part of the message that tells this refusal from the others; the rest of the line may
        // vary.
        const char* says;
    } kCases[] = {
        {"an empty file", "", 1, "empty"},
        {"another format", "hello\npresent 1\n", 1, "not a run log of a version this reads"},
        {"another version", "tic run log 3\nend\n", 1, "not a run log of a version this reads"},
        {"a start scene in a version 1 log", "tic run log 1\nscene 3\nend\n", 2,
         "a line of version 2 in a log of version 1"},
        {"a pass in a version 1 log", "tic run log 1\npass\nend\n", 2, "a line of version 2 in a log of version 1"},
        {"a scene out of range", "tic run log 2\nscene 7\nend\n", 2, "scene out of range"},
        {"scene 0", "tic run log 2\nscene 0\nend\n", 2, "scene out of range"},
        {"a scene line after a present", "tic run log 2\npresent 1\nscene 2\nend\n", 3,
         "the scene line must come first"},
        {"a pass before the sequence has ended", "tic run log 2\npresent 1\npass\nend\n", 3,
         "the run does not begin another pass here"},
        {"an unknown line", "tic run log 1\npresent 1\njump\nend\n", 3, "unknown line"},
        {"a present without its ticks", "tic run log 1\npresent\n", 2, "unknown line"},
        {"ticks that are not a number", "tic run log 1\npresent 1x\n", 2, "unknown line"},
        {"a key with a word after it", "tic run log 1\nenter now\n", 2, "unknown line"},
        {"a pump without its number", "tic run log 1\nesc pump\n", 2, "unknown line"},
        {"a key a scripted run presses, which the log writes as other", "tic run log 1\nspace\n", 2, "unknown line"},
        {"the start of a key's word", "tic run log 1\ne\n", 2, "unknown line"},
        {"a key's word and more", "tic run log 1\nescape\n", 2, "unknown line"},
        {"pump 0", "tic run log 1\nesc pump 0\n", 2, "pump 0: pumps are counted from 1"},
        {"0 ticks", "tic run log 1\npresent 0\n", 2, "tick count out of range"},
        {"more ticks than a present can count", "tic run log 1\npresent 4096\n", 2, "tick count out of range"},
        {"ten digits, which a 32-bit count would wrap to 1", "tic run log 1\npresent 4294967297\n", 2,
         "tick count out of range"},
        {"ticks past 64 bits", "tic run log 1\npresent 18446744073709551616\n", 2, "tick count out of range"},
        {"ticks below 0", "tic run log 1\npresent -1\n", 2, "tick count out of range"},
        {"a pump past 32 bits", "tic run log 1\nenter pump 4294967296\n", 2,
         "pump number out of range (pumps are counted from 1 to 4294967295)"},
        {"a last line without its line feed that begins no line", "tic run log 1\npresent 1\njump", 3, "unknown line"},
        {"a multiple of 256 ticks", "tic run log 1\npresent 1\npresent 512\n", 3, "tick count out of range"},
        {"a line too long", "tic run log 1\n" + longLine + "\n", 2, "line too long"},
        {"more lines than a run can have", "tic run log 1\n" + tooMany, static_cast<int>(kMostRunLogRecords) + 2,
         "more lines than a run can have"},
        {"a NUL byte", std::string("tic run log 1\npres\0ent 1\n", 25), 2, "not text"},
        {"a line after the end line", joined(base) + "enter\n", static_cast<int>(base.size()) + 1,
         "a line after the end line"},
        {"fewer ticks than scene 5's minimum of 2", edited(scene5 + 1, "present 1", false),
         static_cast<int>(scene5) + 1, "present 1: below this present's minimum of 2 ticks"},
        {"more presents than the run makes", edited(base.size(), "present 1", true), static_cast<int>(base.size()),
         "more presents than the run makes"},
        {"the end line before the run's end", joined(withoutLastPresent), static_cast<int>(withoutLastPresent.size()),
         "the run does not end here"},
        {"an input after a close has ended the run", "tic run log 1\nclose\nenter\nend\n", 3,
         "an input after the run has ended"},
        {"a pump the title cards do not have", "tic run log 1\nenter pump 4\nend\n", 2,
         "no pump 4 before the first present: the run begins 3 there"},
        {"a second pump after a scene's present", edited(7, "enter pump 2", true), 7,
         "no pump 2 after present 5: the run begins 1 there"},
        {"a pump after a present of the fade, which has none", edited(fade + 2, "enter", true),
         static_cast<int>(fade) + 2, "after present"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string log = dir.file("run.txt");
        writeFile(log, k.log);
        // Every output the tool is asked for goes into this one folder, while the log lies outside
        // it. The folder being empty at the end therefore covers images, video, cards and the new
        // log at once.
        std::filesystem::create_directory(dir.file("out"));
        const ToolRun tool = runCaptureTool({"--hashes", "--quiet", "--replay", log, "--png", dir.file("out"), "--video",
                                             dir.file("out/run.y4m"), "--card-png", dir.file("out"), "--record",
                                             dir.file("out/again.txt")});
        EXPECT_EQ(tool.exitCode, 2);
        const std::string prefix = "tic-capture: " + log + ":" + std::to_string(k.line) + ": ";
        // The file and line must open the message, not merely occur in it.
        EXPECT_EQ(tool.err.rfind(prefix, 0), 0u) << tool.err;
        EXPECT_NE(tool.err.find(k.says), std::string::npos) << tool.err;
        // Just one line feed means that no second error follows from the first.
        EXPECT_EQ(std::count(tool.err.begin(), tool.err.end(), '\n'), 1) << tool.err;
        // The whole output is compared, so even a refusal near the end of a log, such as a missing
        // last present, must come before the first hash line is printed.
        EXPECT_EQ(tool.out, "exit 2\n");
        EXPECT_TRUE(filesIn(dir.file("out")).empty());
    }
}

// Logs that fit, written other than the recorder writes them: each replays
// as the run it holds, whole or cut, with nothing refused.
TEST(RunLog, ALogThatFitsIsReplayedAsItsRunWholeOrCut) {
    const DefaultRun& run = defaultRun();
    std::string crlf;
    for (const std::string& line : run.log) crlf += line + "\r\n";
    std::vector<std::string> crlfHeader = run.log;
    // Only the first line gets a carriage return, so line ends are mixed within one file.
    crlfHeader.front() += "\r";
    const std::string whole = joined(run.log);
    std::vector<std::string> commented = run.log;
    commented.insert(commented.begin() + 2, "#" + std::string(255, 'x'));  // 256 bytes, the longest line
    std::vector<std::string> withoutEnd = run.log;
    withoutEnd.pop_back();
    // The first present at the most ticks a present returns.
    std::string longest = run.hashes.front();
    // The case built from this line changes only the tick count of the first present, so the rest
    // of its hash line is expected to stay the same. Without a match replace would throw, hence
    // the check.
    const size_t ticksAt = longest.find(" ticks 1 ");
    ASSERT_NE(ticksAt, std::string::npos) << longest;
    // The 9 is the length of " ticks 1 " with both of its spaces.
    longest.replace(ticksAt, 9, " ticks 4095 ");
    const struct {
        const char* what;
        std::string log;
        // Includes the last line: the exit line, or "cut" where the presents stop before the run
        // is over.
        std::vector<std::string> hashes;  // what the replay prints
        // Whether the error output must say that the log is cut. This differs from a "cut" among
        // the hash lines: a log that lacks only its end line still reaches the run's exit line,
        // yet is reported as cut.
        bool cut;
    } kCases[] = {
        {"CRLF line ends throughout", crlf, run.hashes, false},
        {"a CRLF header", joined(crlfHeader), run.hashes, false},
        {"a comment line of 256 bytes", joined(commented), run.hashes, false},
        {"the end line without its line feed", whole.substr(0, whole.size() - 1), run.hashes, false},
        {"every line but the end line: cut after the run's last present", joined(withoutEnd), run.hashes, true},
        {"a present of 4095 ticks", "tic run log 1\npresent 4095\n", {longest, "cut"}, true},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string log = dir.file("run.txt");
        writeFile(log, k.log);
        const ToolRun tool = runCaptureTool({"--hashes", "--quiet", "--replay", log});
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        EXPECT_TRUE(linesOf(tool.out) == k.hashes) << tool.out.substr(0, 400);
        if (k.cut)
            EXPECT_NE(tool.err.find("tic-capture: " + log + ": the log is cut"), std::string::npos) << tool.err;
        else
            EXPECT_EQ(tool.err, "");
    }
}

// Bad input to a replay ends with exit code 2, a record that cannot be written with 1.
TEST(RunLog, AReplayRefusesTheOptionsThatMakeAnotherRunAndARecordThatCannotBeWritten) {
    TempDir dir;
    const std::string log = dir.file("run.txt");
    writeFile(log, joined(defaultRun().log));
    // Starts each list with the option the message must name. The first list spells out its type
    // because bare braces have none from which the loop could deduce its elements.
    for (const std::vector<std::string>& other :
         {std::vector<std::string>{"--frame-ms", "0"}, {"--key", "5:enter"}, {"--fail", "window"},
          {"--refresh", "60"}, {"--scene", "2"}, {"--loop", "2"}}) {
        // The log itself is one that replays without complaint, so the added option is the only
        // reason to refuse.
        std::vector<std::string> options = {"--hashes", "--replay", log};
        options.insert(options.end(), other.begin(), other.end());
        const ToolRun tool = runCaptureTool(options);
        EXPECT_EQ(tool.exitCode, 2) << other[0];
        EXPECT_NE(tool.err.find(other[0]), std::string::npos) << tool.err;
        EXPECT_EQ(tool.out, "exit 2\n");
    }
    const ToolRun missing = runCaptureTool({"--replay", dir.file("none.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "tic-capture: --replay " + dir.file("none.txt") + ": No such file or directory\n");
    const ToolRun unwritable = runCaptureTool({"--hashes", "--record", dir.file("no/such/folder.txt")});
    EXPECT_EQ(unwritable.exitCode, 1);
    // The folder is never created, so opening the file fails. The output below is the exit line
    // alone, which shows that this is found before the first present is printed.
    EXPECT_EQ(unwritable.err,
              "tic-capture: --record " + dir.file("no/such/folder.txt") + ": No such file or directory\n");
    EXPECT_EQ(unwritable.out, "exit 1\n");
    // A long name is shortened in the line, the reason kept.
    const std::string longName = "/" + std::string(5000, 'x') + "/run.txt";
    // The slash and 79 letters make 80 characters, then the ellipsis stands for the rest. The full
    // name, with a component of 5000 letters, is beyond what Linux accepts, so the system itself
    // gives the reason expected below.
    const std::string shortened = "/" + std::string(79, 'x') + "\u2026";
    const ToolRun longRecord = runCaptureTool({"--hashes", "--record", longName});
    EXPECT_EQ(longRecord.exitCode, 1);
    EXPECT_EQ(longRecord.err, "tic-capture: --record " + shortened + ": File name too long\n");
    const ToolRun longReplay = runCaptureTool({"--replay", longName});
    EXPECT_EQ(longReplay.exitCode, 2);
    EXPECT_EQ(longReplay.err, "tic-capture: --replay " + shortened + ": File name too long\n");
    // A full disk: the run goes on, the failure ends it with exit code 1.
    const ToolRun full = runCaptureTool({"--hashes", "--record", "/dev/full"});
    // On Linux /dev/full can be opened but refuses every write, so the failure comes while writing
    // and not while opening as above.
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "tic-capture: --record /dev/full: cannot write: No space left on device\n");
    // Only the last line is compared here, because the run's hash lines come before it.
    EXPECT_EQ(linesOf(full.out).back(), "exit 1");
}

// A log without its end line: replayed up to its last present (with the
// inputs after it), said to be cut; the outputs are whole.
TEST(RunLog, ACutLogIsReplayedUpToItsLastPresent) {
    const DefaultRun& run = defaultRun();
    const struct {
        // 0 leaves only the version line, so the replay has no present to show.
        size_t presents;       // whole lines of the default run's log after its first
        const char* unfinished;  // then a last line without its line feed
        const char* why;
    } kCases[] = {
        {0, "", "no end line"},
        {1, "", "no end line"},
        {1000, "", "no end line"},
        // Cut mid-line, as a full disk leaves it.
        {1000, "presen", "line 1002 ends without its line feed"},
        // It may be the start of "present 12": not taken as a present.
        {1, "present 1", "line 3 ends without its line feed"},
        {0, "esc", "line 2 ends without its line feed"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(std::to_string(k.presents) + " presents, then \"" + k.unfinished + "\"");
        TempDir dir;
        const std::string log = dir.file("cut.txt");
        writeFile(log, joined(std::vector<std::string>(run.log.begin(), run.log.begin() + 1 + static_cast<long>(k.presents))) +
                           k.unfinished);
        const ToolRun tool = runCaptureTool({"--hashes", "--quiet", "--replay", log, "--video", dir.file("cut.y4m")});
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        std::vector<std::string> expected(run.hashes.begin(), run.hashes.begin() + static_cast<long>(k.presents));
        expected.push_back("cut");
        EXPECT_EQ(linesOf(tool.out), expected);
        // Said once, by the replay (the trial run before it says nothing).
        EXPECT_EQ(tool.err, "tic-capture: " + log + ": the log is cut (" + k.why +
                                ": the recorded run was killed); replayed up to its last present, " +
                                std::to_string(k.presents) + (k.presents == 1 ? " present\n" : " presents\n"));
        // Holds for the logs without a single present as well.
        EXPECT_TRUE(std::filesystem::exists(dir.file("cut.y4m")));
    }
}

// Recording changes nothing of the run: every run of the whole-run table
// gives the same bytes with and without --record.
TEST(RunLog, RecordingChangesNoHashLine) {
    // The macro is a string literal joined to the path when compiling. If the table cannot be
    // opened the loop never starts, and the row count at the end fails the test.
    std::ifstream table(TIC_SOURCE_DIR "/tests/run/whole_run_hashes.txt");
    std::string row;
    int rows = 0;
    while (std::getline(table, row)) {
        if (row.empty() || row[0] == '#') continue;
        // The options begin after the first 64 characters of a row, and those characters are not
        // used here. A row that is neither empty nor a comment needs at least 66 characters, since
        // substr throws when it starts past the end.
        std::istringstream words(row.substr(64));
        std::vector<std::string> options = {"--hashes", "--quiet"};
        for (std::string word; words >> word;) options.push_back(word);
        SCOPED_TRACE(row.substr(66));
        // Run before --record is added to the same list, so the two runs differ in that option
        // alone.
        const ToolRun plain = runCaptureTool(options);
        TempDir dir;
        options.insert(options.end(), {"--record", dir.file("run.txt")});
        const ToolRun recorded = runCaptureTool(options);
        // Measured against the plain run and not against 0: recording must not change the result,
        // whatever it is.
        EXPECT_EQ(recorded.exitCode, plain.exitCode);
        EXPECT_TRUE(recorded.out == plain.out);
        // None of the row's options are passed on, so frame times, start scene, passes and keys
        // have to come from the log alone.
        const ToolRun replayed = runCaptureTool({"--hashes", "--quiet", "--replay", dir.file("run.txt")});
        EXPECT_TRUE(replayed.out == plain.out) << replayed.err;
        ++rows;
    }
    // Guards against a table that is missing or nearly empty, with which the loop would check
    // little or nothing.
    EXPECT_GE(rows, 5);
}
