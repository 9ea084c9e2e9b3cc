#pragma once

#include "sollweir/Controls.h"
#include "sollweir/Theme.h"
#include "sollweir/TideView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class SollweirProcessor;

// The Sollweir window: a fixed 520 x 700 sheet printed like a two-colour risograph on cream paper,
// with the title, the tide view, the preset strip, six knobs, the help button and the footer.
class SollweirEditor final : public juce::AudioProcessorEditor
{
public:
    explicit SollweirEditor (SollweirProcessor& processor);
    ~SollweirEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void showPresetMenu();
    void savePreset();
    void showHelpMenu();
    void openManual();

    // The menus as they would be shown now (the preset menu with the user names it was built on).
    juce::PopupMenu buildPresetMenu (juce::StringArray& userNames);
    static juce::PopupMenu buildHelpMenu();
    void handlePresetMenuResult (int result, const juce::StringArray& userNames);
    // The save dialog's answer: writes the preset next to the chosen file, by its cleaned name.
    void writePresetFor (const juce::File& chosen);

    // Tests answer file dialogs in place of a desktop: title, proposed file, pattern -> chosen file.
    using DialogStandIn = std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)>;
    static void setDialogForTesting (DialogStandIn standIn);

    static constexpr const char* manualFileName = "Sollweir 1.1 Manual.pdf";

private:
    SollweirProcessor& processor;
    juce::SharedResourcePointer<slw::theme::Riso> theme;
    slw::ui::Look look { *theme };
    TideView tide;
    slw::ui::PresetStrip presetStrip;
    slw::ui::Knob rate, damp, depth, lpg, mix, volume;
    slw::ui::Help help { *theme };
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SollweirEditor)
};
