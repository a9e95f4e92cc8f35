# Builds the template archives a second time from scratch and compares them, byte for byte, with
# the archives of the build tree (and the generated table source with its rebuilt twin).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -DJAVAC=${JAVAC} -DPYTHON=${PYTHON} -DSOURCE_DIR=${SOURCE_DIR}
                        -DOUT_DIR=${WORK_DIR} -DCPP_FILE=${WORK_DIR}/bin_resources_data.cpp -P ${BUILD_SCRIPT}
  COMMAND_ERROR_IS_FATAL ANY)
foreach(jar vorn.jar ebook.jar javabook.jar tarnbook.jar)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT_DIR}/${jar} ${WORK_DIR}/${jar}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "a second build of ${jar} gave other bytes")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT_DIR}/../bin_resources_data.cpp
                        ${WORK_DIR}/bin_resources_data.cpp RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "a second build of the resource table gave other bytes")
endif()
