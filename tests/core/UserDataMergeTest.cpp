/*
 * Merges a made-up account reply into the shared user data and checks which parts get through. The
 * reply mixes account keys that must be taken over with keys, an over-long text and child values
 * that must be dropped. Values set or read before the merge show that local data survives it.
 */
#include "core/MySharedData.h"

#include <gtest/gtest.h>

TEST (UserDataMerge, AReplyWritesOnlyTheAccountKeys)
{
    juce::SharedResourcePointer<MySharedData> shared;
    shared->getProductTree().setProperty ("width", 640, nullptr);
    // Read before the merge, because the check below is that the value stays the same, whatever it
    // was.
    const auto directoryBefore = shared->getUserTree()["directory"];

    juce::ValueTree reply ("userData");
    reply.setProperty ("email", "someone@example.com", nullptr);
    reply.setProperty ("id", 77, nullptr);
    reply.setProperty ("userId", 77, nullptr);
    reply.setProperty ("name", "Some One", nullptr);
    reply.setProperty ("balance", 12, nullptr);
    reply.setProperty ("password", "hunter2", nullptr);
    reply.setProperty ("token", "secret-token", nullptr);
    reply.setProperty ("directory", "/etc", nullptr);
    reply.setProperty ("headline", juce::String::repeatedString ("x", 5000), nullptr);
    // Carries the product's own child with another width: it must neither replace the 640 set
    // above nor be added beside it.
    reply.appendChild (juce::ValueTree ("BVFendril").setProperty ("width", 1, nullptr), nullptr);
    reply.appendChild (juce::ValueTree ("Cratewick").setProperty ("balance", 3.5, nullptr).setProperty ("admin", true, nullptr), nullptr);

    shared->mergeUserData (reply);
    const auto user = shared->getUserTree();

    EXPECT_EQ (shared->getUserEmail(), "someone@example.com");
    EXPECT_EQ (shared->getUserId(), 77);
    EXPECT_EQ ((int) user["userId"], 77);
    EXPECT_EQ (shared->getUserName(), "Some One");
    EXPECT_EQ ((int) user["balance"], 12);

    EXPECT_FALSE (user.hasProperty ("password"));
    EXPECT_FALSE (user.hasProperty ("token"));
    EXPECT_FALSE (user.hasProperty ("headline")) << "over-long texts are dropped";
    EXPECT_EQ (user["directory"], directoryBefore);

    EXPECT_EQ (user.getNumChildren(), 2) << "no second product child";
    EXPECT_EQ ((int) shared->getProductTree()["width"], 640);
    const auto marketplace = user.getChildWithName ("Cratewick");
    EXPECT_DOUBLE_EQ ((double) marketplace["balance"], 3.5);
    // The filter works inside the child too: its balance is taken over, its unknown key is not.
    EXPECT_FALSE (marketplace.hasProperty ("admin"));
}
