/*
 * Fixes the rules by which JSON text becomes a ValueTree: plain members become properties, nested
 * objects and arrays become children, and array elements become text named by their position.
 * parse() fills a tree the caller owns and says whether it worked; convert() returns a new tree,
 * which is invalid if the text was refused. Most tests are tables that compare a printed picture
 * of the tree, so the order and the type of values count as well as their content. The rest cover
 * the limits on size and depth, and entries dropped for a zero character.
 */
#include "content/JsonToJuceReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    /** A compact picture of a tree: type{prop=value:kind,...}[children...],
        properties and children in their order. */
    std::string describe (const juce::ValueTree& tree)
    {
        // Kept apart from the value because different types can print alike: the number 1 and true
        // both give "1", told apart as "1:int" and "1:bool". Whatever is none of the types asked
        // for counts as text.
        const auto kind = [] (const juce::var& v) -> std::string
        {
            if (v.isVoid())   return "void";
            if (v.isBool())   return "bool";
            if (v.isInt())    return "int";
            if (v.isInt64())  return "int64";
            if (v.isDouble()) return "double";
            return "text";
        };

        std::string out = tree.getType().toString().toStdString() + "{";
        // Goes by index and not by name, so that the order of the properties is part of the
        // picture.
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            out += (i > 0 ? "," : "") + name.toString().toStdString() + "="
                   + tree[name].toString().toStdString() + ":" + kind (tree[name]);
        }
        out += "}";

        // A tree without children gets no brackets, so "response{}" means that nothing at all was
        // written.
        if (tree.getNumChildren() > 0)
        {
            out += "[";
            for (int i = 0; i < tree.getNumChildren(); ++i)
                out += (i > 0 ? "," : "") + describe (tree.getChild (i));
            out += "]";
        }

        return out;
    }
}

