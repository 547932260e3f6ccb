/*
 * Compares the versions the devices report with those of the images to be sent. decide tells
 * whether a pass is needed, chooseJob picks its one device, and checkAfterUpdate turns wrong
 * versions found after a transfer into error bits. They work on a VersionReport filled by the
 * caller, so the same report gives the same answer. Versions are single integers, and 0 stands for
 * a receiver or controller that has not reported.
 */
#include "FirmwareVersions.h"

#include "device/channels/CommandChannel.h"

namespace FirmwareVersions
{
    int expectedReceiver (ReceiverEdition edition) noexcept
    {
        return FirmwareImages::get (FirmwareImages::receiverImageFor (edition)).version;
    }

    int expectedController (ReceiverEdition edition) noexcept
    {
        return FirmwareImages::get (FirmwareImages::controllerImageFor (edition)).version;
    }

    ReceiverEdition editionOf (const CommandChannel* channel)
    {
        // A missing channel falls back to the standard edition, so callers can pass their pointer
        // unchecked.
        if (channel == nullptr)
            return ReceiverEdition::standard;

        if (channel->isHalcyonReceiver())
            return ReceiverEdition::halcyon;

        return channel->isBrambleOrSparrowReceiver() ? ReceiverEdition::brambleOrSparrow
                                                     : ReceiverEdition::standard;
    }

    int fromParts (int major, int minor) noexcept
    {
        // Major 1 and minor 88 give 188. The minor part must stay below 100, or versions would
        // collide: 1 and 100 give 200, just like 2 and 0. A negative part means unknown and gives
        // 0.
        return major < 0 || minor < 0 ? 0 : major * 100 + minor;
    }

    juce::String format (int version)
    {
        // Splits the number again at the hundreds: 212 becomes "2.12".
        return juce::String (version / 100) + "." + juce::String (version % 100);
    }

    bool VersionReport::footControllerReportedNothing() const noexcept
    {
        // All four numbers must be missing. A device that sits in its bootloader and gives only a
        // bootloader version has reported.
        return firmwareMajor <= 0 && firmwareMinor <= 0 && bootloaderMajor <= 0 && bootloaderMinor <= 0;
    }

    //==============================================================================
    Decision decide (const VersionReport& r)
    {
        bool needUpdate = false;

        if (r.hasFootControllerChannel && r.footControllerPortsOpen)
        {
            // Comes before the receiver is looked at, so an open but silent foot controller holds
            // back the whole decision.
            if (r.footControllerReportedNothing())
                return Decision::waitForReport;

            needUpdate = r.footControllerInBootloader || r.hasOverride();

            // A major number of 0 or below leaves no firmware version to compare; such a device
            // needs an update only through the bootloader flag or an override above.
            if (r.firmwareMajor > 0 && r.footControllerVersion() != r.expectedFootController())
                needUpdate = true;
        }

        if (r.hasStatusModel && r.receiverVersion > 0)
        {
            // Takes precedence over anything found for the foot controller, because this decision
            // leads to the receiver update without the usual question.
            if (r.receiverInBootloader)
                return Decision::mandatoryReceiverUpdate;

            if (r.receiverVersion != expectedReceiver (r.edition))
                needUpdate = true;

            // Behind a paired receiver a controller that has not reported counts as outdated.
            const int tx = r.controllerVersion;

            // With the standard edition a controller version of 0 is skipped; with the other
            // editions 0 differs from the expected version and leads to the question.
            if ((tx > 0 || r.edition != ReceiverEdition::standard) && tx != expectedController (r.edition))
                return Decision::askToUpdate;
        }

        // Force flags count only here, after the waiting and bootloader cases have had their say.
        if (! needUpdate && ! r.forceFootController && ! r.forceReceiver && ! r.forceController)
            return Decision::nothingToUpdate;

        return Decision::askToUpdate;
    }

    // The first match wins, in the order foot controller, receiver, controller; a second outdated
    // device has to wait for another pass. If none matches, the job goes back as constructed, and
    // the caller takes a negative target to mean no job.
    Job chooseJob (const VersionReport& r)
    {
        Job job;

        if (r.hasFootControllerChannel)
        {
            if (r.footControllerPortsOpen
                 && (r.footControllerVersion() != r.expectedFootController() || r.forceFootController))
            {
                job.target = 3;
                job.label = " RK-4 ";
                job.image = FirmwareImages::Id::footController;
                job.useOverride = r.hasOverride();
                return job;
            }
        }

        if (r.receiverVersion != expectedReceiver (r.edition) || r.forceReceiver)
        {
            job.target = 0;
            job.label = "USB Receiver";
            job.image = FirmwareImages::receiverImageFor (r.edition);
            return job;
        }

        if (r.controllerVersion != expectedController (r.edition) || r.forceController)
        {
            job.target = 16;
            job.label = " Controller";
            job.image = FirmwareImages::controllerImageFor (r.edition);
        }

        return job;
    }

    // Describes one device at a time in the order of chooseJob. A foot controller that is silent,
    // in its bootloader or outdated ends the search before the receiver is considered.
    juce::String describePendingUpdate (const VersionReport& r)
    {
        juce::String text;

        if (r.hasFootControllerChannel && r.footControllerPortsOpen)
        {
            if (r.footControllerReportedNothing())
                return {};

            if (r.footControllerInBootloader)
                return "RK-4 (bootloader)";

            const int g = r.expectedFootController();
            const int v = r.footControllerVersion();

            if (v > 0)
            {
                if (r.hasOverride())
                    return "RK-4 from V" + format (v) + " to file version";

                if (v != g)
                    return "RK-4 V" + r.footControllerVersionText + " to V" + format (g);
            }
        }

        if (! r.hasStatusModel || r.receiverVersion <= 0)
            return text;

        const int b = expectedReceiver (r.edition);

        // Returns at once, so the controller is mentioned only when the receiver is already
        // current.
        if (r.receiverVersion != b)
            return "Receiver from V" + format (r.receiverVersion) + " to V" + format (b);

        juce::StringArray parts;

        if (r.receiverInBootloader)
            parts.add ("Receiver in bootloader mode. ");

        const int e = expectedController (r.edition);

        if (r.controllerVersion > 0 && r.controllerVersion != e)
            parts.add ("Controller from V" + format (r.controllerVersion) + " to V" + format (e));

        return parts.joinIntoString (", ");
    }

    int checkAfterUpdate (const VersionReport& r, const Expected& expected)
    {
        // A device counts as updated when it reports the expected version,
        // when nothing was expected of it, or when an image from a file was
        // sent (its version is whatever the file holds).
        auto fails = [&expected] (int reported, int expectedVersion)
        {
            // An override switches the check off for all three devices, not just for the foot
            // controller.
            if (expected.overrideInEffect || expectedVersion == 0)
                return false;

            // A silent device does not fail. With 188 expected, a report of 180 fails, while 188
            // and 0 pass.
            return reported != 0 && reported != expectedVersion;
        };

        int flags = 0;

        if (r.hasFootControllerChannel && fails (r.footControllerVersion(), expected.footController))
            flags |= 0x1000;

        if (r.receiverVersion > 0 && fails (r.receiverVersion, expected.receiver))
            flags |= 0x40000;

        if (r.controllerVersion > 0 && fails (r.controllerVersion, expected.controller))
            flags |= 0x80000;

        // Each device has its own bit, so a wrong receiver and a wrong controller together give
        // 0xC0000; 0 means that no mismatch was found.
        return flags;
    }
}
