// The running program selects patches from the foot switches: a program
// change with a bank select on the chosen foot-switch input goes through the
// play model's change queue and the patch is loaded into the sounding graph;
// the RK-4's next switch steps on from there.
#include "support/WholeApplicationTest.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "engine/KVAudioProcessor.h"
#include "firmware/RK4Processor.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "patches/lists/RefPatchList.h"
#include "play/PlayModel.h"

class PatchSelectionEndToEndTest : public WholeApplicationTest
{
protected:
    void SetUp() override
    {
        WholeApplicationTest::SetUp();
        simulator.plugInRK4();
        simulator.setActiveSensing (true);

        // A pedal board of the user's own, chosen in the preferences earlier.
        pedalBoard = devices.addInput ("USB Pedal Board");
        AppSettings::getInstance()->setValue ("footSwitch", "USB Pedal Board");
    }

    std::shared_ptr<VirtualMidiDevices::Input> pedalBoard;
};

TEST_F (PatchSelectionEndToEndTest, AFootSwitchProgramChangeSelectsAndLoadsThePatch)
{
    startUp();
    // Program changes count once this instance owns the hardware link.
    ASSERT_TRUE (pumpUntil ([this] { return processor()->getGuitarStatus()->getConnectionState() == GuitarStatus::linkUpWithController
                                             && processor()->getGuitarStatus()->isHardwareOwner()
                                             && processor()->getRK4Processor() != nullptr
                                             && processor()->getRK4Processor()->isConnectedAndRunning(); }));

    auto* model = processor()->getPlayModel();
    auto& store = *PatchPersistence::getInstance();
    auto* client = model->getStoreClient();

    // Bank 1 is the factory list; program 4 its fifth patch.
    const auto wanted = store.getFactoryList().getName (4);
    ASSERT_TRUE (wanted.isNotEmpty());
    store.setClientData (client, { factoryListType, -1, 0 });

    pedalBoard->inject (juce::MidiMessage::controllerEvent (1, 0, 1));
    pedalBoard->inject (juce::MidiMessage::controllerEvent (1, 32, 0));
    pedalBoard->inject (juce::MidiMessage::programChange (1, 4));

    ASSERT_TRUE (pumpUntil ([&] { return model->getCurrentPatch() != nullptr
                                          && model->getCurrentPatch()->getName() == wanted; }))
        << "queued " << model->getQueuedChanges().size() << " applying " << model->isApplyingChanges()
        << " type " << store.getClientListType (client) << " value " << store.getClientValue (client)
        << " current " << (model->getCurrentPatch() ? model->getCurrentPatch()->getName() : juce::String ("none"))
        << " modified " << (model->getCurrentPatch() ? model->getCurrentPatch()->isModified() : false);
    EXPECT_EQ (store.getClientListType (client), factoryListType);
    EXPECT_EQ (store.getClientValue (client), 4);
    EXPECT_NE (model->getCurrentPatchGraph(), nullptr) << "loaded into a cache slot of the main graph";

    // The receiver plays it from its selected-patch buffer: the patch, then its name.
    auto* selected = model->getCurrentPatch();
    juce::MemoryBlock body;
    selected->writeHardwareBody (body);
    const auto* bytes = static_cast<const juce::uint8*> (body.getData());
    const std::vector<juce::uint8> expectedBody (bytes, bytes + body.getSize());
    const auto expectedName = SimulatedPeer::makeNameBody (selected->getDisplayedName(), selected->getBendRangeForPatch());

    ASSERT_TRUE (pumpUntil ([&] { return simulator.receiver.getUploadedBody (255 + 256) == expectedName; }));
    EXPECT_EQ (simulator.receiver.getUploadedBody (255), expectedBody);

    // The next switch steps on from there.
    simulator.rk4Device.sendController (1, 67, 127);
    EXPECT_TRUE (pumpUntil ([&] { return store.getClientValue (client) == 5; }))
        << "queued " << model->getQueuedChanges().size() << " applying " << model->isApplyingChanges()
        << " value " << store.getClientValue (client)
        << " modified " << (model->getCurrentPatch() ? model->getCurrentPatch()->isModified() : false);
}

TEST_F (PatchSelectionEndToEndTest, AnEditedPatchDoesNotHoldUpTheFootSwitches)
{
    startUp();
    ASSERT_TRUE (pumpUntil ([this] { return processor()->getGuitarStatus()->getConnectionState() == GuitarStatus::linkUpWithController
                                             && processor()->getRK4Processor() != nullptr
                                             && processor()->getRK4Processor()->isConnectedAndRunning()
                                             && processor()->getPlayModel()->getCurrentPatch() != nullptr; }));

    auto* model = processor()->getPlayModel();
    auto& store = *PatchPersistence::getInstance();
    auto* client = model->getStoreClient();
    store.setClientData (client, { factoryListType, -1, 2 });
    model->setCurrentPatch (2);
    ASSERT_NE (model->getCurrentPatch(), nullptr);

    // The live interface has no view that could ask about the unsaved edit:
    // the steps go ahead, one after the other.
    for (int expected : { 3, 4 })
    {
        model->getCurrentPatch()->markModified();
        simulator.rk4Device.sendController (1, 67, 127);
        ASSERT_TRUE (pumpUntil ([&] { return store.getClientValue (client) == expected; }))
            << "queued " << model->getQueuedChanges().size() << " applying " << model->isApplyingChanges();
        EXPECT_FALSE (model->isApplyingChanges());
    }
}
