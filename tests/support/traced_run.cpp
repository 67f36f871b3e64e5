/*
 * Forks a child that runs the demo while its observers write fixed-size TraceRecords into a pipe.
 * The parent collects them until end of file, then reaps the child for its exit status. The
 * remaining functions filter and compare finished traces. When the harness itself fails, the child
 * leaves with a code of its own: 90 for a failed trace write, 91 for an event that could not be
 * queued, 92 for a run log that did not start.
 */
#include "tests/support/traced_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sequence/scene_table.h"
#include "core/state.h"
#include "host/host.h"
#include "platform/emulated/window_system.h"
#include "core/fnv1a.h"
#include "setups/fresh_state.h"

namespace {

constexpr unsigned kTimeoutSeconds = 300;

// Only the child changes these, after the fork, so the parent's copies keep their initial values
// and every run counts from zero.
int traceFd = -1;
const RunScript* script;
uint32_t presents;
uint8_t lastScene;
uint32_t sceneIndex;
std::vector<bool> followUpQueued;  // per follow-up event of the script

// Stamps scene and clock itself, so callers fill in only what is particular to their kind. The
// record travels as raw memory, which works because both ends are the same program. The loop
// continues after a short write.
void emit(TraceRecord record) {
    record.scene = currentScene;
    record.now = headlessNow();
    if (record.kind != TraceRecord::present) record.number = presents;
    const char* bytes = reinterpret_cast<const char*>(&record);
    size_t left = sizeof record;
    while (left > 0) {
        const ssize_t written = write(traceFd, bytes, left);
        if (written <= 0) std::_Exit(90);
        bytes += written;
        left -= static_cast<size_t>(written);
    }
}

void queueFor(uint32_t present) {
    if (!queueScriptedEvents(script->events.data(), script->events.size(), present)) std::_Exit(91);
}

void onPresent(uint16_t ticks) {
    ++presents;
    // The index restarts when the scene changes, so the first present of a new scene gets 1.
    if (currentScene != lastScene) lastScene = currentScene, sceneIndex = 0;
    TraceRecord record{};
    record.kind = TraceRecord::present;
    record.ticks = ticks;
    record.index = ++sceneIndex;
    record.number = presents;
    record.skipFlag = state.SkipFlag;
    record.frameHash = fnv1a64(state.FrameBuffer, kFrameBytes);
    record.paletteHash = fnv1a64(state.Palette, kPaletteBytes);
    emit(record);
    // Queued after the record is written, so events scripted for present n cannot affect what was
    // recorded for it.
    queueFor(presents);
}

void onDispatch(const PlatformMessage& message) {
    if (message.message != msgKeyDown && message.message != msgClose) return;
    TraceRecord record{};
    record.kind = TraceRecord::handled;
    record.value = message.message;
    record.key = static_cast<uint32_t>(message.wParam);
    emit(record);
    // Before the window procedure handles the key, so its own pump meets it.
    for (size_t i = 0; i < script->followUps.size(); ++i) {
        const FollowUpEvent& followUp = script->followUps[i];
        // The flag uses up each entry and the break below stops at the first match. With two
        // follow-ups for the same key, the first press sends the first and the second press the
        // second.
        if (message.message != msgKeyDown || message.wParam != followUp.afterKey || followUpQueued[i]) continue;
        followUpQueued[i] = true;
        const bool queued = followUp.delayMs == 0 ? headlessQueueEvent(followUp.event)
                                                  : headlessQueueEventAt(headlessNow() + followUp.delayMs, followUp.event);
        if (!queued) std::_Exit(91);
        break;
    }
}

void onSleep(uint32_t milliseconds) {
    TraceRecord record{};
    record.kind = TraceRecord::slept;
    record.value = milliseconds;
    emit(record);
}

void onExit(int code) {
    TraceRecord record{};
    record.kind = TraceRecord::exited;
    record.value = static_cast<uint32_t>(code);
    emit(record);
}

[[noreturn]] void runChild(const RunScript& childScript, int fd) {
    traceFd = fd;
    script = &childScript;
    followUpQueued.assign(childScript.followUps.size(), false);
    resetStateForTest();
    HeadlessConfig config;
    config.frameCostMs = childScript.frameCostMs;
    config.failure = childScript.failure;
    config.observers.dispatch = onDispatch;
    config.observers.sleep = onSleep;
    config.observers.exit = onExit;
    headlessReset(config);
    presentObserver = onPresent;
    // SIGALRM ends a hung child, which closes its pipe end; the parent's read then finishes and
    // the exit status stays -1.
    alarm(kTimeoutSeconds);
    for (const TimedScriptEvent& timed : childScript.timed)
        if (!headlessQueueEventAt(timed.at, timed.event)) std::_Exit(91);
    char reason[256];
    if (childScript.recordPath != nullptr && !startRunLog(childScript.recordPath, reason, sizeof reason))
        std::_Exit(92);
    queueFor(0);  // in the queue from the start: the group card's pump meets it
    runDemo();
}

}  // namespace

