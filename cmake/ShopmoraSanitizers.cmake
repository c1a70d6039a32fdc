# Sanitizer and fuzzing builds (presets asan and tsan), set for the whole build tree:
#
#   SHOPMORA_SANITIZE=address  AddressSanitizer with UndefinedBehaviorSanitizer
#   SHOPMORA_SANITIZE=thread   ThreadSanitizer
#   SHOPMORA_FUZZ=ON           libFuzzer targets of fuzz/ (clang, with SHOPMORA_SANITIZE=address)
#
# Every report is fatal: undefined behaviour is not recovered from, and the run-time options of the
# test presets (halt_on_error) stop at the first finding of the others.
# SHOPMORA_STATIC_LINK is the option that links a program statically, or nothing in a sanitizer
# build, whose run-time libraries cannot be linked into a static program.
set(SHOPMORA_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address (with undefined) or thread")
set_property(CACHE SHOPMORA_SANITIZE PROPERTY STRINGS "" address thread)
option(SHOPMORA_FUZZ "Build the libFuzzer targets of fuzz/" OFF)

set(SHOPMORA_STATIC_LINK -static)
if(SHOPMORA_SANITIZE STREQUAL "address")
  # Without the vptr check: it reads a virtual call's vtable through a pipe, which cannot be made
  # when the process is out of descriptors (the state the lifecycle test of a descriptor flood
  # creates), and then reports every virtual call as one on an invalid object.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  set(SHOPMORA_STATIC_LINK "")
elseif(SHOPMORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(SHOPMORA_STATIC_LINK "")
elseif(NOT SHOPMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SHOPMORA_SANITIZE is address, thread or empty, not '${SHOPMORA_SANITIZE}'")
endif()

if(SHOPMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT SHOPMORA_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "SHOPMORA_FUZZ needs clang and SHOPMORA_SANITIZE=address (preset asan)")
  endif()
  # Coverage feedback for the fuzzers from all of the launcher's code; libFuzzer itself is linked
  # into the fuzz targets only, so the tests of this tree keep their own main().
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
