#include "common/ShownParameterAttachment.h"

#include "common/ShownParameterValue.h"

namespace cskl
{
// The framework hands over the value it was told, which may be NaN; the parameter is read again instead.
ShownParameterAttachment::ShownParameterAttachment (juce::RangedAudioParameter& parameter,
                                                    std::function<void (float)> parameterChanged, juce::UndoManager* undoManager)
    : attachment (
        parameter,
        [&parameter, changed = std::move (parameterChanged)] (float)
        {
            if (changed != nullptr)
                changed (shownPlainValue (parameter));
        },
        undoManager)
{
}
} // namespace cskl
