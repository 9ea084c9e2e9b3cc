/*
 * Routes copy and paste through replaceable functions, falling back to JUCE's system clipboard
 * when none is set.
 */
#include "common/ClipboardText.h"

#include "common/SafeXml.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cskl::clipboard
{

namespace
{
struct Seam
{
    juce::CriticalSection lock;
    Reader reader;
    Writer writer;
};

Seam& seam()
{
    static Seam instance;
    return instance;
}
} // namespace

void copy(const juce::String& text)
{
    // Copied out under the lock and called after it is released, so a slow writer holds up no
    // other thread.
    Writer writer;
    {
        const juce::ScopedLock scope(seam().lock);
        writer = seam().writer;
    }
    if (writer)
        writer(text);
    else
        juce::SystemClipboard::copyTextToClipboard(text);
}

juce::String paste()
{
    Reader reader;
    {
        const juce::ScopedLock scope(seam().lock);
        reader = seam().reader;
    }
    const auto text = reader ? reader() : juce::SystemClipboard::getTextFromClipboard();
    // The cap counts UTF-8 bytes, not characters; text of exactly maxXmlBytes still passes.
    return text.getNumBytesAsUTF8() > cskl::maxXmlBytes ? juce::String() : text;
}

void setForTesting(Reader reader, Writer writer)
{
    // One lock covers both, so no call sees a half-made swap.
    const juce::ScopedLock scope(seam().lock);
    seam().reader = std::move(reader);
    seam().writer = std::move(writer);
}

} // namespace cskl::clipboard
