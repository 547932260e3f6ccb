#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows one piece of SVG artwork at a fixed scale of its natural size (its
    view box), from the component's top-left corner.
*/
class MyImageComponent : public juce::Component
{
public:
    MyImageComponent() = default;

    /** Keeps the scale and replaces the drawable with one made from the data. */
    void setImage (const void* data, size_t sizeInBytes, float scale);

    void paint (juce::Graphics&) override;
    void resized() override {}

    juce::Drawable* getDrawable() const noexcept  { return drawable.get(); }
    float getScale() const noexcept               { return scale; }

private:
    std::unique_ptr<juce::Drawable> drawable;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyImageComponent)
};
