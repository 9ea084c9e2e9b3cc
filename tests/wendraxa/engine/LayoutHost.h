#pragma once

#include "wendraxa/engine/ParameterLayout.h"

#include "support/ProcessorShell.h"

namespace wnd::test
{

// The smallest processor that can own a parameter tree, so the layout is tested as a host sees it.
struct LayoutHost final : cskl::test::ProcessorShell
{
    LayoutHost() : tree(*this, nullptr, "WendraxaParams", wnd::createParameterLayout()) {}

    juce::RangedAudioParameter& parameter(const char* id)
    {
        auto* p = tree.getParameter(id);
        jassert(p != nullptr);
        return *p;
    }

    void setPlain(const char* id, float plain)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    juce::AudioProcessorValueTreeState tree;
};

} // namespace wnd::test
