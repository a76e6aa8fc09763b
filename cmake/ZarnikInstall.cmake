# What `cmake --install` puts where, in three components:
#   tools      the executables, their man pages, the window's menu entry and icon
#   libraries  the shared libraries themselves (empty in the default static build)
#   dev        headers, static libraries or shared-library links, CMake package, pkg-config file
include(CMakePackageConfigHelpers)

set(ZARNIK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zarnik)

# ---- Libraries, headers and the package configuration ----
install(TARGETS zarnik_core zarnik_spreadsheet
    EXPORT ZarnikTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libraries NAMELINK_COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT libraries)
install(DIRECTORY
        ${PROJECT_SOURCE_DIR}/core/include/
        ${PROJECT_BINARY_DIR}/core/generated/
        ${PROJECT_SOURCE_DIR}/spreadsheet/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT dev
    FILES_MATCHING PATTERN "*.h")
install(EXPORT ZarnikTargets
    NAMESPACE zarnik::
    DESTINATION ${ZARNIK_INSTALL_CMAKEDIR}
    COMPONENT dev)

# A consumer of the static libraries links their private dependencies too, so the package
# configuration has to find those as well.
if(BUILD_SHARED_LIBS)
    set(ZARNIK_STATIC OFF)
else()
    set(ZARNIK_STATIC ON)
endif()
configure_package_config_file(cmake/ZarnikConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ZarnikConfig.cmake
    INSTALL_DESTINATION ${ZARNIK_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface: 0.3.x satisfies a request for 0.3 only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZarnikConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZarnikConfig.cmake ${PROJECT_BINARY_DIR}/ZarnikConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/ZarnikDependencies.cmake
    DESTINATION ${ZARNIK_INSTALL_CMAKEDIR}
    COMPONENT dev)

# ---- pkg-config file of the spreadsheet library ----
# Static archives need their dependencies on the link line of a plain `pkg-config --libs`; a
# shared library brings its own and only needs them for `--static`.
zarnik_dependency_list(ZARNIK_PC_DEPENDENCIES MODULE)
list(JOIN ZARNIK_PC_DEPENDENCIES " " ZARNIK_PC_DEPENDENCIES)
if(ZARNIK_STATIC)
    set(ZARNIK_PC_REQUIRES "${ZARNIK_PC_DEPENDENCIES}")
    set(ZARNIK_PC_REQUIRES_PRIVATE "")
else()
    set(ZARNIK_PC_REQUIRES "")
    set(ZARNIK_PC_REQUIRES_PRIVATE "${ZARNIK_PC_DEPENDENCIES}")
endif()
# The prefix is the one of the installation itself (cmake --install --prefix, or /usr inside a
# Debian package), so the file is written when installing rather than when configuring.
set(ZARNIK_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file(cmake/zarnik-spreadsheet.pc.in ${PROJECT_BINARY_DIR}/zarnik-spreadsheet.pc.in @ONLY)
install(CODE "
    configure_file(\"${PROJECT_BINARY_DIR}/zarnik-spreadsheet.pc.in\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/zarnik-spreadsheet.pc\"
        @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/zarnik-spreadsheet.pc\")"
    COMPONENT dev)

# ---- Tools ----
if(ZARNIK_MAN_PAGES)
    find_program(ZARNIK_HELP2MAN help2man REQUIRED)
    find_program(ZARNIK_GZIP gzip REQUIRED)
endif()

# Installs an executable with a man page made from its --help and --version output and the
# sections in cmake/man/. The window answers both without a display.
# With shared libraries an installed tool looks for them in the library folder of its own prefix.
file(RELATIVE_PATH ZARNIK_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
function(zarnik_install_tool target summary)
    if(BUILD_SHARED_LIBS)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZARNIK_BIN_TO_LIB}")
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    if(NOT ZARNIK_MAN_PAGES)
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
    # The sections --help leaves out: exit status, the files read and written, examples.
    set(sections ${PROJECT_SOURCE_DIR}/cmake/man/${target}.h2m)
    set(include ${PROJECT_BINARY_DIR}/man/${target}.h2m)
    configure_file(${sections} ${include} @ONLY)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${ZARNIK_HELP2MAN} --no-info --section=1 --name=${summary} --include=${include}
                --output=${page} $<TARGET_FILE:${target}>
        COMMAND ${ZARNIK_GZIP} -9nf ${page}
        DEPENDS ${target} ${sections}
        COMMENT "Man page of ${target}"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()

if(TARGET sheet-dump)
    zarnik_install_tool(sheet-dump "print every sheet of a spreadsheet file")
endif()
if(TARGET multipress-import)
    zarnik_install_tool(multipress-import "convert supplier lists into the Multipress import file")
endif()
if(TARGET multipress-import-gui)
    zarnik_install_tool(multipress-import-gui "window that runs the Multipress supplier import")
    install(FILES ${PROJECT_SOURCE_DIR}/apps/gui/multipress-import-gui.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT tools)
    install(FILES ${PROJECT_SOURCE_DIR}/apps/gui/multipress-import-gui.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT tools)
endif()
