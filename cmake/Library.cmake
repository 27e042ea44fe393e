# libinkcount.so, made of all the layers, and what `cmake --install` lays down.
include(CMakePackageConfigHelpers)

add_library(inkcount SHARED host/exports.cpp)
add_library(inkcount::inkcount ALIAS inkcount)
target_link_libraries(inkcount PRIVATE inkcount_host)
target_include_directories(inkcount PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_options(inkcount PRIVATE LINKER:--version-script=${PROJECT_SOURCE_DIR}/host/exports.map)
set_target_properties(inkcount PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/exports.map
  INSTALL_RPATH $ORIGIN)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/inkcount)
install(TARGETS inkcount EXPORT inkcount)
install(DIRECTORY include/inkcount TYPE INCLUDE)
install(EXPORT inkcount NAMESPACE inkcount:: FILE inkcountConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(inkcountConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/inkcountConfigVersion.cmake DESTINATION ${package_dir})

# Relative to the file itself, so that `cmake --install --prefix` may choose the place.
file(RELATIVE_PATH pc_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/inkcount.pc.in inkcount.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/inkcount.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
