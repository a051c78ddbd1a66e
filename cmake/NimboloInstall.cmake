# What `cmake --install` (and `make install`) puts where, and the Debian
# package of the same tree (`make package`). Paths follow GNUInstallDirs, so
# CMAKE_INSTALL_PREFIX, the CMAKE_INSTALL_<dir> variables and DESTDIR all apply.
# Links between installed files are relative, so the tree can move as a whole.

set(nimbolo_data_dir ${CMAKE_INSTALL_DATADIR}/nimbolo)
set(nimbolo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/nimbolo)
set(nimbolo_staging ${CMAKE_BINARY_DIR}/install-staging)

# The programs. nimbolo finds its help document in the data folder through a
# path relative to its own folder (a copy beside it, as in the build tree, wins).
install(TARGETS nimbolo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH nimbolo_help_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/nimbolo)
target_compile_definitions(nimbolo_startup PRIVATE NIMBOLO_INSTALLED_HELP_FOLDER="${nimbolo_help_from_program}")
install(FILES ${PROJECT_SOURCE_DIR}/resources/nimbolo.html DESTINATION ${nimbolo_data_dir})

# The picture decoder both programs start lies in the package's libexec
# folder; they find it through a path relative to their own folder (a copy
# beside them, as in the build tree, wins).
install(TARGETS nimbolo-picture-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/nimbolo)
file(RELATIVE_PATH nimbolo_decoder_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/nimbolo)
target_compile_definitions(nimbolo_platform PRIVATE NIMBOLO_INSTALLED_DECODER_FOLDER="${nimbolo_decoder_from_program}")

