#pragma once

/** Hears how a firmware transfer goes: progress, phase codes and the end of
    the job list. Every call arrives on the message thread.
*/
class IFirmwareCommClient
{
public:
    virtual ~IFirmwareCommClient() = default;

    /** Overall progress of the job list, 0 to 1. */
    virtual void progressChanged (double progress) = 0;

    /** A phase code and the transfer state it was reported in. */
    virtual void statusChanged (int code, int state) = 0;

    /** The job list ended; that many devices answered after their update. */
    virtual void transferFinished (int confirmedJobs) = 0;

    virtual void bootloaderVersionReceived (int version)   { (void) version; }

    /** The foot controller must be unplugged and plugged in again; answer
        with FirmwareComm::awaitReplug.
    */
    virtual void replugRequested (int state)               { (void) state; }

    /** A guitar-controller job timed out and may be tried again
        (FirmwareComm::recheckIdentity).
    */
    virtual void retryRequested (int state)                { (void) state; }
};
