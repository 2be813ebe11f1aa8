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
# TURNED_TILES converts with --turned-tiles. Each tileset index after it
# (0 for the map's first tileset) names a tileset whose turned forms the map
# uses, or whose first tile a tile layer shows (that tile gets a form of its
# own, since the map file stores it as 0 like an empty cell): its image,
# <output without .wmap>-turned-<index>.png, becomes a byproduct of the
# conversion, which other steps may then depend on and a clean removes.
# Only list such tilesets: an image the conversion does not write would
# make every build run it again.
#
#   wimbel_add_map(<output.wmap> <map.tmx> [TURNED_TILES [<tileset index>...]]
#                  [OPTIONS <mapbake option>...])
#   wimbel_add_table(<output.table> <section directory>)
#   wimbel_add_archive(<output.pak> <directory>)
#   wimbel_add_sprite(<output.spr> <description, Aseprite .json or Tiled .tsx>
#                     [SHEET <sheet.png>])

# _wimbel_add_conversion(tool output input comment [OPTIONS option...]
#   [BYPRODUCTS file...]): the options go to the tool before its arguments;
#   a relative byproduct lies in the output's folder. The folders of the
#   output and of every byproduct are made here, as the tools write into
#   existing folders only.
function(_wimbel_add_conversion tool output input comment)
  cmake_parse_arguments(ARG "" "" "OPTIONS;BYPRODUCTS" ${ARGN})
  get_filename_component(input "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(outputDirectory "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${outputDirectory}")
  set(byproducts "")
  foreach(byproduct IN LISTS ARG_BYPRODUCTS)
    get_filename_component(byproduct "${byproduct}" ABSOLUTE BASE_DIR "${outputDirectory}")
    get_filename_component(byproductDirectory "${byproduct}" DIRECTORY)
    file(MAKE_DIRECTORY "${byproductDirectory}")
    list(APPEND byproducts "${byproduct}")
  endforeach()
  add_custom_command(OUTPUT "${output}"
    BYPRODUCTS ${byproducts}
    COMMAND wimbel::${tool} --depfile "${output}.d" ${ARG_OPTIONS} "${input}" "${output}"
    DEPENDS "${input}" wimbel::${tool}
    DEPFILE "${output}.d"
    COMMENT "${comment} ${output}"
    VERBATIM)
endfunction()

function(wimbel_add_map output tmx)
  cmake_parse_arguments(ARG "" "" "TURNED_TILES;OPTIONS" ${ARGN})
  set(options ${ARG_OPTIONS})
  set(images "")
  if("TURNED_TILES" IN_LIST ARGN)
    list(APPEND options --turned-tiles)
    get_filename_component(stem "${output}" NAME)
    string(REGEX REPLACE "\\.wmap$" "" stem "${stem}")
    foreach(index IN LISTS ARG_TURNED_TILES)
      list(APPEND images "${stem}-turned-${index}.png")
    endforeach()
  endif()
  _wimbel_add_conversion(mapbake "${output}" "${tmx}" "Converting map" OPTIONS ${options} BYPRODUCTS ${images})
endfunction()

function(wimbel_add_table output directory)
  _wimbel_add_conversion(kvpack "${output}" "${directory}" "Compiling table")
endfunction()

function(wimbel_add_archive output directory)
  _wimbel_add_conversion(dirpack "${output}" "${directory}" "Packing archive")
endfunction()

function(wimbel_add_sprite output description)
  cmake_parse_arguments(ARG "" "SHEET" "" ${ARGN})
  set(options "")
  set(sheet "")
  if(ARG_SHEET)
    get_filename_component(sheet "${ARG_SHEET}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    set(options --sheet "${sheet}")
  endif()
  _wimbel_add_conversion(spritebuild "${output}" "${description}" "Building sprite"
    OPTIONS ${options} BYPRODUCTS ${sheet})
endfunction()
