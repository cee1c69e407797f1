# The icon the desktop file names exists at every size, each PNG exactly that
# many pixels square, and the SVG is well-formed, all vector and draws the
# same picture as the largest PNG when a desktop renders it with librsvg.
# cmake -DICON_DIR=... -DDESKTOP_FILE=... -DICON_SIZES=... -DSCRATCH_DIR=... -P checkIcons.cmake

# Cairo and librsvg anti-alias alike; a different drawing is far past this.
set(MAX_RENDER_DIFFERENCE 0.02)

file(STRINGS ${DESKTOP_FILE} icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
if(icon_name STREQUAL "")
  message(FATAL_ERROR "${DESKTOP_FILE} names no icon")
endif()

function(check_png path size)
  if(NOT EXISTS ${path})
    message(SEND_ERROR "missing: ${path}")
    return()
  endif()
  # Signature, then the IHDR chunk's length and type, then width and height.
  file(READ ${path} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 24 8 chunk)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
    message(SEND_ERROR "not a PNG: ${path}")
    return()
  endif()
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    message(SEND_ERROR "${path} is ${width}x${height}, not ${size}x${size}")
  endif()
endfunction()

foreach(size ${ICON_SIZES})
  check_png(${ICON_DIR}/hicolor/${size}x${size}/apps/${icon_name}.png ${size})
  set(largest ${size})
endforeach()

set(svg ${ICON_DIR}/hicolor/scalable/apps/${icon_name}.svg)
execute_process(COMMAND xmllint --noout ${svg} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xmllint refuses ${svg}")
endif()
file(READ ${svg} svg_text)
if(NOT svg_text MATCHES "<svg ")
  message(SEND_ERROR "${svg} has no svg element")
endif()
# Cairo falls back to an embedded bitmap for what SVG cannot say; that would
# blur when scaled.
if(svg_text MATCHES "<image")
  message(SEND_ERROR "${svg} embeds a bitmap")
endif()

file(REMOVE_RECURSE ${SCRATCH_DIR})
file(MAKE_DIRECTORY ${SCRATCH_DIR})
set(rendered ${SCRATCH_DIR}/rendered.png)
execute_process(COMMAND rsvg-convert -w ${largest} -h ${largest} -o ${rendered} ${svg}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "rsvg-convert cannot draw ${svg}")
endif()
set(png ${ICON_DIR}/hicolor/${largest}x${largest}/apps/${icon_name}.png)
# compare prints "absolute (normalised)" on stderr and exits 1 for any difference.
execute_process(COMMAND compare -metric RMSE ${rendered} ${png} null:
                ERROR_VARIABLE measured RESULT_VARIABLE status)
if(NOT measured MATCHES "\\(([0-9.e-]+)\\)")
  message(FATAL_ERROR "compare failed (${status}): ${measured}")
endif()
set(difference ${CMAKE_MATCH_1})
message(STATUS "SVG drawn by librsvg against the ${largest} px PNG: RMSE ${difference}")
if(difference GREATER MAX_RENDER_DIFFERENCE)
  message(SEND_ERROR "the SVG and the ${largest} px PNG differ: RMSE ${difference}")
endif()
