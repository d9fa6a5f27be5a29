#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Values a host sets on the product's parameters (by the names hosts see),
    the ends of every range included. "Phase" has a step per degree, so its
    values are steps (k / 360). */
struct HostValueColumn
{
    juce::String name;
    std::vector<float> values;

    /** The value of round r; shorter columns start again from their first. */
    float at (int round) const { return values[(size_t) round % values.size()]; }
};

inline const std::vector<HostValueColumn>& hostValueTable()
{
    static const std::vector<HostValueColumn> table {
        { "Enabled",  { 0.0f, 1.0f } },
        { "Mix",      { 0.0f, 0.37f, 1.0f, 0.815f } },
        { "Freq",     { 0.0f, 0.1520931f, 0.5f, 1.0f, 0.8123f } },
        { "Res",      { 0.0f, 0.25f, 1.0f, 0.61f } },
        { "LFO Freq", { 0.0f, 0.3f, 1.0f, 0.77f } },
        { "LFO %",    { 1.0f, 0.42f, 0.0f } },
        { "Warp",     { 0.0f, 0.3f, 1.0f } },
        { "Phase",    { 0.0f, 92.0f / 360.0f, 1.0f, 181.0f / 360.0f, 0.75f } },
    };
    return table;
}

/** Rounds needed for every value of every column to be set once. */
inline int hostValueRounds()
{
    size_t longest = 0;
    for (const auto& column : hostValueTable())
        longest = std::max (longest, column.values.size());
    return (int) longest;
}
