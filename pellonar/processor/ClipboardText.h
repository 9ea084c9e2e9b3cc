#pragma once

#include "common/ClipboardText.h"

// Pellonar's editor reaches the shared clipboard seam under its older name.
namespace pln
{
namespace clipboard = cskl::clipboard;
}
