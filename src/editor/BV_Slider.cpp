/*
 * Ties one MidiParam to the mouse, a right-click menu and a caption. Mouse and typed input go to
 * the parameter inside a gesture; news comes back through change messages, which run refresh(),
 * and through the attachment, which repaints. All handlers work on the current param, which is
 * never null after construction, and on ownsGesture, which pairs begin and end of a gesture.
 * Before param is replaced, the old one must have its gesture ended, its listener removed and its
 * attachment dropped, in that order.
 */
#include "editor/BV_Slider.h"

#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/ParameterEditor.h"
#include "editor/QuantisationMenus.h"
#include "editor/SettingsWindow.h"
#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "params/ObjectWithParamArray.h"

#include <utility>

// Construction, mouse, menu and caption of the slider; its painting is in
// BV_SliderPaint.cpp.

namespace
{
    // Orange and green tell a learning parameter with mappings from one without. The two blues are
    // set with a radius of 0, so they add no visible halo.
    const juce::Colour learningMappedColour { 0xffffa500 }, learningUnmappedColour { 0xff008000 },
                       restingGlowColour { 0xff0000ff }, initialGlowColour { 0xffadd8e6 };
    constexpr float learnGlowRadius = 3.0f;
    constexpr float fineDragDivisor = 10.0f;
    constexpr int minimumHeight = 14, knobCaptionHeight = 12;

    // A height of 20 makes a bar from a width of 30 on. Where neither test holds, the slider is a
    // knob.
    bool isBarShape (int w, int h)    { return (float) w >= 1.5f * (float) h; }
    bool isColumnShape (int w, int h) { return (float) h >= 1.5f * (float) w; }

    // The menu takes ownership of the drawable it is given, so each call makes a fresh copy.
    // Without a default style sheet the result is null and the row has no icon.
    std::unique_ptr<juce::Drawable> skinIcon (int index)
    {
        if (auto* skin = StyleSheet::getDefault())
            return skin->getIcon (index).createCopy();
        return {};
    }

    /** The text the typed-value field opens with: a ratio's n of n:1, as it
        is typed, else the raw value. */
    juce::String typedValueText (const MidiParam& p, float raw)
    {
        // The inverse of the conversion in editorHidden(): a raw 0.75 shows as 1 / (1 - 0.75) = 4.
        // At 1 the division would be by zero, hence the fixed text.
        if (p.displayStyle == ":1")
            return raw < 1.0f ? juce::String (1.0 / (1.0 - (double) raw)) : juce::String ("inf");
        return juce::String ((double) raw);
    }

    // Asks for the keys as they are now instead of reading them from the event, so pressing or
    // letting go of a key during a drag counts from the next movement.
    bool isFineDrag()
    {
        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
    }
}

BV_Slider::BV_Slider (MidiParam* p)
    : ParamLinkableComponent ("noname")
{
    glow.setGlowProperties (2.0f, juce::Colours::white);

    // The placeholder gives the other methods a parameter to call; paint() recognises it by its
    // address and shows an empty field.
    if (p == nullptr)
    {
        placeholder = std::make_unique<MidiParam> ("none", juce::NormalisableRange<float> (0.0f, 1.0f));
        p = placeholder.get();
    }

    param = p;
    // The base class call stores the name alone. setSliderName() would also build the caption,
    // which here waits until refresh() or setVisible() needs it.
    juce::Component::setName (param->getName (10));

    // computeColours() brightens the slider under the mouse, so entering and leaving must repaint
    // it.
    setRepaintsOnMouseActivity (true);
    setOpaque (false);
    setWantsKeyboardFocus (false);

    attach();

    glow.setGlowProperties (0.0f, initialGlowColour);
    if (param->getValueObject() != nullptr)
        refresh();
}

// Order matters here: the gesture and the listener need a living parameter, and the placeholder
// goes last because param may point to it. The glow effect is uninstalled because it is a member
// and is destroyed before the Component base that would still refer to it.
BV_Slider::~BV_Slider()
{
    endOwnGesture();
    param->removeChangeListener (this);

    if (nameLabel != nullptr)
        nameLabel->removeListener (this);
    nameLabel.reset();
    attachment.reset();
    setComponentEffect (nullptr);
    placeholder.reset();
}

