/*
 * Changes what is heard by handing over between three chains, or by gliding the ones that play.
 * switchTo loads a patch on a free chain while the old one rings out; applyMutation moves only
 * targets and glide speed, which the chains follow as they run.
 */
#include "lauvrin/engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace mqe
{
void Engine::switchTo(const Patch& patch, float fade, float tail)
{
    int currentChain = -1, freeChain = -1;
    for (int c = 0; c < kChains; ++c)
    {
        Chain& chain = chains[c];
        if (chain.state == Chain::playing)
            currentChain = c; // the last playing one wins
        else if (chain.state == Chain::tail)
            chain.fadeOut(); // at most one tail rings at a time
        else if (chain.state == Chain::idle && freeChain < 0)
            freeChain = c;
    }
    if (freeChain < 0)
    {
        // With no idle chain, take chain 0, or chain 1 if 0 is the one playing. The playing chain
        // is thus spared for its tail, and the other is silenced without a fade.
        freeChain = currentChain == 0 ? 1 : 0;
        chains[freeChain].stop();
    }
    // A tail of 2 s at 48 kHz is 96000 samples; a negative one counts as 0.
    if (currentChain >= 0 && currentChain != freeChain)
        chains[currentChain].enterTail(fade, static_cast<int>(std::max(0.0, tail * sampleRate)));
    chains[freeChain].load(patch, fade);
}

bool Engine::hasIdleChain() const noexcept
{
    return std::any_of(std::begin(chains), std::end(chains), [](const Chain& c) { return c.state == Chain::idle; });
}

bool Engine::allIdle() const noexcept
{
    return std::all_of(std::begin(chains), std::end(chains), [](const Chain& c) { return c.state == Chain::idle; });
}

void Engine::applyMutation(const Patch& patch, float glide) noexcept
{
    // A third of the glide is the time constant, so about 95 % of the way (1 - e^-3) is covered
    // when it ends. The floor of 3 ms covers a glide of 0.
    const float coef = static_cast<float>(1.0 - std::exp(-32.0 / (std::max(glide / 3.0, 0.003) * sampleRate)));
    for (Chain& chain : chains)
    {
        if (chain.state != Chain::playing)
            continue;
        chain.valueCoef = coef;
        // Slots beyond the shorter of the two lists keep their targets.
        const int slots = std::min(patch.count, chain.count);
        for (int i = 0; i < slots; ++i)
        {
            std::copy(std::begin(patch.slots[i].value), std::end(patch.slots[i].value), chain.target[i]);
            chain.gainTarget[i] = patch.slots[i].silent ? 0.0f : 1.0f;
        }
    }
}
} // namespace mqe
