# Run by CTest after test discovery. Tests run side by side on one virtual
# display, whose clipboard they share: the few that put text on it and read
# it back take turns.
set(kv_clipboard_tests
    "AboutComponentTest.PortListAndAppInfoShowWhatTheProgramSees"
    "KVControllerDebuggerComponentTest.OptionsMenuClearsCopiesAndSavesTheLog"
    "AlertLogListBoxTest.CopyJoinsTheLinesWithCrLfAndClearEmptiesTheList"
    "CommunicationLogTest.SavedAndCopiedTextJoinsEntriesWithCrLf")

foreach(kv_test IN LISTS tests_ui_host_TESTS tests_play_TESTS)
    list(FIND kv_clipboard_tests "${kv_test}" kv_index)
    if(kv_index GREATER -1)
        set_tests_properties("${kv_test}" PROPERTIES RESOURCE_LOCK x_display_clipboard)
    endif()
endforeach()
