#include "editor/PresetsComboBox.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/PresetMenuItem.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
    using P = SkinPalette;
    const juce::String placeholder (" presets ");
    const juce::Identifier nameId ("name");
    constexpr float modifiedHueTurn = 0.3f;

    /** The same names; those of copies of one list share their texts, so
        most are told apart by where their text lies. */
    bool sameNames (const juce::StringArray& a, const juce::StringArray& b)
    {
        return a.size() == b.size()
            && std::equal (a.begin(), a.end(), b.begin(), [] (const juce::String& x, const juce::String& y)
               {
                   return x.getCharPointer() == y.getCharPointer() || x == y;
               });
    }
}

/** A menu being built, a slice at a time. */
struct PresetsComboBox::MenuBuild
{
    PresetFolderScan::Packs packs;
    juce::StringArray names;
    juce::ValueTree entriesTree;

    // Catalogue entries by name, made once per menu a slice at a time.
    std::unordered_map<juce::String, juce::ValueTree> entries;
    int entriesIndexed = 0;

    size_t pack = 0;
    int preset = 0;
    bool any = false; ///< a pack folder exists: the menu is not left empty
    bool built = false; ///< every row is made: the menu is taken at the next slice
    juce::PopupMenu menu, sub;
    Rows rows;
};

PresetsComboBox::PresetsComboBox (InternalPlugin* p) : plugin (p)
{
    if (plugin != nullptr)
    {
        plugin->addListener (this);
        plugin->addChangeListener (this);
    }
    refreshMenu();
}

PresetsComboBox::~PresetsComboBox()
{
    slices.stop();
    if (plugin != nullptr)
    {
        plugin->removeChangeListener (this);
        plugin->removeListener (this);
    }
}

void PresetsComboBox::refreshMenu()
{
    if (plugin == nullptr)
    {
        setEnabled (false);
        return;
    }

    setEnabled (true);
    refreshText();

    if (! plugin->presetListFilled)
    {
        plugin->presetListFilled = true;
        plugin->refreshPresets (true);
        plugin->refreshPresets (false);
    }

    // A parameter's change, a modification, a load: the menu stays as it is.
    const auto& names = plugin->presetList;
    if (showsCurrentList (names, plugin->presets)
        || (listingRequested && requestedEntries == plugin->presets && sameNames (names, requestedNames)))
        return;

    requestedNames = names;
    requestedEntries = plugin->presets;
    listingRequested = true;

    // The reply hands its list on: a list of a whole library is slow to copy.
    folderScan.request (plugin->getPluginPresetFolder(), [safe = juce::Component::SafePointer<PresetsComboBox> (this), names = requestedNames] (PresetFolderScan::Packs packs) mutable
    {
        if (auto* box = safe.getComponent())
            box->buildMenu (std::move (packs), std::move (names));
    });
}

void PresetsComboBox::refreshText()
{
    auto text = plugin->getCurrentPresetName();
    if (plugin->isDirty() && text.isNotEmpty())
        text = "*" + text + "*";
    if (sharedData->debugMode)
        text << " - " << plugin->getMeta().getProperty ("product_version").toString();

    if (text != shownText)
    {
        shownText = text;
        repaint();
    }
}

bool PresetsComboBox::showsCurrentList (const juce::StringArray& names, const juce::ValueTree& entries) const
{
    return menuEntries == entries && sameNames (names, menuNames);
}

void PresetsComboBox::buildMenu (PresetFolderScan::Packs packs, juce::StringArray names)
{
    if (plugin == nullptr)
        return;

    // A build under way is dropped: what it made is let go a slice at a time.
    if (building != nullptr)
    {
        retire (building->rows);
        retiredMenus.push_back (std::move (building->menu));
        retiredEntries.push_back (std::move (building->entries));
    }

    building = std::make_unique<MenuBuild>();
    building->packs = std::move (packs);
    building->names = std::move (names);
    building->entriesTree = requestedEntries;
    building->any = building->packs.size() > 1; // with no pack folder at all the menu stays empty

    // The listing's reply may arrive with other messages in one turn of the
    // loop: the build starts at a tick, as every slice of it runs.
    keepSlicing();
}

bool PresetsComboBox::buildSlice (MenuBuild& b)
{
    // Taking the new menu over and letting the old one go has a slice of its own.
    if (b.built)
        return true;

    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    const auto timeIsUp = [end] { return juce::Time::getMillisecondCounterHiRes() > end; };

    for (; b.entriesIndexed < b.entriesTree.getNumChildren(); ++b.entriesIndexed)
    {
        if ((b.entriesIndexed & 63) == 0 && timeIsUp())
            return false;

        const auto child = b.entriesTree.getChild (b.entriesIndexed);
        b.entries.emplace (child[nameId].toString(), child);
    }

    // The list is sorted ignoring case and holds a name once in any case:
    // a name's position is found by halving, with no table of its own.
    const auto positionOf = [&b] (const juce::String& name)
    {
        const auto at = std::lower_bound (b.names.begin(), b.names.end(), name, [] (const juce::String& a, const juce::String& n) { return a.compareIgnoreCase (n) < 0; });
        return at != b.names.end() && *at == name ? (int) (at - b.names.begin()) : -1;
    };

    const auto current = plugin->getCurrentPresetName();
    const auto entryFor = [&] (const juce::String& name)
    {
        // Only a name that the current preset's differs from in letter case
        // takes the long way; it may add an entry.
        if (const auto found = b.entries.find (name); found != b.entries.end() && ! (name.equalsIgnoreCase (current) && name != current))
            return found->second;

        auto entry = plugin->getPresetEntry (name);
        b.entries.emplace (name, entry);
        return entry;
    };

    auto* skin = StyleSheet::getDefault();

    for (; b.any && b.pack < b.packs.size(); ++b.pack, b.preset = 0)
    {
        const auto& pack = b.packs[b.pack];
        if (pack.presets.isEmpty())
            continue;

        for (; b.preset < pack.presets.size(); ++b.preset)
        {
            if ((b.preset & 3) == 0 && timeIsUp())
                return false;

            const auto& name = pack.presets[b.preset];
            if (const auto j = positionOf (name); j >= 0)
            {
                auto row = std::make_unique<PresetMenuItem> (entryFor (name));
                b.rows.push_back (row.get());
                b.sub.addCustomItem (j + 1, std::move (row), nullptr, name);
            }
        }

        std::unique_ptr<juce::Drawable> icon;
        if (skin != nullptr)
            icon = skin->getIcon (SkinIcons::cards).createCopy();

        b.menu.addSubMenu (pack.name.isEmpty() ? juce::String ("No Pack") : pack.name, std::move (b.sub), true, std::move (icon));
        b.sub = juce::PopupMenu();

        // The listing is let go of as the build goes, not all at once when it ends.
        b.packs[b.pack].presets.clear();
    }

    b.built = true;
    return false;
}

