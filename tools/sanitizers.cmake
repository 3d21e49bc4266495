# -DORVO_SANITIZE=ON: the host build under AddressSanitizer and
# UndefinedBehaviorSanitizer, every report fatal. Resident data lives in its
# own section, which ASan leaves without guard zones unless told to cover it.
option(ORVO_SANITIZE "Build the host suite with ASan and UBSan" OFF)
if(ORVO_SANITIZE)
  set(ORVO_SANITIZE_FLAGS -fsanitize=address,undefined -fsanitize-sections=orvo_resident
    -fno-sanitize-recover=all -fno-omit-frame-pointer -O1)
  add_compile_options(${ORVO_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
