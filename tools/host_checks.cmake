# Checks of the host tools themselves.

# The resident-data check names a stray variable and says how to mend it
# (with the sanitizers too, whose own records it must tell apart).
add_library(resident_check_selftest OBJECT ${CMAKE_SOURCE_DIR}/tools/check_resident_data_selftest.cpp)
add_test(NAME resident_data_check_names_a_stray_variable
  COMMAND ${CMAKE_SOURCE_DIR}/tools/check_resident_data.sh $<TARGET_OBJECTS:resident_check_selftest>)
set_tests_properties(resident_data_check_names_a_stray_variable PROPERTIES
  PASS_REGULAR_EXPRESSION "count_calls\\(\\)::calls [^\n]*tag it RESIDENT[^\n]*\n  stray_counter [^\n]*tag it RESIDENT")

if(TARGET orvo-sim)
  # Index pacing waiting for marks no voice reports: the run ends, held at its
  # limit, and says so.
  add_test(NAME orvo_sim_limit_ends_a_wait_for_the_voice
    COMMAND orvo-sim --app "editor=one two three four five six seven eight.  nine" --
      --keys ctrl+apostrophe ctrl+apostrophe ctrl+shift+i Home alt+KP_Multiply alt+KP_Delete)
  set_tests_properties(orvo_sim_limit_ends_a_wait_for_the_voice PROPERTIES TIMEOUT 30
    PASS_REGULAR_EXPRESSION "LIMIT: after key alt\\+KP_Multiply the program was still busy[^\n]*\n(.*\n)*LIMIT: reached 1 time")
endif()

# The resident folders stack one way (platform, speech, review, windows,
# files, core) and never use the host tools, and the files of a folder stack
# one way too; the check names any include that goes up and any files that
# include each other, and is shown to on a small tree of its own.
add_test(NAME folder_order COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME folder_order_check_names_an_upward_include
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_SOURCE_DIR}/tools/check_layers_selftest)
set_tests_properties(folder_order_check_names_an_upward_include PROPERTIES
  PASS_REGULAR_EXPRESSION "speech/up.cpp:2: includes \"core/flags.h\": speech/ is below core/[^\n]*\nreview/host.cpp:2: includes \"platform/sim/machine.h\"[^\n]*host file[^\n]*\nfiles/: files/ring, files/turn include each other\n2 include\\(s\\)[^\n]*\n1 circle"
  FAIL_REGULAR_EXPRESSION "windows/ok.cpp")
