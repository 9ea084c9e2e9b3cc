#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

// How an editor delivers its embedded manual: a private temporary copy handed to the system's
// viewer, or, when nothing could open it, a save dialog that offers the manual instead.
namespace cskl
{
// The first resource of a product's embedded table whose source file name ends in ".pdf"; null
// and 0 when there is none. The arguments are the product's own resource table functions.
std::pair<const char*, int> findEmbeddedPdf (const char* const* names, int count,
                                            const char* (*originalFileName) (const char*),
                                            const char* (*namedResource) (const char*, int&));

// Writes the copy `fileName` to the private temporary folder unless a copy with exactly these
// bytes is there already (a regular, non-executable file; anything else is written over by a
// rename, never followed), and opens it. When that fails a save dialog titled `dialogTitle`
// proposes the same name in the Documents folder; the chooser lives in `chooser` (replacing any
// earlier one) and the chosen file receives the bytes and is opened.
void deliverManual (const void* data, size_t size, const juce::String& fileName, const juce::String& dialogTitle,
                    std::unique_ptr<juce::FileChooser>& chooser);

// A real save dialog needs a desktop window. Tests answer it in its place: the stand-in gets the
// dialog's title, proposed file and file pattern and returns the chosen file (none to cancel).
using ManualSaveDialogStandIn = std::function<juce::File (const juce::String& title, const juce::File& proposed,
                                                          const juce::String& pattern)>;
void setManualSaveDialogForTesting (ManualSaveDialogStandIn standIn);
} // namespace cskl
