# Properties shared by the installable libraries. They are static unless BUILD_SHARED_LIBS is
# on; either way their code is position independent, so the static archives can go into a
# consumer's shared library. A shared library's soname carries major and minor version: before
# 1.0 every minor release may change the interface. An installed shared library finds the others
# beside it wherever the prefix is, also when it is loaded as the dependency of another one.
function(zarnik_library_properties target exportName)
    set_target_properties(${target} PROPERTIES
        EXPORT_NAME ${exportName}
        POSITION_INDEPENDENT_CODE ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
        INSTALL_RPATH "$ORIGIN")
endfunction()
