// Times rendering the main graph (switcher with 10 cached patch graphs, the
// current one rendered, and the guitar/synth mixer) against a bare JUCE
// graph of the same rendered shape whose nodes do nothing, per 64- and
// 512-sample block at 44.1 kHz; then the same while the switcher changes
// between two cached patch graphs.
#include "base/AppSettings.h"
#include "base/KVContext.h"
#include "audio/graphs/MainGraph.h"
#include "audio/graphs/PatchSwitcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
    // Offers the settings and nothing else: the other accessors return null and commands are
    // dropped. The graph therefore renders without a processor, channels or play model, and a step
    // added to this bench must not depend on one of them.
    class BenchContext : public KVContext
    {
    public:
        AppSettings* getAppSettings() override                      { return AppSettings::getInstance(); }
        FirmwareComm* getFirmwareComm() override                    { return nullptr; }
        FootSwitchChannel* getFootSwitchChannel() override          { return nullptr; }
        HardwareSynthChannel* getHardwareSynthChannel() override    { return nullptr; }
        GuitarStatus* getGuitarStatus() override                    { return nullptr; }
        GuitarNavigation* getGuitarNavigation() override            { return nullptr; }
        PlayModel* getPlayModel() override                          { return nullptr; }
        IPlayModel* getPlayModelInterface() override                { return nullptr; }
        KVAudioProcessor* getProcessor() override                   { return nullptr; }
        GlobalSettings* getGlobalSettings() override                { return nullptr; }
        CommandChannel* getCommandChannel() override                { return nullptr; }
        void handleCommand (const juce::String&, const juce::String&) override {}
    };

    /** A node that leaves its buffer alone. */
    class BareNode : public juce::AudioProcessor
    {
    public:
        BareNode (int ins, int outs)
        {
            // The channel counts must be known before the node is wired, because a graph refuses
            // connections to channels a processor does not have. The rate and block size are
            // starting values that preparing the graph replaces.
            setPlayConfigDetails (ins, outs, 44100.0, 512);
        }

        const juce::String getName() const override                  { return "BareNode"; }
        void prepareToPlay (double, int) override                    {}
        void releaseResources() override                             {}
        // With an empty body, the time measured for the bare graph is the graph's own work:
        // walking its nodes and moving buffers between them.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                 { return 0.0; }
        bool acceptsMidi() const override                            { return true; }
        bool producesMidi() const override                           { return true; }
        juce::AudioProcessorEditor* createEditor() override          { return nullptr; }
        bool hasEditor() const override                              { return false; }
        int getNumPrograms() override                                { return 1; }
        int getCurrentProgram() override                             { return 0; }
        void setCurrentProgram (int) override                        {}
        const juce::String getProgramName (int) override             { return {}; }
        void changeProgramName (int, const juce::String&) override   {}
        void getStateInformation (juce::MemoryBlock&) override       {}
        void setStateInformation (const void*, int) override         {}
    };

    using Graph = juce::AudioProcessorGraph;
    using IO = Graph::AudioGraphIOProcessor;

    // The graph owns the new node, and callers keep only its ID for wiring. An I/O node takes its
    // channel count from the graph it joins, so the graph's own layout has to be set before this
    // call.
    Graph::NodeID addIo (Graph& graph, IO::IODeviceType type)
    {
        return graph.addNode (std::make_unique<IO> (type))->nodeID;
    }

    void connect (Graph& graph, Graph::NodeID from, int fromChannel, Graph::NodeID to, int toChannel)
    {
        // A connection that is not legal is left out and the result is not checked here, so the
        // channel numbers used in makeBareGraph() must follow any change to the nodes' channel
        // counts.
        graph.addConnection ({ { from, fromChannel }, { to, toChannel } });
    }

    /** The main graph's shape in plain JUCE: MIDI and audio in, a nested
        2-in/4-out graph (MIDI and audio in, a 12-in/4-out node, audio out),
        a 4-in/2-out node, audio out.
    */
    std::unique_ptr<Graph> makeBareGraph()
    {
        // A reserved channel number that makes a connection carry MIDI instead of audio.
        const int midi = Graph::midiChannelIndex;
        auto outer = std::make_unique<Graph>();
        outer->setPlayConfigDetails (2, 2, 44100.0, 512);

        auto inner = std::make_unique<Graph>();
        // The four outputs set here are what later allow the outer graph to connect channels 0 to
        // 3 of this node.
        inner->setPlayConfigDetails (2, 4, 44100.0, 512);
        // Both input nodes stay unconnected, so the 12-input node is given silence. They are there
        // to match the shape, not to carry signal.
        addIo (*inner, IO::midiInputNode);
        addIo (*inner, IO::audioInputNode);
        const auto innerOut = addIo (*inner, IO::audioOutputNode);
        const auto mixer = inner->addNode (std::make_unique<BareNode> (12, 4))->nodeID;

        for (int c = 0; c < 4; ++c)
            connect (*inner, mixer, c, innerOut, c);

        const auto midiIn = addIo (*outer, IO::midiInputNode);
        const auto audioIn = addIo (*outer, IO::audioInputNode);
        const auto audioOut = addIo (*outer, IO::audioOutputNode);
        // Ownership passes to the outer graph here, so the inner wiring has to be finished first.
        // Node IDs count only within their own graph: innerOut and mixer mean nothing to the outer
        // one.
        const auto switcher = outer->addNode (std::move (inner))->nodeID;
        const auto guitarMixer = outer->addNode (std::make_unique<BareNode> (4, 2))->nodeID;

        connect (*outer, midiIn, midi, switcher, midi);

        for (int c = 0; c < 2; ++c)
            connect (*outer, audioIn, c, switcher, c);

        for (int c = 0; c < 4; ++c)
            connect (*outer, switcher, c, guitarMixer, c);

        for (int c = 0; c < 2; ++c)
            connect (*outer, guitarMixer, c, audioOut, c);

        return outer;
    }

    /** The best of five timed runs, in microseconds per block. */
    template <typename Render>
    double microsecondsPerBlock (int blockSize, Render&& render)
    {
        // The noise is made once from a fixed seed and lies between -0.25 and 0.25, so each graph
        // is given the same input for a given block size.
        juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        // Keeps the amount of audio per run about equal: 31,250 blocks of 64 samples or 3,906 of
        // 512. The floor of 2,000 blocks takes over above 1,000 samples.
        const int blocks = std::max (2000, 2000000 / blockSize);
        double best = 1.0e30;

        for (int run = 0; run < 6; ++run)
        {
            const auto start = std::chrono::steady_clock::now();

            for (int b = 0; b < blocks; ++b)
            {
                // Rendering overwrites the buffer, so the input is restored for each block without
                // reallocating. The copy is timed for both graphs, which draws their ratio a
                // little towards 1: 1 us of copying turns 4 against 2 into 5 against 3.
                buffer.makeCopyOf (noise, true);

                // Events a render leaves behind would otherwise become input to the next block.
                midi.clear();
                render (buffer, midi);
            }

            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;

            if (run > 0)   // the first run warms up
                best = std::min (best, elapsed.count() / blocks);
        }

        return best;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kvbench", {}, false);
    root.createDirectory();
    // Has to come before the first AppSettings::getInstance(), which the context calls on demand,
    // so that settings code reading the variable finds the temporary folder.
    setenv ("KORVELLINE_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);

    {
        BenchContext context;
        // Declared after the context it points to, so it is destroyed first.
        MainGraph main (&context);
        main.getSwitcher()->setNumPatchGraphs (10);
        auto bare = makeBareGraph();

        std::printf ("Rendering at 44.1 kHz: main graph with 10 cached patch graphs vs a bare juce::AudioProcessorGraph of the same shape\n");
        std::printf ("%8s %22s %22s %8s\n", "block", "main graph (us/block)", "bare graph (us/block)", "ratio");

        for (int blockSize : { 64, 512 })
        {
            // Both graphs are prepared again for each block size before timing, so this set-up is
            // in neither figure.
            main.prepareToPlay (44100.0, blockSize);
            bare->setPlayConfigDetails (2, 2, 44100.0, blockSize);
            bare->prepareToPlay (44100.0, blockSize);

            const double ours = microsecondsPerBlock (blockSize, [&] (auto& b, auto& m) { main.processBlock (b, m); });
            const double baseline = microsecondsPerBlock (blockSize, [&] (auto& b, auto& m) { bare->processBlock (b, m); });

            // The last column is the main graph's time over the bare graph's: 6 us against 4 us
            // prints 1.50.
            std::printf ("%8d %22.3f %22.3f %8.2f\n", blockSize, ours, baseline, ours / baseline);
        }

        // Switching between cached patches every 16 blocks: each switch fades
        // the old graph out, sends it all-notes-off and fades the new one in.
        std::printf ("\nSwitching between two cached patch graphs every 16 blocks vs the bare graph\n");
        std::printf ("%8s %22s %22s %8s\n", "block", "switching (us/block)", "bare graph (us/block)", "ratio");

        auto* switcher = main.getSwitcher();

        for (int blockSize : { 64, 512 })
        {
            main.prepareToPlay (44100.0, blockSize);
            bare->setPlayConfigDetails (2, 2, 44100.0, blockSize);
            bare->prepareToPlay (44100.0, blockSize);
            // Starts again for each block size but runs on through all six runs, warm-up included.
            // At 64 samples that is 187,500 blocks and so 11,718 switches.
            int block = 0;

            const double ours = microsecondsPerBlock (blockSize, [&] (auto& b, auto& m)
            {
                // The switch is requested just before the 16th, 32nd and later blocks render, on
                // the same thread. Index 0 goes to 1 and any other index goes to 0. Sixteen blocks
                // last about 23 ms at 64 samples and about 186 ms at 512, and the reported time is
                // the average over switching and steady blocks.
                if (++block % 16 == 0)
                    switcher->setCurrentPatch (switcher->getRequestedIndex() == 0 ? 1 : 0);

                main.processBlock (b, m);
            });

            // The bare graph never switches. It is timed again here so that both figures in a row
            // are taken close together, under similar load on the machine.
            const double baseline = microsecondsPerBlock (blockSize, [&] (auto& b, auto& m) { bare->processBlock (b, m); });
            std::printf ("%8d %22.3f %22.3f %8.2f\n", blockSize, ours, baseline, ours / baseline);
        }

        // Both graphs are released and then destroyed at the end of this scope, before the
        // settings instance they could reach through the context is deleted.
        main.releaseResources();
        bare->releaseResources();
    }

    AppSettings::deleteInstance();
    root.deleteRecursively();
    return 0;
}
