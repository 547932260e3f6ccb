/*
 * Compares two saved mixer blocks by the settings they hold, not by their bytes. Each block is
 * decoded to XML, then every key of one shared list is looked up in both, with a fixed default
 * standing in for whatever is missing. The key list and the default block are built on first use
 * and then handed out by reference, so callers share one copy of each.
 */
#include "PatchMixerState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/GuardedXml.h"

#include <cstring>

namespace
{
    // Kept as bytes rather than generated: JUCE's own binary XML writer puts an
    // XML declaration in front of the element, which patches saved by earlier
    // versions do not have, and the stored bytes are what patches compare.
    const char* const defaultStateText =
        "508.VMjLgLe....OPEDUCgTSIgUQRMUQTQURNczTfLFZg4lakwVLV8Fa00VY8HRLh.xXnElatUFa"
        "w.UXt0iHv3RMh.xXnElatUFawzTczUVOh.iHfLFZg4lakwVLS8Fau0iHvHBHigVXt4VYrIiUuwVc"
        "sUVOhDiHfLFZg4lakwlLPEla8HBLtTiHfLFZg4lakwlLMUGck0iHvHBHigVXt4VYrIyTuw1a8HBL"
        "h.xXnElatUFayX0arUWak0iHwHBHigVXt4VYrMCTg4VOh.iK0HBHigVXt4VYrMSS0QWY8HBLh.xX"
        "nElatUFayL0ar8VOh.iHfLFZg4lakwFMV8Fa00VY8HRLh.xXnElatUFaz.UXt0iHv3RMh.xXnEla"
        "tUFazzTczUVOh.iHfLFZg4lakwFMS8Fau0iHvHBHigVXt4VYrgzarQlUuwVcsUVOhDiHfLFZg4la"
        "kwFRuwFYPEla8HBLtTiHfLFZg4lakwFRuwFYMUGck0iHvHBHigVXt4VYrgzarQ1Tuw1a8HBLh.xX"
        "nElatUFaVclbV8Fa00VY8HRLh.xXnElatUFaVclbPEla8HBLtTiHfLFZg4lakwlUmIWS0QWY8HRL"
        "h.xXnElatUFaVclbS8Fau0iHvHBHsE1bzUlbV8Fa00VY8HRLh.RagMGckIWS0QWY8HBLh7hO..";

    std::unique_ptr<juce::XmlElement> readBlock (const juce::MemoryBlock& block)
    {
        // An unreadable block comes back as a null pointer, which readKey accepts and answers with
        // defaults.
        if (block.getSize() == 0)
            return {};

        // JUCE's binary XML: a magic number, the text's length, the text.
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;
        auto* bytes = static_cast<const char*> (block.getData());

        // The header takes eight bytes, so a block of eight or fewer has no text. The size is
        // tested first so that the magic number is never read past the end of a tiny block.
        if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
            return {};

        // The stated length is held to the bytes that are there: a 20-byte block that claims 500
        // gives 12. The subtraction cannot wrap, as the size is above eight here.
        auto length = juce::jmin ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 8);

        // The text ends at its first zero byte, even when the stated length counts further.
        if (auto* zero = std::memchr (bytes + 8, 0, length))
            length = (size_t) (static_cast<const char*> (zero) - (bytes + 8));

        return GuardedXml::parse (bytes + 8, length);
    }

    double readKey (const juce::XmlElement* xml, const juce::String& key)
    {
        const double fallback = PatchMixerState::getDefaultValue (key);
        return xml != nullptr ? xml->getDoubleAttribute (key, fallback) : fallback;
    }
}

const juce::MemoryBlock& PatchMixerState::getDefaultState()
{
    static const juce::MemoryBlock block = []
    {
        juce::MemoryBlock decoded;
        decoded.fromBase64Encoding (defaultStateText);
        return decoded;
    }();

    return block;
}

const juce::StringArray& PatchMixerState::getKeys()
{
    static const juce::StringArray keys = []
    {
        juce::StringArray k;

        // The channel is the outer loop, so the order runs channel1Volume, channel1Pan,
        // channel1Mute, channel1Solo, channel2Volume and so on: 24 keys before the two master
        // ones.
        for (auto channel : { "1", "2", "3", "4", "Hold", "Vgr" })
            for (auto control : { "Volume", "Pan", "Mute", "Solo" })
                k.add (juce::String ("channel") + channel + control);

        k.add ("masterVolume");
        k.add ("masterMute");
        return k;
    }();

    return keys;
}

double PatchMixerState::getDefaultValue (const juce::String& key)
{
    // Matching the ending covers channel and master keys alike. Mute, solo and unknown keys fall
    // through to 0.
    if (key.endsWith ("Volume"))  return 1.0;
    if (key.endsWith ("Pan"))     return 0.5;
    return 0.0;
}

bool PatchMixerState::keysDiffer (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto xmlA = readBlock (a);
    const auto xmlB = readBlock (b);

    for (auto& key : getKeys())
    {
        const double valueA = readKey (xmlA.get(), key);
        const double valueB = readKey (xmlB.get(), key);

        // Written so that a number that cannot be ordered (NaN) counts as a change.
        if (! (valueA == valueB))
            return true;
    }

    return false;
}
