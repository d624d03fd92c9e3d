# Writes OUT: a C++ source holding every DIR/<id>.png as bytes and a function that registers them
# by id. A function, not a static object: the library is static and an unreferenced object would
# not be linked.
file(GLOB pngs ${DIR}/*.png)
list(SORT pngs)
set(body "// Generated from quotaris/drawtools/res/bitmaps by EmbedPngs.cmake.\n#include \"platform/Resources.h\"\n\nnamespace {\n")
set(adds "")
foreach(png ${pngs})
  get_filename_component(id ${png} NAME_WE)
  file(READ ${png} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char kPng${id}[] = {${bytes}};\n")
  string(APPEND adds "    QvAddBitmapResource(module, ${id}, kPng${id}, sizeof kPng${id});\n")
endforeach()
string(APPEND body "\n} // namespace\n\nvoid DrawtoolsAddPngResources(HINSTANCE module)\n{\n${adds}}\n")
file(WRITE ${OUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
