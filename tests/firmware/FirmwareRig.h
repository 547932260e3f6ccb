#pragma once

#include "firmware/FirmwareComm.h"
#include "support/ChannelStandIns.h"
#include "support/HardwareSimulator.h"
#include "support/KVTestFixture.h"
#include "support/ManualClock.h"
#include "support/ScopedVirtualMidiDevices.h"
#include "support/SimulatedBootloader.h"

#include <algorithm>
#include <iostream>
#include <tuple>
#include <vector>

/** Records what the transfer engine tells its client. */
class RecordingFirmwareClient : public IFirmwareCommClient
{
public:
    void progressChanged (double value) override          { progress.push_back (value); }
    void statusChanged (int code, int state) override     { statuses.push_back ({ code, state }); }
    void transferFinished (int confirmed) override        { finishedWith = confirmed; ++finishedCalls; }
    void replugRequested (int state) override             { ++replugs; if (onReplug) onReplug (state); }
    void retryRequested (int state) override              { ++retries; if (onRetry) onRetry (state); }

    bool reported (int code, int state) const
    {
        return std::find (statuses.begin(), statuses.end(), std::make_pair (code, state)) != statuses.end();
    }

    int countCode (int code) const
    {
        return (int) std::count_if (statuses.begin(), statuses.end(), [code] (auto& s) { return s.first == code; });
    }

    std::vector<std::pair<int, int>> statuses;
    std::vector<double> progress;
    int finishedWith = -1, finishedCalls = 0, replugs = 0, retries = 0;
    std::function<void (int)> onReplug, onRetry;
};

/** The rig's context: the status model and channel, and, for the tests that
    want them, the transfer engine and global settings; alerts are recorded.
*/
class FirmwareRigContext : public ModelContext
{
public:
    using ModelContext::ModelContext;

    FirmwareComm* getFirmwareComm() override          { return engine; }
    GlobalSettings* getGlobalSettings() override      { return globals; }

    void showAlert (const juce::String& message, const juce::String& title, const juce::String&,
                    const juce::String&, juce::Colour) override
    {
        alerts.add (title + " " + message);
    }

    FirmwareComm* engine = nullptr;
    GlobalSettings* globals = nullptr;
    juce::StringArray alerts;
};

/** The real command channel, foot-controller channel and transfer engine on
    virtual ports, with the simulated hardware on the other end. Stand-ins
    play the processors' parts: they drain each channel's input and hand it
    to the channel's reply test, which (while the engine is attached) gives
    every message to the engine's ackMsg.

    Deadlines are not waited for in real time: once nothing has happened for
    a while, runUntilFinished fires the engine's timer, recording in which
    state and with which interval it had been set.
*/
class FirmwareRig : public KVTestFixture
{
protected:
    void SetUp() override
    {
        KVTestFixture::SetUp();
        context.channel = &channel;
        rk4.setStatusModel (&status);
        comm.setGuitarStatus (&status);
        comm.setFootControllerChannel (&rk4);
        comm.setLogHost (&processor);

        // As the processor's identity handling does: versions reach the
        // status model, whose connection broadcasts the engine waits for.
        processor.onIncoming = [this] (const juce::MidiMessage& m, bool)
        {
            FirmwareProtocol::Identity id;

            if (! FirmwareProtocol::parseIdentity (FirmwareProtocol::Reply (m), id))
                return;

            if (id.modelId == 1)
                status.setControllerVersion (id.softwareMajor * 100 + id.softwareMinor);
            else if (id.modelId == 2 || id.modelId == 5 || id.modelId == 6)
                status.setReceiverVersion (id.softwareMajor * 100 + id.softwareMinor);
        };
    }

