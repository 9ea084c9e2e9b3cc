#pragma once

#include "lauvrin/engine/Chain.h"

namespace mqe
{
// Three chains, so a new rack can start on a fresh chain while the old one fades its input, rings
// for a tail time and then fades out. Its owner stores the rate, prepares the chains, runs them and
// stops them all when a patch must sound without any fade.
class Engine
{
public:
    static constexpr int kChains = 3;

    // Starts the patch on a free chain (fading its output in over `fade` seconds) and sends the
    // playing chain into its tail of `tail` seconds; an older tail is cut to its 30 ms fade.
    void switchTo(const Patch& patch, float fade, float tail);

    // Glides the playing chains to the patch's values and audibility; types stay as they are.
    void applyMutation(const Patch& patch, float glide) noexcept;

    // Whether a chain is idle, so that switchTo need not stop one at once. With none idle, one
    // of them is fading out and is idle within 30 ms.
    bool hasIdleChain() const noexcept;
    // Whether every chain is idle: nothing sounds.
    bool allIdle() const noexcept;

    Chain chains[kChains];
    double sampleRate = 48000.0;
};
} // namespace mqe
