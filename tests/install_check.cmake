# Installs the build into a scratch prefix and checks the layout an installed program and the
# desktop expect: the program, its data and help, the desktop entry, icons and MIME package.
file(REMOVE_RECURSE "${PREFIX}")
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
if(NOT list MATCHES "text/rtf=quillmar.desktop;")
  message(FATAL_ERROR "rtf not associated:\n${list}")
endif()
execute_process(COMMAND desktop-file-validate "${home}/data/applications/quillmar.desktop" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate refused the user's entry")
endif()
