/*
 * Plays the hardware's side of the MIDI conversation, so that a program can be exercised without
 * devices. A message written to a virtual output reaches the peer's receive method, which records
 * it, offers it to the interceptor, and then sorts it by shape into identity request, upload,
 * patch request or controller pair. Answers are built as raw bytes and leave through the sink,
 * which injects them into the matching virtual input. The peer's state sits behind one lock that
 * is released before anything is sent. The simulator owns two peers and connects them to ports by
 * plugging and unplugging.
 */
#include "HardwareSimulator.h"

#include <atomic>

namespace
{
    constexpr juce::uint8 sysexStart = 0xf0, sysexEnd = 0xf7, activeSensing = 0xfe;

    // The maker's identifier and device family inside an identity reply.
    constexpr juce::uint8 maker[] = { 0x00, 0x01, 0x6e };
    constexpr juce::uint8 family[] = { 0x00, 0x01 };

    // The guitar controller reports its navigation buttons as this parameter.
    constexpr int guitarNavigationParameter = 6;

    // Takes ints so that callers can mix constants and computed values; each is cut to its low
    // byte. The message copies the bytes, so the temporary block may go when this returns.
    juce::MidiMessage rawMessage (std::initializer_list<int> bytes)
    {
        juce::HeapBlock<juce::uint8> data (bytes.size());
        int n = 0;

        for (auto b : bytes)
            data[n++] = (juce::uint8) b;

        return juce::MidiMessage (data.get(), n);
    }
}

//==============================================================================
void SimulatedPeer::setSink (Sink newSink)
{
    const juce::ScopedLock sl (lock);
    sink = std::move (newSink);
}

void SimulatedPeer::setIdentities (std::vector<Identity> units)
{
    const juce::ScopedLock sl (lock);
    identities = std::move (units);
}

void SimulatedPeer::setWriteAnswer (WriteAnswer answer)
{
    const juce::ScopedLock sl (lock);
    writeAnswer = answer;
}

void SimulatedPeer::setSilent (bool shouldBeSilent)
{
    const juce::ScopedLock sl (lock);
    silent = shouldBeSilent;
}

bool SimulatedPeer::isSilent() const
{
    const juce::ScopedLock sl (lock);
    return silent;
}

void SimulatedPeer::send (const juce::MidiMessage& message)
{
    // The sink is copied under the lock and called after it is released, because it runs the
    // program's code, which may answer by writing to this peer again or wait for another thread
    // that needs the lock. A sink replaced meanwhile takes effect from the next message.
    Sink target;

    {
        const juce::ScopedLock sl (lock);
        target = sink;
    }

    if (target != nullptr)
        target (message);
}

void SimulatedPeer::sendActiveSensing()
{
    if (! isSilent())
        send (rawMessage ({ activeSensing }));
}

void SimulatedPeer::setPatchesChecksum (int highByte, int lowByte)
{
    const juce::ScopedLock sl (lock);
    // Masking to seven bits also keeps both values at zero or above, so the initial -1 still means
    // that no checksum was set.
    checksumHigh = highByte & 0x7f;
    checksumLow = lowByte & 0x7f;
}

void SimulatedPeer::reportParameter (int parameter, int value)
{
    // The first message names the parameter and the second carries the value: parameter 6 with
    // value 18 goes out as B7 1F 06, then B7 3F 12.
    send (rawMessage ({ 0xb7, 0x1f, parameter & 0x7f }));
    send (rawMessage ({ 0xb7, 0x3f, value & 0x7f }));
}

int SimulatedPeer::getParameter (int parameter) const
{
    const juce::ScopedLock sl (lock);
    auto found = parameters.find (parameter);
    return found != parameters.end() ? found->second : -1;
}

// Stores the value without sending anything. It is what a refused write of this parameter will
// report back.
void SimulatedPeer::setParameter (int parameter, int value)
{
    const juce::ScopedLock sl (lock);
    parameters[parameter] = value;
}

