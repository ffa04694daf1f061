# One place registers every test with CTest: the label says what the test needs
# (unit: nothing; http: a loopback server; desktop: the X session of scripts/desktop-session.sh).
find_package(GTest REQUIRED)
include(GoogleTest)

# brimla_add_test(NAME <name> LABEL unit|http|desktop SOURCES ... [LIBS ...] [ENVIRONMENT ...])
function(brimla_add_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|http|desktop)$")
    message(FATAL_ERROR "brimla_add_test(${ARG_NAME}): LABEL must be unit, http or desktop")
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE brimla_testsupport GTest::gmock GTest::gtest_main
                                            brimla_warnings ${ARG_LIBS})
  # Tests never touch the user's real settings or history.
  set(test_home "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.home")
  set(env "HOME=${test_home}" "XDG_CONFIG_HOME=${test_home}/config"
          "XDG_DATA_HOME=${test_home}/data" "BRIMLA_BUILD_DIR=${CMAKE_BINARY_DIR}"
          "BRIMLA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${ARG_ENVIRONMENT})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${env}")
endfunction()
