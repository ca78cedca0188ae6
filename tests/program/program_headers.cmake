# cmake -DPROGRAM_DIR=<program folder> -DBUILD_DIR=<build tree> -P program_headers.cmake: fails
# when two headers of the program share an include guard (one of them would vanish from every unit
# that includes both), then builds the target program_headers, the unit that includes every header
# of the program together (tests/program/CMakeLists.txt), and fails when it does not compile.
cmake_minimum_required(VERSION 3.20)

if(NOT IS_DIRECTORY "${PROGRAM_DIR}/core" OR NOT IS_DIRECTORY "${BUILD_DIR}")
  message(FATAL_ERROR "program_headers.cmake: PROGRAM_DIR must name the program's folder, BUILD_DIR the build tree")
endif()

file(GLOB_RECURSE headers "${PROGRAM_DIR}/core/*.h" "${PROGRAM_DIR}/ui/*.h")
list(SORT headers)
set(faults "")
foreach(header IN LISTS headers)
  file(STRINGS "${header}" guard REGEX "^#ifndef [A-Za-z0-9_]+$" LIMIT_COUNT 1)
  if(NOT guard)
    list(APPEND faults "${header}: no include guard")
    continue()
  endif()
  string(REGEX REPLACE "^#ifndef " "" guard "${guard}")
  if(DEFINED header_of_${guard})
    list(APPEND faults "${header} and ${header_of_${guard}} share the include guard ${guard}")
  endif()
  set(header_of_${guard} "${header}")
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target program_headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program's headers do not compile together (above)")
endif()
list(LENGTH headers count)
message(STATUS "${count} headers, each with a guard of its own, compile together")
