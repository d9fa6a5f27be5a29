#pragma once

#include "content/FileDownloadTask.h"
#include "content/WebRequest.h"
#include "content/SearchQuery.h"
#include "platform/AppConfig.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <utility>

class InternalPlugin;

/** The client of the maker's web service.

    Endpoint operations either queue their request or send it at once and
    wait. Queued requests are sent one at a time, as form posts, by a worker
    thread "API connection" that handles exactly one request per start; the
    client's 100 ms timer starts it again while requests wait. Every reply is
    converted into a "response" tree (JsonToJuceReader), stored in `results`
    with its URL and arrival time, and announced with a change message. Owners
    copy `results`, scan the copy newest first and recognise their replies by
    URL without parameters; the list keeps one reply per path and drops
    replies older than 5000 ms when it is tidied.

    Downloads travel through the same queue (kind 3) and finish as a stored
    result under the file: URL of the local file, whose text is the file's
    full path. Only a complete transfer with a 2xx status leaves a file.

    Every address must be HTTPS, or plain HTTP to this machine; without a
    configured service, or for any other address, requests fail at once as if
    nothing had answered (empty text, empty tree). Nothing here logs, and no
    request's fields are written anywhere but to the service. */
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public juce::Thread,
                    public juce::Timer,
                    public juce::URL::DownloadTaskListener
{
public:
    enum RequestKind
    {
        formPostKind = 1,     ///< form post whose reply is stored
        downloadKind = 3,     ///< download into the request's target file
        longFormPostKind = 4  ///< form post with a long time-out, raising the busy flag
    };

    struct Request
    {
        juce::URL url;
        int kind = formPostKind;
        juce::String target;
    };

    struct Result
    {
        juce::String text;
        juce::ValueTree tree { "response" };
        juce::uint32 timeMs = 0;
        juce::URL url;
        bool tooLarge = false; ///< JSON refused for holding more entries than the reader takes in
    };

    /** The queued requests, oldest first; guarded by the array's own lock. */
    class RequestQueue : public juce::Array<Request, juce::CriticalSection>
    {
    public:
        /** A copy of the entry, or an empty request of kind 1. */
        Request getRequestAt (int index) const;
    };

    /** Stored replies, oldest first. Copying the list copies every entry
        while holding the source list's lock. */
    class ResultList : public juce::Array<Result, juce::CriticalSection>
    {
    public:
        /** The newest entry or the empty result; the caller holds the lock. */
        Result getLast() const;
    };

    //==============================================================================
    API_Adaptor();
    ~API_Adaptor() override;

    //==============================================================================
    // Requests

    /** Queues a request unless an equal one (same URL with its parameters)
        waits, then starts the worker or, while it runs, its timer. */
    void enqueue (const juce::URL& url, int kind, const juce::String& target);

    /** The generic form post. Blocking: sends now (5000 ms), stores the
        reply, announces it and returns the newest stored result. Not
        blocking: queues it and returns the empty result. Without a service
        address: the empty result, and nothing is sent. */
    Result request (const juce::URL& url, bool blocking);

    /** Asks the worker to end, cancelling a post in flight (its reply is
        dropped and not announced), and waits up to timeoutMs. The next queued
        request starts it again. */
    void stopWorker (int timeoutMs);

    /** The same without waiting: the worker drops the reply of the post in
        flight and ends by itself; requests queued meanwhile start it again.
        Any thread. */
    void abandonRequestInFlight();

    //==============================================================================
    // Stored replies (any thread)

    void storeResult (const juce::URL& url, const juce::String& text);
    Result getResult (const juce::URL& url) const;
    void removeResult (const Result& result);

    /** Removes that very result (same URL with parameters, same arrival
        time), leaving a newer reply stored meanwhile for the same URL. */
    void removeHandledResult (const Result& result);
    void purgeOldResults();
    void purgeOldResults (juce::uint32 nowMs);
    int getNumResults() const;

    static Result getResultAt (const ResultList& list, int index);
    static Result getResultAtLocked (const ResultList& list, int index);

    //==============================================================================
    // Reports

    /** Once per process: posts the upload of the crash log to the message thread. */
    void sendCrashLog();

    /** Message thread: for a client that still exists, starts the upload of
        the crash log on a thread of its own, which deletes the log once the
        post has ended, whatever the outcome. The client's destructor cancels
        an upload in flight (the log then stays for the next process). */
    static void uploadCrashLog (juce::WeakReference<API_Adaptor> client, juce::URL url);

    /** True while the crash log's upload runs. Message thread. */
    bool isUploadingCrashLog() const { return crashUpload != nullptr && crashUpload->isThreadRunning(); }

    /** Once per process: queues the usage report. */
    void startSession();

    /** Sends an error report on the calling thread and waits for it (5000 ms). */
    static void sendErrorEmail (const juce::String& subject, const juce::String& message);

    //==============================================================================
    // Account. The waiting ones post on the caller's thread and store nothing;
    // a password goes only into the body of its post.

    /** "customer/register/": the reply as a new "response" tree (empty on failure). */
    juce::ValueTree registerCustomer (const juce::String& email, const juce::String& userName, const juce::String& password);

    /** "customer/login/": the reply as a new "response" tree (empty on failure). */
    juce::ValueTree login (const juce::String& email, const juce::String& password);

    /** The same two posts queued for the worker; the reply is stored under
        the endpoint (its URL carries the fields: the owner removes it once
        read). False, and nothing queued, without a service address. */
    bool queueRegistration (const juce::String& email, const juce::String& userName, const juce::String& password);
    bool queueLogin (const juce::String& email, const juce::String& password);

    /** "registration/get_user_info/" by e-mail. Waiting: the reply as a new
        "userData" tree. Queued: an invalid tree; the reply is stored. */
    juce::ValueTree requestUserInfoByEmail (const juce::String& email, bool waitForReply);

    /** Queues "registration/get_user_info/" by account number (nothing for 0
        or less); returns an invalid tree. */
    juce::ValueTree requestUserInfoById (int userId);

    /** Posts the profile fields: every property of the tree with a text. */
    void setUserInfo (const juce::ValueTree& profile);

    /** The same post queued for the worker; its reply is stored. */
    void queueUserInfo (const juce::ValueTree& profile);

    /** Uploads the profile image and tells the user the outcome. */
    void uploadProfileImage (const juce::String& imagePath);

    /** The same upload queued for the worker; its reply is stored under
        "registration/upload_profile_image/" for the owner to hand to
        reportProfileImageReply on the message thread. */
    void queueProfileImage (const juce::File& image);

    /** Tells the user how a profile image upload went; a failure is also
        reported to the service (queued on this client). */
    void reportProfileImageReply (const juce::String& replyText);

    //==============================================================================
    // Store search: every request is queued; replies arrive under the path.

    /** The current search; message thread only. */
    SearchQuery searchQuery;

    /** Makes the query current and sends the search of its searchType. */
    void runSearch (SearchQuery query);

    /** The current search's next page, while there is one. */
    void nextPage();

    void searchAudio (SearchQuery query);
    void searchPacks (SearchQuery query);
    void searchPresets (SearchQuery query);
    void searchPresetPacks (SearchQuery query);

    /** Lists a pack's audio clips or presets; the request in flight is
        abandoned first (without waiting), so its stale reply never arrives. */
    void searchAudioInPack (int packId, int page);
    void requestPresetsOfPack (int packId);

    //==============================================================================
    // Catalogue and asset information

    void requestPackInfoByName (const juce::String& packName);
    void requestPackInfoById (int packId);
    void requestPackByName (const juce::String& productName, const juce::String& packName);
    void requestPackById (int packId);

    /** Queues "presets/list_packs/"; returns the empty result. */
    Result listPacks (const juce::String& productName);

    /** "presets/get_preset/" through request(): blocking or queued. */
    Result requestPresetByName (const juce::String& productName, const juce::String& presetName, bool blocking);

    /** Queues "presets/get_preset/" by id; returns the empty result. */
    Result requestPresetById (int presetId);

    /** Posts "audioclip/get_audio_info/" by file name (3000 ms), stores and
        announces the reply and returns the newest stored tree; an invalid
        tree for an empty file name. */
    juce::ValueTree requestAudioInfoByFile (const juce::String& fileName, const juce::String& packName);

    /** The same request queued; its reply is stored and announced. */
    void queueAudioInfoByFile (const juce::String& fileName, const juce::String& packName);

    /** "audioclip/get_audio_info/" by id (nothing below 0). Synchronous: the
        reply is stored, not announced; otherwise queued. */
    void requestAudioInfoById (int clipId, bool synchronous, bool owned);

    /** Asks for a clip's links and downloads the full file, else the preview. */
    void fetchAudioClip (int clipId, const juce::String& packName);

    void requestCurrentVersions();

    //==============================================================================
    // The editor's advert

    /** "marketing/get_plugin_ad/", posted without fields on the calling thread
        (advertTimeoutMs to connect): the reply as a new "response" tree,
        empty when the service is not there or the reply is not JSON. An
        advert image not yet in the download cache is queued for download on
        this client. Neither stored nor announced. */
    juce::ValueTree fetchPluginAd();

    static juce::URL advertAddress();

    /** The reply's "image_url" as an address; an empty URL when there is none. */
    static juce::URL getAdvertImageAddress (const juce::ValueTree& reply);

    /** Queues the download of the reply's advert image unless it is cached. */
    void queueAdvertImage (const juce::ValueTree& reply);

    static constexpr int advertTimeoutMs = 4000;

    //==============================================================================
    // Purchases: sent on the caller's thread; the outcome is shown to the user.

    bool purchaseClip (int clipId);
    bool purchasePack (int packId);
    bool purchasePreset (int presetId);

    // The same purchases in three steps, for callers that send on a thread of
    // their own so that the message thread never waits for the service.
    enum class PurchaseKind { clip, pack, preset };

    /** Message thread: the request that buys the item for the signed-in
        user; signed out, an empty URL after telling the user "Not Logged In!". */
    static juce::URL purchaseAddress (PurchaseKind kind, int id);

    /** Any thread: sends the request (20,000 ms) and returns the reply's text,
        empty when nothing answered. A slot lets another thread cancel it. */
    static juce::String sendPurchase (PurchaseKind kind, const juce::URL& url, WebRequestSlot* slot = nullptr);

    /** Message thread: stores the reply and judges it: a new balance is kept
        in the user data and the user told; true for a completed purchase and,
        except for packs, for the service's "Already Owned". */
    bool completePurchase (PurchaseKind kind, const juce::URL& url, const juce::String& replyText);

    /** Message thread: the judging part of completePurchase alone, for a
        purchase whose client has gone (its window closed meanwhile); sets
        balanceChanged when a new balance was kept. */
    static bool settlePurchase (PurchaseKind kind, const juce::String& replyText, bool* balanceChanged = nullptr);
    void notifyAssetPurchased (int assetId);
    /** Message thread: sends the assignment on a worker; nobody waits for it
        and its answer is not examined. */
    void addPresetToPack (int presetId, int packId);

    //==============================================================================
    // Preset transfer

    /** Sets the tree's "product_version" and queues the upload of the
        metadata with the preset file attached. */
    void uploadPreset (juce::ValueTree preset, const juce::String& presetFilePath);

    //==============================================================================
    // Downloads

    /** Queues "presets/download_preset/" into the product's preset folder. */
    void downloadPreset (const juce::String& presetName, const juce::String& productName);
    void downloadPresetFor (const juce::String& presetName, InternalPlugin* plugin);

    /** The file that holds the URL's download on this machine, or an empty
        juce::File when the URL's names cannot safely be a file of ours. */
    static juce::File getLocalFileFor (const juce::URL& url);
    static juce::String toLocalPath (const juce::String& path);

    /** Queues the download unless the target exists; refuses targets outside
        the maker folder and addresses outside the service policy. */
    void queueDownload (const juce::URL& url, const juce::String& targetPath);
    void downloadFile (const juce::URL& url);
    bool isCachedLocally (const juce::URL& url) const;

    /** True while a download into path (exactly), or with an empty path any
        download, is under way. */
    bool isDownloading (const juce::String& path = {}) const;

    /** The size cap and deadline for a download into target, by its kind. */
    static FileDownloadTask::Limits getDownloadLimits (const juce::File& target);

    /** A failed download's result carries this property in its tree: why it
        failed ("too large", "timed out", "unsafe file name", "status 404", ...).
        A download whose names cannot be a file of ours is reported under its
        own URL with an empty text. */
    static constexpr const char* downloadErrorKey = "error";

    /** Worker thread: starts the transfer of a queued download. */
    void startDownloadTask (const juce::URL& url, const juce::String& target);

    /** 0..100 for the download that reported last. */
    int getDownloadProgress() const noexcept { return downloadProgress.load(); }

    bool isBusy() const noexcept { return busy.load(); }

    //==============================================================================
    // Identity and service address (process-wide)

    /** Makes tree the user-data tree that requests read ("email", "id"). */
    static void setUserTree (juce::ValueTree tree);
    static juce::ValueTree getUserTree();

    /** The configuration in force. Read from the maker folder's config.json
        on first use unless set before; MySharedData sets the one it reads. */
    static void setServiceConfig (const AppConfig& config);
    static AppConfig getServiceConfig();

    /** The service base address ("" when offline) and base + path. */
    static juce::String getBaseAddress();
    static juce::URL endpoint (const juce::String& path);

    /** The user tree's "email" as text, empty when missing; whether it has one. */
    static juce::String getUserEmailText();
    static bool hasUserEmail();

    /** The user tree's "id", -1 (signed out) when missing. */
    static int getUserIdNumber();

    /** productName without a leading "BV " (case-sensitive, once). */
    static juce::String shortenProductName (const juce::String& productName);

    //==============================================================================
    // Time-outs (ms) and sizes
    static constexpr int timerPeriodMs = 100;
    static constexpr juce::uint32 resultLifetimeMs = 5000;
    static constexpr int queuedPostTimeoutMs = 6000;
    static constexpr int requestTimeoutMs = 5000;
    static constexpr int longPostTimeoutMs = 150000;
    static constexpr int crashUploadTimeoutMs = 4000;
    static constexpr int errorReportTimeoutMs = 5000;
    static constexpr int destructorWaitMs = 100000;
    static constexpr int maxDownloadTasks = 10;
    static constexpr int maxReplyBytes = 32 * 1024 * 1024;

    //==============================================================================
    // Sending, for the endpoint operations that wait on their own thread

    /** Posts the URL with its fields in the body (multipart when it carries
        files) and returns the whole reply as text; empty when refused by the
        address policy, unreachable, timed out or larger than maxReplyBytes. */
    static juce::String postAndRead (const juce::URL& url, int timeoutMs);

    /** The same as a GET request, the fields in the address's query string. */
    static juce::String getAndRead (const juce::URL& url, int timeoutMs);

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void run() override;
    void timerCallback() override;
    virtual void workerStopped();
    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask* task, juce::int64 downloaded, juce::int64 total) override;

    RequestQueue requests;
    ResultList results;

