#include "core/state.h"
#include "effects/ripple/ripple.h"

void scrollWaveHistory() {
    // From the far end inward, so nothing is overwritten before it moved.
    int16_t* const h = state.WaveHistory;
    for (int i = static_cast<int>(kWaveHistoryEntries) - 1 - kWaveFeed; i >= 0; --i) h[i + kWaveFeed] = h[i];
}

void feedWaveHistory() {
    // The newest value lands in entry 0.
    for (int k = 0; k < kWaveFeed; ++k) {
        const uint32_t phase = static_cast<uint32_t>(state.wavePhase) + static_cast<uint32_t>(k);
        state.WaveHistory[kWaveFeed - 1 - k] = phase <= kWaveTrainEnd ? state.DampedWaveTable[phase] : int16_t{0};
    }
}

bool stepRipples() {
    scrollWaveHistory();
    feedWaveHistory();
    state.wavePhase = static_cast<uint16_t>(state.wavePhase + kWaveFeed);
    if (state.wavePhase >= kWavePhaseWrap) {
        state.wavePhase = 0;
        state.rippleLaps = static_cast<uint16_t>(state.rippleLaps + 1);
    }
    return state.rippleLaps >= kRippleSceneLaps;
}
