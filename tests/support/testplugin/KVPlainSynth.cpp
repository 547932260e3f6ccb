// Small test plug-ins written straight against the VST2 interface, so that
// they cost no second compile of JUCE. One source, built once per variant
// (KV_PLAIN_VARIANT); a host names each after its file.
//
//   KVPlainSynth (0): an instrument without an editor, with one input and two
//                     outputs, that copies its input to both outputs.
//   KVMonoSynth  (1): an instrument with one output: 0.5 while a note sounds.
//                     A released note (note-off or all-notes-off) rings on for
//                     a second; all-sound-off (controller 120) stops it at once.
//                     Each message acts at its own sample.
//   KVMonoEcho   (2): an effect with one input and one output: the input
//                     plus an echo of the output 1000 samples ago at 0.9, so
//                     its tail rings for seconds. Resuming clears the echo.
#include <pluginterfaces/fst/aeffectx.h>

#include <cstring>
#include <vector>

#ifndef KV_PLAIN_VARIANT
 #define KV_PLAIN_VARIANT 0
#endif

namespace
{
    constexpr int variant = KV_PLAIN_VARIANT;

    struct Variant
    {
        const char* name;
        int inputs, outputs, uniqueId;
        bool isSynth;
    };

    constexpr Variant variants[] = {
        { "KVPlainSynth", 1, 2, 0x4b765073, true },   // 'KvPs'
        { "KVMonoSynth",  0, 1, 0x4b764d73, true },   // 'KvMs'
        { "KVMonoEcho",   1, 1, 0x4b764d65, false },  // 'KvMe'
    };

    constexpr const Variant& thisVariant = variants[variant];

    constexpr int echoDelaySamples = 1000;
    constexpr float echoFeedback = 0.9f;
    constexpr float synthLevel = 0.5f;

    /** A MIDI message of the coming block, at its sample. */
    struct PendingEvent
    {
        int delta;
        unsigned char data[3];
    };

    constexpr int maxPendingEvents = 1024;

    /** What one instance keeps between blocks. */
    struct Instance
    {
        PendingEvent pending[maxPendingEvents];
        int numPending = 0;
        AEffect effect {};
        double sampleRate = 44100.0;
        int heldNotes = 0;
        long releaseSamplesLeft = 0;
        std::vector<float> echo = std::vector<float> (echoDelaySamples, 0.0f);
        int echoPosition = 0;
    };

    Instance& instanceOf (AEffect* effect)
    {
        return *static_cast<Instance*> (effect->object);
    }

    void copyText (void* destination, const char* text)
    {
        std::strncpy (static_cast<char*> (destination), text, 63);
        static_cast<char*> (destination)[63] = 0;
    }

    void handleMidi (Instance& instance, const unsigned char* data)
    {
        const int type = data[0] & 0xf0;
        const bool noteOff = type == 0x80 || (type == 0x90 && data[2] == 0);

        if (type == 0x90 && ! noteOff)
        {
            ++instance.heldNotes;
        }
        else if (noteOff || (type == 0xb0 && data[1] == 123))
        {
            if (instance.heldNotes > 0)
            {
                instance.heldNotes = type == 0xb0 ? 0 : instance.heldNotes - 1;
                instance.releaseSamplesLeft = (long) instance.sampleRate;
            }
        }
        else if (type == 0xb0 && data[1] == 120)
        {
            instance.heldNotes = 0;
            instance.releaseSamplesLeft = 0;
        }
    }

    /** Keeps the block's messages, so that each acts at its own sample. */
    void handleEvents (Instance& instance, const t_fstEvents* events)
    {
        if (events == nullptr)
            return;

        for (int i = 0; i < events->numEvents && instance.numPending < maxPendingEvents; ++i)
        {
            const auto* event = events->events[i];

            if (event != nullptr && event->type == kVstMidiType)
            {
                auto& pending = instance.pending[instance.numPending++];
                pending.delta = event->deltaFrames;
                std::memcpy (pending.data, reinterpret_cast<const t_fstMidiEvent*> (event)->midiData, 3);
            }
        }
    }

