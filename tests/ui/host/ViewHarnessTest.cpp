#include <gtest/gtest.h>

#include "support/ViewHarness.h"
#include "engine/KVAudioProcessor.h"
#include "device/CommandChannel.h"

#include <set>

TEST (ViewHarness, EveryNamedViewOpensOverTheConnectedProcessorAndShowsAPicture)
{
    ViewHarness harness;
    EXPECT_TRUE (harness.getProcessor().getCommandChannel()->isConnected());

    const auto names = ViewHarness::getViewNames();
    ASSERT_FALSE (names.isEmpty());
    EXPECT_FALSE (harness.open ("no such view"));

    for (auto& name : names)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (harness.open (name));

        auto shot = ViewHarness::shootDesktop();
        ASSERT_TRUE (shot.isValid());
        EXPECT_GE (shot.getWidth(), 450);

        // Not a blank window: text, edges and gradients give many colours
        // even to a sparse dialog (a plain window gives a handful).
        std::set<juce::uint32> colours;
        for (int y = 0; y < shot.getHeight(); y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3)
                colours.insert (shot.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 64u);

        harness.close();
        EXPECT_FALSE (ViewHarness::shootDesktop().isValid());
    }
}
