#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace plntest
{

// A state blob as the framework wraps it: "VC2!", the stored length (little-endian), the text
// and a zero byte. storedLength < 0 means "the length of the text".
inline juce::MemoryBlock wrapState(const juce::String& xmlText, std::int64_t storedLength = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    const auto length = static_cast<std::int64_t>(xmlText.getNumBytesAsUTF8());
    out.writeInt(static_cast<int>(storedLength < 0 ? length : storedLength));
    out.write(xmlText.toRawUTF8(), static_cast<size_t>(length));
    out.writeByte(0);
    out.flush();
    return block;
}

inline juce::String stateText(const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8,
                                  static_cast<int>(blob.getSize()) - 9);
}

} // namespace plntest
