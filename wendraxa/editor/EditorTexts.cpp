/*
 * Defines the window's shared texts and colour; characters outside ASCII are spelled as UTF-8 byte
 * escapes.
 */
#include "wendraxa/editor/EditorTexts.h"

namespace wnd::theme
{
const juce::String kTitle("Wendraxa");
const juce::String kHint(juce::CharPointer_UTF8("play, then pause \xe2\x80\x94 it talks back"));
const juce::String kDot(juce::CharPointer_UTF8(" \xc2\xb7 "));
const juce::Colour kFrost(0xff9fc3d6);
} // namespace wnd::theme
