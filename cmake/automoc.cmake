# kesti_automoc(TARGET): moc for a target whose sources a folder glob finds.
#
# Under Ninja, AUTOMOC runs again only when a file it saw last time (or the
# folder's CMakeLists.txt) has changed; a Qt class added since is not among
# them, its moc output never gets built, and linking fails on its vtable.
# The target's source list is therefore kept in a file that the folder
# reads as a list file: rewritten (and so newer) only when the glob finds
# another set of files, which makes AUTOMOC run again.
function(kesti_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  get_target_property(sources ${target} SOURCES)
  list(JOIN sources "\n#   " text)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "# The sources of ${target} AUTOMOC last saw:\n#   ${text}\n")
  include(${list_file})
endfunction()
