// Turns an outline font file into the compressed custom-typeface stream that
// juce::CustomTypeface reads, holding the glyphs for the characters 9 to 255.
//
//   make_typeface <font file> <family name> <output file>
//
// Each typeface gets a family name of its own: JUCE's glyph cache tells fonts
// apart by name, style and height, so two typefaces sharing a name (or one
// sharing the name of an installed font) would draw each other's glyphs.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: make_typeface <font file> <family name> <output file>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::MemoryBlock fontData;

    if (! juce::File (argv[1]).loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    auto source = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (source == nullptr)
    {
        std::cerr << "not a font: " << argv[1] << "\n";
        return 1;
    }

    juce::CustomTypeface typeface;
    typeface.setCharacteristics (argv[2], source->getAscent(), false, false, ' ');
    typeface.addGlyphsFromOtherTypeface (*source, 9, 255 - 9 + 1);

    juce::File output (argv[3]);
    output.deleteFile();
    juce::FileOutputStream out (output);

    if (! out.openedOk() || ! typeface.writeToStream (out))
    {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }

    out.flush();
    return out.getStatus().wasOk() ? 0 : 1;
}
