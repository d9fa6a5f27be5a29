/*
 * Checks BoundedTreeReader from both sides: a block written by juce::ValueTree must come back as
 * an equivalent tree, and a damaged, oversized or too deeply nested one as an invalid tree. Good
 * blocks pass through toBlock. Bad ones are cut from good ones, filled with random bytes, or
 * written by hand in JUCE's own layout: type name, property count, name and value pairs, child
 * count, children. A refusal shows only in isValid(), so the tests ask that first.
 */
#include "core/BoundedTreeReader.h"

#include <gtest/gtest.h>

namespace
{
    juce::MemoryBlock toBlock (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // Covers the value kinds a property can be written as, including an array inside an array, and
    // nests MIDI inside PARAM inside the root. The round trip, truncation, fuzz and limit tests
    // all start from this tree.
    juce::ValueTree sampleTree()
    {
        juce::ValueTree root ("Fendril");
        root.setProperty ("int", 42, nullptr);
        // The cast applies before the shift, so 2^40 is computed in 64 bits. It does not fit an
        // int, which makes the reader take its 64-bit path.
        root.setProperty ("big", (juce::int64) 1 << 40, nullptr);
        root.setProperty ("real", 0.25, nullptr);
        // Four characters in five UTF-8 bytes, so a reader that mixes up character and byte counts
        // fails the comparison.
        root.setProperty ("text", juce::String::fromUTF8 ("f\xc3\xbcnf"), nullptr);
        root.setProperty ("flag", true, nullptr);
        root.setProperty ("off", false, nullptr);
        root.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
        root.setProperty ("blob", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", "Freq", nullptr);
        child.appendChild (juce::ValueTree ("MIDI"), nullptr);
        root.appendChild (child, nullptr);
        return root;
    }
}

TEST (BoundedTreeReader, ReadsWhatJuceWrites)
{
    const auto tree = sampleTree();
    const auto read = BoundedTreeReader::read (toBlock (tree));
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree)) << read.toXmlString();
}

TEST (BoundedTreeReader, ManyNodesWithTheSameNamesAndARepeatedName)
{
    // A library-sized list: every node uses the same names, in its own order.
    juce::ValueTree list ("Samples");
    for (int i = 0; i < 300; ++i)
    {
        juce::ValueTree node (i % 2 == 0 ? "Sample" : "Track");
        // 7 and 12 share no factor, so k = 0 to 11 reaches each of the twelve keys once, and i
        // shifts the start: node 0 begins key0, key7, key2, node 1 begins key1, key8, key3.
        for (int k = 0; k < 12; ++k)
            node.setProperty ("key" + juce::String ((k * 7 + i) % 12), i * 100 + k, nullptr);
        list.appendChild (node, nullptr);
    }

    const auto read = BoundedTreeReader::read (toBlock (list));
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (list));
    // Node 299 sets key4 last: (11 * 7 + 299) % 12 = 4, so the value is 299 * 100 + 11 = 29911.
    EXPECT_EQ (read.getChild (299)["key4"], list.getChild (299)["key4"]);

    // JUCE never writes a name twice: a file that does is damaged and refused.
    juce::MemoryBlock repeated;
    {
        // The stream trims the block to the bytes written when it is destroyed, so the block may
        // be read only after this scope ends.
        juce::MemoryOutputStream out (repeated, false);
        out.writeString ("t");
        out.writeCompressedInt (3);
        for (const auto& [name, value] : { std::pair { "a", 1 }, std::pair { "b", 2 }, std::pair { "a", 3 } })
        {
            out.writeString (name);
            juce::var (value).writeToStream (out);
        }
        out.writeCompressedInt (0);
    }

    EXPECT_FALSE (BoundedTreeReader::read (repeated).isValid());
}

TEST (BoundedTreeReader, AnEmptyBinaryValueReadsAsNoValueAndASecondLoadOverTheFirstCompletes)
{
    juce::ValueTree tree ("userData");
    tree.setProperty ("empty", juce::MemoryBlock(), nullptr);
    tree.setProperty ("name", "Some One", nullptr);
    const auto block = toBlock (tree);

    auto loaded = BoundedTreeReader::read (block);
    ASSERT_TRUE (loaded.isValid());
    // The empty block is not kept as binary data, so the loaded tree is not equivalent to the one
    // saved.
    EXPECT_TRUE (loaded["empty"].isVoid());
    EXPECT_EQ (loaded["name"], juce::var ("Some One"));

    // As the user data is loaded again: every value compared with its own.
    loaded.copyPropertiesAndChildrenFrom (BoundedTreeReader::read (block), nullptr);
    EXPECT_EQ (loaded["name"], juce::var ("Some One"));
}

