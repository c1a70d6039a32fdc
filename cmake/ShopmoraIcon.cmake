# shopmora_icon(<output.ico> SOURCE <picture.svg>)
#
# A build rule that renders the SVG at each size Windows asks of an application icon (the small
# ones for title bars and lists, 256 for large tiles) and packs them into one multi-size .ico.
# rsvg-convert draws each size from the vector picture; ImageMagick only packs.
function(shopmora_icon output)
  cmake_parse_arguments(ARG "" "SOURCE" "" ${ARGN})
  find_program(SHOPMORA_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(SHOPMORA_IMAGEMAGICK_CONVERT convert REQUIRED)

  get_filename_component(name "${output}" NAME_WE)
  get_filename_component(output_dir "${output}" DIRECTORY)
  set(work_dir "${output_dir}/${name}-sizes")
  set(commands COMMAND "${CMAKE_COMMAND}" -E make_directory "${work_dir}")
  set(pictures "")
  foreach(size IN ITEMS 16 20 24 32 40 48 64 256)
    set(picture "${work_dir}/${size}.png")
    list(APPEND commands COMMAND "${SHOPMORA_RSVG_CONVERT}" --width=${size} --height=${size}
                                 --keep-aspect-ratio --output "${picture}" "${ARG_SOURCE}")
    list(APPEND pictures "${picture}")
  endforeach()

  add_custom_command(
    OUTPUT "${output}"
    ${commands}
    COMMAND "${SHOPMORA_IMAGEMAGICK_CONVERT}" ${pictures} "${output}"
    DEPENDS "${ARG_SOURCE}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Making ${name}.ico from ${ARG_SOURCE}"
    VERBATIM)
endfunction()
