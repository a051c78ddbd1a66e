# Run by CPack before it packs the staged tree: strips the programs as
# dh_strip does, symbols and the compilers' .comment and .note notes both.
foreach(program ${CPACK_NIMBOLO_STRIP_PROGRAMS})
    file(GLOB staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}/${program}")
    if(NOT staged)
        message(FATAL_ERROR "No ${program} to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
    endif()
    execute_process(COMMAND ${CPACK_NIMBOLO_STRIP} --strip-all --remove-section=.comment --remove-section=.note
                            ${staged}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not strip ${staged}")
    endif()
endforeach()
