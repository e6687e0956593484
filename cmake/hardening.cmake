# Debian's hardening flags, as dpkg-buildflags gives them to every Debian package (hardening=+all):
# the stack protector, fortified string and memory functions, format checks, read-only
# relocations bound at start (relro, bindnow). The compilers of Debian 12 make position-independent
# executables by default. Only the hardening flags are taken, not dpkg-buildflags' optimisation or
# debug level: the build type keeps those. Off for the sanitizer and fuzz builds, whose run-time
# checks replace the fortified functions.
option(VQ_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(VQ_SANITIZE OR VQ_FUZZ)
  set(VQ_HARDENING OFF)
endif()

# What the build got, for the package test: VQ_HARDENED when the flags were applied, and
# VQ_FORTIFY when they hold a _FORTIFY_SOURCE (applied in the optimised build types only).
set(VQ_HARDENED OFF)
set(VQ_FORTIFY OFF)
find_program(VQ_DPKG_BUILDFLAGS dpkg-buildflags)
if(VQ_HARDENING AND VQ_DPKG_BUILDFLAGS)
  set(VQ_HARDENING_COMPILE_FLAGS "")
  set(VQ_HARDENING_LINK_FLAGS "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${VQ_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      continue()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
      if(flag MATCHES "^-Wl,")
        list(APPEND VQ_HARDENING_LINK_FLAGS ${flag})
      elseif(flag MATCHES "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-D_FORTIFY_SOURCE|-Wformat|-Werror=format-security)")
        list(APPEND VQ_HARDENING_COMPILE_FLAGS ${flag})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES VQ_HARDENING_COMPILE_FLAGS)
  list(REMOVE_DUPLICATES VQ_HARDENING_LINK_FLAGS)
  # The fortified functions need the optimiser; without it (Debug, or no build type) glibc would
  # warn in every file.
  if(VQ_HARDENING_COMPILE_FLAGS OR VQ_HARDENING_LINK_FLAGS)
    set(VQ_HARDENED ON)
  endif()
  foreach(flag ${VQ_HARDENING_COMPILE_FLAGS})
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
      set(VQ_FORTIFY ON)
      add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(${VQ_HARDENING_LINK_FLAGS})
  message(STATUS "Hardening: ${VQ_HARDENING_COMPILE_FLAGS} ${VQ_HARDENING_LINK_FLAGS}")
endif()
