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
        { "<Preset name=\"1a b=2\" other='-c'/>", true },        // no name before '=' and a quote
        { "<Preset name=\"<b\" text=\"a 1=2\"/>", true },
        // Where the parser finds names depends on how it recovers from damage:
        // a '<' or a name before '=' and a quote counts in every context.
        { "<Preset name=\"<1a b=2\" other='<-c'/>", false },
        { "<!-- <1a/> --><Preset/>", false },
        { "<Preset><![CDATA[<1a x=\"y\">]]></Preset>", false },
        { "<Preset><a b=\"1\"'c=\"2\"/><d 6e=\"0\"/></Preset>", false },  // a stray quote
        { "<Preset><a b<!--1x=\"y\"/></Preset>", false },                 // an unterminated comment
        { "<Preset><a b <!-- c --> = \"1\"/></Preset>", true },
        { "<!DOCTYPE p [<!ENTITY e \"&#60;1a/>\">]><p>&e;</p>", false },   // entities are parsed as elements
        { "<?xml version=\"1.0\"?>\n< Preset\tname=\"x\"/>", true },
        { "<Preset 1x/>", false },                                // not an attribute, not well-formed either
        // JUCE writes only the leading declaration; its parser loops forever
        // on an instruction followed by text inside an element.
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset a=\"1\"><b/></Preset>", true },
        { "<Preset><?x?>b</Preset>", false },
        { "<?xml version=\"1.0\"?><Preset><?pi?></Preset>", false },
        { "<?xml version=\"1.0\"<Preset/>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BoundedXml::parse (juce::String::fromUTF8 (c.text)) != nullptr, c.parses) << c.text;
}
