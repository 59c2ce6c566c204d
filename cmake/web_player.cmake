# The web player (hosts/web): built with emscripten once, in TEXTSTAGE_WEB_DIR, for every
# native build tree of the source tree, which embed the page it makes. Off for the fuzz
# build and for the native build of the player's own build-time tools.
set(web_default ON)
if(TEXTSTAGE_FUZZ)
  set(web_default OFF)
endif()
option(TEXTSTAGE_WEB "Build the web player with emscripten and embed it in the programs" ${web_default})
set(TEXTSTAGE_WEB_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH
    "where the web player is built (shared by the build trees)")