TEST (JsonToJuceReader, ConversionRules)
{
    struct Case
    {
        const char* json;
        // What parse() must return. True does not mean that there is content: empty text and "{}"
        // succeed and leave the tree empty.
        bool parsed;
        const char* tree;
    };

    // Positions are not closed up when an element becomes a child: in [{"a": 1}, [2, 3], 4] the 4
    // is still named "2". The number limits go by digits: 18 digits before the point are accepted
    // and 20 are refused, yet 22 digits that are nearly all leading zeros read as 7. An exponent
    // of nine digits gives infinity, while 1234567890 is refused although it would fit an int.
    // Text after a complete object is ignored.
    const Case cases[] = {
        // Members last to first: the text, then the number; the nested object becomes the only child.
        { R"({"n": 7, "t": "x", "inner": {"ok": true}})", true, "response{t=x:text,n=7:int}[inner{ok=1:bool}]" },
        // An array member: objects and arrays become "object" children, other elements indexed text.
        { R"({"list": [{"a": 1}, [2, 3], 4]})", true, "response{}[list{2=4:text}[object{a=1:int},object{0=2:text,1=3:text}]]" },
        // An array at the top fills the root itself.
        { "[1, 2]", true, "response{0=1:text,1=2:text}" },
        { "[true, null, \"s\"]", true, "response{0=1:text,1=:text,2=s:text}" },
        { R"([-5, 5000000000, 0.5, -2.5e3, 'q', "a\"b\u00e9", false, {"x": 1}, "", 7])", true,
          "response{0=-5:text,1=5000000000:text,2=0.5:text,3=-2500.0:text,4=q:text,5=a\"b\xc3\xa9:text,6=0:text,8=:text,9=7:text}[object{x=1:int}]" },
        // Null, 64-bit integers and fractions keep their types.
        { R"({"nothing": null, "big": 5000000000, "f": 0.5})", true, "response{f=0.5:double,big=5000000000:int64,nothing=:void}" },
        { "", true, "response{}" },
        { "   \n ", true, "response{}" },
        { "{}", true, "response{}" },
        // Not JSON: nothing is written.
        { "/home/user/presets/Warm.fx", false, "response{}" },
        { "<html><body>404 Not Found</body></html>", false, "response{}" },
        { R"({"a": 1, )", false, "response{}" },
        // An empty member name is refused before JUCE's parser, which would assert on it.
        { R"({"": 1})", false, "response{}" },
        { R"({"a": {"" : 2}})", false, "response{}" },
        // Integer parts longer than JUCE's parser can hold are refused; fractions, exponents,
        // leading zeros and digits inside strings are not limited.
        { R"({"n": -999999999999999999})", true, "response{n=-999999999999999999:int64}" },
        { R"({"n": 99999999999999999999999})", false, "response{}" },
        { R"([12345678901234567890.5])", false, "response{}" },
        { R"({"f": 0.12345678901234567890123, "e": 1e999, "z": 0000000000000000000007, "s": "123456789012345678901234"})", true,
          "response{s=123456789012345678901234:text,z=7:int,e=inf:double,f=0.1234567890123457:double}" },
        // Exponents beyond what JUCE's double reader can accumulate (it overflows) are refused.
        { R"({"e": 2.5e-00000000000000000001, "f": 1E+999999999})", true, "response{f=inf:double,e=0.25:double}" },
        { R"({"e": 1e2147483648})", false, "response{}" },
        { R"([0.5E-1234567890])", false, "response{}" },
        // Strings may hold anything, brackets and empty texts included.
        { R"({"s": "[{\"\":1}]", "e": ""})", true, "response{e=:text,s=[{\"\":1}]:text}" },
        // A name given twice keeps its first place and its last value, as juce::JSON reads it.
        { R"({"a": 1, "b": 2, "a": {"c": 3}})", true, "response{b=2:int}[a{c=3:int}]" },
        // Read as juce::JSON reads: escapes, signs, exponents, single quotes, trailing commas.
        { R"({"s": "a\u00e9\n\"b\/"})", true, "response{s=a\xc3\xa9\n\"b/:text}" },
        { R"([-5, - 7, 1e3, 2.5E-1, 'q', 5000000000, -5000000000,])", true,
          "response{0=-5:text,1=-7:text,2=1000.0:text,3=0.25:text,4=q:text,5=5000000000:text,6=-5000000000:text}" },
        // Whole numbers in arrays read as their values would print: no leading zeros, no "-0".
        { R"([0, -0, 007, -007, - 0, 00, 123456789012345678, -123456789012345678, 0.0, -0.5, 10])", true,
          "response{0=0:text,1=0:text,2=7:text,3=-7:text,4=0:text,5=0:text,6=123456789012345678:text,"
          "7=-123456789012345678:text,8=0.0:text,9=-0.5:text,10=10:text}" },
        // Members around nested objects and arrays keep their places at every depth.
        { R"({"a": 1, "b": {"c": [1, {"d": 2}, 3], "e": 3}, "f": 4})", true,
          "response{f=4:int,a=1:int}[b{e=3:int}[c{0=1:text,2=3:text}[object{d=2:int}]]]" },
        { R"({"x": 1,})", true, "response{x=1:int}" },
        { R"({"x": tru})", false, "response{}" },
        { R"({"x": "\u00"})", false, "response{}" },
        { R"({"x": 1} trailing)", true, "response{x=1:int}" },
        { R"(["unterminated)", false, "response{}" },
        { "[1 2]", false, "response{}" },
    };

    for (const auto& c : cases)
    {
        // A new tree for each case, since parse() adds to the tree it is given and would mix the
        // cases.
        juce::ValueTree tree ("response");
        EXPECT_EQ (JsonToJuceReader().parse (c.json, tree), c.parsed) << c.json;
        // Checked for refused text too: a failure must leave the tree empty and not half filled.
        EXPECT_EQ (describe (tree), c.tree) << c.json;
    }
}

