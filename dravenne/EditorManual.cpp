// The manual: written to the private temporary folder and opened by the system's viewer, or
// offered through a save dialog when that is not possible (common/ManualDelivery).
#include "common/ManualDelivery.h"
#include "dravenne/PluginEditor.h"

#include "BinaryData.h"

juce::String DravenneEditor::manualFileName()
{
    return "Dravenne-v1.1-Manual.pdf";
}

void DravenneEditor::openManual()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("DravenneManual_pdf", size);
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void DravenneEditor::deliverManual (const void* data, size_t size)
{
    // A missing or empty manual would hand the viewer an empty file: say so instead.
    if (data == nullptr || size == 0)
    {
        dialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }
    cskl::deliverManual (data, size, manualFileName(), "Save the Dravenne manual", manualChooser);
}
