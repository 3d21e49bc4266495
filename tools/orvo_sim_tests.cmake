# orvo-sim's own checks.
if(TARGET orvo-sim)
  # Index pacing waiting for marks no voice reports: the run ends, held at its
  # limit, and says so.
  add_test(NAME orvo_sim_limit_ends_a_wait_for_the_voice
    COMMAND orvo-sim --app "editor=one two three four five six seven eight.  nine" --
      --keys ctrl+apostrophe ctrl+apostrophe ctrl+shift+i Home alt+KP_Multiply alt+KP_Delete)
  set_tests_properties(orvo_sim_limit_ends_a_wait_for_the_voice PROPERTIES TIMEOUT 30
    PASS_REGULAR_EXPRESSION "LIMIT: after key alt\\+KP_Multiply the program was still busy[^\n]*\n(.*\n)*LIMIT: reached 1 time")
endif()
