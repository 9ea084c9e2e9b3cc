// The manual: written once to the private temporary folder, opened by the system's viewer, or
// offered through a save dialog when that is not possible (common/ManualDelivery).
#include "trevassa/EditorManual.h"

#include "tapedeck/widgets/VersionText.h"
#include "trevassa/PluginEditor.h"

#include "BinaryData.h"

juce::String manualFileName()
{
    return "Trevassa-" + versionText + "-Manual.pdf";
}

std::pair<const char*, int> embeddedManual()
{
    return cskl::findEmbeddedPdf (BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                  BinaryData::getNamedResourceOriginalFilename, BinaryData::getNamedResource);
}

void TrevassaEditor::openManual()
{
    const auto [data, size] = embeddedManual();
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void TrevassaEditor::deliverManual (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        presetDialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }
    cskl::deliverManual (data, size, manualFileName(), "Save the Trevassa manual", fileChooser);
}
