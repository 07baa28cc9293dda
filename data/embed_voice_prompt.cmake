# Build-time script: writes the C++ source of soundcard::voicePromptData from the raw prompt bytes.
# cmake -DINPUT=voice_prompt.u8 -DOUTPUT=voice_prompt.cpp -P embed_voice_prompt.cmake
# The card plays exactly 36864 bytes (6.0 s at 6144 Hz), so a file of any other length fails the build.

set(expected_bytes 36864)
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "${INPUT}: error: the voice prompt is missing; make it with data/make_voice_prompt.sh")
endif()
file(SIZE "${INPUT}" actual_bytes)
if(NOT actual_bytes EQUAL expected_bytes)
  message(FATAL_ERROR "${INPUT}: error: the voice prompt has ${actual_bytes} bytes, not ${expected_bytes}")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
set(body "")
set(offset 0)
# 16 bytes a line: 32 hex digits each.
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 line)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" " 0x\\1," line "${line}")
  string(APPEND body "   ${line}\n")
  math(EXPR offset "${offset} + 32")
endwhile()

file(WRITE "${OUTPUT}.tmp"
  "// Made from data/voice_prompt.u8 at build time; remake the prompt with data/make_voice_prompt.sh.\n"
  "#include \"data/voice_prompt.hpp\"\n\n"
  "namespace soundcard {\n\n"
  "const std::array<uint8_t, 36864> voicePromptData = {{\n"
  "${body}"
  "}};\n\n"
  "}  // namespace soundcard\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
