// Whole runs: the ways out, what each kind of key does, failures at start-up,
// and that a run repeats itself exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/cpu_features.h"
#include "host/platform.h"
#include "sequence/scene_table.h"
#include "tests/support/traced_run.h"

namespace {

std::vector<TraceRecord> run(RunScript script, int& exitStatus) { return tracedRun(script, exitStatus); }

const std::vector<TraceRecord>& baseline() {
    static const std::vector<TraceRecord> trace = [] {
        int status = 0;
        std::vector<TraceRecord> t = run(RunScript{}, status);
        EXPECT_EQ(status, 0);
        return t;
    }();
    return trace;
}

// Records after the first one that matches.
template <typename Match>
std::vector<TraceRecord> after(const std::vector<TraceRecord>& trace, Match match) {
    for (size_t i = 0; i < trace.size(); ++i)
        if (match(trace[i])) return std::vector<TraceRecord>(trace.begin() + static_cast<long>(i) + 1, trace.end());
    return {};
}

int countKind(const std::vector<TraceRecord>& trace, TraceRecord::Kind kind) {
    int n = 0;
    for (const TraceRecord& record : trace) n += record.kind == kind;
    return n;
}

// A present in a scene's loop that is not the last of its scene: the pump
// that follows it belongs to the same loop.
uint32_t loopPresentOf(uint8_t scene) {
    const std::vector<TraceRecord> presents = presentsOf(baseline());
    for (size_t i = 0; i + 1 < presents.size(); ++i)
        // Past the measuring frames of scenes 4 and 5, and past the ripple
        // scene's fade, setup frame and first loop frame.
        if (presents[i].scene == scene && presents[i].index >= (scene == rippleScene.number ? 66u : 3u) &&
            presents[i + 1].scene == scene)
            return presents[i].number;
    return 0;
}

}  // namespace

TEST(WholeRun, EndsByItselfWithExitCodeZeroAndTheEndCard) {
    const std::vector<TraceRecord>& trace = baseline();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().kind, TraceRecord::exited);
    EXPECT_EQ(trace.back().value, 0u);
    // Title cards 3 s each, the end card 4 s.
    ASSERT_EQ(countKind(trace, TraceRecord::slept), 3);
    EXPECT_EQ(trace[trace.size() - 2].kind, TraceRecord::slept);
    EXPECT_EQ(trace[trace.size() - 2].value, 4000u);
    // The final fade: 63 presents.
    int finalFade = 0;
    for (const TraceRecord& p : presentsOf(trace)) finalFade += p.scene == kFinalFadeScene;
    EXPECT_EQ(finalFade, 63);
}

TEST(WholeRun, RepeatsItselfExactly) {
    int status = 0;
    EXPECT_TRUE(samePresents(baseline(), run(RunScript{}, status)));
    EXPECT_EQ(status, 0);
}

TEST(WholeRun, CloseEndsAtOnceWithoutTheEndCard) {
    const uint32_t n = 40;
    int status = 0;
    const std::vector<TraceRecord> trace = run(RunScript{0, HeadlessFailure::none, {{n, UserInput::close}}}, status);
    EXPECT_EQ(status, 0);
    const std::vector<TraceRecord> rest =
        after(trace, [](const TraceRecord& r) { return r.kind == TraceRecord::handled && r.value == msgClose; });
    ASSERT_FALSE(rest.empty()) << "the close was never handled";
    EXPECT_EQ(countKind(rest, TraceRecord::present), 0);
    EXPECT_EQ(countKind(rest, TraceRecord::slept), 0);
    EXPECT_EQ(rest.back().kind, TraceRecord::exited);
}

