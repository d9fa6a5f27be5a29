/*
 * Lets the user name and describe the plug-in's current preset and saves it. The constructor fills
 * the fields from the plug-in's metadata; the save button sends the texts back as metadata, has
 * the file written in the background, and the callback then uploads and registers that file. The
 * saving flag, with the plug-in's own loading and saving states, keeps a second save from starting
 * meanwhile. The plug-in pointer is used unchecked throughout, so it must not be null.
 */
#include "screens/PresetSavePanel.h"

#include "core/PresetNames.h"
#include "editor/MessageWindow.h"
#include "editor/PaintHelpers.h"
#include "editor/SettingsWindow.h"
#include "screens/PropertiesBox.h"

#include <utility>

namespace
{
    constexpr int textColourId = 10006;
    constexpr int controlColourId = 10020;
    constexpr int maxNameLength = 128;
    const juce::String userPack ("User");
    const juce::String namePlaceholder ("name");
    const juce::String couldNotSave ("The preset could not be saved");
}

PresetSavePanel::PresetSavePanel (InternalPlugin* p)
    : plugin (p)
{
    auto meta = plugin->getMeta();

    // The store's record of the current preset is asked for in the
    // background; the plug-in takes it into its metadata when it arrives.
    if (! meta.hasProperty ("userId"))
        plugin->requestCurrentPresetInfo (false);

    addAndMakeVisible (nameEditor);
    // The name shown is preset_name, else name, else the placeholder, which save() refuses as no
    // name.
    auto name = meta["preset_name"].toString();
    if (name.isEmpty())
        name = meta.getProperty ("name", namePlaceholder).toString();
    nameEditor.setText (name, false);
    nameEditor.addListener (this);

    addAndMakeVisible (packBox);
    fillPackBox (meta);

    addAndMakeVisible (tagsEditor);
    tagsEditor.setText (meta.getProperty ("tags", "tags").toString(), false);

    addAndMakeVisible (commentsEditor);
    commentsEditor.setMultiLine (true, true);
    commentsEditor.setReturnKeyStartsNewLine (true);
    commentsEditor.setText (meta.getProperty ("comments", "comments").toString(), false);

    addAndMakeVisible (saveButton);
    saveButton.addListener (this);
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    presetByBox = std::make_unique<UserInfoBox>();
    addAndMakeVisible (*presetByBox);
    // This shows the signed-in user, under whom a new preset is saved, not the author of the
    // preset now loaded.
    presetByBox->setInfo (sharedData->getUserTree());

    // The size is set last because it triggers resized(), which uses presetByBox without a check.
    setSize (panelWidth, panelHeight);
}

PresetSavePanel::~PresetSavePanel()
{
    presetByBox.reset();
}

SettingsWindow* PresetSavePanel::open (InternalPlugin& plugin)
{
    return SettingsWindow::open ("Save Preset", new PresetSavePanel (&plugin), &plugin);
}

void PresetSavePanel::fillPackBox (const juce::ValueTree& meta)
{
    // "User" comes last, once, whether or not the user's folder exists yet.
    for (const auto& pack : plugin->getPackNames())
        if (pack.isNotEmpty() && ! pack.equalsIgnoreCase (userPack))
            packBox.addItem (pack, packBox.getNumItems() + 1);

    packBox.addItem (userPack, packBox.getNumItems() + 1);

    // A developer account may choose or type a pack and starts at the preset's own; other accounts
    // are held to "User".
    if (sharedData->isDeveloperAccount())
    {
        packBox.setEditableText (true);
        packBox.setEnabled (true);

        const auto current = meta.getProperty ("pack", userPack).toString();
        bool found = false;
        for (int i = 0; i < packBox.getNumItems(); ++i)
        {
            if (packBox.getItemText (i) == current)
            {
                packBox.setSelectedItemIndex (i, juce::sendNotificationAsync);
                found = true;
            }
        }

        // A pack that is not in the list, compared with case, is kept as free text instead of
        // being replaced by a listed one.
        if (! found)
            packBox.setText (current, juce::sendNotificationAsync);
    }
    else
    {
        packBox.setEditableText (false);
        packBox.setEnabled (false);
        packBox.setSelectedItemIndex (packBox.getNumItems() - 1, juce::sendNotificationAsync);
    }
}

juce::String PresetSavePanel::presetNameFor (const juce::String& typed)
{
    // Characters that file names may not hold go first, then the length is cut, and the trim comes
    // last so that a cut just after a space leaves none at the end. "Warm/Pad " becomes "WarmPad".
    // An unsafe name comes back empty, which save() treats as no name.
    const auto name = juce::File::createLegalFileName (typed).substring (0, maxNameLength).trim();
    return PresetNames::isSafe (name) ? name : juce::String();
}

