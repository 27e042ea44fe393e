# libinkcount.so, made of all the layers; libinkcount_gdi.so, the metafile player; and what `cmake --install` lays down.
include(CMakePackageConfigHelpers)

# inkcount_library(<name> <export map> <source>...)
function(inkcount_library name map)
  add_library(${name} SHARED ${ARGN})
  add_library(inkcount::${name} ALIAS ${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}
                                     PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_options(${name} PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/${map})
  # Every symbol is bound when the library is loaded, not on its first call in the middle of a page, and the table of
  # them is then made read-only.
  target_link_options(${name} PRIVATE LINKER:-z,relro,-z,now)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/${map}
    INSTALL_RPATH $ORIGIN)
  install(TARGETS ${name} EXPORT inkcount)

  # Relative to the file itself, so that `cmake --install --prefix` may choose the place.
  file(RELATIVE_PATH pc_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  configure_file(cmake/${name}.pc.in ${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

file(GLOB gdi_sources CONFIGURE_DEPENDS platform/gdi/*.cpp)
inkcount_library(inkcount_gdi platform/gdi/exports.map ${gdi_sources})
target_link_libraries(inkcount_gdi PRIVATE PkgConfig::Cairo Fontconfig::Fontconfig Freetype::Freetype)
if(INKCOUNT_SANITIZE MATCHES fuzzer)
  target_compile_definitions(inkcount_gdi PRIVATE FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()
target_link_libraries(inkcount_host PUBLIC inkcount_gdi)

inkcount_library(inkcount host/exports.map include/inkcount/inkcount.h)
target_link_libraries(inkcount PRIVATE inkcount_host)
# A host of metafiles links inkcount_gdi and counts them with inkcount, so the installed package brings the one with the
# other. Not in this tree, where inkcount itself is linked with inkcount_gdi.
target_link_libraries(inkcount_gdi INTERFACE $<INSTALL_INTERFACE:inkcount::inkcount>)
# The library is the whole RIP, with the parts that this host never calls.
get_property(layers GLOBAL PROPERTY INKCOUNT_LAYERS)
list(JOIN layers , layers)
set_target_properties(inkcount PROPERTIES LINKER_LANGUAGE CXX LINK_LIBRARY_OVERRIDE WHOLE_ARCHIVE,${layers})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/inkcount)
install(DIRECTORY include/inkcount TYPE INCLUDE)
install(EXPORT inkcount NAMESPACE inkcount:: FILE inkcountConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(inkcountConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/inkcountConfigVersion.cmake DESTINATION ${package_dir})
