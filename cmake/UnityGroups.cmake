# Unity groups: a library's files compiled a few at a time, as one unit per
# group, so that the headers they share are parsed once per group rather
# than once per file.  A file's group is chosen by a hash of its name among
# a fixed number of groups, so adding or removing a file moves no other
# file to another group: a clash of file-local names (two anonymous
# namespaces' or static helpers of one name) shows only in the change that
# brings the name into the group, and is settled by renaming.
#
# A file whose using-directive, macro or diagnostic pragma would reach into
# the files after it is compiled on its own: a file-scope `using namespace`,
# a `#define` without its `#undef`, or `#pragma GCC diagnostic ignored`
# without a push.
function(kv_unity_reaches_past_end src out)
    file(STRINGS "${src}" lines REGEX "^(using namespace |#define |#undef |#pragma GCC diagnostic )")
    set(reaches FALSE)
    set(defined "")
    set(undefined "")
    set(pushed FALSE)
    set(ignored FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^using namespace ")
            set(reaches TRUE)
        elseif(line MATCHES "^#define ([A-Za-z_0-9]+)")
            list(APPEND defined ${CMAKE_MATCH_1})
        elseif(line MATCHES "^#undef ([A-Za-z_0-9]+)")
            list(APPEND undefined ${CMAKE_MATCH_1})
        elseif(line MATCHES "^#pragma GCC diagnostic push")
            set(pushed TRUE)
        elseif(line MATCHES "^#pragma GCC diagnostic ignored")
            set(ignored TRUE)
        endif()
    endforeach()
    foreach(name IN LISTS defined)
        if(NOT name IN_LIST undefined)
            set(reaches TRUE)
        endif()
    endforeach()
    if(ignored AND NOT pushed)
        set(reaches TRUE)
    endif()
    set(${out} ${reaches} PARENT_SCOPE)
endfunction()

# kv_unity_groups(target groups [ALONE files...] [NAMED group files...]...):
# the target's .cpp files in `groups` groups by the hash of their names; the
# files after ALONE are compiled on their own, and those after NAMED <group>
# form that group (for files that must be linked apart from the others: a
# program that uses one file of a group takes the whole group's object).
function(kv_unity_groups target groups)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # Inside a unit every file is an included one, so GCC would take a
    # file's own types with members of its anonymous namespace for a
    # header's (the files compiled one by one are still checked for them).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    set(placed "")
    set(group "")
    foreach(arg IN LISTS ARGN)
        if(arg STREQUAL "ALONE")
            set(group ALONE)
        elseif(arg STREQUAL "NAMED")
            set(group "")
        elseif(group STREQUAL "")
            set(group ${arg})
        else()
            kv_unity_reaches_past_end("${arg}" reaches)
            if(NOT group STREQUAL "ALONE" AND NOT reaches)
                set_source_files_properties(${arg} PROPERTIES UNITY_GROUP ${target}_${group})
            endif()
            list(APPEND placed ${arg})
        endif()
    endforeach()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src IN LISTS srcs)
        get_filename_component(full "${src}" ABSOLUTE BASE_DIR "${dir}")
        if(NOT src MATCHES "\\.cpp$" OR full IN_LIST placed OR NOT EXISTS "${full}")
            continue()
        endif()
        kv_unity_reaches_past_end("${full}" reaches)
        if(reaches)
            continue()
        endif()
        get_filename_component(name "${src}" NAME)
        string(MD5 hash "${name}")
        string(SUBSTRING "${hash}" 0 6 head)
        math(EXPR index "0x${head} % ${groups}")
        set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${index})
    endforeach()
endfunction()
