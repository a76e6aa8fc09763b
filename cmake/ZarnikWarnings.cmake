add_library(zarnik_warnings INTERFACE)
target_compile_options(zarnik_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wswitch-enum
    $<$<BOOL:${ZARNIK_WARNINGS_AS_ERRORS}>:-Werror>)
