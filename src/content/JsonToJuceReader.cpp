#include "content/JsonToJuceReader.h"

JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread") {}

JsonToJuceReader::~JsonToJuceReader() = default;

bool JsonToJuceReader::isWithinLimits (const juce::String& text)
{
    int depth = 0;
    char quote = 0;              // the open string's quote character, 0 outside strings
    bool escaped = false;
    bool stringWasEmpty = false; // the last string read was ""
    bool afterEmptyString = false;
    int stringLength = 0;
    bool inNumber = false;       // within a number literal
    bool pastIntegerPart = false;
    int integerDigits = 0;       // significant digits of its integer part

    // Structural characters are ASCII, and no byte of a multi-byte UTF-8
    // sequence is, so the bytes can be scanned directly.
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)        { escaped = false; ++stringLength; }
            else if (c == '\\') { escaped = true; }
            else if (c == quote)
            {
                quote = 0;
                stringWasEmpty = (stringLength == 0);
                afterEmptyString = stringWasEmpty;
            }
            else
            {
                ++stringLength;
            }

            continue;
        }

        // JUCE's parser gathers a number's integer part in 64 bits without
        // checking: longer integer parts would overflow it.
        const auto isDigit = c >= '0' && c <= '9';
        if (isDigit)
        {
            if (! inNumber)
            {
                inNumber = true;
                pastIntegerPart = false;
                integerDigits = 0;
            }

            if (! pastIntegerPart && (integerDigits > 0 || c != '0') && ++integerDigits > maxIntegerDigits)
                return false;
        }
        else if (inNumber && (c == '.' || c == 'e' || c == 'E'))
        {
            pastIntegerPart = true;
        }
        else if (! (inNumber && (c == '+' || c == '-')))
        {
            inNumber = false;
        }

        switch (c)
        {
            case '"': case '\'':
                quote = c;
                stringLength = 0;
                afterEmptyString = false;
                break;

            case '{': case '[':
                if (++depth > maxNestingDepth)
                    return false;
                afterEmptyString = false;
                break;

            case '}': case ']':
                --depth;
                afterEmptyString = false;
                break;

            case ':':
                if (afterEmptyString)
                    return false; // an empty member name
                break;

            case ' ': case '\t': case '\r': case '\n':
                break;

            default:
                afterEmptyString = false;
                break;
        }
    }

    return true;
}

bool JsonToJuceReader::parse (const juce::String& text, juce::ValueTree tree)
{
    targetTree = tree;

    if (! isWithinLimits (text))
        return false;

    if (juce::JSON::parse (text, parsedValue).failed())
        return false;

    convertObject (parsedValue, targetTree, 0);
    return true;
}

bool JsonToJuceReader::convertObject (const juce::var& value, juce::ValueTree tree, int depth)
{
    if (value.isArray())
        return convertArray (value, tree, depth);

    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return false;

    const auto& members = object->getProperties();

    for (int i = members.size(); --i >= 0;)
    {
        const auto name = members.getName (i);
        const auto& member = *members.getVarPointerAt (i);

        if (member.isArray())
        {
            addTypedChild (name, tree);
            convertArray (member, tree.getChild (tree.getNumChildren() - 1), depth + 1);
        }
        else if (member.getDynamicObject() != nullptr)
        {
            addTypedChild (name, tree);
            convertObject (member, tree.getChild (tree.getNumChildren() - 1), depth + 1);
        }
        else
        {
            tree.setProperty (name, member, nullptr);
        }
    }

    return true;
}

bool JsonToJuceReader::convertArray (const juce::var& value, juce::ValueTree tree, int depth)
{
    const auto* elements = value.getArray();
    if (elements == nullptr)
        return true;

    static const juce::Identifier objectType ("object");

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);

        if (element.isArray() || element.getDynamicObject() != nullptr)
        {
            addTypedChild (objectType, tree);
            convertObject (element, tree.getChild (tree.getNumChildren() - 1), depth + 1);
        }
        else
        {
            setIndexedProperty (juce::String (i), element, tree);
        }
    }

    return true;
}

void JsonToJuceReader::addTypedChild (const juce::Identifier& type, juce::ValueTree& tree)
{
    tree.appendChild (juce::ValueTree (type), nullptr);
}

void JsonToJuceReader::setIndexedProperty (const juce::String& indexText, const juce::var& element, juce::ValueTree& tree)
{
    tree.setProperty (juce::Identifier (indexText), element.toString(), nullptr);
}

void JsonToJuceReader::run()
{
    if (lock != nullptr)
    {
        const juce::ScopedLock sl (*lock);
        convertObject (parsedValue, targetTree, 0);
        return;
    }

    convertObject (parsedValue, targetTree, 0);
}
