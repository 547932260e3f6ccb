#pragma once

#include "HardwareSimulator.h"

#include <functional>

class KVAudioProcessor;
class Patch;

/** Hardware patches that differ from their stored copies, made the way the
    program meets them: a patch stored in a slot of the hardware list, the
    simulated receiver holding another version of it, the play model reading
    that version back and the patch comparing the two.
*/
namespace HardwarePatchDifferences
{
    /** Stores a new patch of that name (also its displayed name) in the hardware slot. */
    Patch* storeInHardwareSlot (const juce::String& name, int slot);

    /** The device's version of a slot: the stored patch with the edits made
        to a copy, under the name the device reports.
    */
    void offerDeviceVersion (HardwareSimulator& simulator, int slot, const juce::String& deviceName,
                             std::function<void (Patch&)> edit);

    /** Changes eleven values of a patch: the bend range, hold mode,
        arpeggio length, pick sensitivity, the program of all five sounds and
        the volume of sounds 1 and 2. Under another name on the device, its
        version differs from the stored one in twelve properties.
    */
    void changeElevenValues (Patch& device);

    /** Asks the play model for the slots' patches and names, running step
        (one block of the processor, or the message loop) until every reply
        has arrived, then lets each slot's patch collect its differences.
        False when a reply did not come.
    */
    bool readBack (KVAudioProcessor& processor, const juce::Array<int>& slots, std::function<void()> step);
}