int SimulatedPeer::getDeviceParameter (int parameter) const
{
    const juce::ScopedLock sl (lock);
    auto found = deviceParameters.find (parameter);
    return found != deviceParameters.end() ? found->second : -1;
}

std::vector<juce::MidiMessage> SimulatedPeer::getReceived() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

void SimulatedPeer::clearReceived()
{
    const juce::ScopedLock sl (lock);
    received.clear();
}

std::vector<std::vector<juce::uint8>> SimulatedPeer::getReceivedBytes() const
{
    std::vector<std::vector<juce::uint8>> result;

    for (auto& m : getReceived())
        result.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());

    return result;
}

// Works from the recorded messages, so requests heard while silent count too, and clearing the
// record starts the count again.
int SimulatedPeer::countIdentityRequests() const
{
    int count = 0;

    for (auto& bytes : getReceivedBytes())
        if (bytes.size() == 6 && bytes[0] == sysexStart && bytes[1] == 0x7e
             && bytes[3] == 0x06 && bytes[4] == 0x01 && bytes[5] == sysexEnd)
            ++count;

    return count;
}

void SimulatedPeer::setPatchBody (int number, std::vector<juce::uint8> body)
{
    // Shorter bodies are filled with zeros and longer ones cut. The fixed length keeps each reply
    // at 142 bytes: 8 of header, 131 of body, 2 of checksum and the end byte.
    body.resize (131, 0);
    const juce::ScopedLock sl (lock);
    patchBodies[number] = std::move (body);
}

std::vector<juce::uint8> SimulatedPeer::makeNameBody (const juce::String& name, int bendRange)
{
    std::vector<juce::uint8> body (131, 0);
    // At most 32 characters fit, in bytes 1 to 32, which leaves byte 33 for the bend range. A name
    // of four characters gives a length byte of 4, four characters and then zeros up to byte 33.
    const int length = juce::jmin (name.length(), 32);
    body[0] = (juce::uint8) length;

    for (int i = 0; i < length; ++i)
        body[(size_t) (1 + i)] = (juce::uint8) (name[i] & 0x7f);

    body[33] = (juce::uint8) bendRange;
    return body;
}

void SimulatedPeer::corruptNextReplies (int number, int count)
{
    const juce::ScopedLock sl (lock);
    // Replaces the count still left for this number instead of adding to it.
    corruptReplies[number] = count;
}

int SimulatedPeer::countPatchRequests (int number) const
{
    const juce::ScopedLock sl (lock);
    auto found = patchRequests.find (number);
    return found != patchRequests.end() ? found->second : 0;
}

void SimulatedPeer::answerPatchRequest (int model, int number)
{
    // The number travels as two 7-bit halves: 261 becomes 2 and 5, since 2 * 128 + 5 = 261.
    std::vector<juce::uint8> reply { sysexStart, maker[0], maker[1], maker[2], (juce::uint8) model, 0x21,
                                     (juce::uint8) ((number >> 7) & 0x7f), (juce::uint8) (number & 0x7f) };
    bool corrupt = false;

    {
        const juce::ScopedLock sl (lock);
        // Counted before the body is looked up, so requests that get no answer are included.
        ++patchRequests[number];
        auto found = patchBodies.find (number);

        if (found == patchBodies.end())
            return;

        reply.insert (reply.end(), found->second.begin(), found->second.end());

        // Reached only when there is a body to send, so an unanswered request does not use up a
        // corrupt reply.
        if (auto& left = corruptReplies[number]; left > 0)
        {
            --left;
            corrupt = true;
        }
    }

    int sum = 0;

    // Starts at 1 to leave out the F0, which gives 7 header bytes and 131 body bytes.
    for (size_t i = 1; i < reply.size(); ++i)
        sum += reply[i];

    // Adding one always changes the low seven bits, so the checksum is sure to be wrong. A true
    // sum of 300 would go out as 2 and 44, the corrupt one as 2 and 45.
    if (corrupt)
        ++sum;

    reply.push_back ((juce::uint8) ((sum >> 7) & 0x7f));
    reply.push_back ((juce::uint8) (sum & 0x7f));
    reply.push_back (sysexEnd);
    send (juce::MidiMessage (reply.data(), (int) reply.size()));
}

