// tic-x11-pacing: the demo on the SDL backend, as tic-demo plays it, with a
// log of every present's tick count. At the end it prints, per scene of the
// sequence, how many presents returned exactly their minimum tick count, the
// tick histogram, and the CPU time of the run.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sequence/scene_table.h"
#include "host/host.h"

namespace {

constexpr int kStages = kFinalFadeScene + 1;  // indexed by currentScene
constexpr int kHistogram = 9;  // 1..8 ticks, then "more"

struct SceneLog {
    uint32_t presents;
    uint32_t atMinimum;
    uint32_t ticks;
    uint32_t histogram[kHistogram + 1];
    double firstSeconds, lastSeconds;
};
SceneLog scenes[kStages];
std::chrono::steady_clock::time_point started;

uint8_t minimumFor(uint8_t scene) {
    for (int i = 0; i < kSceneCount; ++i)
        if (kScenes[i]->number == scene) return kScenes[i]->minimumTicks;
    return 1;  // the fade presents with 1
}

void logPresent(uint16_t ticks) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    SceneLog& log = scenes[currentScene < kStages ? currentScene : 0];
    if (log.presents == 0) log.firstSeconds = now;
    log.lastSeconds = now;
    ++log.presents;
    log.ticks += ticks;
    if (ticks == minimumFor(currentScene)) ++log.atMinimum;
    ++log.histogram[ticks < kHistogram ? ticks : kHistogram];
    static uint32_t total = 0;
    if (++total % 250 == 0)
        std::fprintf(stderr, "%.1f s: present %u, scene %u\n", now, total, static_cast<unsigned>(currentScene));
}

void report() {
    std::printf("scene min  presents  at-min   share  ticks  seconds   histogram 1..8,9+\n");
    for (int scene = 1; scene < kStages; ++scene) {
        const SceneLog& log = scenes[scene];
        if (log.presents == 0) continue;
        const unsigned minimum = minimumFor(static_cast<uint8_t>(scene));
        std::printf("%5d %3u  %8u  %6u  %5.1f%%  %5u  %7.2f  ", scene, minimum, log.presents, log.atMinimum,
                    100.0 * log.atMinimum / log.presents, log.ticks, log.lastSeconds - log.firstSeconds);
        for (int t = 1; t <= kHistogram; ++t) std::printf(" %u", log.histogram[t]);
        std::printf("\n");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double user = seconds(usage.ru_utime);
    const double system = seconds(usage.ru_stime);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("wall %.2f s, CPU %.2f s (user %.2f, system %.2f)\n", wall, user + system, user, system);
    std::fflush(stdout);
}

}  // namespace

int main() {
    started = std::chrono::steady_clock::now();
    presentObserver = logPresent;
    std::atexit(report);  // the process ends through exit() in quitProgram
    runDemo();
}
