# The maze program's textures and pictures, painted by mazeart from the
# recipes in art/ (walls, marble, pictures; lettering in letters.txt).
set(_va ${CMAKE_CURRENT_SOURCE_DIR}/vaultrun/art)
# Pictures paint their backgrounds from the wall recipes, so every picture
# depends on all recipes.
file(GLOB _va_recipes CONFIGURE_DEPENDS ${_va}/*.txt)
set(_va_pictures
  BRICK0.PCX:brick0 BRICK1.PCX:brick1 BRICK2.PCX:brick2 BRICK3.PCX:brick3
  MARBLE0.DAT:marble0 MARBLE1.DAT:marble1 3DMANDEL.DAT:mandel MURAL.PCX:mural
  CLOCK.PCX:clock 3D.PCX:logo GHOST.PCX:ghost WAIT.PCX:wait INITSCR.PCX:title)
set(_va_files)
foreach(_pair IN LISTS _va_pictures)
  string(REPLACE ":" ";" _pair ${_pair})
  list(GET _pair 0 _file)
  list(GET _pair 1 _recipe)
  dospc_asset(${_file} mazeart "${_va_recipes}"
    ARGS make ${_va}/${_recipe}.txt --out ${_out}/${_file})
  list(APPEND _va_files ${_out}/${_file})
endforeach()

# The contact sheet of all of them, twice their size (the picture in
# docs/ is a copy): `ninja vaultrun_art_sheet`.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/previews/vaultrun-textures.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/previews
  COMMAND $<TARGET_FILE:mazeart> sheet ${_va_files} --scale 2 --out ${CMAKE_BINARY_DIR}/previews/vaultrun-textures.png
  DEPENDS mazeart ${_va_files}
  VERBATIM)
add_custom_target(vaultrun_art_sheet DEPENDS ${CMAKE_BINARY_DIR}/previews/vaultrun-textures.png)
