# What `cmake --install` puts into a per-user version tree (scripts/install chooses the prefix):
#
#   bin/lumacrest-studio
#   share/lumacrest-studio/builtin/...                        the resource root the studio finds
#                                                             beside its executable
#   share/applications/com.lumacrest.studio.desktop
#   share/icons/hicolor/{32x32,128x128,256x256}/apps/com.lumacrest.studio.png
#
# The icons are made at build time from resources/builtin/app-icon.png. Everything belongs to the
# component "studio", so nothing another target might install comes along.

set(LUMACREST_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/builtin/app-icon.png")
set(LUMACREST_ICON_SIZES 32 128 256)
set(icon_files)
foreach(size ${LUMACREST_ICON_SIZES})
  set(icon "${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/com.lumacrest.studio.png")
  get_filename_component(icon_dir "${icon}" DIRECTORY)
  add_custom_command(
    OUTPUT "${icon}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${icon_dir}"
    COMMAND make_app_icon "${LUMACREST_ICON_SOURCE}" ${size} "${icon}"
    DEPENDS "${LUMACREST_ICON_SOURCE}" make_app_icon
    COMMENT "Making the ${size} x ${size} icon"
    VERBATIM)
  list(APPEND icon_files "${icon}")
  install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps" COMPONENT studio)
endforeach()
add_custom_target(app_icons ALL DEPENDS ${icon_files})

install(TARGETS lumacrest-studio RUNTIME DESTINATION bin COMPONENT studio)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/builtin" DESTINATION share/lumacrest-studio COMPONENT studio)
install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/com.lumacrest.studio.desktop" DESTINATION share/applications
        COMPONENT studio)
