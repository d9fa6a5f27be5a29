/*
 * Paints one result entry and keeps the author card below it in step. setItem decides how the card
 * is filled: by a request when the entry has a positive author number, otherwise from the first
 * author name found. paint then chooses between the entry's details and the welcome text, and
 * hides the card for the latter, so setItem has to show it again. Tags and comments are read from
 * the tree at each paint, not cached.
 */
#include "screens/PropertiesBox.h"

#include "editor/PaintHelpers.h"

namespace
{
    constexpr int panelColourId = 10001;
    constexpr int panelEdgeColourId = 10002;
    constexpr int textColourId = 10006;
    constexpr int tagRowStep = 20;

    /** Author names a result may carry, in the order they are preferred. */
    const char* const authorNameKeys[] = { "user_name", "username", "user", "creator", "producer", "producer_name", "artist" };

    // The hue may pass 1, since fromHSV wraps it: 0.98 raised by 0.05 becomes 0.03.
    juce::Colour withHueRaised (juce::Colour c, float amount)
    {
        return juce::Colour::fromHSV (c.getHue() + amount, c.getSaturation(), c.getBrightness(), c.getFloatAlpha());
    }

    // Capped at full brightness: 0.8 times 1.3 would give 1.04 and becomes 1.
    juce::Colour brightened (juce::Colour c, float factor)
    {
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    }

    bool hasPointerOver (const juce::Component& c)
    {
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            // A touch that is not dragging has no finger hovering, though the source may still
            // remember where it last was.
            if (source.isTouch() && ! source.isDragging())
                continue;

            if (auto* under = source.getComponentUnderMouse())
                if (under == &c || c.isParentOf (under))
                    return true;
        }

        return false;
    }
}

PropertiesBox::PropertiesBox (juce::ValueTree entry)
    : item (entry)
{
    addAndMakeVisible (userInfoBox);
    setItem (entry);
}

PropertiesBox::~PropertiesBox() = default;

// A value with anything but digits is passed over, so a "userId" of "guest" falls through to
// "user_id". The result can be 0, which is why setItem asks for more than 0 and not just for
// something other than -1.
int PropertiesBox::authorIdOf (const juce::ValueTree& entry)
{
    for (const auto* key : { "userId", "user_id" })
        if (entry.hasProperty (key) && entry[key].toString().trim().containsOnly ("0123456789"))
            return entry[key].toString().trim().getIntValue();

    return -1;
}

juce::StringArray PropertiesBox::tagsOf (const juce::ValueTree& entry)
{
    juce::StringArray tags;
    // The tokens still carry their quotes, which the loop below strips: warm "deep bass" gives the
    // two tags warm and deep bass.
    tags.addTokens (entry["tags"].toString(), " \n\r\t", "\"");
    for (auto& tag : tags)
        tag = tag.unquoted().trim();

    tags.removeEmptyStrings (true);
    return tags;
}

void PropertiesBox::setItem (juce::ValueTree entry)
{
    item = entry;

    if (! entry.isValid())
        return;

    // The card shows the preset's author, found by the author's own id: the
    // preset's "id" numbers presets, not accounts.
    if (const auto authorId = authorIdOf (entry); authorId > 0)
    {
        userInfoBox.requestUserInfo (authorId);
    }
    else
    {
        juce::ValueTree author ("userInfo");
        // The first key with a text wins; without one the card gets a tree that has no name.
        for (const auto* key : authorNameKeys)
        {
            if (entry[key].toString().isNotEmpty())
            {
                author.setProperty ("name", entry[key], nullptr);
                break;
            }
        }
        userInfoBox.setInfo (author);
    }

    userInfoBox.setVisible (true);
    repaint();
}

void PropertiesBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The card takes the lower third less its margins: at a height of 600 it starts at 420 and is
    // 172 high.
    const auto top = (2 * h) / 3 + 20;
    userInfoBox.setBounds (4, top, w - 8, h - top - 8);
}

