# Run by CTest after test discovery. Every other test takes its locks in its
# own data root; these take the machine-wide lock itself, so they take turns.
foreach(kv_test IN LISTS tests_app_TESTS)
    if(kv_test MATCHES "^AppInstanceLock\\.")
        set_tests_properties("${kv_test}" PROPERTIES RESOURCE_LOCK korvelline_machine_lock)
    endif()
endforeach()
