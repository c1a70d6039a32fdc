# shopmora_windows_app(<target>)
#
# Makes <target> the Windows product: the application icon (built from web/assets/icon.svg),
# the version information of the project and the application manifest (launcher/win32/), and
# no symbols. The target itself is a WIN32 (windowed) executable linked with -static.
include(ShopmoraIcon)

# shopmora_version(<out>): the release version "major.minor.patch", from the project's version.
# The executable's version information and the installer both carry it.
function(shopmora_version out)
  set(patch "${PROJECT_VERSION_PATCH}")
  if(patch STREQUAL "")
    set(patch 0)
  endif()
  set(${out} "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${patch}" PARENT_SCOPE)
endfunction()

function(shopmora_windows_app target)
  set(resource_dir "${CMAKE_SOURCE_DIR}/launcher/win32")
  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/win32")
  set(icon "${generated_dir}/shopmora.ico")
  shopmora_icon("${icon}" SOURCE "${CMAKE_SOURCE_DIR}/web/assets/icon.svg")

  enable_language(RC)
  set(script "${resource_dir}/shopmora.rc")
  target_sources(${target} PRIVATE "${script}" "${icon}")
  # windres does not scan the files a script names: rebuild when they change.
  set_source_files_properties("${script}" PROPERTIES
    OBJECT_DEPENDS "${icon};${resource_dir}/shopmora.manifest")
  target_include_directories(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:RC>:${generated_dir};${resource_dir}>")

  shopmora_version(version)
  string(REPLACE "." ";" parts "${version}")
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  target_compile_definitions(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:RC>:SHOPMORA_VERSION_MAJOR=${major};SHOPMORA_VERSION_MINOR=${minor};SHOPMORA_VERSION_PATCH=${patch}>")

  target_link_options(${target} PRIVATE -s)
endfunction()
