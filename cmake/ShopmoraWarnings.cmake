# shopmora_warnings(<target>): our own code compiles without warnings, and any warning fails the
# build. Third-party headers (Boost, GoogleTest) come in as system headers and are not checked.
function(shopmora_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Werror)
  endif()
endfunction()