    t_fstPtrInt dispatch (AEffect* effect, int opcode, int, t_fstPtrInt value, void* const ptr, float floatValue)
    {
        auto& instance = instanceOf (effect);

        switch (opcode)
        {
            case effClose:
                delete &instance;
                return 0;

            case effGetEffectName:
            case effGetProductString:
                copyText (ptr, thisVariant.name);
                return 1;

            case effGetVendorString:
                copyText (ptr, "Korvelline Tests");
                return 1;

            case effSetSampleRate:
                instance.sampleRate = floatValue;
                return 0;

            case effMainsChanged:
                if (value != 0)
                {
                    // Resumed: nothing of what played before sounds on.
                    std::fill (instance.echo.begin(), instance.echo.end(), 0.0f);
                    instance.heldNotes = 0;
                    instance.releaseSamplesLeft = 0;
                    instance.numPending = 0;
                }
                return 0;

            case effProcessEvents:
                handleEvents (instance, static_cast<const t_fstEvents*> (ptr));
                return 1;

            case effGetVendorVersion:   return 1;
            case effGetVstVersion:      return 2400;
            case effGetPlugCategory:    return thisVariant.isSynth ? kPlugCategSynth : kPlugCategEffect;

            case effCanDo:
            {
                const auto* what = static_cast<const char*> (ptr);
                return what != nullptr && thisVariant.isSynth && (std::strcmp (what, "receiveVstEvents") == 0
                                                                  || std::strcmp (what, "receiveVstMidiEvent") == 0) ? 1 : 0;
            }

            default:
                return 0;
        }
    }

    void process (AEffect* effect, float** inputs, float** outputs, int frames)
    {
        auto& instance = instanceOf (effect);

        if (variant == 0)
        {
            for (int channel = 0; channel < 2; ++channel)
                std::memcpy (outputs[channel], inputs[0], sizeof (float) * (size_t) frames);
        }
        else if (variant == 1)
        {
            int next = 0;

            for (int i = 0; i < frames; ++i)
            {
                for (; next < instance.numPending && instance.pending[next].delta <= i; ++next)
                    handleMidi (instance, instance.pending[next].data);

                const bool sounds = instance.heldNotes > 0 || instance.releaseSamplesLeft > 0;
                outputs[0][i] = sounds ? synthLevel : 0.0f;

                if (instance.heldNotes == 0 && instance.releaseSamplesLeft > 0)
                    --instance.releaseSamplesLeft;
            }

            for (; next < instance.numPending; ++next)
                handleMidi (instance, instance.pending[next].data);
        }
        else
        {
            for (int i = 0; i < frames; ++i)
            {
                auto& delayed = instance.echo[(size_t) instance.echoPosition];
                const float out = inputs[0][i] + echoFeedback * delayed;
                delayed = out;
                outputs[0][i] = out;
                instance.echoPosition = (instance.echoPosition + 1) % echoDelaySamples;
            }
        }

        instance.numPending = 0;
    }

    void setParameter (AEffect*, int, float) {}
    float getParameter (AEffect*, int)          { return 0.0f; }
}

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback)
{
    auto* instance = new Instance();
    auto* effect = &instance->effect;
    effect->object = instance;

    effect->magic = 0x56737450;     // 'VstP'
    effect->dispatcher = dispatch;
    effect->process = process;
    effect->processReplacing = process;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numPrograms = 1;
    effect->numParams = 0;
    effect->numInputs = thisVariant.inputs;
    effect->numOutputs = thisVariant.outputs;
    effect->flags = effFlagsCanReplacing | (thisVariant.isSynth ? effFlagsIsSynth : 0);
    effect->uniqueID = thisVariant.uniqueId;
    effect->version = 1;
    return effect;
}
