# The two Poppins SemiBold faces (SIL Open Font License) that the skin embeds.
# They come from the npm package pinned in package.json / package-lock.json and
# are fetched with `npm ci` when the files are missing; no font file is kept in
# the repository.

set(FENDRIL_FONT_PACKAGE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@expo-google-fonts/poppins)
set(FENDRIL_FONT_FILES
    ${FENDRIL_FONT_PACKAGE_DIR}/600SemiBold/Poppins_600SemiBold.ttf
    ${FENDRIL_FONT_PACKAGE_DIR}/600SemiBold_Italic/Poppins_600SemiBold_Italic.ttf)

# The version pinned by the lock file; a different installed version is fetched again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json _fendril_lock)
string(JSON _fendril_font_version GET "${_fendril_lock}" packages "node_modules/@expo-google-fonts/poppins" version)

set(_fendril_fonts_present TRUE)
foreach(_font IN LISTS FENDRIL_FONT_FILES ITEMS ${FENDRIL_FONT_PACKAGE_DIR}/package.json)
    if(NOT EXISTS ${_font})
        set(_fendril_fonts_present FALSE)
    endif()
endforeach()

if(_fendril_fonts_present)
    file(READ ${FENDRIL_FONT_PACKAGE_DIR}/package.json _fendril_installed)
    string(JSON _fendril_installed_version GET "${_fendril_installed}" version)
    if(NOT _fendril_installed_version STREQUAL _fendril_font_version)
        set(_fendril_fonts_present FALSE)
    endif()
endif()

if(NOT _fendril_fonts_present)
    find_program(FENDRIL_NPM npm)
    if(NOT FENDRIL_NPM)
        message(FATAL_ERROR "npm is needed to fetch the embedded fonts (run scripts/setup-machine.sh)")
    endif()

    message(STATUS "Fetching the embedded fonts with npm ci")
    execute_process(
        COMMAND ${FENDRIL_NPM} ci --ignore-scripts --no-audit --no-fund
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        RESULT_VARIABLE _npm_result)

    foreach(_font IN LISTS FENDRIL_FONT_FILES)
        if(NOT _npm_result EQUAL 0 OR NOT EXISTS ${_font})
            message(FATAL_ERROR "Could not fetch ${_font} (npm ci returned ${_npm_result})")
        endif()
    endforeach()
endif()

# Resources: FendrilFonts::Poppins_600SemiBold_ttf and
# FendrilFonts::Poppins_600SemiBold_Italic_ttf (with their ...Size).
juce_add_binary_data(FendrilFonts
    HEADER_NAME FendrilFonts.h
    NAMESPACE FendrilFonts
    SOURCES ${FENDRIL_FONT_FILES})

# A plain static library that goes into the plug-in's shared object.
set_target_properties(FendrilFonts PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

target_link_libraries(Fendril PRIVATE FendrilFonts)