TEST (BoundedTreeReader, RefusesHostileBlobsQuickly)
{
    const auto good = toBlock (sampleTree());

    juce::MemoryBlock hugeCount;
    {
        juce::MemoryOutputStream out (hugeCount, false);
        out.writeString ("userData");
        out.writeCompressedInt (std::numeric_limits<int>::max());
        out.writeString ("a");
    }

    // Each level takes five bytes: two for the name, one for no properties, two for one child.
    // Half a megabyte thus asks for 100000 levels, enough to exhaust the stack of a reader that
    // recurses without a limit.
    juce::MemoryBlock deep;
    {
        juce::MemoryOutputStream out (deep, false);
        for (int i = 0; i < 100000; ++i)
        {
            out.writeString ("n");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
    }

    juce::MemoryBlock hugeString;
    {
        juce::MemoryOutputStream out (hugeString, false);
        out.writeString ("t");
        out.writeCompressedInt (1);
        out.writeString ("p");
        // A value's stored size counts its type byte as well as its contents. Here it promises
        // 2^31-1 bytes and only a few follow.
        out.writeCompressedInt (std::numeric_limits<int>::max());
        out.writeByte (5);
        out.writeString ("short");
    }

    juce::MemoryBlock hugeArray;
    {
        juce::MemoryOutputStream out (hugeArray, false);
        out.writeString ("t");
        out.writeCompressedInt (1);
        out.writeString ("p");
        // This size is truthful: one type byte plus the five bytes that the compressed 2^31-1
        // takes. Only the element count inside the array is false.
        out.writeCompressedInt (6);
        out.writeByte (7);
        out.writeCompressedInt (std::numeric_limits<int>::max());
    }

    const auto withValue = [] (double v)
    {
        juce::ValueTree tree ("t");
        tree.setProperty ("p", v, nullptr);
        return toBlock (tree);
    };

    juce::Random random (1234);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // Names and text that JUCE's check lets through but a string would not
    // keep: a tree of them would change on its way through a save.
    const auto withRawName = [] (const char* bytes, size_t length)
    {
        // The bytes go in raw, followed by a terminator and two zero counts, so the tree is
        // complete and only its name can be the reason for refusal. In the case below, c0 bf is a
        // two-byte spelling of '?', which UTF-8 allows only as the single byte 3f.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.write (bytes, length);
        out.writeByte (0);
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        return block;
    };

    // Both values are empty and read as void, so the repeat has to be noticed by name and not by
    // finding a value already there.
    juce::MemoryBlock sameNameTwice;
    {
        juce::MemoryOutputStream out (sameNameTwice, false);
        out.writeString ("t");
        out.writeCompressedInt (2);
        for (int i = 0; i < 2; ++i)
        {
            out.writeString ("p");
            out.writeCompressedInt (1);
            out.writeByte (8); // an empty block of bytes
        }
        out.writeCompressedInt (0);
    }

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] = {
        { "empty", {} },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "one byte short", juce::MemoryBlock (good.getData(), good.getSize() - 1) },
        { "count 2^31-1", hugeCount },
        { "nesting 100000 deep", deep },
        { "string longer than the data", hugeString },
        { "array of 2^31-1", hugeArray },
        { "random bytes", noise },
        { "not a number", withValue (std::numeric_limits<double>::quiet_NaN()) },   // JUCE's text conversion of it is undefined
        { "infinite", withValue (-std::numeric_limits<double>::infinity()) },
        { "overlong UTF-8 in a name", withRawName ("Pres\xc0\xbf", 6) },
        { "a property name twice", sameNameTwice },
    };

    for (const auto& c : cases)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (BoundedTreeReader::read (c.data).isValid()) << c.name;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 500.0) << c.name;
    }
}

TEST (BoundedTreeReader, FuzzedVariantsOfAValidTreeNeverCrash)
{
    const auto good = toBlock (sampleTree());
    juce::Random random (99);

    for (int round = 0; round < 20000; ++round)
    {
        juce::MemoryBlock mutated (good);
        // One to four bytes are overwritten, possibly with the value they had, so a round may
        // still give a valid tree. Either outcome passes as long as a valid tree has a type name.
        const auto flips = 1 + random.nextInt (4);
        for (int i = 0; i < flips; ++i)
            mutated[(size_t) random.nextInt ((int) mutated.getSize())] = (char) random.nextInt (256);

        const auto tree = BoundedTreeReader::read (mutated);
        if (tree.isValid())
        {
            EXPECT_FALSE (tree.getType().toString().isEmpty());
        }
    }
}

TEST (BoundedTreeReader, SizeLimitAndMissingFile)
{
    BoundedTreeReader::Limits small;
    // The type name, property count and first property alone take 8 + 2 + 11 = 21 bytes, so the
    // sample is over the limit.
    small.maxBytes = 16;
    // Pointer and size come from two temporary blocks with equal contents. Both live until the end
    // of the full expression, so the pointer holds during the call.
    EXPECT_FALSE (BoundedTreeReader::read (toBlock (sampleTree()).getData(), toBlock (sampleTree()).getSize(), small).isValid());

    BoundedTreeReader::Limits shallow;
    shallow.maxDepth = 1;
    EXPECT_FALSE (BoundedTreeReader::read (toBlock (sampleTree()).getData(), toBlock (sampleTree()).getSize(), shallow).isValid());

    EXPECT_FALSE (BoundedTreeReader::readFromFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("does-not-exist")).isValid());
}
