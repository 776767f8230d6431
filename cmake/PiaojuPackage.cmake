# The installed program. `cmake --build --preset default --target package` makes
# piaoju_<version>_amd64.deb with the usual Debian layout; with PIAOJU_STORE_PACKAGE=ON (or
# `cpack -D CPACK_PIAOJU_STORE=ON`) it makes the package the application stores of the
# Debian-based Chinese desktops want instead: everything under /opt/apps/<appid>/. The two
# layouts are two install components; each package takes one of them.

set(PIAOJU_APP_ID org.piaoju.piaoju)
option(PIAOJU_STORE_PACKAGE "The package target makes the application-store package" OFF)

# The newest changelog entry must be the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^piaoju \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/packaging/changelog: the newest entry is not for ${PROJECT_VERSION}: ${changelog_head}")
endif()

# The store wants four numbers.
set(store_version ${PROJECT_VERSION})
string(REPLACE "." ";" version_parts "${PROJECT_VERSION}")
list(LENGTH version_parts version_count)
while(version_count LESS 4)
    string(APPEND store_version ".0")
    math(EXPR version_count "${version_count} + 1")
endwhile()

set(staged ${CMAKE_BINARY_DIR}/packaging)
set(PIAOJU_STORE_VERSION ${store_version})

# Files made from templates: the desktop entry for each layout, the metainfo, the store's
# info, the manual pages.
set(PIAOJU_EXEC piaoju)
configure_file(resources/packaging/desktop.in ${staged}/deb/${PIAOJU_APP_ID}.desktop @ONLY)
set(PIAOJU_EXEC /opt/apps/${PIAOJU_APP_ID}/files/bin/piaoju)
configure_file(resources/packaging/desktop.in ${staged}/store/${PIAOJU_APP_ID}.desktop @ONLY)
configure_file(resources/packaging/metainfo.xml.in ${staged}/${PIAOJU_APP_ID}.metainfo.xml @ONLY)
configure_file(resources/packaging/info.in ${staged}/store/info @ONLY)

# Compressed as Debian wants them, without a time stamp so that the same sources give the same
# package.
set(compressed)
function(piaoju_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${output}
        DEPENDS ${source} VERBATIM)
    set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
foreach(page piaoju piaoju-admin)
    configure_file(docs/man/${page}.1 ${staged}/man/${page}.1 @ONLY)
    configure_file(docs/man/zh_CN/${page}.1 ${staged}/man/zh_CN/${page}.1 @ONLY)
    piaoju_gzip(${staged}/man/${page}.1 ${staged}/man/${page}.1.gz)
    piaoju_gzip(${staged}/man/zh_CN/${page}.1 ${staged}/man/zh_CN/${page}.1.gz)
endforeach()
piaoju_gzip(${PROJECT_SOURCE_DIR}/resources/packaging/changelog ${staged}/changelog.gz)

# The icon in pixels for the themes that want them, drawn from the SVG.
set(icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/${PIAOJU_APP_ID}.svg)
set(icon_sizes 48 128)
set(icons)
foreach(size ${icon_sizes})
    set(png ${staged}/icons/${size}/${PIAOJU_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons/${size}
        COMMAND piaoju-render-icon ${icon_svg} ${png} ${size}
        DEPENDS piaoju-render-icon ${icon_svg} VERBATIM)
    list(APPEND icons ${png})
endforeach()
add_custom_target(piaoju_package_files ALL DEPENDS ${compressed} ${icons})

# piaoju_install_layout(COMPONENT BIN LIBEXEC SHARE ICONS APPLICATIONS DOC)
# The program, its delivered template, menu entry and icons into one layout's folders. The
# helper that inspects a file chosen for a restore goes to LIBEXEC, which must be BIN/../libexec/piaoju:
# the program looks for it there (maintenance::Inspector::installed).
function(piaoju_install_layout component bin libexec share icons applications doc)
    set(only "")
    if(NOT component STREQUAL "deb")
        set(only EXCLUDE_FROM_ALL) # `cmake --install` alone puts the Debian layout only
    endif()
    install(TARGETS piaoju piaoju-admin RUNTIME DESTINATION ${bin} COMPONENT ${component} ${only})
    install(TARGETS piaoju-inspect RUNTIME DESTINATION ${libexec} COMPONENT ${component} ${only})
    install(FILES resources/report/st.rmf resources/report/fpsy.rmf DESTINATION ${share}/piaoju/report
            COMPONENT ${component} ${only})
    install(FILES ${staged}/${component}/${PIAOJU_APP_ID}.desktop DESTINATION ${applications}
            COMPONENT ${component} ${only})
    install(FILES ${icon_svg} DESTINATION ${icons}/hicolor/scalable/apps
            COMPONENT ${component} ${only})
    foreach(size ${icon_sizes})
        install(FILES ${staged}/icons/${size}/${PIAOJU_APP_ID}.png
                DESTINATION ${icons}/hicolor/${size}x${size}/apps COMPONENT ${component} ${only})
    endforeach()
    install(FILES resources/packaging/copyright ${staged}/changelog.gz DESTINATION ${doc}
            COMPONENT ${component} ${only})
endfunction()

# Debian: /usr/...
piaoju_install_layout(deb bin libexec/piaoju share share/icons share/applications share/doc/piaoju)
install(FILES ${staged}/${PIAOJU_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT deb)
foreach(page piaoju piaoju-admin)
    install(FILES ${staged}/man/${page}.1.gz DESTINATION share/man/man1 COMPONENT deb)
    install(FILES ${staged}/man/zh_CN/${page}.1.gz DESTINATION share/man/zh_CN/man1 COMPONENT deb)
endforeach()
install(FILES resources/packaging/piaoju-admin.bash-completion RENAME piaoju-admin
        DESTINATION share/bash-completion/completions COMPONENT deb)

# The store: /opt/apps/<appid>/{info,entries/...,files/...}
piaoju_install_layout(store files/bin files/libexec/piaoju files/share entries/icons entries/applications files/doc)
install(FILES ${staged}/store/info DESTINATION . COMPONENT store EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME piaoju)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The piaoju developers")
set(CPACK_PACKAGE_CONTACT "piaoju maintainers <maintainers@users.noreply.c-seed-89bf6328.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "type, save, search and print invoices on pre-printed forms")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "piaoju (machine-printed invoice management) is a desktop program for small
businesses in China that issue machine-printed invoices and receipts. An
operator logs in, types an invoice while the program keeps its total and the
amount in Chinese capitals, saves it in an encrypted local database and prints
it with its QR code on pre-printed paper forms through an adjustable report
template. Saved invoices are searched, counted, totalled, copied back,
deleted and exported to spreadsheets; the database is backed up and restored
from the program or with piaoju-admin.

The program's window speaks Chinese.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries; what the program loads by name at run time does not:
# the Song and Latin faces of its forms and reports, and Qt's own Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-noto-cjk")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PIAOJU_STORE ${PIAOJU_STORE_PACKAGE})
set(CPACK_PIAOJU_APP_ID ${PIAOJU_APP_ID})
set(CPACK_PIAOJU_STORE_VERSION ${store_version})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PiaojuPackageLayout.cmake)
include(CPack)
