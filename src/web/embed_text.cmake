# Makes the program's copy of the player script: puts the build's web site address in place of
# its placeholder, writes that copy as CONFIGURED (the browser tests load it), and turns it into
# a C++ source OUTPUT that returns its bytes, so the program carries the file.
file(READ "${INPUT}" content)
string(FIND "${content}" "@TESSELINK_WEBSITE_URL@" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds no @TESSELINK_WEBSITE_URL@ for the web site address")
endif()
string(REPLACE "@TESSELINK_WEBSITE_URL@" "${WEBSITE_URL}" content "${content}")
file(WRITE "${CONFIGURED}" "${content}")

file(READ "${CONFIGURED}" content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from tesselink.js at build time.\n#include \"web/player_script.hpp\"\n\nnamespace tesselink {\nnamespace {\nconstexpr char kPlayerScript[] = {\n${bytes}0};\n}\n\nstd::string_view PlayerScriptText() { return {kPlayerScript, ${byte_count}}; }\n\n}  // namespace tesselink\n")
