#pragma once

#include "FirmwareImages.h"

class CommandChannel;

/** Which firmware the hardware should run and what, given the versions it
    reports, the firmware updater must do. Versions are major * 100 + minor and
    compare as integers; 0 stands for a version that is not known.

    Everything here is a plain function of a VersionReport, so the central
    processor's prompt and the updater decide alike.
*/
namespace FirmwareVersions
{
    constexpr int footController = 113;

    int expectedReceiver (ReceiverEdition edition) noexcept;     ///< 113, 202 or 188
    int expectedController (ReceiverEdition edition) noexcept;   ///< 162 or 282

    /** The edition the command channel's selected port says; standard when null. */
    ReceiverEdition editionOf (const CommandChannel* channel);

    /** major * 100 + minor, or 0 when either part is unknown (negative). */
    int fromParts (int major, int minor) noexcept;

    /** "1.80" style text for messages: major, a point, then minor without leading zeros. */
    juce::String format (int version);

    /** What the hardware reports, gathered by the updater from its live objects. */
    struct VersionReport
    {
        // The foot controller's channel (all parts 0 or below: nothing reported yet).
        bool hasFootControllerChannel = false;
        bool footControllerPortsOpen = false;
        int firmwareMajor = 0, firmwareMinor = 0, bootloaderMajor = 0, bootloaderMinor = 0;
        bool footControllerInBootloader = false;
        juce::String footControllerVersionText;     ///< the channel's own "major.minor"

        /** Version of a foot-controller image chosen from a file; -1 none. In effect above 0. */
        int overrideVersion = -1;

        // The receiver and the guitar controller (the status model and global settings exist).
        bool hasStatusModel = false;
        ReceiverEdition edition = ReceiverEdition::standard;
        int receiverVersion = 0;                    ///< 0 when not valid
        bool receiverInBootloader = false;          ///< valid and not 0
        int controllerVersion = 0;                  ///< 0 when not valid

        bool forceFootController = false, forceReceiver = false, forceController = false;

        bool hasOverride() const noexcept               { return overrideVersion > 0; }
        bool footControllerReportedNothing() const noexcept;
        int footControllerVersion() const noexcept      { return fromParts (firmwareMajor, firmwareMinor); }
        int expectedFootController() const noexcept     { return hasOverride() ? overrideVersion : footController; }
    };

    /** The updater's first decision, before the transfer engine's state is looked at. */
    enum class Decision
    {
        waitForReport,          ///< the foot controller is there but has said nothing yet
        mandatoryReceiverUpdate,
        askToUpdate,
        nothingToUpdate
    };

    Decision decide (const VersionReport& report);

    /** The one job an update pass queues; target -1 when none applies. */
    struct Job
    {
        int target = -1;                        ///< 0 receiver, 3 foot controller, 16 guitar controller
        juce::String label;
        FirmwareImages::Id image = FirmwareImages::Id::footController;
        bool useOverride = false;               ///< send the foot-controller image from the file
    };

    Job chooseJob (const VersionReport& report);

    /** The words that name the pending update in the first question. */
    juce::String describePendingUpdate (const VersionReport& report);

    /** What the check after an update expects of each device: 0 where nothing was selected. */
    struct Expected
    {
        int footController = 0, receiver = 0, controller = 0;
        bool overrideInEffect = false;
    };

    /** The error bits (0x1000 foot controller, 0x40000 receiver, 0x80000
        controller) of devices that do not report what was expected.
    */
    int checkAfterUpdate (const VersionReport& report, const Expected& expected);
}
