// The shared user-data file: account keys, balance and every product's
// window and colour settings.

#include "FuzzSupport.h"

#include <utility>

#include "core/MySharedData.h"

namespace
{
    MySharedData* shared = nullptr;

    void setUp()
    {
        shared = new MySharedData();
    }

    int run (const uint8_t* data, size_t size)
    {
        const auto file = shared->getUserDataFile();
        file.getParentDirectory().createDirectory();
        // An input of no bytes leaves no file at all, so the load below also meets a missing file.
        file.replaceWithData (data, size);

        shared->loadUserData();
        juce::ignoreUnused (shared->getUserEmail(), shared->getUserId(), shared->getUserName(),
                            shared->getUserBalance(), shared->isDeveloperAccount(),
                            shared->getWindowSize (MySharedData::getProductName()));
        // Saving follows the load and the getters, so whatever state a damaged file leaves behind
        // must also survive being written out.
        shared->saveUserData();
        return 0;
    }

    void tearDown()
    {
        // The pointer is cleared as the object goes, so no dangling address stays behind.
        delete std::exchange (shared, nullptr);
    }
}

FUZZ_TARGET (user_data, setUp, run, tearDown)
