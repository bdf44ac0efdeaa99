cmake_minimum_required(VERSION 3.20)
# The front end reopened on the custom missions menu by three level changes
# in a row: every build of its pages makes a split-screen set-up that
# nothing frees, and the restart's fresh heap takes it back, so the free
# memory of the heap report (the thirtieth frame after each restart) never
# shrinks from one restart to the next.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${XN} --virtual-clock --frames 230 --card-dir ${OUT}/card
                        --command "2:start menu?page=CustomMission" --command "70:start menu?page=CustomMission"
                        --command "140:start menu?page=CustomMission"
                OUTPUT_FILE ${OUT}/raw.txt ERROR_FILE ${OUT}/raw.txt RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the run exited with ${result}")
endif()
file(STRINGS ${OUT}/raw.txt lines REGEX "^total free mem: [0-9]+$")
list(LENGTH lines count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "${count} heap reports, not one per restart (3)")
endif()
set(last 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^total free mem: " "" free "${line}")
  if(free LESS last)
    message(FATAL_ERROR "the free memory shrank over a restart: ${lines}")
  endif()
  set(last ${free})
endforeach()
