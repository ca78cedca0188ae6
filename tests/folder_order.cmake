# cmake -DTREE=<program|boardlib|rivak> -DROOT=<folder> -P folder_order.cmake: fails when an
# include between two folders of a source tree runs against their order (README: where the code
# is). A file may include headers of its own folder and of the folders before it in the tree's
# order; every folder must have its place.
#   program  ROOT is the program's folder: core/ and ui/ each in the order below; a window file
#            (ui/) may include any core header, a core file no window header. A generated form
#            header (ui_Main.h) belongs to the folder of its form (Main.ui).
#   boardlib ROOT is the board library's folder: src/ in the order below.
#   rivak    ROOT is the simulated driver's folder: src/ in the order below.
#   platform ROOT is the platform's folder: its libraries in the order below, a file of one
#            library including the public (include/) or private (internal/) headers of its own
#            and of those before it.
# Headers found in neither the including file's folder nor the tree's sides (a library's public
# or private include folder, the system's) are not the tree's and are not judged.
cmake_minimum_required(VERSION 3.20)

if(TREE STREQUAL "program")
  set(FOLDER_ORDER base text board limits settings displays record forms app)
  set(SIDES core ui)
  set(SEARCH_core core)
  set(SEARCH_ui ui core)
  set(FORBIDDEN_core ui)  # a core file never includes a window header
elseif(TREE STREQUAL "boardlib")
  # base: texts and the process-wide error; access: the driver access and register banks;
  # module: the module base, the export contract and the device table; then the modules, each
  # using only those before it; context: the device context's open and the device exports.
  set(FOLDER_ORDER base access module files devices tuning gain firmware signal timing dma control context)
  set(SIDES src)
  set(SEARCH_src src)
elseif(TREE STREQUAL "rivak")
  # base: the register bus, the board's lock and clock, the bank indexes and the feeds between
  # blocks; then the board-file settings and the blocks; board: the board that assembles them;
  # driver: the entry table, handles and control interface.
  set(FOLDER_ORDER base settings signal dma devices fpga tuning decoder demod board driver)
  set(SIDES src)
  set(SEARCH_src src)
elseif(TREE STREQUAL "platform")
  # port: the platform's base (events, registry view, device list, clock, texts); quosset: the
  # shared-memory ring; rivak: the driver, which port loads by name; tervio: the access library
  # over the driver.
  set(FOLDER_ORDER port quosset rivak tervio)
else()
  message(FATAL_ERROR "folder_order.cmake: TREE must be program, boardlib, rivak or platform (got \"${TREE}\")")
endif()
list(JOIN FOLDER_ORDER " < " order_text)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The platform's libraries: a quoted include names a header of the library whose include/ or
# internal/ folder holds it (or one beside the including file, of its own library).
set(faults "")
set(checked 0)
if(TREE STREQUAL "platform")  # no SIDES: the folder loop below has nothing to do
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp")
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    string(REGEX REPLACE "/.*" "" from "${source}")
    list(FIND FOLDER_ORDER "${from}" from_rank)
    if(from_rank LESS 0)
      list(APPEND faults "${source}: its library has no place in the order (${order_text})")
      continue()
    endif()
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      foreach(library IN LISTS FOLDER_ORDER)
        if(EXISTS "${ROOT}/${library}/include/${header}" OR EXISTS "${ROOT}/${library}/internal/${header}")
          list(FIND FOLDER_ORDER "${library}" to_rank)
          if(to_rank GREATER from_rank)
            list(APPEND faults "${source} (${from}) includes \"${header}\" (${library}), which comes after it")
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

foreach(side IN LISTS SIDES)
  if(NOT IS_DIRECTORY "${ROOT}/${side}")
    message(FATAL_ERROR "folder_order.cmake: ROOT must name the ${TREE} folder (with ${side}/)")
  endif()
endforeach()

# The folder of a path relative to a side ("displays/spectrum/SpectrUnit.h": displays).
function(folder_of relative out)
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  if(folder STREQUAL relative)
    set(folder "")  # a file directly in the side's folder
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Where each form lives, for its generated header.
if(TREE STREQUAL "program")
  file(GLOB_RECURSE forms RELATIVE "${ROOT}/ui" "${ROOT}/ui/*.ui")
  foreach(form IN LISTS forms)
    get_filename_component(name "${form}" NAME_WE)
    folder_of("${form}" folder)
    set(form_folder_${name} "${folder}")
  endforeach()
endif()

foreach(side IN LISTS SIDES)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}/${side}" "${ROOT}/${side}/*.h" "${ROOT}/${side}/*.cpp")
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    folder_of("${source}" from)
    list(FIND FOLDER_ORDER "${from}" from_rank)
    if(from_rank LESS 0)
      list(APPEND faults "${side}/${source}: its folder has no place in the order (${order_text})")
      continue()
    endif()
    get_filename_component(source_dir "${ROOT}/${side}/${source}" DIRECTORY)
    file(STRINGS "${ROOT}/${side}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      # As the compiler looks: the including file's folder, a form's generated header, then the
      # side's search folders in turn.
      set(form_folder "")
      if(TREE STREQUAL "program" AND side STREQUAL "ui" AND header MATCHES "^ui_(.*)\\.h$")
        set(form "${CMAKE_MATCH_1}")  # the match is read after the condition, not inside it
        if(DEFINED form_folder_${form})
          set(form_folder "${form_folder_${form}}")
        endif()
      endif()
      set(to_side "")
      if(EXISTS "${source_dir}/${header}")
        file(RELATIVE_PATH resolved "${ROOT}/${side}" "${source_dir}/${header}")
        set(to_side ${side})
      elseif(form_folder)
        set(resolved "${form_folder}/${header}")
        set(to_side ui)
      else()
        foreach(searched IN LISTS SEARCH_${side})
          if(EXISTS "${ROOT}/${searched}/${header}")
            set(resolved "${header}")
            set(to_side ${searched})
            break()
          endif()
        endforeach()
      endif()
      if(NOT to_side)
        foreach(forbidden IN LISTS FORBIDDEN_${side})
          if(EXISTS "${ROOT}/${forbidden}/${header}")
            list(APPEND faults "${side}/${source} includes the window header \"${header}\"")
          endif()
        endforeach()
        continue()  # not the tree's (a library's or the system's)
      endif()
      if(NOT to_side STREQUAL side)
        continue()  # a window file on a core header
      endif()
      folder_of("${resolved}" to)
      list(FIND FOLDER_ORDER "${to}" to_rank)
      if(to_rank GREATER from_rank OR to_rank LESS 0)
        list(APPEND faults "${side}/${source} (${from}) includes \"${header}\" (${side}/${to}), which comes after it")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "folder_order.cmake: no source files under ${ROOT}")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the folder order of ${TREE} (${order_text}):\n  ${text}")
endif()
message(STATUS "${TREE}: ${checked} files: every include between folders follows the order ${order_text}")
