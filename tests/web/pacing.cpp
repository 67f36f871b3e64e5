// tic-web-pacing: the demo on the web backend, as the page plays it, with a
// log of every present's tick count. At the end it prints, per scene of the
// sequence (the final fade counted as one), how many presents returned exactly their minimum tick count, the
// milliseconds a present took on average, the demo's speed (ticks of 16 ms
// counted against the real time taken) and the tick histogram. The browser
// does not tell a page its CPU time; the driver (pacing.mjs) adds the page's
// own task time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "platform/web/web_internal.h"
#include "sequence/scene_table.h"

namespace {

constexpr int kStages = kFinalFadeScene + 1;  // indexed by currentScene
constexpr int kHistogram = 9;                 // 1..8 ticks, then "more"

struct SceneLog {
    uint32_t presents;
    uint32_t atMinimum;
    uint32_t ticks;
    uint32_t firstTicks;  // measured before the scene's first present ended
    uint32_t histogram[kHistogram + 1];
    double firstSeconds, lastSeconds;
};
SceneLog scenes[kStages];
std::chrono::steady_clock::time_point started;

double secondsNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }

uint8_t minimumFor(uint8_t scene) {
    for (int i = 0; i < kSceneCount; ++i)
        if (kScenes[i]->number == scene) return kScenes[i]->minimumTicks;
    return 1;  // the fade presents with 1
}

void logPresent(uint16_t ticks) {
    SceneLog& log = scenes[currentScene < kStages ? currentScene : 0];
    const double now = secondsNow();
    if (log.presents == 0) log.firstSeconds = now, log.firstTicks = ticks;
    log.lastSeconds = now;
    ++log.presents;
    log.ticks += ticks;
    if (ticks == minimumFor(currentScene)) ++log.atMinimum;
    ++log.histogram[ticks < kHistogram ? ticks : kHistogram];
}

void report() {
    std::printf("scene min  presents  at-min   share  ticks  seconds  ms/present  speed   histogram 1..8,9+\n");
    for (int scene = 1; scene < kStages; ++scene) {
        const SceneLog& log = scenes[scene];
        if (log.presents < 2) continue;
        const double seconds = log.lastSeconds - log.firstSeconds;
        // Between the first and the last present lie presents - 1 waits.
        const double msPerPresent = 1000.0 * seconds / (log.presents - 1);
        const double demoSeconds = (log.ticks - log.firstTicks) * kTickMilliseconds / 1000.0;
        std::printf("%5d %3u  %8u  %6u  %5.1f%%  %5u  %7.2f  %10.2f  %4.2f  ", scene,
                    static_cast<unsigned>(minimumFor(static_cast<uint8_t>(scene))), log.presents, log.atMinimum,
                    100.0 * log.atMinimum / log.presents, log.ticks, seconds, msPerPresent,
                    seconds > 0 ? demoSeconds / seconds : 0.0);
        for (int t = 1; t <= kHistogram; ++t) std::printf(" %u", log.histogram[t]);
        std::printf("\n");
    }
    std::printf("wall %.2f s\n", secondsNow());
    std::fflush(stdout);
}

}  // namespace

int main() {
    started = std::chrono::steady_clock::now();
    presentObserver = logPresent;
    std::atexit(report);  // the web backend ends the process through exit()
    runDemo();
}
