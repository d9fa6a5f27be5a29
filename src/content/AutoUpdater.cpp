/*
 * Stores the product name and, on destruction, allows the thread three seconds to stop.
 */
#include "content/AutoUpdater.h"

AutoUpdater::AutoUpdater (juce::String fullProductName)
    : juce::Thread ("AutoUpdater Thread"), productName (std::move (fullProductName))
{
}

AutoUpdater::~AutoUpdater()
{
    stopThread (3000);
}

void AutoUpdater::run()
{
}
