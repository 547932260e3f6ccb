#pragma once

#include <juce_core/juce_core.h>

class KVContext;
class PanelEditCommit;

/** The output settings that live controls change in the edited patch: the
    channel mode, the transpose (shown in semitones or octaves), the pitch-bend
    range and the bend mode of its first sound. Each edit writes the patch at
    once (skipped when there is no edited patch; the state here still
    changes) and restarts the edit commit.

    The output panel owns this state with its edit commit and shows it; the
    main component changes it through the panel from the guitar controller's
    buttons.
*/
class OutputEdits
{
public:
    OutputEdits (KVContext& context, PanelEditCommit& commit);

    enum BendMode { bendAuto = 0, bendSmooth = 1, bendStepped = 2, bendTrigger = 3 };
    static constexpr int maxTranspose = 24;

    //==============================================================================
    /** Takes the state from the edited patch as a newly made panel does. */
    void loadFromPatch();

    /** Takes changed values from the edited patch once the controller's
        settings are in; the unit changes only with the transpose. A dynamic
        offset that does not match the sensitivity is written right.
    */
    void refreshFromPatch();

    //==============================================================================
    void togglePolyMode();
    void toggleBendModeAutoTrigger();
    /** Writes the current bend mode to the patch. */
    void sendBendMode();
    /** Sets the bend mode; writes it only when it changed. */
    void setBendMode (int mode);
    /** Auto, Smooth, Stepped, Trigger, back to Auto; always written. */
    void nextBendMode();
    /** Between ±2 and ±12 (from another range: ±2). */
    void toggleBendRange();
    /** Writes the patch's bend range and, below 128, the hardware's global one. */
    void setBendRange (int range);
    void transposeOctaveUp()                   { transposeOctave (12); }
    void transposeOctaveDown()                 { transposeOctave (-12); }
    /** One semitone up or down within ±24; shows semitones. Nothing at the limit. */
    void stepTransposeSemitone (int delta);
    /** The first sound's program number up or down within 0..127, always written. */
    void stepProgramNumber (int delta);
    /** Shows the transpose in semitones; nothing to write. */
    void showSemitones()                       { transposeInSemitones = 1; }
    /** Shows the transpose in octaves, first moving it to the nearest octave. */
    void showOctaves();
    /** Steps the transpose by one unit of the shown kind; nothing beyond ±24. */
    void stepTranspose (int direction);
    /** The other bend range up or down within 0..24; written whatever the choice. */
    void stepOtherBendRange (int delta);
    /** Dynamics 0..10: the sensitivity with the offset that matches it. */
    void setDynamics (int value);

    //==============================================================================
    int polyMode = 1;                 ///< 1 single-channel (poly), 0 multi-channel (mono)
    int transpose = 0;                ///< semitones, -24..24
    int transposeInSemitones = 0;     ///< 1 shown in semitones, 0 in octaves
    int bendRangeChoice = 0;          ///< 0 ±2, 1 ±12, 2 another range
    int otherBendRange = 24;
    int bendMode = bendAuto;
    int dynamics = 10;                ///< the first sound's dynamic sensitivity, 0..10

    /** Nearest multiple of 12, halves away from zero. */
    static int nearestOctave (int semitones) noexcept;

private:
    void transposeOctave (int delta);
    void takeBendRange (int range);
    void edited();

    KVContext& context;
    PanelEditCommit& commit;

    JUCE_DECLARE_NON_COPYABLE (OutputEdits)
};
