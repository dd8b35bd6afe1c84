# Read by ctest (each folder's test binary has an include file that calls this): registers one
# test per GoogleTest suite of the binary, <folder>.<Suite>, so that ctest -j spreads a binary's
# suites over the cores. The suites come from the binary's --gtest_list_tests, kept beside it until
# the binary changes. A binary that is missing or cannot list its tests runs whole as the test
# <folder>, which then fails as it would have.
#
# Variables the include file sets:
#   VELLUMORA_SUITE_FOLDER, VELLUMORA_SUITE_BINARY, VELLUMORA_SUITE_DIRECTORY (working directory),
#   VELLUMORA_SUITE_ENVIRONMENT, VELLUMORA_SUITE_TIMEOUT,
#   VELLUMORA_SUITE_COSTS: <folder>.<Suite> <cost> <shards> ... (tests/CMakeLists.txt); a suite with
#     shards above 1 runs as that many tests <folder>.<Suite>.shard<i>of<n>, each with its share of
#     the cost, through GoogleTest's own sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX).
#   VELLUMORA_SUITE_DISABLED: <folder>.<Suite> ... registered as disabled tests (not run).

# vellumora_list_suites(<binary> <out>): "<Suite> <number of tests>" pairs, in the binary's order,
# without disabled suites and tests; fails (<out>-NOTFOUND) when the binary does not list them.
function(vellumora_list_suites binary out)
  set(${out} "${out}-NOTFOUND" PARENT_SCOPE)
  if(NOT EXISTS "${binary}")
    return()
  endif()
  set(_cache "${binary}.suites")
  if(EXISTS "${_cache}" AND NOT "${binary}" IS_NEWER_THAN "${_cache}")
    file(STRINGS "${_cache}" _suites)
    set(${out} ${_suites} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${binary}" --gtest_list_tests
                  OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result TIMEOUT 300)
  if(NOT _result EQUAL 0)
    message(WARNING "${binary} --gtest_list_tests failed (${_result}): ${_errors}")
    return()
  endif()
  # Suite lines start in the first column and end with a dot (typed suites add a comment); test
  # lines are indented. Parameter comments may hold any character, list separators included.
  string(REGEX REPLACE "[][;\\\\]" "_" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  set(_suite "")
  set(_count 0)
  foreach(line IN LISTS _lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
      if(_count GREATER 0)
        list(APPEND _suites "${_suite} ${_count}")
      endif()
      set(_suite "${CMAKE_MATCH_1}")
      set(_count 0)
      if(_suite MATCHES "^DISABLED_")
        set(_suite "")
      endif()
    elseif(NOT _suite STREQUAL "" AND line MATCHES "^  [A-Za-z0-9_/]+" AND NOT line MATCHES "^  DISABLED_")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  if(_count GREATER 0)
    list(APPEND _suites "${_suite} ${_count}")
  endif()
  if(NOT _suites)
    return()
  endif()
  string(REPLACE ";" "\n" _text "${_suites}")
  file(WRITE "${_cache}.tmp" "${_text}\n")
  file(RENAME "${_cache}.tmp" "${_cache}")
  set(${out} ${_suites} PARENT_SCOPE)
endfunction()

function(vellumora_add_suite_tests)
  set(_folder ${VELLUMORA_SUITE_FOLDER})
  set(_properties WORKING_DIRECTORY "${VELLUMORA_SUITE_DIRECTORY}" TIMEOUT ${VELLUMORA_SUITE_TIMEOUT}
                  LABELS ${_folder})
  vellumora_list_suites("${VELLUMORA_SUITE_BINARY}" _suites)
  if(NOT _suites)
    add_test(${_folder} "${VELLUMORA_SUITE_BINARY}")
    set_tests_properties(${_folder} PROPERTIES ${_properties} ENVIRONMENT "${VELLUMORA_SUITE_ENVIRONMENT}")
    return()
  endif()
  foreach(entry IN LISTS _suites)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 _suite)
    list(GET entry 1 _tests)
    set(_name ${_folder}.${_suite})
    set(_cost 0)
    set(_shards 1)
    list(FIND VELLUMORA_SUITE_DISABLED ${_name} _disabled_at)
    set(_disabled FALSE)
    if(_disabled_at GREATER_EQUAL 0)
      set(_disabled TRUE)
    endif()
    list(FIND VELLUMORA_SUITE_COSTS ${_name} _at)
    if(_at GREATER_EQUAL 0)
      math(EXPR _at_cost "${_at} + 1")
      math(EXPR _at_shards "${_at} + 2")
      list(GET VELLUMORA_SUITE_COSTS ${_at_cost} _cost)
      list(GET VELLUMORA_SUITE_COSTS ${_at_shards} _shards)
      if(_shards GREATER _tests)
        set(_shards ${_tests})
      endif()
    endif()
    if(_shards LESS_EQUAL 1)
      add_test(${_name} "${VELLUMORA_SUITE_BINARY}" "--gtest_filter=${_suite}.*")
      set_tests_properties(${_name} PROPERTIES ${_properties} COST ${_cost} DISABLED ${_disabled}
                           ENVIRONMENT "${VELLUMORA_SUITE_ENVIRONMENT}")
      continue()
    endif()
    math(EXPR _share "${_cost} / ${_shards}")
    math(EXPR _last "${_shards} - 1")
    foreach(index RANGE ${_last})
      math(EXPR _number "${index} + 1")
      set(_shard ${_name}.shard${_number}of${_shards})
      add_test(${_shard} "${VELLUMORA_SUITE_BINARY}" "--gtest_filter=${_suite}.*")
      set_tests_properties(${_shard} PROPERTIES ${_properties} COST ${_share} DISABLED ${_disabled} ENVIRONMENT
                           "${VELLUMORA_SUITE_ENVIRONMENT};GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endforeach()
endfunction()

vellumora_add_suite_tests()
