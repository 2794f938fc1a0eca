# cmake -DROOT=<source folder> -P folder_removals.cmake: fails on a folder
# removal in the camera tools and the camera's user-mode programs outside the
# one owner, FreshFolder, which removes only the folder it made itself.
# Tests are left out: they remove their own temporaries. Exceptions, each
# with its reason:
cmake_policy(SET CMP0057 NEW)
set(allowed
  # The one remover: the folder FreshFolder made.
  tools/camera-outside/machine/fresh_folder.cpp
  # The transfer library's Format empties the camera memory's media folder,
  # which that stand-in made, as formatting the memory does.
  tools/camera-outside/bulk_fixture.cpp
)
set(folders camera/wizard camera/pages camera/flicker camera/twain camera/hwx tools/camera-outside tools/camctl
  tools/camera-screens)
set(found)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  foreach(source IN LISTS sources)
    if(source MATCHES "_test\\.cpp$" OR source MATCHES "/testing/" OR source IN_LIST allowed)
      continue()
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "remove_all|removeRecursively|rmdir|RemoveDirectory")
    if(lines)
      list(APPEND found "${source}: ${lines}")
    endif()
  endforeach()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "folders removed outside FreshFolder:\n  ${found}")
endif()