void PresetsComboBox::continueBuilding()
{
    if (building != nullptr && buildSlice (*building))
    {
        // The old menu, its rows, its names and what the build looked names
        // up in are let go a slice at a time.
        retire (rows);
        retiredMenus.push_back (std::move (menu));
        menu = std::move (building->menu);
        rows = std::move (building->rows);
        retiredNames.push_back (std::exchange (menuNames, std::move (building->names)));
        menuEntries = building->entriesTree;
        listingRequested = false;
        retiredEntries.push_back (std::move (building->entries));
        building.reset();
        repaint();

        // The list may have changed while the menu was built.
        refreshMenu();
    }
    else if (building == nullptr)
    {
        releaseSlice();
    }
}

void PresetsComboBox::keepSlicing()
{
    if ((building != nullptr || hasRetired()) && ! slices.isRunning())
        slices.start ([this]
        {
            continueBuilding();
            return building == nullptr && ! hasRetired();
        });
}

void PresetsComboBox::retire (Rows& old)
{
    retiredRows.insert (retiredRows.end(), std::make_move_iterator (old.begin()), std::make_move_iterator (old.end()));
    old.clear();
}

bool PresetsComboBox::hasRetired() const noexcept
{
    return ! retiredRows.empty() || ! retiredMenus.empty() || ! retiredEntries.empty() || ! retiredNames.empty();
}

void PresetsComboBox::releaseSlice()
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    const auto timeIsUp = [end] { return juce::Time::getMillisecondCounterHiRes() >= end; };

    // A menu goes a pack at a time: each sub-menu holds the rows of one pack.
    while (! retiredMenus.empty() && ! timeIsUp())
    {
        auto packLeft = false;
        for (juce::PopupMenu::MenuItemIterator it (retiredMenus.back()); it.next();)
        {
            if (auto& item = it.getItem(); item.subMenu != nullptr)
            {
                item.subMenu.reset();
                packLeft = true;
                break;
            }
        }
        if (! packLeft)
            retiredMenus.pop_back();
    }

    while (! retiredEntries.empty() && ! timeIsUp())
    {
        auto& entries = retiredEntries.back();
        for (int i = 0; i < 64 && ! entries.empty(); ++i)
            entries.erase (entries.begin());
        if (entries.empty())
            retiredEntries.pop_back();
    }

    while (! retiredNames.empty() && ! timeIsUp())
    {
        auto& names = retiredNames.back();
        names.removeRange (juce::jmax (0, names.size() - 256), 256);
        if (names.isEmpty())
            retiredNames.pop_back();
    }

    while (! retiredRows.empty() && ! timeIsUp())
        for (int i = 0; i < 16 && ! retiredRows.empty(); ++i)
            retiredRows.pop_back();
}

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (this)
                       .withMinimumWidth (getWidth())
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<PresetsComboBox> (this), names = menuNames] (int result)
    {
        if (auto* box = safe.getComponent())
            box->menuItemChosen (result, names);
    });
}

void PresetsComboBox::menuItemChosen (int result, const juce::StringArray& namesAtBuildTime)
{
    if (result <= 0 || plugin == nullptr || ! juce::isPositiveAndBelow (result - 1, namesAtBuildTime.size()))
        return;

    plugin->loadPresetByName (namesAtBuildTime[result - 1]);
    repaint();
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetsComboBox> (this)]
    {
        if (auto* box = safe.getComponent())
            box->refreshMenu();
    });
}

void PresetsComboBox::resized()
{
    if (getHeight() > getWidth() / 2)
        setBounds (getX(), getY(), getWidth(), (int) ((float) getWidth() * 0.5f));
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    shiftColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (P::fieldColourId).withAlpha ((juce::uint8) 0xa8));

    // The text ends before the arrows' square, so a long name shows its ellipsis.
    const juce::Rectangle<int> textArea (4, 3, juce::jmax (0, w - 8 - h), h - 6);
    if (plugin != nullptr)
    {
        // Without a preset the placeholder is drawn, while the shown text
        // stays empty: the next refresh then finds nothing new to paint.
        if (shownText.isEmpty())
            g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::italic));

        auto text = findColour (P::textColourId);
        if (shownText.contains ("*"))
            text = text.withRotatedHue (modifiedHueTurn);

        g.setColour (text);
        g.drawText (shownText.isEmpty() ? placeholder : shownText, textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (findColour (P::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.drawText (placeholder, textArea, juce::Justification::centredLeft, true);
    }

    paintComboArrows (g, *this);
    paintControlBackground (g, *this);
    paintPanelBackground (g, *this);
}
