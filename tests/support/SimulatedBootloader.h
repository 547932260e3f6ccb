#pragma once

#include "HardwareSimulator.h"

#include <functional>
#include <set>
#include <vector>

/** The firmware side of a simulated device: it hooks into one SimulatedPeer
    and answers the firmware transfer the way the hardware does, reading and
    writing every message byte by byte from the wire format (its own CRC, its
    own seven-bit decoding), never with the program's encoders.

    Paged transfer (receiver, RK-4, the controller behind a Halcyon, Bramble
    or Sparrow receiver): 'R' with the entry model byte switches it into its
    bootloader, where it answers identity requests with its bootloader units;
    INIT 'T' is answered with 'U' and the page-size code; each page is checked
    (parity, CRC, length) and answered with the parity of the page wanted
    next; END 'V' is answered with 'W' (or a 25-byte message) and the device
    restarts with the received image.

    Whole-image transfer (the controller behind the standard receiver): the
    reboot trigger (parameter 90 := 85) restarts it, 'P' announces and 'Q'
    carries the image, whose length and checksum it checks.

    Faults: refuse a page once, fall silent at a chosen step, replug after
    END (through the restart hook).
*/
class SimulatedBootloader
{
public:
    using Units = std::vector<SimulatedPeer::Identity>;

    enum class Step
    {
        never,               ///< no fault
        bootloaderIdentity,  ///< silent once in the bootloader
        init,                ///< silent when INIT arrives
        page,                ///< silent when the chosen page arrives
        end,                 ///< silent when END arrives
        restarted,           ///< silent after the restart
        wholeImage           ///< silent when 'Q' arrives
    };

    struct Config
    {
        int entryModel = 0;        ///< model byte of the 'R' it obeys; -1: none (whole-image device)
        int transferModel = 0;     ///< model byte of 'T', pages, 'V' and of its acknowledgements
        int pageSizeCode = 4;      ///< k of the 'U' answer (page size 16 << k)
        bool longEndAck = false;   ///< answers END with a 25-byte message instead of 'W'
        bool wholeImage = false;   ///< the 'P'/'Q' path instead of pages
        Units runningUnits, bootloaderUnits, updatedUnits;
    };

    SimulatedBootloader (SimulatedPeer& peer, Config config);
    ~SimulatedBootloader();

    /** Refuses the page the first time it arrives (acknowledges with its own parity). */
    void refusePageOnce (int page);

    /** Falls silent (the whole peer) when that step is reached. */
    void silenceAt (Step step, int page = 0);

    /** Called on the message thread after END or the whole image was taken,
        when the device restarts (the RK-4 test replugs its cable here).
    */
    std::function<void()> onRestart;

    bool isInBootloader() const;
    bool isUpdated() const;

    /** The image received, complete once updated. */
    std::vector<juce::uint8> getReceivedImage() const;

    int getAnnouncedSize() const;
    int getPagesAccepted() const;
    int getPagesRefused() const;
    int getPageReceptions (int page) const;
    int getBadPages() const;

    /** CRC-16/CCITT-FALSE, computed bit by bit as the device does. */
    static int deviceCrc (const std::vector<juce::uint8>& bytes);

private:
    enum class Mode { running, bootloader, rebooting, updated };

    bool receive (const juce::MidiMessage& message);
    bool receivePagedSysEx (const std::vector<juce::uint8>& m);
    bool receiveWholeImageSysEx (const std::vector<juce::uint8>& m);
    void receiveController (const std::vector<juce::uint8>& m);
    void receivePage (const std::vector<juce::uint8>& m, int parity);
    void finishUpdate();
    bool silentAt (Step step, int page = 0);
    void send (std::initializer_list<int> bytes);
    void sendBytes (const std::vector<int>& bytes);

    SimulatedPeer& peer;
    Config config;

    mutable juce::CriticalSection lock;
    Mode mode = Mode::running;
    Step silentStep = Step::never;
    int silentPage = 0;
    std::set<int> pagesToRefuse;
    int announcedSize = -1, nextPage = 0, accepted = 0, refused = 0, badPages = 0;
    std::vector<int> receptions;
    std::vector<juce::uint8> imageBytes;
    int pendingParameter = -1;
    bool announced = false;
    std::shared_ptr<bool> aliveToken = std::make_shared<bool> (true);
};
