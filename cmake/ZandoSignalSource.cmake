# rivak_signal_objects: the driver's signal generator and signal scene (with the board-file reader
# the scene is parsed with), compiled once for the programs that use them without the driver —
# their unit tests and bench_signal_source —, since librivak does not export them. Their sources
# and headers are found in the driver's source tree the way platform/rivak finds its own: by glob.
include_guard(GLOBAL)

set(ZANDO_RIVAK_DIR ${CMAKE_SOURCE_DIR}/platform/rivak)
file(GLOB_RECURSE ZANDO_SIGNAL_SOURCES CONFIGURE_DEPENDS
     ${ZANDO_RIVAK_DIR}/src/signal_scene*.cpp
     ${ZANDO_RIVAK_DIR}/src/signal_source*.cpp
     ${ZANDO_RIVAK_DIR}/src/signal_table*.cpp
     ${ZANDO_RIVAK_DIR}/src/ini_file.cpp
     ${ZANDO_RIVAK_DIR}/src/section_reader.cpp)
file(GLOB_RECURSE ZANDO_RIVAK_HEADERS CONFIGURE_DEPENDS ${ZANDO_RIVAK_DIR}/src/*.h)
set(ZANDO_RIVAK_HEADER_DIRS ${ZANDO_RIVAK_DIR}/src)
foreach(header ${ZANDO_RIVAK_HEADERS})
  get_filename_component(dir ${header} DIRECTORY)
  list(APPEND ZANDO_RIVAK_HEADER_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES ZANDO_RIVAK_HEADER_DIRS)

add_library(rivak_signal_objects OBJECT ${ZANDO_SIGNAL_SOURCES})
target_include_directories(rivak_signal_objects PUBLIC ${ZANDO_RIVAK_HEADER_DIRS}
                                                       ${ZANDO_RIVAK_DIR}/include
                                                       ${ZANDO_RIVAK_DIR}/internal
                                                       ${ZANDO_TERVIO_HEADERS}
                                                       ${CMAKE_SOURCE_DIR}/platform/port/include)
# The board-file reader opens its file through zport (only a regular file is read).
target_link_libraries(rivak_signal_objects PUBLIC zport)
