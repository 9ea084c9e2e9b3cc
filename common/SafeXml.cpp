#include "common/SafeXml.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace cskl
{
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxXmlBytes || text.containsIgnoreCase ("<!DOCTYPE"))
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

std::unique_ptr<juce::XmlElement> parseStateBlobSafely (const void* data, int size)
{
    if (data == nullptr || size < 9)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return nullptr;
    const auto stored = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (stored <= 0)
        return nullptr;
    const auto length = std::min (stored, size - 8);
    // The wrapper's text ends with a zero byte that is not part of the document.
    size_t textLength = 0;
    while (textLength < (size_t) length && bytes[8 + textLength] != 0)
        ++textLength;
    return parseXmlSafely (bytes + 8, textLength);
}

bool tagNameIs (const juce::XmlElement& element, const juce::String& name)
{
    return element.getTagName().equalsIgnoreCase (name);
}
} // namespace cskl
