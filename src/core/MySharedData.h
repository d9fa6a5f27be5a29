#pragma once

#include "content/AutoUpdater.h"
#include "core/MidiMonitorQueue.h"
#include "params/CustomPlayHead.h"
#include "platform/AppConfig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class LibraryManager;

/** Everything that exists once per process: the main instance's sample rate and
    block size, the internal transport, the MIDI monitor, the signed-in user's
    data and its file, the local library, the updater and the configuration.

    Held through juce::SharedResourcePointer: the first holder creates it, the
    last one destroys it, and a later holder creates it anew. */
class MySharedData
{
public:
    MySharedData();
    ~MySharedData();

    //==============================================================================
    juce::ValueTree userData { "userData" };
    bool debugMode = false;
    CustomPlayHead playHead;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };

    static constexpr int midiMonitorSize = 20;
    std::array<juce::MidiMessage, midiMonitorSize> midiMonitorRing;
    int midiMonitorWriteIndex = 0;
    int midiMonitorFilled = 0; // slots holding a message that really arrived (0..20)
    MidiMonitorQueue midiMonitorFifo;

    juce::File lastDirectory;
    AppConfig config;

    /** Whether the store answered the last search of any screen; without an
        answer the search screens say " Offline ". */
    std::atomic<bool> online { true };

    juce::CriticalSection libraryLock;
    juce::CriticalSection userDataLock;

    //==============================================================================
    juce::ValueTree getUserTree() { return userData; }
    juce::String getUserEmail() const;
    int getUserId() const;
    bool isLoggedIn() const { return getUserId() != -1; }
    juce::String getUserName() const;
    float getUserBalance() const;
    /** Stores the balance as the service sent it (a whole or a decimal number). */
    void setUserBalance (const juce::var& balance);
    /** Copies the account keys of a reply ("email", "id", "userId", "name",
        "user_name", "headline", "url", "userHeadline", "userURL", "balance",
        and "balance" of the child "Cratewick") into the user data; any other
        key or child of the reply is ignored. */
    void mergeUserData (const juce::ValueTree& source);
    /** Signs out: removes the account keys that mergeUserData writes and the
        marketplace child; every other key and child (the products' settings)
        stays. Does not write the file. */
    void logout();
    juce::ValueTree getProductTree();
    void setWindowSize (const juce::String& productName, juce::Rectangle<int> bounds);
    juce::Rectangle<int> getWindowSize (const juce::String& productName);
    void saveUserData();
    void loadUserData();

    /** True when the signed-in e-mail is a configured developer account:
        an entry beginning with "@" grants the whole domain (the address's
        part after its "@", equal ignoring case), any other entry is one
        whole address (equal ignoring case). No part of an address counts. */
    bool isDeveloperAccount() const;

    juce::File getUserDataFile() const;

    //==============================================================================
    /** Created on first use, from any thread. */
    LibraryManager* getLibraryManager();
    AutoUpdater* getAutoUpdater();

    //==============================================================================
    /** Audio thread: queues a message for the monitor; never locks or allocates. */
    void pushMonitoredMidi (const juce::MidiMessage& message) noexcept { midiMonitorFifo.push (message); }

    /** Message thread: moves queued messages into the ring, oldest first. */
    void drainMidiMonitor();

    //==============================================================================
    static juce::String getProductName() { return "BV Fendril"; }
    static juce::String getProductShortName();
    static float getVersionNumber() { return 8.28f; }
    static juce::String makeValidIdentifier (const juce::String& text);
    static juce::ValueTree loadTreeFromFile (const juce::String& fileName);
    static void installStyleSheet();
    static void unpackZips();
    static void writeCrashLog (void* exceptionInfo);
    static juce::File getConfigFile();
    static juce::File getCrashLogFile();

private:
    std::unique_ptr<AutoUpdater> autoUpdater;
    std::unique_ptr<LibraryManager> libraryManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySharedData)
};
