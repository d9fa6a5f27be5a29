// A web-service reply body turned into the reply tree.

#include "FuzzSupport.h"

#include "content/JsonToJuceReader.h"

namespace
{
    void setUp() {}

    int run (const uint8_t* data, size_t size)
    {
        JsonToJuceReader reader;
        juce::ValueTree reply ("reply");
        reader.parse (FuzzSupport::toText (data, size), reply);
        return 0;
    }

    void tearDown() {}
}

FUZZ_TARGET (json_reply, setUp, run, tearDown)