void PresetSavePanel::resized()
{
    const auto w = getWidth(), h = getHeight();

    nameEditor.setBounds (0, 30, w, 20);
    packBox.setBounds (0, 75, w, 20);
    tagsEditor.setBounds (0, 120, w, 20);
    commentsEditor.setBounds (0, 165, w, 60);
    saveButton.setBounds (0, commentsEditor.getBottom() + 4, w, 30);
    // An id of -1 stands for no signed-in user. The button's state is set here, at each layout.
    saveButton.setEnabled (sharedData->getUserId() != -1);
    // The box hangs from the bottom edge, while the fields above have fixed positions: comments
    // end at 225 and the save button spans 229 to 259.
    presetByBox->setBounds (4, h - 104, w - 8, 100);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::italic));
    g.setColour (findSkinColour (*this, textColourId).withAlpha ((juce::uint8) 168));

    const auto label = [&g] (const char* text, int x, int y, int width)
    {
        g.drawText (text, x, y, width, 15, juce::Justification::centredLeft, true);
    };

    // Each caption is placed from its field's bounds, so moving a field in resized() moves its
    // caption too.
    label ("Title ", 0, nameEditor.getY() - 17, nameEditor.getWidth());
    label ("Pack", 0, packBox.getY() - 15, nameEditor.getWidth());
    label ("Tags", 0, tagsEditor.getY() - 15, nameEditor.getWidth());
    label ("Comments ", 0, commentsEditor.getY() - 15, nameEditor.getWidth());
    label ("Preset by ", 4, presetByBox->getY() - 16, getWidth() - 8);

    if (getWidth() > 0)
    {
        g.setColour (findSkinColour (*this, controlColourId));
        g.fillRect (0, presetByBox->getY() - 1, getWidth(), 1);
    }
}

void PresetSavePanel::mouseDown (const juce::MouseEvent&)
{
    toFront (true);
    grabKeyboardFocus();
}

void PresetSavePanel::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return in the name field does not save; saving takes a click on the button.
    repaint();
}

void PresetSavePanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
}

void PresetSavePanel::save()
{
    const auto name = presetNameFor (nameEditor.getText());
    // The raw text is compared with the placeholder, so a preset cannot be called "name", though
    // "Name" passes.
    if (nameEditor.getText() == namePlaceholder || name.isEmpty())
    {
        showMessageWindow ("You must name the preset");
        return;
    }

    // Tested before any metadata is touched, so a click during a load or save changes nothing.
    if (saving || plugin->isLoading() || plugin->isSaving())
        return;

    const auto developer = sharedData->isDeveloperAccount();

    // Only the author's own preset saved under its own name stays that preset;
    // anything else is a new preset of the signed-in user, and the store
    // record it came from (and its author) stays as it was.
    const auto userId = sharedData->getUserId();
    // The test for -1 keeps a signed-out user from ever counting as the author.
    const auto ownPreset = userId != -1 && PropertiesBox::authorIdOf (plugin->getMeta()) == userId;
    // For user 7, their own "Pad" saved as "Pad" keeps its id; saved as "Pad 2", or when "Pad"
    // belongs to user 9, it becomes a new preset without one.
    if (! ownPreset || name != plugin->getCurrentPresetName())
    {
        // Detaching comes before getMeta, so that the edits below fall on the detached metadata.
        plugin->detachMeta();
        auto fresh = plugin->getMeta();
        fresh.removeProperty ("id", nullptr);
        // The author's id can stand under either spelling; the old one is removed so that it
        // cannot contradict the userId set next.
        fresh.removeProperty ("user_id", nullptr);
        fresh.setProperty ("userId", userId, nullptr);
        // Without a name for the signed-in user the property is removed, or the former author's
        // name would stay on the new preset.
        if (const auto userName = sharedData->getUserTree()["user_name"].toString(); userName.isNotEmpty())
            fresh.setProperty ("user_name", userName, nullptr);
        else
            fresh.removeProperty ("user_name", nullptr);
    }

    // Fetched again, as the branch above may have detached the metadata.
    auto meta = plugin->getMeta();
    // Both name properties are written, since the constructor reads preset_name first and name
    // only as a fallback.
    meta.setProperty ("name", name, nullptr);
    meta.setProperty ("preset_name", name, nullptr);
    meta.setProperty ("tags", tagsEditor.getText(), nullptr);
    meta.setProperty ("group", juce::String(), nullptr);
    meta.setProperty ("comments", commentsEditor.getText(), nullptr);
    meta.setProperty ("pack", developer ? packBox.getText() : userPack, nullptr);
    meta.setProperty ("product_name", plugin->getName(), nullptr);
    meta.setProperty ("product_version", "8.28", nullptr);

    plugin->copyPresetMetadata (meta);

    // The file is written on a worker, and what needs it follows here on the
    // message thread. The file just written is the one registered and shared,
    // never another pack's file of the same name. Nothing written: nothing is
    // sent, and the panel stays open with its texts. A panel closed meanwhile
    // leaves the rest of the save to the plug-in.
    saving = plugin->savePresetFileInBackground ([p = plugin, developer, meta, panel = SafePointer<PresetSavePanel> (this)] (InternalPlugin::WrittenPreset written)
    {
        // Cleared before the result is looked at, so that the user can try again after a failed
        // write.
        if (panel != nullptr)
            panel->saving = false;

        if (written.file == juce::File())
        {
            showMessageWindow (couldNotSave);
            return;
        }

        p->presetSaved (developer);
        p->webClient.uploadPreset (meta, written.file.getFullPathName());
        // This moves from written, so the upload, which needs the file's path, has to come before
        // it.
        p->registerPresetFile (std::move (written));
        p->setDirty (false);

        if (panel != nullptr)
            panel->setVisible (false);
    });

    // This covers a write that never started; one that started but wrote nothing is reported in
    // the callback.
    if (! saving)
        showMessageWindow (couldNotSave);
}
