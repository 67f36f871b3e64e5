// Random key scripts over whole runs: every run must end by itself with exit
// code 0, and every key must mean what it says once a pump has handled it.
//   key_fuzz --seed S --runs N
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/platform.h"
#include "sequence/scene_table.h"
#include "tests/support/traced_run.h"

namespace {

constexpr uint32_t kVirtualTimeBound = 30 * 60 * 1000;  // far beyond any run

const char* eventName(UserInput e) {
    switch (e) {
    case UserInput::enter: return "enter";
    case UserInput::esc: return "esc";
    case UserInput::close: return "close";
    case UserInput::other: return "other";
    case UserInput::space: return "space";
    case UserInput::p: return "p";
    case UserInput::s: return "s";
    }
    return "?";
}

std::string describe(const RunScript& script) {
    std::string text = "--frame-ms " + std::to_string(script.frameCostMs);
    for (const ScriptedEvent& e : script.events)
        text += " --key " + std::to_string(e.present) + ":" + eventName(e.event);
    for (const FollowUpEvent& f : script.followUps)
        text += " (" + std::string(eventName(f.event)) + " " + std::to_string(f.delayMs) + " ms after a Space)";
    return text;
}

bool isKey(const TraceRecord& r, uint32_t key) {
    return r.kind == TraceRecord::handled && r.value == msgKeyDown && r.key == key;
}

// The input keys in the order they enter the queue: by present, then as given.
std::vector<ScriptedEvent> keysInQueueOrder(const RunScript& script) {
    std::vector<ScriptedEvent> keys;
    std::vector<ScriptedEvent> sorted = script.events;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.present < b.present; });
    for (const ScriptedEvent& e : sorted)
        if (e.event != UserInput::close) keys.push_back(e);
    return keys;
}

// Checks one run; returns an empty string when it obeys every rule. Fills
// the script without the events that can have had no effect.
std::string check(const RunScript& script, const std::vector<TraceRecord>& trace, int status,
                  const std::vector<uint8_t>& scenes, RunScript& without, bool& removedSome) {
    if (status != 0) return "exit status " + std::to_string(status);
    if (trace.empty() || trace.back().kind != TraceRecord::exited || trace.back().value != 0) return "no clean exit";
    if (trace.back().now > kVirtualTimeBound) return "ran past the virtual time bound";

    bool closed = false, escaped = false;
    for (size_t i = 0; i < trace.size(); ++i) {
        const TraceRecord& r = trace[i];
        if (r.kind == TraceRecord::present) {
            if (closed) return "a present after a close";
            if (escaped) return "a present after an esc";
        }
        if (r.kind == TraceRecord::slept && escaped && !closed && r.value != 4000)
            return "a sleep other than the end card after an esc";
        if (r.kind == TraceRecord::slept && closed) return "a sleep after a close";
        if (r.kind == TraceRecord::handled && r.value == msgClose) closed = true;
        if (isKey(r, keyEscape)) escaped = true;
        if (isKey(r, keyEnter) && r.scene != kTitleCardsScene && r.scene != kFinalFadeScene && !escaped && !closed) {
            // An Enter in a scene's loop: that scene ends after this frame.
            size_t next = i + 1;
            bool interrupted = false;
            while (next < trace.size() && trace[next].kind != TraceRecord::present) {
                if (trace[next].kind == TraceRecord::handled &&
                    (trace[next].value == msgClose || trace[next].key == keyEscape))
                    interrupted = true;
                ++next;
            }
            if (interrupted) continue;
            const uint8_t nextScene = sceneAfter(scenes, r.scene);
            if (nextScene == kFinalFadeScene) {
                if (next < trace.size()) return "a present after Enter in the last scene (the fade must be skipped)";
                continue;
            }
            if (next == trace.size()) return "no present after Enter in scene " + std::to_string(r.scene);
            const TraceRecord& p = trace[next];
            if (p.scene != nextScene || p.index != 1)
                return "Enter in scene " + std::to_string(r.scene) + " not followed by the next scene";
            if (nextScene == rippleScene.number) {
                // The ripple scene starts with its setup's frame, not with a fade pass.
                for (size_t k = next + 1; k < trace.size(); ++k)
                    if (trace[k].kind == TraceRecord::present) {
                        if (trace[k].scene == rippleScene.number && trace[k].paletteHash != p.paletteHash)
                            return "the fade before the ripple scene ran after Enter in the scene before it";
                        break;
                    }
            }
        }
    }

    // Which scripted keys had no effect: other keys, Enters handled outside
    // a scene's loop (title cards, clock start, the end card), keys never
    // handled. Closes and Escs are kept.
    const std::vector<ScriptedEvent> keys = keysInQueueOrder(script);
    std::vector<const TraceRecord*> handledKeys;
    // P comes only as a resume, never from the script.
    for (const TraceRecord& r : trace)
        if (r.kind == TraceRecord::handled && r.value == msgKeyDown && r.key != keyP) handledKeys.push_back(&r);
    without = RunScript{script.frameCostMs, script.failure, {}};
    removedSome = false;
    for (const ScriptedEvent& e : script.events)
        if (e.event == UserInput::close) without.events.push_back(e);
    for (size_t k = 0; k < keys.size(); ++k) {
        const ScriptedEvent& e = keys[k];
        const TraceRecord* handled = k < handledKeys.size() ? handledKeys[k] : nullptr;
        const bool outsideScenes =
            handled != nullptr && (handled->scene == kTitleCardsScene || handled->scene == kFinalFadeScene);
        // A pause changes no frame: the run without it must be the same.
        const bool pauseOrShot = e.event == UserInput::space || e.event == UserInput::p || e.event == UserInput::s;
        const bool noEffect = e.event == UserInput::other || pauseOrShot || handled == nullptr ||
                              (e.event == UserInput::enter && outsideScenes);
        if (noEffect) removedSome = true;
        else without.events.push_back(e);
    }
    return "";
}

