# -DORVO_SANITIZE=ON: the host build under AddressSanitizer and
# UndefinedBehaviorSanitizer, every report fatal. Resident data lives in its
# own section, which ASan leaves without guard zones unless told to cover it.
# Unoptimised: it builds in half the time of -O1 and the suite still runs in
# seconds.
option(ORVO_SANITIZE "Build the host suite with ASan and UBSan" OFF)
if(ORVO_SANITIZE)
  set(ORVO_SANITIZE_FLAGS -fsanitize=address,undefined -fsanitize-sections=orvo_resident
    -fno-sanitize-recover=all -fno-omit-frame-pointer -O0)
  add_compile_options(${ORVO_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# -DORVO_FUZZ=ON (with clang): everything built for libFuzzer under ASan and
# UBSan; the fuzz targets in fuzz/ link the fuzzer's main. Clang has no
# option to give the resident section guard zones.
option(ORVO_FUZZ "Build the fuzz targets (clang)" OFF)
if(ORVO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -Wno-error)
  add_link_options(-fsanitize=address,undefined)
endif()
