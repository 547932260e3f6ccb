// Test entry point: a JUCE message manager on the main thread, so tests can
// create components, run timers and pump the message loop.
#include "base/KVContext.h"
#include "ui/host/strips/PluginWindow.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // JUCE installs its X11 error handlers only for what it takes to be a
    // standalone application; without this the first window can abort under a
    // bare X server.
    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &noApplication;

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // As the program does at start, so tests reach the real plug-in window.
    KVContext::setPluginWindowOpener (&PluginWindow::open);

    return RUN_ALL_TESTS();
}
