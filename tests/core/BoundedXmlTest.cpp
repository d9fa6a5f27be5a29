#include "core/BoundedXml.h"

#include <gtest/gtest.h>

TEST (BoundedXml, NamesThatAreNotXmlNamesAreRefusedWithoutAnAssertion)
{
    struct Case { const char* text; bool parses; };
    const Case cases[] = {
        { "<Preset name=\"Pad\"><state a=\"1\"/></Preset>", true },
        { "<1a/>", false },
        { "<Preset><-b/></Preset>", false },
        { "<Preset 1x=\"2\"/>", false },
        { "<Preset .x = 'y'/>", false },
        { "<Preset name=\"<1a b=2\" other='<-c'/>", true },   // names inside values are text
        { "<!-- <1a/> --><Preset/>", true },
        { "<Preset><![CDATA[<1a x=\"y\">]]></Preset>", true },
        { "<?xml version=\"1.0\"?>\n< Preset\tname=\"x\"/>", true },
        { "<Preset 1x/>", false },                                // not an attribute, not well-formed either
    };

    for (const auto& c : cases)
        EXPECT_EQ (BoundedXml::parse (juce::String::fromUTF8 (c.text)) != nullptr, c.parses) << c.text;
}
