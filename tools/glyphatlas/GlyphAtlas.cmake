# The on-screen text's glyph atlas, baked at build time from DejaVu Sans
# (fonts-dejavu-core) with stb_truetype (libstb-dev) into
# generated/GlyphAtlasData.inc, which render/GlyphAtlas.cpp includes. The web
# build compiles the baker with em++ too and runs it under Node.js with the
# host's file system.
find_path(STB_TRUETYPE_INCLUDE stb_truetype.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(DEJAVU_SANS_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT STB_TRUETYPE_INCLUDE OR NOT DEJAVU_SANS_FONT)
  message(FATAL_ERROR "The on-screen text needs stb_truetype.h and DejaVuSans.ttf: "
                      "install libstb-dev and fonts-dejavu-core (tools/install-deps.sh)")
endif()
add_executable(make_glyph_atlas ${CMAKE_SOURCE_DIR}/tools/glyphatlas/make_glyph_atlas.cpp)
target_include_directories(make_glyph_atlas SYSTEM PRIVATE ${STB_TRUETYPE_INCLUDE})
set(GLYPH_ATLAS_BAKER make_glyph_atlas)
if(EMSCRIPTEN)
  # Compiled synchronously: the async path fetch()es the .wasm, which newer Node
  # cannot do for a file path.
  target_link_options(make_glyph_atlas PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0)
  # Node.js named here rather than through the toolchain's emulator, whose
  # flags the installed Node may not take.
  find_program(NODE_JS NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(GLYPH_ATLAS_BAKER ${NODE_JS} $<TARGET_FILE:make_glyph_atlas>)
endif()
set(GLYPH_ATLAS_DATA ${CMAKE_BINARY_DIR}/generated/GlyphAtlasData.inc)
add_custom_command(OUTPUT ${GLYPH_ATLAS_DATA}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                   COMMAND ${GLYPH_ATLAS_BAKER} ${DEJAVU_SANS_FONT} ${GLYPH_ATLAS_DATA}
                   DEPENDS make_glyph_atlas ${DEJAVU_SANS_FONT}
                   COMMENT "Baking the on-screen text's glyph atlas from DejaVuSans.ttf")
set_source_files_properties(${CMAKE_SOURCE_DIR}/render/GlyphAtlas.cpp PROPERTIES
                            OBJECT_DEPENDS ${GLYPH_ATLAS_DATA}
                            INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/generated)
