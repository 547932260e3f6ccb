// A second test instrument for the plug-in views: a VST2 module without an
// editor, with one input and two outputs, written straight against the VST2
// interface so that it costs no second compile of JUCE. It copies its input
// to both outputs. Its name in a host is its file name ("KVPlainSynth").
#include <pluginterfaces/fst/aeffectx.h>

#include <cstring>

namespace
{
    void copyText (void* destination, const char* text)
    {
        std::strncpy (static_cast<char*> (destination), text, 63);
        static_cast<char*> (destination)[63] = 0;
    }

    t_fstPtrInt dispatch (AEffect* effect, int opcode, int, t_fstPtrInt, void* const ptr, float)
    {
        switch (opcode)
        {
            case effClose:
                delete effect;
                return 0;

            case effGetEffectName:
            case effGetProductString:
                copyText (ptr, "KVPlainSynth");
                return 1;

            case effGetVendorString:
                copyText (ptr, "Korvelline Tests");
                return 1;

            case effGetVendorVersion:   return 1;
            case effGetVstVersion:      return 2400;
            case effGetPlugCategory:    return kPlugCategSynth;
            case effProcessEvents:      return 1;

            case effCanDo:
            {
                const auto* what = static_cast<const char*> (ptr);
                return what != nullptr && (std::strcmp (what, "receiveVstEvents") == 0
                                           || std::strcmp (what, "receiveVstMidiEvent") == 0) ? 1 : 0;
            }

            default:
                return 0;
        }
    }

    void process (AEffect*, float** inputs, float** outputs, int frames)
    {
        for (int channel = 0; channel < 2; ++channel)
            std::memcpy (outputs[channel], inputs[0], sizeof (float) * (size_t) frames);
    }

    void setParameter (AEffect*, int, float) {}
    float getParameter (AEffect*, int)          { return 0.0f; }
}

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback)
{
    auto* effect = new AEffect();
    std::memset (effect, 0, sizeof (AEffect));

    effect->magic = 0x56737450;     // 'VstP'
    effect->dispatcher = dispatch;
    effect->process = process;
    effect->processReplacing = process;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numPrograms = 1;
    effect->numParams = 0;
    effect->numInputs = 1;
    effect->numOutputs = 2;
    effect->flags = effFlagsIsSynth | effFlagsCanReplacing;
    effect->uniqueID = 0x4b765073;  // 'KvPs'
    effect->version = 1;
    return effect;
}
