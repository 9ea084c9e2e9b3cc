/*
 * Shows eight modules as a row of plates in chain order and lets the user drag one to another
 * slot. An order array maps slot to module. refresh follows the order and the swapping pair the
 * processor reports, until a drag takes over: dragStart settles shown as the starting order,
 * dragMove derives working from it, and drop encodes working into the "order" parameter.
 */
#include "pellonar/editor/ChainList.h"

#include "pellonar/editor/HeardSound.h"
#include "pellonar/engine/ChainOrder.h"
#include "pellonar/processor/PluginProcessor.h"

namespace pln::ui
{
using namespace pln::theme;

namespace
{
std::array<int, 8> decoded (int code)
{
    std::array<int, 8> order {};
    pln::law::decodeOrder (code, order);
    return order;
}

// Left edge of slot i: 6 for slot 0, 282 for slot 3. paint also passes 8, the right edge of the
// last slot.
float slotX (int i)
{
    return 92.0f * (float) i + 6.0f;
}
} // namespace

ChainList::ChainList (const Riso& riso, PellonarProcessor& p) : theme (riso), processor (p)
{
    for (int m = 0; m < 8; ++m)
    {
        auto row = std::make_unique<ModuleRow> (theme, processor, m);
        row->onDragStart = [this] (ModuleRow& r) { dragStart (r); };
        row->onDragMove = [this] (ModuleRow& r) { dragMove (r); };
        row->onDrop = [this] (ModuleRow& r) { drop (r); };
        row->onMenu = [this] (ModuleRow& r)
        {
            if (onModuleMenu)
                onModuleMenu (r.module);
        };
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
    shown = decoded (pln::law::defaultOrder());
    working = shown;
    refresh();
}

void ChainList::resized()
{
    place (shown, -1, false);
}

// The module given as skip keeps its bounds, so a plate in hand stays under the pointer, but its
// position number is still updated.
void ChainList::place (const std::array<int, 8>& order, int skip, bool animate)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    for (int i = 0; i < 8; ++i)
    {
        auto& r = row (order[(size_t) i]);
        r.position = i + 1;
        if (order[(size_t) i] == skip)
            continue;
        const juce::Rectangle<int> target { 6 + 92 * i, 0, 92, getHeight() };
        if (animate && (showingForTesting || isShowing()) && r.getBounds() != target)
            animator.animateComponent (&r, target, 1.0f, 500, false, 0.4, 0.4);
        else
            r.setBounds (target);
    }
}

void ChainList::refresh()
{
    // During a drag the pointer decides the layout; placing the heard order here would pull the
    // plates back.
    if (dragged >= 0)
        return;

    float weights[8] = {};
    const int heardCode = processor.heardSettings (weights).order;
    const int swap = processor.engine.readout.swapIndex.load (std::memory_order_relaxed);
    const int rawCode = juce::roundToInt (processor.getParameter ("order"));

    if (heardCode != lastHeardCode || swap != lastSwap)
    {
        // The morph gliding between two orders glides the plates; a new order (a drop, the menu,
        // a preset, undo) puts them there at once.
        const bool animate = heardCode == lastHeardCode || rawCode == lastRawCode;
        lastRawCode = rawCode;
        lastHeardCode = heardCode;
        lastSwap = swap;
        shown = decoded (heardCode);
        // swap is the left slot of the pair, so 6 is the highest value with a right neighbour: 2
        // exchanges slots 2 and 3.
        if (swap >= 0 && swap <= 6)
            std::swap (shown[(size_t) swap], shown[(size_t) swap + 1]);
        place (shown, -1, animate);

        for (auto& r : rows)
            r->swapped = false;
        if (swap >= 0 && swap <= 6)
        {
            row (shown[(size_t) swap]).swapped = true;
            row (shown[(size_t) swap + 1]).swapped = true;
        }
        repaint();
    }

    for (auto& r : rows)
    {
        const float target = r->soundLevel();
        const bool flipped = processor.engine.readout.flipped[r->module].load (std::memory_order_relaxed);
        if (flipped)
            r->fading = true;
        // After a flip the level moves at most 0.1 per refresh, so 1 to 0 takes about ten;
        // otherwise a change of up to 1.67 lands at once. fading keeps the slow step until the
        // target is reached, even once flipped is off.
        const float limit = (flipped || r->fading) ? 0.1f : 1.6666667f;
        const float current = r->shownOn >= 0.0f ? r->shownOn : target;
        r->shownOn = current + std::clamp (target - current, -limit, limit);
        if (! flipped && r->shownOn == target)
            r->fading = false;
        r->repaint();
    }
}

void ChainList::dragStart (ModuleRow& r)
{
    // shown may hold a swapped pair. The drag starts from the order without it, or drop would
    // write that swap into the parameter.
    if (lastSwap >= 0)
    {
        shown = decoded (lastHeardCode);
        lastSwap = -1;
        place (shown, r.module, false);
    }
    dragged = r.module;
    working = shown;
}

void ChainList::dragMove (ModuleRow& r)
{
    int x = r.dragPoint.x - r.downPoint.x;
    x = x < 6 ? 6 : std::min (x, getWidth() - 98);
    r.setBounds (x, 0, r.getWidth(), r.getHeight());
    // The slot changes half a slot away from rest: from slot 0 (x = 6), x = 51 gives 91 / 92,
    // still 0, and x = 52 gives 1.
    const int p = std::min ((int) std::floor ((float) (x + 40) / 92.0f), 7);

    std::array<int, 8> order {};
    int next = 0;
    // The other modules keep their order from shown and leave slot p free: with 0 to 7 in shown,
    // module 2 dragged to p = 4 gives 0 1 3 4 2 5 6 7.
    for (int m : shown)
        if (m != dragged)
        {
            if (next == p)
                ++next;
            order[(size_t) next++] = m;
        }
    order[(size_t) p] = dragged;
    working = order;
    place (working, dragged, false);
    r.position = p + 1;
    repaint();
}

void ChainList::drop (ModuleRow&)
{
    const int code = pln::law::encodeOrder (working);
    dragged = -1;
    processor.setParameter ("order", (float) code);
    shown = working;
    // Noted as already heard, so this order code coming back from the processor does not count as
    // a change in refresh.
    lastHeardCode = code;
    place (shown, -1, false);
    repaint();
}

void ChainList::paint (juce::Graphics& g)
{
    const auto& order = dragged >= 0 ? working : shown;
    for (int i = 0; i <= 8; ++i)
    {
        g.setColour (desk::hair);
        g.fillRect (juce::Rectangle<float> (slotX (i) - 0.5f, 50.0f, 1.0f, 258.0f));
    }

    for (int i = 0; i <= 8; ++i)
    {
        const float x = slotX (i);
        juce::Path arrow;
        // The outer edges 0 and 8 have a plate on one side only; the range check keeps both order
        // lookups inside the array.
        const bool swapArrow = i >= 1 && i <= 7 && dragged < 0 && row (order[(size_t) i - 1]).swapped && row (order[(size_t) i]).swapped;
        if (swapArrow)
        {
            arrow.startNewSubPath (x - 4.0f, 23.5f);
            arrow.lineTo (x + 4.0f, 23.5f);
            arrow.startNewSubPath (x - 1.6f, 21.0f);
            arrow.lineTo (x - 4.1f, 23.5f);
            arrow.lineTo (x - 1.6f, 26.0f);
            arrow.startNewSubPath (x + 1.6f, 21.0f);
            arrow.lineTo (x + 4.1f, 23.5f);
            arrow.lineTo (x + 1.6f, 26.0f);
            g.setColour (desk::red);
        }
        else
        {
            arrow.startNewSubPath (x - 4.2f, 23.5f);
            arrow.lineTo (x + 3.6f, 23.5f);
            arrow.startNewSubPath (x + 0.8f, 20.7f);
            arrow.lineTo (x + 3.8f, 23.5f);
            arrow.lineTo (x + 0.8f, 26.3f);
            g.setColour (desk::ink3);
        }
        g.strokePath (arrow, juce::PathStrokeType (swapArrow ? 1.3f : 1.2f, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    if (dragged >= 0)
    {
        for (int i = 0; i < 8; ++i)
            if (working[(size_t) i] == dragged)
            {
                juce::Path ghost;
                ghost.addRoundedRectangle (juce::Rectangle<float> (92.0f * (float) i + 14.0f, 7.0f, 76.0f, 300.0f), 5.0f);
                juce::Path dashed;
                const float dashes[] { 5.0f, 4.0f };
                // createDashedStroke returns the outline of the dashes, so the result is filled,
                // not stroked.
                juce::PathStrokeType (1.4f).createDashedStroke (dashed, ghost, dashes, 2);
                g.setColour (desk::lamp (dragged));
                g.fillPath (dashed);
            }
    }
}
} // namespace pln::ui
