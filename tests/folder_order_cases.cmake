# cmake -P folder_order_cases.cmake: folder_order.cmake on small trees (folder_order_cases/) that
# break the order in each way it knows, and keep it in each way it allows: each must fail, naming
# exactly its faults.
cmake_minimum_required(VERSION 3.20)
get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)

# expect_faults(<tree> <fault regex> ...): the check fails on folder_order_cases/<tree> and
# names each fault, and no other.
function(expect_faults tree)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DTREE=${tree} -DROOT=${here}/folder_order_cases/${tree}
                          -P ${here}/folder_order.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(APPEND out "${err}")
  if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a ${tree} tree that breaks the order:\n${out}")
  endif()
  foreach(fault IN LISTS ARGN)
    if(NOT out MATCHES "${fault}")
      message(FATAL_ERROR "the check did not name ${fault}:\n${out}")
    endif()
  endforeach()
  string(REGEX MATCHALL "\n +(core|ui|src|extra|port|quosset|rivak|tervio)/[^\n]+" named "${out}")
  list(LENGTH named count)
  list(LENGTH ARGN expected)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "the check named ${count} faults in ${tree}, not ${expected} (an allowed include taken for a fault?):\n${out}")
  endif()
endfunction()

expect_faults(program
    "core/base/Low.h \\(base\\) includes \"text/High.h\" \\(core/text\\)"
    "core/base/Low.h includes the window header \"forms/Window.h\""
    "core/extra/Stray.h: its folder has no place"
    "ui/text/Tr.cpp \\(text\\) includes \"ui_Window.h\" \\(ui/forms\\)")
expect_faults(rivak
    "src/base/bus.h \\(base\\) includes \"board/board.h\" \\(src/board\\)"
    "src/loose.h: its folder has no place")
expect_faults(platform
    "rivak/src/board.cpp \\(rivak\\) includes \"tervio/api.h\" \\(tervio\\)"
    "extra/stray.h: its library has no place")
