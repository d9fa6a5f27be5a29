# Compiler cache and sanitizer settings shared by every target.

find_program(FENDRIL_CCACHE ccache)
if(FENDRIL_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${FENDRIL_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${FENDRIL_CCACHE})
endif()

# Line tables are enough for sanitizer reports and keep links short.
set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
set(CMAKE_C_FLAGS_DEBUG "-O1 -g1")

if(FENDRIL_SANITIZE)
    set(_fendril_san "-fsanitize=${FENDRIL_SANITIZE} -fno-omit-frame-pointer")
    if(FENDRIL_SANITIZE MATCHES "undefined")
        string(APPEND _fendril_san " -fno-sanitize=vptr")
    endif()
    string(APPEND CMAKE_CXX_FLAGS " ${_fendril_san}")
    string(APPEND CMAKE_C_FLAGS " ${_fendril_san}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=${FENDRIL_SANITIZE}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " -fsanitize=${FENDRIL_SANITIZE}")
    string(APPEND CMAKE_MODULE_LINKER_FLAGS " -fsanitize=${FENDRIL_SANITIZE}")
endif()
