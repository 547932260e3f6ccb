#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <map>
#include <vector>

class SimulatedPeer;

/** The RK-4 foot controller's own protocol, played on the simulated RK-4's
    ports beside its identity answers: parameter requests answered with
    parameter data, parameter writes checked and stored, display texts kept,
    and reports and controllers sent unasked. Every byte is built and read
    here from the message formats, not with the program's encoders.
*/
class SimulatedRK4
{
public:
    explicit SimulatedRK4 (SimulatedPeer& peer);

    using Bytes = std::vector<juce::uint8>;

    /** One parameter write as it arrived. */
    struct Write
    {
        int command, group, parameter, index;
        Bytes data;
        bool checksumOk;
        juce::uint32 arrivedAt = 0;   ///< the replaceable clock's counter when it arrived
    };

    /** One display text as it arrived. */
    struct DisplayText
    {
        int model, count;
        juce::String text;   ///< the characters before the first 0
        int poly;
        Bytes raw;           ///< the whole message, F0 to F7
    };

    /** Called with every message the program wrote to the RK-4's port. */
    void receive (const juce::MidiMessage& message);

    /** The value kept for (group, parameter, index); requests read it, writes replace it. */
    void setParameter (int group, int parameter, int index, Bytes data);
    Bytes getParameter (int group, int parameter, int index) const;

    /** The 43-byte record of a control (0, 1, 2 or 7) that requests answer. */
    void setControlRecord (int control, const Bytes& record);

    /** Parameter data sent unasked, as the controller reports the host,
        receiver and guitar-controller connections (group 0, parameter 126).
    */
    void reportConnection (int index, int value);

    /** A controller message from the controller's pedal or switches. */
    void sendController (int midiChannel, int controller, int value);

    /** (group, parameter, index) of every parameter request, in order. */
    std::vector<std::array<int, 3>> getRequests() const;
    std::vector<Write> getWrites() const;
    std::vector<DisplayText> getDisplayTexts() const;
    void clear();

private:
    void answerRequest (int group, int parameter, int index, int count);
    void sendParameterData (int group, int parameter, int index, const Bytes& data);

    SimulatedPeer& peer;
    mutable juce::CriticalSection lock;
    std::map<std::array<int, 3>, Bytes> parameters;
    std::vector<std::array<int, 3>> requests;
    std::vector<Write> writes;
    std::vector<DisplayText> displayTexts;
};
