cmake_minimum_required(VERSION 3.20)
# Hostile input beside the disc, each run short and headless on the virtual
# clock, its output in OUT. Every case ends with a clear message and its own
# exit code, never a hang or a crash:
#   cardstate   a memory card whose state file is a link to an endless
#               device: refused at start-up (exit 2), the link left as it was
#   setkept     console "set" of an object's class (front end) and of every
#               actor's level (the sample mission): refused on the console,
#               and the run goes on to its normal end (exit 0)
#   soundfull   the sound dumped to a device that is always full: said at
#               the end, exit 2
#   padscript   a directory given as the pads' script: named as such, exit 2
#   frames      frames dumped into a directory that does not exist yet: it is
#               made and every frame written (exit 0); a frame that cannot be
#               written (its name taken by a directory) is said and the run
#               ends with exit 2, not 0
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run name)
  execute_process(COMMAND ${XN} --virtual-clock ${ARGN} OUTPUT_VARIABLE log ERROR_VARIABLE log
                  RESULT_VARIABLE result TIMEOUT 120)
  file(WRITE ${OUT}/${name}.txt "${log}")
  set(log "${log}" PARENT_SCOPE)
  set(result "${result}" PARENT_SCOPE)
endfunction()

# The run ended with the exit code and its output holds the lines given.
function(expect name code)
  if(NOT "${result}" STREQUAL "${code}")
    message(FATAL_ERROR "${name}: the run exited with ${result}, not ${code}; see ${OUT}/${name}.txt")
  endif()
  foreach(want IN LISTS ARGN)
    string(FIND "${log}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: \"${want}\" is not in the output; see ${OUT}/${name}.txt")
    endif()
  endforeach()
endfunction()

if(CASE STREQUAL "cardstate")
  file(MAKE_DIRECTORY ${OUT}/card)
  file(CREATE_LINK /dev/zero ${OUT}/card/state SYMBOLIC)
  run(cardstate --frames 10 --card-dir ${OUT}/card)
  expect(cardstate 2
         "Can't use the memory-card directory ${OUT}/card: its state file ${OUT}/card/state is not a regular file")
  if(NOT IS_SYMLINK ${OUT}/card/state)
    message(FATAL_ERROR "the card's state file was replaced")
  endif()
elseif(CASE STREQUAL "setkept")
  run(class --frames 5 --command "3:set Object Class None")
  expect(class 0 "Can't set Object Class: the engine keeps it for itself" "Exiting.")
  run(level --frames 5 --command "3:set Actor XLevel None" map=SampleMission)
  expect(level 0 "Can't set Actor XLevel: the engine keeps it for itself" "Exiting.")
elseif(CASE STREQUAL "soundfull")
  run(soundfull --frames 5 --dump-sound /dev/full)
  expect(soundfull 2 "Can't write the sound to /dev/full")
elseif(CASE STREQUAL "padscript")
  run(padscript --frames 5 --pad-script ${OUT})
  expect(padscript 2 "${OUT}: the script is a directory, not a file")
elseif(CASE STREQUAL "frames")
  run(made --frames 3 --dump-frames ${OUT}/new/frames)
  expect(made 0 "Exiting.")
  foreach(n 1 2 3)
    if(NOT EXISTS ${OUT}/new/frames/frame-00000${n}.png)
      message(FATAL_ERROR "frame ${n} was not written")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${OUT}/taken/frame-000002.png)
  run(taken --frames 3 --dump-frames ${OUT}/taken)
  expect(taken 2 "Can't write the frame ${OUT}/taken/frame-000002.png")
else()
  message(FATAL_ERROR "no case ${CASE}")
endif()
