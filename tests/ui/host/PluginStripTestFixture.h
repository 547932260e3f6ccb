#pragma once

#include "support/EngineTestSupport.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"

#include "audio/hosting/InternalPluginFormat.h"
#include "engine/KVAudioProcessor.h"
#include "audio/graphs/PatchGraphSlots.h"
#include "audio/graphs/PatchSwitcher.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "base/SoundSlotObj.h"
#include "play/PlayModel.h"

/** Stands for an open plug-in window in the context; tells when it is deleted. */
struct WindowMarker : SoundSlotObj
{
    explicit WindowMarker (bool& aliveFlag) : alive (aliveFlag)  { alive = true; }
    ~WindowMarker() override                                    { alive = false; }
    bool& alive;
};

/** The real processor and play model, with the test synth on the instrument
    list (and as an effect on the effect list), a known plug-in whose file
    is blacklisted, and stored patches made current through a song:

    "Full"    hold: hardware synth, sound 1: synth, effect: the synth as effect
    "Missing" sound 1 and effect: plug-ins no list knows
    "Crashed" sound 1: the blacklisted plug-in
    "Empty"   no plug-ins
    and in the hardware list, "Hw" (sound 1 hardware synth, effect known) at
    slot 3 and "HwEmpty" at slot 4.
*/
class PluginStripTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        auto* settings = AppSettings::getInstance();

        synth = scanTestSynth (1, testVst3Bundle());
        ASSERT_EQ (synth.name, "KVTestSynth");
        settings->addScannedPlugin (synth);

        effect = synth;
        effect.isInstrument = false;
        settings->addScannedPlugin (effect);

        auto module = root.getChildFile ("Crasher.vst3");
        ASSERT_TRUE (module.createDirectory());
        crasher = synth;
        crasher.name = "Crasher";
        crasher.fileOrIdentifier = module.getFullPathName();
        crasher.uniqueId = crasher.deprecatedUid = 4321;
        settings->addScannedPlugin (crasher);
        settings->addPluginToBlacklist (crasher.fileOrIdentifier);

        gone.name = "Gone";
        gone.pluginFormatName = "VST3";
        gone.fileOrIdentifier = root.getChildFile ("Gone.vst3").getFullPathName();   // never made
        gone.uniqueId = gone.deprecatedUid = 5555;
        gone.isInstrument = true;
        goneEffect = gone;
        goneEffect.name = "GoneFx";
        goneEffect.fileOrIdentifier = root.getChildFile ("GoneFx.vst3").getFullPathName();
        goneEffect.uniqueId = goneEffect.deprecatedUid = 5556;
        goneEffect.isInstrument = false;

        processor = std::make_unique<KVAudioProcessor> (nullptr);
        processor->prepareToPlay (44100.0, 512);
        model = processor->getPlayModel();
        store().getRk4List().clearSlot (239);

        const auto* hardwareSynth = formats.getDescription (InternalPluginFormat::hardwareSynth);
        addPatch ("Full", { { Patch::holdSlot, hardwareSynth }, { Patch::sound1Slot, &synth }, { Patch::vgrSlot, &effect } });
        addPatch ("Missing", { { Patch::sound1Slot, &gone }, { Patch::vgrSlot, &goneEffect } });
        addPatch ("Crashed", { { Patch::sound1Slot, &crasher } });
        addPatch ("Empty", {});
        addPatch ("Hw", { { Patch::sound1Slot, hardwareSynth }, { Patch::vgrSlot, &effect } });
        addPatch ("HwEmpty", {});

        auto* song = store().createUserList ("Set");
        songIndex = store().getUserLists().indexOf (song);

        for (auto name : { "Full", "Missing", "Crashed", "Empty" })
            store().appendToSong (songIndex, name);

        store().putInSlot (rk4ListType, "Hw", 3);
        store().putInSlot (rk4ListType, "HwEmpty", 4);
    }

    void TearDown() override
    {
        processor = nullptr;
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    static PatchPersistence& store()    { return *PatchPersistence::getInstance(); }
    IPatchPersistenceClient* client()   { return model->getStoreClient(); }

    void addPatch (const juce::String& name, std::initializer_list<std::pair<int, const juce::PluginDescription*>> slots)
    {
        Patch patch;
        patch.setStateFileBaseName (name);

        for (auto& s : slots)
            patch.setSoundSlotPlugin (s.first, s.second);

        store().addOrUpdatePatch (patch, true, false);
        auto* stored = store().findPatch (name);
        stored->markAsSaved();
        stored->clearModified();
    }

    /** Makes the named patch current: a song entry, or a hardware list slot for "Hw" and "HwEmpty". */
    Patch* select (const juce::String& name)
    {
        if (name.startsWith ("Hw"))
        {
            store().setCurrentList (rk4ListType, client());
            model->setCurrentPatch (name == "Hw" ? 3 : 4);
        }
        else
        {
            store().selectUserList (songIndex, client());
            model->setCurrentPatch (juce::StringArray ({ "Full", "Missing", "Crashed", "Empty" }).indexOf (name));
        }

        auto* patch = model->getCurrentPatch();
        EXPECT_TRUE (patch != nullptr && patch->getName() == name) << name.toStdString();
        return patch;
    }

    PatchMixer* currentMixer()
    {
        auto* slots = model->getCurrentPatchGraph();
        return slots != nullptr ? dynamic_cast<PatchMixer*> (slots->getMixer()) : nullptr;
    }

    KVContext& context()    { return *processor; }

    InternalPluginFormat formats;
    juce::PluginDescription synth, effect, crasher, gone, goneEffect;
    ScopedVirtualMidiDevices devices;
    ScriptedPresenter presenter;
    std::unique_ptr<KVAudioProcessor> processor;
    PlayModel* model = nullptr;
    int songIndex = -1;
};

/** A mouse event on the component's centre with that many clicks. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, int clicks)
{
    const juce::Point<float> p ((float) c.getWidth() * 0.5f, (float) c.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, clicks, false);
}

/** The number of modal components: each popup menu that shows is one. */
inline int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}
