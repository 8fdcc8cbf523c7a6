# Reads the symbols of the tool executable TOOL with NM and fails when the C++ exception machinery
# is linked in: the throw, the exception's allocation, the C++ personality routine and the
# terminate handler's name demangler. (The unwinder itself stays: the C library's own cleanup
# handlers use it.) Run as: cmake -DNM=<nm> -DTOOL=<file> -P check_runtime.cmake
execute_process(COMMAND ${NM} ${TOOL} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${TOOL}")
endif()
if(NOT symbols MATCHES " T main\n")
  message(FATAL_ERROR "no symbols read from ${TOOL}")
endif()
foreach(symbol __cxa_throw __cxa_allocate_exception __gxx_personality_v0 __cxa_demangle)
  if(symbols MATCHES " ${symbol}\n")
    message(FATAL_ERROR "${TOOL} links ${symbol}")
  endif()
endforeach()
