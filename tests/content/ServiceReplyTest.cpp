/*
 * Checks how the body of a service answer is sorted into success, reported error or unreadable.
 * Each body goes through the same read call, which always yields a tree of the requested type, and
 * the flags and error text are then compared. An unreadable body is neither a success nor a
 * reported error, so callers have to tell three outcomes apart.
 */
#include "content/ServiceReply.h"

#include "support/FakeService.h"

#include <gtest/gtest.h>

#include <map>

TEST (ServiceReply, OnlyAParsedReplyWithoutAnErrorIsASuccess)
{
    struct Case
    {
        const char* text;
        bool parsed;
        const char* error;
        bool succeeded;
        // Derived unless a row sets it: a reply has an error only if it was parsed and did not
        // succeed.
        bool failed = ! succeeded && parsed;
    };

    // An empty or null error text counts as no error. An error that is a list or an object still
    // fails the reply, but with an empty text. When both spellings are present, "error_message"
    // wins over "errorMessage", so "B" is reported. A lone string is valid JSON but is not
    // accepted, as only objects and arrays are.
    const Case cases[] = {
        { R"({"balance": 3})",                             true,  "",        true },
        { R"([1, 2])",                                     true,  "",        true },
        { R"({"error_message": "Taken"})",                 true,  "Taken",   false },
        { R"({"error_message": ["no", "list"]})",          true,  "",        false },
        { R"({"errorMessage": {"code": 3}})",              true,  "",        false },
        { R"({"errorMessage": "Wrong"})",                  true,  "Wrong",   false },
        { R"({"errorMessage": "A", "error_message": "B"})", true, "B",       false },
        { R"({"balance": 3, "error_message": "Declined"})", true, "Declined", false },
        { R"({"error_message": ""})",                      true,  "",        true },
        { R"({"error_message": null})",                    true,  "",        true },
        { "",                                              false, "",        false },
        { "   \r\n",                                       false, "",        false },
        { "<html>Bad Gateway</html>",                      false, "",        false },
        { R"({"balance": 3)",                              false, "",        false },
        { "\"text\"",                                      false, "",        false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto reply = ServiceReply::read (c.text, "response");
        // The root type is the name passed in, even when nothing could be parsed, so callers can
        // use the tree without checking it first.
        EXPECT_EQ (reply.tree.getType().toString(), "response");
        EXPECT_EQ (reply.parsed, c.parsed);
        EXPECT_EQ (reply.error, juce::String (c.error));
        EXPECT_EQ (reply.succeeded(), c.succeeded);
        EXPECT_EQ (reply.hasError(), c.failed);
    }
}

TEST (ServiceReply, HostileBodiesGiveAClearAnswer)
{
    // Looked up with at(), which throws for a missing key, so a kind added to the fake service
    // must also be given its expected result here.
    const std::map<std::string, std::pair<bool, bool>> expected { // parsed, failed
        { "html", { false, false } }, { "binary", { false, false } }, { "deep", { false, false } },
        { "wide", { true, false } }, { "wrongTypes", { true, true } }, { "topLevelScalar", { false, false } },
        { "hugeNumber", { true, false } }, { "longInteger", { false, false } },
    };

    for (const auto& kind : FakeService::Reply::hostileKinds())
    {
        SCOPED_TRACE (kind);
        const auto body = FakeService::Reply::hostile (kind).body;
        // The length is passed along because the body is raw bytes and need not be proper text.
        const auto reply = ServiceReply::read (juce::String::fromUTF8 (body.data(), (int) body.size()), "tree");
        EXPECT_EQ (reply.tree.getType().toString(), "tree");
        EXPECT_EQ (reply.parsed, expected.at (kind).first);
        EXPECT_EQ (reply.hasError(), expected.at (kind).second);
    }
}
