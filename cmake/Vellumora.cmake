# vellumora_folder_library(<folder> [DEPS <targets>...])
# Builds every .cpp of the folder into the static library vm_<folder>.
function(vellumora_folder_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(vm_${folder} STATIC ${_sources})
    target_include_directories(vm_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(vm_${folder} PUBLIC ${ARG_DEPS})
  else()
    # A folder without sources yet passes nothing on: its folder dependencies would otherwise
    # form a cycle with the link group of vm_all, which holds the folders that have sources.
    add_library(vm_${folder} INTERFACE)
    target_include_directories(vm_${folder} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# vellumora_folder_tests(<folder>)
# Builds every .cpp of tests/<folder> into the test binary <folder>_tests.
function(vellumora_folder_tests folder)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${folder}_tests ${_sources})
  target_link_libraries(${folder}_tests PRIVATE vm_fixtures vm_all GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${folder} COMMAND ${folder}_tests)
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;VELLUMORA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
    TIMEOUT 900)
endfunction()
