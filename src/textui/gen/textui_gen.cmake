# Build-time resources of the text screen, compiled into kv_textui:
#  - the font, converted by make_font from console fonts of the Debian
#    package console-setup-linux (licence: FONT-LICENSE.txt beside this
#    file);
#  - the launcher's 128x128 icon, drawn by make_icon.
# Included from src/CMakeLists.txt once the module libraries exist.
set(KV_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH "Folder of the console fonts the text screen's font is made from")
set(kv_txt_font_files "")
foreach(face FullGreek-Fixed18 Lat15-Fixed18 Uni2-Fixed18 Ethiopian-Fixed18)
    set(file ${KV_CONSOLE_FONT_DIR}/${face}.psf.gz)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: install the Debian package console-setup-linux (scripts/install-deps.sh)")
    endif()
    list(APPEND kv_txt_font_files ${file})
endforeach()

set(kv_txt_gen_dir ${PROJECT_BINARY_DIR}/generated/textui)
file(MAKE_DIRECTORY ${kv_txt_gen_dir})

add_executable(kv_make_txt_font ${CMAKE_CURRENT_LIST_DIR}/make_font.cpp)
target_include_directories(kv_make_txt_font PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kv_make_txt_font PRIVATE ZLIB::ZLIB)
add_custom_command(
    OUTPUT ${kv_txt_gen_dir}/txt_font_data.cpp
    COMMAND kv_make_txt_font ${kv_txt_gen_dir}/txt_font_data.cpp ${kv_txt_font_files}
    DEPENDS kv_make_txt_font ${kv_txt_font_files}
    COMMENT "Converting the text screen's font"
    VERBATIM)

add_executable(kv_make_txt_icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
add_custom_command(
    OUTPUT ${kv_txt_gen_dir}/txt_icon_data.cpp
    COMMAND kv_make_txt_icon ${kv_txt_gen_dir}/txt_icon_data.cpp
    DEPENDS kv_make_txt_icon
    COMMENT "Drawing the launcher's icon"
    VERBATIM)

target_sources(kv_textui PRIVATE ${kv_txt_gen_dir}/txt_font_data.cpp ${kv_txt_gen_dir}/txt_icon_data.cpp)