TEST (JsonToJuceReader, FillsTheTreeItIsGivenAndRefusesDeepNesting)
{
    juce::ValueTree shared ("userData");
    // Copies of a ValueTree share one underlying object, so the alias sees what is written to it,
    // but would miss a replacement of the caller's tree by another.
    auto alias = shared;
    ASSERT_TRUE (JsonToJuceReader().parse (R"({"email": "a@b.c"})", shared));
    EXPECT_EQ (alias["email"].toString(), "a@b.c") << "the caller's tree object is filled, not a copy";

    // Lists inside each other and nothing else: a depth of 3 gives "[[[]]]".
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    };

    juce::ValueTree ok ("response"), deep ("response");
    // Exactly the limit is still accepted, which fixes on which side of it the boundary lies.
    EXPECT_TRUE (JsonToJuceReader().parse (nested (JsonToJuceReader::maxNestingDepth), ok));
    EXPECT_FALSE (JsonToJuceReader().parse (nested (100000), deep)) << "would overflow the parser's stack";
    EXPECT_EQ (deep.getNumChildren(), 0);
}

TEST (JsonToJuceReader, WideRepliesConvertInOneGoAndHugeOnesAreRefused)
{
    // The numbers run from 0 to 79999, so each array element equals its own position and each
    // member's name contains its value; a shifted entry is noticed at once.
    constexpr int count = 80000;
    juce::MemoryOutputStream array, object;
    array << "[";
    object << "{";
    for (int i = 0; i < count; ++i)
    {
        array << (i > 0 ? "," : "") << i;
        object << (i > 0 ? "," : "") << "\"key" << i << "\": " << i;
    }
    // The one nested element, at position 80000. It becomes a child, so the number of properties
    // stays at exactly count.
    array << ",{\"last\": true}]";
    object << "}";

    const auto fromArray = JsonToJuceReader::convert (array.toString(), "response");
    ASSERT_EQ (fromArray.getNumProperties(), count);
    EXPECT_EQ (fromArray.getPropertyName (12345).toString(), "12345");
    EXPECT_EQ (fromArray["79999"], juce::var ("79999"));

    // Every position is named by the same identifier any other code makes of its text.
    int misnamed = 0;
    // Tries both ways to a value, by the name at an index and by a name made from text, because an
    // identifier that merely prints the same must also be found.
    for (int i = 0; i < count; ++i)
        if (fromArray.getPropertyName (i) != juce::Identifier (juce::String (i)) || fromArray.getProperty (juce::String (i)) != juce::var (juce::String (i)))
            ++misnamed;
    EXPECT_EQ (misnamed, 0);
    ASSERT_EQ (fromArray.getNumChildren(), 1);
    EXPECT_TRUE ((bool) fromArray.getChild (0)["last"]);

    const auto fromObject = JsonToJuceReader::convert (object.toString(), "response");
    ASSERT_EQ (fromObject.getNumProperties(), count);
    // Members are stored in reverse, so index 0 holds key79999 and key17 sits at 79982. Looking up
    // by name does not depend on this.
    EXPECT_EQ (fromObject.getPropertyName (0).toString(), "key79999") << "last member first";
    EXPECT_EQ (fromObject["key17"], juce::var (17));
    // Unlike array elements, which turn into text, a member keeps its number type.
    EXPECT_TRUE (fromObject["key17"].isInt());

    // The caller's own tree is filled the same way.
    juce::ValueTree own ("response");
    ASSERT_TRUE (JsonToJuceReader().parse (R"({"a": [1, {"b": 2}], "c": 3})", own));
    EXPECT_EQ (own["c"], juce::var (3));
    EXPECT_EQ (own.getChild (0).getType().toString(), "a");
    EXPECT_EQ (own.getChild (0)["0"], juce::var ("1"));

    // One array or object above the limit: not converted at all.
    const auto tooMany = "[" + juce::String::repeatedString ("0,", JsonToJuceReader::maxEntries) + "0]";
    EXPECT_FALSE (JsonToJuceReader::convert (tooMany, "response").isValid());
    juce::ValueTree untouched ("response");
    EXPECT_FALSE (JsonToJuceReader().parse (tooMany, untouched));
    EXPECT_EQ (untouched.getNumProperties(), 0);
}

