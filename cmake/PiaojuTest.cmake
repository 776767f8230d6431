include(GoogleTest)

# piaoju_add_test(NAME [MAIN gui|core|none] [LOCK resource] SOURCES ... LIBS ...)
# Every test program links GoogleTest and the shared test support and registers each of its
# tests with ctest. MAIN says what runs the tests: a QApplication on the offscreen platform
# (gui, the default), a QCoreApplication (core), or GoogleTest's own main without any Qt
# application (none). LOCK names a resource the program's tests share with others of that
# lock (a print scheduler): ctest never runs two of them at once.
function(piaoju_add_test name)
    cmake_parse_arguments(ARG "" "MAIN;LOCK" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN gui)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE piaoju_test_support ${ARG_LIBS} GTest::gtest)
    if(ARG_MAIN STREQUAL "gui")
        target_link_libraries(${name} PRIVATE piaoju_test_main_gui piaoju_platform_ui)
    elseif(ARG_MAIN STREQUAL "core")
        target_link_libraries(${name} PRIVATE piaoju_test_main_core)
    elseif(ARG_MAIN STREQUAL "none")
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    else()
        message(FATAL_ERROR "piaoju_add_test(${name}): MAIN must be gui, core or none")
    endif()
    piaoju_warnings(${name})
    set(lock)
    if(ARG_LOCK)
        set(lock RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST)
endfunction()
