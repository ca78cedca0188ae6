# cmake -P folder_order_cases.cmake: folder_order.cmake on a small tree (folder_order_cases/) that
# breaks the order in each way it knows, and keeps it in each way it allows: it must fail, naming
# exactly the four faults.
cmake_minimum_required(VERSION 3.20)
get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)
execute_process(COMMAND "${CMAKE_COMMAND}" -DPROGRAM_DIR=${here}/folder_order_cases -P ${here}/folder_order.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the order:\n${out}")
endif()
set(expected
    "core/base/Low.h \\(base\\) includes \"text/High.h\" \\(core/text\\)"
    "core/base/Low.h includes the window header \"forms/Window.h\""
    "core/extra/Stray.h: its folder has no place"
    "ui/text/Tr.cpp \\(text\\) includes \"ui_Window.h\" \\(ui/forms\\)")
foreach(fault IN LISTS expected)
  if(NOT out MATCHES "${fault}")
    message(FATAL_ERROR "the check did not name ${fault}:\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "\n +(core|ui)/[^\n]+" named "${out}")
list(LENGTH named count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "the check named ${count} faults, not 4 (an allowed include taken for a fault?):\n${out}")
endif()
