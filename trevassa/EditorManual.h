#pragma once

#include "common/ManualDelivery.h"

#include <juce_core/juce_core.h>

#include <utility>

// How the editor delivers its manual: the shared delivery of common/ManualDelivery.h with
// Trevassa's file name and embedded PDF.

// The name of the manual's copy, such as "Trevassa-v1.1.0-Manual.pdf".
juce::String manualFileName();

// The embedded manual: the first resource whose source file name ends in ".pdf"; null and 0
// when the build has none.
std::pair<const char*, int> embeddedManual();

using cskl::ManualSaveDialogStandIn;
using cskl::setManualSaveDialogForTesting;
