#pragma once

#include "SimulatedRK4.h"
#include "device/midi/VirtualMidiDevices.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/** One piece of simulated hardware on one pair of MIDI ports: it hears what
    the program writes to its output port and answers on the program's input
    port. It speaks the wire protocol from the message formats themselves and
    builds every answer byte by byte, never with the program's own encoders,
    so a fault on either side shows on the other.

    One peer may host several units that answer identity requests (the guitar
    receiver and, behind it, the guitar controller share one port pair).
*/
class SimulatedPeer
{
public:
    using Sink = std::function<void (const juce::MidiMessage&)>;

    /** What answers a universal identity request: the device number it
        answers to (127 in a request reaches every unit), the code that says
        what answered, and its software and hardware versions.
    */
    struct Identity
    {
        int deviceNumber = 0;
        int code = 2;
        int softwareMajor = 2, softwareMinor = 30;
        int hardwareMajor = 1, hardwareMinor = 0;
    };

    /** How a parameter write (controller 31 then 63 on MIDI channel 8, or 28
        then 60 on channel 1) is answered.
        acknowledge: the value is taken and reported back as the same pair.
        refuse:      the value is not taken; the stored value is reported back.
        ignore:      nothing is reported.
    */
    enum class WriteAnswer { acknowledge, refuse, ignore };

    SimulatedPeer() = default;

    /** Where the peer's messages go (the program's input port). */
    void setSink (Sink newSink);

    void setIdentities (std::vector<Identity> units);
    void setWriteAnswer (WriteAnswer answer);

    /** A silent peer records what it hears but answers nothing and sends no
        active sensing.
    */
    void setSilent (bool shouldBeSilent);
    bool isSilent() const;

    /** Called with every message the program wrote to the peer's port. A
        controller message that is not part of a parameter pair (such as the
        hold pedal the program forwards) is echoed back unchanged, which is
        how the hardware acknowledges it.
    */
    void receive (const juce::MidiMessage& message);

    /** For writes of this parameter (channel 8 pairs) the peer reports the
        parameter back with what the function makes of the written value,
        as the hardware answers a peek or a serial-number digit request.
        The written value is not stored.
    */
    void setParameterAnswer (int parameter, std::function<int (int writtenValue)> answer);

    /** Answers the serial-number reading as the controller does: a write of
        the mode (parameter 91: 1 LM, 2 PT) is reported back, and the writes
        of parameters 92..99 with that number's eight 4-bit digits, highest
        first.
    */
    void answerSerialNumbers (juce::uint32 lmNumber, juce::uint32 ptNumber);

    /** The stored patches checksum. Asked for it (a write of parameter 107),
        the peer reports parameter 106 with the high byte, then 107 with the
        low byte. Until this is called, 107 is answered like any parameter.
    */
    void setPatchesChecksum (int highByte, int lowByte);

    /** The 131-byte body the peer answers a patch request (F0 00 01 6E model
        01 high low F7) for that number with: slots 0..239, 255 the selected
        patch, n + 256 the name record of n. The reply is F0 00 01 6E model
        21 high low, the body, the 14-bit sum of the 138 bytes after F0 as two
        7-bit bytes (high first), F7. A number without a body is not answered.
    */
    void setPatchBody (int number, std::vector<juce::uint8> body);

    /** The name body of a name record: the length, the characters, the bend range at byte 33. */
    static std::vector<juce::uint8> makeNameBody (const juce::String& name, int bendRange);

    /** The next count replies for that number carry a wrong checksum. */
    void corruptNextReplies (int number, int count);

    /** How many patch requests for that number arrived. */
    int countPatchRequests (int number) const;

    //==============================================================================
    // Patch and name uploads: F0 00 01 6E model 41 high low, a 131-byte body,
    // the 14-bit sum of the 138 bytes after F0 (high part first), F7. A good
    // upload is kept (later requests for the number are answered with it) and
    // acknowledged with F0 00 01 6E model 11 high low F7; a damaged or refused
    // one is answered with command 12 instead.

    /** The next count uploads for that number are answered "checksum failed". */
    void refuseNextUploads (int number, int count);

    /** The next count uploads for that number are taken silently: the acknowledgement is lost. */
    void dropNextAcknowledgements (int number, int count);

    /** How many uploads for that number arrived, good or not. */
    int countUploads (int number) const;

    /** The body of the last good upload for that number; empty when none. */
    std::vector<juce::uint8> getUploadedBody (int number) const;

    /** The numbers of every upload in order of arrival, good or not. */
    std::vector<int> getUploadOrder() const;

    /** Reports a parameter unasked, as the hardware does when it changes:
        B7 1F parameter, B7 3F value.
    */
    void reportParameter (int parameter, int value);

    /** Sends one active-sensing byte (FE) unless silent. */
    void sendActiveSensing();

    /** Sends any message to the program, silent or not. */
    void send (const juce::MidiMessage& message);

