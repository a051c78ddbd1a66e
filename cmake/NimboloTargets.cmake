# Helpers that keep each area of the program its own static library and let
# tests and benchmarks link just the areas they exercise.

set(NIMBOLO_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

# nimbolo_area(<name> [QT] [X11]): a static library nimbolo_<name> made of every
# .cpp below src/<name>. QT links Qt Widgets, X11 links Xlib and Xext.
function(nimbolo_area name)
    cmake_parse_arguments(ARG "QT;X11" "" "" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${NIMBOLO_SOURCE_ROOT}/${name}/*.cpp)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${NIMBOLO_SOURCE_ROOT}/${name}/*.h)
    if(NOT sources)
        # An area that has no code yet still links as an (empty) library.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "")
    endif()
    add_library(nimbolo_${name} STATIC ${sources} ${headers})
    target_include_directories(nimbolo_${name} PUBLIC ${NIMBOLO_SOURCE_ROOT})
    if(ARG_QT)
        target_link_libraries(nimbolo_${name} PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
    endif()
    if(ARG_X11)
        target_link_libraries(nimbolo_${name} PUBLIC X11::X11 X11::Xext)
    endif()
endfunction()

# The areas are linked as one group that the linker rescans until every
# reference is resolved, so a target may name its areas in any order.
# Without a list of areas the target links all of them.
function(nimbolo_link_areas target)
    set(areas ${ARGN})
    if(NOT areas)
        set(areas common settings platform engine windows dialogs startup)
    endif()
    list(TRANSFORM areas PREPEND nimbolo_)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${areas}>"
        Qt6::Widgets Qt6::Gui Qt6::Core X11::X11 X11::Xext)
endfunction()

# Programs load pictures through the decoder program beside them: a link to
# the built one in `folder` serves every program there.
function(nimbolo_decoder_beside target folder)
    add_dependencies(${target} nimbolo-picture-decoder)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_BINARY_DIR}/nimbolo-picture-decoder ${folder}/nimbolo-picture-decoder SYMBOLIC)
endfunction()

# nimbolo_test(<name> SOURCES ... [AREAS ...] [DISPLAY | TWO_MONITORS]): a
# GoogleTest executable registered with CTest, linked with the given areas (all
# by default). DISPLAY marks tests that need an X server: each runs on a
# private Xvfb. TWO_MONITORS runs the test on a private X server with two
# monitors side by side (1920x1080 and 1280x1024, Xinerama). The others run
# with Qt's offscreen platform.
function(nimbolo_test name)
    cmake_parse_arguments(ARG "DISPLAY;TWO_MONITORS" "" "SOURCES;LABELS;AREAS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${NIMBOLO_SOURCE_ROOT})
    nimbolo_link_areas(${name} ${ARG_AREAS})
    nimbolo_decoder_beside(${name} ${CMAKE_CURRENT_BINARY_DIR})
    # GoogleTest's static main is linked last: a test program that defines its
    # own main (to create a Qt application first) keeps it.
    target_link_libraries(${name} PRIVATE nimbolo_testsupport Qt6::Test GTest::gmock GTest::gtest GTest::gtest_main)
    set(env "NIMBOLO_BINARY=$<TARGET_FILE:nimbolo>" "NIMBOLO_WINDOW_HOST=$<TARGET_FILE:nimbolo_window_host>"
        "NIMBOLO_FAKE_DECODER=$<TARGET_FILE:nimbolo_fake_picture_decoder>" "NIMBOLO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_TWO_MONITORS)
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-two-monitors.sh $<TARGET_FILE:${name}>)
    elseif(ARG_DISPLAY)
        # Each display test program gets an X server of its own, so that tests
        # running side by side never share focus, grabs or windows.
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display.sh $<TARGET_FILE:${name}>)
        list(APPEND env "NIMBOLO_FORCE_XVFB=1")
    else()
        add_test(NAME ${name} COMMAND ${name})
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${ARG_LABELS}" TIMEOUT 600)
endfunction()
