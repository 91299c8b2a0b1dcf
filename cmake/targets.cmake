# The few kinds of target that the project has.

# Sets `out` to the sources under the given folders.
function(tw_sources out)
    list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# A layer is an object library, so that the linker drops none of its globals. Linking `name` brings its objects and
# those of the layers below.
function(tw_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;USES")
    tw_sources(sources ${arg_FOLDERS})
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_USES})
    if(sources)
        add_library(${name}-objects OBJECT ${sources})
        target_link_libraries(${name}-objects PRIVATE ${arg_USES})
        target_link_libraries(${name} INTERFACE $<TARGET_OBJECTS:${name}-objects>)
    endif()
endfunction()

# A DLL whose exports are the undecorated names of a .def file among its sources.
function(tw_dll name)
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
endfunction()

# Exposes one folder of the build machine's headers; its include directory as a whole must not reach the compiler.
function(tw_host_headers name)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/external/${name})
    file(CREATE_LINK /usr/include/${name} ${PROJECT_BINARY_DIR}/external/${name}/${name} SYMBOLIC)
    add_library(${name} INTERFACE)
    target_include_directories(${name} SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/external/${name})
endfunction()