TEST(WholeRun, EscShowsTheEndCardForFourSecondsThenEnds) {
    int status = 0;
    const std::vector<TraceRecord> trace = run(RunScript{0, HeadlessFailure::none, {{40, UserInput::esc}}}, status);
    EXPECT_EQ(status, 0);
    const std::vector<TraceRecord> rest =
        after(trace, [](const TraceRecord& r) { return r.kind == TraceRecord::handled && r.key == keyEscape; });
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(countKind(rest, TraceRecord::present), 0);
    EXPECT_EQ(rest[0].kind, TraceRecord::slept);
    EXPECT_EQ(rest[0].value, 4000u);
    EXPECT_EQ(rest[0].now - trace[trace.size() - rest.size() - 1].now, 4000u) << "4,000 ms of virtual time";
    EXPECT_EQ(rest.back().kind, TraceRecord::exited);
}

TEST(WholeRun, EscFollowedByCloseInTheSamePumpEndsAtOnce) {
    // The close arrives once the Esc has been handed to the window
    // procedure: the end card's own pump meets it, before the card's sleep.
    // (Queued together, the close would come first: posted messages come
    // before input.)
    RunScript script{0, HeadlessFailure::none, {{40, UserInput::esc}}};
    script.followUps = {{keyEscape, UserInput::close}};
    int status = 0;
    const std::vector<TraceRecord> trace = run(script, status);
    EXPECT_EQ(status, 0);
    const std::vector<TraceRecord> rest =
        after(trace, [](const TraceRecord& r) { return r.kind == TraceRecord::handled && r.key == keyEscape; });
    ASSERT_FALSE(rest.empty()) << "the Esc was never handled";
    ASSERT_EQ(rest[0].kind, TraceRecord::handled);
    EXPECT_EQ(rest[0].value, uint32_t{msgClose}) << "the close is the next message handled";
    EXPECT_EQ(countKind(rest, TraceRecord::slept), 0) << "the nested pump meets the close before the paint";
    EXPECT_EQ(countKind(rest, TraceRecord::present), 0);
    EXPECT_EQ(rest.back().kind, TraceRecord::exited);
    EXPECT_EQ(rest.back().value, 0u);
}