// Registers on whatever param points to, so param must be set first. To undo it, remove the change
// listener and reset the attachment, as setMidiParam() does before it calls this again.
void BV_Slider::attach()
{
    param->addChangeListener (this);
    attachment = std::make_unique<PolledParameterAttachment> (*param, [this] (float) { repaint(); });

    // Automation moves the shown value on the audio thread: the glow and the
    // modulation follow it at the attachment's pace.
    attachment->setOnEveryPoll ([this]
    {
        if (! param->isAutomated())
            return false;
        repaint();
        return true;
    });
    attachment->sendInitialUpdate();
}

//==============================================================================
juce::String BV_Slider::getUnits() const
{
    return param->getUnits();
}

juce::String BV_Slider::getDisplayStyle() const
{
    return param->getValueObject() != nullptr ? param->displayStyle : juce::String();
}

void BV_Slider::setSkew (double skew)
{
    param->setSkew ((float) skew);
}

// Null only renames the slider to "none": it is not passed on, and the parameter keeps the value
// object it had.
void BV_Slider::setValueObject (ParameterValueObject* vo)
{
    if (vo == nullptr)
    {
        setSliderName ("none");
        return;
    }

    param->setValueObject (vo);
    refresh();
    setEnabled (true);
}

// Null and the present parameter are ignored. A placeholder from construction stays owned, but
// param no longer points to it, so paint() leaves the empty look.
void BV_Slider::setMidiParam (MidiParam* newParam)
{
    if (newParam == nullptr || newParam == param)
        return;

    // Must come before param changes: the end of a gesture has to reach the same parameter as its
    // begin, even when the swap happens in the middle of a drag.
    endOwnGesture();
    param->removeChangeListener (this);
    attachment.reset();
    param = newParam;
    attach();

    if (nameLabel != nullptr)
        nameLabel->attachToSlidersParameter();

    if (param->getValueObject() == nullptr)
    {
        setSliderName ("none");
    }
    else
    {
        param->setValueObject (param->getValueObject());
        refresh();
        setEnabled (true);
    }

    refresh();
}

//==============================================================================
void BV_Slider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The slider listens to its parameter alone, so the source needs no check. JUCE may merge
    // several changes into one message, which is why refresh() reads the whole state again.
    refresh();
}

// Brings glow, caption and enablement in line with the parameter. Without a value object it leaves
// them all untouched.
void BV_Slider::refresh()
{
    if (param == nullptr || param->getValueObject() == nullptr)
        return;

    // The glow costs an image per paint: it is installed only while it shows.
    if (param->isLearning())
    {
        glow.setGlowProperties (learnGlowRadius, param->hasMappings() ? learningMappedColour : learningUnmappedColour);
        if (getComponentEffect() != &glow)
            setComponentEffect (&glow);
    }
    else
    {
        glow.setGlowProperties (0.0f, restingGlowColour);
        if (getComponentEffect() != nullptr)
            setComponentEffect (nullptr);
    }

    // A slider without an owner keeps the name it was given; with one, the parameter's name wins
    // at each refresh.
    if (owner != nullptr)
        setSliderName (param->getName (10));

    // Disabling during a press would make mouseDrag() ignore the rest of the movement. While a
    // button is down the state is left alone, and mouseUp() catches up if the parameter was
    // switched off.
    if (! ownsGesture && ! isMouseButtonDown (true))
        setEnabled (param->isEnabled());

    repaint();
}

void BV_Slider::enablementChanged()
{
    repaint();
}

//==============================================================================
void BV_Slider::beginOwnGesture()
{
    // A second begin while a gesture is open does nothing, so the parameter sees one begin for
    // each end.
    if (! ownsGesture)
    {
        ownsGesture = true;
        param->beginGesture();
    }
}

void BV_Slider::endOwnGesture()
{
    // Without an open gesture this does nothing, so the destructor, mouseUp() and focusLost() can
    // call it unconditionally.
    if (ownsGesture)
    {
        ownsGesture = false;
        param->endGesture();
    }
}

