# The user manual: HTML pages written by hand (data/help), copied beside the program in
# the build folder so that a program run from there finds them, and a PDF made from the
# same pages by a small Qt program at build time. Both are installed with the program
# under share/vellumite/help.
include(GNUInstallDirs)
set(VELLUMITE_HELP_SRC "${CMAKE_CURRENT_SOURCE_DIR}/help")
# The pages in reading order: the PDF follows it.
set(VELLUMITE_HELP_PAGES index.html step1_template.html step2_pages.html step3_font.html options.html
  template_editor.html troubleshooting.html)
set(VELLUMITE_HELP_OUT "${CMAKE_BINARY_DIR}/help")
set(help_sources)
set(help_copies)
foreach(page IN LISTS VELLUMITE_HELP_PAGES ITEMS manual.css)
  list(APPEND help_sources "${VELLUMITE_HELP_SRC}/${page}")
  list(APPEND help_copies "${VELLUMITE_HELP_OUT}/${page}")
endforeach()
list(TRANSFORM VELLUMITE_HELP_PAGES PREPEND "${VELLUMITE_HELP_SRC}/" OUTPUT_VARIABLE help_page_paths)

add_executable(help_pdf_builder "${CMAKE_CURRENT_SOURCE_DIR}/help_pdf_builder.cpp")
target_link_libraries(help_pdf_builder PRIVATE Qt6::Gui)
add_custom_command(
  OUTPUT ${help_copies} "${VELLUMITE_HELP_OUT}/VellumiteManual.pdf"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELLUMITE_HELP_OUT}"
  COMMAND "${CMAKE_COMMAND}" -E copy ${help_sources} "${VELLUMITE_HELP_OUT}"
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "$<TARGET_FILE:help_pdf_builder>" "${VELLUMITE_HELP_OUT}/VellumiteManual.pdf"
          "${VELLUMITE_HELP_SRC}/manual.css" ${help_page_paths}
  DEPENDS help_pdf_builder ${help_sources}
  COMMENT "Building the user manual"
  VERBATIM)
add_custom_target(help_manual ALL DEPENDS ${help_copies} "${VELLUMITE_HELP_OUT}/VellumiteManual.pdf")
install(FILES ${help_sources} "${VELLUMITE_HELP_OUT}/VellumiteManual.pdf"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/vellumite/help")
