#include <gtest/gtest.h>

#include "support/ViewHarness.h"
#include "engine/KVAudioProcessor.h"
#include "device/channels/CommandChannel.h"

#include <set>

TEST (ViewHarness, AnUnknownNameOpensNothing)
{
    ViewHarness harness;
    EXPECT_TRUE (harness.getProcessor().getCommandChannel()->isConnected());
    EXPECT_FALSE (ViewHarness::getViewNames().isEmpty());
    EXPECT_FALSE (harness.open ("no such view"));
}

namespace
{
    std::vector<juce::String> viewNames()
    {
        const auto names = ViewHarness::getViewNames();
        return { names.begin(), names.end() };
    }
}

// One case per view, so that the views open side by side, each over a
// processor of its own.
class ViewHarnessView : public ::testing::TestWithParam<juce::String> {};

TEST_P (ViewHarnessView, OpensOverTheConnectedProcessorAndShowsAPicture)
{
    ViewHarness harness;
    EXPECT_TRUE (harness.getProcessor().getCommandChannel()->isConnected());
    ASSERT_TRUE (harness.open (GetParam()));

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

INSTANTIATE_TEST_SUITE_P (EveryNamedView, ViewHarnessView,
                          ::testing::ValuesIn (viewNames()),
                          [] (const ::testing::TestParamInfo<juce::String>& info)
                          {
                              return info.param.replaceCharacter ('-', '_').toStdString();
                          });
