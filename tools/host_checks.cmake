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
