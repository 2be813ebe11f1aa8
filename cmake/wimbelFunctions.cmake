# Conversions for a game's asset build. Each function adds one custom
# command that runs a tool with --depfile, so the build reruns it when any
# file the tool read changes: the map with its external tilesets, templates
# and the images whose size it read; a packed directory and every file in
# it; a sprite description, Aseprite sheet data or a tileset with tile
# animations (the image it names is read only with SHEET, which lays the
# frames out on a grid sheet of their own; the sheet is a byproduct of the
# sprite file). Paths may be relative to the
# current source directory (inputs) and binary directory (outputs). Collect
# the outputs in a target, for example
# add_custom_target(assets ALL DEPENDS ${outputs}).
#
#   wimbel_add_map(<output.wmap> <map.tmx>)
#   wimbel_add_table(<output.table> <section directory>)
#   wimbel_add_archive(<output.pak> <directory>)
#   wimbel_add_sprite(<output.spr> <description, Aseprite .json or Tiled .tsx>
#                     [SHEET <sheet.png>])

# The options after the comment go to the tool before its arguments;
# BYPRODUCTS names further files the command writes.
function(_wimbel_add_conversion tool output input comment)
  cmake_parse_arguments(ARG "" "" "OPTIONS;BYPRODUCTS" ${ARGN})
  get_filename_component(input "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(outputDirectory "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${outputDirectory}")
  add_custom_command(OUTPUT "${output}"
    BYPRODUCTS ${ARG_BYPRODUCTS}
    COMMAND wimbel::${tool} --depfile "${output}.d" ${ARG_OPTIONS} "${input}" "${output}"
    DEPENDS "${input}" wimbel::${tool}
    DEPFILE "${output}.d"
    COMMENT "${comment} ${output}"
    VERBATIM)
endfunction()

function(wimbel_add_map output tmx)
  _wimbel_add_conversion(mapbake "${output}" "${tmx}" "Converting map")
endfunction()

function(wimbel_add_table output directory)
  _wimbel_add_conversion(kvpack "${output}" "${directory}" "Compiling table")
endfunction()

function(wimbel_add_archive output directory)
  _wimbel_add_conversion(dirpack "${output}" "${directory}" "Packing archive")
endfunction()

function(wimbel_add_sprite output description)
  cmake_parse_arguments(ARG "" "SHEET" "" ${ARGN})
  if(NOT ARG_SHEET)
    _wimbel_add_conversion(spritebuild "${output}" "${description}" "Building sprite")
    return()
  endif()
  get_filename_component(sheet "${ARG_SHEET}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(sheetDirectory "${sheet}" DIRECTORY)
  file(MAKE_DIRECTORY "${sheetDirectory}")
  _wimbel_add_conversion(spritebuild "${output}" "${description}" "Building sprite"
    OPTIONS --sheet "${sheet}" BYPRODUCTS "${sheet}")
endfunction()
