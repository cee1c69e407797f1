# Packs the game's data for the page into one file, in the order the page
# needs it: what the menu shows (MENU_FILES) first, then MENU_MUSIC, then the
# rest. The page starts the game once the first part is in and takes the
# rest as it streams in (loadData.js). Writes INDEX, a script telling the
# page where each file lies, each picture's size (a picture still on its way
# is loaded by its size alone) and how many bytes the menu waits for.
# cmake -DDATA_DIR=... "-DMENU_FILES=..." -DMENU_MUSIC=... -DMOUNT=... -DDATA=... -DINDEX=... -P packData.cmake

file(GLOB_RECURSE rest RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
list(SORT rest)
list(REMOVE_ITEM rest ${MENU_FILES} ${MENU_MUSIC})
set(order ${MENU_FILES} ${MENU_MUSIC} ${rest})

set(paths "")
set(offset 0)
set(entries "")
foreach(name ${order})
  set(path ${DATA_DIR}/${name})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "No ${name} in ${DATA_DIR}")
  endif()
  list(APPEND paths ${path})
  file(SIZE ${path} size)
  math(EXPR end "${offset} + ${size}")
  set(picture "")
  if(name MATCHES "\\.png$")
    # IHDR's width and height, big-endian, at bytes 16 to 23.
    file(READ ${path} header HEX OFFSET 16 LIMIT 8)
    string(SUBSTRING ${header} 0 8 width)
    string(SUBSTRING ${header} 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(picture ", ${width}, ${height}")
  endif()
  string(APPEND entries "  ['${MOUNT}/${name}', ${offset}, ${end}${picture}],\n")
  if(name STREQUAL MENU_MUSIC)
    set(menu_bytes ${offset})
  endif()
  set(offset ${end})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${paths} OUTPUT_FILE ${DATA} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Could not write ${DATA}")
endif()
file(SIZE ${DATA} written)
if(NOT written EQUAL offset)
  message(FATAL_ERROR "${DATA} holds ${written} bytes, ${offset} expected")
endif()

file(WRITE ${INDEX} "// Written by packData.cmake: where each file of the game's data lies in\n"
  "// its package, [path, start, end] and a picture's width and height.\n"
  "var quarvexDataIndex = {\n"
  "  menuBytes: ${menu_bytes},\n"
  "  totalBytes: ${offset},\n"
  "  files: [\n${entries}  ]\n"
  "};\n")
