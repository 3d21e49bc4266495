# DOSBox runs without a hardware synthesizer (e2e/voice_checks.py).
set(VOICE_CHECKS ${CMAKE_SOURCE_DIR}/e2e/voice_checks.py)
# A stock DOSBox: no synthesizer answers on COM1, no parallel ports.
add_test(NAME dosbox_stock_serial COMMAND python3 ${VOICE_CHECKS} stock ${ORVO_DOS_DIR})
set_tests_properties(dosbox_stock_serial PROPERTIES LABELS dosbox TIMEOUT 180
  REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/PCHECK.COM")
# The launcher (orvo-dosbox) with a stand-in voice and ORVO other 1.
add_test(NAME dosbox_launcher COMMAND python3 ${VOICE_CHECKS} launcher ${ORVO_DOS_DIR})
set_tests_properties(dosbox_launcher PROPERTIES LABELS dosbox TIMEOUT 360
  REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/PCHECK.COM")

# ORVO voice 1 through the software synthesizer, once the build has it.
function(orvo_voice_dosbox_test)
  if(TARGET orvo-voice)
    add_test(NAME dosbox_voice COMMAND python3 ${VOICE_CHECKS} voice ${ORVO_DOS_DIR} $<TARGET_FILE:orvo-voice>)
    set_tests_properties(dosbox_voice PROPERTIES LABELS dosbox TIMEOUT 180
      REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/VOICE.CFG")
    # The launcher's scripted session with ORVO dectalk 1: the voice reads DECtalk.
    add_test(NAME dosbox_launcher_dectalk COMMAND python3 ${VOICE_CHECKS} launcher-dectalk ${ORVO_DOS_DIR}
      $<TARGET_FILE:orvo-voice>)
    set_tests_properties(dosbox_launcher_dectalk PROPERTIES LABELS dosbox TIMEOUT 200
      REQUIRED_FILES "${ORVO_DOS_DIR}/ORVO.COM;${ORVO_DOS_DIR}/DECTALK.CFG")
    # The launcher without DOSBox: installed, the voice's protocol, a voice that cannot start.
    add_test(NAME launcher_start COMMAND python3 ${VOICE_CHECKS} launcher-start $<TARGET_FILE:orvo-voice>
      ${CMAKE_SOURCE_DIR})
    set_tests_properties(launcher_start PROPERTIES TIMEOUT 120)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvo_voice_dosbox_test)