    /** The value last taken for a parameter (channel 8 pairs), -1 when never written. */
    int getParameter (int parameter) const;
    void setParameter (int parameter, int value);

    /** The value last taken for a device parameter (channel 1 pairs), -1 when never written. */
    int getDeviceParameter (int parameter) const;

    /** Everything the program wrote to this peer, in order. */
    std::vector<juce::MidiMessage> getReceived() const;
    void clearReceived();

    /** The raw bytes of everything received, one vector per message. */
    std::vector<std::vector<juce::uint8>> getReceivedBytes() const;

    /** How many identity requests arrived (any device number). */
    int countIdentityRequests() const;

    /** Sees every message the peer hears (while not silent) before the peer
        itself; returning true means it answered and the peer stays quiet.
        The firmware bootloader hooks in here.
    */
    using Interceptor = std::function<bool (const juce::MidiMessage&)>;
    void setInterceptor (Interceptor newInterceptor);

private:
    void answerIdentityRequest (int requestedDevice);
    void answerPatchRequest (int model, int number);
    void takeUpload (const juce::uint8* bytes, int size);
    void answerControllerPair (int statusByte, int highController, int lowController,
                               int parameter, int value, std::map<int, int>& store);

    mutable juce::CriticalSection lock;
    Sink sink;
    std::vector<Identity> identities;
    WriteAnswer writeAnswer = WriteAnswer::acknowledge;
    bool silent = false;

    std::vector<juce::MidiMessage> received;
    std::map<int, int> parameters, deviceParameters;
    std::map<int, std::function<int (int)>> parameterAnswers;
    int pendingParameter = -1, pendingDeviceParameter = -1;
    int checksumHigh = -1, checksumLow = -1;
    std::map<int, std::vector<juce::uint8>> patchBodies;
    std::map<int, int> corruptReplies, patchRequests;
    std::map<int, int> refusedUploads, droppedAcknowledgements, uploadCounts;
    std::map<int, std::vector<juce::uint8>> uploadedBodies;
    std::vector<int> uploadOrder;
    Interceptor interceptor;
};

/** The simulated hardware: the guitar receiver with its guitar controller, and
    the RK-4 foot controller, each a SimulatedPeer on its pair of virtual MIDI
    devices. The receiver sends active sensing every 300 ms once started,
    while it is plugged in and not silent.

    Plugging in adds the peer's input and output devices to the virtual device
    list; unplugging removes them, as pulling the cable does.
*/
class HardwareSimulator : private juce::Timer
{
public:
    explicit HardwareSimulator (VirtualMidiDevices& devices);
    ~HardwareSimulator() override;

    SimulatedPeer receiver;   ///< the guitar receiver and the guitar controller
    SimulatedPeer rk4;        ///< the RK-4 foot controller on its third port pair

    /** The RK-4's parameters, reports and display, answered on the rk4 peer's ports. */
    SimulatedRK4 rk4Device { rk4 };

    /** Adds "MIDIIN2 (<device>)" and "MIDIOUT2 (<device>)" at that position of
        the lists (-1: at the end). The device names of the port table apply:
        "Quillon Korvelline", "Korvelline Halcyon", "Korvelline Bramble",
        "Korvelline Sparrow", "Quillon RK-4" (the pass-through pair).
    */
    void plugInReceiver (const juce::String& device = "Quillon Korvelline", int position = -1);
    void unplugReceiver();

    /** Adds "MIDIIN3 (Quillon RK-4)" and "MIDIOUT3 (Quillon RK-4)". */
    void plugInRK4 (int position = -1);
    void unplugRK4();

    /** Starts or stops the receiver's periodic active sensing. */
    void setActiveSensing (bool shouldSend);

    /** The guitar controller's navigation buttons (18 Up, 19 Down, 17 Enter,
        16 Exit), reported through the receiver as parameter 6. Holding a
        button reports its code; letting go reports 0, which is what ends the
        program's auto-repeat of a held Up or Down. A press is both at once.
    */
    void holdGuitarButton (int code);
    void releaseGuitarButton();
    void pressGuitarButton (int code);

    /** Pulls the RK-4's cable and plugs it in again, as a restarting device
        does; later, on the message thread, so that the program is not
        sending to the port at that moment.
    */
    void replugRK4Later();

    /** The identity units used by default. */
    static SimulatedPeer::Identity standardReceiver();
    static SimulatedPeer::Identity guitarController();
    static SimulatedPeer::Identity rk4Firmware();

private:
    struct Plug
    {
        std::shared_ptr<VirtualMidiDevices::Input> input;
        std::shared_ptr<VirtualMidiDevices::Output> output;
    };

    void plugIn (SimulatedPeer& peer, Plug& plug, const juce::String& inputName,
                 const juce::String& outputName, int position);
    void unplug (SimulatedPeer& peer, Plug& plug);
    void routeToRK4Device();
    void timerCallback() override;

    VirtualMidiDevices& devices;
    Plug receiverPlug, rk4Plug;
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);
};
