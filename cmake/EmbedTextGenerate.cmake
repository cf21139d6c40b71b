# Writes a C++ source that answers the bytes of INPUT from FUNCTION (see EmbedText.cmake).
# Run as: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=ns::name -DSHOWN=path -P EmbedTextGenerate.cmake

foreach(var INPUT OUTPUT FUNCTION SHOWN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedTextGenerate: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")

# Sixteen bytes a line; a closing zero keeps the array non-empty for an empty file.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_of_bytes)
string(REGEX REPLACE "(${line_of_bytes})" "\\1\n    " bytes "${bytes}")

string(REGEX MATCH "^(.*)::([^:]+)$" qualified "${FUNCTION}")
if(qualified)
  set(namespace_name "${CMAKE_MATCH_1}")
  set(function_name "${CMAKE_MATCH_2}")
  set(open_namespace "namespace ${namespace_name} {\n\n")
  set(close_namespace "\n}  // namespace ${namespace_name}\n")
else()
  set(function_name "${FUNCTION}")
  set(open_namespace "")
  set(close_namespace "")
endif()

set(text "// Generated from ${SHOWN} at build time; edit that file, not this one.\n\n")
string(APPEND text "#include <cstddef>\n#include <string_view>\n\n")
string(APPEND text "${open_namespace}")
string(APPEND text "namespace {\nconstexpr unsigned char kBytes[] = {\n    ${bytes}0x00};\n")
string(APPEND text "constexpr std::size_t kSize = ${size};\n}  // namespace\n\n")
string(APPEND text "std::string_view ${function_name}();\n\n")
string(APPEND text "std::string_view ${function_name}() { return {reinterpret_cast<const char*>(kBytes), kSize}; }\n")
string(APPEND text "${close_namespace}")

# Unchanged text keeps its time stamp, so nothing that holds it is rebuilt.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