// A bar and a column take the pointer's place as the value; a knob adds the distance dragged right
// and up to the start value. From 0.5, 30 pixels right and 30 up give (30 + 30) / 300 + 0.5 = 0.7.
void BV_Slider::setValueFromMouse (const juce::MouseEvent& e)
{
    const auto w = getWidth(), h = getHeight();
    float v = 0.0f;

    if (isBarShape (w, h))
        v = (float) e.x / (float) w;
    else if (isColumnShape (w, h))
        v = (float) (h - e.y) / (float) h;
    else
        v = (float) (e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY()) / (float) knobTravelPixels + dragStartValue;

    // Limited before the fine step, which then moves a tenth of the way from the start value: 0.7
    // from a start of 0.5 becomes 0.52. One fine drag from 0.5 thus spans 0.45 to 0.55.
    v = juce::jlimit (0.0f, 1.0f, v);

    if (isFineDrag())
        v = (v - dragStartValue) / fineDragDivisor + dragStartValue;

    param->setValueNormalised (v, true, 0.0);
    repaint();
}

void BV_Slider::mouseDown (const juce::MouseEvent& e)
{
    // A press wakes a disabled slider. isEnabled() also asks the parents, so the test below can
    // still fail inside a disabled panel.
    if (! isEnabled())
        setEnabled (true);

    auto* vo = param->getValueObject();
    if (vo == nullptr || ! isEnabled())
        return;

    // Tested before the right button, so ctrl with either button opens the text field when the
    // caption is showing. The opening text is kept so that editorHidden() can tell an untouched
    // field from a typed value.
    if (e.mods.isCtrlDown() && nameLabel != nullptr && nameLabel->isShowing())
    {
        typedValueShown = typedValueText (*param, vo->getValue());
        nameLabel->setText (*typedValueShown, juce::dontSendNotification);
        nameLabel->showEditor();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }

    // While learning, a press restarts learning and opens no gesture, so neither it nor the drag
    // after it moves the value.
    if (param->isLearning())
    {
        param->startLearning();
        return;
    }

    beginOwnGesture();

    // Knob travel and fine drags are measured from this value. Modulation is tested first, then a
    // held value, so the drag continues from what underlies the momentary display.
    if (param->isAutomated())
        dragStartValue = param->getUnmodulatedValue();
    else if (param->isHolding())
        dragStartValue = param->getPendingValue();
    else
        dragStartValue = param->getNormalisedValue();

    // A bar or a column jumps to the pressed place at once; a knob has moved 0 pixels and writes
    // its start value back.
    setValueFromMouse (e);
}

void BV_Slider::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press that opened a gesture drags: a right-button or ctrl press does not.
    if (ownsGesture && param->getValueObject() != nullptr && isEnabled())
        setValueFromMouse (e);
}

void BV_Slider::mouseUp (const juce::MouseEvent&)
{
    endOwnGesture();

    // A parameter switched off during the drag disables the slider now.
    if (! param->isEnabled())
        setEnabled (false);
}

// Closes a gesture when focus goes in mid-drag. Further drags are then ignored because ownsGesture
// is false, and the later mouseUp() does not end it twice.
void BV_Slider::focusLost (FocusChangeType)
{
    endOwnGesture();
}

void BV_Slider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A ctrl-click that follows a click closely is no double click: it opened the text field.
    const auto typing = nameLabel != nullptr && nameLabel->isBeingEdited();
    if (! isEnabled() || param->getValueObject() == nullptr || typing || e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        return;

    // The default is a position on the full range; an inverted parameter is
    // set through its mirror image so that it lands on that position.
    auto d = param->getDefaultValue();
    // With a default of 0.2, an inverted parameter is set to 0.8.
    if (param->isOrientationInverted())
        d = 1.0f - d;

    // JUCE reports a double click after the release, when the gesture of the press has already
    // ended, so the reset opens its own.
    beginOwnGesture();
    param->setValueNormalised (d, true, 0.0);
    endOwnGesture();
    repaint();
}

