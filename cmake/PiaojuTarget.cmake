# Warnings shared by every target of ours.
function(piaoju_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(PIAOJU_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# piaoju_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder of src/; src/ is the include root.
function(piaoju_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    piaoju_warnings(${name})
endfunction()

# piaoju_beside_inspector(TARGET)
# A program of the build that restores a backup finds the helper that inspects it beside its
# own executable, as the installed program does: a copy is put there after each build.
function(piaoju_beside_inspector target)
    # The fuzz tree builds no programs and no tools.
    if(PIAOJU_FUZZ)
        return()
    endif()
    add_dependencies(${target} piaoju-inspect)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:piaoju-inspect>
                $<TARGET_FILE_DIR:${target}>/piaoju-inspect
        VERBATIM)
endfunction()
