# CLI11 and nlohmann/json are header-only: a cross build takes Debian's copies
# from the build machine, through a folder that holds nothing else (the rest of
# /usr/include is the build machine's C library and must stay out of sight).
set(LANGSET_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${LANGSET_HOST_HEADERS})
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install libcli11-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${LANGSET_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 INTERFACE ${LANGSET_HOST_HEADERS})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${LANGSET_HOST_HEADERS})
endif()
