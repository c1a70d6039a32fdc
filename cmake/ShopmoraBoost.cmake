# shopmora_boost: an interface target for Boost.Asio and Boost.Beast (header-only, from Debian's
# libboost-dev), with the settings every user of them shares.
add_library(shopmora_boost INTERFACE)
if(CMAKE_CROSSCOMPILING AND WIN32)
  # The cross compiler must not see /usr/include (glibc's headers would shadow its own): a folder
  # that holds only a link to Boost's headers.
  set(boost_dir "${CMAKE_BINARY_DIR}/boost-include")
  file(MAKE_DIRECTORY "${boost_dir}")
  if(NOT EXISTS "${boost_dir}/boost")
    file(CREATE_LINK /usr/include/boost "${boost_dir}/boost" SYMBOLIC)
  endif()
  target_include_directories(shopmora_boost SYSTEM INTERFACE "${boost_dir}")
else()
  find_package(Boost 1.74 REQUIRED)
  target_link_libraries(shopmora_boost INTERFACE Boost::headers)
endif()
target_compile_definitions(shopmora_boost INTERFACE BOOST_BEAST_USE_STD_STRING_VIEW BOOST_ASIO_NO_DEPRECATED)
find_package(Threads REQUIRED)
target_link_libraries(shopmora_boost INTERFACE Threads::Threads)
if(WIN32)
  target_compile_definitions(shopmora_boost INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(shopmora_boost INTERFACE ws2_32 mswsock)
endif()
