# cmake -DPROGRAM=path -DWIDTH=w -DHEIGHT=h -DOUT=file.png -P CheckWindow.cmake
file(REMOVE ${OUT})
execute_process(COMMAND ${PROGRAM} --offscreen --frames 5 --screenshot ${OUT}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "off-screen run exited with ${status}: ${errors}")
endif()
if(NOT EXISTS ${OUT})
  message(FATAL_ERROR "no screenshot written")
endif()
# The PNG header: signature (8 bytes), IHDR length and type (8), width and height (4 + 4).
file(READ ${OUT} header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${header} 0 8 w)
string(SUBSTRING ${header} 8 8 h)
math(EXPR w "0x${w}")
math(EXPR h "0x${h}")
if(NOT w EQUAL WIDTH OR NOT h EQUAL HEIGHT)
  message(FATAL_ERROR "screenshot is ${w} x ${h}, expected ${WIDTH} x ${HEIGHT}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    --unset=SDL_VIDEODRIVER ${PROGRAM}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
string(REGEX MATCHALL "\n" lines "${errors}")
list(LENGTH lines count)
if(NOT status EQUAL 1 OR NOT count EQUAL 1 OR NOT errors MATCHES "--offscreen")
  message(FATAL_ERROR "without a display: status ${status}, stderr: ${errors}")
endif()