private:
    static juce::Thread* createCrashLogUpload (const juce::URL& url);
    void storeDownloadOutcome (const juce::URL& url, const juce::String& text, const juce::String& failure);
    void reportRefusedDownload (const juce::URL& url);
    static juce::String readReply (WebRequest& request);
    bool purchase (PurchaseKind kind, int id);
    static juce::String sendAndRead (const juce::URL& url, int timeoutMs, bool post);
    static Result makeResult (const juce::URL& url, const juce::String& text);
    static juce::URL registrationAddress (const juce::String& email, const juce::String& userName, const juce::String& password);
    static juce::URL loginAddress (const juce::String& email, const juce::String& password);
    static juce::URL userInfoUrl (const juce::ValueTree& profile);
    static juce::URL profileImageUrl (const juce::File& image);

    /** The outcome of a profile image upload: the message to show, and the
        report to send ("" for none). */
    static std::pair<juce::String, juce::String> judgeProfileImageReply (const juce::String& replyText);

    /** Replaces the stored reply of the same path; the caller holds the result lock. */
    void addResult (const Result& result);

    /** The worker's store: false (nothing stored) once the request was abandoned. */
    bool storeUnlessAbandoned (const juce::URL& url, const juce::String& text);
    juce::String postCancellable (const juce::URL& url, int timeoutMs);

    // The target of the download request the worker has taken from the queue
    // but not yet handed to a task; guarded by the queue's lock.
    juce::String downloadBeingStarted;

    juce::OwnedArray<FileDownloadTask> downloadTasks;
    juce::CriticalSection downloadLock;

    std::atomic<int> downloadProgress { 0 };
    std::atomic<bool> busy { false };

    WebRequestSlot activeRequest;

    // Created and destroyed on the message thread (uploadCrashLog, the destructor).
    std::unique_ptr<juce::Thread> crashUpload;

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};