void SimulatedPeer::refuseNextUploads (int number, int count)
{
    const juce::ScopedLock sl (lock);
    refusedUploads[number] = count;
}

void SimulatedPeer::dropNextAcknowledgements (int number, int count)
{
    const juce::ScopedLock sl (lock);
    droppedAcknowledgements[number] = count;
}

int SimulatedPeer::countUploads (int number) const
{
    const juce::ScopedLock sl (lock);
    auto found = uploadCounts.find (number);
    return found != uploadCounts.end() ? found->second : 0;
}

std::vector<juce::uint8> SimulatedPeer::getUploadedBody (int number) const
{
    const juce::ScopedLock sl (lock);
    auto found = uploadedBodies.find (number);
    return found != uploadedBodies.end() ? found->second : std::vector<juce::uint8>();
}

std::vector<int> SimulatedPeer::getUploadOrder() const
{
    const juce::ScopedLock sl (lock);
    return uploadOrder;
}

// Relies on the caller having checked that the message is 142 bytes long: the body lies at 8 to
// 138, the checksum at 139 and 140, and the end byte at 141.
void SimulatedPeer::takeUpload (const juce::uint8* bytes, int size)
{
    juce::ignoreUnused (size);
    const int model = bytes[4];
    const int number = bytes[6] * 128 + bytes[7];

    // The sum of everything from the maker's first byte to the last body byte.
    int sum = 0;

    for (int i = 1; i <= 138; ++i)
        sum += bytes[i];

    const bool intact = bytes[139] == ((sum >> 7) & 0x7f) && bytes[140] == (sum & 0x7f);
    bool taken = false, answered = true;

    {
        const juce::ScopedLock sl (lock);
        // Arrivals are noted before the checksum decides anything, so damaged and refused uploads
        // appear in the count and the order.
        ++uploadCounts[number];
        uploadOrder.push_back (number);

        // A damaged upload does not use up a refusal; it falls through both branches and is
        // answered as failed all the same.
        if (auto& refusals = refusedUploads[number]; intact && refusals > 0)
        {
            --refusals;
        }
        else if (intact)
        {
            taken = true;
            uploadedBodies[number].assign (bytes + 8, bytes + 139);
            // Also becomes the body for later patch requests, so the program reads back what it
            // uploaded.
            patchBodies[number] = uploadedBodies[number];

            // The upload has been kept by now and just its answer is withheld, so to the sender it
            // looks lost although a later request returns the new body.
            if (auto& drops = droppedAcknowledgements[number]; drops > 0)
            {
                --drops;
                answered = false;
            }
        }
    }

    if (answered)
        send (rawMessage ({ sysexStart, maker[0], maker[1], maker[2], model, taken ? 0x11 : 0x12,
                            (number >> 7) & 0x7f, number & 0x7f, sysexEnd }));
}

void SimulatedPeer::setInterceptor (Interceptor newInterceptor)
{
    const juce::ScopedLock sl (lock);
    interceptor = std::move (newInterceptor);
}

