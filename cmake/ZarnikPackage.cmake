# Debian packages, made with `cpack -G DEB` (or `cpack --preset deb`) in a static build:
#   zarnik      the tools, their man pages and the window's menu entry; its dependencies are the
#               Debian packages of the shared libraries the executables load (dpkg-shlibdeps)
#   zarnik-dev  static libraries, headers, CMake package and pkg-config file
if(BUILD_SHARED_LIBS)
    # The tools would need a package of the shared libraries of their own; the packages are made
    # from the static build, whose executables hold the reader themselves.
    message(STATUS "Debian packages are made from the static build only (BUILD_SHARED_LIBS is on)")
    return()
endif()

set(CPACK_PACKAGE_NAME zarnik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarnik")
set(CPACK_PACKAGE_CONTACT "Zarnik maintainers <maintainers@zarnik.example>")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ZarnikCPackOptions.cmake)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zarnik)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
# A description's first line is the package's synopsis; CPack indents the lines after it.
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "Multipress supplier import and spreadsheet dump tools
multipress-import-gui shows a window with one button that converts the supplier address list
and the IBAN/BIC list into multipress.tsv, the supplier import file of Multipress;
multipress-import runs the same job from the command line. sheet-dump prints every sheet of an
xlsx, xlsm, ods, csv or tsv file as tab-separated text, CSV or JSON.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME zarnik-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# What a consumer of the static libraries needs to find and link with them.
zarnik_dependency_list(ZARNIK_DEB_DEPENDENCIES DEB)
list(APPEND ZARNIK_DEB_DEPENDENCIES pkg-config)
list(JOIN ZARNIK_DEB_DEPENDENCIES ", " CPACK_DEBIAN_DEV_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "Zarnik spreadsheet reader - C++ development files
Static libraries and headers of a spreadsheet reader for C++20: xlsx, xlsm and ods workbooks
and delimited text become normalised sheets of cell texts with their colours. Use it from CMake
with find_package(Zarnik) and the target zarnik::spreadsheet, or through pkg-config as
zarnik-spreadsheet.")

include(CPack)
