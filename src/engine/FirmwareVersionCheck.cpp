#include "FirmwareVersionCheck.h"

namespace FirmwareVersionCheck
{
    Carried carriedVersions (ReceiverKind kind) noexcept
    {
        switch (kind)
        {
            case ReceiverKind::halcyon:           return { 113, 113, 162 };
            case ReceiverKind::brambleOrSparrow:  return { 113, 202, 162 };
            case ReceiverKind::standard:          break;
        }

        return { 113, 188, 282 };
    }

    Outcome decide (const Situation& s) noexcept
    {
        Outcome outcome;
        const auto carried = carriedVersions (s.kind);

        if (s.transferRunning)
            return outcome;

        if (s.footControllerReported)
        {
            if (s.footControllerInBootloader || (s.footControllerVersion > 0 && s.footControllerVersion != carried.footController))
            {
                outcome.noUpdateNeeded = false;
                return outcome;
            }

            outcome.askFootControllerIdentity = s.footControllerVersion <= 0;
        }

        // A receiver that has not told its version yet (or an old bootloader
        // report) decides nothing.
        if (s.receiverVersion < 100)
            return outcome;

        if (s.receiverVersion != carried.receiver)
        {
            outcome.noUpdateNeeded = false;
            return outcome;
        }

        // The standard receiver only knows its controller once the battery is reported.
        if (s.kind == ReceiverKind::standard && ! s.productionTest && s.battery <= 0)
            return outcome;

        if (s.controllerVersion < 100)
            return outcome;

        outcome.noUpdateNeeded = s.controllerVersion == carried.controller;
        return outcome;
    }

    bool isCurrent (ReceiverKind kind, int receiverVersion, int controllerVersion) noexcept
    {
        const auto carried = carriedVersions (kind);
        return receiverVersion > 0 && controllerVersion > 0
            && receiverVersion == carried.receiver && controllerVersion == carried.controller;
    }
}
