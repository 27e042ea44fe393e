# inkcount_generate(<name> LAYER <layer> SOURCES <file>... [ARGS <argument>...] [DEPENDS <file>...])
#
# Builds the generator <name> from SOURCES, runs `<name> OUTPUT ARGS...` and compiles OUTPUT, a C++ source, into the
# layer. The layer declares the tables in a header of its own, which the generated source includes.
function(inkcount_generate name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LAYER" "SOURCES;ARGS;DEPENDS")
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Generators run in every clean build, so they are fast whatever kind of build it is.
  target_compile_options(${name} PRIVATE -O2 -fno-sanitize=all)
  target_link_options(${name} PRIVATE -fno-sanitize=all)

  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_output.cpp)
  add_custom_command(OUTPUT ${output} COMMAND ${name} ${output} ${ARG_ARGS} DEPENDS ${name} ${ARG_DEPENDS} VERBATIM)
  add_library(${name}_output OBJECT ${output})
  target_include_directories(${name}_output PRIVATE ${PROJECT_SOURCE_DIR})
  target_sources(inkcount_${ARG_LAYER} PRIVATE $<TARGET_OBJECTS:${name}_output>)
endfunction()
