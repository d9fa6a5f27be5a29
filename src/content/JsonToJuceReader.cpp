#include "content/JsonToJuceReader.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace
{
    using NamedValue = juce::NamedValueSet::NamedValue;

    //==============================================================================
    /** JUCE fills a value tree's properties in one step only through its
        initializer-list constructor; its property setter searches the
        properties already set, which is quadratic for a wide tree. A list
        can only be written literally, so an array is viewed as one here. The
        view is checked once at run time; where it does not hold, trees are
        filled one property at a time. */
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Winit-list-lifetime" // the array outlives the view by design
   #endif
    template <typename T>
    std::initializer_list<T> viewAsList (const T* data, size_t size) noexcept
    {
        static_assert (std::is_trivially_copyable_v<std::initializer_list<T>>);
        static_assert (sizeof (std::initializer_list<T>) == sizeof (const T*) + sizeof (size_t));

        struct { const T* data; size_t size; } raw { data, size };
        std::initializer_list<T> list;
        std::memcpy (static_cast<void*> (&list), &raw, sizeof (raw));
        return list;
    }
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic pop
   #endif

    bool canViewAsList() noexcept
    {
        static const bool works = []
        {
            const int probe[3] { 1, 2, 3 };
            const auto list = viewAsList (probe, 3);
            return list.begin() == probe && list.size() == 3 && *(list.end() - 1) == 3;
        }();

        return works;
    }

    /** A tree of the type holding these properties (in order) and children. */
    juce::ValueTree makeTree (const juce::Identifier& type, const std::vector<NamedValue>& properties,
                              const std::vector<juce::ValueTree>& children)
    {
        constexpr size_t fewProperties = 8;

        juce::ValueTree tree (type);

        if (properties.size() > fewProperties && canViewAsList())
        {
            tree = juce::ValueTree (type, viewAsList (properties.data(), properties.size()), {});
        }
        else
        {
            for (const auto& p : properties)
                tree.setProperty (p.name, p.value, nullptr);
        }

        for (const auto& child : children)
            tree.appendChild (child, nullptr);

        return tree;
    }

    //==============================================================================
    /** "0", "1", ... as identifiers, made once per process. JUCE keeps every
        identifier in one sorted pool, so each new name moves the names after
        it: they are made in the pool's own order, all at once. */
    class IndexNames
    {
    public:
        using List = std::vector<juce::Identifier>;

        static std::shared_ptr<const List> atLeast (size_t count)
        {
            static IndexNames names;
            const std::lock_guard<std::mutex> lock (names.mutex);

            if (names.list->size() < count)
                names.grow (count <= smallCount ? smallCount : (size_t) JsonToJuceReader::maxEntries);

            return names.list;
        }

    private:
        static constexpr size_t smallCount = 1024;

        void grow (size_t count)
        {
            const auto old = list->size();

            std::vector<juce::String> texts;
            for (auto i = old; i < count; ++i)
                texts.emplace_back ((juce::int64) i);

            std::vector<size_t> order (texts.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort (order.begin(), order.end(), [&texts] (size_t a, size_t b) { return texts[a].compare (texts[b]) < 0; });

            auto bigger = std::make_shared<List> (*list);
            bigger->resize (count);
            for (auto i : order)
                (*bigger)[old + i] = juce::Identifier (texts[i]);

            list = std::move (bigger);
        }

        std::mutex mutex;
        std::shared_ptr<const List> list = std::make_shared<List>();
    };

    //==============================================================================
    /** Reads the text once into flat nodes, the way juce::JSON reads it, then
        builds the trees bottom-up. */
    class Converter
    {
    public:
        explicit Converter (const juce::String& text) : p (text.toRawUTF8()) {}

        /** False when the text is not JSON; root is -1 for a text without a value. */
        bool read()
        {
            try
            {
                skipWhitespace();
                const auto c = *p;

                if (c == '{' || c == '[')
                {
                    ++p;
                    root = c == '{' ? readObject (1) : readArray (1);
                }
                else if (c != 0)
                {
                    return false;
                }
            }
            catch (const Refused&)
            {
                return false;
            }

            return true;
        }

        bool hasValue() const noexcept { return root >= 0; }

        juce::ValueTree build (const juce::Identifier& rootType)
        {
            makeNameIdentifiers();
            lastSeen.assign (names.size(), { -1, 0 });
            return buildNode (root, rootType);
        }

    private:
        struct Refused {};

        struct Item
        {
            juce::var scalar;
            int node = -1; // a nested object or array
        };

        struct Member
        {
            int name = -1; // -1 in arrays
            Item item;
        };

        struct Node
        {
            bool isArray = false;
            std::vector<Member> members;         // of an object
            std::vector<NamedValue> indexed;     // of an array: its plain elements as text
            std::vector<int> nested;             // of an array: its objects and arrays, in order
        };

        //==============================================================================
        static bool isWhitespace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
        void skipWhitespace() noexcept { while (isWhitespace (*p)) ++p; }

        [[noreturn]] static void refuse() { throw Refused(); }

        void expect (const char* word)
        {
            for (; *word != 0; ++word, ++p)
                if (*p != *word)
                    refuse();
        }

        int newNode (bool isArray)
        {
            if (nodes.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuse();

            nodes.emplace_back();
            nodes.back().isArray = isArray;
            return (int) nodes.size() - 1;
        }

        void addMember (int node, int name, Item item)
        {
            auto& members = nodes[(size_t) node].members;
            if (members.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuse();

            countEntry();

            members.push_back ({ name, std::move (item) });
        }

        int readObject (int depth)
        {
            if (depth > JsonToJuceReader::maxNestingDepth)
                refuse();

            const auto node = newNode (false);

            for (;;)
            {
                skipWhitespace();
                const auto c = *p++;

                if (c == '}')
                    break;

                if (c != '"')
                    refuse();

                const auto name = readString ('"');
                if (name.empty())
                    refuse();

                skipWhitespace();
                if (*p++ != ':')
                    refuse();

                const auto nameId = internName (name);
                addMember (node, nameId, readValue (depth));

                skipWhitespace();
                if (*p == ',') { ++p; continue; }
                if (*p == '}') { ++p; break; }
                refuse();
            }

            return node;
        }

        int readArray (int depth)
        {
            if (depth > JsonToJuceReader::maxNestingDepth)
                refuse();

            const auto node = newNode (true);

            for (;;)
            {
                skipWhitespace();
                if (*p == ']') { ++p; break; }
                if (*p == 0)
                    refuse();

                auto item = readValue (depth);
                auto& array = nodes[(size_t) node];

                if (array.indexed.size() + array.nested.size() >= (size_t) JsonToJuceReader::maxEntries)
                    refuse();

                countEntry();

                if (item.node >= 0)
                    array.nested.push_back (item.node);
                else
                    array.indexed.emplace_back (indexName (array.indexed.size() + array.nested.size()),
                                                juce::var (item.scalar.toString()));

                skipWhitespace();
                if (*p == ',') { ++p; continue; }
                if (*p == ']') { ++p; break; }
                refuse();
            }

            return node;
        }

        Item readValue (int depth)
        {
            skipWhitespace();
            Item item;

            switch (*p++)
            {
                case '{':  item.node = readObject (depth + 1); break;
                case '[':  item.node = readArray (depth + 1); break;
                case '"':  item.scalar = toText (readString ('"')); break;
                case '\'': item.scalar = toText (readString ('\'')); break;
                case 't':  expect ("rue");  item.scalar = true; break;
                case 'f':  expect ("alse"); item.scalar = false; break;
                case 'n':  expect ("ull"); break;

                case '-':
                    skipWhitespace();
                    item.scalar = readNumber (true);
                    break;

                case '0': case '1': case '2': case '3': case '4':
                case '5': case '6': case '7': case '8': case '9':
                    --p;
                    item.scalar = readNumber (false);
                    break;

                default:
                    refuse();
            }

            return item;
        }

        juce::var readNumber (bool negative)
        {
            const auto* first = p;
            if (*p < '0' || *p > '9')
                refuse();

            // Accumulated as juce::JSON does; integer parts too long for it are refused.
            juce::uint64 value = 0;
            int significantDigits = 0;

            for (;; ++p)
            {
                const auto c = *p;

                if (c >= '0' && c <= '9')
                {
                    if ((significantDigits > 0 || c != '0') && ++significantDigits > JsonToJuceReader::maxIntegerDigits)
                        refuse();

                    value = value * 10 + (juce::uint64) (c - '0');
                    continue;
                }

                if (c == 'e' || c == 'E' || c == '.')
                {
                    checkExponentLength();
                    juce::CharPointer_UTF8 from (first);
                    const auto asDouble = juce::CharacterFunctions::readDoubleValue (from);
                    p = from.getAddress();
                    return negative ? -asDouble : asDouble;
                }

                if (isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                    break;

                refuse();
            }

            const auto magnitude = (juce::int64) value;
            const auto signedValue = negative ? (juce::int64) (0 - value) : magnitude;
            return (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var ((int) signedValue);
        }

        /** From the fraction or exponent of the number at p: refuses an exponent
            with more significant digits than JUCE's reader can accumulate. */
        void checkExponentLength() const
        {
            auto* q = p;
            while (*q == '.' || (*q >= '0' && *q <= '9'))
                ++q;

            if (*q != 'e' && *q != 'E')
                return;

            ++q;
            if (*q == '+' || *q == '-')
                ++q;

            while (*q == '0')
                ++q;

            int digits = 0;
            for (; *q >= '0' && *q <= '9'; ++q)
                if (++digits > JsonToJuceReader::maxExponentDigits)
                    refuse();
        }

        static int hexDigit (char c) noexcept
        {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        }

        static void appendUtf8 (std::string& out, juce::uint32 c)
        {
            if (c < 0x80)
            {
                out += (char) c;
                return;
            }

            const int extra = c < 0x800 ? 1 : (c < 0x10000 ? 2 : 3);
            out += (char) ((0xff << (7 - extra)) | (c >> (extra * 6)));

            for (int i = extra; --i >= 0;)
                out += (char) (0x80 | (0x3f & (c >> (i * 6))));
        }

        /** The text up to the closing quote, escapes resolved, as UTF-8. */
        std::string readString (char quote)
        {
            std::string out;

            for (;;)
            {
                const auto* runStart = p;
                while (*p != quote && *p != '\\' && *p != 0)
                    ++p;

                out.append (runStart, (size_t) (p - runStart));

                const auto c = *p++;
                if (c == quote)
                    return out;

                if (c == 0)
                    refuse();

                // An escape.
                const auto e = *p++;
                juce::uint32 code = (juce::uint8) e;

                switch (e)
                {
                    case 'a': code = '\a'; break;
                    case 'b': code = '\b'; break;
                    case 'f': code = '\f'; break;
                    case 'n': code = '\n'; break;
                    case 'r': code = '\r'; break;
                    case 't': code = '\t'; break;

                    case 'u':
                        code = 0;
                        for (int i = 0; i < 4; ++i)
                        {
                            const auto digit = hexDigit (*p++);
                            if (digit < 0)
                                refuse();
                            code = (code << 4) + (juce::uint32) digit;
                        }
                        break;

                    case 0:
                        refuse();

                    default:
                        if ((juce::uint8) e >= 0x80)
                        {
                            // Any other escaped character stands for itself, whole.
                            --p;
                            const auto* charStart = p;
                            juce::CharPointer_UTF8 ch (p);
                            ch.getAndAdvance();
                            p = ch.getAddress();
                            out.append (charStart, (size_t) (p - charStart));
                            continue;
                        }
                        break;
                }

                if (code == 0)
                    refuse();

                appendUtf8 (out, code);
            }
        }

        static juce::var toText (const std::string& utf8)
        {
            return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        }

        void countEntry()
        {
            if (++entries > (size_t) JsonToJuceReader::maxTotalEntries)
                refuse();
        }

        const juce::Identifier& indexName (size_t index)
        {
            if (indexNames == nullptr || index >= indexNames->size())
                indexNames = IndexNames::atLeast (index + 1);

            return (*indexNames)[index];
        }

        int internName (const std::string& name)
        {
            const auto found = nameIndex.find (name);
            if (found != nameIndex.end())
                return found->second;

            if (names.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuse();

            const auto index = (int) names.size();
            names.push_back (name);
            nameIndex.emplace (name, index);
            return index;
        }

        //==============================================================================
        /** Every distinct name becomes an identifier once, in the pool's order. */
        void makeNameIdentifiers()
        {
            std::vector<juce::String> texts;
            texts.reserve (names.size());
            for (const auto& n : names)
                texts.push_back (juce::String::fromUTF8 (n.data(), (int) n.size()));

            std::vector<size_t> order (texts.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort (order.begin(), order.end(), [&texts] (size_t a, size_t b) { return texts[a].compare (texts[b]) < 0; });

            nameIds.resize (texts.size());
            for (auto i : order)
                nameIds[i] = juce::Identifier (texts[i]);
        }

        juce::ValueTree buildNode (int index, const juce::Identifier& type)
        {
            static const juce::Identifier objectType ("object");

            auto& node = nodes[(size_t) index];
            std::vector<NamedValue> properties;
            std::vector<juce::ValueTree> children;
            properties.reserve (node.members.size());

            if (node.isArray)
            {
                for (auto nested : node.nested)
                    children.push_back (buildNode (nested, objectType));

                const auto tree = makeTree (type, node.indexed, children);
                std::vector<NamedValue>().swap (node.indexed);
                return tree;
            }
            else
            {
                // A name given twice keeps its first place and takes its last value.
                std::vector<size_t> unique;
                const auto stamp = index;

                for (size_t i = 0; i < node.members.size(); ++i)
                {
                    auto& seen = lastSeen[(size_t) node.members[i].name];

                    if (seen.first == stamp)
                    {
                        unique[seen.second] = i;
                    }
                    else
                    {
                        seen = { stamp, unique.size() };
                        unique.push_back (i);
                    }
                }

                for (auto u = unique.size(); u-- > 0;)
                {
                    const auto& member = node.members[unique[u]];
                    const auto& name = nameIds[(size_t) member.name];

                    if (member.item.node >= 0)
                        children.push_back (buildNode (member.item.node, name));
                    else
                        properties.emplace_back (name, member.item.scalar);
                }
            }

            // The parts are not needed again: give the memory back as we go.
            node.members = {};
            return makeTree (type, properties, children);
        }

        //==============================================================================
        const char* p;
        int root = -1;

        std::vector<Node> nodes;
        std::vector<std::string> names;
        std::unordered_map<std::string, int> nameIndex;
        std::vector<juce::Identifier> nameIds;
        std::vector<std::pair<int, size_t>> lastSeen;
        size_t entries = 0;
        std::shared_ptr<const IndexNames::List> indexNames;
    };
}

//==============================================================================
JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread") {}

JsonToJuceReader::~JsonToJuceReader() = default;

juce::ValueTree JsonToJuceReader::convert (const juce::String& text, const juce::Identifier& rootType)
{
    Converter converter (text);
    if (! converter.read())
        return {};

    return converter.hasValue() ? converter.build (rootType) : juce::ValueTree (rootType);
}

bool JsonToJuceReader::parse (const juce::String& text, juce::ValueTree tree)
{
    targetTree = tree;

    auto converted = convert (text, tree.getType());
    if (! converted.isValid())
        return false;

    // Into the caller's own tree: its properties one by one, its children moved over.
    for (int i = 0; i < converted.getNumProperties(); ++i)
    {
        const auto name = converted.getPropertyName (i);
        targetTree.setProperty (name, converted[name], nullptr);
    }

    std::vector<juce::ValueTree> children;
    for (int i = 0; i < converted.getNumChildren(); ++i)
        children.push_back (converted.getChild (i));

    converted.removeAllChildren (nullptr);

    for (auto& child : children)
        targetTree.appendChild (child, nullptr);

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
