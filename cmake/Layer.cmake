# inkcount_layer(<name> <folder> [EXCLUDE <sub-folder>] [USES <library>...])
#
# Makes the static library inkcount_<name> from every source under <folder>, on top of the layer declared before it.
function(inkcount_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "EXCLUDE" "USES")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${folder}/${ARG_EXCLUDE}/")
  endif()
  if(NOT sources)  # A layer of headers alone still needs something to archive.
    set(sources ${PROJECT_BINARY_DIR}/headers_only.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "")
  endif()

  add_library(inkcount_${name} STATIC ${sources})
  set_target_properties(inkcount_${name} PROPERTIES
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/layers
    OPTIMIZE_DEPENDENCIES ON)
  target_include_directories(inkcount_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(inkcount_${name} PUBLIC ${INKCOUNT_TOP_LAYER} PRIVATE ${ARG_USES})
  set_property(GLOBAL APPEND PROPERTY INKCOUNT_LAYERS inkcount_${name})
  set(INKCOUNT_TOP_LAYER inkcount_${name} PARENT_SCOPE)
endfunction()
