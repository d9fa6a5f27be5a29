#include "content/JsonToJuceReader.h"

#include "core/TreeWithProperties.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    using NamedValue = juce::NamedValueSet::NamedValue;

    /** Room for this many more beyond size, growing the list at least by
        half (an exact reserve for every tree would move a long list again and
        again). */
    template <typename T>
    void makeRoom (std::vector<T>& list, size_t size, size_t more)
    {
        const auto needed = size + more;
        if (needed > list.capacity())
            list.reserve (std::max (needed, list.capacity() + list.capacity() / 2));
    }

    /** Lists beyond this many entries are let go once a conversion is done. */
    constexpr size_t keptCapacity = 1 << 17;

    /** The properties of the trees being built, as a stack whose slots keep
        their names when taken off: trees of one shape one after the other
        (the elements of a long array, the objects of a list) then set only
        their values, not their names again. */
    class PropertyStack
    {
    public:
        size_t size() const noexcept                        { return used; }
        const NamedValue* from (size_t mark) const noexcept  { return slots.data() + mark; }
        void makeRoomFor (size_t more)                       { makeRoom (slots, used, more); }

        void push (const juce::Identifier& name, juce::var&& value)
        {
            if (used < slots.size())
            {
                auto& slot = slots[used];
                if (slot.name != name)
                    slot.name = name;

                slot.value = std::move (value);
            }
            else
            {
                slots.emplace_back (name, std::move (value));
            }

            ++used;
        }

        /** Takes off everything above the mark. */
        void cut (size_t mark)
        {
            for (auto i = mark; i < used; ++i)
                slots[i].value = juce::var();

            used = mark;
            if (used == 0 && slots.capacity() > keptCapacity)
                std::vector<NamedValue>().swap (slots);
        }

    private:
        std::vector<NamedValue> slots;
        size_t used = 0;
    };

    /** The lists a conversion fills while it builds its trees, kept per thread
        and used as stacks: each tree fills the part above its parent's and
        gives it back once made. A reply of many small objects so makes no
        lists of its own, and a long array only sets its values. */
    class BuildLists
    {
    public:
        PropertyStack properties;
        std::vector<juce::ValueTree> children;
        std::vector<size_t> members; // of an object: the members it keeps
        std::vector<juce::String> texts; // of an array of plain elements: their text forms

        static BuildLists& forThisThread()
        {
            thread_local BuildLists lists;
            return lists;
        }

        /** Marks the tops of the lists; on leaving, cuts them back there and
            lets go of the memory of lists grown beyond the usual size. */
        class Use
        {
        public:
            explicit Use (BuildLists& l) noexcept
                : lists (l), properties (l.properties.size()), children (l.children.size()),
                  members (l.members.size()), texts (l.texts.size()) {}

            ~Use()
            {
                lists.properties.cut (properties);
                cut (lists.children, children);
                cut (lists.members, members);
                cut (lists.texts, texts);
            }

        private:
            template <typename T>
            static void cut (std::vector<T>& list, size_t size)
            {
                list.resize (size);
                if (size == 0 && list.capacity() > keptCapacity)
                    std::vector<T>().swap (list);
            }

            BuildLists& lists;
            const size_t properties, children, members, texts;

            JUCE_DECLARE_NON_COPYABLE (Use)
        };
    };

    /** A tree of the type holding the properties and children above the
        marks (in order), which are taken off the lists. */
    juce::ValueTree makeTree (const juce::Identifier& type, BuildLists& lists, size_t propertiesFrom, size_t childrenFrom)
    {
        auto tree = makeTreeWithProperties (type, lists.properties.from (propertiesFrom),
                                            lists.properties.size() - propertiesFrom);

        for (auto i = childrenFrom; i < lists.children.size(); ++i)
            tree.appendChild (lists.children[i], nullptr);

        lists.properties.cut (propertiesFrom);
        lists.children.resize (childrenFrom);
        return tree;
    }

    //==============================================================================
    /** "0", "1", ... as identifiers, made once per process and kept: a long
        array pays for its names once, not at every reply. JUCE keeps every
        identifier in one sorted pool and moves the names after each new one,
        so they are made in the pool's own (text) order; the list grows to what
        a reply needs, at least doubling. Each name comes with a void value, so
        the first elements of the list are the properties of an array of plain
        elements as they are before their values are set. */
    class IndexNames
    {
    public:
        using List = std::vector<NamedValue>;

        static std::shared_ptr<const List> atLeast (size_t count)
        {
            static IndexNames names;
            const std::lock_guard<std::mutex> lock (names.mutex);

            const auto size = names.list->size();
            if (size < count)
                names.grow (std::max ({ count, smallCount, std::min (size * 2, (size_t) JsonToJuceReader::maxEntries) }));

            return names.list;
        }

    private:
        static constexpr size_t smallCount = 1024;

        /** Calls use (n) for 0 ... count - 1 in the order of their decimal texts
            ("0", "1", "10", "100", ..., "11", ...), without making the texts. */
        template <typename Use>
        static void inTextOrder (size_t count, Use&& use)
        {
            if (count == 0)
                return;

            use (size_t (0));
            const auto last = count - 1;
            size_t n = 1;

            for (size_t i = 0; i < last; ++i)
            {
                use (n);

                if (n * 10 <= last)
                {
                    n *= 10;
                    continue;
                }

                if (n >= last)
                    n /= 10;

                ++n;
                while (n % 10 == 0)
                    n /= 10;
            }
        }

        void grow (size_t count)
        {
            const auto old = list->size();

            // Made in numeric order, so that names used one after the other lie together in memory.
            std::vector<juce::String> texts;
            texts.reserve (count - old);
            for (auto i = old; i < count; ++i)
                texts.emplace_back ((juce::int64) i);

            auto bigger = std::make_shared<List> (*list);
            bigger->resize (count);
            inTextOrder (count, [&] (size_t n)
            {
                if (n >= old)
                    (*bigger)[n].name = juce::Identifier (texts[n - old]);
            });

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

                    // A text with a zero character outside any entry that
                    // could be left out: nothing of it is read.
                    if (sawZero)
                        return false;
                }
                else if (c != 0)
                {
                    return false;
                }
            }
            catch (const Refused& refused)
            {
                refusedForSize = refused.forSize;
                return false;
            }

            return true;
        }

        bool hasValue() const noexcept { return root >= 0; }

        /** After a false read(): whether the text was refused for holding
            more entries than the bounds, rather than for not being JSON. */
        bool wasRefusedForSize() const noexcept { return refusedForSize; }

        juce::ValueTree build (const juce::Identifier& rootType)
        {
            makeNameIdentifiers();
            lastSeen.assign (names.size(), { -1, 0 });
            const BuildLists::Use use (lists);
            return buildNode (root, rootType);
        }

    private:
        struct Refused { bool forSize = false; };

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
            std::vector<int> nested;             // of an array: its objects and arrays, in order
            size_t numPlain = 0;                 // of an array: its other elements
            const char* textStart = nullptr;     // of an array: its first element
            const char* textEnd = nullptr;       // just past the closing bracket

            bool leftOut = false;                // an entry of an array that holds a zero character

            size_t numElements() const noexcept { return numPlain + nested.size(); }
        };

        //==============================================================================
        static bool isWhitespace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
        void skipWhitespace() noexcept { while (isWhitespace (*p)) ++p; }

        [[noreturn]] static void refuse() { throw Refused(); }
        [[noreturn]] static void refuseForSize() { throw Refused { true }; }

        void expect (const char* word)
        {
            for (; *word != 0; ++word, ++p)
                if (*p != *word)
                    refuse();
        }

        int newNode (bool isArray)
        {
            if (nodes.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuseForSize();

            nodes.emplace_back();
            nodes.back().isArray = isArray;
            return (int) nodes.size() - 1;
        }

        void addMember (int node, int name, Item item)
        {
            auto& members = nodes[(size_t) node].members;
            if (members.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuseForSize();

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

            nodes[(size_t) node].textEnd = p;
            return node;
        }

        int readArray (int depth)
        {
            if (depth > JsonToJuceReader::maxNestingDepth)
                refuse();

            const auto node = newNode (true);
            nodes[(size_t) node].textStart = p;

            for (;;)
            {
                skipWhitespace();
                if (*p == ']') { ++p; break; }
                if (*p == 0)
                    refuse();

                if (nodes[(size_t) node].numElements() >= (size_t) JsonToJuceReader::maxEntries)
                    refuseForSize();

                countEntry();

                // Plain elements are only checked here; the trees are built from the text again.
                if (*p == '"' || *p == '\'')
                {
                    const auto quote = *p++;
                    scratch.clear();
                    readString (quote, scratch);
                    ++nodes[(size_t) node].numPlain;
                }
                else if (*p == '-' || (*p >= '0' && *p <= '9'))
                {
                    if (*p == '-')
                    {
                        ++p;
                        skipWhitespace();
                    }

                    scanNumber(); // checked only, like the strings
                    ++nodes[(size_t) node].numPlain;
                }
                else if (const auto item = readNestedEntry (depth); item.node >= 0)
                {
                    nodes[(size_t) node].nested.push_back (item.node);
                }
                else
                {
                    ++nodes[(size_t) node].numPlain;
                }

                skipWhitespace();
                if (*p == ',') { ++p; continue; }
                if (*p == ']') { ++p; break; }
                refuse();
            }

            nodes[(size_t) node].textEnd = p;
            return node;
        }

        /** An object or array in an array; one holding a zero character
            (which no text here can carry) is read to its end and marked to be
            left out when the trees are built, so that one bad entry does not
            cost the whole list. */
        Item readNestedEntry (int depth)
        {
            const auto outerZero = sawZero;
            sawZero = false;

            auto item = readValue (depth);
            if (sawZero && item.node >= 0)
                nodes[(size_t) item.node].leftOut = true;

            sawZero = outerZero || (sawZero && item.node < 0);
            return item;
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
            const auto number = scanNumber();
            if (number.isFraction)
                return negative ? -number.fraction : number.fraction;

            const auto magnitude = (juce::int64) number.integer;
            const auto signedValue = negative ? (juce::int64) (0 - number.integer) : magnitude;
            return (magnitude >> 31) != 0 ? juce::var (signedValue) : juce::var ((int) signedValue);
        }

        struct Number
        {
            juce::uint64 integer = 0;
            double fraction = 0.0;
            bool isFraction = false;
        };

        /** The number at p, its sign already read. */
        Number scanNumber()
        {
            const auto* first = p;
            if (*p < '0' || *p > '9')
                refuse();

            // Accumulated as juce::JSON does; integer parts too long for it are refused.
            Number number;
            auto& value = number.integer;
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
                    number.fraction = juce::CharacterFunctions::readDoubleValue (from);
                    number.isFraction = true;
                    p = from.getAddress();
                    return number;
                }

                if (isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                    return number;

                refuse();
            }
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
            readString (quote, out);
            return out;
        }

        /** The same, appended to out. */
        void readString (char quote, std::string& out)
        {
            for (;;)
            {
                const auto* runStart = p;
                while (*p != quote && *p != '\\' && *p != 0)
                    ++p;

                out.append (runStart, (size_t) (p - runStart));

                const auto c = *p++;
                if (c == quote)
                    return;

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
                {
                    // Noted: the entry that holds it is left out (or, outside
                    // any entry, the whole text refused).
                    sawZero = true;
                    continue;
                }

                appendUtf8 (out, code);
            }
        }

        /** The text form (juce::var::toString) of the plain value at p, read again. */
        juce::String readTextForm()
        {
            if (*p == '"' || *p == '\'')
            {
                const auto quote = *p++;
                scratch.clear();
                readString (quote, scratch);
                return juce::String::fromUTF8 (scratch.data(), (int) scratch.size());
            }

            if (const auto* end = integerEnd())
                return integerText (end);

            const auto value = readValue (0).scalar;
            return value.isInt() || value.isInt64() ? juce::String ((juce::int64) value) : value.toString();
        }

        /** Where the whole number at p ends; null when p holds no number or one
            with a fraction or exponent. The text was checked when it was read. */
        const char* integerEnd() const noexcept
        {
            auto* q = p;
            if (*q == '-')
                for (++q; isWhitespace (*q);)
                    ++q;

            if (*q < '0' || *q > '9')
                return nullptr;

            while (*q >= '0' && *q <= '9')
                ++q;

            return *q == '.' || *q == 'e' || *q == 'E' ? nullptr : q;
        }

        /** The text form of the whole number from p to end, taken from its
            digits without making the number: no leading zeros, and a minus
            sign unless it is zero. Leaves p at end. */
        juce::String integerText (const char* end)
        {
            const bool negative = *p == '-';
            while (*p < '1' || *p > '9')
                if (++p == end)
                    return juce::String::charToString ('0');

            char text[JsonToJuceReader::maxIntegerDigits + 2];
            size_t length = 0;
            if (negative)
                text[length++] = '-';

            const auto digits = (size_t) (end - p);
            std::memcpy (text + length, p, digits);
            length += digits;
            p = end;

            return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));
        }

        static juce::var toText (const std::string& utf8)
        {
            return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        }

        void countEntry()
        {
            if (++entries > (size_t) JsonToJuceReader::maxTotalEntries)
                refuseForSize();
        }

        /** Names for the positions 0 ... count - 1. */
        const IndexNames::List& indexNamesFor (size_t count)
        {
            if (indexNames == nullptr || count > indexNames->size())
                indexNames = IndexNames::atLeast (count);

            return *indexNames;
        }

        int internName (const std::string& name)
        {
            const auto found = nameIndex.find (name);
            if (found != nameIndex.end())
                return found->second;

            if (names.size() >= (size_t) JsonToJuceReader::maxEntries)
                refuseForSize();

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

        /** Calls use (position, text form) for every plain element of the
            array, from the text that was checked; nested ones are skipped. */
        template <typename Use>
        void readPlainElements (const Node& node, Use&& use)
        {
            p = node.textStart;
            size_t nextNested = 0;

            for (size_t position = 0;; ++position)
            {
                skipWhitespace();
                if (*p == ']')
                    break;

                if (*p == '{' || *p == '[')
                    p = nodes[(size_t) node.nested[nextNested++]].textEnd;
                else
                    use (position, readTextForm());

                skipWhitespace();
                if (*p != ',')
                    break;
                ++p;
            }
        }

        /** An array of plain elements only, the commonest long one: its tree is
            made with the names and void values, then the values are moved in.
            The texts are made first: a tree freed just before leaves its small
            blocks for them, where the tree's one large block taken first would
            have the allocator sort them all. */
        juce::ValueTree buildPlainArray (const Node& node, const juce::Identifier& type)
        {
            auto& texts = lists.texts;
            const auto textsFrom = texts.size();
            makeRoom (texts, textsFrom, node.numPlain);

            readPlainElements (node, [&texts] (size_t, juce::String&& text) { texts.push_back (std::move (text)); });

            const auto& positionNames = indexNamesFor (node.numPlain);
            auto tree = makeTreeWithProperties (type, positionNames.data(), node.numPlain);

            if (auto* elements = propertiesInPlace (tree))
            {
                for (size_t i = 0; i < node.numPlain; ++i)
                    elements[i].value = std::move (texts[textsFrom + i]);
            }
            else
            {
                const auto propertiesFrom = lists.properties.size();
                lists.properties.makeRoomFor (node.numPlain);
                for (size_t i = 0; i < node.numPlain; ++i)
                    lists.properties.push (positionNames[i].name, std::move (texts[textsFrom + i]));

                tree = makeTree (type, lists, propertiesFrom, lists.children.size());
            }

            texts.resize (textsFrom);
            return tree;
        }

        juce::ValueTree buildNode (int index, const juce::Identifier& type)
        {
            static const juce::Identifier objectType ("object");

            auto& node = nodes[(size_t) index];
            auto& properties = lists.properties;
            auto& children = lists.children;
            const auto propertiesFrom = properties.size();
            const auto childrenFrom = children.size();

            if (node.isArray)
            {
                if (node.nested.empty() && node.numPlain > 0)
                    return buildPlainArray (node, type);

                for (auto nested : node.nested)
                    if (! nodes[(size_t) nested].leftOut)
                        children.push_back (buildNode (nested, objectType));

                const auto& positionNames = indexNamesFor (node.numElements());
                properties.makeRoomFor (node.numPlain);

                readPlainElements (node, [&] (size_t position, juce::String&& text)
                {
                    properties.push (positionNames[position].name, std::move (text));
                });

                node.nested = {};
            }
            else
            {
                // A name given twice keeps its first place and takes its last value.
                auto& unique = lists.members;
                const auto uniqueFrom = unique.size();
                const auto stamp = index;

                for (size_t i = 0; i < node.members.size(); ++i)
                {
                    auto& seen = lastSeen[(size_t) node.members[i].name];

                    if (seen.first == stamp)
                    {
                        unique[uniqueFrom + seen.second] = i;
                    }
                    else
                    {
                        seen = { stamp, unique.size() - uniqueFrom };
                        unique.push_back (i);
                    }
                }

                properties.makeRoomFor (unique.size() - uniqueFrom);

                for (auto u = unique.size(); u-- > uniqueFrom;)
                {
                    auto& member = node.members[unique[u]];
                    const auto& name = nameIds[(size_t) member.name];

                    if (member.item.node >= 0)
                        children.push_back (buildNode (member.item.node, name));
                    else
                        properties.push (name, std::move (member.item.scalar));
                }

                unique.resize (uniqueFrom);

                // The parts are not needed again: give the memory back as we go.
                node.members = {};
            }

            return makeTree (type, lists, propertiesFrom, childrenFrom);
        }

        //==============================================================================
        const char* p;
        int root = -1;
        bool sawZero = false;
        bool refusedForSize = false;

        std::vector<Node> nodes;
        std::vector<std::string> names;
        std::unordered_map<std::string, int> nameIndex;
        std::vector<juce::Identifier> nameIds;
        std::vector<std::pair<int, size_t>> lastSeen;
        size_t entries = 0;
        std::shared_ptr<const IndexNames::List> indexNames;
        std::string scratch; // a string element being read
        BuildLists& lists = BuildLists::forThisThread();
    };
}

//==============================================================================
JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread") {}

JsonToJuceReader::~JsonToJuceReader() = default;

juce::ValueTree JsonToJuceReader::convert (const juce::String& text, const juce::Identifier& rootType, bool* tooLarge)
{
    Converter converter (text);
    const auto read = converter.read();

    if (tooLarge != nullptr)
        *tooLarge = ! read && converter.wasRefusedForSize();

    if (! read)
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
