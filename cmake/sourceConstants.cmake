# Constants of the game's sources read by the build, so that what it writes
# (the page, the data's order, the install, the art) takes the game's own
# values. Each must stay a plain `name = value;` line.

# The value of `name = <pattern>;` in file (its first group), into out; the
# file is watched, so a change of it configures the build again.
function(readSourceConstant out file name pattern)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  if(NOT text MATCHES "[ *]${name} = ${pattern};")
    message(FATAL_ERROR "No ${name} in ${file}: the build reads it from there")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# A quoted string's contents.
function(readSourceString out file name)
  readSourceConstant(value ${file} ${name} "\"([^\"]*)\"")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
