# Installs the build into a scratch prefix and checks the layout an installed program and the
# desktop expect: the program, its data and help, the desktop entry, icons and MIME package.
# With SOURCE given, a scratch tree is configured the way ./run.sh configures it (its configure
# options and build targets read from run.sh itself) and asked, without building, whether building
# those targets also builds everything the install step runs; the install itself then uses BUILD.
file(REMOVE_RECURSE "${PREFIX}")
if(SOURCE)
  file(STRINGS "${SOURCE}/run.sh" lines)
  set(configure "")
  set(targets "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^cmake -S \\. -B [^ ]+ (.*)$")
      string(REGEX REPLACE " *>.*$" "" configure "${CMAKE_MATCH_1}")
      separate_arguments(configure UNIX_COMMAND "${configure}")
    elseif(line MATCHES "^cmake --build ([^ ]+) --target (.*)$")
      separate_arguments(targets UNIX_COMMAND "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(NOT configure OR NOT targets)
    message(FATAL_ERROR "run.sh has no configure or build line this check understands")
  endif()
  set(tree "${PREFIX}-tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${tree}" ${configure}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring as run.sh does failed")
  endif()
  find_program(ninja ninja REQUIRED)
  execute_process(COMMAND "${ninja}" -C "${tree}" -t commands ${targets}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE plan)
  file(REMOVE_RECURSE "${tree}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "planning the build as run.sh does failed")
  endif()
  if(NOT plan MATCHES "-o tools/desktop_files/qm_desktop_files ")
    message(FATAL_ERROR "building as run.sh does leaves out the desktop-files tool that the install step runs")
  endif()
endif()
# The README's install command on that tree.
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
foreach(f bin/quillmar share/quillmar/data/Codings.qcc share/quillmar/data/Quillmar.qsn
          share/quillmar/data/SpellCheck/en_US.qsc share/quillmar/data/SpellCheck/Bin/hunspell_driver.so
          share/quillmar/help/index.htm share/applications/quillmar.desktop share/mime/packages/quillmar.xml
          share/icons/hicolor/scalable/apps/quillmar.svg
          share/icons/hicolor/scalable/mimetypes/application-x-quillmar-encrypted.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/quillmar.desktop" entry)
if(NOT entry MATCHES "Exec=${PREFIX}/bin/quillmar %F")
  message(FATAL_ERROR "the installed entry does not start the installed program:\n${entry}")
endif()
# The system's MIME database names .rtf application/rtf and keeps text/rtf as its alias: both.
if(NOT entry MATCHES "MimeType=[^\n]*application/rtf;" OR NOT entry MATCHES "MimeType=[^\n]*text/rtf;")
  message(FATAL_ERROR "the installed entry does not name RTF by its type and its alias:\n${entry}")
endif()
# The install compiles the MIME package, so the desktop's own look-up knows the program's kinds
# straight away: asked as a user's desktop asks it, with only the prefix and the system's database.
file(WRITE "${PREFIX}/probe.cod" "not plain text to the desktop\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_CURRENT_DESKTOP --unset=DESKTOP_SESSION
                        "XDG_DATA_HOME=${PREFIX}/no-user-data" "XDG_DATA_DIRS=${PREFIX}/share:/usr/share"
                        xdg-mime query filetype "${PREFIX}/probe.cod"
                RESULT_VARIABLE rc OUTPUT_VARIABLE kind OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT kind STREQUAL "application/x-quillmar-encrypted")
  message(FATAL_ERROR "after the install an encrypted document is '${kind}' to xdg-mime (exit ${rc})")
endif()
if(NOT EXISTS "${PREFIX}/share/applications/mimeinfo.cache")
  message(FATAL_ERROR "the install did not update the desktop entries' cache")
endif()
execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/quillmar.desktop" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused the installed entry")
endif()
# The installed program, started from the prefix with the association switch, registers the kinds
# for this user only, and copies the icons it finds among its installed data.
set(home "${PREFIX}/home")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "XDG_DATA_HOME=${home}/data" "XDG_CONFIG_HOME=${home}/config"
                        QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "${PREFIX}/bin/quillmar" -Associate rtf
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
foreach(f data/applications/quillmar.desktop data/mime/packages/quillmar.xml
          data/icons/hicolor/scalable/mimetypes/application-x-quillmar-format-palette.svg)
  if(NOT EXISTS "${home}/${f}")
    message(FATAL_ERROR "the installed program did not write ${f} (exit ${rc})")
  endif()
endforeach()
file(READ "${home}/config/mimeapps.list" list)
if(NOT list MATCHES "text/rtf=quillmar.desktop;" OR NOT list MATCHES "application/rtf=quillmar.desktop;")
  message(FATAL_ERROR "rtf not associated:\n${list}")
endif()
execute_process(COMMAND desktop-file-validate "${home}/data/applications/quillmar.desktop" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused the user's entry")
endif()