    void TearDown() override
    {
        if (::testing::Test::HasFailure())
        {
            for (auto& line : processor.getLog())
                if (line.startsWith ("Firm") || line.startsWith ("Sending") || line.startsWith ("incoming"))
                    std::cout << line.substring (0, 100) << "\n";

            for (auto& s : client.statuses)
                std::cout << "status " << s.first << "," << s.second << "\n";

            for (auto& d : deadlines)
                std::cout << "deadline " << d.first << "," << d.second << "\n";
        }

        comm.setClient (nullptr);
        comm.detachFromChannels();
        comm.setState (0);
        comm.stopTimer();
        comm.setGuitarStatus (nullptr);
        comm.setFootControllerChannel (nullptr);
        processor.stop();
        simulator.setActiveSensing (false);
        bootloader.reset();
        rk4.close();
        channel.close();
        pumpMessages (20);
        KVTestFixture::TearDown();
    }

    /** Plugs in a receiver of that kind, opens the channel and brings the link up. */
    void connectReceiver (const juce::String& device = "Quillon Korvelline")
    {
        simulator.plugInReceiver (device);
        processor.start (channel);
        ASSERT_TRUE (pumpUntil ([&] { return channel.isConnected() && status.isReceiverPresent(); }));
        simulator.setActiveSensing (true);
        ASSERT_TRUE (pumpUntil ([&] { return status.isLinkUp() && status.isLinkRecent(); }));
        receiverActive = true;
    }

    void connectFootController()
    {
        status.setHardwareOwner (true);
        simulator.plugInRK4();
        rk4Processor.start (rk4);
        ASSERT_TRUE (rk4.open());
        ASSERT_TRUE (pumpUntil ([&] { return rk4.isConnected(); }));
    }

    SimulatedBootloader& makeBootloader (SimulatedPeer& peer, SimulatedBootloader::Config config)
    {
        bootloader = std::make_unique<SimulatedBootloader> (peer, std::move (config));
        return *bootloader;
    }

    /** What the updater does to start one job. */
    void startJob (int target, const juce::MemoryBlock& image)
    {
        comm.setClient (&client);
        comm.clearJobs();
        comm.addJob (target, image);
        comm.attachToChannels();
        comm.setState (1);
        comm.startNextJob();
    }

    /** Pumps the message loop; whenever nothing has moved for quietMs, the
        pending deadline passes. True once the job list has finished.
    */
    bool runUntilFinished (int quietMs = 150, int maxDeadlines = 600)
    {
        return runUntil ([this] { return client.finishedCalls != 0; }, quietMs, maxDeadlines);
    }

    /** As runUntilFinished, until the condition holds. */
    bool runUntil (std::function<bool()> finished, int quietMs = 150, int maxDeadlines = 600)
    {
        auto signature = [this]
        {
            return std::make_tuple (comm.getState(), comm.getCurrentPage(), comm.getPhaseCode(),
                                    comm.isPausing(), client.statuses.size(), comm.getTimerInterval());
        };

        auto last = signature();
        auto quietSince = juce::Time::getMillisecondCounter();
        int fired = 0;

        while (! finished())
        {
            pumpMessages (5);
            const auto now = juce::Time::getMillisecondCounter();

            if (signature() != last)
            {
                last = signature();
                quietSince = now;
                continue;
            }

            if (now - quietSince < (juce::uint32) quietMs)
                continue;

            // Quiet by the clock is not enough on a busy machine: a reply may
            // still be on its way or waiting to be drained. Deliver what is in
            // flight, let the stand-ins drain it, and look again.
            devices.waitUntilDelivered();
            pumpMessages (20);

            if (signature() != last)
            {
                last = signature();
                quietSince = juce::Time::getMillisecondCounter();
                continue;
            }

            if (! comm.isTimerRunning())
            {
                // Waiting for a broadcast or for the test (replug) only.
                if (now - quietSince > 5000)
                    return false;

                continue;
            }

            // A live receiver gets its link back before a request needs it.
            if (receiverActive && ! simulator.receiver.isSilent() && channel.isConnected())
                pumpUntil ([&] { return status.isLinkUp(); }, 1500);

            if (++fired > maxDeadlines)
                return false;

            deadlines.push_back ({ comm.getState(), comm.getTimerInterval() });
            comm.timerCallback();
            last = signature();
            quietSince = juce::Time::getMillisecondCounter();
        }

        pumpMessages (20);
        return true;
    }

