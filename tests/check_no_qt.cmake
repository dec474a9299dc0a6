# Fails when a library other than ui_qt links Qt, or a source outside ui/qt and the Qt
# tests includes a Qt header.
file(READ ${LINKS} links)
if(links MATCHES "Qt6::|Qt5::|libQt")
    message(FATAL_ERROR "a Qt-free library links Qt:\n${links}")
endif()
file(GLOB_RECURSE sources ${ROOT}/ui/*.h ${ROOT}/ui/*.cpp ${ROOT}/comparator/*.h ${ROOT}/comparator/*.cpp
     ${ROOT}/Nemtrak/*.h ${ROOT}/Nemtrak/*.cpp)
foreach(f ${sources})
    if(f MATCHES "/ui/qt/")
        continue()
    endif()
    file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"]Q[A-Za-z]")
    if(hits)
        message(FATAL_ERROR "${f} includes Qt: ${hits}")
    endif()
endforeach()
message(STATUS "no Qt outside ui/qt")
