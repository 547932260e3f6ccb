/*
 * Reads and writes values of the one patch under edit by key. The four public functions go through
 * read or write, both of which use findValue; that asks find for the patch anew on each call, so
 * no patch pointer is kept between calls.
 */
#include "EditedPatch.h"

#include "base/KVContext.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"
#include "play/PlayModel.h"

namespace EditedPatch
{
    namespace
    {
        ZIntWithValid* findValue (KVContext& context, const juce::String& key, bool inFirstSound)
        {
            auto* patch = find (context);

            if (patch == nullptr)
                return nullptr;

            // Sound slot 1 is the first; the patch's own values need no slot.
            return inFirstSound ? patch->findSoundValue (key, 1) : patch->findValue (key);
        }

        bool read (KVContext& context, const juce::String& key, bool inFirstSound, int& out)
        {
            if (auto* value = findValue (context, key, inFirstSound))
            {
                // The only assignment to out, so a caller's default survives a failed lookup.
                out = value->getValue();
                return true;
            }

            return false;
        }

        bool write (KVContext& context, const juce::String& key, bool inFirstSound, int newValue)
        {
            if (auto* value = findValue (context, key, inFirstSound))
            {
                value->setValue (newValue);
                return true;
            }

            return false;
        }
    }

    Patch* find (KVContext& context)
    {
        auto* playModel = context.getPlayModel();
        // Without a play model the lookup still goes ahead, with a null client.
        auto* client = playModel != nullptr ? playModel->getStoreClient() : nullptr;
        return PatchPersistence::getInstance()->getPatch (index, listType, client);
    }

    bool readPatchValue (KVContext& c, const juce::String& key, int& out)         { return read (c, key, false, out); }
    bool readSoundValue (KVContext& c, const juce::String& key, int& out)         { return read (c, key, true, out); }
    bool writePatchValue (KVContext& c, const juce::String& key, int value)       { return write (c, key, false, value); }
    bool writeSoundValue (KVContext& c, const juce::String& key, int value)       { return write (c, key, true, value); }
}
