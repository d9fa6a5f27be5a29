#pragma once

#include "content/API_Adaptor.h"

/** Queues on the client the post that tells the service about profile
    texts: "registration/set_user_info/" with the user's e-mail and every
    property of the profile tree that has a text (an empty one would wipe
    the service's value). Nothing waits for it; its reply is not read. */
void queueProfileChange (API_Adaptor& client, const juce::String& userEmail, const juce::ValueTree& profile);
