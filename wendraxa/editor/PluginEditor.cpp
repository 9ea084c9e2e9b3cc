#include "wendraxa/editor/PluginEditor.h"

#include "wendraxa/editor/EditorLayout.h"
#include "wendraxa/editor/EditorTexts.h"
#include "wendraxa/editor/Palette.h"
#include "wendraxa/editor/StatusLine.h"
#include "wendraxa/editor/TipTag.h"
#include "wendraxa/engine/PluginProcessor.h"

namespace
{
void hideFromKeyboard(juce::Component& component)
{
    component.setWantsKeyboardFocus(false);
    component.setMouseClickGrabsKeyboardFocus(false);
}
} // namespace

WendraxaEditor::WendraxaEditor(WendraxaProcessor& owner)
    : juce::AudioProcessorEditor(owner),
      processor(owner),
      spiral(owner),
      hoodButton("open", [this] { setHoodOpen(!hoodIsOpen()); }),
      undoButton("undo",
                 [this]
                 {
                     processor.undo();
                     repaint();
                 }),
      redoButton("redo",
                 [this]
                 {
                     processor.redo();
                     repaint();
                 }),
      settingsButton("settings", {}),
      helpButton("help", [this] { showHelpMenu(); })
{
    spiral.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    getProperties().set(wnd::theme::lookProperty(), std::clamp(processor.look.load(), 0, 2));
    hideFromKeyboard(*this);

    addAndMakeVisible(spiral);
    addAndMakeVisible(undoButton);
    addAndMakeVisible(redoButton);
    undoButton.enabledWhen = [this] { return !processor.undoList.empty(); };
    redoButton.enabledWhen = [this] { return !processor.redoList.empty(); };
    addAndMakeVisible(hoodButton);

    hoodComponents = {&undoButton, &redoButton, &helpButton};

    wnd::tips::tag(spiral, "spiral");
    addAndMakeVisible(settingsButton);
    addAndMakeVisible(helpButton);

    setHoodOpen(processor.hoodOpen.load());
    startTimerHz(30);
}

WendraxaEditor::~WendraxaEditor()
{
    stopTimer();
    // Menus hang on the top-level component, which a host keeps after the editor is gone.
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
}

bool WendraxaEditor::hoodIsOpen() const
{
    return processor.hoodOpen.load();
}

void WendraxaEditor::setHoodOpen(bool open)
{
    processor.hoodOpen.exchange(open);
    for (auto* component : hoodComponents)
        component->setVisible(open);

    hoodButton.icon = open ? "close" : "open";
    wnd::tips::tag(hoodButton, hoodButton.icon);
    hoodButton.repaint();

    setBounds(getX(), getY(), open ? wnd::layout::kFullWidth : wnd::layout::kFaceWidth, wnd::layout::kHeight);
    resized();
    repaint();
}

void WendraxaEditor::resized()
{
    namespace L = wnd::layout;
    spiral.setBounds(L::spiral);
    helpButton.setBounds(L::helpButton);
    undoButton.setBounds(L::undoButton);
    redoButton.setBounds(L::redoButton);
    hoodButton.setBounds(L::hoodButton);
    settingsButton.setBounds(L::settingsButton);
}

void WendraxaEditor::paint(juce::Graphics& g)
{
    namespace L = wnd::layout;
    using wnd::theme::kHint;
    using wnd::theme::kTitle;
    const auto& p = wnd::theme::palette(wnd::theme::lookOf(*this));
    const bool open = hoodIsOpen();

    g.setColour(p.background);
    g.fillRect(0, 0, L::kFaceWidth, L::kHeight);

    g.setColour(p.text);
    g.setFont(fonts->title);
    g.drawSingleLineText(kTitle, 260, 55, juce::Justification::horizontallyCentred);

    g.setColour(p.textDim);
    if (open)
    {
        g.setFont(fonts->hint);
        g.drawSingleLineText(kHint, 260, 594, juce::Justification::horizontallyCentred);
    }
    g.setFont(fonts->version);
    g.drawSingleLineText("v1.0", 20, 626);

    if (!open)
        return;

    g.setColour(p.panel);
    g.fillRect(L::kHoodX, 0, L::kFullWidth - L::kHoodX, L::kHeight);
    g.setColour(p.line);
    g.fillRect(L::kHoodX, 0, 1, L::kHeight);

    g.setColour(p.text);
    g.setFont(fonts->heading);
    g.drawSingleLineText("The conversation", L::kHoodTextX, 54);

    g.setColour(p.textDim);
    g.setFont(fonts->label);
    g.drawSingleLineText(statusText(), L::kHoodTextX, 84);

    g.setFont(fonts->caption);
    g.drawSingleLineText("TRANSFORMATIONS", L::kHoodTextX, 110);
    g.drawSingleLineText("VOICES", 1024, 110);

    const float dashes[] = {4.0f, 4.0f};
    g.setColour(p.lineStrong);
    g.drawDashedLine(juce::Line<float>(552.0f, 466.5f, 1168.0f, 466.5f), dashes, 2, 1.0f);
}

juce::String WendraxaEditor::statusText() const
{
    return wnd::ui::statusLine(wnd::ui::statusInputs(processor));
}

juce::String WendraxaEditor::areaTipAt(juce::Point<int> point) const
{
    if (!hoodIsOpen() || point.x < wnd::layout::kHoodTextX || point.x > wnd::layout::kHoodTextRight)
        return {};
    if (point.y >= 68 && point.y <= 91)
        return "status";
    if (point.y >= 376 && point.y <= 461)
        return "transcript";
    return {};
}

bool WendraxaEditor::repaintHoodBand(int y0, int y1)
{
    const auto band = juce::Rectangle<int>::leftTopRightBottom(wnd::layout::kHoodTextX, y0, getWidth(), y1)
                          .getIntersection(getLocalBounds());
    if (band.isEmpty())
        return false;
    repaint(band);
    return true;
}

void WendraxaEditor::timerCallback()
{
    spiral.repaint();
    undoButton.repaint();
    redoButton.repaint();

    if (const auto answers = processor.answerCount.load(std::memory_order_relaxed); answers != lastAnswer)
    {
        lastAnswer = answers;
        if (repaintHoodBand(wnd::layout::kTranscriptTop, wnd::layout::kTranscriptBottom))
            ++transcriptRepaints;
    }

    if (auto status = statusText(); status != lastStatus)
    {
        lastStatus = std::move(status);
        if (repaintHoodBand(wnd::layout::kStatusTop, wnd::layout::kStatusBottom))
            ++statusRepaints;
    }
}

void WendraxaEditor::showMenu(juce::PopupMenu menu, juce::Component* target, std::function<void(int)> answer)
{
    wnd::theme::lookOf(*this);
    menuLook.refresh();
    menu.setLookAndFeel(&menuLook);
    auto options = juce::PopupMenu::Options().withParentComponent(getTopLevelComponent());
    if (target != nullptr)
        options = options.withTargetComponent(target);
    ++openMenus;
    menu.showMenuAsync(options,
                       [editor = juce::Component::SafePointer<WendraxaEditor>(this), answer](int result)
                       {
                           if (editor == nullptr)
                               return;
                           --editor->openMenus;
                           answer(result);
                       });
}

juce::PopupMenu WendraxaEditor::helpMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, "Manual");
    return menu;
}

void WendraxaEditor::showHelpMenu()
{
    showMenu(helpMenu(), &helpButton, [this](int result) { helpMenuResult(result); });
}

void WendraxaEditor::helpMenuResult(int result)
{
    if (result == 1)
        openManual();
}
