# Character data the program carries: the Unicode Character Database files of
# Debian's unicode-data package, the vendor list and the code-page tables made
# with glibc iconv, stored in the layouts of the carried components.
set(VELLUMITE_UNICODE_DIR "/usr/share/unicode" CACHE PATH "Unicode Character Database folder")
set(chardata_inputs
  "${VELLUMITE_UNICODE_DIR}/UnicodeData.txt"
  "${VELLUMITE_UNICODE_DIR}/Blocks.txt"
  "${VELLUMITE_UNICODE_DIR}/Scripts.txt"
  "${VELLUMITE_UNICODE_DIR}/ArabicShaping.txt"
  "${VELLUMITE_UNICODE_DIR}/BidiMirroring.txt"
  "${CMAKE_CURRENT_SOURCE_DIR}/vendor.dat")
foreach(input IN LISTS chardata_inputs)
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "Missing ${input}: install the unicode-data package (scripts/deps.sh)")
  endif()
endforeach()
set(chardata_cpp "${VELLUMITE_DATA_OUT}/chardata_carried.cpp")
add_custom_command(
  OUTPUT "${chardata_cpp}"
  COMMAND "${VELLUMITE_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/chardata_gen.py" "${chardata_cpp}"
    "riUnicode=${VELLUMITE_UNICODE_DIR}/UnicodeData.txt"
    "riBlocks=${VELLUMITE_UNICODE_DIR}/Blocks.txt"
    "riScripts=${VELLUMITE_UNICODE_DIR}/Scripts.txt"
    "riArabicShaping=${VELLUMITE_UNICODE_DIR}/ArabicShaping.txt"
    "riOmpl=${VELLUMITE_UNICODE_DIR}/BidiMirroring.txt"
    "riVendors=${CMAKE_CURRENT_SOURCE_DIR}/vendor.dat"
    --codepages qzkrgiCodepages
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/chardata_gen.py" ${chardata_inputs}
  COMMENT "Generating the carried character data"
  VERBATIM)
# The rule lives in this folder: a target here runs it before the engine builds.
add_custom_target(vellumite_chardata DEPENDS "${chardata_cpp}")
add_dependencies(vellumite_engine vellumite_chardata)
target_sources(vellumite_engine PRIVATE "${chardata_cpp}")