# The hosts find a saver through a name of their own: xscreensaver (and the
# hosts that read its desktop files) under libexec/xscreensaver, xsecurelock
# as libexec/xsecurelock/saver_<name>. Both are links to nimbolo-saver.
install(TARGETS nimbolo-saver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(link xscreensaver/nimbolo xsecurelock/saver_nimbolo)
    get_filename_component(link_dir ${CMAKE_INSTALL_FULL_LIBEXECDIR}/${link} DIRECTORY)
    file(RELATIVE_PATH target ${link_dir} ${CMAKE_INSTALL_FULL_BINDIR}/nimbolo-saver)
    get_filename_component(host ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${nimbolo_staging}/links/${host})
    file(CREATE_LINK ${target} ${nimbolo_staging}/links/${link} SYMBOLIC)
    install(FILES ${nimbolo_staging}/links/${link} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/${host})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/hosts/nimbolo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# Desktop entries name absolute programs, so they are written at install time,
# when the prefix is known (`cmake --install --prefix` and CPack change it).
# The saver's entry lists it for mate-screensaver and xfce4-screensaver, which
# run only programs under libexec/xscreensaver; the other opens the setup dialog.
set(nimbolo_desktop_entries nimbolo-setup.desktop.in|applications|nimbolo.desktop
    nimbolo-saver.desktop.in|applications/screensavers|nimbolo.desktop)
foreach(entry ${nimbolo_desktop_entries})
    string(REPLACE "|" ";" entry ${entry})
    list(GET entry 0 template)
    list(GET entry 1 folder)
    list(GET entry 2 name)
    # Written straight into the tree, so that installs running at once never mix.
    install(CODE "
        set(bindir \"${CMAKE_INSTALL_BINDIR}\")
        set(libexecdir \"${CMAKE_INSTALL_LIBEXECDIR}\")
        set(datadir \"${CMAKE_INSTALL_DATADIR}\")
        foreach(dir bindir libexecdir datadir)
            cmake_path(ABSOLUTE_PATH \${dir} BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        endforeach()
        set(NIMBOLO_PROGRAM \"\${bindir}/nimbolo\")
        set(NIMBOLO_SAVER_LINK \"\${libexecdir}/xscreensaver/nimbolo\")
        set(installed \"\${datadir}/${folder}/${name}\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${installed}\")
        configure_file(\"${PROJECT_SOURCE_DIR}/resources/hosts/${template}\" \"\$ENV{DESTDIR}\${installed}\" @ONLY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${installed}\")
    ")
endforeach()

# Manual pages and the changelog go out compressed as Debian wants them: gzip
# at its best, without a name or time stamp, so that a rebuild is identical.
find_program(NIMBOLO_GZIP gzip REQUIRED)
function(nimbolo_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${nimbolo_staging}/gz
        COMMAND ${NIMBOLO_GZIP} -9nc ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${output}")
endfunction()
set(nimbolo_compressed)
foreach(page nimbolo.1 nimbolo-saver.6)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    nimbolo_gzip(${PROJECT_SOURCE_DIR}/resources/man/${page} ${nimbolo_staging}/gz/${page}.gz)
    list(APPEND nimbolo_compressed ${nimbolo_staging}/gz/${page}.gz)
    install(FILES ${nimbolo_staging}/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The package's maintainer: packagers set NIMBOLO_MAINTAINER, or Debian's
# DEBFULLNAME and DEBEMAIL, as dch reads them.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(nimbolo_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
    set(nimbolo_default_maintainer "The Nimbolo developers <nimbolo@users.noreply.github.com>")
endif()
set(NIMBOLO_MAINTAINER "${nimbolo_default_maintainer}" CACHE STRING
    "Name and mail address of the Debian package's maintainer")

# The changelog (a native package's, in Debian's format) names the maintainer.
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${nimbolo_staging}/changelog @ONLY)
nimbolo_gzip(${nimbolo_staging}/changelog ${nimbolo_staging}/gz/changelog.gz)
list(APPEND nimbolo_compressed ${nimbolo_staging}/gz/changelog.gz)
add_custom_target(nimbolo_compressed ALL DEPENDS ${nimbolo_compressed})
install(FILES ${nimbolo_staging}/gz/changelog.gz ${PROJECT_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${nimbolo_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME nimbolo)

# What software centres list (AppStream): the settings program's entry.
install(FILES ${PROJECT_SOURCE_DIR}/resources/metainfo/io.github.nimbolo.Nimbolo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the drawing itself, and bitmaps rendered from it where a
# converter is at hand.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/nimbolo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(NIMBOLO_RSVG_CONVERT rsvg-convert)
set(NIMBOLO_ICON_SIZES)
if(NIMBOLO_RSVG_CONVERT)
    set(NIMBOLO_ICON_SIZES 48 128)
    set(nimbolo_icon_pngs)
    foreach(size ${NIMBOLO_ICON_SIZES})
        set(png ${nimbolo_staging}/icons/${size}x${size}/nimbolo.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${nimbolo_staging}/icons/${size}x${size}
            COMMAND ${NIMBOLO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/resources/icons/nimbolo.svg
            DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/nimbolo.svg
            COMMENT "Rendering the ${size}x${size} icon")
        list(APPEND nimbolo_icon_pngs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(nimbolo_icons ALL DEPENDS ${nimbolo_icon_pngs})
endif()


# `make package`: a Debian package of the same tree. It keeps the configured
# prefix, because the programs know their installed folders from it (`make
# package` configures a build of its own for /usr). The shared libraries'
# packages come from dpkg-shlibdeps; Qt's X11 platform plugin is loaded at run
# time, so its package is named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbolo)
set(CPACK_PACKAGE_VENDOR "the Nimbolo developers")
set(CPACK_PACKAGE_CONTACT "${NIMBOLO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "warp-field screen saver for X11")
# Lines of at most 80 characters, as Debian's descriptions are.
set(CPACK_PACKAGE_DESCRIPTION "Copies of a message, or of a picture, fly out of the centre of the screen
over a streaming field of stars. A setup dialog with a live preview chooses
the message, its font and colours, or the picture, and how many copies and
stars fly and how fast.
The saver program runs under xscreensaver, mate-screensaver,
xfce4-screensaver and xsecurelock.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/nimbolo/nimbolo")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Stripped as dh_strip does it: no symbols, and no compiler notes (.comment).
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackage.cmake)
set(CPACK_NIMBOLO_STRIP ${CMAKE_STRIP})
set(CPACK_NIMBOLO_STRIP_PROGRAMS
    "${CMAKE_INSTALL_BINDIR}/nimbolo;${CMAKE_INSTALL_BINDIR}/nimbolo-saver;${CMAKE_INSTALL_LIBEXECDIR}/nimbolo/nimbolo-picture-decoder")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Picture files need the image plugins (WebP, TIFF, GIF, ICO...) and SVG's;
# a colour emoji font draws emoji in a message in their colours.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
# The image menu's "Edit" opens the picture with xdg-open when it is there.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xfce4-screensaver | xsecurelock, xdg-utils")
include(CPack)
