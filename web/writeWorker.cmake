# Writes the service worker for the build in WEB_DIR: its cache is named
# after the contents of FILES (paths in WEB_DIR), which it keeps, and it
# knows each file's digest, to take a page's copy only when it is this
# build's.
# cmake -DWEB_DIR=... -DTEMPLATE=... "-DFILES=..." -DWORKER=... -P writeWorker.cmake

# Sixteen hex digits tell builds apart well enough.
set(NAME_DIGITS 16)

set(digests "")
set(WEB_BUILD_FILES "")
set(WEB_BUILD_DIGESTS "")
foreach(file ${FILES})
  file(SHA256 ${WEB_DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  if(NOT WEB_BUILD_FILES STREQUAL "")
    string(APPEND WEB_BUILD_FILES ", ")
    string(APPEND WEB_BUILD_DIGESTS ", ")
  endif()
  string(APPEND WEB_BUILD_FILES "'${file}'")
  string(APPEND WEB_BUILD_DIGESTS "'${file}': '${digest}'")
endforeach()
string(SHA256 build_digest "${digests}")
string(SUBSTRING ${build_digest} 0 ${NAME_DIGITS} WEB_BUILD_HASH)
configure_file(${TEMPLATE} ${WEB_DIR}/${WORKER} @ONLY)
