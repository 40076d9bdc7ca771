# Writes OUT (version.cpp) with `git describe` of SOURCE_DIR, at every build; the file
# is rewritten only when the version changed, so nothing else is rebuilt.
execute_process(COMMAND git describe --always --dirty --tags
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR version STREQUAL "")
  set(version unknown)
endif()
set(text "// Written by program/version.cmake at build time.\n#include \"program/version.h\"\n\nnamespace pc {\n\nstd::string_view a000_version() {\n  return \"${version}\";\n}\n\n}  // namespace pc\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
