# Small helpers so a subsystem's CMakeLists stays a few lines long.

# tavro_static_library(NAME DIR [QT_PCH] [UNITY] [LIBS ...]): a static library of every source below DIR;
# QT_PCH for a library whose sources are mostly Qt Widgets code: they share one precompiled header
# (a source that includes little of Qt would spend more on loading it than it saves). UNITY compiles
# eight sources at a time as one (they share the parsing of Qt): only for a library whose sources
# keep their file-local names apart, since compiled together they meet.
function(tavro_static_library name)
  cmake_parse_arguments(A "QT_PCH;UNITY" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    # Written only when the text changes, so a new configure does not rebuild it.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// empty until the subsystem has sources\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources)
  if(A_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(A_QT_PCH AND TAVRO_USE_PCH)
    target_precompile_headers(${name} REUSE_FROM tavro_qt_pch)
  endif()
  # Ninja reruns moc only when a file it already knows changes, so a header added since the last
  # configure would never be moc'ed: when the list of sources changes, the stamp goes.
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  string(REPLACE ";" "\n" listed "${srcs}\n")
  set(before "")
  if(EXISTS ${listing})
    file(READ ${listing} before)
  endif()
  if(NOT before STREQUAL listed)
    file(WRITE ${listing} "${listed}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
endfunction()

# tavro_tests(LABEL LIBS ...): one GoogleTest program, LABEL_tests, of every *_test.cpp in the
# current folder, its cases registered with CTest under LABEL (each case still runs in a process of
# its own). The files are compiled a few at a time as one source (a unity build): they share the
# parsing of Qt, GoogleTest and the subsystem's headers, which is most of a test file's compile
# time, and a label has one moc step and one link instead of one per file. A file that cannot be
# compiled together with others is marked SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.
# A file that replaces something program-wide (such as the global operator new) is named under
# OWN_PROGRAM and becomes a program of its own, LABEL_<file>, so the rest of the label never runs
# with its replacement.
function(tavro_tests label)
  cmake_parse_arguments(A "" "" "LIBS;OWN_PROGRAM" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(programs ${label}_tests)
  foreach(own IN LISTS A_OWN_PROGRAM)
    list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${own})
    get_filename_component(stem ${own} NAME_WE)
    add_executable(${label}_${stem} ${own})
    list(APPEND programs ${label}_${stem})
  endforeach()
  add_executable(${label}_tests ${tests})
  set_target_properties(${label}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRO_TEST_BATCH})
  foreach(exe IN LISTS programs)
    target_link_libraries(${exe} PRIVATE testsupport ${A_LIBS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC warns of a test derived from a fixture in an anonymous namespace once the file is
      # included in a unity source; nothing outside the program ever sees those types.
      target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
    endif()
    if(TAVRO_USE_PCH)
      target_precompile_headers(${exe} REUSE_FROM tavro_test_pch)
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${label}."
      PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# tavro_benchmarks(LIBS ...): one Google Benchmark executable per *_bench.cpp in the current folder.
# A file that defines no main gets the shared one (QApplication, offscreen).
function(tavro_benchmarks prefix)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    file(READ ${src} text)
    if(text MATCHES "int main\\(|BENCHMARK_MAIN")
      add_executable(bench_${prefix}_${stem} ${src})
    else()
      add_executable(bench_${prefix}_${stem} ${src} ${PROJECT_SOURCE_DIR}/bench/common/qt_bench_main.cpp)
      target_link_libraries(bench_${prefix}_${stem} PRIVATE Qt6::Widgets)
    endif()
    target_link_libraries(bench_${prefix}_${stem} PRIVATE benchmark::benchmark ${A_LIBS})
    if(NOT text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      # Nothing of its own for moc: no moc step for the program.
      set_target_properties(bench_${prefix}_${stem} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
  endforeach()
endfunction()

# tavro_shared_library(NAME [LIBS ...]): the static NAME_core of the folder's sources, exported
# whole as the shared library NAME, so tests link the static one and programs the shared one.
function(tavro_shared_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  tavro_static_library(${name}_core LIBS ${A_LIBS})
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_so.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// shared-library wrapper of ${name}_core\n")
  add_library(${name} SHARED ${stub})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_core>")
  target_link_libraries(${name} INTERFACE ${A_LIBS})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 0)
endfunction()

# tavro_module(NAME SOURCES ... LIBS ...): code that alone needs a large library, built as
# bin/libNAME.so and loaded on its first use (platform/util/Module.h), so a start does not load
# that library. The module is self-contained: it links what it uses and exports one C function.
# LOADED_BY names the static library that loads it, so everything linking that one has it built.
function(tavro_module name)
  cmake_parse_arguments(A "" "LOADED_BY" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(A_LOADED_BY)
    add_dependencies(${A_LOADED_BY} ${name})
  endif()
endfunction()

# tavro_soname(VAR PREFIX): the SONAME of the library pkg_check_modules(PREFIX ...) found, for code
# that loads it by name on its first use (platform/util/LibraryTable.h).
function(tavro_soname var prefix)
  find_library(TAVRO_${prefix}_FILE NAMES ${${prefix}_LIBRARIES} HINTS ${${prefix}_LIBRARY_DIRS} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${TAVRO_${prefix}_FILE} OUTPUT_VARIABLE dump)
  string(REGEX MATCH "SONAME +([^\n ]+)" _ "${dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${TAVRO_${prefix}_FILE}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
