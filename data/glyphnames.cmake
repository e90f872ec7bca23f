# The glyph-name lists: "glyphlist.dat" (the Adobe Glyph List For New Fonts that
# fontTools ships) and "glyphnameslegacy.dat", generated at build time and carried
# inside the program as the stored values of their components
# (fontdata/carried_data.h).
set(VELLUMITE_GLYPHNAMES_OUT
  "${VELLUMITE_DATA_OUT}/glyphlist.dat"
  "${VELLUMITE_DATA_OUT}/glyphnameslegacy.dat"
  "${VELLUMITE_DATA_OUT}/glyphnames_data.cpp")
add_custom_command(
  OUTPUT ${VELLUMITE_GLYPHNAMES_OUT}
  COMMAND "${VELLUMITE_PYTHON3}" "${CMAKE_CURRENT_SOURCE_DIR}/glyphnames_gen.py" "${VELLUMITE_DATA_OUT}"
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/glyphnames_gen.py" "${CMAKE_CURRENT_SOURCE_DIR}/chardata_gen.py"
  COMMENT "Generating the glyph-name lists"
  VERBATIM)
# The rule lives in this folder: a target here runs it before the engine builds.
add_custom_target(vellumite_glyphnames DEPENDS ${VELLUMITE_GLYPHNAMES_OUT})
add_dependencies(vellumite_engine vellumite_glyphnames)
target_sources(vellumite_engine PRIVATE "${VELLUMITE_DATA_OUT}/glyphnames_data.cpp")
# The list test compares the carried file with the one generated here; only it is told where
# that lies, so the engine's command lines stay alike in every checkout.
set(VELLUMITE_GLYPHLIST_DAT "${VELLUMITE_DATA_OUT}/glyphlist.dat" PARENT_SCOPE)
