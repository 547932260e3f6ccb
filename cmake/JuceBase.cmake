# Compiles JUCE's modules once into one static library that everything links.
add_library(juce_base STATIC)

target_link_libraries(juce_base
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::KV_SYSLIBS)

target_compile_definitions(juce_base
    PUBLIC
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_CATCH_UNHANDLED_EXCEPTIONS=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_AU=0
        JUCE_JACK=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(juce_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vst2shim)

# JUCE's own sources are not ours to fix; their warnings only hide ours.
target_compile_options(juce_base PRIVATE -w)

# Findings of the undefined-behaviour sanitizer that lie inside JUCE and are
# harmless here: MemoryBlock copies an empty block with memcpy (nullptr,
# nullptr, 0); the VST2 glue on either side of a plug-in calls through
# function types that differ only in long versus long long; and
# MidiFile::setSmpteTimeFormat shifts a negative frame rate left, which every
# compiler does as two's complement (and C++20 defines). The first two are off
# for JUCE's modules, the shift for the audio-basics module only; every check
# stays on for our own code.
set(KV_JUCE_NO_SANITIZE)
if(KV_SANITIZE MATCHES "undefined")
    set(KV_JUCE_NO_SANITIZE -fno-sanitize=nonnull-attribute,function)
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp
        PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
target_compile_options(juce_base PRIVATE ${KV_JUCE_NO_SANITIZE})

# Re-export the modules' include paths and definitions so that our code sees
# the same configuration without compiling the modules again.
target_include_directories(juce_base SYSTEM INTERFACE $<TARGET_PROPERTY:juce_base,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_base INTERFACE $<TARGET_PROPERTY:juce_base,COMPILE_DEFINITIONS>)