TracedRun startTracedRun(const RunScript& childScript) {
    int fds[2];
    // The default TracedRun has pid -1, which finishTracedRun answers with an empty trace.
    if (pipe(fds) != 0) return TracedRun{};
    std::fflush(nullptr);  // or the child would print the parent's pending output again
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runChild(childScript, fds[1]);
    }
    // While the parent held this write end open, its read would never see end of file.
    close(fds[1]);
    return TracedRun{pid, fds[0]};
}

std::vector<TraceRecord> finishTracedRun(TracedRun run, int& exitStatus) {
    std::vector<TraceRecord> trace;
    exitStatus = -1;
    if (run.pid <= 0) return trace;
    TraceRecord record;
    size_t have = 0;
    char* bytes = reinterpret_cast<char*>(&record);
    for (;;) {
        // A read may stop inside a record: after 30 bytes, the next one asks only for the rest, at
        // offset 30. An incomplete last record is dropped.
        const ssize_t got = read(run.readFd, bytes + have, sizeof record - have);
        if (got <= 0) break;
        have += static_cast<size_t>(got);
        if (have == sizeof record) trace.push_back(record), have = 0;
    }
    close(run.readFd);
    int status = 0;
    // Waiting comes after draining the pipe; otherwise a child blocked on a full pipe and the
    // waiting parent would block each other.
    waitpid(run.pid, &status, 0);
    if (WIFEXITED(status)) exitStatus = WEXITSTATUS(status);
    return trace;
}

std::vector<TraceRecord> tracedRun(const RunScript& childScript, int& exitStatus) {
    return finishTracedRun(startTracedRun(childScript), exitStatus);
}

std::vector<TraceRecord> presentsOf(const std::vector<TraceRecord>& trace) {
    std::vector<TraceRecord> presentRecords;
    for (const TraceRecord& record : trace)
        if (record.kind == TraceRecord::present) presentRecords.push_back(record);
    return presentRecords;
}

// Clock, sleeps and skip flag are not compared, so runs that differ only in these count as equal.
bool samePresents(const std::vector<TraceRecord>& a, const std::vector<TraceRecord>& b) {
    const std::vector<TraceRecord> pa = presentsOf(a), pb = presentsOf(b);
    if (pa.size() != pb.size()) return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i].scene != pb[i].scene || pa[i].ticks != pb[i].ticks || pa[i].frameHash != pb[i].frameHash ||
            pa[i].paletteHash != pb[i].paletteHash)
            return false;
    return true;
}

// Collapses neighbouring repeats: presents in scenes 1, 1, 2, 2, 3 give 1, 2, 3.
std::vector<uint8_t> scenesOf(const std::vector<TraceRecord>& trace) {
    std::vector<uint8_t> scenes;
    for (const TraceRecord& record : trace)
        if (record.kind == TraceRecord::present && (scenes.empty() || scenes.back() != record.scene))
            scenes.push_back(record.scene);
    return scenes;
}

// Uses the first occurrence: in 1, 2, 4 the scene after 2 is 4. A scene not in the list also gives
// kFinalFadeScene.
uint8_t sceneAfter(const std::vector<uint8_t>& scenes, uint8_t scene) {
    for (size_t i = 0; i + 1 < scenes.size(); ++i)
        if (scenes[i] == scene) return scenes[i + 1];
    return kFinalFadeScene;
}
