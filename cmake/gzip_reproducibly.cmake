# cmake -DINPUT=file -DOUTPUT=file.gz -P gzip_reproducibly.cmake
# gzip -9n: the output depends on the input alone, not on its name or time.
find_program(GZIP gzip REQUIRED)
execute_process(
  COMMAND ${GZIP} -9n -c
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${OUTPUT}.part
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "gzip of ${INPUT} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
