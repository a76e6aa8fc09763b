# The libraries beneath zarnik::core, written once. The build finds and links them, and the
# installed package configuration finds them again for a consumer of the static libraries (this
# file is installed beside it); the pkg-config file and the Debian package of the development
# files name them from here too.
#
# One entry per library: how it is found | its imported target | pkg-config module | Debian
# development package. "package NAME" is find_package(NAME); "pkg-config PREFIX" is
# pkg_check_modules(PREFIX IMPORTED_TARGET <module>), for libraries without a CMake package on
# Debian. ISA-L inflates the stored and deflated entries of a ZIP archive; libzip opens the
# archive and reads the rest. fmt, which spdlog is built on, comes with spdlog: its CMake package,
# its pkg-config file and its Debian package each bring it.
set(ZARNIK_DEPENDENCIES
    "pkg-config LIBZIP|PkgConfig::LIBZIP|libzip|libzip-dev"
    "pkg-config ISAL|PkgConfig::ISAL|libisal|libisal-dev"
    "package EXPAT|EXPAT::EXPAT|expat|libexpat1-dev"
    "package spdlog|spdlog::spdlog|spdlog|libspdlog-dev")

# Sets _zarnik_how, _zarnik_name, _zarnik_target, _zarnik_module and _zarnik_deb from one entry.
# A macro, so that the package configuration can call find_dependency (which returns from the
# file that calls it) beside it.
macro(zarnik_dependency_fields entry)
    string(REPLACE "|" ";" _zarnik_fields "${entry}")
    list(GET _zarnik_fields 0 _zarnik_finder)
    list(GET _zarnik_fields 1 _zarnik_target)
    list(GET _zarnik_fields 2 _zarnik_module)
    list(GET _zarnik_fields 3 _zarnik_deb)
    string(REPLACE " " ";" _zarnik_finder "${_zarnik_finder}")
    list(GET _zarnik_finder 0 _zarnik_how)
    list(GET _zarnik_finder 1 _zarnik_name)
    unset(_zarnik_fields)
    unset(_zarnik_finder)
endmacro()

# Sets var to the list of one field of every entry: TARGET, MODULE or DEB.
function(zarnik_dependency_list var field)
    set(values)
    foreach(entry IN LISTS ZARNIK_DEPENDENCIES)
        zarnik_dependency_fields("${entry}")
        if(field STREQUAL "TARGET")
            list(APPEND values ${_zarnik_target})
        elseif(field STREQUAL "MODULE")
            list(APPEND values ${_zarnik_module})
        elseif(field STREQUAL "DEB")
            list(APPEND values ${_zarnik_deb})
        else()
            message(FATAL_ERROR "zarnik_dependency_list: no field ${field}")
        endif()
    endforeach()
    set(${var} ${values} PARENT_SCOPE)
endfunction()
