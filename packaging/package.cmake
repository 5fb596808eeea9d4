# The Debian package: `make package` (cpack -G DEB in the build directory)
# gives mero_<version>_<arch>.deb with the program, its manual page and docs.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "mero maintainers <maintainers@users.noreply.c-seed-debf4cc6.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "encode and decode short texts with a passphrase and a passkey")
# CPack gives each line of the long description its leading blank and turns
# an empty line into the " ." paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"mero encodes and decodes short texts with a passphrase and a passkey of
0s and 1s, in a full-screen dialogue on a Linux terminal. It takes the text
typed or from a text file, shows the result and, on request, saves it to a
file that a later run decodes again. With standard input and output on
pipes it runs the same dialogue and writes a plain transcript.

The cipher is a classic substitution cipher: it keeps a text from a casual
reader. It is not encryption, and a determined reader breaks it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Strips and compresses in the staged tree only: `cmake --install` keeps the
# manual page and the docs plain.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish_staging.cmake)

include(CPack)
