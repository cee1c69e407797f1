# Installs the whole build into a scratch prefix, as a package build would,
# and looks for every desktop file there; appstreamcli then checks the tree
# as a software centre reads it (the metainfo's launchable must be installed).
# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DICON_SIZES=... -DDATADIR=... -DMANDIR=... -P checkInstall.cmake

# The install lists what it wrote in the build's install_manifest.txt; a
# person's own list (to uninstall with) is put back afterwards.
set(manifest ${BUILD_DIR}/install_manifest.txt)
if(EXISTS ${manifest})
  file(RENAME ${manifest} ${manifest}.kept)
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE failed)
file(REMOVE ${manifest})
if(EXISTS ${manifest}.kept)
  file(RENAME ${manifest}.kept ${manifest})
endif()
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed")
endif()

set(expected
    ${DATADIR}/applications/${APP_ID}.desktop
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
    ${MANDIR}/man6/quarvex.6
    ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size ${ICON_SIZES})
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file} OR IS_DIRECTORY ${PREFIX}/${file})
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND appstreamcli validate-tree --no-net --no-color ${PREFIX}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE failed)
if(failed OR report MATCHES "(errors|warnings|infos): [0-9]")
  message(SEND_ERROR "appstreamcli validate-tree ${PREFIX}:\n${report}")
endif()
