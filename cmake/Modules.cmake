# One static library per source folder.  Every .cpp in src/<folder>/ belongs to
# the library kv_<folder>, except main.cpp, which is a program's entry point.
# The libraries call into each other freely (start-up calls every subsystem and
# every subsystem reports through core), so they link as one cyclic group.
set(KV_MODULES core frame world actors render screens menus audio saves net textui launcher)

function(kv_add_module name)
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    if(NOT srcs)
        set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(kv_${name} STATIC ${srcs})
    target_include_directories(kv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(kv_${name} PUBLIC KV_VERSION_STRING="${PROJECT_VERSION}")
    set_target_properties(kv_${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
endfunction()
