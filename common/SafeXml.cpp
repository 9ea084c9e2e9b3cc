#include "common/SafeXml.h"

#include <sys/stat.h>

namespace cskl
{
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxXmlBytes || text.containsIgnoreCase ("<!DOCTYPE"))
        return nullptr;
    // JUCE takes a document cut off inside its root's start tag ("<Root a=\"1\"") as a whole
    // empty element, so a truncated state or preset would read as "everything at its default".
    // Every complete document ends with '>'.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;
    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maxXmlBytes)
        return nullptr;
    return parseXmlSafely (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
        || (size_t) info.st_size > maxXmlBytes)
        return nullptr;
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() > maxXmlBytes)
        return nullptr;
    return parseXmlSafely (block.getData(), block.getSize());
}

bool tagNameIs (const juce::XmlElement& element, const juce::String& name)
{
    return element.getTagName().equalsIgnoreCase (name);
}
} // namespace cskl
