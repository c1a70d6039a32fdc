# Script mode: writes OUTPUT, a C++ source that defines embeddedTree() over the files listed in
# MANIFEST (names relative to ROOT, directories with a trailing slash), each path prefixed with
# PREFIX, in namespace NAMESPACE. Usage:
#   cmake -DROOT=... -DPREFIX=... -DMANIFEST=... -DINCLUDE=... -DNAMESPACE=... -DOUTPUT=...
#         [-DSTAMP=<name>] [-DREPLACE_NAME=<name> -DREPLACE_SOURCE=<file>] -P this
# STAMP and REPLACE_*: see shopmora_embed_tree() in ShopmoraEmbed.cmake.
file(STRINGS "${MANIFEST}" names)

set(stamp_placeholder "@TREE_SHA256@")

# Where the bytes of a file of the tree come from.
function(source_of out name)
  if(DEFINED REPLACE_NAME AND name STREQUAL REPLACE_NAME)
    set(${out} "${REPLACE_SOURCE}" PARENT_SCOPE)
  else()
    set(${out} "${ROOT}/${name}" PARENT_SCOPE)
  endif()
endfunction()

# The tree's version: a SHA-256 over one line per entry, the name and, for a file, the SHA-256 of
# its bytes (the stamped file as it is before stamping).
set(listing "")
foreach(name IN LISTS names)
  if(name MATCHES "/$")
    string(APPEND listing "${name}\n")
  else()
    source_of(source "${name}")
    file(SHA256 "${source}" file_hash)
    string(APPEND listing "${name} ${file_hash}\n")
  endif()
endforeach()
string(SHA256 tree_version "${listing}")
list(FIND names "${STAMP}" stamp_index)
if(STAMP AND stamp_index EQUAL -1)
  message(FATAL_ERROR "${ROOT} holds no ${STAMP} to write the tree's version into")
endif()
list(FIND names "${REPLACE_NAME}" replace_index)
if(DEFINED REPLACE_NAME AND replace_index EQUAL -1)
  message(FATAL_ERROR "${ROOT} holds no ${REPLACE_NAME} to replace")
endif()

function(c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(data "")
c_string(root_path "${PREFIX}")
set(table "    {${root_path}, nullptr, 0, true},\n")
set(index 0)
foreach(name IN LISTS names)
  if(name MATCHES "/$")
    string(REGEX REPLACE "/$" "" dir "${name}")
    c_string(path "${PREFIX}/${dir}")
    string(APPEND table "    {${path}, nullptr, 0, true},\n")
    continue()
  endif()
  source_of(source "${name}")
  if(STAMP AND name STREQUAL STAMP)
    file(READ "${source}" text)
    string(FIND "${text}" "${stamp_placeholder}" first)
    string(FIND "${text}" "${stamp_placeholder}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
      message(FATAL_ERROR "${source} must hold ${stamp_placeholder} exactly once: the build writes the tree's version there")
    endif()
    string(REPLACE "${stamp_placeholder}" "${tree_version}" text "${text}")
    string(HEX "${text}" hex)
  else()
    file(READ "${source}" hex HEX)
  endif()
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  if(size EQUAL 0)
    # A zero-length array is not C++: one unused byte, and the table says 0.
    string(APPEND data "const unsigned char d${index}[1] = {0};\n")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(APPEND data "const unsigned char d${index}[${size}] = {\n${hex}};\n")
  endif()
  c_string(path "${PREFIX}/${name}")
  string(APPEND table "    {${path}, d${index}, ${size}, false},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated from ${ROOT} by cmake/embed_tree.cmake. Do not edit.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {
namespace {

${data}
const embedded::Entry entries[] = {
${table}};

}  // namespace

std::span<const embedded::Entry> tree() { return entries; }

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
