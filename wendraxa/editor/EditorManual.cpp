// The manual: the build typesets it and embeds it; the shared delivery copies it privately and
// opens it, or offers it through a save dialog.
#include "wendraxa/editor/PluginEditor.h"

#include "common/ManualDelivery.h"

#include <BinaryData.h>

const juce::String& WendraxaEditor::manualFileName()
{
    static const juce::String name("Wendraxa Manual.pdf");
    return name;
}

std::pair<const char*, int> WendraxaEditor::embeddedManual()
{
    return cskl::findEmbeddedPdf(BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                 BinaryData::getNamedResourceOriginalFilename, BinaryData::getNamedResource);
}

void WendraxaEditor::openManual()
{
    const auto [data, size] = embeddedManual();
    if (data != nullptr && size > 0)
        cskl::deliverManual(data, static_cast<size_t>(size), manualFileName(), "Save the manual", manualChooser);
}
