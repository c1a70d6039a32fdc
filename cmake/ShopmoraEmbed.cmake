# shopmora_embed_tree(<target> DIRECTORY <dir> PREFIX <name> INCLUDE <header> [NAMESPACE <ns>]
#                     [STAMP <file>] [REPLACE <file> <source>])
#
# Makes the static library <target> that holds every file and directory under <dir> as read-only
# data, with paths "<name>/..." in a sorted table: the function <ns>::tree() (default namespace
# "embedded") of launcher/embedded.h.
#
# STAMP names a file of the tree (relative to <dir>) that holds the text @TREE_SHA256@ exactly
# once. Its embedded copy has that text replaced by the tree's version: a SHA-256 over the names
# and contents of every file of the tree, so that a change to any file changes the stamped file.
# REPLACE embeds <source> in place of the tree's <file>: a test build of another release.
#
# The generation depends on every file of the tree and on a manifest of the tree's names, written
# at configure time and rewritten only when it changes. The glob is CONFIGURE_DEPENDS, so adding
# or deleting a file re-runs the configure step, which rewrites the manifest, which regenerates
# the data: a deleted file does not linger in the executable.
function(shopmora_embed_tree target)
  cmake_parse_arguments(ARG "" "DIRECTORY;PREFIX;INCLUDE;NAMESPACE;STAMP" "REPLACE" ${ARGN})
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE embedded)
  endif()
  set(manifest "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")

  set(files "")
  set(names "")
  if(IS_DIRECTORY "${ARG_DIRECTORY}")
    file(GLOB_RECURSE entries CONFIGURE_DEPENDS LIST_DIRECTORIES true
         RELATIVE "${ARG_DIRECTORY}" "${ARG_DIRECTORY}/*")
    list(SORT entries)
    foreach(entry IN LISTS entries)
      if(IS_DIRECTORY "${ARG_DIRECTORY}/${entry}")
        string(APPEND names "${entry}/\n")
      else()
        string(APPEND names "${entry}\n")
        list(APPEND files "${ARG_DIRECTORY}/${entry}")
      endif()
    endforeach()
  endif()
  set(replace_args "")
  if(ARG_REPLACE)
    list(LENGTH ARG_REPLACE replace_length)
    if(NOT replace_length EQUAL 2)
      message(FATAL_ERROR "shopmora_embed_tree: REPLACE takes a file of the tree and its replacement")
    endif()
    list(GET ARG_REPLACE 0 replaced_name)
    list(GET ARG_REPLACE 1 replacement)
    set(replace_args "-DREPLACE_NAME=${replaced_name}" "-DREPLACE_SOURCE=${replacement}")
    list(APPEND files "${replacement}")
  endif()
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${names}" @ONLY)

  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}"
            "-DROOT=${ARG_DIRECTORY}" "-DPREFIX=${ARG_PREFIX}" "-DMANIFEST=${manifest}"
            "-DINCLUDE=${ARG_INCLUDE}" "-DNAMESPACE=${ARG_NAMESPACE}" "-DOUTPUT=${output}"
            "-DSTAMP=${ARG_STAMP}" ${replace_args}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_tree.cmake"
    DEPENDS "${manifest}" ${files} "${CMAKE_SOURCE_DIR}/cmake/embed_tree.cmake"
    COMMENT "Embedding ${ARG_PREFIX}/ (${ARG_DIRECTORY})"
    VERBATIM)
  add_library(${target} STATIC "${output}")
endfunction()