    bool hadDeadline (int state, int intervalMs) const
    {
        return std::find (deadlines.begin(), deadlines.end(), std::make_pair (state, intervalMs)) != deadlines.end();
    }

    /** The system-exclusive messages the peer heard, as byte vectors. */
    static std::vector<std::vector<juce::uint8>> sysexHeard (const SimulatedPeer& peer)
    {
        std::vector<std::vector<juce::uint8>> result;

        for (auto& bytes : peer.getReceivedBytes())
            if (! bytes.empty() && bytes[0] == 0xf0)
                result.push_back (bytes);

        return result;
    }

    static SimulatedBootloader::Config standardReceiverBootloader (int pageSizeCode = 4)
    {
        SimulatedBootloader::Config config;
        config.entryModel = 0;
        config.transferModel = 0;
        config.pageSizeCode = pageSizeCode;
        config.runningUnits  = { { 0, 2, 1, 80, 1, 0 }, HardwareSimulator::guitarController() };
        config.bootloaderUnits = { { 0, 66, 1, 2, 1, 0 } };
        config.updatedUnits  = { { 0, 2, 1, 88, 1, 0 }, HardwareSimulator::guitarController() };
        return config;
    }

    static SimulatedBootloader::Config halcyonControllerBootloader()
    {
        SimulatedBootloader::Config config;
        config.entryModel = 0;         // 'R' goes through the receiver
        config.transferModel = 1;
        config.pageSizeCode = 5;
        config.longEndAck = true;
        config.runningUnits  = { { 0, 5, 1, 13, 1, 0 }, { 16, 1, 1, 50, 1, 0 } };
        config.bootloaderUnits = { { 0, 69, 1, 2, 1, 0 } };
        config.updatedUnits  = { { 0, 5, 1, 13, 1, 0 }, { 16, 1, 1, 62, 1, 0 } };
        return config;
    }

    static SimulatedBootloader::Config footControllerBootloader()
    {
        SimulatedBootloader::Config config;
        config.entryModel = 3;
        config.transferModel = 3;
        config.pageSizeCode = 6;
        config.runningUnits  = { { 3, 3, 1, 10, 1, 0 } };
        config.bootloaderUnits = { { 3, 67, 1, 76, 1, 0 } };
        config.updatedUnits  = { { 3, 3, 1, 13, 1, 0 } };
        return config;
    }

    static SimulatedBootloader::Config wholeImageController()
    {
        SimulatedBootloader::Config config;
        config.entryModel = -1;
        config.transferModel = 1;
        config.wholeImage = true;
        config.runningUnits  = { HardwareSimulator::standardReceiver(), { 16, 1, 2, 50, 1, 0 } };
        config.bootloaderUnits = { HardwareSimulator::standardReceiver() };   // the controller restarts
        config.updatedUnits  = { HardwareSimulator::standardReceiver(), { 16, 1, 2, 82, 1, 0 } };
        return config;
    }

    static juce::MemoryBlock makeImage (int size, int seed = 1)
    {
        juce::MemoryBlock image ((size_t) size);
        juce::Random random (seed);

        for (int i = 0; i < size; ++i)
            static_cast<juce::uint8*> (image.getData())[i] = (juce::uint8) random.nextInt (256);

        return image;
    }

    static std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
    {
        auto* data = static_cast<const juce::uint8*> (block.getData());
        return { data, data + block.getSize() };
    }

    ManualClock clock;
    ScopedVirtualMidiDevices devices;
    HardwareSimulator simulator { devices };
    GuitarStatus status;
    ProcessorStandIn processor { status };
    FirmwareRigContext context { &status };
    CommandChannel channel { &context, &processor };
    RK4ProcessorStandIn rk4Processor;
    RK4Channel rk4 { &context, &rk4Processor };
    std::unique_ptr<SimulatedBootloader> bootloader;
    FirmwareComm comm { &channel, &context };
    RecordingFirmwareClient client;
    std::vector<std::pair<int, int>> deadlines;
    bool receiverActive = false;
};
