/*
 * Builds a performance view on a real audio model while the audio devices and the MIDI receiver
 * are test doubles. SetUp installs the device factory and plugs in the receiver before it creates
 * the model, so both are in place when the model starts. TearDown releases view, model, factory
 * and patch store in that order, before the base fixture cleans up.
 */
#pragma once

// The performance view over the real audio model and processor, on the test
// audio device type, with the simulated receiver plugged in.
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/ScriptedPresenter.h"
#include "support/TestAudioDeviceType.h"

#include "audio/graphs/AudioDeviceTypeSource.h"
#include "engine/AudioModel.h"
#include "engine/KVAudioProcessor.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"
#include "ui/host/performance/PerformanceComponent.h"

class PerformanceComponentTest : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();

        AudioDeviceTypeSource::install ([this]
        {
            // Each call makes a new device type and moves the pointer in type to it; the returned
            // vector owns it.
            auto made = std::make_unique<TestAudioDeviceType> (juce::StringArray { "Test Device", "Second Device" });
            type = made.get();

            std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
            types.push_back (std::move (made));
            return types;
        });

        simulator.plugInReceiver();
        model = std::make_unique<AudioModel>();
        view = std::make_unique<PerformanceComponent> (*model);
    }

    void TearDown() override
    {
        // The view was built on a reference to the model, so it has to go first.
        view = nullptr;
        model = nullptr;
        AudioDeviceTypeSource::install ({});
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    KVAudioProcessor& processor()   { return *model->getProcessor(); }
    PlayModel& playModel()          { return *processor().getPlayModel(); }

    /** Runs the message loop until the view has handled what is queued. */
    static void settle()            { pumpMessages (60); }

    bool hasQuestion (const juce::String& title, bool open)
    {
        auto list = open ? presenter.getOpenQuestions() : presenter.questions;

        for (auto& q : list)
            if (q.title == title)
                return true;

        return false;
    }

    // Borrowed, and null until the factory has run.
    TestAudioDeviceType* type = nullptr;
    ScopedVirtualMidiDevices devices;
    // Refers to devices, which must therefore be declared above it.
    HardwareSimulator simulator { devices };
    ScriptedPresenter presenter;
    std::unique_ptr<AudioModel> model;
    std::unique_ptr<PerformanceComponent> view;
};

