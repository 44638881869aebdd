# cmake --install <build> --prefix P: the program in P/bin, its data in P/share/quillmar (where an
# installed program looks for it), and the desktop entry, icons and MIME package where desktops
# find them.
set(QM_SHARE "share/quillmar")
# The install step runs the desktop-files tool: building the program builds it too, so that a tree
# built for the program alone (as ./run.sh builds it) installs whole.
add_dependencies(quillmar qm_desktop_files)
install(TARGETS quillmar RUNTIME DESTINATION bin)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/data/" DESTINATION "${QM_SHARE}/data" PATTERN "*.py" EXCLUDE)
install(FILES "${CMAKE_BINARY_DIR}/shell/data/Quillmar.qsn" DESTINATION "${QM_SHARE}/data")
install(TARGETS qm_spell_hunspell LIBRARY DESTINATION "${QM_SHARE}/data/SpellCheck/Bin")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/help/" DESTINATION "${QM_SHARE}/help")
install(FILES "${PROJECT_SOURCE_DIR}/resources/data/desktop/quillmar.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/data/desktop/" DESTINATION share/icons/hicolor/scalable/mimetypes
  FILES_MATCHING PATTERN "application-x-quillmar-*.svg")
install(CODE "
  set(share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share\")
  file(MAKE_DIRECTORY \"\${share}/applications\" \"\${share}/mime/packages\")
  execute_process(COMMAND \"$<TARGET_FILE:qm_desktop_files>\" \"\${share}\" \"\${CMAKE_INSTALL_PREFIX}/bin/quillmar\"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"Writing the desktop entry and MIME package failed\")
  endif()
  message(STATUS \"Installing: \${share}/applications/quillmar.desktop\")
  message(STATUS \"Installing: \${share}/mime/packages/quillmar.xml\")
  # Desktops read the compiled MIME database and the desktop entries' cache, not the packages
  # themselves: without this the program's own kinds stay unknown until something else compiles
  # them. A staged install (DESTDIR) leaves that to the package's own triggers.
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    foreach(pair mime:update-mime-database applications:update-desktop-database)
      string(REPLACE \":\" \";\" pair \"\${pair}\")
      list(GET pair 0 folder)
      list(GET pair 1 tool)
      find_program(qm_\${tool} \${tool})
      if(qm_\${tool})
        execute_process(COMMAND \"\${qm_\${tool}}\" \"\${share}/\${folder}\" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(NOT rc EQUAL 0)
          message(WARNING \"\${tool} \${share}/\${folder} failed\")
        endif()
      endif()
    endforeach()
  endif()
")
