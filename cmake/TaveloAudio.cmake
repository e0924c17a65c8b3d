# libsndfile (Debian's libsndfile1-dev) reads audio files where it is found; TAVELO_AUDIO
# turns it off. The Windows build has none: there an audio file is refused.
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(SNDFILE QUIET IMPORTED_TARGET GLOBAL sndfile)
  endif()
endif()
if(SNDFILE_FOUND)
  option(TAVELO_AUDIO "Read audio files through libsndfile" ON)
else()
  set(TAVELO_AUDIO OFF)
endif()
message(STATUS "Audio files through libsndfile: ${TAVELO_AUDIO}")
