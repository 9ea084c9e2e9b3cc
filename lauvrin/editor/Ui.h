#pragma once

#include "lauvrin/editor/Theme.h"

class LauvrinProcessor;

namespace lauvrin::ui
{
// What every widget of the window paints with: the processor (for its look index, and the rack
// for the rows) and the shared looks. Each owner holds one and declares it before its widgets.
struct Ui
{
    explicit Ui (LauvrinProcessor& p) : processor (p) {}

    // The current look, read afresh at every call.
    const theme::Theme& look() const noexcept;

    LauvrinProcessor& processor;
    juce::SharedResourcePointer<theme::Themes> themes;
};
} // namespace lauvrin::ui