// The program's messages enter here. Sysex is told apart by length and marker bytes, and since the
// three known forms are 6, 142 and 9 bytes long, at most one of them matches. Unknown sysex gets
// no answer.
void SimulatedPeer::receive (const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();
    const int size = message.getRawDataSize();
    Interceptor firstListener;

    {
        const juce::ScopedLock sl (lock);
        // Recorded ahead of the silence test, so a silent peer still shows what it was sent.
        received.push_back (message);

        if (silent || size < 1)
            return;

        firstListener = interceptor;
    }

    // Runs without the lock, so the interceptor may send its own answer from inside the call.
    if (firstListener != nullptr && firstListener (message))
        return;

    // Universal identity request: F0 7E device 06 01 F7.
    if (bytes[0] == sysexStart)
    {
        if (size == 6 && bytes[1] == 0x7e && bytes[3] == 0x06 && bytes[4] == 0x01 && bytes[5] == sysexEnd)
            answerIdentityRequest (bytes[2]);

        // Patch or name upload: F0 00 01 6E model 41 high low body checksum F7.
        if (size == 142 && bytes[1] == maker[0] && bytes[2] == maker[1] && bytes[3] == maker[2]
             && bytes[5] == 0x41 && bytes[141] == sysexEnd)
            takeUpload (bytes, size);

        // Patch request: F0 00 01 6E model 01 high low F7.
        if (size == 9 && bytes[1] == maker[0] && bytes[2] == maker[1] && bytes[3] == maker[2]
             && bytes[5] == 0x01 && bytes[8] == sysexEnd)
            answerPatchRequest (bytes[4], bytes[6] * 128 + bytes[7]);

        return;
    }

    if (size != 3)
        return;

    // Parameter pairs: a "high" controller names the parameter, the "low"
    // controller that follows carries its value.
    if (bytes[0] == 0xb7)
    {
        // The first half of a pair gets no answer; it is remembered until the value arrives.
        if (bytes[1] == 0x1f)       { const juce::ScopedLock sl (lock); pendingParameter = bytes[2]; }
        else if (bytes[1] == 0x3f)
        {
            int parameter;
            {
                const juce::ScopedLock sl (lock);
                // Taking the parameter also clears it, so each value needs its own name message
                // before it. A value that comes alone finds -1 and is dropped.
                parameter = std::exchange (pendingParameter, -1);
            }

            int high, low;
            {
                const juce::ScopedLock sl (lock);
                high = checksumHigh;
                low = checksumLow;
            }

            // Tested before the custom answers and the stored values, so once a checksum is set it
            // wins for 107. The value written is not used.
            if (parameter == 107 && high >= 0)
            {
                reportParameter (106, high);
                reportParameter (107, low);
                return;
            }

            std::function<int (int)> answer;

            if (parameter >= 0)
            {
                const juce::ScopedLock sl (lock);

                // The function is copied out so that it can be called without the lock held.
                if (auto found = parameterAnswers.find (parameter); found != parameterAnswers.end())
                    answer = found->second;
            }

            if (parameter >= 0 && answer != nullptr)
            {
                send (rawMessage ({ 0xb7, 0x1f, parameter }));
                send (rawMessage ({ 0xb7, 0x3f, answer (bytes[2]) & 0x7f }));
            }
            else if (parameter >= 0)
            {
                answerControllerPair (0xb7, 0x1f, 0x3f, parameter, bytes[2], parameters);
            }
        }
    }
    else if (bytes[0] == 0xb0 && (bytes[1] == 0x1c || bytes[1] == 0x3c))
    {
        // Channel 1 pairs follow the same two-step scheme, with their own pending parameter and
        // their own store, so the two channels may interleave without mixing.
        if (bytes[1] == 0x1c)       { const juce::ScopedLock sl (lock); pendingDeviceParameter = bytes[2]; }
        else
        {
            int parameter;
            {
                const juce::ScopedLock sl (lock);
                parameter = std::exchange (pendingDeviceParameter, -1);
            }

            if (parameter >= 0)
                answerControllerPair (0xb0, 0x1c, 0x3c, parameter, bytes[2], deviceParameters);
        }
    }
    else if ((bytes[0] & 0xf0) == 0xb0)
    {
        // Any other controller (the forwarded hold pedal) is taken and echoed unchanged.
        send (rawMessage ({ bytes[0], bytes[1], bytes[2] }));
    }
}

