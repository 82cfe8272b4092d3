# Build helpers shared by every folder.

# trw_library(name folder [DEPS libs...]): a static library of every .cpp in the folder.
function(trw_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# trw_isolated_test(name command...): a ctest test that runs on a display and a
# Wine prefix of its own (tools/isolated.sh), so that ctest -j runs tests side by side.
function(trw_isolated_test name)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/isolated.sh ${name} ${ARGN})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "TRW_BUILD=${CMAKE_BINARY_DIR}")
endfunction()

# trw_test(name [DEPS libs...] [SOURCES extra...]): one test executable of every
# *_test.cpp in the folder, registered as one ctest test (each Wine start costs time).
# TRW_NO_MODAL_UI: a box or dialog that a test did not script is never shown.
function(trw_test name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name} ${srcs} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE trw_testmain ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  trw_isolated_test(${name} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "TRW_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;TRW_BIN=${CMAKE_BINARY_DIR}/bin;TRW_NO_MODAL_UI=1")
endfunction()