TEST(WholeRun, AnEscQueuedAtTheStartShowsOnlyTheEndCard) {
    int status = 0;
    const std::vector<TraceRecord> trace = run(RunScript{0, HeadlessFailure::none, {{0, UserInput::esc}}}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(countKind(trace, TraceRecord::present), 0);
    ASSERT_EQ(countKind(trace, TraceRecord::slept), 1) << "the group card's pump meets the Esc before its sleep";
    EXPECT_EQ(after(trace, [](const TraceRecord& r) { return r.kind == TraceRecord::handled; })[0].value, 4000u);
}

TEST(WholeRun, OtherKeysAndAnEnterDuringTheTitleCardsChangeNothing) {
    int status = 0;
    EXPECT_TRUE(samePresents(
        baseline(),
        run(RunScript{0, HeadlessFailure::none, {{0, UserInput::enter}, {0, UserInput::other}, {25, UserInput::other}}},
            status)));
    EXPECT_EQ(status, 0);
}

// Space pauses in the pump that handles it; P, 5 s of virtual time later,
// resumes. The picture holds, and the present after the pause counts its
// own frame, not the 5 s: every present is the run's without a pause, at
// 0 and at 100 ms a frame, and with an Enter handled during the pause.
TEST(WholeRun, APauseHoldsTheRunAndChangesNoPresent) {
    const uint32_t n = loopPresentOf(2);
    const struct {
        const char* what;
        uint32_t frameCostMs;
        std::vector<ScriptedEvent> extra;
    } kCases[] = {
        {"0 ms a frame", 0, {}},
        {"100 ms a frame", 100, {}},
        {"Enter handled in the pause", 0, {{n, UserInput::enter}}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        RunScript plain{k.frameCostMs, HeadlessFailure::none, k.extra};
        RunScript paused = plain;
        paused.events.insert(paused.events.begin(), ScriptedEvent{n, UserInput::space});
        paused.followUps = {{keySpace, UserInput::p, 5000}};
        int status = -1, plainStatus = -1;
        const std::vector<TraceRecord> trace = run(paused, status);
        const std::vector<TraceRecord> reference = run(plain, plainStatus);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(plainStatus, 0);
        EXPECT_TRUE(samePresents(trace, reference));
        const std::vector<TraceRecord> presents = presentsOf(trace);
        ASSERT_GT(presents.size(), n);
        EXPECT_GE(presents[n].now - presents[n - 1].now, 5000u) << "the pause held the run";
    }
}

TEST(WholeRun, EnterInAScenesLoopEndsItAfterThatFrame) {
    for (const Scene* played : kScenes) {
        const uint8_t scene = played->number;
        const uint32_t n = loopPresentOf(scene);
        ASSERT_NE(n, 0u) << "no loop present of scene " << int(scene);
        int status = 0;
        const std::vector<TraceRecord> presents =
            presentsOf(run(RunScript{0, HeadlessFailure::none, {{n, UserInput::enter}}}, status));
        EXPECT_EQ(status, 0);
        const uint8_t next = sceneAfter(scenesOf(baseline()), scene);
        if (next == kFinalFadeScene) {
            EXPECT_EQ(presents.size(), n) << "no final fade after the last scene was skipped";
            continue;
        }
        ASSERT_GT(presents.size(), n + 1);
        EXPECT_EQ(presents[n].scene, next) << "scene " << int(scene);
        EXPECT_EQ(presents[n].index, 1u) << "scene " << int(scene);
        if (next == rippleScene.number) {
            // No fade: the ripple scene's first present is its setup's, in its own palette.
            EXPECT_EQ(presents[n].paletteHash, presents[n + 1].paletteHash);
        }
    }
}

TEST(StartUpFailure, EachMissingPieceIsReportedWithExitCodeOne) {
    const struct { HeadlessFailure failure; const char* line; } cases[] = {
        {HeadlessFailure::arena, "tic-capture: cannot obtain the work arena\n"},
        {HeadlessFailure::window, "tic-capture: cannot create the window\n"},
        {HeadlessFailure::pixelFormat, "tic-capture: no OpenGL pixel format for the window\n"},
        {HeadlessFailure::context, "tic-capture: cannot create the OpenGL rendering context\n"},
    };
    for (const auto& c : cases) {
        RunScript script;
        script.failure = c.failure;
        EXPECT_EXIT(
            {
                int status = 0;
                // Run it nested so the child's own stderr is what we match.
                const std::vector<TraceRecord> trace = tracedRun(script, status);
                std::_Exit(status == 1 && countKind(trace, TraceRecord::present) == 0 ? 1 : 3);
            },
            testing::ExitedWithCode(1), c.line);
    }
}

// TIC_ISA forces an instruction set for tests and benchmarks; a value that
// names no set, or a set the CPU does not run (here a CPU limited to the
// reference), stops the start before the first card with the value and the
// sets the CPU runs.
TEST(StartUpFailure, AnInstructionSetTheCpuDoesNotRunIsReportedBeforeAnyCard) {
    const struct {
        const char* value;
        uint8_t sets;
        const char* line;
    } cases[] = {
        {"none-such", kEveryInstructionSet, "tic-capture: TIC_ISA=\"none-such\" names no instruction set; this CPU runs reference"},
        {"sse2", 0, "tic-capture: TIC_ISA=\"sse2\" names a set this CPU does not run; it runs reference\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("TIC_ISA", c.value, 1);
                limitCpuInstructionSets(c.sets);
                int status = 0;
                const std::vector<TraceRecord> trace = tracedRun(RunScript{}, status);
                const bool quiet = countKind(trace, TraceRecord::present) == 0 && countKind(trace, TraceRecord::slept) == 0;
                std::_Exit(status == 1 && quiet ? 1 : 3);
            },
            testing::ExitedWithCode(1), c.line);
    }
}
