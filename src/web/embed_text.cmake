# Turns a text file into a C++ source that returns its bytes, so the program carries the file.
file(READ "${INPUT}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from tesselink.js at build time.\n#include \"web/player_script.hpp\"\n\nnamespace tesselink {\nnamespace {\nconstexpr char kPlayerScript[] = {\n${bytes}0};\n}\n\nstd::string_view PlayerScriptText() { return {kPlayerScript, ${byte_count}}; }\n\n}  // namespace tesselink\n")
