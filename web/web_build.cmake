# Settings of the whole web build, read before the modules.

# The program catches exceptions in a few files (a full allocation, a damaged sidecar file).
# Emscripten leaves catching out unless asked (a throw would stop the program instead of taking its
# error path), and code compiled to catch pays for it in every call it makes; so the link takes the
# runtime that catches, and web/CMakeLists.txt compiles only the files that catch to do so.
add_link_options(-fexceptions)

# Debian's header-only libraries for the web build. Emscripten's toolchain looks for packages in
# its own sysroot only, and the host's /usr/include must not be on the include path (its C library
# headers would shadow Emscripten's). So a package here is a copy of its own headers and a
# package configuration of ours naming them, which find_package then takes.
set(HOST_PACKAGES ${CMAKE_BINARY_DIR}/host-packages)

# nlohmann-json (the data set's sidecar), Debian package nlohmann-json3-dev.
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann-json3-dev is not installed (scripts/deps.sh build)")
endif()
file(COPY /usr/include/nlohmann DESTINATION ${HOST_PACKAGES}/include)
file(COPY /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake
     DESTINATION ${HOST_PACKAGES}/nlohmann_json)
file(WRITE ${HOST_PACKAGES}/nlohmann_json/nlohmann_jsonConfig.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${HOST_PACKAGES}/include)
endif()
")
set(nlohmann_json_DIR ${HOST_PACKAGES}/nlohmann_json CACHE PATH "nlohmann-json for the web build" FORCE)
