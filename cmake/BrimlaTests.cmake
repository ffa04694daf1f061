# One place registers every test with CTest: the label says what the test needs
# (unit: nothing; http: a loopback server; desktop: the X session of scripts/desktop-session.sh).
# Each test program runs in a private HOME and XDG folders (tests/support/TestMain.cpp), so no test
# touches the user's real settings or history.
find_package(GTest REQUIRED)
include(GoogleTest)

# brimla_add_test(NAME <name> LABEL unit|http|desktop SOURCES ... [LIBS ...])
function(brimla_add_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|http|desktop)$")
    message(FATAL_ERROR "brimla_add_test(${ARG_NAME}): LABEL must be unit, http or desktop")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  # Desktop tests run inside a QApplication on the session's X display, one at a time, since
  # they share the clipboard and the keyboard focus.
  if(ARG_LABEL STREQUAL "desktop")
    set(test_main brimla_testmain_desktop)
    set(serial RUN_SERIAL TRUE)
  else()
    set(test_main brimla_testmain)
    set(serial "")
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${test_main} brimla_testsupport GTest::gmock GTest::gtest
                                            brimla_warnings ${ARG_LIBS})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${ARG_LABEL} ${serial})
endfunction()
