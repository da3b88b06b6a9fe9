# Layers the build enforces. Every folder of src/ is a library that may include, and link, only
# the folders of the libraries it uses, and their own, all the way down. Each library sees the
# headers through a folder of links of its own in the build tree, which holds links to those
# folders and to no other: so an include of a folder above it, or beside it, is a file not
# found, and the include graph between folders has no cycle. Where links cannot be made (a
# Windows build of the shop alone), every library sees src/ whole instead.

# purrvale_layer(TARGET FOLDER folder [USES library...])
#   FOLDER: the library's own folder under src/ ("common", "checker/running").
#   USES: the libraries below it that it may use; linked publicly.
function(purrvale_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "USES")
    set(folders ${arg_FOLDER})
    foreach(used IN LISTS arg_USES)
        get_target_property(below ${used} PURRVALE_LAYER_FOLDERS)
        if(below)
            list(APPEND folders ${below})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set_property(TARGET ${target} PROPERTY PURRVALE_LAYER_FOLDERS "${folders}")
    target_link_libraries(${target} PUBLIC ${arg_USES})
    if(WIN32)
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        return()
    endif()
    set(island ${PROJECT_BINARY_DIR}/layers/${target})
    foreach(folder IN LISTS folders)
        get_filename_component(parent ${island}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(NOT EXISTS ${island}/${folder})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${island}/${folder} SYMBOLIC)
        endif()
    endforeach()
    # Public, for the libraries and programs above it: what they may use of it is what it uses.
    target_include_directories(${target} PUBLIC ${island})
endfunction()
