/*
 * Judges the foot controller, then the receiver, then the controller; the first part found out of
 * date or not yet known ends the decision, except that an unknown foot controller version lets the
 * other two still be judged.
 */
#include "FirmwareVersionCheck.h"

#include "firmware/FirmwareVersions.h"

namespace FirmwareVersionCheck
{
    Carried carriedVersions (ReceiverKind kind) noexcept
    {
        return { FirmwareVersions::footController,
                 FirmwareVersions::expectedReceiver (kind),
                 FirmwareVersions::expectedController (kind) };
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

            // A version of 0 or less is no mismatch above but raises the question here.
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

        // The test is for equality, so a newer version counts as well: with 214 carried, a
        // reported 215 gives false just as 213 does.
        outcome.noUpdateNeeded = s.controllerVersion == carried.controller;
        return outcome;
    }
}
