# The browser edition: qxeditor and qxsetup compiled to WebAssembly by emscripten, each one
# JavaScript file with its WebAssembly inside, run by the page in hosts/web/page. Built by
# tools/build-web.sh. The build-time generators come from a build for this machine
# (QX_GENERATORS_DIR), as in a cross build.
if(NOT QX_GENERATORS_DIR)
  message(FATAL_ERROR "The browser build needs QX_GENERATORS_DIR: the tools/ folder of a build "
                      "configured with -DQX_GENERATORS_ONLY=ON for this machine")
endif()

# C++ exceptions end a program (halt unwinds to main), so they are on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_subdirectory(tools)
add_subdirectory(pc)
add_subdirectory(dos)
add_subdirectory(graphics)
add_subdirectory(editor)
add_subdirectory(setup)
add_subdirectory(chooser)

add_library(qx_key_translation STATIC hosts/common/key_translation.cpp)
target_link_libraries(qx_key_translation PUBLIC qx_pc)
add_library(qx_host_web STATIC
  hosts/web/dom_keys.cpp
  hosts/web/program_main_web.cpp
  hosts/web/web_host.cpp
  hosts/web/web_pointer.cpp
  hosts/common/guides.cpp
  hosts/common/help_text.cpp
  hosts/common/pointer_editing.cpp
  hosts/common/screen_render.cpp
  hosts/common/start_marks.cpp
  hosts/common/status_title.cpp
  hosts/window/frame_schedule.cpp
)
target_link_libraries(qx_host_web PUBLIC qx_dos qx_key_translation)

# Each program: a module the page creates once per run (createQxeditor, createQxsetup),
# which runs main when the page calls it, in the folder the page filled. Waiting suspends
# the program (Asyncify) and hands the browser back its thread.
set(qx_web_link_options
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sSINGLE_FILE -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM
  -sEXPORTED_RUNTIME_METHODS=[FS,callMain,lengthBytesUTF8,stringToUTF8]
  "-sEXPORTED_FUNCTIONS=[_main,_qx_key_down,_qx_break,_qx_guide_rects,_qx_guide_rects_data,_qx_pointer,_malloc,_free]")

# Their entry points are the browser's own: the page's controls stand for the command line
# and the ways in from a desktop.
add_executable(qxeditor programs/web/qxeditor_web.cpp programs/web/level_thumbnail.cpp)
target_link_libraries(qxeditor PRIVATE qx_editor qx_host_web)
target_link_options(qxeditor PRIVATE ${qx_web_link_options} -sEXPORT_NAME=createQxeditor
  "-sEXPORTED_FUNCTIONS=[_main,_qx_key_down,_qx_break,_qx_guide_rects,_qx_guide_rects_data,_qx_pointer,_qx_level_picture,_malloc,_free]")

add_executable(qxsetup programs/web/qxsetup_web.cpp)
target_link_libraries(qxsetup PRIVATE qx_setup qx_chooser qx_host_web)
target_link_options(qxsetup PRIVATE ${qx_web_link_options} -sEXPORT_NAME=createQxsetup)
set_target_properties(qxeditor qxsetup PROPERTIES SUFFIX .js)
