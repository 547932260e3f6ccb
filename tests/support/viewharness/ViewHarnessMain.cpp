// Usage: kv_view_harness --list
//        kv_view_harness <view> [--shot <file.png>]
// Opens the named view over the real processor with the simulated hardware.
// With --shot it saves what the desktop shows and quits; without, it stays
// until its windows are closed.
#include "support/ViewHarness.h"

#include "base/KVContext.h"
#include "ui/host/strips/PluginWindow.h"

#include <iostream>

namespace
{
    // Creates no application object. Being set at all is what counts:
    // JUCEApplicationBase::isStandaloneApp() only asks whether the creator pointer is non-null.
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    bool anyWindowShowing()
    {
        // Hidden components stay in the desktop's list, so its count alone would not tell whether
        // a window is still open.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->isVisible())
                return true;
        return false;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: kv_view_harness --list | <view> [--shot <file.png>]" << std::endl;
        return 2;
    }

    const juce::String view (argv[1]);

    if (view == "--list")
    {
        for (auto& name : ViewHarness::getViewNames())
            std::cout << name << std::endl;
        return 0;
    }

    juce::File shot;
    if (argc >= 4 && juce::String (argv[2]) == "--shot")
        shot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);

    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    KVContext::setPluginWindowOpener (&PluginWindow::open);

    int result = 0;
    {
        // Declared after the JUCE initialiser and in a scope of its own, so the harness is gone
        // before JUCE shuts down.
        ViewHarness harness;

        if (! harness.open (view))
        {
            std::cerr << "unknown view: " << view << " (see --list)" << std::endl;
            return 2;
        }

        if (shot != juce::File())
        {
            ViewHarness::pump (300);
            auto image = ViewHarness::shootDesktop();
            shot.getParentDirectory().createDirectory();
            // FileOutputStream appends to a file that exists, so an older picture would stay in
            // front of the new one.
            shot.deleteFile();
            juce::FileOutputStream out (shot);
            // The picture is written only for a valid image and an open stream. If any of the
            // three parts fails the exit code is 1, against 2 for wrong arguments.
            const bool ok = image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
            std::cout << shot.getFullPathName() << (ok ? "" : " (failed)") << std::endl;
            result = ok ? 0 : 1;
        }
        else
        {
            while (anyWindowShowing())
                ViewHarness::pump (50);
        }
    }

    return result;
}
