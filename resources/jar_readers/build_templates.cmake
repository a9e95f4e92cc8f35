# Compiles the reader programs and packs the four template archives.
#   cmake -DJAVAC=... -DPYTHON=... -DSOURCE_DIR=<resources/jar_readers> -DOUT_DIR=... -DCPP_FILE=...
#         -P build_templates.cmake
# The class-library stub (stub/) is compiled first and is the only boot class path of the readers,
# so nothing outside the phone profile compiles. Classes are version 51 (-target 7).
foreach(var JAVAC PYTHON SOURCE_DIR OUT_DIR CPP_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_templates.cmake: ${var} is not set")
  endif()
endforeach()

set(flags -source 7 -target 7 -Xlint:-options -encoding UTF-8)
file(REMOVE_RECURSE ${OUT_DIR}/stub ${OUT_DIR}/classes)
file(MAKE_DIRECTORY ${OUT_DIR}/stub ${OUT_DIR}/classes)

file(GLOB_RECURSE stub_sources ${SOURCE_DIR}/stub/*.java)
list(SORT stub_sources)
execute_process(COMMAND ${JAVAC} ${flags} -bootclasspath ${OUT_DIR}/stub -d ${OUT_DIR}/stub ${stub_sources}
  COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE reader_sources ${SOURCE_DIR}/src/*.java)
list(SORT reader_sources)
execute_process(COMMAND ${JAVAC} ${flags} -bootclasspath ${OUT_DIR}/stub -extdirs "" -d ${OUT_DIR}/classes
  ${reader_sources}
  COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/make_templates.py ${OUT_DIR}/classes ${OUT_DIR} ${CPP_FILE}
  COMMAND_ERROR_IS_FATAL ANY)
