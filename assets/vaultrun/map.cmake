# The maze map, compiled from its drawing. Its plan joins the previews.
set(_vr ${CMAKE_CURRENT_SOURCE_DIR}/vaultrun)
dospc_asset(VAULTRUN.MAP mazemap ${_vr}/maze.txt
  ARGS build ${_vr}/maze.txt --out ${_out}/VAULTRUN.MAP)

set(_plan ${CMAKE_BINARY_DIR}/previews/VAULTRUN.MAP.png)
add_custom_command(
  OUTPUT ${_plan}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/previews
  COMMAND $<TARGET_FILE:mazemap> plan ${_out}/VAULTRUN.MAP --out ${_plan}
  DEPENDS mazemap ${_out}/VAULTRUN.MAP
  VERBATIM)
add_custom_target(vaultrun_map_plan DEPENDS ${_plan})
# The previews target is made after this file is read.
cmake_language(DEFER CALL add_dependencies dospc_data_previews vaultrun_map_plan)
