# Lays out the page's disk: the data files of a native build, and for each
# program file a link naming the program linked into the page.
file(REMOVE_RECURSE ${DISK})
file(MAKE_DIRECTORY ${DISK})
file(GLOB entries RELATIVE ${DATA} ${DATA}/*)
foreach(entry ${entries})
  string(TOUPPER "${entry}" upper)
  if(upper MATCHES "\\.EXE$")
    string(REGEX REPLACE "\\.EXE$" "" name "${upper}")
    file(WRITE ${DISK}/${upper} "PCWEB1 ${name}\n")
  else()
    file(COPY ${DATA}/${entry} DESTINATION ${DISK})
  endif()
endforeach()
