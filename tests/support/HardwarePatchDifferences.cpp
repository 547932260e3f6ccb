/*
 * Stages a mismatch between a stored patch and the copy on simulated hardware, then has the
 * program discover it. A patch is first put in a slot of the shared patch store, next an edited
 * copy is loaded into the simulated receiver, and last the play model fetches that copy so the
 * stored patch can compare itself with it. The steps depend on that order, because the later ones
 * look the patch up in the store by its slot and the receiver answers just the numbers it was
 * given a body for.
 */
#include "HardwarePatchDifferences.h"

#include "device/channels/CommandChannel.h"
#include "device/models/GuitarStatus.h"
#include "engine/KVAudioProcessor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace HardwarePatchDifferences
{
    Patch* storeInHardwareSlot (const juce::String& name, int slot)
    {
        auto& store = *PatchPersistence::getInstance();

        Patch patch;
        patch.setStateFileBaseName (name);
        patch.setDisplayedName (name);

        // The second call runs only if the first succeeded, and either failure ends in a null
        // result.
        if (! store.addOrUpdatePatch (patch, true, false) || ! store.putInSlot (6, name, slot))
            return nullptr;

        auto* stored = store.getPatchInHardwareSlot (slot);

        if (stored != nullptr)
            stored->setSlotNumber (slot);

        return stored;
    }

    void offerDeviceVersion (HardwareSimulator& simulator, int slot, const juce::String& deviceName,
                             std::function<void (Patch&)> edit)
    {
        auto* stored = PatchPersistence::getInstance()->getPatchInHardwareSlot (slot);
        jassert (stored != nullptr);

        // Edits go to this copy, so the stored patch keeps its values and a difference is left to
        // find.
        Patch device (*stored);

        if (edit != nullptr)
            edit (device);

        juce::MemoryBlock body;
        device.writeHardwareBody (body);
        auto* bytes = static_cast<const juce::uint8*> (body.getData());
        simulator.receiver.setPatchBody (slot, { bytes, bytes + body.getSize() });
        // The name record of slot n answers to n + 256, so slot 5 uses 261. Its bend range comes
        // from the edited copy, which keeps it in step with the body above.
        simulator.receiver.setPatchBody (slot + 256, SimulatedPeer::makeNameBody (deviceName, device.getBendRangeForPatch()));
    }

    void changeElevenValues (Patch& device)
    {
        device.setPropertyFromText ("bendRangeForPatch", "7", {});
        device.setPropertyFromText ("holdMode", "1", {});
        device.setPropertyFromText ("arpeggioLength", "20", {});
        device.setPropertyFromText ("pickSensitivity", "6", {});

        // Four values are set above, this loop adds five and the two volumes below make eleven.
        for (auto* section : { "holdSound", "sound1", "sound2", "sound3", "sound4" })
            device.setPropertyFromText ("programNumber", "33", section);

        device.setPropertyFromText ("volume", "90", "sound1");
        device.setPropertyFromText ("volume", "91", "sound2");
    }

    bool readBack (KVAudioProcessor& processor, const juce::Array<int>& slots, std::function<void()> step)
    {
        auto& store = *PatchPersistence::getInstance();
        auto& playModel = *processor.getPlayModel();
        auto& status = *processor.getGuitarStatus();

        // Both versions known: the replies are read in the current layout.
        status.setReceiverVersion (230);
        status.setControllerVersion (230);

        for (int i = 0; i < 500 && ! processor.getCommandChannel()->isConnected(); ++i)
            step();

        for (int slot : slots)
        {
            auto* patch = store.getPatchInHardwareSlot (slot);

            if (patch == nullptr)
                return false;

            patch->buildPropertyList();
            patch->clearFetchState();

            if (! playModel.requestPatch (slot, {}, {}, {}, {}) || ! playModel.requestPatch (slot + 256, {}, {}, {}, {}))
                return false;
        }

        auto arrived = [&]
        {
            for (int slot : slots)
            {
                auto* patch = store.getPatchInHardwareSlot (slot);

                // Replies are matched by the number inside each record: slot 5 is complete once
                // records 5 and 261 are both there. An empty slot list counts as arrived at once.
                if (Patch::recordPatchNumber (patch->getCurrentLayoutReply()) != slot
                     || Patch::recordPatchNumber (patch->getNameReply()) != slot + 256)
                    return false;
            }

            return true;
        };

        // One deadline of 8 seconds covers all slots together, and it is checked between steps, so
        // a step that blocks delays it.
        const auto end = juce::Time::getMillisecondCounter() + 8000;

        while (! arrived())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            step();
        }

        for (int slot : slots)
            store.getPatchInHardwareSlot (slot)->collectDeviceChanges();

        return true;
    }
}
