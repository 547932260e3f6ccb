/*
 * Checks how GuitarStatus derives its connection state from ownership, presence, link and
 * versions, and how the link ends. The first test sets these inputs directly for each row of a
 * table, while the second brings the link up through device activity and lets it time out on a
 * ManualClock. Pumping messages gives the watchdog a chance to run, but the link's age moves only
 * with the clock.
 */
#include "device/models/GuitarStatus.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"

TEST (GuitarStatusConnection, StateFollowsPresenceLinkAndVersions)
{
    struct Case
    {
        const char* name;
        bool owner, receiver, controller, link;
        int receiverVersion, controllerVersion;
        int expectedState;
    };

    // Not being the owner gives 7 whatever else is set. An unknown receiver version holds the
    // state at 2 even with the link up and the controller version known.
    const std::vector<Case> cases =
    {
        { "another instance owns it",  false, true,  true,  true,  230, 226, 7 },
        { "nothing present",           true,  false, false, false, 0,   0,   0 },
        { "receiver only",             true,  true,  false, false, 230, 0,   1 },
        { "both, receiver unknown",    true,  true,  true,  false, 0,   0,   2 },
        { "both, receiver known",      true,  true,  true,  false, 230, 0,   3 },
        { "link, controller unknown",  true,  true,  true,  true,  230, 0,   4 },
        { "link, both known",          true,  true,  true,  true,  230, 226, 6 },
        { "link, receiver unknown",    true,  true,  true,  true,  0,   226, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GuitarStatus status;
        status.setHardwareOwner (c.owner);
        status.setReceiverConnected (c.receiver);
        status.setControllerConnected (c.controller);

        if (c.link)
            status.setControllerLinkActive (true);

        status.setReceiverVersion (c.receiverVersion);
        status.setControllerVersion (c.controllerVersion);

        EXPECT_EQ (status.getConnectionState(), c.expectedState);
        EXPECT_EQ (status.isLinkUp(), c.link);
        // Depends on the two versions alone: a link with one version still 0 gives false, and the
        // row with another owner gives true.
        EXPECT_EQ (status.isControllerAndReceiverConnected(), c.receiverVersion > 0 && c.controllerVersion > 0);
    }
}

class GuitarStatusLinkTest : public KVTestFixture {};

TEST_F (GuitarStatusLinkTest, ActivityNeedsTheReceiverAndTheWatchdogDropsASilentLink)
{
    ManualClock clock;
    GuitarStatus status;
    status.setHardwareOwner (true);

    // Activity without a connected receiver must not raise the link.
    status.handleDeviceActivity();
    EXPECT_FALSE (status.isLinkActive());   // no receiver yet

    status.setReceiverConnected (true);
    status.setControllerConnected (true);
    status.setReceiverVersion (230);
    status.handleDeviceActivity();
    status.handleDeviceActivity();
    EXPECT_TRUE (status.isLinkUp());
    // The state is 4 and not 6 because the controller version is still unknown.
    EXPECT_EQ (status.getConnectionState(), 4);

    pumpMessages (1200);
    EXPECT_TRUE (status.isLinkUp());        // the clock did not move

    clock.advance (1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! status.isLinkUp(); }));
    EXPECT_FALSE (status.isLinkActive());
    EXPECT_EQ (status.getConnectionState(), 3);

    // Losing the receiver forgets both versions.
    status.setControllerVersion (226);
    status.setReceiverConnected (false);
    // A start value that is no real version; the calls report an unknown one through their return
    // value.
    int version = -1;
    EXPECT_FALSE (status.getReceiverVersion (version));
    EXPECT_FALSE (status.getControllerVersion (version));
    EXPECT_EQ (status.getConnectionState(), 0);
}
