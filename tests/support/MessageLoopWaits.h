#pragma once

/** Runs the message loop until every call posted so far has run (the queue is
    first in, first out), for up to the given time; false when time ran out. */
bool runPostedMessages (int timeoutMilliseconds = 20000);

/** Runs what was posted, has the parameters tell the host everything pending
    at once (as their notifier's timer does) and runs what that posted. */
bool waitUntilHostHeardAll (int timeoutMilliseconds = 20000);
