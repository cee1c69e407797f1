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

include(${CMAKE_CURRENT_LIST_DIR}/sourceConstants.cmake)

readSourceConstant(SCORE_FILE_NAME ${CMAKE_SOURCE_DIR}/src/scores/highScores.h highScoreFile "\"progdir:([^\"]*)\"")
readSourceConstant(scoreCount ${CMAKE_SOURCE_DIR}/src/scores/highScores.h highScoreCount "([0-9]+)")
readSourceString(defaultName ${CMAKE_SOURCE_DIR}/src/scores/highScores.cpp defaultName)
readSourceConstant(defaultScore ${CMAKE_SOURCE_DIR}/src/scores/highScores.cpp defaultScore "(-?[0-9]+)")
readSourceString(SCORE_BACKUP_SUFFIX ${CMAKE_SOURCE_DIR}/src/scores/highScores.cpp backupSuffix)
readSourceString(SCORE_LOCK_SUFFIX ${CMAKE_SOURCE_DIR}/src/scores/scoreFile.h lockSuffix)
readSourceString(SCORE_TEMPORARY_SUFFIX ${CMAKE_SOURCE_DIR}/src/scores/scoreFile.h temporarySuffix)
readSourceConstant(SCORE_TABLE_MODE ${CMAKE_SOURCE_DIR}/src/platform/nativePlatform.cpp sharedTableMode "(0[0-7]+)")
readSourceConstant(SCORE_LOCK_MODE ${CMAKE_SOURCE_DIR}/src/platform/nativePlatform.cpp sharedLockMode "(0[0-7]+)")
string(REPEAT "${defaultName} ${defaultScore}\n" ${scoreCount} SCORE_DEFAULT_TABLE)