void SimulatedPeer::setParameterAnswer (int parameter, std::function<int (int)> answer)
{
    const juce::ScopedLock sl (lock);
    parameterAnswers[parameter] = std::move (answer);
}

void SimulatedPeer::answerSerialNumbers (juce::uint32 lmNumber, juce::uint32 ptNumber)
{
    // The mode is shared by nine answer functions that live on in the map after this method
    // returns, hence the shared pointer. It is atomic because those functions are called outside
    // the peer's lock.
    auto mode = std::make_shared<std::atomic<int>> (0);
    setParameterAnswer (91, [mode] (int written) { *mode = written; return written; });

    for (int d = 0; d < 8; ++d)
    {
        setParameterAnswer (92 + d, [mode, d, lmNumber, ptNumber] (int)
        {
            // Every mode but 1, including the initial 0, selects the second number.
            const auto number = mode->load() == 1 ? lmNumber : ptNumber;
            // Each digit is four bits, the highest first: for 0x12345678, parameter 92 shifts by
            // 28 and gives 1, and parameter 99 shifts by 0 and gives 8.
            return (int) (number >> (28 - 4 * d)) & 0x0f;
        });
    }
}

// With 5 stored and 9 written, acknowledging stores and reports 9, refusing reports 5, and
// ignoring sends nothing. The store is passed by reference and touched only under the lock taken
// here.
void SimulatedPeer::answerControllerPair (int statusByte, int highController, int lowController,
                                          int parameter, int value, std::map<int, int>& store)
{
    int reported;

    {
        const juce::ScopedLock sl (lock);

        if (writeAnswer == WriteAnswer::ignore)
            return;

        if (writeAnswer == WriteAnswer::acknowledge)
            store[parameter] = value;

        auto found = store.find (parameter);
        // A refused write to a parameter that never had a value reports 0.
        reported = found != store.end() ? found->second : 0;
    }

    send (rawMessage ({ statusByte, highController, parameter }));
    send (rawMessage ({ statusByte, lowController, reported }));
}

void SimulatedPeer::answerIdentityRequest (int requestedDevice)
{
    std::vector<Identity> answering;

    {
        const juce::ScopedLock sl (lock);

        for (auto& unit : identities)
            if (requestedDevice == 0x7f || requestedDevice == unit.deviceNumber)
                answering.push_back (unit);
    }

    // F0 7E device 06 02, maker 00 01 6E, family 00 01, one reserved byte,
    // the code of what answered, software major and minor, hardware major
    // and minor, F7: 17 bytes.
    for (auto& unit : answering)
        send (rawMessage ({ sysexStart, 0x7e, unit.deviceNumber, 0x06, 0x02,
                            maker[0], maker[1], maker[2], family[0], family[1],
                            0x00, unit.code,
                            unit.softwareMajor, unit.softwareMinor,
                            unit.hardwareMajor, unit.hardwareMinor,
                            sysexEnd }));
}

//==============================================================================
HardwareSimulator::HardwareSimulator (VirtualMidiDevices& deviceList)
    : devices (deviceList)
{
    receiver.setIdentities ({ standardReceiver(), guitarController() });
    rk4.setIdentities ({ rk4Firmware() });
}

HardwareSimulator::~HardwareSimulator()
{
    // The timer stops first so that no tick can reach a peer being taken down. Unplugging then
    // clears the callbacks that refer to the peers, which matters because others may still share
    // the port objects.
    stopTimer();
    unplug (receiver, receiverPlug);
    unplug (rk4, rk4Plug);
}

