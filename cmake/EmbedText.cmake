# Compiles data files into targets, so the program carries them byte for byte and a change to a
# file rebuilds what holds it.
#
#   lumacrest_embed_text(<target> <function> <file>)
#
# Adds to <target> a generated source that defines `std::string_view <function>()`, answering
# the bytes of <file>. <function> may be qualified (`lumacrest::builtin_logos_json`); its
# declaration is the caller's, in a header of its own. The source is made at build time, when
# <file> is newer than it.

set(LUMACREST_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedTextGenerate.cmake")

function(lumacrest_embed_text target function file)
  get_filename_component(source_file "${file}" ABSOLUTE)
  string(REGEX REPLACE "^.*::" "" plain_name "${function}")
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/embedded/${plain_name}.cpp")
  file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source_file}")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${source_file}" "-DOUTPUT=${generated}" "-DFUNCTION=${function}"
            "-DSHOWN=${shown}" -P "${LUMACREST_EMBED_TEXT_SCRIPT}"
    DEPENDS "${source_file}" "${LUMACREST_EMBED_TEXT_SCRIPT}"
    COMMENT "Embedding ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