TEST (JsonToJuceReader, ARefusedTextSaysWhetherItHeldTooMuchOrWasNoJson)
{
    // Puts count copies of entry in front of last, which closes the text or, in some cases, leaves
    // it open on purpose. The space is reserved first because these texts get very long.
    const auto repeated = [] (const std::string& entry, int count, const std::string& last)
    {
        std::string text;
        text.reserve (entry.size() * (size_t) count + last.size());
        for (int i = 0; i < count; ++i)
            text += entry;
        return text + last;
    };
    const auto over = JsonToJuceReader::maxEntries;
    std::string names ("{");
    // Runs up to and including over, and "end" comes on top, so the object has two members more
    // than the bound. The names differ, so none can be merged as a repeat.
    for (int i = 0; i <= over; ++i)
        names += "\"k" + std::to_string (i) + "\":1,";
    names += "\"end\":1}";
    // A list of 120001 zeros. The case that repeats it nine times holds 1080009 of them, to show
    // that entries are added up over all lists and not just counted within each.
    const auto wideArray = "[" + repeated ("0,", 120000, "0]");

    struct Case { const char* what; std::string text; bool valid; bool tooLarge; };
    // Size is reported ahead of form: a list past the bound counts as too large even when its
    // closing bracket is missing. Deep nesting is refused as well, but does not count as too
    // large.
    const Case cases[] = {
        { "a page",                        R"({"presets": [{"name": "A"}], "n": 1})",           true,  false },
        { "a plain list past the bound",   "[" + repeated ("0,", over, "0]"),                   false, true },
        { "objects past the bound",        R"({"presets": [)" + repeated ("{},", over, "{}]}"), false, true },
        { "members past the bound",        names,                                               false, true },
        { "entries past the bound in all", "[" + repeated (wideArray + ",", 9, "0]"),           false, true },
        { "a cut list past the bound",     "[" + repeated ("0,", over, "0"),                    false, true },
        { "an error page",                 "<html>Service Unavailable</html>",                  false, false },
        { "a list cut short",              R"({"presets": [{"name": "Bass)",                    false, false },
        { "nesting past any depth",        repeated ("[", 100000, ""),                          false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts as the opposite of what is expected, so the case fails if convert() leaves it
        // alone. This covers the successful page too, where the flag has to be set back to false.
        bool tooLarge = ! c.tooLarge;
        // The length is passed in bytes, so the text is taken whole without looking for its end.
        const auto text = juce::String::fromUTF8 (c.text.data(), (int) c.text.size());
        EXPECT_EQ (JsonToJuceReader::convert (text, "response", &tooLarge).isValid(), c.valid);
        EXPECT_EQ (tooLarge, c.tooLarge);
    }
}

TEST (JsonToJuceReader, ArraysOfPlainElementsReadAsArraysWithNestedOnes)
{
    struct Element
    {
        // Some carry spaces, a newline or a tab around or inside them, which must not end up in
        // the text: "- 12" reads as "-12".
        const char* json;
        const char* text;
    };

    const Element elements[] = {
        { "7", "7" }, { " -0", "0" }, { "- 12", "-12" }, { "007", "7" }, { "2.5E-1", "0.25" },
        { "-5000000000", "-5000000000" }, { "'q'", "q" }, { R"("a\u00e9\n")", "a\xc3\xa9\n" },
        { "true", "1" }, { "false", "0" }, { "null", "" }, { R"("")", "" }, { "\n\t1e3 ", "1000.0" },
    };

    // Long enough to pass the names made for any shorter reply.
    constexpr int rounds = 400;
    juce::String plain ("[");
    juce::StringArray texts;
    for (int round = 0; round < rounds; ++round)
        for (const auto& element : elements)
        {
            // texts grows with each element, so it is empty only for the very first, which gets no
            // comma in front.
            plain << (texts.isEmpty() ? "" : ",") << element.json;
            // Marked as UTF-8 because one expected text holds an accented letter as two bytes.
            texts.add (juce::CharPointer_UTF8 (element.text));
        }

    // Taken while plain is still open; the line after it closes plain itself, with a trailing
    // comma that must not add an element.
    const auto withNested = plain + R"(, {"x": 1}])";
    plain << ",]";

    const auto fromPlain = JsonToJuceReader::convert (plain, "response");
    const auto fromMixed = JsonToJuceReader::convert (withNested, "response");
    ASSERT_EQ (fromPlain.getNumProperties(), texts.size());
    // The same number as for the plain list, as the nested object at position 5200 becomes the
    // child counted below.
    ASSERT_EQ (fromMixed.getNumProperties(), texts.size());
    EXPECT_EQ (fromPlain.getNumChildren(), 0);
    EXPECT_EQ (fromMixed.getNumChildren(), 1);

    // Every element as its text, under its position's name, alike with or without a nested element,
    // and alike one level down.
    const auto inObject = JsonToJuceReader::convert ("{\"list\": " + plain + "}", "response").getChild (0);
    ASSERT_EQ (inObject.getNumProperties(), texts.size());

    int wrong = 0;
    juce::String firstWrong;
    for (int i = 0; i < texts.size(); ++i)
    {
        const auto name = fromPlain.getPropertyName (i);
        const auto& value = fromPlain[name];
        // The plain list is compared with the expected texts, the other two with the plain list,
        // so one wrong reading in any of them marks the element.
        const bool right = name == juce::Identifier (juce::String (i)) && value.isString() && value.toString() == texts[i]
                           && fromMixed.getPropertyName (i) == name && fromMixed[name] == value
                           && inObject.getPropertyName (i) == name && inObject[name] == value;

        // Counts each wrong element but describes only the first: the increment returns the old
        // value, which is 0 just once.
        if (! right && wrong++ == 0)
            firstWrong << "element " << i << " (" << texts[i] << ") read as " << name.toString() << "=" << value.toString();
    }

    EXPECT_EQ (wrong, 0) << firstWrong;
}

TEST (JsonToJuceReader, AnEntryWithAZeroCharacterIsLeftOutAndTheListKept)
{
    struct Case
    {
        const char* json;
        const char* tree; // nullptr: refused
    };

    // What is dropped is the innermost object or array that is itself an element of a list. A zero
    // inside "u" therefore takes the whole entry around it, since "u" is a member, while one
    // inside "list" takes just that list's own entry and leaves the outer one. Where no such
    // element surrounds the zero, as in a top-level member or a plain text in the top list, the
    // whole reply is refused. A zero in a name counts like one in a value.
    const Case cases[] = {
        { R"([{"t":"a"},{"t":"b\u0000c"},{"t":"d"}])",         "r{}[object{t=a:text},object{t=d:text}]" },
        { R"({"results":[{"t":"a"},{"t\u0000":1}],"n":2})",    "r{n=2:int}[results{}[object{t=a:text}]]" },
        { R"([{"t":"a","u":{"v":"\u0000"}},{"t":"b"}])",        "r{}[object{t=b:text}]" },
        { R"([{"list":[{"v":"\u0000"},{"v":"w"}]}])",           "r{}[object{}[list{}[object{v=w:text}]]]" },
        { R"([[1,"\u0000"],{"t":"b"}])",                        "r{}[object{t=b:text}]" },
        { R"({"t":"a\u0000"})",                                 nullptr },
        { R"(["a","\u0000"])",                                  nullptr },
        { R"({"results":[{"t":"a"}],"note":"\u0000"})",         nullptr },
    };

    for (const auto& c : cases)
    {
        const auto tree = JsonToJuceReader::convert (juce::CharPointer_UTF8 (c.json), "r");
        // Kept apart from an empty tree: a refused text gives an invalid tree, while a list that
        // lost entries is still valid.
        if (c.tree == nullptr)
            EXPECT_FALSE (tree.isValid()) << c.json;
        else
            EXPECT_EQ (tree.isValid() ? describe (tree) : "refused", c.tree) << c.json;
    }
}
