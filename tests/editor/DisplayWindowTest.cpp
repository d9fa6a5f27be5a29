#include "editor/DisplayWindow.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST (Toasts, AreSizedByTheirTextInCharactersAndCentredOnTheMainDisplay)
{
    ScopedDefaultSkin skin;

    struct Case { const char* text; int width; } cases[] = {
        { "0123456789", 230 },
        { "", 80 },
        { "\xc3\xa9t\xc3\xa9", 125 }, // "été": two-byte characters count once
    };

    for (const auto& k : cases)
    {
        auto* toast = new DisplayWindow (juce::String::fromUTF8 (k.text));
        EXPECT_EQ (toast->getWidth(), k.width) << k.text;
        EXPECT_EQ (toast->getHeight(), 60);
        EXPECT_FALSE (toast->isOnDesktop()) << "only from the first tick on";
        bool self = true, children = true;
        toast->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        if (hasDisplay())
        {
            EXPECT_EQ (toast->getBounds().getCentre(),
                       juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());
        }

        if (k.width == 230)
            saveSnapshot (renderComponent (*toast), "toast");
        delete toast;
    }
}
