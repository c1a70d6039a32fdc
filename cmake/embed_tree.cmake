# Script mode: writes OUTPUT, a C++ source that defines embeddedTree() over the files listed in
# MANIFEST (names relative to ROOT, directories with a trailing slash), each path prefixed with
# PREFIX, in namespace NAMESPACE. Usage:
#   cmake -DROOT=... -DPREFIX=... -DMANIFEST=... -DINCLUDE=... -DNAMESPACE=... -DOUTPUT=... -P this
file(STRINGS "${MANIFEST}" names)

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
  file(READ "${ROOT}/${name}" hex HEX)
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
