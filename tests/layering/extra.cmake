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
