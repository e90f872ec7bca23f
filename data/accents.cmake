# The accents font "accents.ttf" that generated fonts take their spacing accents from.
# Its outlines are the program's own (accent_outlines.h); a build tool linked with the
# engine draws them into a document and writes the font with the engine's exporter,
# and the unit it emits carries the font as the resource group
# "qzkResourceGroupInline1". That unit cannot go into the engine the tool links, so it
# forms a library of its own that the application and the test programs link whole
# (it registers its table from a static constructor; fontdata/carried_data.h).
add_executable(accents_font_builder "${CMAKE_CURRENT_SOURCE_DIR}/accents_font_builder.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/accent_outlines.h")
target_link_libraries(accents_font_builder PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vellumite_engine>")
set(VELLUMITE_ACCENTS_OUT "${VELLUMITE_DATA_OUT}/accents.ttf" "${VELLUMITE_DATA_OUT}/accents_data.cpp")
add_custom_command(
  OUTPUT ${VELLUMITE_ACCENTS_OUT}
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "$<TARGET_FILE:accents_font_builder>" "${VELLUMITE_DATA_OUT}"
  DEPENDS accents_font_builder "${CMAKE_CURRENT_SOURCE_DIR}/accent_outlines.h"
  COMMENT "Building the accents font"
  VERBATIM)
add_library(vellumite_built_data STATIC "${VELLUMITE_DATA_OUT}/accents_data.cpp")
target_include_directories(vellumite_built_data PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(vellumite_built_data PRIVATE Qt6::Core)
# Where the built font lies, for the tests that let peers judge it.
set(VELLUMITE_ACCENTS_TTF "${VELLUMITE_DATA_OUT}/accents.ttf" PARENT_SCOPE)
