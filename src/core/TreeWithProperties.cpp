#include "core/TreeWithProperties.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace
{
    /** An initializer list can only be written literally, so an array is
        viewed as one here. The view is checked once at run time; where it does
        not hold, trees are filled one property at a time. */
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

    using NamedValue = juce::NamedValueSet::NamedValue;

    /** The property holding this value, when the value is one of a tree's
        properties: JUCE keeps them as one array of NamedValue. */
    NamedValue* holderOf (const juce::var* value) noexcept
    {
        static_assert (std::is_standard_layout_v<NamedValue>);

        // The tree is not const, only JUCE's view of it.
        auto* bytes = reinterpret_cast<char*> (const_cast<juce::var*> (value));
        return reinterpret_cast<NamedValue*> (bytes - offsetof (NamedValue, value));
    }

    /** Whether the properties of a tree are an array reached from its first
        value; checked on a tree of a few properties. */
    bool canReachInPlace() noexcept
    {
        static const bool works = []
        {
            const juce::Identifier names[] { "first", "second", "third" };
            const NamedValue properties[] { { names[0], 1 }, { names[1], 2 }, { names[2], 3 } };
            auto tree = makeTreeWithProperties ("probe", properties, std::size (properties));

            const auto* first = tree.getPropertyPointer (names[0]);
            if (tree.getNumProperties() != (int) std::size (names) || first == nullptr)
                return false;

            const auto* held = holderOf (first);
            for (size_t i = 0; i < std::size (names); ++i)
                if (held[i].name != names[i] || &held[i].value != tree.getPropertyPointer (names[i]))
                    return false;

            return true;
        }();

        return works;
    }
}

juce::ValueTree makeTreeWithProperties (const juce::Identifier& type,
                                        const juce::NamedValueSet::NamedValue* properties, size_t count)
{
    if (count > 0 && canViewAsList())
        return juce::ValueTree (type, viewAsList (properties, count), {});

    juce::ValueTree tree (type);
    for (size_t i = 0; i < count; ++i)
        tree.setProperty (properties[i].name, properties[i].value, nullptr);

    return tree;
}

juce::NamedValueSet::NamedValue* propertiesInPlace (juce::ValueTree& tree) noexcept
{
    if (tree.getNumProperties() == 0 || ! canReachInPlace())
        return nullptr;

    return holderOf (tree.getPropertyPointer (tree.getPropertyName (0)));
}
