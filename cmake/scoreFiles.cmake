# The score table's names, its modes when shared and its default rows, read
# out of the game's own sources: the install, the package's scripts and the
# man page name and lay what the game reads.
#   SCORE_FILE_NAME      the table beside the program ("progdir:<name>")
#   SCORE_LOCK_SUFFIX, SCORE_TEMPORARY_SUFFIX, SCORE_BACKUP_SUFFIX
#                        the files a save makes or takes beside it
#   SCORE_TABLE_MODE, SCORE_LOCK_MODE
#                        what a shared install gives them (octal digits)
#   SCORE_DEFAULT_TABLE  the text of a table of default entries, as the game
#                        writes it: one "<name> <score>" line for each

function(readSourceConstant out file name pattern)
  file(READ ${CMAKE_SOURCE_DIR}/${file} text)
  if(NOT text MATCHES "${name} = ${pattern};")
    message(FATAL_ERROR "No ${name} in ${file}: it defines what the install lays")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(quotedString "\"([^\"]*)\"")
readSourceConstant(SCORE_FILE_NAME src/scores/highScores.h highScoreFile "\"progdir:([^\"]*)\"")
readSourceConstant(scoreCount src/scores/highScores.h highScoreCount "([0-9]+)")
readSourceConstant(defaultName src/scores/highScores.cpp defaultName "${quotedString}")
readSourceConstant(defaultScore src/scores/highScores.cpp defaultScore "(-?[0-9]+)")
readSourceConstant(SCORE_BACKUP_SUFFIX src/scores/highScores.cpp backupSuffix "${quotedString}")
readSourceConstant(SCORE_LOCK_SUFFIX src/scores/scoreFile.h lockSuffix "${quotedString}")
readSourceConstant(SCORE_TEMPORARY_SUFFIX src/scores/scoreFile.h temporarySuffix "${quotedString}")
readSourceConstant(SCORE_TABLE_MODE src/platform/nativePlatform.cpp sharedTableMode "(0[0-7]+)")
readSourceConstant(SCORE_LOCK_MODE src/platform/nativePlatform.cpp sharedLockMode "(0[0-7]+)")
string(REPEAT "${defaultName} ${defaultScore}\n" ${scoreCount} SCORE_DEFAULT_TABLE)
