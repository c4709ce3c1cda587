# cmake -DTAVRO_DIR=<repository> -DWORK=<folder for scratch folders> -DGENERATOR=<generator> -P subproject_check.cmake
#
# Configures a throw-away project that takes tavro in with add_subdirectory, twice. The first pass
# checks that tavro finds its own files (not the outer project's): every .ui search path of its
# targets exists and the programs land in tavro's own build folder. The second pass must leave the
# generated sources as they were, so that a new configure does not make the build start over.
foreach(var TAVRO_DIR WORK GENERATOR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

# A folder of this run's own below the one given: another run in the same build folder (a
# second ctest at once) must not wipe it while this one configures.
string(TIMESTAMP stamp "%Y%m%d%H%M%S")
string(RANDOM LENGTH 12 salt)
set(WORK ${WORK}/run-${stamp}-${salt})
file(MAKE_DIRECTORY ${WORK}/outer)
file(WRITE ${WORK}/outer/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C CXX)
add_subdirectory(${TAVRO_DIR} tavro)

function(collect_targets dir)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    collect_targets(${sub})
    list(APPEND here ${found})
  endforeach()
  set(found ${here} PARENT_SCOPE)
endfunction()
collect_targets(${TAVRO_DIR})

set(problems "")
foreach(t IN LISTS found)
  get_target_property(paths ${t} AUTOUIC_SEARCH_PATHS)
  foreach(p IN LISTS paths)
    if(p AND NOT IS_DIRECTORY ${p})
      string(APPEND problems "\n  ${t}: .ui search path ${p} does not exist")
    endif()
  endforeach()
endforeach()
get_target_property(bin tavro RUNTIME_OUTPUT_DIRECTORY)
cmake_path(IS_PREFIX tavro_BINARY_DIR "${bin}" inside)
if(NOT inside)
  string(APPEND problems "\n  tavro is built into ${bin}, outside tavro's build folder")
endif()
if(problems)
  message(FATAL_ERROR "tavro as a subproject:${problems}")
endif()
]=])

function(configure pass)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/outer -B ${WORK}/build -G ${GENERATOR}
            -DTAVRO_DIR=${TAVRO_DIR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${pass} configure failed:\n${err}")
  endif()
endfunction()

# The sources the configure generates, with their modification times.
function(snapshot var)
  file(GLOB_RECURSE files ${WORK}/build/*.cpp ${WORK}/build/*.c ${WORK}/build/*.h)
  set(list "")
  foreach(f IN LISTS files)
    file(TIMESTAMP ${f} t "%Y%m%d%H%M%S" UTC)
    list(APPEND list "${f}@${t}")
  endforeach()
  set(${var} "${list}" PARENT_SCOPE)
endfunction()

configure(first)
snapshot(before)
if(NOT before)
  message(FATAL_ERROR "the configure generated no sources to compare")
endif()
# Timestamps count whole seconds: let one pass before the second configure.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
configure(second)
snapshot(after)
if(NOT before STREQUAL after)
  list(REMOVE_ITEM after ${before})
  list(JOIN after "\n  " changed)
  message(FATAL_ERROR "a second configure rewrote generated sources:\n  ${changed}")
endif()
file(REMOVE_RECURSE ${WORK})
