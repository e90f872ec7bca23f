# The character data start-up would otherwise parse from text: a build tool linked with
# the engine parses the carried Unicode character table and makes the production glyph
# names from it, and the unit it emits carries both as the prepared table
# "riCharacterTables" (fontdata/character_tables.h). Like the accents font, the unit
# goes into the built-data library, which the engine the tool links does not hold.
add_executable(chardata_tables_builder "${CMAKE_CURRENT_SOURCE_DIR}/chardata_tables_builder.cpp")
target_link_libraries(chardata_tables_builder PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vellumite_engine>")
add_custom_command(
  OUTPUT "${VELLUMITE_DATA_OUT}/chardata_tables.cpp"
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "$<TARGET_FILE:chardata_tables_builder>" "${VELLUMITE_DATA_OUT}"
  DEPENDS chardata_tables_builder
  COMMENT "Preparing the character tables"
  VERBATIM)
target_sources(vellumite_built_data PRIVATE "${VELLUMITE_DATA_OUT}/chardata_tables.cpp")
