# inkcount_test_fonts(<variable>)
#
# Writes a Fontconfig configuration for the tests into the build tree and sets <variable> to its path. It names the
# fonts of the font packages in scripts/packages.txt and no others, with Fontconfig's standard rules and those of the
# same packages. Metafile text is drawn with the fonts that Fontconfig finds, so on a machine with more of them a face
# would be substituted by another, and the tests would compare other pixels. The library itself keeps the machine's
# configuration: its users expect their own fonts.
#
# Sets <variable> to "" where dpkg cannot say which files the packages hold; the tests then see the machine's fonts.
function(inkcount_test_fonts variable)
  set(${variable} "" PARENT_SCOPE)
  set(list ${PROJECT_SOURCE_DIR}/scripts/packages.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} packages REGEX "^fonts-")
  list(TRANSFORM packages REPLACE "[ \t#].*" "")
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG_QUERY)
    message(WARNING "Without dpkg-query, the tests see the machine's fonts, not just those of ${packages}")
    return()
  endif()

  # Fontconfig's standard rules are those that its Debian package links into conf.d.
  execute_process(COMMAND ${DPKG_QUERY} -L fontconfig-config ${packages} OUTPUT_VARIABLE files ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REGEX REPLACE "\n.*" "" errors "${errors}")
    message(WARNING "The tests' fonts are incomplete: ${errors}")
  endif()
  string(REPLACE "\n" ";" files "${files}")

  set(fonts "")
  set(dirs "")
  set(rules "")
  foreach(file IN LISTS files)
    if(file MATCHES "\\.(ttf|ttc|otf|otc|pfa|pfb|t1)$")
      list(APPEND fonts ${file})
      get_filename_component(dir ${file} DIRECTORY)
      list(APPEND dirs ${dir})
    elseif(file MATCHES "^/etc/fonts/conf\\.d/.*\\.conf$" AND NOT file MATCHES "/5[01]-(user|local)\\.conf$")
      # Those two would read the user's and the machine's own additions.
      list(APPEND rules ${file})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  list(SORT rules)  # In the order of their names, as Fontconfig reads conf.d.

  # Other packages may put fonts into the same folders.
  set(body "")
  foreach(dir IN LISTS dirs)
    string(APPEND body "  <dir>${dir}</dir>\n")
  endforeach()
  string(APPEND body "  <selectfont>\n    <acceptfont>\n")
  foreach(font IN LISTS fonts)
    string(APPEND body "      <glob>${font}</glob>\n")
  endforeach()
  string(APPEND body "    </acceptfont>\n    <rejectfont><glob>*</glob></rejectfont>\n  </selectfont>\n")
  foreach(rule IN LISTS rules)
    string(APPEND body "  <include ignore_missing=\"yes\">${rule}</include>\n")
  endforeach()
  set(conf ${CMAKE_CURRENT_BINARY_DIR}/fonts.conf)
  file(CONFIGURE OUTPUT ${conf} @ONLY CONTENT [=[<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- Written by CMake: the fonts that the tests see. -->
<fontconfig>
@body@  <cachedir>@CMAKE_CURRENT_BINARY_DIR@/fontconfig</cachedir>
</fontconfig>
]=])
  set(${variable} ${conf} PARENT_SCOPE)
endfunction()
