# The layering check needs the folder of Qt's widget headers, to tell a widget include
# from any other Qt include.
get_target_property(qt_widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(TOLVA_QT_WIDGETS_DIR "")
foreach(d ${qt_widget_dirs})
  if(d MATCHES "/QtWidgets$")
    set(TOLVA_QT_WIDGETS_DIR ${d})
  endif()
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/layering/QtWidgetsDir.h CONTENT [[
#pragma once
#define TOLVA_QT_WIDGETS_DIR "@TOLVA_QT_WIDGETS_DIR@"
]] @ONLY)
target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/layering)

# One translation unit that includes every header of the lower folders at once: two
# folders declaring the same name outside their namespaces stop it compiling.
file(GLOB lower_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/platform/*.h ${PROJECT_SOURCE_DIR}/model/*.h ${PROJECT_SOURCE_DIR}/audio/*.h)
set(all_headers_text "// Generated: every header of platform/, model/ and audio/ in one file.\n")
foreach(h ${lower_headers})
  string(APPEND all_headers_text "#include \"${h}\"\n")
endforeach()
string(APPEND all_headers_text "int tolvaLowerHeadersTogether() { return 0; }\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/layering/LowerHeadersTogether.cpp
     CONTENT "${all_headers_text}")
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/layering/LowerHeadersTogether.cpp)
