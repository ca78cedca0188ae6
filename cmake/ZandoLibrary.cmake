# zando_shared_library(<name> SOURCES ...):
# a shared library that exports only what it marks with default visibility and binds its own
# symbols to itself, so that several libraries with the same export names can live in one process.
function(zando_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
  if(ZANDO_SANITIZE)
    # Sanitizer runtimes are linked into the executable; shared objects leave them undefined.
    target_link_options(${name} PRIVATE -Wl,--allow-shlib-undefined -Wl,-z,undefs)
  endif()
endfunction()
