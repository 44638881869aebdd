# Compiles each fixture table alone and compares its bytes with the layout the readers expect.
# Run as: cmake -DRESCOMP=<qm_rescomp> -DDIR=<this folder> -DOUT=<scratch folder> -P check.cmake
set(cases
  "Msgs|2c01420064004120e900"
  "Ids|02000000640000007800000003140000041700004e65774f70656e"
  "Menu|052646696c6500000000fe04264e657764000000012d00000000ff05264564697400000000"
  "Tips|4669727374207469702331320d0a5365636f6e6420e90d0a"
  "Keys|044b0000044b5700035f0000000000005802000058020000")
file(MAKE_DIRECTORY "${OUT}")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  execute_process(COMMAND "${RESCOMP}" --raw "${DIR}/manifest.txt" "${name}" "${OUT}/${name}.bin"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qm_rescomp failed on ${name}")
  endif()
  file(READ "${OUT}/${name}.bin" got HEX)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "${name}: got ${got}, expected ${expected}")
  endif()
endforeach()
# A text that Windows-1252 cannot hold stops the build.
execute_process(COMMAND "${RESCOMP}" "${DIR}/bad_manifest.txt" "${OUT}/bad.cpp" RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "qm_rescomp accepted a text outside Windows-1252")
endif()
message(STATUS "resource layouts as expected")
