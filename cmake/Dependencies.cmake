# scripts/packages.txt names the Debian packages that hold these.
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(Cairo REQUIRED IMPORTED_TARGET cairo)
find_package(TIFF 4.5 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)  # For table generators alone; the library does not link it.

find_path(DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_library(DEFLATE_LIBRARY deflate REQUIRED)
add_library(Deflate::Deflate INTERFACE IMPORTED)
target_include_directories(Deflate::Deflate INTERFACE ${DEFLATE_INCLUDE_DIR})
target_link_libraries(Deflate::Deflate INTERFACE ${DEFLATE_LIBRARY})

find_path(JXR_INCLUDE_DIR JXRGlue.h PATH_SUFFIXES jxrlib REQUIRED)
find_library(JXR_GLUE_LIBRARY jxrglue REQUIRED)
find_library(JXR_LIBRARY jpegxr REQUIRED)
add_library(JXR::JXR INTERFACE IMPORTED)
target_include_directories(JXR::JXR INTERFACE ${JXR_INCLUDE_DIR})
target_link_libraries(JXR::JXR INTERFACE ${JXR_GLUE_LIBRARY} ${JXR_LIBRARY})
