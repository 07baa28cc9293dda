# cmake -DSOURCE_DIR=<checkout> -DVERSION=<x.y.z> -DOUTPUT=<version.cpp> -P version_source.cmake
# Writes the definition of version::description, touching OUTPUT only when its text changes. Outside a git
# checkout (a source archive) the description is the release alone.
find_package(Git QUIET)
set(described "")
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --tags
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(described "")
  endif()
endif()
if(described STREQUAL "")
  set(text "${VERSION}")
else()
  set(text "${VERSION} (${described})")
endif()
file(WRITE ${OUTPUT}.new
  "// Written by cmake/version_source.cmake at build time.\n"
  "#include \"version/version.hpp\"\n\n"
  "namespace version {\n\n"
  "const char* const description = \"${text}\";\n\n"
  "}  // namespace version\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
