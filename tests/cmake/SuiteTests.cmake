# cmake -D EXECUTABLE=... -D WORKING_DIR=... -D OUTPUT=... [-D SEPARATE=Suite,...] -P SuiteTests.cmake
# Lists a GoogleTest binary's tests and writes OUTPUT, a CTest file with one test per suite: the
# suite's tests run together in one process, which starts the binary (and, for the GL tests, loads
# the driver) once per suite instead of once per test. The tests of the SEPARATE suites, each of
# them long, are CTest tests of their own, so that a parallel run can spread them.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "," ";" separate "${SEPARATE}")

set(script "")
function(add_gtest name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
    " ENVIRONMENT SDL_VIDEODRIVER=offscreen)\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# Suites are the lines that start in the first column ("Suite." or "Prefix/Suite.", maybe
# followed by a comment); their tests follow, indented. Parameter values in the comments may
# hold anything, semicolons too, which would split CMake's list.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST separate)
      add_gtest("${suite}" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND suite IN_LIST separate)
    add_gtest("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