void BV_Slider::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    // The text as it was shown, accepted: the value stays as it is.
    const auto text = editor.getText();
    // Taken and cleared in one step, so an opening text is compared with one edit only. When none
    // was kept, the comparison is false and the text is judged by its characters.
    const auto shown = std::exchange (typedValueShown, std::nullopt);
    if (text == shown || ! text.containsOnly ("0123456789.-"))
        return;

    auto n = text.getFloatValue();
    // Turns a ratio back into the raw value: 4 typed for 4:1 gives 1 - 1 / 4 = 0.75.
    if (param->displayStyle == ":1")
        n = 1.0f - 1.0f / n;

    beginOwnGesture();
    param->setRealValue (n);
    endOwnGesture();
}

//==============================================================================
juce::PopupMenu BV_Slider::createContextMenu()
{
    // The ids put in here are decoded by menuItemChosenCallback(), so a new row needs a branch
    // there.
    juce::PopupMenu menu;
    auto* vo = param->getValueObject();

    const auto parameters = ObjectWithParamArray::buildParameterMenu (owner, param);
    // Separators do not count: a parameter menu that holds nothing else is left out.
    bool hasItems = false;
    for (juce::PopupMenu::MenuItemIterator it (parameters); it.next();)
        hasItems = hasItems || ! it.getItem().isSeparator;
    if (hasItems)
        menu.addSubMenu ("Parameter", parameters, true, skinIcon (SkinIcons::gear));

    menu.addSubMenu ("Midi Learn", param->createMidiMenu(), true, skinIcon (SkinIcons::keys));

    if (vo != nullptr)
    {
        // Read once each because both titles depend on both flags. With one kind of quantisation
        // the row is plainly "Quantization"; with two, each says which it is.
        const auto tempo = vo->beat.capable.load(), pitch = vo->pitch.capable.load();

        if (tempo)
            menu.addSubMenu (pitch ? "Beat Quantization" : "Quantization",
                             createQuantisationMenu (vo->beatType, false), true, skinIcon (SkinIcons::grid));

        if (pitch)
        {
            menu.addSubMenu (tempo ? "Pitch Quantization" : "Quantization",
                             createQuantisationMenu (vo->scaleMask, true), true, skinIcon (SkinIcons::grid));

            if (vo->pitch.baseKeyMenu)
                menu.addSubMenu ("Base Key", createBaseKeyMenu (vo->pitch.baseKey.load()));
        }
    }

    const auto inverted = param->isOrientationInverted();
    // Decided by the slider's own name, in any case of letters. Both rows carry the same id, so
    // the callback treats them alike.
    if (getName().equalsIgnoreCase ("Crossfade"))
        menu.addItem (invertItemId, "Hamster Style (inverted)", true, inverted);
    else
    {
        // A custom row: JUCE draws an item's icon in place of its tick.
        const auto icon = StyleSheet::getDefault() != nullptr ? StyleSheet::getDefault()->getIcon (SkinIcons::swap) : juce::DrawablePath();
        menu.addCustomItem (invertItemId, std::make_unique<CustomMenuItem> (icon, "Invert", inverted), nullptr, "Invert");
    }

    menu.addItem (parameterEditorItemId, "Edit Range and Mappings...", true, false, skinIcon (SkinIcons::knob));

    return menu;
}

void BV_Slider::showContextMenu()
{
    // forComponent() watches the slider: if it is deleted while the menu is open, the callback
    // gets a null pointer. A dismissed menu gives 0.
    createContextMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       juce::ModalCallbackFunction::forComponent (menuItemChosenCallback, this));
}

