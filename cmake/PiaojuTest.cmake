include(GoogleTest)

# piaoju_add_test(NAME SOURCES ... LIBS ...)
# Every test program links GoogleTest and the shared test support, runs on Qt's offscreen
# platform and registers each of its tests with ctest.
function(piaoju_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE piaoju_test_support ${ARG_LIBS} GTest::gtest)
    piaoju_warnings(${name})
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST)
endfunction()
