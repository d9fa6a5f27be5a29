#pragma once

/** What the plug-in tells hosts about itself. */
namespace PluginIdentity
{
    inline constexpr const char* productName = "BV Fendril";
    inline constexpr const char* makerName = "Brevilon Software";
    inline constexpr const char* versionString = "8.2.8";
    inline constexpr int versionHint = 828;
    inline constexpr const char* category = "Fx|Filter";
    inline constexpr const char* manufacturerCode = "Brvl";
    inline constexpr const char* pluginCode = "Fndr";

    /** The category and format name used when describing internal processors. */
    inline constexpr const char* descriptionCategory = "Native";
    inline constexpr const char* descriptionFormat = "custom";
}