void BV_Slider::menuItemChosenCallback (int result, BV_Slider* slider)
{
    if (result <= 0 || slider == nullptr || slider->param == nullptr)
        return;

    auto* p = slider->param;
    auto* vo = p->getValueObject();

    // Choices that can move the value do so inside a gesture of their own.
    const auto inGesture = [slider] (auto&& change)
    {
        slider->beginOwnGesture();
        change();
        slider->endOwnGesture();
        slider->refresh();
    };

    using namespace QuantisationMenuIds;

    // The first matching test wins, so the id ranges must not overlap each other or the single ids
    // 11 and 12, which are tested last. Within a range, the distance from its base is the choice:
    // beatBase + 3 sets beat quantisation 3.
    if (result == MidiLearner::learnItemId)
        p->startLearning();
    else if (result == MidiLearner::clearItemId)
        p->clearMappings();
    else if (result >= ObjectWithParamArray::menuIdBase && result < ObjectWithParamArray::menuIdBase + rangeEnd)
    {
        if (slider->owner != nullptr)
        {
            auto* source = slider->owner->getParam (result - ObjectWithParamArray::menuIdBase);
            p->copySettingsFrom (source, ! p->getName (10).startsWith ("Mod"));
            slider->refresh();
        }
    }
    else if (result >= pitchBase && result < pitchBase + rangeEnd)
        inGesture ([p, result] { p->setPitchQuantisation (result - pitchBase); });
    else if (result >= beatBase && result < beatBase + rangeEnd)
    {
        if (vo != nullptr)
            inGesture ([vo, result] { vo->setBeatQuantisation (result - beatBase); });
    }
    else if (result >= baseKeyBase && result < baseKeyBase + rangeEnd)
    {
        // Offsets twelve apart mean the same key: 14 gives 2.
        if (vo != nullptr)
            vo->setBaseKey ((result - baseKeyBase) % 12);
    }
    else if (result == parameterEditorItemId)
    {
        // The panel's window belongs to the processor this slider's editor or
        // window belongs to, and closes when that processor goes.
        SettingsWindow::open ("Parameter", new ParameterEditor (p), SettingsWindow::findOwnerFor (*slider));
    }
    else if (result == invertItemId)
    {
        // The host's view of the value flips with the orientation.
        inGesture ([p]
        {
            // Flipped before the host is told, so that the host reads the value in its new
            // orientation.
            p->inverted = ! p->inverted.load();
            p->notifyHost();
        });
    }
}

//==============================================================================
void BV_Slider::setSliderName (const juce::String& name)
{
    // Stored first, because showNameLabel() takes its text from getName().
    juce::Component::setName (name);
    showNameLabel();
}

// Builds the caption on first use and brings it up to date on later calls, so it can be called
// repeatedly.
void BV_Slider::showNameLabel()
{
    const auto text = getName();

    if (nameLabel == nullptr)
    {
        nameLabel = std::make_unique<NameAndValueLabel> (*this, "SliderName-nameLabel", text);
        nameLabel->addListener (this);
        addAndMakeVisible (nameLabel.get());
    }

    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setVisible (true);
    nameLabel->setWantsKeyboardFocus (false);
    nameLabel->setName (text);
    // A caption that is showing a value keeps its text; only its component name changes.
    if (! nameLabel->isShowingValue())
        nameLabel->setText (text, juce::dontSendNotification);

    copyAllExplicitColoursTo (*nameLabel);
    // Called directly because the slider's size has not changed, so JUCE would not call it, and a
    // new caption has no bounds yet.
    resized();
}

void BV_Slider::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);

    // A parent's addAndMakeVisible() also arrives here, which gives the slider its caption when it
    // is first shown. Hiding keeps the label for later.
    if (shouldBeVisible)
        showNameLabel();
    else if (nameLabel != nullptr)
        nameLabel->setVisible (false);
}

void BV_Slider::lookAndFeelChanged()
{
    if (nameLabel != nullptr)
        copyAllExplicitColoursTo (*nameLabel);
    repaint();
}

void BV_Slider::resized()
{
    const auto w = getWidth();
    if (getHeight() < minimumHeight)
    {
        // setSize() calls resized() again with the new height, and that inner call places the
        // caption, so this one has nothing left to do.
        setSize (w, minimumHeight);
        return;
    }

    if (nameLabel == nullptr)
        return;

    const auto h = getHeight();
    if (isBarShape (w, h) || isColumnShape (w, h))
    {
        nameLabel->setBounds (getLocalBounds());
        return;
    }

    // The caption sits at the top of the knob and moves down when the width limits the radius. For
    // 60 by 60, r is 22 and the top is 30 + 7.5 - 20 - 12 = 5.5, cut to 5.
    const auto r = juce::jmin ((h - 15) / 2, w / 2);
    nameLabel->setBounds (0, (int) ((float) h / 2.0f + 7.5f - (float) (r - 2) - (float) knobCaptionHeight), w, knobCaptionHeight);
}
