/*
 * Resolves the processor's look index, loaded at each call, to its theme.
 */
#include "lauvrin/editor/Ui.h"

#include "lauvrin/processor/PluginProcessor.h"

namespace lauvrin::ui
{
const theme::Theme& Ui::look() const noexcept
{
    return (*themes)[processor.look.load()];
}
} // namespace lauvrin::ui
