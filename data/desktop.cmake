# The program on the desktop: its desktop entry (with the jump list's task as an
# action), its AppStream metadata and its icon, the scalable one and PNG renderings at
# the icon theme's sizes, each also at twice the pixels for screens of two device
# pixels per pixel (the theme's "@2" folders), all installed by `cmake --install`.
include(GNUInstallDirs)
set(VELLUMITE_DESKTOP_ID "example.ostrel_hub.Vellumite")
set(VELLUMITE_DESKTOP_SRC "${CMAKE_CURRENT_SOURCE_DIR}/desktop")
set(VELLUMITE_ICON_SIZES 16 22 24 32 48 64 128 256)
# Each size as the theme names its folder: "48x48" and "48x48@2".
set(VELLUMITE_ICON_SPECS)
set(VELLUMITE_ICON_FOLDERS)
foreach(size IN LISTS VELLUMITE_ICON_SIZES)
  list(APPEND VELLUMITE_ICON_SPECS "${size}" "${size}@2")
  list(APPEND VELLUMITE_ICON_FOLDERS "${size}x${size}" "${size}x${size}@2")
endforeach()

add_executable(icon_renderer "${CMAKE_CURRENT_SOURCE_DIR}/icon_renderer.cpp")
target_link_libraries(icon_renderer PRIVATE Qt6::Gui Qt6::Svg)
set(icon_outputs)
foreach(folder IN LISTS VELLUMITE_ICON_FOLDERS)
  list(APPEND icon_outputs "${VELLUMITE_DATA_OUT}/icons/${folder}/apps/${VELLUMITE_DESKTOP_ID}.png")
endforeach()
add_custom_command(
  OUTPUT ${icon_outputs}
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          "$<TARGET_FILE:icon_renderer>" "${VELLUMITE_DESKTOP_SRC}/${VELLUMITE_DESKTOP_ID}.svg"
          "${VELLUMITE_DATA_OUT}/icons" "${VELLUMITE_DESKTOP_ID}" ${VELLUMITE_ICON_SPECS}
  DEPENDS icon_renderer "${VELLUMITE_DESKTOP_SRC}/${VELLUMITE_DESKTOP_ID}.svg"
  COMMENT "Rendering the program's icon"
  VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${icon_outputs})

install(FILES "${VELLUMITE_DESKTOP_SRC}/${VELLUMITE_DESKTOP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT desktop)
install(FILES "${VELLUMITE_DESKTOP_SRC}/${VELLUMITE_DESKTOP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT desktop)
install(FILES "${VELLUMITE_DESKTOP_SRC}/${VELLUMITE_DESKTOP_ID}.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT desktop)
foreach(folder IN LISTS VELLUMITE_ICON_FOLDERS)
  install(FILES "${VELLUMITE_DATA_OUT}/icons/${folder}/apps/${VELLUMITE_DESKTOP_ID}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${folder}/apps" COMPONENT desktop)
endforeach()
