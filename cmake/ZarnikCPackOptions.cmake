# Read by cpack itself. Each Debian package's description starts with a synopsis of its own; an
# overall summary would be put before it as a second first line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
