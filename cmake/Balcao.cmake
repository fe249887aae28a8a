# In a unity build, the sources listed in unity-skip.cmake compile on their own.
include(${CMAKE_CURRENT_LIST_DIR}/unity-skip.cmake)
function(balcao_unity_skip)
  if(NOT BALCAO_UNITY)
    return()
  endif()
  foreach(_f ${ARGN})
    file(RELATIVE_PATH _r ${PROJECT_SOURCE_DIR} ${_f})
    if(_r IN_LIST BALCAO_UNITY_SKIP)
      set_source_files_properties(${_f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# balcao_library(<target> [LIBS <libs...>])
# One static library from every .cpp/.h of the current folder (not below it).
function(balcao_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT _src)
    # A subsystem with nothing built yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${_src})
  balcao_unity_skip(${_src})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# balcao_test(<folder-name> LIBS <libs...> [COST <seconds>])
# One test program per tests/ folder; every TEST becomes a CTest case.
# COST: about how long one of its shards runs under the sanitizers, so that a
# run with no timings of its own yet (a fresh clone) starts the long shards first
# instead of leaving them for the end.
function(balcao_test name)
  cmake_parse_arguments(ARG "" "COST" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${_src})
  balcao_unity_skip(${_src})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock Qt6::Test)
  # GoogleTest's assertions expand to if-else; an unbraced if around one is fine.
  target_compile_options(${target} PRIVATE -Wall -Wno-unused-parameter -Wno-dangling-else)
  if(BALCAO_SANITIZE)
    # The tests' own code compiles at -Og: a batch takes about a quarter less time than at -O1
    # (most of it is code generation for the assertions and fixtures) and the tests run as fast.
    # The program's libraries and the test support keep the build's -O1.
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(BALCAO_UNITY)
    # A fixture in an anonymous namespace is a test's base in a batch whose main file is another.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(BALCAO_TEST_SHARDS)
    # One process per test pays the program's start and the leak check at its exit some
    # fourteen hundred times: the test build runs each program in shards instead, as many
    # as it has sources, each shard a process running its share of the tests.
    set(_cpp ${_src})
    list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
    list(LENGTH _cpp _partes)
    math(EXPR _ultima "${_partes} - 1")
    foreach(_i RANGE ${_ultima})
      add_test(NAME ${name}.parte${_i} COMMAND ${target})
      set_tests_properties(${name}.parte${_i} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${_partes};GTEST_SHARD_INDEX=${_i}")
      if(ARG_COST)
        set_tests_properties(${name}.parte${_i} PROPERTIES COST ${ARG_COST})
      endif()
    endforeach()
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TEST_PREFIX "${name}.")
  endif()
endfunction()