uint32_t presentCount(const std::vector<TraceRecord>& trace) {
    return static_cast<uint32_t>(presentsOf(trace).size());
}

}  // namespace

int main(int argc, char** argv) {
    // The S key writes its screenshots into the current folder: one of our own.
    char folder[] = "/tmp/tic-key-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::perror("key_fuzz: a folder for the screenshots");
        return 2;
    }
    uint32_t seed = 20021971, runs = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--runs") == 0) runs = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: key_fuzz [--seed S] [--runs N]\n");
            return 2;
        }
    }

    // How many presents a run without keys has, at the two ends of the
    // frame costs we draw, to place events over the whole run.
    int status = 0;
    const std::vector<TraceRecord> fastRun = tracedRun(RunScript{0, HeadlessFailure::none, {}}, status);
    const uint32_t presentsFast = presentCount(fastRun);
    const std::vector<uint8_t> scenes = scenesOf(fastRun);
    const uint32_t presentsSlow = presentCount(tracedRun(RunScript{200, HeadlessFailure::none, {}}, status));
    std::printf("key fuzz: seed %u, %u runs; %u presents at 0 ms, %u at 200 ms per frame\n", seed, runs,
                presentsFast, presentsSlow);

    std::mt19937 random(seed);
    auto uniform = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(random); };
    uint32_t failures = 0, reruns = 0;
    for (uint32_t run = 0; run < runs; run += 2) {
        // Two runs at a time, one per core.
        RunScript scripts[2];
        TracedRun started[2];
        const uint32_t batch = runs - run >= 2 ? 2 : 1;
        for (uint32_t b = 0; b < batch; ++b) {
            RunScript& s = scripts[b];
            s.frameCostMs = uniform(0, 200);
            const uint32_t span = presentsFast - (presentsFast - presentsSlow) * s.frameCostMs / 200;
            const uint32_t events = uniform(1, 8);
            for (uint32_t e = 0; e < events; ++e) {
                const uint32_t at = uniform(0, span);
                const uint32_t kind = uniform(0, 5);
                if (kind < 4) {
                    s.events.push_back(ScriptedEvent{at, static_cast<UserInput>(kind)});
                } else if (kind == 4) {
                    s.events.push_back(ScriptedEvent{at, UserInput::s});
                } else {
                    // Space pauses; P resumes it up to 5 s of virtual time
                    // later, while the pause waits (a pause with no resume to
                    // come would end the run). Sometimes a key comes with the
                    // Space and is handled in the pause.
                    s.events.push_back(ScriptedEvent{at, UserInput::space});
                    if (uniform(0, 1) == 0)
                        s.events.push_back(ScriptedEvent{at, static_cast<UserInput>(uniform(0, 3))});
                    s.followUps.push_back(FollowUpEvent{keySpace, UserInput::p, uniform(1, 5000)});
                }
            }
            started[b] = startTracedRun(s);
        }
        for (uint32_t b = 0; b < batch; ++b) {
            int runStatus = 0;
            const std::vector<TraceRecord> trace = finishTracedRun(started[b], runStatus);
            RunScript without;
            bool removedSome = false;
            std::string fault = check(scripts[b], trace, runStatus, scenes, without, removedSome);
            if (fault.empty() && removedSome) {
                ++reruns;
                int withoutStatus = 0;
                const std::vector<TraceRecord> reference = tracedRun(without, withoutStatus);
                if (withoutStatus != 0 || !samePresents(trace, reference))
                    fault = "keys that should change nothing changed the run (compare with " + describe(without) + ")";
            }
            if (!fault.empty()) {
                ++failures;
                std::printf("FAIL run %u: %s\n  tic-capture --hashes %s\n", run + b, fault.c_str(),
                            describe(scripts[b]).c_str());
            }
        }
    }
    std::printf("key fuzz: %u runs, %u compared with a run without their no-effect keys, %u failures\n", runs, reruns,
                failures);
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
