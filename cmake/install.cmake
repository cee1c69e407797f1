# `cmake --install`: the game keeps a private directory, as games do on
# Debian, and finds its data (and, installed system-wide, the shared score
# table) through links beside it, since it finds everything from its own
# location.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/scoreFiles.cmake)

set(QUARVEX_PROGRAM_DIR lib/games/quarvex)
set(QUARVEX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/games/quarvex)
# The build copies the font into its data; an installed game links to the
# font package's file instead of shipping a second copy (and its licence).
get_directory_property(QUARVEX_FONT_FILE DIRECTORY tools DEFINITION FONT_FILE)
get_directory_property(fontLicenceName DIRECTORY tools DEFINITION FONT_LICENCE_NAME)

set(QUARVEX_SHARED_SCORES AUTO CACHE STRING
    "One score table for all players in <localstatedir>/games/quarvex, the game setgid games: ON, OFF, or AUTO (ON for the prefixes /usr, /usr/local and /opt/..., as installed)")
set_property(CACHE QUARVEX_SHARED_SCORES PROPERTY STRINGS AUTO ON OFF)

# Where the shared table lives is fixed in the program: a setgid game that
# looked for it beside itself would follow wherever a player linked it. So
# it is settled here, from the prefix and state directory configured, and
# `cmake --install` lays the table where the program looks.
string(REGEX REPLACE "(.)/+$" "\\1" configuredPrefix "${CMAKE_INSTALL_PREFIX}")
if(QUARVEX_SHARED_SCORES STREQUAL "AUTO")
  if(configuredPrefix MATCHES "^/usr(/local)?$|^/opt/")
    set(sharedScores ON)
  else()
    set(sharedScores OFF)
  endif()
else()
  set(sharedScores "${QUARVEX_SHARED_SCORES}")
endif()
# Where GNUInstallDirs puts variable data, except that /usr/local keeps its
# own in /var/local: the game never writes under /usr.
if(NOT sharedScores)
  set(QUARVEX_SHARED_SCORE_DIR "")
elseif(IS_ABSOLUTE "${CMAKE_INSTALL_LOCALSTATEDIR}")
  set(QUARVEX_SHARED_SCORE_DIR "${CMAKE_INSTALL_LOCALSTATEDIR}/games/quarvex")
elseif(configuredPrefix STREQUAL "/usr")
  set(QUARVEX_SHARED_SCORE_DIR "/${CMAKE_INSTALL_LOCALSTATEDIR}/games/quarvex")
elseif(configuredPrefix STREQUAL "/usr/local")
  set(QUARVEX_SHARED_SCORE_DIR "/${CMAKE_INSTALL_LOCALSTATEDIR}/local/games/quarvex")
elseif(configuredPrefix MATCHES "^/opt/(.+)$")
  set(QUARVEX_SHARED_SCORE_DIR "/${CMAKE_INSTALL_LOCALSTATEDIR}/opt/${CMAKE_MATCH_1}/games/quarvex")
else()
  set(QUARVEX_SHARED_SCORE_DIR "${configuredPrefix}/${CMAKE_INSTALL_LOCALSTATEDIR}/games/quarvex")
endif()
# The table keeps the name it has beside the program; the lock is beside it.
set(QUARVEX_SHARED_SCORE_FILE "")
set(QUARVEX_SHARED_SCORE_LOCK "")
if(QUARVEX_SHARED_SCORE_DIR)
  set(QUARVEX_SHARED_SCORE_FILE "${QUARVEX_SHARED_SCORE_DIR}/${SCORE_FILE_NAME}")
  set(QUARVEX_SHARED_SCORE_LOCK "${QUARVEX_SHARED_SCORE_FILE}${SCORE_LOCK_SUFFIX}")
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/platform/nativePlatform.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS QUARVEX_SHARED_SCORE_FILE="${QUARVEX_SHARED_SCORE_FILE}"
                                 QUARVEX_SHARED_SCORE_LOCK="${QUARVEX_SHARED_SCORE_LOCK}")

install(TARGETS quarvex RUNTIME DESTINATION ${QUARVEX_PROGRAM_DIR})
get_filename_component(fontName ${QUARVEX_FONT_FILE} NAME)
install(DIRECTORY ${QUARVEX_DATA_DIR}/ DESTINATION ${QUARVEX_INSTALL_DATA_DIR}
        PATTERN ${fontName} EXCLUDE
        PATTERN ${fontLicenceName} EXCLUDE)

# The links and the score table depend on the prefix given to `cmake
# --install`, so they are laid at install time; the table and its lock by the
# same script the package's postinst runs.
# The script is written with the names and rows above; the package ships it
# for its postinst, and says through debian/rules where it lays the files.
set(QUARVEX_LAY_SCORE_FILES ${CMAKE_BINARY_DIR}/layScoreFiles.pl)
configure_file(${CMAKE_SOURCE_DIR}/packaging/layScoreFiles.pl.in ${QUARVEX_LAY_SCORE_FILES} @ONLY)
if(QUARVEX_SHARED_SCORE_DIR)
  install(PROGRAMS ${QUARVEX_LAY_SCORE_FILES} DESTINATION ${QUARVEX_PROGRAM_DIR})
endif()
file(WRITE ${CMAKE_BINARY_DIR}/scoreFiles.defines
     "-DSCORE_DIR=${QUARVEX_SHARED_SCORE_DIR} -DSCORE_FILE=${SCORE_FILE_NAME} -DLOCK_SUFFIX=${SCORE_LOCK_SUFFIX} "
     "-DTEMPORARY_SUFFIX=${SCORE_TEMPORARY_SUFFIX} -DBACKUP_SUFFIX=${SCORE_BACKUP_SUFFIX}\n")
configure_file(${CMAKE_CURRENT_LIST_DIR}/installLayout.cmake.in ${CMAKE_BINARY_DIR}/installLayout.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/installLayout.cmake)
