// The running program when its settings folder cannot be written: an edit
// of the current patch is committed, the save fails, the user is told why,
// and the patch stays unsaved until a later save reaches the disk.
#include "support/WholeApplicationTest.h"

#include "base/AppSettings.h"
#include "device/models/GuitarStatus.h"
#include "engine/KVAudioProcessor.h"
#include "patches/record/Patch.h"
#include "play/PlayModel.h"

class PatchSaveEndToEndTest : public WholeApplicationTest
{
protected:
    /** Root is no obstacle to a folder without write permission; a plain
        file where the folder belongs is, for every user.
    */
    void blockSettingsFolder()
    {
        ASSERT_TRUE (folder().moveFileTo (aside()));
        ASSERT_TRUE (folder().replaceWithText ("not a folder"));
    }

    void unblockSettingsFolder()
    {
        ASSERT_TRUE (folder().deleteFile());
        ASSERT_TRUE (aside().moveFileTo (folder()));
    }

    static juce::File folder()  { return AppSettings::getInstance()->getUserSettingsFile().getParentDirectory(); }
    static juce::File aside()   { return folder().getSiblingFile ("settings-aside"); }

    static constexpr int upButton = 18;
};

TEST_F (PatchSaveEndToEndTest, AnEditThatCannotBeSavedIsToldAndKeptUntilASaveWorks)
{
    simulator.setActiveSensing (true);
    startUp();
    auto& model = *processor()->getPlayModel();
    ASSERT_TRUE (pumpUntil ([&] { return processor()->getGuitarStatus()->getConnectionState() == GuitarStatus::linkUpWithController
                                          && model.getCurrentPatch() != nullptr; }));
    auto* edited = model.getCurrentPatch();
    auto& program = *edited->findSoundValue ("programNumber", 1);
    pumpMessages (1200);
    const int before = program.getValue();

    auto toldNotSaved = [this]
    {
        for (auto& q : presenter.questions)
            if (q.message.startsWith ("Could not save your patches: "))
                return true;

        return false;
    };

    // The guitar's Up button steps the program; a second later the edit is committed and stored.
    blockSettingsFolder();
    simulator.pressGuitarButton (upButton);
    ASSERT_TRUE (pumpUntil (toldNotSaved));
    EXPECT_EQ (program.getValue(), before + 1);
    EXPECT_TRUE (edited->isModified());

    // With the folder back, the next commit writes the edit.
    const auto name = edited->getName();

    auto storedProgram = [&name]
    {
        const auto file = AppSettings::getInstance()->getUserSettingsFile();
        juce::PropertiesFile onDisk (file, AppSettings::getPropertiesOptions());

        if (auto list = juce::parseXML (onDisk.getValue ("masterPatchList")))
            if (auto* patch = list->getChildByAttribute ("name", name))
                if (auto* sounds = patch->getChildByName ("sounds"))
                    if (auto* sound = sounds->getChildByAttribute ("mySoundId", "1"))
                        return sound->getIntAttribute ("programNumber", -1);

        return -1;
    };

    unblockSettingsFolder();
    simulator.pressGuitarButton (upButton);
    EXPECT_TRUE (pumpUntil ([&] { return storedProgram() == before + 2; })) << storedProgram();

    quit();
}
