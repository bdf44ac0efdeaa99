cmake_minimum_required(VERSION 3.20)
# Runs the program's main job twice on the virtual clock for FRAMES frames,
# dumping its sound, and checks the WAV: the two runs byte-identical, whole
# blanks of 960 frames after the 44-byte header, silence through start-up
# (the first second at least), sound in the last second (the sample disc's
# music and footsteps), and its SHA-256 equal to the golden one in
# ${GOLDEN}/sound.sha256. With -DUPDATE=1 the golden checksum is rewritten
# instead.
foreach(run a b)
  execute_process(COMMAND ${XN} --virtual-clock --frames ${FRAMES} --dump-sound ${OUT}-${run}.wav
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${result}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}-a.wav ${OUT}-b.wav RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "two runs dumped different sound")
endif()
set(second 192000) # bytes of one second of 48 kHz 16-bit stereo
file(SIZE ${OUT}-a.wav size)
math(EXPR least "44 + ${FRAMES} * 960 * 4")
math(EXPR partial "(${size} - 44) % (960 * 4)")
if(size LESS least OR NOT partial EQUAL 0)
  message(FATAL_ERROR "the WAV has ${size} bytes, not whole blanks of at least ${least}")
endif()
file(READ ${OUT}-a.wav start OFFSET 44 LIMIT ${second} HEX)
if(NOT start MATCHES "^0*$")
  message(FATAL_ERROR "the first second is not silent")
endif()
math(EXPR last "${size} - ${second}")
file(READ ${OUT}-a.wav end OFFSET ${last} HEX)
if(end MATCHES "^0*$")
  message(FATAL_ERROR "the last second is silent")
endif()
file(SHA256 ${OUT}-a.wav sum)
if(UPDATE)
  file(WRITE ${GOLDEN}/sound.sha256 "${sum}\n")
  return()
endif()
file(STRINGS ${GOLDEN}/sound.sha256 golden LIMIT_COUNT 1)
if(NOT sum STREQUAL golden)
  message(FATAL_ERROR "the sound's SHA-256 ${sum} differs from the golden ${golden} (${OUT}-a.wav)")
endif()
