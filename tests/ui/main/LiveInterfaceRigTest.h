#pragma once

#include "support/KVTestFixture.h"
#include "support/LiveInterfaceRig.h"
#include "patches/record/Patch.h"
#include "patches/store/PatchPersistence.h"

/** A fresh data root, the live-interface rig, and the edited patch (hardware
    slot 239) placed in a fresh patch store when a test asks for it.
*/
class LiveInterfaceRigTest : public KVTestFixture
{
protected:
    void TearDown() override
    {
        rig.reset();
        PatchPersistence::deleteInstance();
        KVTestFixture::TearDown();
    }

    Patch& addEditedPatch()
    {
        auto patch = std::make_unique<Patch>();
        patch->setStateFileBaseName ("Edited");
        auto* added = patch.get();
        auto& store = *PatchPersistence::getInstance();
        EXPECT_TRUE (store.addPatchIfNew (patch.release()));
        store.getRk4List().putNames ("Edited", 239, false);
        return *added;
    }

    /** The nth child of that component name (several controls share a name). */
    static juce::Component* child (juce::Component& parent, const juce::String& name, int nth = 0)
    {
        for (auto* c : parent.getChildren())
            if (c->getName() == name && nth-- == 0)
                return c;
        return nullptr;
    }

    static juce::Button& button (juce::Component& parent, const juce::String& name, int nth = 0)
    {
        auto* b = dynamic_cast<juce::Button*> (child (parent, name, nth));
        jassert (b != nullptr);
        return *b;
    }

    /** Applies a view's marked refreshes, as a repaint does. */
    static void paintNow (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        c.paint (g);
    }

    /** How many writes of the parameter the simulated receiver heard. */
    int countWrites (int parameter) const
    {
        int n = 0;
        for (auto& bytes : rig->simulator.receiver.getReceivedBytes())
            if (bytes == std::vector<juce::uint8> { 0xb7, 31, (juce::uint8) parameter })
                ++n;
        return n;
    }

    static int soundValue (Patch& patch, const char* key)   { return patch.findSoundValue (key, 1)->getValue(); }
    static int patchValue (Patch& patch, const char* key)   { return patch.findValue (key)->getValue(); }

    LiveInterfaceContext& context()   { return rig->context; }

    std::unique_ptr<LiveInterfaceRig> rig = std::make_unique<LiveInterfaceRig>();
};