void HardwareSimulator::plugIn (SimulatedPeer& peer, Plug& plug, const juce::String& inputName,
                                const juce::String& outputName, int position)
{
    // Plugging in twice replaces the old pair instead of leaving it in the device list.
    unplug (peer, plug);

    plug.input = devices.addInput (inputName, position);
    plug.output = devices.addOutput (outputName, position);
    plug.output->setReceiver ([&peer] (const juce::MidiMessage& m) { peer.receive (m); });

    // The sink holds its own share of the input, so a message already on its way still has a live
    // target if the cable is pulled at that moment.
    auto input = plug.input;
    peer.setSink ([input] (const juce::MidiMessage& m) { input->inject (m); });
}

void HardwareSimulator::unplug (SimulatedPeer& peer, Plug& plug)
{
    // Both directions are cut before the ports leave the list. The null tests below let this run
    // on a plug that was never connected or is already empty.
    peer.setSink (nullptr);

    if (plug.output != nullptr)
    {
        plug.output->setReceiver (nullptr);
        devices.removeOutput (plug.output);
    }

    if (plug.input != nullptr)
        devices.removeInput (plug.input);

    plug = {};
}

void HardwareSimulator::plugInReceiver (const juce::String& device, int position)
{
    plugIn (receiver, receiverPlug, "MIDIIN2 (" + device + ")", "MIDIOUT2 (" + device + ")", position);
}

void HardwareSimulator::unplugReceiver()   { unplug (receiver, receiverPlug); }

void HardwareSimulator::plugInRK4 (int position)
{
    plugIn (rk4, rk4Plug, "MIDIIN3 (Quillon RK-4)", "MIDIOUT3 (Quillon RK-4)", position);
    // Must follow the plugging in, which creates the output and gives it a receiver that reaches
    // the peer alone; this call replaces that receiver.
    routeToRK4Device();
}

void HardwareSimulator::routeToRK4Device()
{
    // The foot controller's own protocol is answered beside its identity.
    rk4Plug.output->setReceiver ([this] (const juce::MidiMessage& m)
    {
        // The peer hears each message first, so it is recorded and any identity answer goes out
        // before the device's own protocol sees it.
        rk4.receive (m);
        rk4Device.receive (m);
    });
}

void HardwareSimulator::unplugRK4()        { unplug (rk4, rk4Plug); }

void HardwareSimulator::setActiveSensing (bool shouldSend)
{
    // Works whether or not the receiver is plugged in: without a sink each tick's message is
    // simply dropped.
    if (shouldSend)
        startTimer (300);
    else
        stopTimer();
}

void HardwareSimulator::replugRK4Later()
{
    // The call may run after the simulator is gone. The token dies with the simulator, so an
    // expired weak pointer tells the callback not to touch it.
    juce::MessageManager::callAsync ([this, alive = std::weak_ptr<bool> (aliveToken)]
    {
        if (alive.expired())
            return;

        unplugRK4();
        // Uses the default position, so the ports come back at the end of the lists, wherever they
        // were before.
        plugInRK4();
    });
}

void HardwareSimulator::timerCallback()
{
    receiver.sendActiveSensing();
}

void HardwareSimulator::holdGuitarButton (int code)
{
    receiver.reportParameter (guitarNavigationParameter, code);
}

void HardwareSimulator::releaseGuitarButton()
{
    receiver.reportParameter (guitarNavigationParameter, 0);
}

void HardwareSimulator::pressGuitarButton (int code)
{
    // Sends four messages in all: the parameter with the code, then the same parameter with 0.
    holdGuitarButton (code);
    releaseGuitarButton();
}

// The values follow the order of the Identity fields: device number, code, software major and
// minor, hardware major and minor. The receiver's two units need different device numbers, here 0
// and 16, so that each can be asked alone.
SimulatedPeer::Identity HardwareSimulator::standardReceiver()   { return { 0, 2, 2, 30, 1, 0 }; }
SimulatedPeer::Identity HardwareSimulator::guitarController()   { return { 16, 1, 2, 26, 1, 0 }; }
SimulatedPeer::Identity HardwareSimulator::rk4Firmware()        { return { 3, 3, 1, 13, 1, 0 }; }
