#pragma once

#include "firmware/FirmwareImages.h"

/** Whether the hardware runs the firmware this program carries, decided from
    plain numbers so that the rule can be checked without hardware.

    Versions are major * 100 + minor; -1 stands for a version not reported.
*/
namespace FirmwareVersionCheck
{
    using ReceiverKind = ReceiverEdition;

    /** The kind the command channel reports: a Halcyon route, a Bramble or Sparrow route, or neither. */
    inline ReceiverKind kindOf (bool halcyon, bool brambleOrSparrow) noexcept
    {
        return halcyon ? ReceiverKind::halcyon : brambleOrSparrow ? ReceiverKind::brambleOrSparrow : ReceiverKind::standard;
    }

    /** The firmware versions the program carries for one receiver kind. */
    struct Carried
    {
        int footController, receiver, controller;
    };

    /** The versions of the firmware images the program carries. */
    Carried carriedVersions (ReceiverKind kind) noexcept;

    /** What the update decision looks at. */
    struct Situation
    {
        ReceiverKind kind = ReceiverKind::standard;
        bool transferRunning = false;

        /** The foot controller: both ports open and some version reported. */
        bool footControllerReported = false;
        bool footControllerInBootloader = false;
        int footControllerVersion = 0;

        int receiverVersion = -1;
        int controllerVersion = -1;
        int battery = -1;
        bool productionTest = false;
    };

    struct Outcome
    {
        bool noUpdateNeeded = true;

        /** The foot controller's version is not known yet: ask it who it is. */
        bool askFootControllerIdentity = false;
    };

    /** The decision of the periodic firmware prompt: true when nothing needs
        an update or not enough is known yet to say so.
    */
    Outcome decide (const Situation& situation) noexcept;
}
