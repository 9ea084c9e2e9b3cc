// The manual: the build typesets it and embeds it; the shared delivery copies it privately and
// opens it, or offers it through a save dialog.
#include "pellonar/editor/PluginEditor.h"

#include "common/ManualDelivery.h"

#include "BinaryData.h"

juce::String PellonarEditor::manualFileName()
{
    return "Pellonar 1.0 Manual.pdf";
}

std::pair<const char*, int> PellonarEditor::embeddedManual()
{
    return cskl::findEmbeddedPdf (BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                  BinaryData::getNamedResourceOriginalFilename, BinaryData::getNamedResource);
}

void PellonarEditor::openManual()
{
    const auto [data, size] = embeddedManual();
    if (data != nullptr && size > 0)
        cskl::deliverManual (data, (size_t) size, manualFileName(), "Save the Pellonar manual", chooser);
}
