# Writes the bytes of a file as the body of a C++ array initializer of
# unsigned chars, so that a shipped data file can be built into a program:
#   cmake -DIN=<file> -DOUT=<file.inc> -P embed_file.cmake
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}" "// Made from ${IN} by embed_file.cmake; do not edit.\n${bytes}\n")