void PropertiesBox::paint (juce::Graphics& g)
{
    shiftColours();
    paintBackground (g);

    // A valid tree without properties counts as no entry too.
    if (item.isValid() && item.getNumProperties() > 0)
    {
        paintPresetInfo (g);
        return;
    }

    userInfoBox.setVisible (false);
    g.setColour (findSkinColour (*this, textColourId));
    g.setFont (juce::Font (16.0f));
    g.drawFittedText (welcomeText, juce::Rectangle<int> (10, 45, getWidth() - 20, getHeight()), juce::Justification::centredTop, 10, 0.0f);
}

void PropertiesBox::paintBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The hue drift across the panel grows with its size: 300 by 450 gives 750 / 15000 = 0.05.
    const auto hueStep = (w + h) / 15000.0f;

    auto c1 = findSkinColour (*this, panelColourId);
    auto c2 = findSkinColour (*this, panelEdgeColourId);
    if (hasPointerOver (*this))
    {
        c1 = brightened (c1, 1.3f);
        c2 = brightened (c2, 1.3f);
    }

    g.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, withHueRaised (c1, hueStep), w, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    g.setGradientFill (juce::ColourGradient (c2, 0.0f, 0.0f, withHueRaised (c2, hueStep), w, h, false));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 1.0f);
}

void PropertiesBox::paintPresetInfo (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto text = findSkinColour (*this, textColourId);
    const juce::Font font (22.0f);

    g.setColour (text);
    g.setFont (font);

    auto name = item["preset_name"].toString();
    if (name.isEmpty())
        name = item["name"].toString();
    g.drawText (name, juce::Rectangle<int> (10, 8, w - 20, 20), juce::Justification::centred, true);

    // Tags as small labels: the text in the panel colour on a half-opaque
    // label of the text colour, centred in one row or wrapped from the left.
    const juce::Font tagFont (13.0f);
    const auto tags = tagsOf (item);
    juce::Array<int> widths;
    // Each tag adds its text width and a gap of 10. With widths 40 and 50 the sum is 110, so in a
    // panel 300 wide the row starts at 150 - 55 = 95. A sum above 280 starts at the left margin
    // and wraps.
    int sum = 0;
    for (const auto& tag : tags)
    {
        widths.add ((int) std::ceil (tagFont.getStringWidthFloat (tag)));
        sum += widths.getLast() + 10;
    }

    auto x = sum > w - 20 ? 10 : w / 2 - sum / 2;
    auto y = 40;
    const auto label = text.withAlpha ((juce::uint8) 0x80);
    g.setFont (tagFont);

    for (int i = 0; i < tags.size(); ++i)
    {
        // A tag wider than the panel's inner width is cut to it, and drawText ends it with an
        // ellipsis.
        const auto c = juce::jmin (widths[i], w - 20);
        // In a panel 300 wide, a tag of 60 at x = 230 reaches 290 and moves to the next row, from
        // y = 40 to 60.
        if (x + c >= w - 10)
        {
            x = 10;
            y += tagRowStep;
        }

        g.setColour (label);
        g.fillRoundedRectangle ((float) (x - 3), (float) (y - 1), (float) (c + 6), 16.0f, 3.0f);
        g.setColour (legibleOn (findSkinColour (*this, panelColourId), label));
        g.drawText (tags[i], juce::Rectangle<int> (x, y, c, 14), juce::Justification::centred, true);
        x += c + 10;
    }

    const auto comments = item["comments"].toString();
    if (comments != "comments")
    {
        // In the text colour: the tags' text colour is the panel's own.
        g.setColour (text);
        g.setFont (juce::Font (14.0f));
        // The comments start at a fixed 100, which leaves room for three tag rows, at 40, 60 and
        // 80.
        g.drawFittedText (comments, juce::Rectangle<int> (10, 100, w - 20, h), juce::Justification::centredTop, 10, 0.0f);
    }
}
