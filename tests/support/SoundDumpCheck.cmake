# Runs the program twice on the virtual clock for FRAMES frames, dumping its
# sound: each WAV must hold 960 silent frames for every blank after its
# 44-byte header (the frames' blanks and the few start-up waits for), and
# the two runs must be byte-identical.
foreach(run a b)
  execute_process(COMMAND ${XN} --virtual-clock --frames ${FRAMES} --dump-sound ${OUT}-${run}.wav
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${result}")
  endif()
endforeach()
file(SIZE ${OUT}-a.wav size)
math(EXPR least "44 + ${FRAMES} * 960 * 4")
math(EXPR partial "(${size} - 44) % (960 * 4)")
if(size LESS least OR NOT partial EQUAL 0)
  message(FATAL_ERROR "the WAV has ${size} bytes, not whole blanks of at least ${least}")
endif()
file(READ ${OUT}-a.wav data OFFSET 44 HEX)
if(NOT data MATCHES "^0*$")
  message(FATAL_ERROR "the sound is not silent")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}-a.wav ${OUT}-b.wav RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "two runs dumped different sound")
endif()
