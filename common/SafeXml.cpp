#include "common/SafeXml.h"

#include <cstring>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace cskl
{
namespace
{
// Whether elements nest deeper than limit, counted over the tags before the parser sees them.
// Comments, CDATA, declarations and processing instructions do not nest; quoted attribute values
// may hold '>'. Malformed text only needs to be counted conservatively: the parser refuses it.
bool nestsDeeperThan (const char* text, size_t size, int limit)
{
    const auto skipPast = [text, size] (size_t from, const char* end)
    {
        const size_t length = std::strlen (end);
        for (size_t i = from; i + length <= size; ++i)
            if (std::memcmp (text + i, end, length) == 0)
                return i + length;
        return size;
    };

    int depth = 0;
    size_t i = 0;
    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (i + 1 >= size)
            break;
        const char next = text[i + 1];
        if (next == '/')
        {
            --depth;
            i = skipPast (i, ">");
        }
        else if (next == '?')
            i = skipPast (i, "?>");
        else if (size - i >= 4 && std::memcmp (text + i, "<!--", 4) == 0)
            i = skipPast (i + 4, "-->");
        else if (size - i >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0)
            i = skipPast (i + 9, "]]>");
        else if (next == '!')
            i = skipPast (i, ">");
        else
        {
            // A start tag: to its '>' outside quotes; "/>" closes it at once.
            char quote = 0;
            size_t j = i + 1;
            for (; j < size; ++j)
            {
                if (quote != 0)
                {
                    if (text[j] == quote)
                        quote = 0;
                }
                else if (text[j] == '"' || text[j] == '\'')
                    quote = text[j];
                else if (text[j] == '>')
                    break;
            }
            if (j >= size || text[j - 1] != '/')
                if (++depth > limit)
                    return true;
            i = j + 1;
        }
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > maxXmlBytes || text.containsIgnoreCase ("<!DOCTYPE"))
        return nullptr;
    if (nestsDeeperThan (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxXmlDepth))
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
