# Builds one floor check; a check meant to fail must fail on its floor's
# #error, not for some other reason.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(REFUSAL STREQUAL "")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} should compile:\n${out}")
  endif()
elseif(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled; the floors should refuse it")
elseif(NOT out MATCHES "#error \"${REFUSAL}")
  message(FATAL_ERROR "${TARGET} failed, but not on its floor's refusal:\n${out}")
endif()
