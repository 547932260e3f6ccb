# Run by CTest after test discovery: every test of a processor enters the
# machine-wide "juceAppLock_RK4Utility" lock, so these take turns.
foreach(kv_test IN LISTS tests_device_TESTS)
    if(kv_test MATCHES "^KVProcessorTest\\.")
        set_tests_properties("${kv_test}" PROPERTIES RESOURCE_LOCK juceAppLock_RK4Utility)
    endif()
endforeach()
